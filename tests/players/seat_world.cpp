/*
 * Builds a server whose players and vehicles both read one static tick, so the test decides what
 * time each pass sees. The constructor replaces the tick hook in both pools and only then starts
 * the recorder; a test adds players and vehicles, calls Frame with a tick and reads the answers
 * back through SentTo. The tick is static, so two worlds alive at once would share it, and
 * building a second would set it back to 0.
 */
#include "tests/players/seat_world.h"

#include "server/players/player_pool.h"
#include "server/streaming/streamer.h"
#include "tests/core/new_server.h"

uint32_t SeatWorld::s_nTick = 0;

namespace {

uint32_t TestTick(CServer*) {
    return SeatWorld::s_nTick;
}

}  // namespace

SeatWorld::SeatWorld() {
    s_nTick = 0;
    // The server's own hooks with the test's tick in place of the clock.
    m_Hooks = *m_Server.Pool()->GetServerHooks();
    m_Hooks.pfnGetTickTime = &TestTick;
    // The player pool is handed the address of m_Hooks, so the copy is a member declared ahead of
    // the server and not a local.
    m_Server.Pool()->SetServerHooks(&m_Hooks);
    VehicleServerHooks vehicleHooks = Vehicles()->GetServerHooks();
    vehicleHooks.pfnGetTickTime = &TestTick;
    Vehicles()->SetServerHooks(vehicleHooks);
    m_pRecorder = std::make_unique<SendRecorder>(g_pTestServer->GetNetwork());
}

SeatWorld::~SeatWorld() {
    m_pRecorder.reset();
    // Members are destroyed after this body, so a handler that a test installed is gone before the
    // server shuts down and before the next test.
    g_HookHandler = nullptr;
}

CPlayer* SeatWorld::AddPlayer(int32_t slot, float x, float y) {
    char name[16];
    snprintf(name, sizeof(name), "Player%d", slot);
    CPlayer* player = m_Server.Add(slot, name);
    if (player != nullptr) {
        PlaceSpawned(player, x, y);
    }
    return player;
}

void SeatWorld::PlaceSpawned(CPlayer* player, float x, float y) {
    m_Server.PlaceSpawned(player, CVector(x, y, 0.0f));
}

CPlayer* SeatWorld::JoinSpawned(Bot* bot, const char* name, float x, float y) {
    CPlayer* player = m_Server.Join(bot, name);
    if (player != nullptr) {
        PlaceSpawned(player, x, y);
    }
    return player;
}

CVehicle* SeatWorld::AddVehicle(int32_t model, float x, float y) {
    int32_t id = Vehicles()->New(model, 1, x, y, 0.0f, 0.0f, 1, 2);
    return Vehicles()->Get(id);
}

std::vector<RecordedSend> SeatWorld::SentTo(int id, int playerIndex) const {
    std::vector<RecordedSend> out;
    for (const RecordedSend& send : m_pRecorder->Of(id)) {
        if (send.nPlayerIndex == playerIndex) {
            out.push_back(send);
        }
    }
    return out;
}

void SeatWorld::Frame(uint32_t tick) {
    // Set before both passes, so that players and vehicles see the same time within a frame.
    s_nTick = tick;
    m_Server.Pool()->Process();
    Vehicles()->Process();
}

DriverSyncRecord SeatWorld::Driver(uint16_t vehicleId, uint8_t health) {
    DriverSyncRecord record = {};
    record.nVehicleId = vehicleId;
    record.nHealth = health;
    record.nArmour = 7;
    return record;
}

VehicleSyncRecord SeatWorld::VehicleAt(float x, float y) {
    VehicleSyncRecord record = EmptyVehicleSyncRecord();
    record.afPosition[0] = x;
    record.afPosition[1] = y;
    record.fHealth = 900.0f;
    return record;
}

// The groups are written in parameter order, all u32 values first: id 170 with {1}, {15} and {2}
// gives AA 00 00 00 01 00 0F 02.
std::vector<uint8_t> MessageBytes(int id, std::initializer_list<uint32_t> u32s,
                                  std::initializer_list<uint16_t> u16s,
                                  std::initializer_list<uint8_t> u8s) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(id)};
    for (uint32_t v : u32s) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.push_back(static_cast<uint8_t>(v >> shift));
        }
    }
    for (uint16_t v : u16s) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    for (uint8_t v : u8s) {
        bytes.push_back(v);
    }
    return bytes;
}
