// How many bytes of new data may be in flight on one connection (local
// only, invisible to the peer). New data stays within the window, though at
// least one message always goes. The window never falls below its floor,
// four datagrams of the connection's MTU, which the caller passes in; it
// grows only while messages are queued, by the acknowledged bytes up to the
// threshold and then by about two MTUs per round trip, up to 1 MiB; a loss
// of data sent after the last cut shrinks it to 0.7 of itself, once per
// window of data.
//
// It owns no socket and no thread.
#pragma once

#include <cstdint>

#include "transport/rak_net_types.h"

namespace RakNet {

class CongestionWindow {
public:
    CongestionWindow() { Reset(0, 0); }

    // Whether a message of `bytes` may go with `inFlight` bytes already out.
    bool Admits(uint64_t inFlight, uint32_t bytes) const {
        return inFlight == 0 || inFlight + bytes <= m_nBytes;
    }
    // `ackedBytes` were acknowledged while messages were waiting.
    void Grow(uint32_t ackedBytes, uint32_t mtu);
    // A loss of data sent after GetLastCutUS().
    void Cut(TimeUS now, uint32_t floor);
    // The MTU grew: the window is at least the new floor.
    void Raise(uint32_t floor);
    TimeUS GetLastCutUS() const { return m_nLastCutUS; }
    uint32_t GetBytes() const { return m_nBytes; }

    void Reset(uint32_t floor, TimeUS now);

private:
    uint32_t m_nBytes;
    uint32_t m_nThreshold;  // slow start below it
    TimeUS m_nLastCutUS;
};

}  // namespace RakNet
