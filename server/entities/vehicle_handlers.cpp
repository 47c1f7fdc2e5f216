#include "server/entities/vehicle_handlers.h"

#include <cstdint>

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/streaming/streamer.h"
#include "transport/bit_stream.h"

namespace {

// The message's vehicle and its sender's slot; the vehicle exists.
struct VehicleReport {
    CVehicle* pVehicle = nullptr;
    int nSender = -1;
    uint8_t nValue = 0;
};

// The sender's slot comes from the streamer, through which the vehicles
// know the players.
bool ReadReport(CVehiclePool& pool, CPlayer& sender, RakNet::BitStream& payload,
                VehicleReport* report) {
    CStreamer* streamer = pool.GetStreamer();
    if (streamer == nullptr) {
        return false;
    }
    uint16_t vehicleId = 0;
    ReadField(&payload, &vehicleId);
    ReadField(&payload, &report->nValue);
    report->nSender = static_cast<int>(streamer->GetPlayerId(&sender));
    report->pVehicle = pool.Get(vehicleId);
    return report->pVehicle != nullptr;
}

// The vehicle takes the report only from its syncer. Held across the kill,
// whose event may delete it.
void HandleVehicleExploded(CVehiclePool& pool, CPlayer& sender, RakNet::BitStream& payload) {
    VehicleReport report;
    if (ReadReport(pool, sender, payload, &report)) {
        report.pVehicle->Lock();
        report.pVehicle->Kill(report.nSender, false);
        report.pVehicle->Release();
    }
}

// A report whose outcome others are sent, within the sender's budget for
// its message.
bool ReadBudgetedReport(CVehiclePool& pool, CPlayer& sender, ClientMessage id,
                        RakNet::BitStream& payload, VehicleReport* report) {
    if (!ReadReport(pool, sender, payload, report)) {
        return false;
    }
    const VehiclePlayerHooks* players = pool.GetPlayerHooks();
    return players == nullptr || players->pfnTakeRelayBudget == nullptr ||
           players->pfnTakeRelayBudget(&sender, ClientMessageId(id));
}

// Only the vehicle's syncer may report the bit; a change goes to the
// vehicle's viewers.
void HandleVehicleFlag8Report(CVehiclePool& pool, CPlayer& sender, RakNet::BitStream& payload) {
    VehicleReport report;
    if (ReadBudgetedReport(pool, sender, ClientMessage::VehicleFlag8Report, payload, &report) &&
        report.pVehicle->GetSyncer() == report.nSender) {
        report.pVehicle->SetFlag8(report.nValue != 0);
    }
}

// The vehicle tests that the sender sits in it and syncs it; a change goes
// to its other occupants.
void HandleVehicleChannelChange(CVehiclePool& pool, CPlayer& sender, RakNet::BitStream& payload) {
    VehicleReport report;
    if (ReadBudgetedReport(pool, sender, ClientMessage::VehicleChannelChange, payload, &report)) {
        report.pVehicle->SetChannel(report.nValue, &sender);
    }
}

}  // namespace

void RegisterVehicleHandlers(CNetwork& network, CVehiclePool& pool) {
    network.RegisterHandler(ClientMessage::VehicleExploded, pool, HandleVehicleExploded);
    network.RegisterHandler(ClientMessage::VehicleFlag8Report, pool, HandleVehicleFlag8Report);
    network.RegisterHandler(ClientMessage::VehicleChannelChange, pool, HandleVehicleChannelChange);
}
