/*
 * Takes a connection from opened to joined and back to nothing, keeping a join state and a
 * deadline for its slot. An opened connection becomes CONNECTED; a join request that passes the
 * checks on version, magic, name, unique ids and plugins creates the player and makes it JOINED; a
 * lost connection deletes the player and clears both records. The guards at the end compare that
 * state with what a message needs and kick a sender that is out of step. Each failed join check
 * sends a reason code, logs a line and closes the connection, after which the handler must stop.
 */
#include "server/core/join_handlers.h"

#include <cstdio>
#include <cstring>

#include "base/line_limiter.h"
#include "server/core/server.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"
#include "transport/bit_stream.h"
#include "transport/rak_net_types.h"

namespace {

// Versions that differ only in their last digit belong to one family and may play together: 120 to
// 129 all give 12.
constexpr uint32_t kVersionFamily = kServerVersion / 10;
// Room for 23 name bytes and the closing zero.
constexpr uint32_t kNameBufferSize = 24;
constexpr uint32_t kPasswordBufferSize = 64;
constexpr uint32_t kAddressSize = 20;

// The join request's fields, each text zero-filled and terminated.
struct JoinRequest {
    uint32_t magic = 0;
    uint32_t version = 0;
    char name[kNameBufferSize] = {};
    char password[kPasswordBufferSize] = {};
    char uniqueId1[kUniqueIdSize] = {};
    char uniqueId2[kUniqueIdSize] = {};
};

// Keeps slot numbers outside the range away from the per-slot join records.
bool IsConnectionSlot(int slot) {
    return slot >= 0 && slot < kMaxConnectionSlots;
}

// A guard: lets a message pass (true) when the sender's slot is in the
// state it needs. Otherwise it logs why, with the slot for the line's %d
// (the slot is in the other live state, or has no connection at all),
// closes the slot silently and answers false: drop the message.
bool PassesInState(CServer& server, int slot, uint8_t needed, uint8_t otherLive,
                   const char* otherLiveLine, const char* noRecordLine) {
    uint8_t state = server.GetJoinState(slot);
    if (state == needed) {
        return true;
    }
    // A kicked connection's messages still in flight each fail here, and a
    // client can send them at any rate: the line is bounded per slot.
    CallLogMessageFrom(server.GetLineLimiter(), slot, LimitedLine::GuardFailed,
                       server.GetTickTime(), state == otherLive ? otherLiveLine : noRecordLine,
                       slot);
    // True closes without a notice to the client, whereas RejectJoin and a quit pass false.
    server.KickPlayer(slot, true);
    return false;
}

// The reason first reaches the client, then the log; then the connection
// closes with a notice after the queued reason.
template <class... A>
void RejectJoin(CServer& server, int slot, uint8_t code, const char* format, A... args) {
    COutgoingMessage message(ServerMessage::JoinRejected);
    message.Write(code);
    server.GetNetwork()->SendToPlayer(slot, message);
    CallLogMessage(format, args...);
    server.KickPlayer(slot, false);
}

// The name's bytes after its length; a name the payload does not hold whole
// reads as empty.
void ReadName(RakNet::BitStream* bs, uint8_t length, char* name) {
    // Needs a length below kNameBufferSize, which ReadAndCheckName has tested. As the buffer is
    // zeroed first, the byte after the name is its terminator.
    std::memset(name, 0, kNameBufferSize);
    if (length > 0 && !bs->Read(name, length)) {
        std::memset(name, 0, kNameBufferSize);
    }
}

// A text field whose declared length runs past the payload reads as empty,
// and its buffer holds nothing else.
void ReadClampedText(RakNet::BitStream* bs, char* out, unsigned int size) {
    if (!ReadText8(bs, out, size)) {
        std::memset(out, 0, size);
    }
}

// Reads the password, a bit, the first unique id, another bit and the second unique id. A clear
// bit means that the text after it is absent; after a clear first bit the second id is not looked
// for either. Absent ids keep the zeros JoinRequest starts with, which CheckUniqueIds then
// rejects.
void ReadCredentials(RakNet::BitStream* bs, JoinRequest* request) {
    ReadClampedText(bs, request->password, sizeof(request->password));
    if (!bs->ReadBit()) {
        return;
    }
    ReadClampedText(bs, request->uniqueId1, sizeof(request->uniqueId1));
    if (bs->ReadBit()) {
        ReadClampedText(bs, request->uniqueId2, sizeof(request->uniqueId2));
    }
}

// The checks before the name: answers false when the join was rejected.
bool CheckSlotAndVersion(CServer& server, int slot, const JoinRequest& request) {
    if (slot >= kMaxConnectionSlots) {
        RejectJoin(server, slot, JOIN_REJECT_NO_SLOT,
                   "Kicking connecting player at ID %d, ID is out of range.", slot);
        return false;
    }
    // Compares families, not full versions. If the server were 125, a client at 129 would pass (12
    // against 12), one at 130 would be refused as newer and one at 119 as older.
    uint32_t family = request.version / 10;
    if (family > kVersionFamily) {
        RejectJoin(server, slot, JOIN_REJECT_NEWER_VERSION,
                   "Kicking connecting player at ID %d, version is %d (current %d), using newer "
                   "version.",
                   slot, static_cast<int>(request.version), static_cast<int>(kServerVersion));
        return false;
    }
    if (family < kVersionFamily) {
        RejectJoin(server, slot, JOIN_REJECT_OLDER_VERSION,
                   "Kicking connecting player at ID %d, version is %d (current %d), using older "
                   "version.",
                   slot, static_cast<int>(request.version), static_cast<int>(kServerVersion));
        return false;
    }
    // Tested after the version, so a client of another family is told about its version even when
    // its magic differs too.
    if (request.magic != kJoinMagic) {
        RejectJoin(server, slot, JOIN_REJECT_WRONG_MAGIC,
                   "Kicking connecting player at ID %d, wrong magic code.", slot);
        return false;
    }
    return true;
}

bool ReadAndCheckName(CServer& server, int slot, RakNet::BitStream* bs, JoinRequest* request) {
    // A length of 23 is the longest accepted; 24 would leave no room for the terminator and is
    // refused.
    uint8_t length = 0;
    ReadField(bs, &length);
    // Tested before any name byte is read.
    if (length >= kNameBufferSize) {
        RejectJoin(server, slot, JOIN_REJECT_BAD_NICKNAME,
                   "Kicking connecting player at ID %d, nickname too long.", slot);
        return false;
    }
    ReadName(bs, length, request->name);
    // Also judges the empty name, which is what a zero length or a name cut off by the end of the
    // payload turns into.
    if (!IsValidPlayerName(request->name)) {
        RejectJoin(server, slot, JOIN_REJECT_BAD_NICKNAME,
                   "Kicking connecting player at ID %d, invalid nickname.", slot);
        return false;
    }
    CPlayerPool* pool = server.GetPlayerPool();
    // Without a player pool no name can be checked, so the join is refused with the same code as a
    // taken name.
    if (pool == nullptr || !pool->IsNameFree(request->name)) {
        RejectJoin(server, slot, JOIN_REJECT_NICKNAME_TAKEN,
                   "Kicking connecting player at ID %d, name already in use.", slot);
        return false;
    }
    return true;
}

// The wire format lets a client leave out either id, but a join needs both. A zero first byte
// means absent, empty or cut short; the two cases share a reject code and differ only in the log
// line.
bool CheckUniqueIds(CServer& server, int slot, const JoinRequest& request) {
    if (request.uniqueId1[0] == '\0') {
        RejectJoin(server, slot, JOIN_REJECT_NO_UNIQUE_ID,
                   "Kicking connecting player at ID %d, no unique id (v1).", slot);
        return false;
    }
    if (request.uniqueId2[0] == '\0') {
        RejectJoin(server, slot, JOIN_REJECT_NO_UNIQUE_ID,
                   "Kicking connecting player at ID %d, no unique id (v2).", slot);
        return false;
    }
    return true;
}

// Lets the plugins decide on the name, password and address. Without a plugin manager everyone
// passes; otherwise an answer of 0 refuses the join. It runs after the built-in checks, so plugins
// are not asked about a request that those have already refused.
bool AskPlugins(CServer& server, int slot, const JoinRequest& request) {
    CPluginManager* plugins = server.GetPlugins();
    if (plugins == nullptr) {
        return true;
    }
    uint32_t ip = server.GetNetwork()->GetPlayerIP(slot);
    char address[kAddressSize];
    std::snprintf(address, sizeof(address), "%u.%u.%u.%u", ip & 0xFF, (ip >> 8) & 0xFF,
                  (ip >> 16) & 0xFF, (ip >> 24) & 0xFF);
    if (plugins->OnIncomingConnection(request.name, request.password, address) != 0) {
        return true;
    }
    RejectJoin(server, slot, JOIN_REJECT_REFUSED,
               "Kicking connecting player at ID %d, user '%s' login failed.", slot, request.name);
    return false;
}

void HandleConnectionOpened(CServer& server, int slot, int /*messageId*/,
                            RakNet::BitStream& /*payload*/) {
    if (!IsConnectionSlot(slot)) {
        return;
    }
    // From here on the join request guard lets this slot through, while the joined guard still
    // refuses it.
    server.SetJoinState(slot, JOIN_STATE_CONNECTED);
    server.SetJoinDeadline(slot, server.GetTickTime() + kJoinDeadlineMs);
}

void HandleConnectionEnded(CServer& server, int slot, int messageId,
                           RakNet::BitStream& /*payload*/) {
    if (!IsConnectionSlot(slot)) {
        return;
    }
    if (CPlayerPool* pool = server.GetPlayerPool()) {
        // Only the transport's own goodbye counts as quitting; any other message id that leads
        // here is recorded as a timeout.
        bool saidGoodbye = messageId == RakNet::ID_DISCONNECTION_NOTIFICATION;
        pool->Delete(slot, saidGoodbye ? DISCONNECT_QUIT : DISCONNECT_TIMEOUT);
    }
    // Back to no state, so that late messages of the old connection fail both guards and the next
    // one in this slot starts afresh.
    server.SetJoinState(slot, JOIN_STATE_NONE);
    server.SetJoinDeadline(slot, 0);
}

// Reading and checking alternate: magic, version and name are judged before the password and ids
// are even read. The order of the reads is the wire layout and must not change. The join state is
// not tested here, since that is the guard's work.
void HandlePlayerJoinRequest(CServer& server, int slot, int /*messageId*/,
                             RakNet::BitStream& payload) {
    JoinRequest request;
    ReadField(&payload, &request.magic);
    ReadField(&payload, &request.version);
    if (!CheckSlotAndVersion(server, slot, request) ||
        !ReadAndCheckName(server, slot, &payload, &request)) {
        return;
    }
    ReadCredentials(&payload, &request);
    if (!CheckUniqueIds(server, slot, request) || !AskPlugins(server, slot, request)) {
        return;
    }
    CPlayerPool* pool = server.GetPlayerPool();
    // New can still fail after every check has passed. The client then gets the same code as for a
    // slot out of range; only the log line tells the two apart.
    if (pool == nullptr || !pool->New(slot, request.name, request.uniqueId1, request.uniqueId2)) {
        RejectJoin(server, slot, JOIN_REJECT_NO_SLOT,
                   "Kicking connecting player at ID %d, unknown error.", slot);
        return;
    }
    // Set last, once the player exists, so a slot refused at any earlier step never counts as
    // joined.
    server.SetJoinState(slot, JOIN_STATE_JOINED);
}

// Takes the slot, not the player: the connection closes whether or not a
// player is still there.
void HandlePlayerQuit(CServer& server, int slot, int /*messageId*/, RakNet::BitStream& payload) {
    uint8_t reason = 0;
    ReadField(&payload, &reason);
    CPlayerPool* pool = server.GetPlayerPool();
    CPlayer* player = pool != nullptr ? pool->Get(slot) : nullptr;
    if (player != nullptr) {
        // Has to come before the Delete below, because the line uses the player's name.
        CallLogMessage("Disconnecting player '%s' at ID %d, sent quit packet with reason %d.",
                       player->GetName(), slot, reason);
    }
    if (pool != nullptr) {
        pool->Delete(slot, reason);
    }
    server.KickPlayer(slot, false);
}

// Answers null when there is no pool or the slot is empty.
CPlayer* FindSender(CServer& server, int slot) {
    CPlayerPool* pool = server.GetPlayerPool();
    return pool != nullptr ? pool->Get(slot) : nullptr;
}

}  // namespace

