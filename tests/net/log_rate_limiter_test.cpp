// The limit on dropped-packet log lines: a flood of bad packets writes a few
// lines per window and one count of the rest.
#include <gtest/gtest.h>

#include "server/net/log_rate_limiter.h"

namespace {

TEST(LogRateLimiterTest, FewLinesPerWindowAndACountOfTheRest) {
    CLogRateLimiter limiter(3, 1000);
    int nAllowed = 0;
    for (int i = 0; i < 100; i++) {
        nAllowed += limiter.Allow(5000 + i) ? 1 : 0;
    }
    EXPECT_EQ(nAllowed, 3);
    EXPECT_TRUE(limiter.Allow(6000));
    EXPECT_EQ(limiter.TakeSuppressedCount(), 97u);
    EXPECT_EQ(limiter.TakeSuppressedCount(), 0u);
}

TEST(LogRateLimiterTest, WindowsRollOverAcrossTheTickWrap) {
    CLogRateLimiter limiter(1, 1000);
    EXPECT_TRUE(limiter.Allow(0xFFFFFF00u));
    EXPECT_FALSE(limiter.Allow(0xFFFFFFF0u));
    EXPECT_FALSE(limiter.Allow(0x00000100u));  // 512 ms later
    EXPECT_TRUE(limiter.Allow(0x00000300u));   // 1024 ms later
}

}  // namespace
