// Feeds arbitrary datagrams to one reliability layer, interleaved with
// sends, updates and receives, and checks that its memory stays within its
// caps. The input is a list of records: an operation byte, then its data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "transport/reliability_layer.h"

namespace {

class NullSink : public RakNet::DatagramSink {
public:
    void SendDatagram(const unsigned char* data, uint32_t length) override {
        if (length > RakNet::MAXIMUM_MTU_SIZE || (length > 0 && !data))
            abort();
    }
};

void CheckCaps(const RakNet::ReliabilityLayer& layer) {
    if (layer.GetReassemblyBytes() > RakNet::ReliabilityLayer::kDefaultMaxReassemblyBytes)
        abort();
    if (layer.GetHeldBytes() > RakNet::ReliabilityLayer::kDefaultMaxHeldBytes)
        abort();
    if (layer.GetSplitsInProgress() > RakNet::ReliabilityLayer::kMaxSplitsInProgress)
        abort();
    if (layer.GetUnackedCount() > RakNet::ReliabilityLayer::kResendWindow)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One layer reused across inputs: Reset must leave nothing behind.
    static RakNet::ReliabilityLayer layer;
    NullSink sink;
    RakNet::TimeUS now = 0;
    layer.Reset(now);
    size_t p = 0;
    while (p < size) {
        uint8_t op = data[p++];
        switch (op & 3) {
            case 0: {  // a datagram of the next (op >> 2) * 8 + n bytes
                size_t n = size_t(op >> 2) * 8 + (p < size ? data[p++] % 8 : 0);
                if (n > size - p)
                    n = size - p;
                layer.HandleDatagram(data + p, uint32_t(n), now);
                p += n;
                break;
            }
            case 1:  // time passes, then an update
                now += RakNet::TimeUS(op >> 2) * 997;
                layer.Update(now, sink);
                break;
            case 2: {  // a message of our own
                size_t n = size_t(op >> 2) * 41;
                unsigned char buffer[64 * 41];
                for (size_t i = 0; i < n; ++i)
                    buffer[i] = static_cast<unsigned char>(i);
                layer.Send(buffer, uint32_t(n * 8), RakNet::PacketPriority(op & 0x03),
                           RakNet::PacketReliability((op >> 4) % 8), (op >> 3) & 31, now);
                break;
            }
            default: {
                RakNet::ReliabilityMessage m;
                while (layer.Receive(m)) {
                    if (m.byteLength != (m.bitLength + 7) / 8 || !m.data)
                        abort();
                }
                break;
            }
        }
        CheckCaps(layer);
    }
    layer.Update(now + 3000000, sink);
    CheckCaps(layer);
    return 0;
}
