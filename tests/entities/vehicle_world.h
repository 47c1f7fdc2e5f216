// A server object built as main builds it, with the hook plugin loaded so
// that a test can act inside the plugins' events, whose streamer sees
// stand-in players. Everything the server sends is recorded.
#pragma once

#include <cstdint>
#include <memory>

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/plugins/zorv_plugin_api.h"
#include "server/streaming/streamer.h"
#include "tests/entities/stand_in_players.h"
#include "tests/net/send_recorder.h"
#include "tests/players/player_server.h"

// Callback entry numbers the vehicle tests look at.
constexpr int32_t kEventVehicleUpdate = 25;
constexpr int32_t kEventEntityPoolChange = 35;

class VehicleWorld {
public:
    VehicleWorld();
    ~VehicleWorld();

    CServer* Server() { return m_Server.Server(); }
    CVehiclePool* Pool() { return m_Server.Server()->GetVehiclePool(); }
    CStreamer* Streamer() { return m_Server.Server()->GetStreamer(); }
    PluginFunctionTable* Slots() { return CurrentSlots(); }
    SendRecorder& Sent() { return *m_pRecorder; }
    StandInPlayers& Players() { return *m_pPlayers; }

    // A vehicle of model 130 at (x, y, 0) in world 1, made through its slot.
    CVehicle* AddVehicle(float x, float y);
    // The search that the streamer's vehicle pass runs for the vehicle.
    void FindSyncer(CVehicle* vehicle) { Streamer()->FindVehicleSyncer(vehicle); }

    // The tick the vehicles read.
    static uint32_t s_nTick;

private:
    PlayerServer m_Server;
    // Made after the server and gone before it: the vehicles are deleted
    // first, while their viewers and syncers still exist.
    std::unique_ptr<StandInPlayers> m_pPlayers;
    std::unique_ptr<SendRecorder> m_pRecorder;
};
