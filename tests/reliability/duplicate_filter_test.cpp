// The duplicate filter alone: every reliable number is new exactly once,
// across the 24-bit wrap, and a reset forgets the numbers it saw.
#include <gtest/gtest.h>

#include "transport/duplicate_filter.h"

using namespace RakNet;

namespace {

using Verdict = DuplicateFilter::Verdict;

TEST(DuplicateFilter, EachNumberIsNewOnceAcrossTheWrap) {
    struct Case {
        uint32_t number;
        Verdict verdict;
    };
    // B starts two below the wrap; holes at 0xFFFFFF and 0 fill late.
    const Case cases[] = {
        {0xFFFFFE, Verdict::New},        // at B: B moves to 0xFFFFFF
        {0x000001, Verdict::New},        // ahead, across the wrap
        {0x000001, Verdict::Duplicate},  // its bit is set
        {0xFFFFFE, Verdict::Duplicate},  // below B
        {0xFFFFFF, Verdict::New},        // at B: B moves to 0
        {0x000000, Verdict::New},        // at B: B moves past 1 to 2
        {0x000001, Verdict::Duplicate},  // now below B
        {0x010001, Verdict::New},        // the last number the bitmap reaches
        {0x010002, Verdict::TooFarAhead}, {0x010001, Verdict::Duplicate},
    };
    DuplicateFilter filter;
    filter.StartNumberingAt(0xFFFFFE);
    for (const Case& c : cases)
        EXPECT_EQ(filter.Check(c.number), c.verdict) << std::hex << c.number;
}

TEST(DuplicateFilter, ResetForgetsTheNumbersAboveTheHole) {
    DuplicateFilter filter;
    EXPECT_EQ(filter.Check(2), Verdict::New);  // 0 and 1 missing: bit 2 set
    filter.Reset();
    // A new connection numbers from 0 again; its 2 is not the old one's.
    EXPECT_EQ(filter.Check(0), Verdict::New);
    EXPECT_EQ(filter.Check(1), Verdict::New);
    EXPECT_EQ(filter.Check(2), Verdict::New);
    EXPECT_EQ(filter.Check(2), Verdict::Duplicate);
}

}  // namespace
