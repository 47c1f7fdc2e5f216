// The pool template and the lock counter on a test entity kind.
#include <gtest/gtest.h>

#include <vector>

#include "server/plugin_table/slot_lookup.h"
#include "server/refcounter/entity_pool.h"
#include "tests/core/new_server.h"
#include "tests/plugins/plugin_folder.h"
#include "tests/plugins/test_entity.h"

namespace {

TEST(EntityPool, NewHandsOutTheLowestFreeId) {
    CTestEntityPool pool;
    for (int32_t i = 0; i < 10; i++) {
        EXPECT_EQ(pool.New(), i);
    }
    EXPECT_EQ(pool.New(), -1);  // full
    EXPECT_TRUE(pool.Delete(7));
    EXPECT_TRUE(pool.Delete(3));
    EXPECT_EQ(pool.New(), 3);
    EXPECT_EQ(pool.New(), 7);
    EXPECT_EQ(pool.GetLiveCount(), 10);
}

TEST(EntityPool, PoolWhoseIdsStartAtOneAnswersZeroWhenFull) {
    CTestVehiclePool pool;
    EXPECT_EQ(pool.New(), 1);
    EXPECT_EQ(pool.New(), 2);
    EXPECT_EQ(pool.New(), 3);
    EXPECT_EQ(pool.New(), 0);
    EXPECT_EQ(pool.Get(0), nullptr);
    EXPECT_NE(pool.Get(3), nullptr);
    EXPECT_EQ(pool.Get(4), nullptr);
}

TEST(EntityPool, IdsOutsideThePoolFindNothing) {
    CTestEntityPool pool;
    pool.New();
    for (int32_t id : {-1, 10, 11, 1 << 30}) {
        EXPECT_EQ(pool.Get(id), nullptr) << id;
        EXPECT_FALSE(pool.Delete(id)) << id;
        pool.Remove(id);
    }
    EXPECT_NE(pool.Get(0), nullptr);
}

TEST(EntityPool, LiveListKeepsCreationOrderAndWalksBothWays) {
    CTestEntityPool pool;
    for (int i = 0; i < 5; i++) {
        pool.New();
    }
    pool.Delete(1);
    pool.New();  // takes id 1 again, but is the newest
    std::vector<int32_t> oldestFirst, newestFirst;
    pool.ForEach([&](CTestEntity* e) { oldestFirst.push_back(e->GetId()); });
    pool.ForEachNewestFirst([&](CTestEntity* e) { newestFirst.push_back(e->GetId()); });
    EXPECT_EQ(oldestFirst, (std::vector<int32_t>{0, 2, 3, 4, 1}));
    EXPECT_EQ(newestFirst, (std::vector<int32_t>{1, 4, 3, 2, 0}));
}

TEST(EntityPool, WalkSurvivesDeletingTheCurrentAndTheNextEntity) {
    CTestEntityPool pool;
    for (int i = 0; i < 4; i++) {
        pool.New();
    }
    std::vector<int32_t> visited;
    pool.ForEach([&](CTestEntity* e) {
        visited.push_back(e->GetId());
        if (e->GetId() == 1) {
            pool.Delete(1);
            pool.Delete(2);
        }
    });
    EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 3}));
    EXPECT_EQ(pool.Get(1), nullptr);
    EXPECT_EQ(pool.Get(2), nullptr);
    EXPECT_EQ(pool.GetLiveCount(), 2);
}

// Deleting every entity destroyed them one by one while the rest were still
// live: a plugin that deleted the next entity from a deletion event destroyed
// it a second time, and one that created an entity had it linked into the
// list being torn down.
TEST(EntityPool, DeleteAllFromADeletionEventDestroysEachEntityOnce) {
    PluginFolder folder;
    folder.Install(ZORV_HOOK_PLUGIN, "teardown");
    folder.Load("teardown");
    CTestEntityPool pool;
    pool.SetPoolChangeSink(folder.Manager().GetPoolChangeSink());
    for (int i = 0; i < 3; i++) {
        pool.New();
    }
    g_nTestEntityDestructions = 0;
    std::vector<int32_t> created;
    g_HookHandler = [&](const HookCall& call) {
        if (call.event == 35 && call.c == 1) {
            for (int32_t id = 0; id < 3; id++) {
                EXPECT_FALSE(pool.Delete(id));
            }
            created.push_back(pool.New());
        }
        return 1;
    };
    pool.DeleteAll();
    EXPECT_EQ(g_nTestEntityDestructions, 3);
    EXPECT_EQ(created, (std::vector<int32_t>{-1, -1, -1}));
    EXPECT_EQ(pool.GetLiveCount(), 0);
    g_HookHandler = nullptr;
    EXPECT_EQ(pool.New(), 0);  // usable again afterwards
}

TEST(EntityPool, DestructorDestroysLockedEntitiesOnce) {
    g_nTestEntityDestructions = 0;
    {
        CTestEntityPool pool;
        pool.New();
        pool.New();
        pool.Get(0)->Lock();
        pool.Get(0)->Lock();
        pool.Delete(1);
    }
    EXPECT_EQ(g_nTestEntityDestructions, 2);
}

// Slots reached after the server object freed a pool (from the events its
// destruction raises) must find nothing rather than read through null.
TEST(SlotLookup, MissingServerOrPoolFindsNothing) {
    ASSERT_EQ(g_pTestServer, nullptr);
    EXPECT_EQ(PoolOf(&CServer::GetVehiclePool), nullptr);
    CTestEntityPool* noPool = nullptr;
    EXPECT_EQ(FindInPool(noPool, 0), nullptr);
    CTestEntityPool pool;
    int32_t id = pool.New();
    EXPECT_EQ(FindInPool(&pool, id), pool.Get(id));
}

TEST(RefCounter, LockedEntityIsDestroyedByTheLastReleaseOnlyWhenMarked) {
    CTestEntityPool pool;
    int32_t id = pool.New();
    CTestEntity* entity = pool.Get(id);
    entity->Lock();
    entity->Lock();
    EXPECT_FALSE(entity->Release());
    EXPECT_FALSE(entity->Release());  // not marked: stays
    EXPECT_EQ(pool.Get(id), entity);
    entity->Lock();
    EXPECT_FALSE(entity->MarkForDeletion());
    EXPECT_TRUE(entity->Release());
    EXPECT_EQ(pool.Get(id), nullptr);
}

#ifdef NDEBUG
// An unbalanced release drove the count negative, so the next holder's
// release never reached zero and a deleted entity lived on.
TEST(RefCounter, ReleaseWithoutLockIsLoggedAndLeavesTheCount) {
    PluginFolder folder;
    CTestEntityPool pool;
    int32_t id = pool.New();
    CTestEntity* entity = pool.Get(id);
    EXPECT_FALSE(entity->Release());
    EXPECT_EQ(entity->GetLockCount(), 0);
    EXPECT_NE(folder.Log().find("released without a lock"), std::string::npos);
    entity->Lock();
    pool.Delete(id);
    EXPECT_TRUE(entity->Release());
}
#else
TEST(RefCounterDeathTest, ReleaseWithoutLockStopsADebugBuild) {
    CTestEntityPool pool;
    int32_t id = pool.New();
    EXPECT_DEATH(pool.Get(id)->Release(), "m_nLockCounter > 0");
}
#endif

}  // namespace
