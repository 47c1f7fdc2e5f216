// The whole-number rules by which plugin values become integer fields.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/whole_numbers.h"

// Compares the conversion of doubles to 32-bit patterns and a clamping integer addition with exact
// expected results. The first test runs a table through EncodeWholeNumber and then narrows two
// results to a byte; the second calls AddSaturated at and inside the int32 limits.
TEST(WholeNumbers, FloatsTruncateTowardZeroWithADefinedValueForEveryInput) {
    struct Case {
        double value;
        uint32_t bits;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // 4294967297.5 is 2^32 + 1 after truncation and keeps its low 32 bits, 1.
    const Case cases[] = {
        {99.9, 99},        {300.0, 300},      {-1.0, 0xFFFFFFFFu}, {-0.9, 0},
        {4294967296.0, 0}, {4294967297.5, 1}, {1e30, 0},           {-1e30, 0},
        {inf, 0},          {-inf, 0},         {std::nan(""), 0},   {2147483648.0, 0x80000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeWholeNumber(c.value), c.bits) << c.value;
    }
    // A byte field keeps the low 8 bits: 300 is stored as 44, -1 as 255.
    EXPECT_EQ(static_cast<uint8_t>(EncodeWholeNumber(300.0)), 44);
    EXPECT_EQ(static_cast<uint8_t>(EncodeWholeNumber(-1.0)), 255);
}

TEST(WholeNumbers, SumsStopAtTheLimits) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(AddSaturated(max, 1), max);
    EXPECT_EQ(AddSaturated(max - 5, 10), max);
    EXPECT_EQ(AddSaturated(min, -1), min);
    // The exact sum is -4294967295, below the minimum, so it clamps.
    EXPECT_EQ(AddSaturated(min + 1, min), min);
    EXPECT_EQ(AddSaturated(100, -250), -150);
    EXPECT_EQ(AddSaturated(max, min), -1);
}
