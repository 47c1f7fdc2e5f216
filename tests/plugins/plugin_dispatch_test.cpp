// Event dispatch through real plugin libraries: load order, the answers of
// allow/deny events, and the lock rule with an entity that a plugin deletes
// inside an event about it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/plugins/plugin_manager.h"
#include "tests/plugins/plugin_folder.h"
#include "tests/plugins/test_entity.h"

// The count runs across the whole process, so SetUp zeroes it before each test and an expected 1
// or 2 covers that test alone.
int g_nTestEntityDestructions = 0;

namespace {

class DispatchTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"one", "two", "three"}) {
            m_Folder.Install(ZORV_HOOK_PLUGIN, name);
        }
        m_Pool.SetPoolChangeSink(m_Folder.Manager().GetPoolChangeSink());
        m_Vehicles.SetPoolChangeSink(m_Folder.Manager().GetPoolChangeSink());
        g_nTestEntityDestructions = 0;
    }
    void Load(const char* list = "one two three") {
        m_Folder.Load(list);
        g_HookCalls.clear();
    }
    // The plugins that heard an event, in order.
    std::vector<std::string> Heard(int32_t event) {
        std::vector<std::string> names;
        for (const HookCall& call : CallsOf(event)) {
            names.push_back(call.plugin);
        }
        return names;
    }
    // The answers of the plugins to one event, by name; others answer 1.
    void Answer(int32_t event, std::vector<std::pair<std::string, int32_t>> answers) {
        g_HookHandler = [event, answers](const HookCall& call) {
            for (const auto& a : answers) {
                if (call.event == event && call.plugin == a.first) {
                    return a.second;
                }
            }
            return 1;
        };
    }
    // Plugin `who` runs action when it hears `event`.
    void OnEvent(int32_t event, const std::string& who, std::function<void()> action) {
        g_HookHandler = [event, who, action](const HookCall& call) {
            if (call.event == event && call.plugin == who) {
                action();
            }
            return 1;
        };
    }

    // The pools are declared after the folder, so they are built when the manager is already in
    // place and destroyed while it still exists.
    PluginFolder m_Folder;
    CTestEntityPool m_Pool;
    CTestVehiclePool m_Vehicles;
};

using Names = std::vector<std::string>;

TEST_F(DispatchTest, EventsReachEveryPluginInLoadOrderWithTheirArguments) {
    Load("three one two");
    int32_t id = m_Pool.New();
    ASSERT_EQ(id, 0);
    g_HookCalls.clear();
    m_Folder.Manager().OnPlayerDeath(EventOf(m_Pool.Get(id)), EventEntity(), 43, 7);
    EXPECT_EQ(Heard(11), (Names{"three", "one", "two"}));
    HookCall call = CallsOf(11)[0];
    EXPECT_EQ(call.a, id);
    EXPECT_EQ(call.b, 255);  // no killer
    EXPECT_EQ(call.c, 43);
    EXPECT_EQ(call.d, 7);
    m_Folder.Manager().OnServerFrame(0.25f);
    float elapsed;
    int32_t bits = static_cast<int32_t>(CallsOf(3)[0].a);
    std::memcpy(&elapsed, &bits, sizeof(elapsed));
    EXPECT_EQ(elapsed, 0.25f);
    m_Folder.Manager().OnPlayerSpectate(EventOf(m_Pool.Get(id)), EventEntity());
    EXPECT_EQ(CallsOf(39)[0].b, -1);  // no target
}

TEST_F(DispatchTest, AllowDenyCombinesTheAnswersAndCallsEveryPlugin) {
    Load();
    int32_t id = m_Pool.New();
    CTestEntity* player = m_Pool.Get(id);
    struct Case {
        std::vector<std::pair<std::string, int32_t>> answers;
        int32_t combined;
    } cases[] = {
        {{}, 1},
        {{{"one", 0}}, 0},
        {{{"three", 0}}, 0},
        {{{"one", -1}, {"two", 2}}, 1},
    };
    for (const Case& c : cases) {
        Answer(30, c.answers);
        g_HookCalls.clear();
        EXPECT_EQ(m_Folder.Manager().OnPlayerChat(EventOf(player), "hello"), c.combined);
        EXPECT_EQ(Heard(30).size(), 3u);
    }
    Answer(34, {{"two", 0}});
    EXPECT_EQ(m_Folder.Manager().OnIncomingConnection("name", "", "127.0.0.1"), 0);
    EXPECT_EQ(player->GetLockCount(), 0);
}

