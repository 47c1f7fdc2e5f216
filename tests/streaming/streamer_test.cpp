/*
 * Drives CStreamer through a CFakeWorld and checks who has what streamed, which messages went out
 * and in which order. Most tests place players and things, run a player pass or a vehicle update,
 * then read IsStreamed or m_Sent. Adding or moving an entity, or adding a vehicle, already updates
 * it, while adding or moving a player does not, so the order of setup calls decides what is
 * streamed before the pass under test. The last test covers the list node pool alone.
 */
#include "server/streaming/streamer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/streaming/fake_world.h"

namespace {

// Fixture with one fresh world per test. Pass runs one player's update and UpdateVehicle one
// vehicle's, both on slots that must be occupied. Place changes only the stored position, leaving
// grid and streamed state as they were, so that the next pass has to notice the move.
class StreamerTest : public ::testing::Test {
protected:
    CStreamer* Streamer() { return world.Streamer(); }
    void Pass(uint8_t nId) { Streamer()->UpdatePlayer(AsPlayer(world.Player(nId))); }
    // Sets a position without telling the streamer, as between two passes.
    void Place(FakeKind kind, uint32_t nId, float fX, float fY) {
        world.Entity(kind, nId)->vPosition = CVector(fX, fY, 0.0f);
    }
    // Counts exact matches of message, subject and receiver, so 0 also proves that a message was
    // not sent to that player.
    int Count(int32_t nMessage, int32_t nAbout, int32_t nTo) const {
        SentMessage want = {nMessage, nAbout, nTo};
        return static_cast<int>(std::count(world.m_Sent.begin(), world.m_Sent.end(), want));
    }
    void UpdateVehicle(uint32_t nId) {
        Streamer()->UpdateVehicle(reinterpret_cast<CVehicle*>(world.Vehicle(nId)));
    }

    CFakeWorld world;
};

// The gap between the radii keeps an object at its edge from flickering. At 250 object 1 stays out
// because it was never in, while object 2, taken in at 230, stays in at 250 and leaves at 261. The
// single 206 for object 2 shows that a pass doesn't resend what is already streamed.
TEST_F(StreamerTest, ObjectsComeInWithin240AndGoBeyond260) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 1, 250.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 2, 230.0f, 0.0f);
    Pass(0);
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 1));
    EXPECT_TRUE(Streamer()->Kind<CObject>().IsStreamed(0, 2));

    Place(FAKE_OBJECT, 2, 250.0f, 0.0f);
    Pass(0);
    EXPECT_TRUE(Streamer()->Kind<CObject>().IsStreamed(0, 2));

    Place(FAKE_OBJECT, 2, 261.0f, 0.0f);
    Pass(0);
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 2));
    EXPECT_EQ(Count(206, 2, 0), 1);
    EXPECT_EQ(Count(207, 2, 0), 1);
    EXPECT_EQ(Count(206, 1, 0), 0);
}

// The speed is set after the pickup is added, so the pickup's own update can't bring it in. The
// look-ahead point is then 140 away, inside the pickup radius of 150, while the player itself is
// still 160 away.
TEST_F(StreamerTest, LookAheadBringsInAPickupThePlayerRunsToward) {
    // 160 apart, in a cell that the search square around the player covers.
    FakePlayer* pPlayer = world.AddPlayer(0, 100.0f, 0.0f);
    world.AddEntity(FAKE_PICKUP, 3, 260.0f, 0.0f);
    EXPECT_FALSE(Streamer()->Kind<CPickup>().IsStreamed(0, 3));
    // 40 times the average speed: the look-ahead point is (120, 0).
    pPlayer->vAverageSpeed = CVector(0.5f, 0.0f, 0.0f);
    Pass(0);
    EXPECT_TRUE(Streamer()->Kind<CPickup>().IsStreamed(0, 3));
}

