/*
 * Holds two constant tables, one for client and internal messages and one for server messages, and
 * answers questions about them by index or by id. The client rows are written out by hand, while
 * the server rows, their row numbers and the cases of the typed lookup all expand from one list
 * and so stay in step. Lookups return pointers or references into the tables, which live as long
 * as the program and are never written.
 */
#include "server/net/message_catalogue.h"

namespace {

// Client and internal messages in id order. The guard is the join state the
// sender's slot must be in; internal ids come only from inside the server.
const ClientMessageInfo g_aClientMessages[] = {
    {145, "ConnectionEnded", GUARD_NONE, true},
    {146, "ConnectionOpened", GUARD_NONE, true},
    {147, "OnFootSync", GUARD_JOINED, false},
    {148, "AimSync", GUARD_JOINED, false},
    {149, "DriverSync", GUARD_JOINED, false},
    {150, "PassengerSync", GUARD_JOINED, false},
    {151, "UnoccupiedVehicleSync", GUARD_JOINED, false},
    {152, "PlayerJoinRequest", GUARD_CONNECTED, false},
    {153, "PlayerQuit", GUARD_JOINED, false},
    {154, "ClientData", GUARD_JOINED, false},
    {155, "ClientFlagSet", GUARD_JOINED, false},
    {156, "ClientFlagClear", GUARD_JOINED, false},
    {157, "ScoreListRequest", GUARD_JOINED, false},
    {158, "AdminLogin", GUARD_JOINED, false},
    {159, "AdminKick", GUARD_JOINED, false},
    {160, "AdminBan", GUARD_JOINED, false},
    {161, "ChatMessage", GUARD_JOINED, false},
    {162, "PrivateMessage", GUARD_JOINED, false},
    {163, "CommandMessage", GUARD_JOINED, false},
    {164, "ClassRequest", GUARD_JOINED, false},
    {165, "SpawnRequest", GUARD_JOINED, false},
    {166, "SpawnDone", GUARD_JOINED, false},
    {167, "DeathReport", GUARD_JOINED, false},
    {168, "PlayerRelayA", GUARD_JOINED, false},
    {169, "PlayerRelayB", GUARD_JOINED, false},
    {170, "EnterVehicleRequest", GUARD_JOINED, false},
    {171, "EnterVehicleAbort", GUARD_JOINED, false},
    {172, "PlayerRelayC", GUARD_JOINED, false},
    {173, "ShotReport", GUARD_JOINED, false},
    {174, "ProjectileLaunch", GUARD_JOINED, false},
    {175, "ProjectileHit", GUARD_JOINED, false},
    {176, "WeaponDropped", GUARD_JOINED, false},
    {177, "PickupAttempt", GUARD_JOINED, false},
    {178, "VehicleExploded", GUARD_JOINED, false},
    {179, "VehicleFlag8Report", GUARD_JOINED, false},
    {180, "VehicleChannelChange", GUARD_JOINED, false},
    {181, "ObjectShot", GUARD_JOINED, false},
    {182, "ObjectTouch", GUARD_JOINED, false},
    {183, "KeyBindEvent", GUARD_JOINED, false},
    {184, "FileRequest", GUARD_JOINED, false},
    {185, "ClientStatReport", GUARD_NONE, false},
    {186, "CheckpointEvent", GUARD_JOINED, false},
    {187, "SphereEvent", GUARD_JOINED, false},
    {256, "FilePushesComplete", GUARD_NONE, true},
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
// The enumerators count up from 0 in list order, the same order that fills the table, so each one
// is the index of its message's row.
#define ZORV_SERVER_MESSAGE_ROW_INDEX(id, name, reliability, priority, channel) \
    SERVER_MESSAGE_ROW_##name,
    ZORV_SERVER_MESSAGES(ZORV_SERVER_MESSAGE_ROW_INDEX)
#undef ZORV_SERVER_MESSAGE_ROW_INDEX
};

// Uses the same reliability and priority as the two fallbacks at the end of the file; change them
// together, or the typed and the numeric lookups will disagree about an unlisted id.
const ServerMessageInfo kUnlistedServerMessage = {0, "", RakNet::RELIABLE_ORDERED,
                                                  RakNet::HIGH_PRIORITY, 0};

// Lookups shared by the two tables.
template <class Row, int N>
int RowCount(const Row (&)[N]) {
    // N is deduced from the array's type, so a new row is counted without further edits.
    return N;
}

template <class Row, int N>
const Row* RowAt(const Row (&table)[N], int index) {
    // An index of -1 or N gives null, so a caller may pass an unchecked index.
    return index >= 0 && index < N ? &table[index] : nullptr;
}

template <class Row, int N>
const Row* RowWithId(const Row (&table)[N], int id) {
    // A search, since ids have gaps and cannot serve as offsets: 187 sits at index 42 and 256 at
    // index 43. If an id stood twice, the first row would win.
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

// Internal rows such as 145 and 256 are found too, so a caller handling wire input must test
// bInternal itself.
const ClientMessageInfo* FindClientMessage(int id) {
    return RowWithId(g_aClientMessages, id);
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
    // Each case indexes the table directly, with no search by id, and needs no null check.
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
    // A plain number may have no row, hence the null test before the field is read.
    return pInfo ? pInfo->reliability : RakNet::RELIABLE_ORDERED;
}

RakNet::PacketPriority GetServerMessagePriority(int id) {
    const ServerMessageInfo* pInfo = FindServerMessage(id);
    return pInfo ? pInfo->priority : RakNet::HIGH_PRIORITY;
}
