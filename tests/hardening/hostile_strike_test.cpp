// The hostile plugin striking only inside the events that come once a player
// is far into the game (in a vehicle, at a pickup, in a checkpoint, chatting,
// dying), and passive in the others, so that bots join and spawn undisturbed.
// The test provokes each of these events until the plugin has struck inside
// it; every strike kicks the player concerned and another one, who join
// again. As in the all-out test, the server must survive (the sanitizer
// build runs this) and every slot that names something deleted must answer
// its missing value.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/core/server.h"
#include "server/entities/pickup.h"
#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/client_messages.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"
#include "tests/bot/seat_payloads.h"
#include "tests/bot/sync_bot.h"
#include "tests/hardening/hostile_report.h"
#include "tests/hardening/retired_bots.h"
#include "tests/players/player_server.h"

namespace {

// Client messages.
constexpr int kOnFootSync = ClientMessageId(ClientMessage::OnFootSync);
constexpr int kDriverSync = ClientMessageId(ClientMessage::DriverSync);
constexpr int kClientData = ClientMessageId(ClientMessage::ClientData);
constexpr int kClientFlagSet = ClientMessageId(ClientMessage::ClientFlagSet);
constexpr int kClientFlagClear = ClientMessageId(ClientMessage::ClientFlagClear);
constexpr int kChat = ClientMessageId(ClientMessage::ChatMessage);
constexpr int kPrivateMessage = ClientMessageId(ClientMessage::PrivateMessage);
constexpr int kCommand = ClientMessageId(ClientMessage::CommandMessage);
constexpr int kDeathReport = ClientMessageId(ClientMessage::DeathReport);
constexpr int kEnterRequest = ClientMessageId(ClientMessage::EnterVehicleRequest);
constexpr int kPickupAttempt = ClientMessageId(ClientMessage::PickupAttempt);
constexpr int kVehicleExploded = ClientMessageId(ClientMessage::VehicleExploded);
constexpr int kObjectShot = ClientMessageId(ClientMessage::ObjectShot);
constexpr int kObjectTouch = ClientMessageId(ClientMessage::ObjectTouch);
constexpr int kKeyBindEvent = ClientMessageId(ClientMessage::KeyBindEvent);
constexpr int kCheckpointEvent = ClientMessageId(ClientMessage::CheckpointEvent);
constexpr int kSphereEvent = ClientMessageId(ClientMessage::SphereEvent);

// The plugin makes its vehicles at x 1, y 2 and 3, its objects at (3, 3),
// its pickups at (4, 4), all at z 10 in world 0: the bots stand among them.
const CVector kPlace(2.0f, 2.0f, 10.0f);
// The plugin's ids are below this.
constexpr int32_t kIdRange = 8;
constexpr int kAttempts = 12;
constexpr int kWaitMs = 300;
constexpr int kPollMs = 20;
// A player that sends no record for 4 s is away.
constexpr int kAwayMs = 4300;

// Every event but those that the all-out test requires, and 24, which is
// reserved and never raised.
std::string StrikeList() {
    std::string list;
    for (int entry : {6,  7,  11, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23, 25, 26, 27,
                      28, 29, 30, 31, 32, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45}) {
        list += std::to_string(entry) + " ";
    }
    return list;
}

// The u16 id of an entity, then the rest of the report.
Bytes IdReport(int32_t id, const Bytes& rest) {
    Bytes payload;
    PutU16(&payload, static_cast<uint16_t>(id));
    payload.insert(payload.end(), rest.begin(), rest.end());
    return payload;
}

// A checkpoint's or sphere's report ends in one bit, set for entering.
constexpr uint8_t kEntered = 0x80;
constexpr uint8_t kExited = 0x00;

struct Player {
    std::unique_ptr<Bot> bot;
    int32_t id = -1;
    uint32_t key = 0;
};

class HostileStrikeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Server.Folder().WriteFile("hostile-strikes.txt", StrikeList());
        ASSERT_NE(m_Server.Folder().Manager().OnServerInitialise(), 0);
        // The plugin's first entities.
        Frames(50);
    }

    CStreamer* Streamer() { return m_Server.Server()->GetStreamer(); }

    void Frames(int ms) {
        std::vector<Bot*> bots;
        for (Player& player : m_Players) {
            if (player.bot != nullptr) {
                bots.push_back(player.bot.get());
            }
        }
        m_Server.RunFrames(bots, ms);
        m_Retired.Pump();
    }

    // The player of the bot, unless the plugin kicked it.
    CPlayer* Joined(const Player& player) {
        CPlayer* joined = player.bot != nullptr ? m_Server.Pool()->Get(player.id) : nullptr;
        bool fit = joined != nullptr && joined->GetKey() == player.key &&
                   !joined->IsMarkedForDeletion() && !player.bot->IsClosed();
        return fit ? joined : nullptr;
    }

    // The bot's player joined, spawned and standing among the plugin's
    // entities; a new bot joins in place of one the plugin kicked. Null
    // when the join or the spawn failed.
    CPlayer* Ready(int index) {
        Player& player = m_Players[index];
        CPlayer* joined = Joined(player);
        if (joined == nullptr) {
            m_Retired.Retire(std::move(player.bot));
            player.bot = std::make_unique<Bot>();
            joined =
                m_Server.Join(player.bot.get(), ("striker" + std::to_string(m_nJoins++)).c_str());
            if (joined == nullptr) {
                return nullptr;
            }
            player.id = joined->GetId();
            player.key = joined->GetKey();
        }
        if (!joined->IsSpawned()) {
            if (!m_Server.Spawn(player.bot.get()) || Joined(player) == nullptr) {
                return nullptr;
            }
            m_Server.PlaceSpawned(joined, kPlace);
            Stand(index);
        }
        return joined;
    }

    void Send(int index, int id, const Bytes& payload = Bytes()) {
        if (Ready(index) != nullptr) {
            m_Players[index].bot->Send(id, payload);
        }
    }

    // Player 0's report about the entity, unless there is none (-1).
    void Report(int32_t id, int message, const Bytes& rest) {
        if (id >= 0) {
            Send(0, message, IdReport(id, rest));
        }
    }

    // An on-foot record at the place, as changed.
    void Stand(int index, const std::function<void(OnFootSyncRecord*)>& change = nullptr) {
        OnFootSyncRecord record = StandingRecord(kPlace);
        if (change) {
            change(&record);
        }
        m_Players[index].bot->Send(kOnFootSync, OnFootSyncPayload(0, record));
    }

    // The same record without and with the change, so that every attempt
    // changes what the player reports.
    void Toggle(int index, const std::function<void(OnFootSyncRecord*)>& change) {
        if (Ready(index) != nullptr) {
            Stand(index);
            Stand(index, change);
        }
    }

    // The first of the plugin's ids that fits; -1 when none does.
    static int32_t FirstId(int32_t from, const std::function<bool(int32_t)>& fits) {
        for (int32_t id = from; id < kIdRange; id++) {
            if (fits(id)) {
                return id;
            }
        }
        return -1;
    }

    // Player 0 asks for the driver's seat of a vehicle streamed in for it
    // and, when seat is set, takes it; answers the vehicle, -1 for none.
    int32_t EnterVehicle(bool seat) {
        CPlayer* player = Ready(0);
        if (player == nullptr) {
            return -1;
        }
        int32_t id = FirstId(1, [&](int32_t vehicle) {
            return Streamer()->Kind<CVehicle>().IsStreamed(player->GetId(), vehicle);
        });
        CVehicle* vehicle = id >= 0 ? m_Server.Server()->GetVehiclePool()->Get(id) : nullptr;
        if (vehicle == nullptr || !vehicle->IsEnterable()) {
            return -1;
        }
        const CVector position = *vehicle->GetPosition();
        Send(0, kEnterRequest, EnterRequestPayload(static_cast<uint16_t>(id), 15, 1, 18));
        Frames(20);
        if (seat) {
            DriverSyncRecord driver = {0, static_cast<uint16_t>(id), 0, 100, 0, 0};
            VehicleSyncRecord record = EmptyVehicleSyncRecord();
            record.afPosition[0] = position.x;
            record.afPosition[1] = position.y;
            record.afPosition[2] = position.z;
            record.fHealth = 1000.0f;
            Send(0, kDriverSync, DriverSyncPayload(driver, record));
            Frames(20);
        }
        return id;
    }

    // An entity of the plugin's that player 0 has streamed in; -1 for none.
    template <class TEntity>
    int32_t Streamed() {
        CPlayer* player = Ready(0);
        if (player == nullptr) {
            return -1;
        }
        return FirstId(0, [&](int32_t id) {
            return Streamer()->Kind<TEntity>().IsStreamed(player->GetId(),
                                                          static_cast<uint32_t>(id));
        });
    }

    // Runs the provocation, then frames, until the plugin struck inside the
    // event, a few times over.
    bool Provoke(int entry, const std::function<void()>& provoke) {
        for (int attempt = 0; attempt < kAttempts; attempt++) {
            provoke();
            for (int waited = 0; waited < kWaitMs; waited += kPollMs) {
                Frames(kPollMs);
                if (ReadHostileReport().acted.count(entry) != 0) {
                    return true;
                }
            }
        }
        return false;
    }

    PlayerServer m_Server{StoreFiles(), "", {{ZORV_HOSTILE_PLUGIN, "hostile"}}};
    Player m_Players[2];
    RetiredBots m_Retired;
    int m_nJoins = 0;
};