// Every ordered comparison with NaN is false, so a check that asks whether the distance exceeds
// the radius lets the pickup in. Turning such a check round to ask whether it is within the radius
// would flip this result.
TEST_F(StreamerTest, NaNLookAheadCountsAsWithinTheRadius) {
    FakePlayer* pPlayer = world.AddPlayer(0, 100.0f, 0.0f);
    world.AddEntity(FAKE_PICKUP, 3, 260.0f, 0.0f);
    EXPECT_FALSE(Streamer()->Kind<CPickup>().IsStreamed(0, 3));
    pPlayer->vAverageSpeed = CVector(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
    Pass(0);
    EXPECT_TRUE(Streamer()->Kind<CPickup>().IsStreamed(0, 3));
}

// Without a target an unspawned player gets nothing, not even the object 10 units from it. With
// target 1 at x 1000 the distances count from there.
TEST_F(StreamerTest, UnspawnedPlayerSeesOnlyWhatLiesAroundItsSpectatedPlayer) {
    FakePlayer* pSpectator = world.AddPlayer(0, 0.0f, 0.0f);
    pSpectator->bSpawned = false;
    world.AddEntity(FAKE_OBJECT, 1, 10.0f, 0.0f);
    world.AddPlayer(1, 1000.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 5, 1100.0f, 0.0f);
    Pass(0);
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 1));
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 5));

    pSpectator->nSpectateTarget = 1;
    Pass(0);
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 1));
    EXPECT_TRUE(Streamer()->Kind<CObject>().IsStreamed(0, 5));
    EXPECT_TRUE(Streamer()->IsPlayerStreamed(0, 1));

    // 250 from the target is still within the out radius of 260, and 270 below is not.
    Place(FAKE_OBJECT, 5, 1250.0f, 0.0f);
    Pass(0);
    EXPECT_TRUE(Streamer()->Kind<CObject>().IsStreamed(0, 5));
    Place(FAKE_OBJECT, 5, 1270.0f, 0.0f);
    Pass(0);
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 5));
}

// One pass of player 1 settles both directions. The distance of 300 is inside the player in-radius
// of 320, so only the world decides.
TEST_F(StreamerTest, PlayersInOneWorldSeeEachOtherAfterEitherPass) {
    struct Case {
        uint16_t nSecondWorld;
        bool bSee;
    };
    for (Case c : {Case{1, true}, Case{2, false}}) {
        // Each case takes over s_pWorld with its own world, so the fixture's world is left empty
        // and unused here.
        CFakeWorld local;
        local.AddPlayer(0, 0.0f, 0.0f);
        local.AddPlayer(1, 300.0f, 0.0f, c.nSecondWorld);
        local.Streamer()->UpdatePlayer(AsPlayer(local.Player(1)));
        EXPECT_EQ(local.Streamer()->IsPlayerStreamed(0, 1), c.bSee);
        EXPECT_EQ(local.Streamer()->IsPlayerStreamed(1, 0), c.bSee);
    }
}

// Spectating works one way. The spectator gets the target and the player 100 units from it, but
// neither of them gets the spectator.
TEST_F(StreamerTest, SpectatorIsNotShownToThePlayersAroundItsTarget) {
    FakePlayer* pSpectator = world.AddPlayer(0, -1000.0f, 0.0f);
    pSpectator->bSpawned = false;
    pSpectator->nSpectateTarget = 1;
    world.AddPlayer(1, 0.0f, 0.0f);
    world.AddPlayer(2, 100.0f, 0.0f);
    Pass(0);
    EXPECT_TRUE(Streamer()->IsPlayerStreamed(0, 1));
    EXPECT_TRUE(Streamer()->IsPlayerStreamed(0, 2));
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(1, 0));
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(2, 0));
}

// A player seated in a vehicle can't be shown to a viewer that lacks the vehicle, so the direct
// call does nothing while player 0 is 1000 away. Once in range, the vehicle's create message must
// come before the driver's, as the first two log entries show.
TEST_F(StreamerTest, DriverComesInTogetherWithItsVehicleAndNotWithout) {
    world.AddPlayer(0, 1000.0f, 0.0f);
    world.AddPlayer(1, 0.0f, 0.0f);
    world.AddVehicle(1, 0.0f, 0.0f);
    world.SeatDriver(1, 1);

    Streamer()->StreamInPlayerFor(AsPlayer(world.Player(0)), AsPlayer(world.Player(1)));
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(0, 1));
    EXPECT_EQ(Count(156, 1, 0), 0);

    world.MovePlayer(0, 100.0f, 0.0f);
    world.m_Sent.clear();
    Pass(0);
    EXPECT_TRUE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
    EXPECT_TRUE(Streamer()->IsPlayerStreamed(0, 1));
    ASSERT_GE(world.m_Sent.size(), 2u);
    EXPECT_EQ(world.m_Sent[0], (SentMessage{238, 1, 0}));
    EXPECT_EQ(world.m_Sent[1], (SentMessage{156, 1, 0}));
}