TEST_F(DispatchTest, WithoutPluginsEveryDecisionAllows) {
    Load("");
    int32_t id = m_Pool.New();
    EXPECT_EQ(m_Folder.Manager().OnServerInitialise(), 1);
    EXPECT_EQ(m_Folder.Manager().OnPlayerRequestSpawn(EventOf(m_Pool.Get(id))), 1);
    EXPECT_EQ(m_Folder.Manager().OnIncomingConnection("a", "b", "c"), 1);
}

// Unlike the chat event, initialising is cut short by a 0, so "three" is never called.
TEST_F(DispatchTest, InitialiseStopsAtTheFirstRefusal) {
    Load();
    Answer(1, {{"two", 0}});
    EXPECT_EQ(m_Folder.Manager().OnServerInitialise(), 0);
    EXPECT_EQ(Heard(1), (Names{"one", "two"}));
}

TEST_F(DispatchTest, ClearedEntryIsSkippedFromTheNextEventOn) {
    std::vector<PluginCallbackTable*> tables;
    // The handler must be in place before Load, because the entry point call, event 0, is the one
    // moment when a plugin's callback table passes through the hook.
    g_HookHandler = [&tables](const HookCall& call) {
        if (call.event == 0) {
            tables.push_back(reinterpret_cast<PluginCallbackTable*>(call.a));
        }
        return 1;
    };
    Load();
    ASSERT_EQ(tables.size(), 3u);
    // Entry points run in list order, so tables[1] belongs to "two". The manager has to read the
    // entry at each event for this change to count, and skip a null one.
    tables[1]->OnServerFrame = nullptr;
    m_Folder.Manager().OnServerFrame(0.0f);
    EXPECT_EQ(Heard(3), (Names{"one", "three"}));
}

// Per call: once a plugin deletes the entity an event is about, the later
// plugins never hear of it, and the dispatcher's release destroys it.
TEST_F(DispatchTest, EntityDeletedInsideItsEventStopsTheLoopAndDiesAtTheRelease) {
    Load();
    int32_t id = m_Pool.New();
    g_HookCalls.clear();
    bool deletedAtOnce = true;
    bool foundDuringEvent = false;
    OnEvent(26, "one", [&] {
        deletedAtOnce = m_Pool.Delete(id);
        foundDuringEvent = m_Pool.Get(id) != nullptr;
    });
    m_Folder.Manager().OnVehicleExplode(EventOf(m_Pool.Get(id)));
    EXPECT_FALSE(deletedAtOnce);
    EXPECT_TRUE(foundDuringEvent);
    EXPECT_EQ(Heard(26), (Names{"one"}));
    EXPECT_EQ(m_Pool.Get(id), nullptr);
    EXPECT_EQ(g_nTestEntityDestructions, 1);
    // The deletion event came after the plugin's call, from the release.
    auto deletions = CallsOf(35);
    ASSERT_EQ(deletions.size(), 3u);
    EXPECT_EQ(deletions[0].a, 2);
    EXPECT_EQ(deletions[0].b, id);
    EXPECT_EQ(deletions[0].c, 1);
}

TEST_F(DispatchTest, EntityHeldElsewhereStaysUntilItsLastLockGoes) {
    Load();
    int32_t id = m_Pool.New();
    CTestEntity* entity = m_Pool.Get(id);
    entity->Lock();
    OnEvent(25, "two", [&] {
        EXPECT_FALSE(m_Pool.Delete(id));
        EXPECT_FALSE(m_Pool.Delete(id));  // a second delete changes nothing
    });
    m_Folder.Manager().OnVehicleUpdate(EventOf(entity), 4);
    EXPECT_EQ(Heard(25), (Names{"one", "two"}));
    EXPECT_EQ(m_Pool.Get(id), entity);
    EXPECT_TRUE(entity->IsMarkedForDeletion());
    EXPECT_TRUE(entity->Release());
    EXPECT_EQ(m_Pool.Get(id), nullptr);
    EXPECT_EQ(g_nTestEntityDestructions, 1);
}