// For messages that need a connected slot without a player yet. Asking is not free of effects: a
// failing slot is logged and kicked, so call this only for a message that has really arrived.
bool PassesJoinRequestGuard(CServer& server, int slot) {
    return PassesInState(
        server, slot, JOIN_STATE_CONNECTED, JOIN_STATE_JOINED,
        "Kicking player ID %d, tried to send join packet when already joined.",
        "Kicking player ID %d, no record of such connection ID exists (when processing join "
        "packet).");
}

// The mirror image of the guard above: JOINED passes, while CONNECTED only chooses which line is
// logged.
bool PassesJoinedGuard(CServer& server, int slot) {
    return PassesInState(
        server, slot, JOIN_STATE_JOINED, JOIN_STATE_CONNECTED,
        "Kicking player ID %d, tried to send a non-join packet when not yet joined.",
        "Kicking player ID %d, no record of such connection ID exists.");
}

bool PassesGuard(CServer& server, int slot, MessageGuard guard) {
    if (guard == GUARD_CONNECTED) {
        return PassesJoinRequestGuard(server, slot);
    }
    // A guard value that is neither connected nor joined lets the message pass with no look at the
    // slot's state.
    return guard != GUARD_JOINED || PassesJoinedGuard(server, slot);
}

void RegisterJoinHandlers(CNetwork& network, CServer& server) {
    // The handlers below do not check the join state themselves; they depend on this guard for it.
    network.SetGuard(server, PassesGuard);
    network.SetSenderLookup(server, FindSender);
    network.RegisterHandler(ClientMessage::ConnectionEnded, server, HandleConnectionEnded);
    network.RegisterHandler(ClientMessage::ConnectionOpened, server, HandleConnectionOpened);
    network.RegisterHandler(ClientMessage::PlayerJoinRequest, server, HandlePlayerJoinRequest);
    network.RegisterHandler(ClientMessage::PlayerQuit, server, HandlePlayerQuit);
}
