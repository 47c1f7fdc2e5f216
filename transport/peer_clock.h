// Millisecond ticks of the peer's parts: the wall of the network thread's
// clock is microseconds, time-outs and pings count in wrapping milliseconds.
#pragma once

#include <cstdint>

#include "transport/rak_net_types.h"

namespace RakNet {

inline TimeMS ToMs(TimeUS us) {
    return static_cast<TimeMS>(us / 1000);
}

// Signed difference of two wrapping millisecond ticks.
inline int32_t Since(TimeMS now, TimeMS then) {
    return static_cast<int32_t>(now - then);
}

}  // namespace RakNet