// The reverse of the rule for coming in: the vehicle may not go while the viewer still has its
// driver. At 1000 it is far beyond its out radius of 300, yet its update keeps it.
TEST_F(StreamerTest, VehicleStaysWhileItsDriverIsSeen) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 50.0f, 0.0f);
    world.AddVehicle(1, 50.0f, 0.0f);
    world.SeatDriver(1, 1);
    Pass(0);
    ASSERT_TRUE(Streamer()->IsPlayerStreamed(0, 1));
    ASSERT_TRUE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));

    world.Vehicle(1)->vPosition = CVector(1000.0f, 0.0f, 0.0f);
    world.MovePlayer(1, 1000.0f, 0.0f);
    UpdateVehicle(1);
    EXPECT_TRUE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
    EXPECT_EQ(Count(239, 1, 0), 0);

    // The driver's own pass drops viewer 0, and the next vehicle update is then free to stream the
    // vehicle out.
    Pass(1);
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(0, 1));
    UpdateVehicle(1);
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
    EXPECT_EQ(Count(239, 1, 0), 1);
}

// Neither distance nor a change of world makes a player's pass remove a vehicle. That is left to
// the vehicle's own update, which removes it here.
TEST_F(StreamerTest, PlayerPassNeverStreamsAVehicleOut) {
    FakePlayer* pPlayer = world.AddPlayer(0, 0.0f, 0.0f);
    world.AddVehicle(1, 10.0f, 0.0f);
    ASSERT_TRUE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
    world.MovePlayer(0, 1000.0f, 0.0f);
    pPlayer->nWorld = 5;
    Pass(0);
    EXPECT_TRUE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
    UpdateVehicle(1);
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
}

// Player 0 stands on the checkpoint and still doesn't get it, from the checkpoint's update or from
// its own pass. Player 2 is 1500 away but watches the owner, so its pass judges the checkpoint as
// the owner would.
TEST_F(StreamerTest, OwnedCheckpointReachesOnlyItsOwnerAndSpectatorsOfIt) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddEntity(FAKE_CHECKPOINT, 4, 0.0f, 0.0f, 1, 1);
    EXPECT_TRUE(Streamer()->Kind<CCheckpoint>().IsStreamed(1, 4));
    EXPECT_FALSE(Streamer()->Kind<CCheckpoint>().IsStreamed(0, 4));
    Pass(0);
    EXPECT_FALSE(Streamer()->Kind<CCheckpoint>().IsStreamed(0, 4));

    FakePlayer* pSpectator = world.AddPlayer(2, -1500.0f, 0.0f);
    pSpectator->bSpawned = false;
    pSpectator->nSpectateTarget = 1;
    Pass(2);
    EXPECT_TRUE(Streamer()->Kind<CCheckpoint>().IsStreamed(2, 4));

    // The checkpoint's own update leaves everyone but its owner alone.
    world.MoveEntity(FAKE_CHECKPOINT, 4, 1000.0f, 0.0f);
    // The owner, now 990 away, loses it during the move, while the spectator keeps it until its
    // own pass.
    EXPECT_FALSE(Streamer()->Kind<CCheckpoint>().IsStreamed(1, 4));
    EXPECT_TRUE(Streamer()->Kind<CCheckpoint>().IsStreamed(2, 4));
    Pass(2);
    EXPECT_FALSE(Streamer()->Kind<CCheckpoint>().IsStreamed(2, 4));
}

// Entities go by CanSeeWorld, so world 0, the player's two worlds and its id plus 10000 are
// visible. 65539 is 65536 + 3 and must not pass as world 3. Vehicles ignore the secondary world,
// so the one in world 7 stays hidden.
TEST_F(StreamerTest, WorldRulesOfEntitiesAndVehiclesDiffer) {
    FakePlayer* pPlayer = world.AddPlayer(0, 0.0f, 0.0f, 3);
    pPlayer->nSecondaryWorld = 7;
    const int32_t anWorlds[] = {0, 3, 7, 10000, 1, 65539};
    const bool abSeen[] = {true, true, true, true, false, false};
    for (int i = 0; i < 6; i++) {
        world.AddEntity(FAKE_SPHERE, i, 10.0f, 0.0f, anWorlds[i]);
        EXPECT_EQ(Streamer()->Kind<CSphere>().IsStreamed(0, i), abSeen[i]) << anWorlds[i];
    }
    world.AddVehicle(1, 10.0f, 0.0f, 7);
    world.AddVehicle(2, 10.0f, 0.0f, 3);
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
    EXPECT_TRUE(Streamer()->Kind<CVehicle>().IsStreamed(0, 2));
}

