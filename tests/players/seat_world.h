// Players and vehicles on a server object built as main builds it, with the
// hook plugin standing in for a game mode: players created in their slots
// and placed spawned, vehicles made through the pool, one tick that both
// read, and every message the server sends recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/entities/vehicle_sync_record.h"
#include "server/players/player_server_hooks.h"
#include "server/players/sync_records.h"
#include "server/plugins/zorv_plugin_api.h"
#include "tests/bot/seat_payloads.h"
#include "tests/net/send_recorder.h"
#include "tests/players/player_server.h"

// Callback entry numbers the seat tests act on.
constexpr int32_t kEventPlayerUpdate = 12;
constexpr int32_t kEventRequestEnterVehicle = 13;
constexpr int32_t kEventEnterVehicle = 14;
constexpr int32_t kEventExitVehicle = 15;

class SeatWorld {
public:
    SeatWorld();
    ~SeatWorld();

    PlayerServer& Host() { return m_Server; }
    CVehiclePool* Vehicles() { return m_Server.Server()->GetVehiclePool(); }
    CStreamer* Streamer() { return m_Server.Server()->GetStreamer(); }
    PluginFunctionTable* Slots() { return CurrentSlots(); }
    SendRecorder& Sent() { return *m_pRecorder; }

    // A player in the slot, spawned on foot at (x, y, 0).
    CPlayer* AddPlayer(int32_t slot, float x, float y);
    void PlaceSpawned(CPlayer* player, float x, float y);
    // The bot joined as name, its player spawned on foot at (x, y, 0).
    CPlayer* JoinSpawned(Bot* bot, const char* name, float x, float y);
    // A vehicle of the model at (x, y, 0) in world 1.
    CVehicle* AddVehicle(int32_t model, float x, float y);
    // The sends of one id to one player, in order.
    std::vector<RecordedSend> SentTo(int id, int playerIndex) const;
    // One pass of the players and of the vehicles at the tick.
    void Frame(uint32_t tick);

    // A driver's record for the vehicle and the vehicle's state at (x, y, 0).
    static DriverSyncRecord Driver(uint16_t vehicleId, uint8_t health);
    static VehicleSyncRecord VehicleAt(float x, float y);

    // The tick the players and the vehicles read.
    static uint32_t s_nTick;

private:
    // Before the server: its destruction still reads the hooks.
    PlayerServerHooks m_Hooks = {};
    PlayerServer m_Server;
    std::unique_ptr<SendRecorder> m_pRecorder;
};

// The message's bytes as the recorder holds them: the id, then a u32 key
// and what follows, big-endian.
std::vector<uint8_t> MessageBytes(int id, std::initializer_list<uint32_t> u32s,
                                  std::initializer_list<uint16_t> u16s,
                                  std::initializer_list<uint8_t> u8s);

// Player 0 two units from vehicle 1 (model 130) at the origin, player 1,
// who sees player 0, four units from it; nothing recorded yet.
class SeatTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pPlayer = m_World.AddPlayer(0, 2.0f, 0.0f);
        m_pViewer = m_World.AddPlayer(1, 4.0f, 0.0f);
        m_pVehicle = m_World.AddVehicle(130, 0.0f, 0.0f);
        ASSERT_NE(m_pVehicle, nullptr);
        m_World.Sent().Clear();
        g_HookCalls.clear();
    }

    SeatWorld m_World;
    CPlayer* m_pPlayer = nullptr;
    CPlayer* m_pViewer = nullptr;
    CVehicle* m_pVehicle = nullptr;
};
