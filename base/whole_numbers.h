// Whole numbers from values a plugin hands over: a float truncated toward
// zero with a defined result for every input, and sums that stop at the
// 32-bit limits instead of wrapping.
#pragma once

#include <cstdint>

// The low 32 bits of the value truncated toward zero; 0 for NaN, the
// infinities and values whose truncation does not fit 64 bits, which a plain
// conversion would leave undefined. Narrower fields keep the low bits of it.
uint32_t EncodeWholeNumber(double value);

// a + b, held at INT32_MIN or INT32_MAX when the sum leaves the range.
int32_t AddSaturated(int32_t a, int32_t b);
