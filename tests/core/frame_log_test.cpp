// The per-frame section timings that load runs ask the server for.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "server/core/frame_log.h"

namespace {

TEST(FrameLogTest, OneWholeLinePerFrameWithEachSectionsShareSummed) {
    char buffer[256] = {};
    FILE* file = fmemopen(buffer, sizeof(buffer), "w");
    ASSERT_NE(file, nullptr);
    {
        CFrameLog log(file, 3);
        log.Add(0, 5);
        log.Add(0, 7);  // two shares of one section in one frame add up
        log.Add(2, 1);
        log.Add(9, 100);  // a section outside the list is not kept
        log.EndFrame(20);
        log.Add(1, 4);
        log.EndFrame(6);
    }
    EXPECT_EQ(std::string(buffer), "20 12 0 1\n6 0 4 0\n");
}

}  // namespace
