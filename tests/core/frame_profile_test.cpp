// The per-frame section timings that load runs write at shutdown.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "server/core/frame_profile.h"

namespace {

// Frame us gives section 0 a total of us + 1000, so the 100 totals run from 1001 to 1100. The
// nearest rank for P50 is the 50th, 1050, and for P99 the 99th, 1099. Index 2, one past the two
// sections, summarises the whole frames, whose times are us * 2: the 50th is 100 and the largest
// 200.
TEST(FrameProfileTest, PercentilesAreNearestRankOverTheKeptFrames) {
    CFrameProfile profile(2, 1000);
    for (uint64_t us = 1; us <= 100; us++) {
        profile.Add(0, us);
        profile.Add(0, 1000);  // two shares of one section in one frame add up
        profile.Add(5, 9);     // a section outside the list is not kept
        profile.EndFrame(us * 2);
    }
    CFrameProfile::Summary first = profile.Summarise(0);
    EXPECT_EQ(first.nP50, 1050u);
    EXPECT_EQ(first.nP99, 1099u);
    EXPECT_EQ(first.nMax, 1100u);
    EXPECT_EQ(first.nFrames, 100u);
    // Nothing was added to section 1, so its share of each frame is 0.
    EXPECT_EQ(profile.Summarise(1).nMax, 0u);
    CFrameProfile::Summary frame = profile.Summarise(2);
    EXPECT_EQ(frame.nP50, 100u);
    EXPECT_EQ(frame.nMax, 200u);
}

TEST(FrameProfileTest, FramesBeyondTheLimitAreNotKept) {
    CFrameProfile profile(1, 3);
    for (int i = 0; i < 5; i++) {
        profile.Add(0, 10);
        profile.EndFrame(10);
    }
    EXPECT_EQ(profile.Summarise(0).nFrames, 3u);
}

// The whole frame gets the last line under its own fixed name, so names needs an entry for the
// section only.
TEST(FrameProfileTest, OneLinePerSectionWithTheNameLast) {
    CFrameProfile profile(1, 10);
    profile.Add(0, 7);
    profile.EndFrame(8);
    const char* names[] = {"Packet processing"};
    char buffer[256] = {};
    FILE* out = fmemopen(buffer, sizeof(buffer), "w");
    ASSERT_NE(out, nullptr);
    profile.Write(out, names);
    // Closing flushes the stream; before that the text may not have reached buffer.
    std::fclose(out);
    EXPECT_EQ(std::string(buffer),
              "p50_us 7 p99_us 7 max_us 7 frames 1 Packet processing\n"
              "p50_us 8 p99_us 8 max_us 8 frames 1 frame\n");
}

}  // namespace