TEST_F(HostileStrikeTest, StrikesInsideEveryLateEventAndDeletedEntitiesAnswerMissingValues) {
    PluginFunctionTable* slots = CurrentSlots();
    // The attempt event first, then, on an attempt the plugin lets be, the
    // pick.
    auto pickUp = [&] {
        int32_t id = Streamed<CPickup>();
        CPickup* pickup = id >= 0 ? m_Server.Server()->GetPickupPool()->Get(id) : nullptr;
        if (pickup != nullptr) {
            Bytes report;
            PutU32(&report, pickup->GetKey());
            Send(0, kPickupAttempt, report);
        }
    };
    // The plugin binds 0 at its start; pressed and released.
    auto pressAndRelease = [&] {
        Send(0, kKeyBindEvent, {0, 1});
        Send(0, kKeyBindEvent, {0, 0});
    };
    const struct {
        int entry;
        std::function<void()> provoke;
    } steps[] = {
        {6, [&] { Send(0, kClientFlagSet); }},
        {7,
         [&] {
             Send(0, kClientFlagSet);
             Send(0, kClientFlagClear);
         }},
        {13, [&] { EnterVehicle(false); }},
        {14, [&] { EnterVehicle(true); }},
        {25, [&] { EnterVehicle(true); }},
        {15,
         [&] {
             if (EnterVehicle(true) >= 0) {
                 Toggle(0, nullptr);
             }
         }},
        {26, [&] { Report(EnterVehicle(true), kVehicleExploded, {0}); }},
        {27,
         [&] {
             slots->RespawnVehicle(
                 FirstId(1, [&](int32_t id) { return slots->GetVehicleModel(id) != 0; }));
         }},
        {16,
         [&] {
             if (CPlayer* player = Ready(0)) {
                 slots->SetPlayerName(player->GetId(),
                                      ("renamed" + std::to_string(m_nJoins++)).c_str());
             }
         }},
        {18, [&] { Toggle(0, [](OnFootSyncRecord* r) { r->nAction = 1; }); }},
        {19, [&] { Toggle(0, [](OnFootSyncRecord* r) { r->nStatusBits = 1; }); }},
        {20, [&] { Toggle(0, [](OnFootSyncRecord* r) { r->nStatusBits = 2; }); }},
        {21, [&] { Toggle(0, [](OnFootSyncRecord* r) { r->nKeys = 4; }); }},
        {22, pickUp},
        {23, pickUp},
        {28, [&] { Report(Streamed<CObject>(), kObjectShot, {22}); }},
        {29, [&] { Report(Streamed<CObject>(), kObjectTouch, {}); }},
        {30, [&] { Send(0, kChat, Text16("hello")); }},
        {31, [&] { Send(0, kCommand, Text16("/strike")); }},
        {32,
         [&] {
             CPlayer* target = Ready(1);
             if (target != nullptr && Ready(0) != nullptr) {
                 Bytes message = {static_cast<uint8_t>(target->GetId())};
                 PutText16(&message, "psst");
                 Send(0, kPrivateMessage, message);
             }
         }},
        {33, [&] { slots->SendPluginCommand(7, "strike"); }},
        {36, pressAndRelease},
        {37, pressAndRelease},
        {39,
         [&] {
             CPlayer* target = Ready(1);
             CPlayer* player = Ready(0);
             if (target != nullptr && player != nullptr) {
                 slots->SetPlayerSpectateTarget(player->GetId(), target->GetId());
             }
         }},
        {40, [&] { Send(0, kClientData, Text16("data")); }},
        {41,
         [&] {
             CServer* server = m_Server.Server();
             server->m_nReportWindowStart = server->m_nTick - kPerformanceReportPeriodMs - 1;
         }},
        {42,
         [&] {
             Report(FirstId(0, [&](int32_t id) { return slots->GetCheckpointWorld(id) != -1; }),
                    kCheckpointEvent, {kEntered});
         }},
        {44,
         [&] {
             Report(FirstId(0, [&](int32_t id) { return slots->GetSphereWorld(id) != -1; }),
                    kSphereEvent, {kEntered});
         }},
        // The plugin's own are wide enough to hold every player: a small
        // one away from the place is left.
        {43,
         [&] {
             Report(slots->CreateCheckpoint(-1, 0, 50.0f, 50.0f, 10.0f, 255, 0, 0, 255, 1.0f),
                    kCheckpointEvent, {kExited});
         }},
        {45,
         [&] {
             Report(slots->CreateSphere(-1, 0, 50.0f, 50.0f, 10.0f, 0, 255, 0, 1.0f), kSphereEvent,
                    {kExited});
         }},
        {11,
         [&] {
             Send(0, kDeathReport, {0, 1, 3});
         }},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(Provoke(step.entry, step.provoke)) << "event " << step.entry;
    }
    // Last, as it takes a player that sends nothing for a while: away, then
    // back.
    EXPECT_TRUE(Provoke(38, [&] {
        if (Ready(0) != nullptr) {
            Frames(kAwayMs);
            Stand(0);
        }
    }));

    for (Player& player : m_Players) {
        if (player.bot != nullptr) {
            player.bot->Disconnect();
        }
        m_Retired.Retire(std::move(player.bot));
    }
    while (m_Retired.Count() > 0) {
        Frames(kPollMs);
    }
    m_Server.Folder().Manager().OnServerShutdown();
    HostileReport report = ReadHostileReport();
    EXPECT_TRUE(report.faults.empty()) << ::testing::PrintToString(report.faults);
    EXPECT_GT(report.checked, 0);
}

}  // namespace
