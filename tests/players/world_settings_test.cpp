// The game clock and the world settings of the server object, with the
// frame tick driven by the test.
#include <gtest/gtest.h>

#include "platform/ticks.h"
#include "tests/core/new_server.h"
#include "tests/players/player_server.h"

namespace {

uint32_t g_nTick = 0;
uint32_t FakeTick() {
    return g_nTick;
}

class ClockTest : public testing::Test {
protected:
    ClockTest() {
        // 4096 ms before the 32-bit tick returns to 0, so tests that advance further cross the
        // wrap. The source is set before the server is built, so that the server never sees real
        // time.
        g_nTick = 0xFFFFF000u;  // near the wrap
        PlatformSetTickSourceForTest(FakeTick);
        m_pServer = new PlayerServer();
    }
    ~ClockTest() override {
        // The server goes first, while the tick source it was built with is still in place.
        delete m_pServer;
        PlatformSetTickSourceForTest(nullptr);
    }
    // Moves the frame tick and advances the clock as a frame does.
    void AdvanceTo(uint32_t tick) {
        g_nTick = tick;
        // The frame tick must be refreshed before UpdateClock, which would otherwise work with the
        // previous frame's time.
        Server()->RefreshTick();
        Server()->UpdateClock();
    }
    CServer* Server() { return g_pTestServer; }

    PlayerServer* m_pServer;
};

TEST_F(ClockTest, LastMinuteOfTheDayWrapsToMidnight) {
    Server()->SetHour(23);
    Server()->SetMinute(59);
    Server()->SetTimeRate(1000);
    uint32_t start = Server()->GetTickTime();
    // The rate is the number of milliseconds per game minute, so 999 ms at rate 1000 is still no
    // minute.
    AdvanceTo(start + 999);
    EXPECT_EQ(Server()->GetMinute(), 59);
    AdvanceTo(start + 1000);
    EXPECT_EQ(Server()->GetHour(), 0);
    EXPECT_EQ(Server()->GetMinute(), 0);
}

TEST_F(ClockTest, StallAdvancesByEveryMinuteThatPassedAndKeepsTheRemainder) {
    Server()->SetHour(10);
    Server()->SetMinute(30);
    Server()->SetTimeRate(100);
    uint32_t start = Server()->GetTickTime();
    // 30050 / 100 gives 300 minutes and 50 ms over, which is five hours: 10:30 becomes 15:30.
    AdvanceTo(start + 30050);  // across the tick's wrap
    EXPECT_EQ(Server()->GetHour(), 15);
    EXPECT_EQ(Server()->GetMinute(), 30);
    AdvanceTo(start + 30100);  // the 50 ms left over complete a minute
    EXPECT_EQ(Server()->GetMinute(), 31);
}

TEST_F(ClockTest, ZeroRateStopsTheClock) {
    uint8_t hour = Server()->GetHour();
    // No rate is set here; the test relies on a new server starting with rate 0 and minute 0.
    AdvanceTo(Server()->GetTickTime() + 100000);
    EXPECT_EQ(Server()->GetHour(), hour);
    EXPECT_EQ(Server()->GetMinute(), 0);
}

TEST_F(ClockTest, ClockGoesToAllAtMostEveryTenSeconds) {
    Server()->SetTimeRate(1000);
    uint32_t start = Server()->GetTickTime();
    EXPECT_EQ(Server()->GetWorldState().m_nLastClockBroadcast, start);
    AdvanceTo(start + 10000);  // not more than 10000 ms
    EXPECT_EQ(Server()->GetWorldState().m_nLastClockBroadcast, start);
    // The eleventh minute passes and 11000 ms is more than 10000, so both conditions for a
    // broadcast hold.
    AdvanceTo(start + 11000);
    EXPECT_EQ(Server()->GetWorldState().m_nLastClockBroadcast, start + 11000);
    AdvanceTo(start + 11500);  // no minute passed: nothing sent
    EXPECT_EQ(Server()->GetWorldState().m_nLastClockBroadcast, start + 11000);
}

TEST_F(ClockTest, TimeRateKeepsItsLow16BitsForTheMessage) {
    Server()->SetTimeRate(0x12345);
    EXPECT_EQ(Server()->GetTimeRate(), 0x12345u);
    // The full rate still drives the clock; only this copy is cut, from 0x12345 to 0x2345.
    EXPECT_EQ(Server()->GetWorldState().m_Clock.m_nTimeRate16, 0x2345);
}

TEST_F(ClockTest, WorldFlagsChangeOnlyTheirBit) {
    EXPECT_TRUE(Server()->GetWorldFlag0020());
    EXPECT_FALSE(Server()->GetWorldFlag0040());
    Server()->SetWorldFlag0040(1);
    Server()->SetWorldFlag0020(0);
    // The flags start as 0x2620: setting 0x0040 and clearing 0x0020 gives 0x2640, with the other
    // bits untouched.
    EXPECT_EQ(Server()->GetWorldState().m_WorldSettings.m_nWorldFlags, 0x2640u);
    // Setting a bit that is already set must change nothing, as toggling or adding would.
    Server()->SetWorldFlag0040(1);
    EXPECT_EQ(Server()->GetWorldState().m_WorldSettings.m_nWorldFlags, 0x2640u);
}

}  // namespace

namespace {

TEST(WelcomeTest, PlayerDownloadsOnlyWhenTheStoreListsFiles) {
    {
        // The inner block destroys this server before the second one is built, so the two never
        // exist together.
        PlayerServer empty;
        CPlayer* player = empty.Add(0, "Nothing");
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->IsDownloading(), 0);
    }
    PlayerServer stocked("hello");
    CPlayer* player = stocked.Add(0, "Fetcher");
    ASSERT_NE(player, nullptr);
    // Only zero or not zero matters here, not the value itself.
    EXPECT_NE(player->IsDownloading(), 0);
}

}  // namespace
