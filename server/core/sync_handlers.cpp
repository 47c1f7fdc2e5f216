/*
 * Decodes the sync and relay messages of clients and passes each one to the player that sent it.
 * Registration ties message ids to handlers; a handler finds its sender through the global server,
 * reads the payload in wire order into local variables, and then calls the player's method for
 * that message. The sync handlers need a started server and acknowledge a sequence number before
 * they process the record. The relay handlers need only the player to exist. Nothing is kept here
 * between messages: lasting state belongs to the player.
 */
#include "server/core/sync_handlers.h"

#include "server/core/server.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/players/sync_records.h"

namespace {

constexpr int kOnFootSyncId = 147;
constexpr int kAimSyncId = 148;
constexpr int kDriverSyncId = 149;
constexpr int kPassengerSyncId = 150;
constexpr int kPlayerRelayAId = 168;
constexpr int kPlayerRelayBId = 169;
constexpr int kPlayerRelayCId = 172;
constexpr int kShotReportId = 173;

// Gives null when there is no server or no player pool yet, which WithPayload treats as nothing to
// do. The handlers therefore need no checks of their own.
CPlayer* Sender(int playerIndex) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    return pool != nullptr ? pool->Get(playerIndex) : nullptr;
}

// Sync counts only from a player of a started server; otherwise the message,
// its acknowledgement included, is ignored.
CPlayer* SyncSender(int playerIndex) {
    // The server pointer is tested first because IsStarted is called through it. Only the value 1
    // counts as started.
    return g_pServer != nullptr && g_pServer->IsStarted() == 1 ? Sender(playerIndex) : nullptr;
}

// The acknowledged sequence number and the on-foot record that open 147
// and 148; a record that is not whole reads as zeros, and every float that
// is not finite as 0, before anything stores, relays or averages it.
uint32_t ReadSyncStart(RakNet::BitStream* bs, OnFootSyncRecord* record) {
    uint32_t acknowledged = 0;
    ReadField(bs, &acknowledged);
    ReadBlock(bs, record);
    // This has to follow ReadBlock, since it cleans the values just read. Callers get the record
    // ready to use and the sequence number as the result.
    ClearNonFinite(record);
    return acknowledged;
}

// Runs the operation on the sender with the sender locked, so that a plugin
// event inside cannot destroy it under the handler.
template <class F>
void WithLocked(CPlayer* player, F&& operation) {
    // The player must not be null; the handlers ensure this by calling from inside WithPayload.
    // Release is the last use of the player here, so work that needs the player kept alive belongs
    // inside the operation.
    player->Lock();
    operation(player);
    player->Release();
}

// Reads the payload for the player; without a player nothing is read.
template <class F>
void WithPayload(CPlayer* player, const unsigned char* payload, unsigned int length, F&& read) {
    if (player == nullptr) {
        return;
    }
    // The stream takes a non-const pointer, hence the cast, and the false makes it read the
    // payload in place instead of copying it. The payload must stay valid while the callback runs,
    // which holds because the callback finishes before this function returns.
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    read(player, &bs);
}

}  // namespace

void HandleOnFootSync(int playerIndex, int /*messageId*/, const unsigned char* payload,
                      unsigned int length) {
    WithPayload(SyncSender(playerIndex), payload, length,
                [](CPlayer* player, RakNet::BitStream* bs) {
                    OnFootSyncRecord record = MakeEmptyOnFootRecord();
                    uint32_t acknowledged = ReadSyncStart(bs, &record);
                    // Reading is finished before the lock is taken, so the lock covers only the
                    // player's own work. The acknowledgement comes before the record is processed,
                    // as in the other sync handlers.
                    WithLocked(player, [&](CPlayer* p) {
                        p->AcknowledgeSequence(acknowledged);
                        p->ProcessOnFootSync(&record, true);
                    });
                });
}

void HandleAimSync(int playerIndex, int /*messageId*/, const unsigned char* payload,
                   unsigned int length) {
    WithPayload(SyncSender(playerIndex), payload, length,
                [](CPlayer* player, RakNet::BitStream* bs) {
                    OnFootSyncRecord onFoot = MakeEmptyOnFootRecord();
                    uint32_t acknowledged = ReadSyncStart(bs, &onFoot);
                    AimSyncRecord aim = MakeEmptyAimRecord();
                    // The aim record follows the on-foot record in the same payload, so it can
                    // only be read after ReadSyncStart has moved the stream past the first part.
                    // It is cleaned separately because ReadSyncStart handles just the on-foot
                    // record.
                    ReadBlock(bs, &aim);
                    ClearNonFinite(&aim);
                    WithLocked(player, [&](CPlayer* p) {
                        p->AcknowledgeSequence(acknowledged);
                        p->ProcessAimSync(&onFoot, &aim);
                    });
                });
}

