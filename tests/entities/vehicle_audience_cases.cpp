/*
 * Builds the table of vehicle setter cases and the checks that hold a test's outcome against a
 * row. A test runs the row's call on vehicle 1, gathers the messages that arrived, compares their
 * receivers with ExpectedReceivers and then lets ExpectVehicleUpdate look at the events. Messages
 * about looks, place and health go to both viewers, while speed, turn speed and damage go to the
 * syncer alone. Each row needs a vehicle in its starting state, in world 1 with its flags clear,
 * because the on-change rows count on their first call being a change.
 */
#include "tests/entities/vehicle_audience_cases.h"

#include <algorithm>
#include <initializer_list>

#include "tests/entities/vehicle_world.h"

using Bytes = std::vector<uint8_t>;

std::vector<AudienceCase> AudienceCases() {
    // Vehicle 1 as a big-endian 16-bit number, which opens the payload of every message in the
    // table.
    const Bytes id = {0x00, 0x01};
    // The vehicle id, then the tail, written into a vector of its final size.
    auto with = [&](std::initializer_list<uint8_t> tail) {
        Bytes out(id.size() + tail.size());
        std::copy(id.begin(), id.end(), out.begin());
        std::copy(tail.begin(), tail.end(), out.begin() + static_cast<long>(id.size()));
        return out;
    };
    // The calls pass 1, 2, 3, but the floats travel last component first: 40 40 00 00 is 3, 40 00
    // 00 00 is 2 and 3F 80 00 00 is 1. The Position row is built the same way, with 5, 30, 20 for
    // a vehicle set to 20, 30, 5.
    const Bytes vector123 = with({0x40, 0x40, 0, 0, 0x40, 0, 0, 0, 0x3F, 0x80, 0, 0});
    const std::set<int> viewers = {0, 1};
    const std::set<int> syncer = {1};
    return {
        {"ExtraFlagsEveryTime",
         [](PluginFunctionTable* t) {
             // The same value twice, and two messages per viewer: this setter does not compare
             // with what is stored. The tail is the byte of single flags, here 0, followed by the
             // extra flags.
             t->SetVehicleExtraFlags(1, 0x5A);
             t->SetVehicleExtraFlags(1, 0x5A);
         },
         251, with({0x00, 0x5A}), viewers, 2, -1},
        {"ColoursEveryTime",
         [](PluginFunctionTable* t) {
             // Sent twice like the extra flags, but this setter also raises an update event, of
             // type 5.
             t->SetVehicleColour(1, 7, 8);
             t->SetVehicleColour(1, 7, 8);
         },
         242, with({0x07, 0x08}), viewers, 2, 5},
        {"Flag01OnChangeOnly",
         [](PluginFunctionTable* t) {
             // Any value but zero counts as set, so 5 after 1 is no change and only the first call
             // sends.
             t->SetVehicleFlag01(1, 1);
             t->SetVehicleFlag01(1, 5);
         },
         251, with({0x01, 0x00}), viewers, 1, -1},
        {"Flag02OnChangeOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleFlag02(1, 1);
             t->SetVehicleFlag02(1, 1);
         },
         251, with({0x02, 0x00}), viewers, 1, -1},
        {"Flag04OnChangeOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleFlag04(1, 1);
             t->SetVehicleFlag04(1, 1);
         },
         251, with({0x04, 0x00}), viewers, 1, -1},
        {"Flag08OnChangeOnly",
         [](PluginFunctionTable* t) {
             t->SetVehicleFlag08(1, 1);
             t->SetVehicleFlag08(1, 1);
         },
         251, with({0x08, 0x00}), viewers, 1, -1},
        {"FlagAlreadyClear",
         [](PluginFunctionTable* t) { t->SetVehicleFlag02(1, 0); },
         -1,
         {},
         {},
         0,
         -1},
        {"Position", [](PluginFunctionTable* t) { t->SetVehiclePosition(1, 20, 30, 5, 0); }, 240,
         with({0x40, 0xA0, 0, 0, 0x41, 0xF0, 0, 0, 0x41, 0xA0, 0, 0}), viewers, 1, 2},
        {"Rotation", [](PluginFunctionTable* t) { t->SetVehicleRotation(1, 0, 0, 0, 1); }, 241,
         with({0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), viewers, 1, 6},
        {"RotationEuler", [](PluginFunctionTable* t) { t->SetVehicleRotationEuler(1, 0, 0, 0); },
         241, with({0x3F, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), viewers, 1, 6},
        {"Health", [](PluginFunctionTable* t) { t->SetVehicleHealth(1, 500.0f); }, 249,
         with({0x43, 0xFA, 0, 0}), viewers, 1, 4},
        {"Speed", [](PluginFunctionTable* t) { t->SetVehicleSpeed(1, 1, 2, 3); }, 243, vector123,
         syncer, 1, -1},
        {"SpeedAdd", [](PluginFunctionTable* t) { t->AddVehicleSpeed(1, 1, 2, 3); }, 244, vector123,
         syncer, 1, -1},
        {"RelativeSpeedSet", [](PluginFunctionTable* t) { t->SetVehicleRelSpeed(1, 1, 2, 3); }, 243,
         vector123, syncer, 1, -1},
        {"RelativeSpeedAdd", [](PluginFunctionTable* t) { t->AddVehicleRelSpeed(1, 1, 2, 3); }, 245,
         vector123, syncer, 1, -1},
        {"TurnSpeed", [](PluginFunctionTable* t) { t->SetVehicleTurnSpeed(1, 1, 2, 3); }, 246,
         vector123, syncer, 1, -1},
        {"TurnSpeedAdd", [](PluginFunctionTable* t) { t->AddVehicleTurnSpeed(1, 1, 2, 3); }, 247,
         vector123, syncer, 1, -1},
        {"RelativeTurnSpeedSet",
         [](PluginFunctionTable* t) { t->SetVehicleRelTurnSpeed(1, 1, 2, 3); }, 246, vector123,
         syncer, 1, -1},
        {"RelativeTurnSpeedAdd",
         [](PluginFunctionTable* t) { t->AddVehicleRelTurnSpeed(1, 1, 2, 3); }, 248, vector123,
         syncer, 1, -1},
        {"PartStatusAlsoUnchanged",
         [](PluginFunctionTable* t) {
             // Both messages carry 2: the 6 is cut down to 2 on its way in, so the second call
             // changes nothing and is sent all the same. Part 0 lies in the last byte of the
             // damage word, while the upper part in the next row lies in the first.
             t->SetVehiclePartStatus(1, 0, 6);
             t->SetVehiclePartStatus(1, 0, 2);
         },
         250, with({0, 0, 0, 0x02}), syncer, 2, -1},
        {"UpperPartStatus", [](PluginFunctionTable* t) { t->SetVehicleUpperPartStatus(1, 1, 3); },
         250, with({0x03, 0, 0, 0}), syncer, 1, -1},
        {"DamageWordOnChangeOnly",
         [](PluginFunctionTable* t) {
             // The whole word shares message 250 with the part setters, but here an equal value is
             // not sent again.
             t->SetVehicleDamageWord(1, 0xDEADBEEF);
             t->SetVehicleDamageWord(1, 0xDEADBEEF);
         },
         250, with({0xDE, 0xAD, 0xBE, 0xEF}), syncer, 1, -1},
        {"WorldChangeStreamsOut", [](PluginFunctionTable* t) { t->SetVehicleWorld(1, 2); }, 239, id,
         viewers, 1, -1},
        {"SameWorldNothing",
         [](PluginFunctionTable* t) { t->SetVehicleWorld(1, 1); },
         -1,
         {},
         {},
         0,
         -1},
        {"ChannelWithoutOccupants",
         [](PluginFunctionTable* t) {
             // Neither call may send a message or raise an update event.
             t->SetVehicleChannel(1, 12);
             t->SetVehicleChannelLocked(1, 1);
         },
         -1,
         {},
         {},
         0,
         -1},
        {"StoredOnly",
         [](PluginFunctionTable* t) {
             // The spawn position and rotation are kept apart from the current ones, so unlike the
             // Position and Rotation rows they send no 240 or 241 and raise no update.
             t->SetVehicleLocked(1, 1);
             t->SetVehicleIdleRespawnTimer(1, 9000);
             t->SetVehicleSpawnPosition(1, 5, 5, 5);
             t->SetVehicleSpawnRotationEuler(1, 0, 0, 1);
             t->SetVehicleSpawnRotation(1, 0, 0, 0, 1);
         },
         -1,
         {},
         {},
         0,
         -1},
    };
}

