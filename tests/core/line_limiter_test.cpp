// The per-sender bound on the lines that clients' messages cause.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/line_limiter.h"

namespace {

struct LeftOut {
    int sender;
    LimitedLine kind;
    uint32_t count;
};

void Collect(void* context, int sender, LimitedLine kind, uint32_t count) {
    static_cast<std::vector<LeftOut>*>(context)->push_back({sender, kind, count});
}

// Offers n lines at the tick; answers how many were allowed.
uint32_t Offer(CLineLimiter* limiter, int sender, LimitedLine kind, uint32_t now, int n,
               uint32_t* leftOutDue = nullptr) {
    uint32_t allowed = 0;
    for (int i = 0; i < n; i++) {
        uint32_t due = 0;
        allowed += limiter->Allow(sender, kind, now, &due) ? 1 : 0;
        if (leftOutDue != nullptr) {
            *leftOutDue += due;
        }
    }
    return allowed;
}

}  // namespace

TEST(LineLimiter, AFloodWritesItsBurstThenOneCountPerWindow) {
    CLineLimiter limiter;
    std::vector<LeftOut> reports;
    const uint32_t start = 0xFFFFF000u;  // the windows span the tick's wrap
    EXPECT_EQ(Offer(&limiter, 3, LimitedLine::FileRequestRefused, start, 1000),
              CLineLimiter::kBurst);
    limiter.Flush(start + CLineLimiter::kWindowMs - 1, Collect, &reports);
    EXPECT_TRUE(reports.empty());
    limiter.Flush(start + CLineLimiter::kWindowMs, Collect, &reports);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].sender, 3);
    EXPECT_EQ(reports[0].kind, LimitedLine::FileRequestRefused);
    EXPECT_EQ(reports[0].count, 1000 - CLineLimiter::kBurst);
    // Still flooding: nothing more is written, the next window reports its count.
    uint32_t second = start + CLineLimiter::kWindowMs + 5;
    EXPECT_EQ(Offer(&limiter, 3, LimitedLine::FileRequestRefused, second, 300), 0u);
    limiter.Flush(second + CLineLimiter::kWindowMs, Collect, &reports);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].count, 300u);
    // A whole window with nothing left out lifts the limit: a fresh burst.
    limiter.Flush(second + 2 * CLineLimiter::kWindowMs, Collect, &reports);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_EQ(Offer(&limiter, 3, LimitedLine::FileRequestRefused,
                    second + 2 * CLineLimiter::kWindowMs + 1, 10),
              CLineLimiter::kBurst);
}

TEST(LineLimiter, SendersAndKindsCountApart) {
    CLineLimiter limiter;
    EXPECT_EQ(Offer(&limiter, 0, LimitedLine::GuardFailed, 100, 50), CLineLimiter::kBurst);
    EXPECT_EQ(Offer(&limiter, 1, LimitedLine::GuardFailed, 100, 50), CLineLimiter::kBurst);
    EXPECT_EQ(Offer(&limiter, 0, LimitedLine::AdminLoginFailed, 100, 50), CLineLimiter::kBurst);
    // Senders without a slot of their own share one count.
    EXPECT_EQ(Offer(&limiter, -1, LimitedLine::GuardFailed, 100, 3), 3u);
    EXPECT_EQ(Offer(&limiter, 5000, LimitedLine::GuardFailed, 100, 10), CLineLimiter::kBurst - 3);
    std::vector<LeftOut> reports;
    limiter.Flush(100 + CLineLimiter::kWindowMs, Collect, &reports);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports.back().sender, -1);
    EXPECT_EQ(reports.back().count, 8u);
}

TEST(LineLimiter, ACountNotYetFlushedComesWithTheNextLine) {
    CLineLimiter limiter;
    Offer(&limiter, 7, LimitedLine::RelayDropped, 0, 12);
    uint32_t due = 0;
    // Past the window without a flush: the next line first hands the count
    // over, and is itself left out, the sender still being limited.
    EXPECT_EQ(Offer(&limiter, 7, LimitedLine::RelayDropped, CLineLimiter::kWindowMs, 1, &due), 0u);
    EXPECT_EQ(due, 12 - CLineLimiter::kBurst);
    std::vector<LeftOut> reports;
    limiter.Flush(2 * CLineLimiter::kWindowMs, Collect, &reports);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].count, 1u);
}