TEST_F(DispatchTest, DisconnectReachesEveryPluginWhileThePlayerIsHeldElsewhere) {
    Load();
    int32_t id = m_Pool.New();
    CTestEntity* player = m_Pool.Get(id);
    player->Lock();
    OnEvent(5, "one", [&] { m_Pool.Delete(id); });
    m_Folder.Manager().OnPlayerDisconnect(EventOf(player), 1);
    EXPECT_EQ(Heard(5), (Names{"one", "two", "three"}));
    EXPECT_TRUE(player->Release());

    // Held by nobody else, the release after the deleting plugin destroys it
    // and the loop stops there.
    id = m_Pool.New();
    OnEvent(5, "one", [&] { m_Pool.Delete(id); });
    g_HookCalls.clear();
    m_Folder.Manager().OnPlayerDisconnect(EventOf(m_Pool.Get(id)), 2);
    EXPECT_EQ(Heard(5), (Names{"one"}));
    EXPECT_EQ(g_nTestEntityDestructions, 2);
}

TEST_F(DispatchTest, EntityLockedAroundTheLoopNeverStopsIt) {
    Load();
    int32_t id = m_Pool.New();
    OnEvent(16, "one", [&] { EXPECT_FALSE(m_Pool.Delete(id)); });
    m_Folder.Manager().OnPlayerNameChange(EventOf(m_Pool.Get(id)), "old", "new");
    EXPECT_EQ(Heard(16), (Names{"one", "two", "three"}));
    EXPECT_EQ(m_Pool.Get(id), nullptr);
    EXPECT_EQ(g_nTestEntityDestructions, 1);
}

TEST_F(DispatchTest, KillerDeletedInsideTheDeathEventIsKeptToTheEndOfTheLoop) {
    Load();
    int32_t victim = m_Pool.New();
    int32_t killer = m_Pool.New();
    OnEvent(11, "one", [&] { m_Pool.Delete(killer); });
    m_Folder.Manager().OnPlayerDeath(EventOf(m_Pool.Get(victim)), EventOf(m_Pool.Get(killer)), 28,
                                     6);
    EXPECT_EQ(Heard(11), (Names{"one", "two", "three"}));
    for (const HookCall& call : CallsOf(11)) {
        EXPECT_EQ(call.b, killer);
    }
    EXPECT_EQ(m_Pool.Get(killer), nullptr);
    EXPECT_EQ(m_Pool.Get(victim)->GetLockCount(), 0);
}

TEST_F(DispatchTest, PickupEventStopsWhenEitherEntityIsDeleted) {
    Load();
    int32_t pickup = m_Pool.New();
    int32_t player = m_Pool.New();
    OnEvent(22, "two", [&] { m_Pool.Delete(pickup); });
    EXPECT_EQ(m_Folder.Manager().OnPickupPickAttempt(EventOf(m_Pool.Get(pickup)),
                                                     EventOf(m_Pool.Get(player))),
              1);
    EXPECT_EQ(Heard(22), (Names{"one", "two"}));
    EXPECT_EQ(m_Pool.Get(pickup), nullptr);
    EXPECT_EQ(m_Pool.Get(player)->GetLockCount(), 0);

    pickup = m_Pool.New();
    OnEvent(23, "one", [&] { m_Pool.Delete(player); });
    g_HookCalls.clear();
    m_Folder.Manager().OnPickupPicked(EventOf(m_Pool.Get(pickup)), EventOf(m_Pool.Get(player)));
    EXPECT_EQ(Heard(23), (Names{"one"}));
    EXPECT_EQ(m_Pool.Get(player), nullptr);
    EXPECT_EQ(m_Pool.Get(pickup)->GetLockCount(), 0);
}

