// The vehicle pool: which models it accepts, the ids and channels it hands
// out, the order of a deletion, the teardown, and what every vehicle slot
// answers for an id that names no vehicle or a vehicle marked for deletion.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/entities/vehicle_world.h"

namespace {

// One row of the acceptance table: the model handed to CreateVehicle and whether a vehicle must
// come of it. A boundary needs two rows, such as 129 refused and 130 accepted.
struct ModelCase {
    int32_t model;
    bool accepted;
};

class VehicleModelTest : public ::testing::TestWithParam<ModelCase> {};

// Each row builds its own world, so an accepted model gets id 1 and the answer 0 is left to mean
// refusal. A refusal must also leave no trace: the live count stays 0 and no pool event is raised,
// so plugins never hear of a vehicle that was not made.
TEST_P(VehicleModelTest, RefusedModelsAnswerZeroAndCreateNothing) {
    VehicleWorld world;
    const ModelCase& c = GetParam();
    int32_t id = world.Slots()->CreateVehicle(c.model, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1, 1);
    std::vector<HookCall> events = CallsOf(kEventEntityPoolChange);
    if (!c.accepted) {
        EXPECT_EQ(0, id);
        EXPECT_EQ(0, world.Pool()->GetLiveCount());
        EXPECT_TRUE(events.empty());
        // The checks below presume that vehicle 1 exists, so a refused model has to leave here.
        return;
    }
    EXPECT_EQ(1, id);
    EXPECT_EQ(c.model, world.Slots()->GetVehicleModel(1));
    ASSERT_EQ(1u, events.size());
    // In this event b is the vehicle's id and c tells creation (0) from deletion (1), as the
    // deletion tests further down rely on. Here a and b are both 1, so this row alone would not
    // notice the two being swapped.
    EXPECT_EQ(1, events[0].a);
    EXPECT_EQ(1, events[0].b);
    EXPECT_EQ(0, events[0].c);
}

// Each acceptance rule from both sides: the range 130 to 236 and the three
// models in it that no client builds; no model is taken as its low byte.
INSTANTIATE_TEST_SUITE_P(Models, VehicleModelTest,
                         ::testing::Values(ModelCase{-1, false}, ModelCase{0, false},
                                           ModelCase{129, false}, ModelCase{130, true},
                                           ModelCase{164, true}, ModelCase{165, false},
                                           ModelCase{166, true}, ModelCase{179, true},
                                           ModelCase{180, false}, ModelCase{181, false},
                                           ModelCase{182, true}, ModelCase{236, true},
                                           ModelCase{237, false}, ModelCase{386, false}));

// The expected channels are a fixed sequence, so the draw has to start from the same state in a
// new world. Vehicle 1 gets channel 1, vehicle 2 gets 7, vehicle 3 gets 4. An extra draw before or
// between the creations would shift the list and fail here.
TEST(VehiclePoolTest, FirstFiveVehiclesGetTheirChannelsAndNineIsNeverDrawn) {
    VehicleWorld world;
    const int expected[] = {1, 7, 4, 0, 10};
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(i + 1, world.Slots()->CreateVehicle(130, 1, 0, 0, 0, 0, 0, 0));
        EXPECT_EQ(expected[i], world.Slots()->GetVehicleChannel(i + 1));
    }
    // A draw of its own reaches far more values than the pool has room for vehicles. The type is
    // unsigned, so the upper bound of 10 together with the ban on 9 leaves 0 to 8 and 10.
    CVehicleChannelDraw draw;
    for (int i = 0; i < 100000; i++) {
        uint8_t channel = draw.Next();
        ASSERT_NE(9, channel);
        ASSERT_LE(channel, 10);
    }
}

