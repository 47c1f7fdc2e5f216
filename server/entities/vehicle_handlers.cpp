#include "server/entities/vehicle_handlers.h"

#include <cstdint>

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/streaming/streamer.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kVehicleExplodedId = 178;
constexpr int kVehicleFlag8ReportId = 179;
constexpr int kVehicleChannelChangeId = 180;

CVehiclePool* g_pHandlerPool = nullptr;

// The message's vehicle and its sender, both existing; else false.
struct VehicleReport {
    CVehicle* pVehicle = nullptr;
    CPlayer* pSender = nullptr;
    uint8_t nValue = 0;
};

bool ReadReport(int playerIndex, const unsigned char* payload, unsigned int length,
                VehicleReport* report) {
    CVehiclePool* pool = g_pHandlerPool;
    CStreamer* streamer = pool != nullptr ? pool->GetStreamer() : nullptr;
    if (streamer == nullptr || playerIndex < 0) {
        return false;
    }
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    uint16_t vehicleId = 0;
    ReadField(&bs, &vehicleId);
    ReadField(&bs, &report->nValue);
    report->pSender = streamer->GetPlayer(static_cast<uint32_t>(playerIndex));
    report->pVehicle = pool->Get(vehicleId);
    return report->pSender != nullptr && report->pVehicle != nullptr;
}

// The vehicle takes the report only from its syncer. Held across the kill,
// whose event may delete it.
void HandleVehicleExploded(int playerIndex, int /*messageId*/, const unsigned char* payload,
                           unsigned int length) {
    VehicleReport report;
    if (ReadReport(playerIndex, payload, length, &report)) {
        report.pVehicle->Lock();
        report.pVehicle->Kill(playerIndex, false);
        report.pVehicle->Release();
    }
}

// A report whose outcome others are sent, within the sender's budget for
// its message.
bool ReadBudgetedReport(int playerIndex, int messageId, const unsigned char* payload,
                        unsigned int length, VehicleReport* report) {
    if (!ReadReport(playerIndex, payload, length, report)) {
        return false;
    }
    const VehiclePlayerHooks* players = g_pHandlerPool->GetPlayerHooks();
    return players == nullptr || players->pfnTakeRelayBudget == nullptr ||
           players->pfnTakeRelayBudget(report->pSender, messageId);
}

// Only the vehicle's syncer may report the bit; a change goes to the
// vehicle's viewers.
void HandleVehicleFlag8Report(int playerIndex, int /*messageId*/, const unsigned char* payload,
                              unsigned int length) {
    VehicleReport report;
    if (ReadBudgetedReport(playerIndex, kVehicleFlag8ReportId, payload, length, &report) &&
        report.pVehicle->GetSyncer() == playerIndex) {
        report.pVehicle->SetFlag8(report.nValue != 0);
    }
}

// The vehicle tests that the sender sits in it and syncs it; a change goes
// to its other occupants.
void HandleVehicleChannelChange(int playerIndex, int /*messageId*/, const unsigned char* payload,
                                unsigned int length) {
    VehicleReport report;
    if (ReadBudgetedReport(playerIndex, kVehicleChannelChangeId, payload, length, &report)) {
        report.pVehicle->SetChannel(report.nValue, report.pSender);
    }
}

}  // namespace

void RegisterVehicleHandlers(CNetwork* pNetwork, CVehiclePool* pPool) {
    g_pHandlerPool = pPool;
    pNetwork->RegisterHandler(kVehicleExplodedId, HandleVehicleExploded);
    pNetwork->RegisterHandler(kVehicleFlag8ReportId, HandleVehicleFlag8Report);
    pNetwork->RegisterHandler(kVehicleChannelChangeId, HandleVehicleChannelChange);
}