// Player 0 is 400 from the new place and loses the object during the move. Player 1 is 390 away
// but has player 2 as its target, who stands right at the new place, so it keeps the object.
// Player 2 gets it in the same update.
TEST_F(StreamerTest, MovingAnObjectFarStreamsItOutAtOnceExceptNearASpectatedPlayer) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddPlayer(2, 400.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 9, 0.0f, 0.0f);
    ASSERT_TRUE(Streamer()->Kind<CObject>().IsStreamed(0, 9));
    ASSERT_TRUE(Streamer()->Kind<CObject>().IsStreamed(1, 9));
    world.Player(1)->nSpectateTarget = 2;
    world.MoveEntity(FAKE_OBJECT, 9, 400.0f, 0.0f);
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 9));
    EXPECT_TRUE(Streamer()->Kind<CObject>().IsStreamed(1, 9));
    EXPECT_TRUE(Streamer()->Kind<CObject>().IsStreamed(2, 9));
}

// Each step handles one occupied slot and leaves the cursor just past it, so 3 gives 4 and 7 gives
// 8. A step that finds no further player puts it back to 0.
TEST_F(StreamerTest, PlayerCursorVisitsEachPlayerThenRestsUntilTheInterval) {
    world.AddPlayer(3, 0.0f, 0.0f);
    world.AddPlayer(7, 0.0f, 0.0f);
    const uint32_t kStart = 0xFFFFFF00u;  // the next pass lies across the tick wrap
    EXPECT_TRUE(Streamer()->Step(kStart).bPlayerStep);
    EXPECT_EQ(Streamer()->GetPlayerCursor(), 4);
    Streamer()->Step(kStart + 5);
    EXPECT_EQ(Streamer()->GetPlayerCursor(), 8);
    Streamer()->Step(kStart + 10);
    EXPECT_EQ(Streamer()->GetPlayerCursor(), 0);
    // The interval of 1000 counts from the step that began the round, not from the one that ended
    // it. The start is 256 ticks below the wrap, so start + 1000 is tick 744 and the elapsed time
    // must come from unsigned subtraction.
    EXPECT_FALSE(Streamer()->Step(kStart + 999).bPlayerStep);
    EXPECT_EQ(Streamer()->GetPlayerCursor(), 0);
    EXPECT_TRUE(Streamer()->Step(kStart + 1000).bPlayerStep);
    EXPECT_EQ(Streamer()->GetPlayerCursor(), 4);
}

// After slot 99 the cursor goes to 0 in the same step, so it never rests on an index past the end.
TEST_F(StreamerTest, UpdatingThePlayerInTheLastSlotRestartsTheCursor) {
    world.AddPlayer(99, 0.0f, 0.0f);
    Streamer()->Step(5000);
    EXPECT_EQ(Streamer()->GetPlayerCursor(), 0);
}

// The second step skips the empty slots up to 1000, the last id, and restarts at 1, since vehicle
// id 0 stands for none. Both vehicles are searched for a syncer even with no player present.
TEST_F(StreamerTest, VehicleCursorExaminesOneVehiclePerFrame) {
    world.AddVehicle(1, 0.0f, 0.0f);
    world.AddVehicle(1000, 500.0f, 0.0f);
    EXPECT_TRUE(Streamer()->Step(2000).bVehicleStep);
    EXPECT_EQ(Streamer()->GetVehicleCursor(), 2);
    Streamer()->Step(2001);
    EXPECT_EQ(Streamer()->GetVehicleCursor(), 1);
    EXPECT_EQ(world.m_Elections.size(), 2u);
    // 500 ticks after the round began is too early, and 1000 ticks after it the next round starts.
    EXPECT_FALSE(Streamer()->Step(2500).bVehicleStep);
    EXPECT_TRUE(Streamer()->Step(3000).bVehicleStep);
}

