/*
 * Turns doubles and sums into 32-bit integers without undefined conversions or signed overflow, by
 * working in 64 bits first.
 */
#include "base/whole_numbers.h"

#include <limits>

uint32_t EncodeWholeNumber(double value) {
    // Only values whose truncation fits 64 bits have defined low bits.
    if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) {
        return 0;
    }
    // Negative values wrap: -1.5 truncates to -1 and gives 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(value)));
}

int32_t AddSaturated(int32_t a, int32_t b) {
    // Widening first keeps the addition itself from overflowing.
    int64_t sum = static_cast<int64_t>(a) + b;
    if (sum > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (sum < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(sum);
}
