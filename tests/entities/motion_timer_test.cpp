// The timing of object moves and turns, across the wrap of the 32-bit tick.
#include <gtest/gtest.h>

#include "server/entities/motion_timer.h"

namespace {

TEST(MotionTimerTest, RunsFromStartToEnd) {
    CMotionTimer timer;
    EXPECT_FALSE(timer.IsRunning());
    timer.Start(1000, 1000);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(timer.HasEnded(1999));
    EXPECT_TRUE(timer.HasEnded(2000));
    EXPECT_FLOAT_EQ(timer.Fraction(1250), 0.25f);
    EXPECT_EQ(timer.Remaining(1250), 750u);
    EXPECT_EQ(timer.Remaining(2500), 0u);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetStart(), 0u);
    EXPECT_EQ(timer.GetEnd(), 0u);
    EXPECT_EQ(timer.GetLastUpdate(), 0u);
}

TEST(MotionTimerTest, ZeroAndNegativeTimesNeverRun) {
    for (int32_t ms : {0, -1, -70000}) {
        CMotionTimer timer;
        timer.Start(500, ms);
        EXPECT_FALSE(timer.IsRunning()) << ms;
        EXPECT_TRUE(timer.IsInstant()) << ms;
    }
}

// A glide whose end lies past the wrap: an unsigned comparison of the
// ticks would take it as ended at once (end below start) or never.
TEST(MotionTimerTest, GlideAcrossTheWrapEndsOnTime) {
    const uint32_t start = 0xFFFFFF00u;  // 256 ms before the wrap
    CMotionTimer timer;
    timer.Start(start, 1000);
    EXPECT_LT(timer.GetEnd(), start);
    EXPECT_FALSE(timer.HasEnded(start));
    EXPECT_FALSE(timer.HasEnded(start + 999));
    EXPECT_TRUE(timer.HasEnded(start + 1000));
    EXPECT_FLOAT_EQ(timer.Fraction(start + 500), 0.5f);
    EXPECT_EQ(timer.Remaining(start + 300), 700u);
    EXPECT_FALSE(timer.IsStale(start + 300, 300));
    EXPECT_TRUE(timer.IsStale(start + 301, 300));
}

TEST(MotionTimerTest, DurationTravelsAsItsLow16Bits) {
    CMotionTimer timer;
    timer.Start(0xFFFF0000u, 70000);
    EXPECT_EQ(timer.GetDuration16(), 4464);
    EXPECT_EQ(timer.Remaining(0xFFFF0000u), 70000u);
}

TEST(MotionTimerTest, TouchMovesOnlyTheLastUpdate) {
    CMotionTimer timer;
    timer.Start(100, 1000);
    timer.Touch(600);
    EXPECT_EQ(timer.GetLastUpdate(), 600u);
    EXPECT_EQ(timer.GetStart(), 100u);
    EXPECT_FALSE(timer.IsStale(900, 300));
    EXPECT_TRUE(timer.IsStale(901, 300));
}

}  // namespace