// Streaming out may leave a list node behind until a sweep. Streaming back in must then reuse that
// node, or the viewer would be visited twice and the departure would send a second destroy message
// for the pickup.
TEST_F(StreamerTest, StreamedOutAndBackBeforeASweepKeepsOneNode) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddEntity(FAKE_PICKUP, 2, 0.0f, 0.0f);
    Pass(0);
    CPlayer* p0 = AsPlayer(world.Player(0));
    CPlayer* p1 = AsPlayer(world.Player(1));
    Streamer()->StreamOutPlayerFor(p1, p0);
    Streamer()->StreamInPlayerFor(p1, p0);
    Streamer()->Kind<CPickup>().StreamOutFor(
        p0, reinterpret_cast<CPickup*>(world.Entity(FAKE_PICKUP, 2)));
    Streamer()->Kind<CPickup>().StreamInFor(
        p0, reinterpret_cast<CPickup*>(world.Entity(FAKE_PICKUP, 2)));

    std::vector<CPlayer*> viewers;
    Streamer()->ForEachViewerOfPlayer(
        p0,
        [](CPlayer* pViewer, CPlayer*, void* pContext) {
            static_cast<std::vector<CPlayer*>*>(pContext)->push_back(pViewer);
            return true;
        },
        &viewers);
    // Player 1 must appear exactly once, although it went out and came back.
    EXPECT_EQ(viewers, std::vector<CPlayer*>{p1});

    world.m_Sent.clear();
    world.RemovePlayer(0);
    EXPECT_EQ(Count(215, 2, 0), 1);
}

// The list may still hold a viewer that has gone, so iteration has to pass over player 2, whose
// object is already deleted by then. With nobody watching, the callback isn't called at all.
TEST_F(StreamerTest, ViewerIterationSkipsViewersThatLeftAndGoesNewestFirst) {
    world.AddPlayer(0, 0.0f, 0.0f);
    auto collect = [this](uint8_t nId) {
        std::vector<CPlayer*> viewers;
        Streamer()->ForEachViewerOfPlayer(
            AsPlayer(world.Player(nId)),
            [](CPlayer* pViewer, CPlayer*, void* pContext) {
                static_cast<std::vector<CPlayer*>*>(pContext)->push_back(pViewer);
                return true;
            },
            &viewers);
        return viewers;
    };
    EXPECT_TRUE(collect(0).empty());
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddPlayer(2, 20.0f, 0.0f);
    world.AddPlayer(3, 30.0f, 0.0f);
    Pass(0);
    CPlayer* p1 = AsPlayer(world.Player(1));
    CPlayer* p3 = AsPlayer(world.Player(3));
    world.RemovePlayer(2);
    // The pass met the players newest-in-cell first: 3, then 2, then 1.
    EXPECT_EQ(collect(0), (std::vector<CPlayer*>{p1, p3}));
}

// The search starts from player 255 at distance 100 and takes a player only when strictly nearer,
// so one at exactly 100 changes nothing. In the third case the player at 10 is in another world
// and doesn't have the vehicle, so the one at 60 is offered. Adding the vehicle runs no search
// itself, hence the single election.
TEST_F(StreamerTest, SyncerSearchOffersTheNearestStreamingPlayerWithin100) {
    struct Case {
        std::vector<float> afDistances;
        std::vector<uint16_t> anWorlds;  // a player in another world never gets the vehicle
        int32_t nWant;
        float fWantDistance;
    };
    const Case cases[] = {
        {{40.0f, 30.0f}, {1, 1}, 1, 30.0f},
        {{100.0f}, {1}, 255, 100.0f},
        {{10.0f, 60.0f}, {2, 1}, 1, 60.0f},
        {{}, {}, 255, 100.0f},
    };
    for (const Case& c : cases) {
        CFakeWorld local;
        for (size_t i = 0; i < c.afDistances.size(); i++) {
            local.AddPlayer(static_cast<uint8_t>(i), c.afDistances[i], 0.0f, c.anWorlds[i]);
        }
        local.AddVehicle(1, 0.0f, 0.0f);
        local.Streamer()->FindVehicleSyncer(reinterpret_cast<CVehicle*>(local.Vehicle(1)));
        ASSERT_EQ(local.m_Elections.size(), 1u);
        EXPECT_EQ(local.m_Elections[0].first, c.nWant);
        EXPECT_EQ(local.m_Elections[0].second, c.fWantDistance);
    }
}

// The search stops before making any offer, so not even the 255 of a fruitless search is recorded.
TEST_F(StreamerTest, VehicleWithASeatedDriverIsNeverSearched) {
    world.AddPlayer(0, 10.0f, 0.0f);
    world.AddVehicle(1, 0.0f, 0.0f);
    world.SeatDriver(1, 0);
    Streamer()->FindVehicleSyncer(reinterpret_cast<CVehicle*>(world.Vehicle(1)));
    EXPECT_TRUE(world.m_Elections.empty());
}

