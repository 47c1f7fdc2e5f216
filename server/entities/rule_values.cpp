#include "server/entities/rule_values.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/whole_numbers.h"

namespace {

uint32_t EncodeSingle(double value) {
    // A finite value beyond the f32 range becomes the infinity of its sign,
    // as the hardware rounds it, without leaving the defined conversions.
    float single = 0.0f;
    if (std::isnan(value)) {
        single = NAN;
    } else if (value > FLT_MAX) {
        single = INFINITY;
    } else if (value < -FLT_MAX) {
        single = -INFINITY;
    } else {
        single = static_cast<float>(value);
    }
    uint32_t bits = 0;
    memcpy(&bits, &single, sizeof(bits));
    return bits;
}

}  // namespace

uint32_t EncodeRuleValue(bool wholeNumber, double value) {
    return wholeNumber ? EncodeWholeNumber(value) : EncodeSingle(value);
}

double DecodeRuleValue(bool wholeNumber, uint32_t bits) {
    if (wholeNumber) {
        return static_cast<double>(bits);
    }
    float single = 0.0f;
    memcpy(&single, &bits, sizeof(single));
    return static_cast<double>(single);
}
