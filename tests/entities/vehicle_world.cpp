#include "tests/entities/vehicle_world.h"

#include "server/net/network.h"
#include "tests/core/new_server.h"

uint32_t VehicleWorld::s_nTick = 0;

namespace {

uint32_t TestTick(CServer*) {
    return VehicleWorld::s_nTick;
}

}  // namespace

VehicleWorld::VehicleWorld() {
    s_nTick = 0;
    m_pPlayers = std::make_unique<StandInPlayers>(Streamer());
    // Works on a copy of the hooks in place, so that only the tick changes.
    VehicleServerHooks hooks = Pool()->GetServerHooks();
    hooks.pfnGetTickTime = &TestTick;
    Pool()->SetServerHooks(hooks);
    Pool()->SetPlayerHooks(StandInPlayers::VehicleHooks());
    // The client messages come from the stand-ins too.
    g_pTestServer->GetNetwork()->SetSenderLookup(*m_pPlayers, [](StandInPlayers& players,
                                                                 int slot) {
        return slot >= 0 && slot < STREAM_MAX_PLAYERS ? players.Player(static_cast<uint8_t>(slot))
                                                      : nullptr;
    });
    m_pRecorder = std::make_unique<SendRecorder>(g_pTestServer->GetNetwork());
}

VehicleWorld::~VehicleWorld() {
    m_pRecorder.reset();
    // Cleared before the deletes, so that an event they raise finds no handler left by the test.
    g_HookHandler = nullptr;
    Pool()->DeleteAll();
}

CVehicle* VehicleWorld::AddVehicle(float x, float y) {
    int32_t id = Slots()->CreateVehicle(130, 1, x, y, 0.0f, 0.0f, 1, 2);
    return Pool()->Get(id);
}