// Both directions between the two players end, each with one message. Player 0 is also the
// vehicle's syncer, so losing the vehicle has to hand that role back, which shows up in
// m_Reassigned.
TEST_F(StreamerTest, LeavingPlayerTakesEverythingWithIt) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 1, 5.0f, 0.0f);
    world.AddVehicle(2, 5.0f, 0.0f);
    world.Vehicle(2)->nSyncKind = 4;
    world.Vehicle(2)->nSyncer = 0;
    Pass(0);
    world.m_Sent.clear();
    world.RemovePlayer(0);
    EXPECT_EQ(Count(157, 1, 0), 1);
    EXPECT_EQ(Count(157, 0, 1), 1);
    EXPECT_EQ(Count(239, 2, 0), 1);
    EXPECT_EQ(Count(207, 1, 0), 1);
    EXPECT_EQ(world.m_Reassigned, std::vector<uint32_t>{2});
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(1, 0));
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(0, 1));
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 1));

    // A new player in the slot starts with nothing and unseen.
    world.AddPlayer(0, 5000.0f, 0.0f);
    // Streamed state is kept by player id, so anything left from the old player 0 would show up on
    // the new one.
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(1, 0));
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(0, 2));
}

// While spawned, player 0 gets what lies around itself and around its target. After death only the
// target's surroundings count, so object 2, 100 units from player 2, stays and object 1 goes.
// Player 1 also loses the dead player.
TEST_F(StreamerTest, DeathKeepsOnlyWhatLiesAroundTheSpectatedPlayer) {
    FakePlayer* pDead = world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddPlayer(2, 1000.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 1, 10.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 2, 1100.0f, 0.0f);
    pDead->nSpectateTarget = 2;
    Pass(0);
    ASSERT_TRUE(Streamer()->Kind<CObject>().IsStreamed(0, 2));
    ASSERT_TRUE(Streamer()->IsPlayerStreamed(0, 2));
    ASSERT_TRUE(Streamer()->IsPlayerStreamed(1, 0));

    pDead->bSpawned = false;
    Streamer()->StreamOutBeyondSpectated(AsPlayer(pDead));
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 1));
    EXPECT_TRUE(Streamer()->Kind<CObject>().IsStreamed(0, 2));
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(0, 1));
    EXPECT_TRUE(Streamer()->IsPlayerStreamed(0, 2));
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(1, 0));

    // Without a target nothing is left to keep, so the same call clears the rest.
    pDead->nSpectateTarget = 255;
    Streamer()->StreamOutBeyondSpectated(AsPlayer(pDead));
    EXPECT_FALSE(Streamer()->Kind<CObject>().IsStreamed(0, 2));
    EXPECT_FALSE(Streamer()->IsPlayerStreamed(0, 2));
}

// No lock is held, so DeleteVehicle destroys the vehicle at once. The exit event has to come
// first, while all viewers still have the vehicle, and the former driver then loses it like any
// other viewer.
TEST_F(StreamerTest, DeletingAVehicleMakesItsDriverLeaveBeforeTheViewersLoseIt) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddVehicle(1, 10.0f, 0.0f);
    world.SeatDriver(1, 1);
    world.m_Sent.clear();
    world.DeleteVehicle(1);
    ASSERT_EQ(world.m_Sent.size(), 3u);
    EXPECT_EQ(world.m_Sent[0], (SentMessage{kExitEvent, 1, -1}));
    EXPECT_EQ(world.m_Sent[1], (SentMessage{239, 1, 0}));
    EXPECT_EQ(world.m_Sent[2], (SentMessage{239, 1, 1}));
}

// Covers the four relations a player can have to a vehicle that changes world: on foot nearby,
// driving it, entering it, and already in the new world.
TEST_F(StreamerTest, VehicleChangingWorldSheddsOccupantsAndViewersOfTheOldWorld) {
    world.AddPlayer(0, 10.0f, 0.0f);                          // world 1, on foot
    world.AddPlayer(1, 0.0f, 0.0f);                           // world 1, the driver
    FakePlayer* pEntering = world.AddPlayer(4, 20.0f, 0.0f);  // world 1, entering it
    world.AddVehicle(1, 0.0f, 0.0f);
    world.SeatDriver(1, 1);
    // Only the player's side is set, with no seat taken, which is how entering looks to the
    // streamer.
    pEntering->nVehicleId = 1;
    Pass(0);
    world.AddPlayer(3, 10.0f, 0.0f, 2);

    world.Vehicle(1)->nWorld = 2;
    UpdateVehicle(1);
    // Only the driver is made to leave, and both it and the bystander lose the vehicle. The
    // entering player keeps it although it is still in world 1, and player 3 gains it by being in
    // world 2.
    EXPECT_EQ(world.m_Exits, std::vector<uint8_t>{1});
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(1, 1));
    EXPECT_TRUE(Streamer()->Kind<CVehicle>().IsStreamed(3, 1));
    EXPECT_TRUE(Streamer()->Kind<CVehicle>().IsStreamed(4, 1));
}

