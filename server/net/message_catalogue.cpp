/*
 * Expands the client and server message lists into constant tables and looks rows up by position
 * or by id. The by-id searches answer null for an unknown id, which the reliability and priority
 * getters turn into reliable ordered and high priority. GetServerMessageInfo takes the typed id
 * and goes straight to its row without a search. The tables are never changed or freed, so
 * returned pointers and references stay valid.
 */
#include "server/net/message_catalogue.h"

namespace {

// Built from the one list of client and internal messages.
const ClientMessageInfo g_aClientMessages[] = {
#define ZORV_CLIENT_MESSAGE_ROW(id, name, guard, internal) {id, #name, guard, internal},
    ZORV_CLIENT_MESSAGES(ZORV_CLIENT_MESSAGE_ROW)
#undef ZORV_CLIENT_MESSAGE_ROW
};

// Built from the one list of server messages.
const ServerMessageInfo g_aServerMessages[] = {
#define ZORV_SERVER_MESSAGE_ROW(id, name, reliability, priority, channel) \
    {id, #name, RakNet::reliability, RakNet::priority, channel},
    ZORV_SERVER_MESSAGES(ZORV_SERVER_MESSAGE_ROW)
#undef ZORV_SERVER_MESSAGE_ROW
};

// The row of each server message in the table above.
enum ServerMessageRow {
// The enumerators count up from 0 in list order, so each equals its row's index whatever the
// message id is. This holds only while the table and this enum expand the same list.
#define ZORV_SERVER_MESSAGE_ROW_INDEX(id, name, reliability, priority, channel) \
    SERVER_MESSAGE_ROW_##name,
    ZORV_SERVER_MESSAGES(ZORV_SERVER_MESSAGE_ROW_INDEX)
#undef ZORV_SERVER_MESSAGE_ROW_INDEX
};

// Carries the same defaults that the by-id getters use for an unknown id, so both routes agree.
const ServerMessageInfo kUnlistedServerMessage = {0, "", RakNet::RELIABLE_ORDERED,
                                                  RakNet::HIGH_PRIORITY, 0};

// Lookups shared by the two tables.
template <class Row, int N>
int RowCount(const Row (&)[N]) {
    return N;
}

template <class Row, int N>
const Row* RowAt(const Row (&table)[N], int index) {
    // N comes from the array type, so the bound follows the list: the client table has 44 rows,
    // index 43 is id 256, and 44 or -1 gives null.
    return index >= 0 && index < N ? &table[index] : nullptr;
}

template <class Row, int N>
const Row* RowWithId(const Row (&table)[N], int id) {
    // Ids can have gaps, as from 187 to 256 in the client list, so an index cannot be computed
    // from an id by subtraction.
    for (const Row& row : table) {
        if (row.nId == id) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

int GetClientMessageCount() {
    return RowCount(g_aClientMessages);
}

const ClientMessageInfo* GetClientMessage(int index) {
    return RowAt(g_aClientMessages, index);
}

const ClientMessageInfo* FindClientMessage(int id) {
    return RowWithId(g_aClientMessages, id);
}

int FindClientMessageIndex(int id) {
    const ClientMessageInfo* pRow = FindClientMessage(id);
    // The row's distance from the table start is its index: id 145 gives 0, 147 gives 2 and 256
    // gives 43.
    return pRow != nullptr ? static_cast<int>(pRow - g_aClientMessages) : -1;
}

int GetServerMessageCount() {
    return RowCount(g_aServerMessages);
}

const ServerMessageInfo* GetServerMessage(int index) {
    return RowAt(g_aServerMessages, index);
}

const ServerMessageInfo* FindServerMessage(int id) {
    return RowWithId(g_aServerMessages, id);
}

const ServerMessageInfo& GetServerMessageInfo(ServerMessage id) {
    // Each case names its row as a constant, and two names sharing one value would not compile.
    switch (id) {
#define ZORV_SERVER_MESSAGE_CASE(id, name, reliability, priority, channel) \
    case ServerMessage::name:                                              \
        return g_aServerMessages[SERVER_MESSAGE_ROW_##name];
        ZORV_SERVER_MESSAGES(ZORV_SERVER_MESSAGE_CASE)
#undef ZORV_SERVER_MESSAGE_CASE
    }
    // Only a number cast to the type lands here.
    return kUnlistedServerMessage;
}

RakNet::PacketReliability GetServerMessageReliability(int id) {
    const ServerMessageInfo* pInfo = FindServerMessage(id);
    return pInfo ? pInfo->reliability : RakNet::RELIABLE_ORDERED;
}

RakNet::PacketPriority GetServerMessagePriority(int id) {
    const ServerMessageInfo* pInfo = FindServerMessage(id);
    return pInfo ? pInfo->priority : RakNet::HIGH_PRIORITY;
}
