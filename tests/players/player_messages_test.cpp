// The messages about a player, byte for byte as bots connected to an
// in-process server receive them: the rename to every connection, and the
// stream-in and stream-out messages to one viewer.
#include <gtest/gtest.h>

#include <string>

#include "server/entities/vehicle_pool.h"
#include "tests/bot/bot.h"
#include "tests/players/player_server.h"

namespace {

constexpr int kWelcome = 174;
constexpr int kNameChange = 154;
constexpr int kStreamIn = 156;
constexpr int kStreamOut = 157;

class PlayerMessagesTest : public testing::Test {
protected:
    bool FramesUntil(Bot* bot, int id) { return m_Server.FramesUntil(bot, id); }
    CPlayer* Join(Bot* bot, const char* name) { return m_Server.Join(bot, name); }

    PlayerServer m_Server;
};

TEST_F(PlayerMessagesTest, RenameGoesToEveryConnectionAsKeyAndName) {
    Bot first;
    Bot second;
    CPlayer* player = Join(&first, "First");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(Join(&second, "Second"), nullptr);
    ASSERT_TRUE(player->SetName("Re named"));
    Bytes expected;
    PutU32(&expected, player->GetKey());
    PutText8(&expected, "Re_named");
    for (Bot* bot : {&first, &second}) {
        ASSERT_TRUE(FramesUntil(bot, kNameChange));
        EXPECT_EQ(bot->All(kNameChange)[0].payload, expected);
    }
}

TEST_F(PlayerMessagesTest, StreamInAndOutCarryTheFieldsInTheirOrder) {
    Bot viewerBot;
    Bot shownBot;
    CPlayer* viewer = Join(&viewerBot, "Viewer");
    ASSERT_NE(viewer, nullptr);
    CPlayer* shown = Join(&shownBot, "Shown");
    ASSERT_NE(shown, nullptr);
    // Seated as the passenger of seat 2 in vehicle 1.
    m_Server.PlaceSpawned(shown, CVector(0.0f, 0.0f, 0.0f));
    CVehiclePool* vehicles = m_Server.Server()->GetVehiclePool();
    CVehicle* vehicle = vehicles->Get(vehicles->New(130, 1, 0.0f, 0.0f, 0.0f, 0.0f, 1, 2));
    ASSERT_NE(vehicle, nullptr);
    ASSERT_EQ(0, shown->RequestEnterVehicle(1, 12, 8, 17, true));
    ASSERT_TRUE(shown->ConfirmPassengerSeat(vehicle, 2));
    shown->SetClassByte0(0x11, false);
    shown->SetClassByte1(0x22, false);
    shown->SetAlpha(0x33, 0);
    shown->SetPosition(1.5f, -2.25f, 30.0f, false);
    shown->SetHeading(90.0f, false);
    // Only the six high bits reach viewers: 0xA463.
    shown->SetFlag(0x1000, false);
    shown->SetFlag(0xA400, true);
    viewerBot.ClearMessages();

    shown->SendStreamInTo(viewer);
    Bytes in;
    PutU32(&in, shown->GetKey());
    in.push_back(0x11);
    in.push_back(0x22);
    in.push_back(0x33);
    // The position is one reversed block: z, y, x.
    PutF32(&in, 30.0f);
    PutF32(&in, -2.25f);
    PutF32(&in, 1.5f);
    PutF32(&in, 90.0f);
    PutU16(&in, 1);
    in.push_back(3);  // passenger seat + 1
    PutU16(&in, 0xA400);
    ASSERT_TRUE(FramesUntil(&viewerBot, kStreamIn));
    EXPECT_EQ(viewerBot.All(kStreamIn)[0].payload, in);

    // Neither driver nor passenger: the seat byte is 0.
    shown->LeaveVehicle(false);
    viewerBot.ClearMessages();
    shown->SendStreamInTo(viewer);
    ASSERT_TRUE(FramesUntil(&viewerBot, kStreamIn));
    EXPECT_EQ(viewerBot.All(kStreamIn)[0].payload.at(in.size() - 3), 0);

    shown->SendStreamOutTo(viewer);
    Bytes out;
    PutU32(&out, shown->GetKey());
    ASSERT_TRUE(FramesUntil(&viewerBot, kStreamOut));
    EXPECT_EQ(viewerBot.All(kStreamOut)[0].payload, out);
    EXPECT_EQ(shownBot.Count(kStreamOut), 0);
}

}  // namespace