// A plugin kicking players from the exit event that the vehicle update
// raises used to leave the update working on players already destroyed.
TEST_F(StreamerTest, PluginRemovingPlayersFromAnExitEventInsideTheVehicleUpdate) {
    world.AddPlayer(0, 10.0f, 0.0f);
    world.AddPlayer(1, 0.0f, 0.0f);
    world.AddPlayer(2, 0.0f, 0.0f);
    world.AddVehicle(1, 0.0f, 0.0f);
    world.SeatDriver(1, 1);
    // SeatDriver handles just the driver's seat, so both sides of the passenger's link are set by
    // hand.
    world.Vehicle(1)->anPassengers[0] = 2;
    world.Player(2)->nVehicleId = 1;
    Pass(0);
    // Removing player 2 raises another exit event and enters this callback again. The id test
    // makes that inner call do nothing.
    world.m_OnExit = [this](uint8_t nId) {
        if (nId == 1) {
            world.RemovePlayer(2);
            world.RemovePlayer(0);
        }
    };
    world.Vehicle(1)->nWorld = 2;
    UpdateVehicle(1);
    // The driver is recorded before the callback runs, so it comes first even though player 2
    // leaves during its event.
    EXPECT_EQ(world.m_Exits.front(), 1);
    EXPECT_EQ(world.Player(0), nullptr);
    EXPECT_EQ(world.Player(2), nullptr);
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(1, 1));
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
}

// A plugin deleting the vehicle itself from that exit event must only mark
// it; the update then stops and the vehicle goes when the update lets go.
TEST_F(StreamerTest, PluginDeletingTheVehicleFromAnExitEventInsideItsUpdate) {
    world.AddPlayer(0, 10.0f, 0.0f);
    world.AddPlayer(1, 0.0f, 0.0f);
    world.AddVehicle(1, 0.0f, 0.0f);
    world.SeatDriver(1, 1);
    Pass(0);
    // The update holds a lock while it raises the event, so this call just sets the mark. The
    // vehicle is destroyed when the update releases it.
    world.m_OnExit = [this](uint8_t) { world.DeleteVehicle(1); };
    world.Vehicle(1)->nWorld = 2;
    UpdateVehicle(1);
    EXPECT_EQ(world.Vehicle(1), nullptr);
    // One create and one destroy message prove that the interrupted update neither showed the
    // vehicle again nor sent it out twice.
    EXPECT_EQ(Count(239, 1, 0), 1);
    EXPECT_EQ(Count(238, 1, 0), 1);
    EXPECT_FALSE(Streamer()->Kind<CVehicle>().IsStreamed(0, 1));
}

// Comparing the whole log shows that player 1, 1000 units away, gets no message for a sphere it
// never had.
TEST_F(StreamerTest, DeletedEntityGoesOutOnlyForThePlayersThatHadIt) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 1000.0f, 0.0f);
    world.AddEntity(FAKE_SPHERE, 3, 0.0f, 0.0f);
    world.m_Sent.clear();
    world.RemoveEntity(FAKE_SPHERE, 3);
    EXPECT_EQ(world.m_Sent, std::vector<SentMessage>{(SentMessage{266, 3, 0})});
}

// A single pass far away sheds everything the player had except the vehicle, and the exact log
// fixes the order of the kinds. Player 1 loses sight of player 0, but nothing says the reverse,
// because a player's pass sheds its viewers and not the players it sees.
TEST_F(StreamerTest, PlayerPassStreamsOutObjectsPickupsViewersCheckpointsSpheresInThatOrder) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 1, 5.0f, 0.0f);
    world.AddEntity(FAKE_PICKUP, 2, 5.0f, 0.0f);
    world.AddEntity(FAKE_CHECKPOINT, 3, 5.0f, 0.0f);
    world.AddEntity(FAKE_SPHERE, 4, 5.0f, 0.0f);
    world.AddVehicle(5, 5.0f, 0.0f);
    Pass(0);
    ASSERT_TRUE(Streamer()->IsPlayerStreamed(1, 0));
    world.MovePlayer(0, 1500.0f, 0.0f);
    world.m_Sent.clear();
    Pass(0);
    // The vehicle stays: the player pass never streams one out.
    const std::vector<SentMessage> want = {
        {207, 1, 0}, {215, 2, 0}, {157, 0, 1}, {261, 3, 0}, {266, 4, 0}};
    EXPECT_EQ(world.m_Sent, want);
}