// Ids are handed out upwards from 1, so after the loop every id up to kMaxVehicles is taken. The
// next creation must answer 0 instead of reusing a live id.
TEST(VehiclePoolTest, FullPoolAnswersZeroAndAFreedIdIsTakenAgain) {
    VehicleWorld world;
    for (int i = 1; i <= kMaxVehicles; i++) {
        ASSERT_EQ(i, world.Slots()->CreateVehicle(130, 1, 0, 0, 0, 0, 0, 0));
    }
    // The creations that filled the pool raised events of their own. Without this the check after
    // the refused creation would find those.
    g_HookCalls.clear();
    EXPECT_EQ(0, world.Slots()->CreateVehicle(130, 1, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(CallsOf(kEventEntityPoolChange).empty());
    // Outside any event a deletion takes effect at once and answers 1. Id 17 is then the only free
    // one, so the next creation has to take it; which of several free ids would win is not tested
    // here.
    EXPECT_EQ(1, world.Slots()->DeleteVehicle(17));
    EXPECT_EQ(17, world.Slots()->CreateVehicle(130, 1, 0, 0, 0, 0, 0, 0));
}

// The lower bound on the world applies to creation alone: 0 and -5 both become 1, while the setter
// afterwards stores 0 as given. Moving the bound into the setter would break the last check.
TEST(VehiclePoolTest, CreationInWorldBelowOneLandsInWorldOne) {
    VehicleWorld world;
    world.Slots()->CreateVehicle(130, 0, 0, 0, 0, 0, 0, 0);
    world.Slots()->CreateVehicle(130, -5, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(1, world.Slots()->GetVehicleWorld(1));
    EXPECT_EQ(1, world.Slots()->GetVehicleWorld(2));
    world.Slots()->SetVehicleWorld(1, 0);
    EXPECT_EQ(0, world.Slots()->GetVehicleWorld(1));
}

// The old syncer is told first, then every viewer loses the vehicle, then
// the plugins hear of the deletion while the id still finds the vehicle.
TEST(VehiclePoolTest, DeletionTellsTheSyncerThenTheViewersThenThePlugins) {
    // Both players are near enough to stream the vehicle, and player 0 at 10 units becomes its
    // syncer ahead of player 1 at 60. That gives three messages: one 252 to the syncer and a 239
    // to each viewer.
    VehicleWorld world;
    world.Players().Add(0, 10.0f, 0.0f);
    world.Players().Add(1, 60.0f, 0.0f);
    CVehicle* vehicle = world.AddVehicle(0.0f, 0.0f);
    world.FindSyncer(vehicle);
    world.Sent().Clear();
    size_t sendsAtEvent = 0;
    int32_t foundAtEvent = 0;
    // The handler takes its snapshot while the deletion event is running, since the order of sends
    // and events cannot be told from the two records afterwards. The test on c skips creation
    // events.
    g_HookHandler = [&](const HookCall& call) {
        if (call.event == kEventEntityPoolChange && call.c == 1) {
            sendsAtEvent = world.Sent().Sent().size();
            foundAtEvent = world.Slots()->GetVehicleModel(static_cast<int32_t>(call.b));
        }
        return 1;
    };
    EXPECT_EQ(1, world.Slots()->DeleteVehicle(1));
    const std::vector<RecordedSend>& sent = world.Sent().Sent();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(252, sent[0].nId);
    EXPECT_EQ(0, sent[0].nPlayerIndex);
    EXPECT_EQ(239, sent[1].nId);
    EXPECT_EQ(0, sent[1].nPlayerIndex);
    EXPECT_EQ(239, sent[2].nId);
    EXPECT_EQ(1, sent[2].nPlayerIndex);
    // All three messages had gone out before the plugins were called, and the id still led to
    // model 130 at that moment. Only once DeleteVehicle has returned does the pool answer nullptr.
    EXPECT_EQ(3u, sendsAtEvent);
    EXPECT_EQ(130, foundAtEvent);
    EXPECT_EQ(nullptr, world.Pool()->Get(1));
}

// Deleted from inside an event about it, the vehicle is only marked: its
// setters do nothing and answer 1, and the event's release destroys it.
TEST(VehiclePoolTest, DeletedInsideItsOwnEventGoesWhenTheEventEnds) {
    VehicleWorld world;
    world.Players().Add(0, 10.0f, 0.0f);
    world.AddVehicle(0.0f, 0.0f);
    // The value -1 means that the handler has not acted yet. It also limits the handler to one
    // run, because a deletion answers 0 or 1 and so ends the condition below.
    int32_t deleteAnswer = -1;
    int32_t setterAnswer = -1;
    g_HookHandler = [&](const HookCall& call) {
        if (call.event == kEventVehicleUpdate && deleteAnswer < 0) {
            deleteAnswer = world.Slots()->DeleteVehicle(1);
            setterAnswer = world.Slots()->SetVehicleHealth(1, 5.0f);
            // The outer call had already stored 600 when it raised the event. Reading 600 and not
            // 5 shows that the marked vehicle can still be read but no longer changed.
            EXPECT_EQ(600.0f, world.Slots()->GetVehicleHealth(1));
        }
        return 1;
    };
    world.Slots()->SetVehicleHealth(1, 600.0f);
    // The answer 0 means the vehicle was not destroyed on the spot. By the time the outer
    // SetVehicleHealth returns, the event has let go of it, so the pool is empty and its one
    // viewer has received exactly one 239.
    EXPECT_EQ(0, deleteAnswer);
    EXPECT_EQ(1, setterAnswer);
    EXPECT_EQ(nullptr, world.Pool()->Get(1));
    EXPECT_EQ(1u, world.Sent().Of(239).size());
}

// Mended fault: the teardown marks every vehicle before the first goes, so
// a plugin that deletes another vehicle from a deletion event cannot
// destroy it a second time.
TEST(VehiclePoolTest, TeardownWithAPluginDeletingFromTheDeletionEventDestroysEachOnce) {
    VehicleWorld world;
    for (int i = 0; i < 3; i++) {
        world.AddVehicle(0.0f, 0.0f);
    }
    std::vector<int32_t> deleted;
    // The handler runs once for each of the three vehicles and asks for vehicle 3 every time, so
    // it covers a vehicle still waiting its turn as well as the one being deleted. Both answers
    // must be 0: vehicle 3 is already marked, and a creation during the teardown is refused
    // although the pool has room, or DeleteAll could leave a new vehicle behind.
    g_HookHandler = [&](const HookCall& call) {
        if (call.event == kEventEntityPoolChange && call.c == 1) {
            deleted.push_back(static_cast<int32_t>(call.b));
            EXPECT_EQ(0, world.Slots()->DeleteVehicle(3));
            EXPECT_EQ(0, world.Slots()->CreateVehicle(130, 1, 0, 0, 0, 0, 0, 0));
        }
        return 1;
    };
    world.Pool()->DeleteAll();
    // Three events in rising id order, with 3 listed once, prove that the nested deletions neither
    // repeated nor reordered the walk.
    EXPECT_EQ(std::vector<int32_t>({1, 2, 3}), deleted);
    EXPECT_EQ(0, world.Pool()->GetLiveCount());
}

// ---------------------------------------------------------------------------
// Missing values

// One slot called with an id; the answer as a double.
struct SlotCase {
    // The name becomes part of the test's name, which GoogleTest requires to be unique and made of
    // letters, digits and underscores.
    const char* name;
    std::function<double(PluginFunctionTable*, int32_t)> call;
    // A double holds every int32_t, uint32_t and float exactly, so one type can compare the
    // answers of all slots without rounding.
    double missing;
};

// Targets for the out-pointers, at namespace scope so that the lambdas can use them without a
// capture. They start at 7, which is none of the missing values, so a getter that wrote 0 or -1
// would show.
float g_f = 7.0f;
uint32_t g_u = 7;
int32_t g_i = 7;

// Add a row here for each new vehicle slot that takes an id. The missing value is mostly 0, but -1
// for syncer, world, occupant and channel, where 0 is a real answer such as player 0 or channel 0;
// GetVehicleSyncKind and GetVehicleFlag04 answer -1 too. A getter gets one real out-pointer and
// null for the others, so only that one is checked for stray writes.
std::vector<SlotCase> SlotCases() {
    using T = PluginFunctionTable*;
    return {
        {"DeleteVehicle", [](T t, int32_t v) { return t->DeleteVehicle(v); }, 0},
        {"GetVehicleSyncer", [](T t, int32_t v) { return t->GetVehicleSyncer(v); }, -1},
        {"GetVehicleSyncKind", [](T t, int32_t v) { return t->GetVehicleSyncKind(v); }, -1},
        {"IsVehicleStreamedForPlayer",
         [](T t, int32_t v) { return t->IsVehicleStreamedForPlayer(v, 0); }, 0},
        {"SetVehicleWorld", [](T t, int32_t v) { return t->SetVehicleWorld(v, 3); }, 0},
        {"GetVehicleWorld", [](T t, int32_t v) { return t->GetVehicleWorld(v); }, -1},
        {"GetVehicleModel", [](T t, int32_t v) { return t->GetVehicleModel(v); }, 0},
        {"GetVehicleOccupant", [](T t, int32_t v) { return t->GetVehicleOccupant(v, 0); }, -1},
        {"SetVehicleExtraFlags", [](T t, int32_t v) { return t->SetVehicleExtraFlags(v, 1); }, 0},
        {"GetVehicleExtraFlags", [](T t, int32_t v) { return t->GetVehicleExtraFlags(v); }, 0},
        {"IsVehicleWrecked", [](T t, int32_t v) { return t->IsVehicleWrecked(v); }, 0},
        {"SetVehiclePosition", [](T t, int32_t v) { return t->SetVehiclePosition(v, 1, 1, 1, 1); },
         0},
        {"GetVehiclePosition", [](T t, int32_t v) { return t->GetVehiclePosition(v, &g_f, 0, 0); },
         0},
        {"SetVehicleRotation", [](T t, int32_t v) { return t->SetVehicleRotation(v, 0, 0, 0, 1); },
         0},
        {"SetVehicleRotationEuler",
         [](T t, int32_t v) { return t->SetVehicleRotationEuler(v, 0, 0, 1); }, 0},
        {"GetVehicleRotation",
         [](T t, int32_t v) { return t->GetVehicleRotation(v, &g_f, 0, 0, 0); }, 0},
        {"GetVehicleRotationEuler",
         [](T t, int32_t v) { return t->GetVehicleRotationEuler(v, &g_f, 0, 0); }, 0},
        {"SetVehicleSpeed", [](T t, int32_t v) { return t->SetVehicleSpeed(v, 1, 1, 1); }, 0},
        {"GetVehicleSpeed", [](T t, int32_t v) { return t->GetVehicleSpeed(v, &g_f, 0, 0); }, 0},
        {"AddVehicleSpeed", [](T t, int32_t v) { return t->AddVehicleSpeed(v, 1, 1, 1); }, 0},
        {"SetVehicleRelSpeed", [](T t, int32_t v) { return t->SetVehicleRelSpeed(v, 1, 1, 1); }, 0},
        {"GetVehicleRelSpeed", [](T t, int32_t v) { return t->GetVehicleRelSpeed(v, &g_f, 0, 0); },
         0},
        {"AddVehicleRelSpeed", [](T t, int32_t v) { return t->AddVehicleRelSpeed(v, 1, 1, 1); }, 0},
        {"SetVehicleTurnSpeed", [](T t, int32_t v) { return t->SetVehicleTurnSpeed(v, 1, 1, 1); },
         0},
        {"GetVehicleTurnSpeed",
         [](T t, int32_t v) { return t->GetVehicleTurnSpeed(v, &g_f, 0, 0); }, 0},
        {"AddVehicleTurnSpeed", [](T t, int32_t v) { return t->AddVehicleTurnSpeed(v, 1, 1, 1); },
         0},
        {"SetVehicleRelTurnSpeed",
         [](T t, int32_t v) { return t->SetVehicleRelTurnSpeed(v, 1, 1, 1); }, 0},
        {"GetVehicleRelTurnSpeed",
         [](T t, int32_t v) { return t->GetVehicleRelTurnSpeed(v, &g_f, 0, 0); }, 0},
        {"AddVehicleRelTurnSpeed",
         [](T t, int32_t v) { return t->AddVehicleRelTurnSpeed(v, 1, 1, 1); }, 0},
        {"SetVehicleSpawnPosition",
         [](T t, int32_t v) { return t->SetVehicleSpawnPosition(v, 1, 1, 1); }, 0},
        {"GetVehicleSpawnPosition",
         [](T t, int32_t v) { return t->GetVehicleSpawnPosition(v, &g_f, 0, 0, 0); }, 0},
        {"SetVehicleSpawnRotation",
         [](T t, int32_t v) { return t->SetVehicleSpawnRotation(v, 0, 0, 0, 1); }, 0},
        {"SetVehicleSpawnRotationEuler",
         [](T t, int32_t v) { return t->SetVehicleSpawnRotationEuler(v, 0, 0, 1); }, 0},
        {"GetVehicleSpawnRotation",
         [](T t, int32_t v) { return t->GetVehicleSpawnRotation(v, &g_f, 0, 0, 0); }, 0},
        {"GetVehicleSpawnRotationEuler",
         [](T t, int32_t v) { return t->GetVehicleSpawnRotationEuler(v, &g_f, 0, 0); }, 0},
        {"SetVehicleIdleRespawnTimer",
         [](T t, int32_t v) { return t->SetVehicleIdleRespawnTimer(v, 5); }, 0},
        {"GetVehicleIdleRespawnTimer",
         [](T t, int32_t v) { return t->GetVehicleIdleRespawnTimer(v); }, 0},
        {"SetVehicleHealth", [](T t, int32_t v) { return t->SetVehicleHealth(v, 1); }, 0},
        {"GetVehicleHealth", [](T t, int32_t v) { return t->GetVehicleHealth(v); }, 0},
        {"SetVehicleColour", [](T t, int32_t v) { return t->SetVehicleColour(v, 1, 1); }, 0},
        {"GetVehicleColour", [](T t, int32_t v) { return t->GetVehicleColour(v, &g_i, 0); }, 0},
        {"SetVehicleLocked", [](T t, int32_t v) { return t->SetVehicleLocked(v, 1); }, 0},
        {"IsVehicleLocked", [](T t, int32_t v) { return t->IsVehicleLocked(v); }, 0},
        {"SetVehiclePartStatus", [](T t, int32_t v) { return t->SetVehiclePartStatus(v, 1, 1); },
         0},
        {"GetVehiclePartStatus", [](T t, int32_t v) { return t->GetVehiclePartStatus(v, 1); }, 0},
        {"SetVehicleUpperPartStatus",
         [](T t, int32_t v) { return t->SetVehicleUpperPartStatus(v, 1, 1); }, 0},
        {"GetVehicleUpperPartStatus",
         [](T t, int32_t v) { return t->GetVehicleUpperPartStatus(v, 1); }, 0},
        {"SetVehicleDamageWord", [](T t, int32_t v) { return t->SetVehicleDamageWord(v, 1); }, 0},
        {"GetVehicleDamageWord", [](T t, int32_t v) { return t->GetVehicleDamageWord(v); }, 0},
        {"SetVehicleFlag02", [](T t, int32_t v) { return t->SetVehicleFlag02(v, 1); }, 0},
        {"GetVehicleFlag02", [](T t, int32_t v) { return t->GetVehicleFlag02(v); }, 0},
        {"SetVehicleFlag01", [](T t, int32_t v) { return t->SetVehicleFlag01(v, 1); }, 0},
        {"GetVehicleFlag01", [](T t, int32_t v) { return t->GetVehicleFlag01(v); }, 0},
        {"SetVehicleChannel", [](T t, int32_t v) { return t->SetVehicleChannel(v, 3); }, 0},
        {"GetVehicleChannel", [](T t, int32_t v) { return t->GetVehicleChannel(v); }, -1},
        {"SetVehicleChannelLocked", [](T t, int32_t v) { return t->SetVehicleChannelLocked(v, 1); },
         0},
        {"IsVehicleChannelLocked", [](T t, int32_t v) { return t->IsVehicleChannelLocked(v); }, 0},
        {"GetVehicleFlag04", [](T t, int32_t v) { return t->GetVehicleFlag04(v); }, -1},
        {"SetVehicleFlag04", [](T t, int32_t v) { return t->SetVehicleFlag04(v, 1); }, 0},
        {"GetVehicleSyncValues", [](T t, int32_t v) { return t->GetVehicleSyncValues(v, &g_u, 0); },
         0},
        {"SetVehicleFlag08", [](T t, int32_t v) { return t->SetVehicleFlag08(v, 1); }, 0},
        {"GetVehicleFlag08", [](T t, int32_t v) { return t->GetVehicleFlag08(v); }, 0},
        {"IsVehicleRuleSet", [](T t, int32_t v) { return t->IsVehicleRuleSet(v, 1); }, 0},
        {"SetVehicleRule", [](T t, int32_t v) { return t->SetVehicleRule(v, 1, 2.0); }, 0},
        {"GetVehicleRule", [](T t, int32_t v) { return t->GetVehicleRule(v, 1); }, 0},
        {"ResetVehicleRule", [](T t, int32_t v) { return t->ResetVehicleRule(v, 1); }, 0},
        {"ResetVehicleRules", [](T t, int32_t v) { return t->ResetVehicleRules(v); }, 0},
    };
}

class VehicleSlotMissingTest : public ::testing::TestWithParam<SlotCase> {};

// Id 0 (never a vehicle), a free id, the first id above the pool and a
// negative one; out-pointers are left as they were.
TEST_P(VehicleSlotMissingTest, AnswersItsMissingValueForEveryIdWithoutVehicle) {
    VehicleWorld world;
    // This vehicle takes id 1, which makes 2 a free id next to a used one. The live count at the
    // end shows that no call with a wrong id, DeleteVehicle included, touched it.
    world.AddVehicle(0.0f, 0.0f);
    for (int32_t id : {0, 2, kMaxVehicles + 1, -1}) {
        // The targets are shared by all rows and ids, so they are set again before each call;
        // otherwise one stray write would fail every later check as well.
        g_f = 7.0f;
        g_u = 7;
        g_i = 7;
        EXPECT_EQ(GetParam().missing, GetParam().call(world.Slots(), id)) << "id " << id;
        EXPECT_EQ(7.0f, g_f);
        EXPECT_EQ(7u, g_u);
        EXPECT_EQ(7, g_i);
    }
    EXPECT_EQ(1, world.Pool()->GetLiveCount());
}

INSTANTIATE_TEST_SUITE_P(Slots, VehicleSlotMissingTest, ::testing::ValuesIn(SlotCases()),
                         [](const ::testing::TestParamInfo<SlotCase>& info) {
                             return std::string(info.param.name);
                         });

// The setters of a marked vehicle answer 1 (it is found) and change
// nothing; the channel setters alone still act.
TEST(VehiclePoolTest, MarkedVehicleSettersAnswerOneAndChangeNothing) {
    VehicleWorld world;
    world.Players().Add(0, 10.0f, 0.0f);
    world.AddVehicle(0.0f, 0.0f);
    // Lets the handler act on the first update event only, so a setter that wrongly raised another
    // would not start the checks again. It is also read at the end, since a handler that never ran
    // would let the test pass without checking anything.
    bool checked = false;
    g_HookHandler = [&](const HookCall& call) {
        if (call.event != kEventVehicleUpdate || checked) {
            return 1;
        }
        checked = true;
        PluginFunctionTable* t = world.Slots();
        EXPECT_EQ(0, t->DeleteVehicle(1));
        // Both records are emptied after the mark is set, so whatever is found in them below comes
        // from the setters of the marked vehicle and not from the outer SetVehicleHealth.
        world.Sent().Clear();
        g_HookCalls.clear();
        EXPECT_EQ(1, t->SetVehiclePosition(1, 50, 50, 50, 1));
        EXPECT_EQ(1, t->SetVehicleRotation(1, 1, 0, 0, 0));
        EXPECT_EQ(1, t->SetVehicleSpeed(1, 1, 1, 1));
        EXPECT_EQ(1, t->SetVehicleHealth(1, 1));
        EXPECT_EQ(1, t->SetVehicleColour(1, 9, 9));
        EXPECT_EQ(1, t->SetVehicleDamageWord(1, 9));
        EXPECT_EQ(1, t->SetVehiclePartStatus(1, 0, 3));
        EXPECT_EQ(1, t->SetVehicleFlag02(1, 1));
        EXPECT_EQ(1, t->SetVehicleExtraFlags(1, 9));
        EXPECT_EQ(1, t->SetVehicleWorld(1, 9));
        EXPECT_EQ(1, t->SetVehicleLocked(1, 1));
        EXPECT_TRUE(world.Sent().Sent().empty());
        EXPECT_TRUE(g_HookCalls.empty());
        float x = 0;
        t->GetVehiclePosition(1, &x, nullptr, nullptr);
        EXPECT_EQ(0.0f, x);
        // The 100 comes from the outer call, which stored it before raising the event; the inner
        // attempt to set 1 left no mark.
        EXPECT_EQ(100.0f, t->GetVehicleHealth(1));
        EXPECT_EQ(0u, t->GetVehicleDamageWord(1));
        EXPECT_EQ(1, t->GetVehicleWorld(1));
        EXPECT_EQ(0, t->IsVehicleLocked(1));
        // The channel calls stand after the checks for empty records because they do act on a
        // marked vehicle. The value 20 also shows that the setter is not held to the 0 to 10 of
        // the random draw.
        EXPECT_EQ(1, t->SetVehicleChannel(1, 20));
        EXPECT_EQ(20, t->GetVehicleChannel(1));
        return 1;
    };
    world.Slots()->SetVehicleHealth(1, 100.0f);
    EXPECT_TRUE(checked);
    EXPECT_EQ(nullptr, world.Pool()->Get(1));
}

}  // namespace
