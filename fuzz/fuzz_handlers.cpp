// Arbitrary client messages through the real dispatch and the handlers that
// the server registered, on one started server built once: a few joined
// players (some spawned), a vehicle, an object, a pickup, a checkpoint, a
// sphere, map markers, on-screen texts, a key binding and the hook plugin. Each input is
//   byte 0   the sender's slot (a fixture player, an empty slot, 99 or -1)
//   byte 1   the sender's join state, life and vehicle state, admin flag and
//            the plugins' answer (see ApplySenderState)
//   byte 2-3 the message id, big-endian; an id without a row of the client
//            catalogue picks a row by its value, so that every row is reached
//   rest     the payload.
// Connection events travel as the transport's ids, 256 as the receive loop
// raises it. Between inputs the players and the entities are made anew
// (the pickup once taken), so that each input meets the same world.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "base/print.h"
#include "fuzz/scoped_working_folder.h"
#include "server/core/server.h"
#include "server/entities/pickup.h"
#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/client_messages.h"
#include "server/net/message_catalogue.h"
#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/table_context.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"
#include "tests/bot/temp_folder.h"
#include "tests/core/new_server.h"
#include "transport/rak_net_types.h"

namespace {

// The hook plugin's table, as the plugins call it.
PluginFunctionTable* g_pSlots = nullptr;

// Fixture players: 0 and 1 spawned on foot, 2 not spawned, 3 joined only.
constexpr int kFixturePlayers = 4;
constexpr int kSenderSlots[8] = {0, 1, 2, 3, 4, 31, 99, -1};
constexpr int kVehicleModel = 130;

int32_t g_nPluginAnswer = 1;

std::vector<int> MessageIds() {
    std::vector<int> ids;
    for (int i = 0; i < GetClientMessageCount(); i++) {
        ids.push_back(GetClientMessage(i)->nId);
    }
    return ids;
}

void InstallHookPlugin() {
    mkdir("plugins", 0755);
    std::ifstream in(ZORV_HOOK_PLUGIN, std::ios::binary);
    std::ofstream out("plugins/hook.dll", std::ios::binary);
    out << in.rdbuf();
    std::ofstream("server.cfg") << "plugins hook\nmaxplayers 32\nadminpass fuzz\n";
}

// The server's folder: its files (plugins, settings, ban list) live there
// for the whole run, and every input runs in it.
const char* ServerFolder() {
    static TempFolder s_Folder("fuzz-handlers");
    return s_Folder.Path().c_str();
}

CServer* StartServer() {
    InstallHookPlugin();
    // Log lines would flood the fuzzer's output and slow every input.
    if (freopen("/dev/null", "w", stdout) == nullptr) {
        __builtin_trap();
    }
    g_pLogFile = nullptr;
    // The host and the table's context live for the whole run, as in main.
    static CPluginManager s_Plugins(&FillPluginFunctionTable);
    static PluginTableContext s_Table;
    s_Table.pHost = &s_Plugins;
    BindPluginTable(&s_Table);
    SetLogMessageTable(s_Plugins.GetFunctionTable());
    g_pSlots = s_Plugins.GetFunctionTable();
    SetTestServer(NewServer(FreePortArgs(), &s_Plugins));
    s_Plugins.OnServerInitialise();
    return g_pTestServer;
}

// Display items stay for the whole run: no client message changes them.
void CreateDisplayItems() {
    PluginFunctionTable* f = g_pSlots;
    f->CreateMapMarker(0, 0, 10.0f, 10.0f, 10.0f, 1, 0xFF0000FF, 5);
    f->CreateMapMarker(1, 1, -10.0f, 5.0f, 0.0f, 2, 0x00FF00FF, 7);
    f->CreateScreenText(0, "fuzz", 100, 100, 0xFFFFFFFF, 1);
    f->CreateScreenText(1, "text", 10, 20, 0xFF00FFFF, 0);
    f->RegisterKeyBind(0, 0, 65, 0, 0);
    f->RegisterKeyBind(1, 1, 66, 67, 0);
}

void CreatePlayers() {
    CPlayerPool* pPool = g_pTestServer->GetPlayerPool();
    for (int slot = 0; slot < kFixturePlayers; slot++) {
        char name[24];
        snprintf(name, sizeof(name), "fuzz%d", slot);
        pPool->New(slot, name, "unique-one", "unique-two");
        g_pTestServer->SetJoinState(slot, JOIN_STATE_JOINED);
        CPlayer* pPlayer = pPool->Get(slot);
        if (pPlayer != nullptr && slot < 2) {
            pPlayer->SetSpawned();
            pPlayer->SetState(PLAYER_STATE_ON_FOOT);
            pPlayer->SetPosition(5.0f * slot, 0.0f, 10.0f, false);
        }
    }
}

void CreateEntities() {
    PluginFunctionTable* f = g_pSlots;
    f->CreateVehicle(kVehicleModel, 0, 1.0f, 2.0f, 10.0f, 90.0f, 1, 2);
    int32_t object = f->CreateObject(300, 0, 3.0f, 3.0f, 10.0f, 255);
    f->SetObjectShotReport(object, 1);
    f->SetObjectTouchReport(object, 1);
    f->CreateCheckpoint(-1, 0, 0.0f, 0.0f, 10.0f, 255, 0, 0, 255, 5.0f);
    f->CreateSphere(-1, 0, 0.0f, 0.0f, 10.0f, 0, 255, 0, 5.0f);
}

// The pickup stays from input to input, so that its key stays the one the
// seeds send (a new pickup in the slot has a new key); it is made again
// only once an input took it or deleted it.
void EnsurePickup() {
    CPickupPool* pPool = g_pTestServer->GetPickupPool();
    if (pPool == nullptr) {
        return;
    }
    CPickup* pPickup = pPool->Get(0);
    if (pPickup != nullptr && !pPickup->IsWaitingToRespawn()) {
        return;
    }
    g_pSlots->DeletePickup(0);
    g_pSlots->CreatePickup(400, 0, 1, 0.0f, 0.0f, 10.0f, 255, 1);
}

// The streamer looks at the spawned players at once, as a frame would in
// time, so that what is near them is streamed to them (an object reports a
// shot, a pickup is taken, only when streamed).
void StreamToSpawnedPlayers() {
    for (int slot = 0; slot < 2; slot++) {
        if (CPlayer* pPlayer = g_pTestServer->GetPlayerPool()->Get(slot)) {
            g_pTestServer->GetStreamer()->RefreshPlayer(pPlayer);
        }
    }
}

// Every player and entity of the last input but the pickup goes; the next
// input gets the fixture's own again, in the same ids.
void ClearWorld() {
    PluginFunctionTable* f = g_pSlots;
    for (int id = 0; id < 8; id++) {
        f->DeleteVehicle(id);
        f->DeleteObject(id);
        f->DeleteCheckpoint(id);
        f->DeleteSphere(id);
    }
    CPlayerPool* pPool = g_pTestServer->GetPlayerPool();
    pPool->DeleteAll();
    pPool->Process();
    for (int slot = 0; slot < kMaxConnectionSlots; slot++) {
        g_pTestServer->SetJoinState(slot, JOIN_STATE_NONE);
    }
}

// Byte 1: bits 0-1 join state (3 reads as joined); bits 2-4 the sender's
// life: 0 no player, 1 not spawned, 2 on foot, 3 driver of vehicle 1 and its
// syncer, 4 passenger, 5 syncer of vehicle 1 on foot, 6-7 as the fixture
// has it; bit 5 admin; bit 6 the plugins refuse what they are asked.
void ApplySenderState(int slot, uint8_t flags) {
    uint8_t joinState = flags & 3;
    g_pTestServer->SetJoinState(slot, joinState == 3 ? JOIN_STATE_JOINED : joinState);
    g_nPluginAnswer = (flags & 0x40) != 0 ? 0 : 1;
    CPlayer* pPlayer = g_pTestServer->GetPlayerPool()->Get(slot);
    if (pPlayer == nullptr) {
        return;
    }
    pPlayer->SetAdmin((flags & 0x20) != 0);
    CVehicle* pVehicle = g_pTestServer->GetVehiclePool()->Get(1);
    int life = (flags >> 2) & 7;
    if (life == 0) {
        g_pTestServer->GetPlayerPool()->Delete(slot, 0);
        g_pTestServer->GetPlayerPool()->Process();
        return;
    }
    if (life == 1) {
        pPlayer->ClearSpawned();
        pPlayer->SetState(PLAYER_STATE_NOT_SPAWNED);
        return;
    }
    if (life <= 5) {
        static const uint8_t kStates[] = {PLAYER_STATE_ON_FOOT, PLAYER_STATE_DRIVER,
                                          PLAYER_STATE_PASSENGER, PLAYER_STATE_ON_FOOT};
        pPlayer->SetSpawned();
        pPlayer->SetState(kStates[life - 2]);
        if (pVehicle != nullptr && life != 4 && life != 2) {
            pVehicle->SetSyncer(static_cast<uint8_t>(slot));
        }
    }
}

// As the receive loop hands them over: connection events by the
// transport's ids, the end of a file push straight to its handler.
void Deliver(int slot, int id, uint8_t flags, const unsigned char* payload, unsigned int length) {
    if (id == ClientMessageId(ClientMessage::ConnectionOpened)) {
        g_pTestServer->GetNetwork()->Dispatch(slot, RakNet::ID_NEW_INCOMING_CONNECTION, payload,
                                              length);
    } else if (id == ClientMessageId(ClientMessage::ConnectionEnded)) {
        int event = (flags & 0x80) != 0 ? RakNet::ID_CONNECTION_LOST
                                        : RakNet::ID_DISCONNECTION_NOTIFICATION;
        g_pTestServer->GetNetwork()->Dispatch(slot, event, payload, length);
    } else if (id == ClientMessageId(ClientMessage::FilePushesComplete)) {
        g_pTestServer->GetNetwork()->CallHandler(ClientMessage::FilePushesComplete, slot, id,
                                                 payload, length);
    } else {
        g_pTestServer->GetNetwork()->Dispatch(slot, id, payload, length);
    }
}

int PickMessageId(int id) {
    static const std::vector<int> s_Ids = MessageIds();
    for (int known : s_Ids) {
        if (known == id) {
            return id;
        }
    }
    return s_Ids[static_cast<size_t>(id) % s_Ids.size()];
}

}  // namespace

// The hook plugin's events: each answers as the input's flags chose.
extern "C" __attribute__((visibility("default"))) int32_t ZorvTestHook(const char*, int32_t,
                                                                       intptr_t, intptr_t, intptr_t,
                                                                       intptr_t) {
    return g_nPluginAnswer;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    ScopedWorkingFolder folder(ServerFolder());
    static CServer* s_pServer = StartServer();
    static bool s_bDisplay = (CreateDisplayItems(), true);
    (void)s_pServer;
    (void)s_bDisplay;
    int slot = kSenderSlots[data[0] & 7];
    int id = PickMessageId((data[2] << 8) | data[3]);
    std::vector<unsigned char> payload(data + 4, data + size);
    g_nPluginAnswer = 1;
    CreatePlayers();
    CreateEntities();
    EnsurePickup();
    StreamToSpawnedPlayers();
    ApplySenderState(slot, data[1]);
    Deliver(slot, id, data[1], payload.empty() ? nullptr : payload.data(),
            static_cast<unsigned int>(payload.size()));
    // Players that a handler marked for a kick go in the frame's pool pass.
    g_pTestServer->GetPlayerPool()->Process();
    g_nPluginAnswer = 1;
    ClearWorld();
    return 0;
}