TEST_F(DispatchTest, VehicleExitGoesOnForAMarkedPlayerButStopsForAMarkedVehicle) {
    Load();
    int32_t player = m_Pool.New();
    int32_t vehicle = m_Vehicles.New();
    ASSERT_EQ(vehicle, 1);
    CTestEntity* p = m_Pool.Get(player);
    p->Lock();
    OnEvent(15, "one", [&] { m_Pool.Delete(player); });
    m_Folder.Manager().OnPlayerExitVehicle(EventOf(p), EventOf(m_Vehicles.Get(vehicle)));
    EXPECT_EQ(Heard(15), (Names{"one", "two", "three"}));
    p->Release();

    player = m_Pool.New();
    OnEvent(15, "two", [&] { m_Vehicles.Delete(vehicle); });
    g_HookCalls.clear();
    m_Folder.Manager().OnPlayerExitVehicle(EventOf(m_Pool.Get(player)),
                                           EventOf(m_Vehicles.Get(vehicle)));
    EXPECT_EQ(Heard(15), (Names{"one", "two"}));
    EXPECT_EQ(m_Vehicles.Get(vehicle), nullptr);
}

TEST_F(DispatchTest, CheckpointEventLocksThePlayerAroundTheLoop) {
    Load();
    int32_t checkpoint = m_Pool.New();
    int32_t player = m_Pool.New();
    OnEvent(42, "one", [&] { m_Pool.Delete(player); });
    m_Folder.Manager().OnCheckpointEntered(EventOf(m_Pool.Get(checkpoint)),
                                           EventOf(m_Pool.Get(player)));
    EXPECT_EQ(Heard(42), (Names{"one", "two", "three"}));
    EXPECT_EQ(m_Pool.Get(player), nullptr);
    OnEvent(43, "one", [&] { m_Pool.Delete(checkpoint); });
    int32_t other = m_Pool.New();
    g_HookCalls.clear();
    m_Folder.Manager().OnCheckpointExited(EventOf(m_Pool.Get(checkpoint)),
                                          EventOf(m_Pool.Get(other)));
    EXPECT_EQ(Heard(43), (Names{"one"}));
}

TEST_F(DispatchTest, PluginCommandReachesTheSenderAndEveryoneGetsTheSameText) {
    Load();
    std::vector<std::string> texts;
    g_HookHandler = [&texts](const HookCall& call) {
        if (call.event == 33) {
            std::string text = reinterpret_cast<const char*>(call.b);
            texts.push_back(text);
            if (call.plugin == "one" && text == "cmd go 5") {
                // Formats into the slots' shared buffer mid-dispatch.
                CurrentSlots()->LogMessage("overwritten %d", 1);
                CurrentSlots()->SendPluginCommand(9, "nested");
            }
        }
        return 1;
    };
    EXPECT_EQ(CurrentSlots()->SendPluginCommand(77, "cmd %s %d", "go", 5), 1);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.front(), "cmd go 5");
    EXPECT_EQ(texts.back(), "cmd go 5");
    EXPECT_EQ(CallsOf(33).front().a, 77);
}

TEST_F(DispatchTest, PoolChangeEventsTellCreationAndDeletionWithKindAndId) {
    Load("one");
    int32_t id = m_Vehicles.New();
    // The -1 tells an action that never ran from a slot found empty, which would give 0.
    int32_t found = -1;
    OnEvent(35, "one", [&] { found = m_Vehicles.Get(id) != nullptr ? 1 : 0; });
    // Nobody holds a lock, so Delete destroys the vehicle at once and answers true.
    EXPECT_TRUE(m_Vehicles.Delete(id));
    EXPECT_EQ(found, 1);  // the slot still held it during the deletion event
    auto events = CallsOf(35);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].a, 1);
    EXPECT_EQ(events[0].b, 1);
    EXPECT_EQ(events[0].c, 0);
    EXPECT_EQ(events[1].c, 1);
}

}  // namespace