// A multiset, so that a message missing or sent twice shows up as a wrong count. ColoursEveryTime,
// with two messages for players 0 and 1, gives 0, 0, 1, 1; a case without a message gives an empty
// set.
std::multiset<int> ExpectedReceivers(const AudienceCase& c) {
    std::multiset<int> expected;
    if (c.messageId < 0) {
        return expected;
    }
    for (int player : c.players) {
        for (int i = 0; i < c.messagesPerPlayer; i++) {
            expected.insert(player);
        }
    }
    return expected;
}

// The record of events must hold only those of the case, so it has to be cleared after the vehicle
// is set up and before the call runs.
void ExpectVehicleUpdate(const AudienceCase& c) {
    std::vector<HookCall> updates = CallsOf(kEventVehicleUpdate);
    if (c.updateType < 0) {
        EXPECT_TRUE(updates.empty());
        return;
    }
    // Leaves the function before updates[0] would read an empty vector. The ASSERT macros return
    // without a value, which is why this function is void.
    ASSERT_FALSE(updates.empty());
    // In an update event a is the vehicle's id and b the type. Only the first event is compared,
    // so a case with two calls may raise more than one.
    EXPECT_EQ(1, updates[0].a);
    EXPECT_EQ(c.updateType, updates[0].b);
}

// GoogleTest makes this part of the test's name, so the names in the table must be unique and hold
// only letters, digits and underscores.
std::string NameOfCase(const ::testing::TestParamInfo<AudienceCase>& info) {
    return info.param.name;
}
