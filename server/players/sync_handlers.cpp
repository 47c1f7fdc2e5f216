#include "server/players/sync_handlers.h"

#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player_pool.h"
#include "server/players/sender_operations.h"
#include "server/players/sync_records.h"

namespace {

// The acknowledged sequence number and the on-foot record that open 147
// and 148; a record that is not whole reads as zeros, and every float that
// is not finite as 0, before anything stores, relays or averages it.
uint32_t ReadSyncStart(RakNet::BitStream* bs, OnFootSyncRecord* record) {
    uint32_t acknowledged = 0;
    ReadField(bs, &acknowledged);
    ReadBlock(bs, record);
    ClearNonFinite(record);
    return acknowledged;
}

// The acknowledgement of the server's sequence number first, then the
// record, with the sender held.
template <class F>
void AcknowledgeAndProcess(CPlayer& sender, uint32_t acknowledged, F&& process) {
    WithLocked(sender, [&](CPlayer* p) {
        p->AcknowledgeSequence(acknowledged);
        process(p);
    });
}

void HandleOnFootSync(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    OnFootSyncRecord record = MakeEmptyOnFootRecord();
    uint32_t acknowledged = ReadSyncStart(&payload, &record);
    AcknowledgeAndProcess(sender, acknowledged,
                          [&](CPlayer* p) { p->ProcessOnFootSync(&record, true); });
}

void HandleAimSync(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    OnFootSyncRecord onFoot = MakeEmptyOnFootRecord();
    uint32_t acknowledged = ReadSyncStart(&payload, &onFoot);
    AimSyncRecord aim = MakeEmptyAimRecord();
    ReadBlock(&payload, &aim);
    ClearNonFinite(&aim);
    AcknowledgeAndProcess(sender, acknowledged,
                          [&](CPlayer* p) { p->ProcessAimSync(&onFoot, &aim); });
}

void HandleDriverSync(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint32_t acknowledged = 0;
    DriverSyncRecord driver = {};
    VehicleSyncRecord vehicle = EmptyVehicleSyncRecord();
    ReadField(&payload, &acknowledged);
    ReadBlock(&payload, &driver);
    ReadBlock(&payload, &vehicle);
    AcknowledgeAndProcess(sender, acknowledged,
                          [&](CPlayer* p) { p->ProcessDriverSync(&driver, &vehicle); });
}

void HandlePassengerSync(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint32_t acknowledged = 0;
    PassengerSyncRecord record = {};
    ReadField(&payload, &acknowledged);
    ReadBlock(&payload, &record);
    AcknowledgeAndProcess(sender, acknowledged,
                          [&](CPlayer* p) { p->ProcessPassengerSync(&record); });
}

void HandlePlayerRelayA(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t a = 0;
    uint8_t b = 0;
    ReadField(&payload, &a);
    ReadField(&payload, &b);
    WithBudget(sender, RelayKind::PlayerRelayA, [&](CPlayer* p) { p->Relay168(a, b); });
}

void HandlePlayerRelayB(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint32_t a = 0;
    uint8_t b = 0;
    uint8_t c = 0;
    ReadField(&payload, &a);
    ReadField(&payload, &b);
    ReadField(&payload, &c);
    WithBudget(sender, RelayKind::PlayerRelayB, [&](CPlayer* p) { p->Relay169(a, b, c); });
}

void HandlePlayerRelayC(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t a = 0;
    uint8_t b = 0;
    uint8_t c = 0;
    ReadField(&payload, &a);
    ReadField(&payload, &b);
    ReadField(&payload, &c);
    if (sender.TakeRelayBudget(RelayKind::PlayerRelayC)) {
        sender.Relay172(a, b, c);
    }
}

void HandleShotReport(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t weapon = 0;
    CVector from;
    CVector to;
    ReadField(&payload, &weapon);
    ReadBlock(&payload, &from);
    ReadBlock(&payload, &to);
    WithLocked(sender, [&](CPlayer* p) { p->RelayShot(weapon, &from, &to); });
}

}  // namespace

void RegisterSyncHandlers(CNetwork& network, CPlayerPool& players) {
    network.RegisterHandler(ClientMessage::OnFootSync, players, HandleOnFootSync);
    network.RegisterHandler(ClientMessage::AimSync, players, HandleAimSync);
    network.RegisterHandler(ClientMessage::DriverSync, players, HandleDriverSync);
    network.RegisterHandler(ClientMessage::PassengerSync, players, HandlePassengerSync);
    network.RegisterHandler(ClientMessage::PlayerRelayA, players, HandlePlayerRelayA);
    network.RegisterHandler(ClientMessage::PlayerRelayB, players, HandlePlayerRelayB);
    network.RegisterHandler(ClientMessage::PlayerRelayC, players, HandlePlayerRelayC);
    network.RegisterHandler(ClientMessage::ShotReport, players, HandleShotReport);
}