// Unlike a pass, a departure also streams out vehicles and the players that were seen. Two spheres
// are placed so that the order within one kind shows too: 6 was added after 4 and goes first.
TEST_F(StreamerTest, DepartureStreamsOutSeenPlayersThenViewersThenEachKindInOrder) {
    world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddPlayer(2, 20.0f, 0.0f);
    world.AddVehicle(5, 5.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 1, 5.0f, 0.0f);
    world.AddEntity(FAKE_PICKUP, 2, 5.0f, 0.0f);
    world.AddEntity(FAKE_CHECKPOINT, 3, 5.0f, 0.0f);
    world.AddEntity(FAKE_SPHERE, 4, 5.0f, 0.0f);
    world.AddEntity(FAKE_SPHERE, 6, 6.0f, 0.0f);
    Pass(0);
    world.m_Sent.clear();
    world.RemovePlayer(0);
    // Seen players by ascending id; viewers newest first (the pass met
    // player 2 first in the cell, so player 1 became a viewer last); each
    // kind's list newest first.
    const std::vector<SentMessage> want = {{157, 1, 0}, {157, 2, 0}, {157, 0, 1}, {157, 0, 2},
                                           {239, 5, 0}, {207, 1, 0}, {215, 2, 0}, {261, 3, 0},
                                           {266, 6, 0}, {266, 4, 0}};
    EXPECT_EQ(world.m_Sent, want);
}

// Uses the order of a departure but skips whatever is near the target. Player 2 is the target and
// object 7 is 10 units from it, so neither appears in the log, and both remain streamed.
TEST_F(StreamerTest, DeathStreamsOutPlayersThenViewersThenEachKindKeepingWhatIsNearTheTarget) {
    FakePlayer* pDead = world.AddPlayer(0, 0.0f, 0.0f);
    world.AddPlayer(1, 10.0f, 0.0f);
    world.AddPlayer(2, 1000.0f, 0.0f);
    world.AddVehicle(5, 5.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 1, 5.0f, 0.0f);
    world.AddEntity(FAKE_OBJECT, 7, 1010.0f, 0.0f);
    world.AddEntity(FAKE_PICKUP, 2, 5.0f, 0.0f);
    world.AddEntity(FAKE_CHECKPOINT, 3, 5.0f, 0.0f);
    world.AddEntity(FAKE_SPHERE, 4, 5.0f, 0.0f);
    pDead->nSpectateTarget = 2;
    Pass(0);
    ASSERT_TRUE(Streamer()->Kind<CObject>().IsStreamed(0, 7));
    pDead->bSpawned = false;
    world.m_Sent.clear();
    Streamer()->StreamOutBeyondSpectated(AsPlayer(pDead));
    // Player 2 and the object beside it stay: they lie around the target.
    const std::vector<SentMessage> want = {{157, 1, 0}, {157, 0, 1}, {239, 5, 0}, {207, 1, 0},
                                           {215, 2, 0}, {261, 3, 0}, {266, 4, 0}};
    EXPECT_EQ(world.m_Sent, want);
}

// 600 nodes don't fit in one block, but 1000 fit in two, so a block holds from 500 to 599 nodes.
// Without reuse the 1600 allocations would need a third block.
TEST(StreamNodePool, GrowsByBlocksAndReusesGivenBackNodes) {
    CStreamNodePool pool;
    std::vector<StreamListNode*> nodes;
    for (int i = 0; i < 600; i++) {
        nodes.push_back(pool.Alloc());
        ASSERT_NE(nodes.back(), nullptr);
    }
    EXPECT_EQ(pool.GetBlockCount(), 2);
    // Nodes of a fresh block are handed out in address order, side by side.
    EXPECT_EQ(nodes[1], nodes[0] + 1);
    for (StreamListNode* pNode : nodes) {
        pool.Free(pNode);
    }
    for (int i = 0; i < 1000; i++) {
        ASSERT_NE(pool.Alloc(), nullptr);
    }
    EXPECT_EQ(pool.GetBlockCount(), 2);
}

}  // namespace