void HandleDriverSync(int playerIndex, int /*messageId*/, const unsigned char* payload,
                      unsigned int length) {
    WithPayload(SyncSender(playerIndex), payload, length,
                [](CPlayer* player, RakNet::BitStream* bs) {
                    // Message 149 has no on-foot record after its sequence number, so
                    // ReadSyncStart does not fit. The driver record comes next and the vehicle
                    // record last; swapping the reads would fill each from the other's bytes.
                    uint32_t acknowledged = 0;
                    DriverSyncRecord driver = {};
                    VehicleSyncRecord vehicle = EmptyVehicleSyncRecord();
                    ReadField(bs, &acknowledged);
                    ReadBlock(bs, &driver);
                    ReadBlock(bs, &vehicle);
                    WithLocked(player, [&](CPlayer* p) {
                        p->AcknowledgeSequence(acknowledged);
                        p->ProcessDriverSync(&driver, &vehicle);
                    });
                });
}

void HandlePassengerSync(int playerIndex, int /*messageId*/, const unsigned char* payload,
                         unsigned int length) {
    WithPayload(SyncSender(playerIndex), payload, length,
                [](CPlayer* player, RakNet::BitStream* bs) {
                    // A passenger reports only its own record after the sequence number, with no
                    // vehicle record as the driver sends.
                    uint32_t acknowledged = 0;
                    PassengerSyncRecord record = {};
                    ReadField(bs, &acknowledged);
                    ReadBlock(bs, &record);
                    WithLocked(player, [&](CPlayer* p) {
                        p->AcknowledgeSequence(acknowledged);
                        p->ProcessPassengerSync(&record);
                    });
                });
}

void HandlePlayerRelayA(int playerIndex, int /*messageId*/, const unsigned char* payload,
                        unsigned int length) {
    // Sender is used instead of SyncSender, so this relay does not wait for the started flag and
    // carries no sequence number to acknowledge.
    WithPayload(Sender(playerIndex), payload, length, [](CPlayer* player, RakNet::BitStream* bs) {
        uint8_t a = 0;
        uint8_t b = 0;
        ReadField(bs, &a);
        ReadField(bs, &b);
        // Each relay kind is named when its budget is taken, and a message that is refused is
        // dropped without a reply. For example, the payload bytes 5 and 9 become Relay168(5, 9) if
        // the budget allows it.
        if (player->TakeRelayBudget(RelayKind::PlayerRelayA)) {
            WithLocked(player, [&](CPlayer* p) { p->Relay168(a, b); });
        }
    });
}

void HandlePlayerRelayB(int playerIndex, int /*messageId*/, const unsigned char* payload,
                        unsigned int length) {
    WithPayload(Sender(playerIndex), payload, length, [](CPlayer* player, RakNet::BitStream* bs) {
        uint32_t a = 0;
        uint8_t b = 0;
        uint8_t c = 0;
        // The wide field comes first: 4 + 1 + 1 bytes make up the 6 that are read. Changing a
        // variable's type here would also shift the fields after it.
        ReadField(bs, &a);
        ReadField(bs, &b);
        ReadField(bs, &c);
        if (player->TakeRelayBudget(RelayKind::PlayerRelayB)) {
            WithLocked(player, [&](CPlayer* p) { p->Relay169(a, b, c); });
        }
    });
}

void HandlePlayerRelayC(int playerIndex, int /*messageId*/, const unsigned char* payload,
                        unsigned int length) {
    WithPayload(Sender(playerIndex), payload, length, [](CPlayer* player, RakNet::BitStream* bs) {
        uint8_t a = 0;
        uint8_t b = 0;
        uint8_t c = 0;
        ReadField(bs, &a);
        ReadField(bs, &b);
        ReadField(bs, &c);
        if (player->TakeRelayBudget(RelayKind::PlayerRelayC)) {
            player->Relay172(a, b, c);
        }
    });
}

void HandleShotReport(int playerIndex, int /*messageId*/, const unsigned char* payload,
                      unsigned int length) {
    // The weapon byte comes first, then the start and end points, and the order must match the
    // client's. Both points are passed by address to locals that last only for this call.
    WithPayload(Sender(playerIndex), payload, length, [](CPlayer* player, RakNet::BitStream* bs) {
        uint8_t weapon = 0;
        CVector from;
        CVector to;
        ReadField(bs, &weapon);
        ReadBlock(bs, &from);
        ReadBlock(bs, &to);
        WithLocked(player, [&](CPlayer* p) { p->RelayShot(weapon, &from, &to); });
    });
}

// The network must exist before this is called, as the pointer is used unchecked. Each id is
// paired with its handler only here, and the handlers ignore the id they are given, so a wrong
// pairing would decode a payload with another message's layout.
void RegisterSyncHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kOnFootSyncId, HandleOnFootSync);
    pNetwork->RegisterHandler(kAimSyncId, HandleAimSync);
    pNetwork->RegisterHandler(kDriverSyncId, HandleDriverSync);
    pNetwork->RegisterHandler(kPassengerSyncId, HandlePassengerSync);
    pNetwork->RegisterHandler(kPlayerRelayAId, HandlePlayerRelayA);
    pNetwork->RegisterHandler(kPlayerRelayBId, HandlePlayerRelayB);
    pNetwork->RegisterHandler(kPlayerRelayCId, HandlePlayerRelayC);
    pNetwork->RegisterHandler(kShotReportId, HandleShotReport);
}
