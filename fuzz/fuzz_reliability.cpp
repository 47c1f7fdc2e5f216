// Two ways of driving the reliability layer from arbitrary input, chosen by
// the first byte:
//  - single: the bytes become datagrams fed to one layer, interleaved with
//    sends, updates and receives; its memory must stay within its caps
//    (fuzz/corpus/fuzz_reliability holds real datagrams in this form,
//    written by capture_fuzz_seeds);
//  - pair: two layers exchange reliable ordered messages over a link whose
//    losses, duplicates and reorderings the bytes decide; once the link
//    turns clean, every message must arrive exactly once, in order, intact.
// The layers are made once and reset for every input, on simulated time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "transport/reliability_layer.h"

namespace {

using RakNet::ReliabilityLayer;
using RakNet::TimeUS;

class NullSink : public RakNet::DatagramSink {
public:
    void SendDatagram(const unsigned char* data, uint32_t length) override {
        if (length > RakNet::MAXIMUM_MTU_SIZE || (length > 0 && !data))
            abort();
    }
};

void CheckCaps(const ReliabilityLayer& layer) {
    if (layer.GetReassemblyBytes() > ReliabilityLayer::kDefaultMaxReassemblyBytes)
        abort();
    if (layer.GetHeldBytes() > ReliabilityLayer::kDefaultMaxHeldBytes)
        abort();
    if (layer.GetSplitsInProgress() > ReliabilityLayer::kMaxSplitsInProgress)
        abort();
    if (layer.GetUnackedCount() > ReliabilityLayer::kResendWindow)
        abort();
}

void RunSingle(const uint8_t* data, size_t size) {
    // One layer reused across inputs: Reset must leave nothing behind.
    static ReliabilityLayer layer;
    NullSink sink;
    TimeUS now = 0;
    layer.Reset(now);
    size_t p = 0;
    while (p < size) {
        uint8_t op = data[p++];
        switch (op & 3) {
            case 0: {  // a datagram: 16-bit big-endian length, then the bytes
                size_t n = p + 2 <= size ? (size_t(data[p]) << 8) | data[p + 1] : 0;
                p = p + 2 <= size ? p + 2 : size;
                if (n > size - p)
                    n = size - p;
                if (n > RakNet::MAXIMUM_MTU_SIZE)
                    n = RakNet::MAXIMUM_MTU_SIZE;
                layer.HandleDatagram(data + p, uint32_t(n), now);
                p += n;
                break;
            }
            case 1:  // time passes, then an update
                now += TimeUS(op >> 2) * 997;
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
}

// The link of pair mode: datagrams wait in a list per direction; the input
// decides for each one whether it is lost, doubled or put out of order.
class FuzzLink : public RakNet::DatagramSink {
public:
    FuzzLink(const uint8_t* data, size_t size) : m_pData(data), m_nSize(size) {}
    void SendDatagram(const unsigned char* data, uint32_t length) override {
        std::vector<unsigned char> d(data, data + length);
        uint8_t fate = Next();
        if (fate < 40)
            return;  // lost
        size_t at = m_vQueue.size();
        if (fate > 230 && at > 0)
            at = Next() % at;  // overtaken by those behind it
        m_vQueue.insert(m_vQueue.begin() + at, d);
        if (fate > 245)
            m_vQueue.push_back(d);
    }
    void DeliverTo(ReliabilityLayer& layer, TimeUS now) {
        std::vector<std::vector<unsigned char>> due;
        due.swap(m_vQueue);
        for (const auto& d : due)
            layer.HandleDatagram(d.data(), uint32_t(d.size()), now);
    }
    uint8_t Next() { return m_nPos < m_nSize ? m_pData[m_nPos++] : 128; }
    bool Exhausted() const { return m_nPos >= m_nSize; }

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
    std::vector<std::vector<unsigned char>> m_vQueue;
};

// The bytes of message `seq`, in a buffer reused from call to call.
const std::vector<unsigned char>& PairMessage(uint32_t seq, size_t size) {
    static std::vector<unsigned char> m;
    m.resize(size);
    for (size_t i = 0; i < size; ++i)
        m[i] = static_cast<unsigned char>(seq * 31 + i);
    return m;
}

void CheckPairDelivery(ReliabilityLayer& to, const std::vector<size_t>& sizes, uint32_t& next) {
    RakNet::ReliabilityMessage m;
    while (to.Receive(m)) {
        if (next >= sizes.size() || m.byteLength != sizes[next])
            abort();
        if (memcmp(m.data, PairMessage(next, sizes[next]).data(), sizes[next]) != 0)
            abort();
        ++next;
    }
}

// One round trip: a sends over toB, b checks what arrived and answers
// over toA.
struct Pair {
    ReliabilityLayer a, b;
    std::vector<size_t> sizes;
    uint32_t received = 0;
    void Step(TimeUS now, FuzzLink& toB, FuzzLink& toA) {
        a.Update(now, toB);
        toB.DeliverTo(b, now);
        CheckPairDelivery(b, sizes, received);
        b.Update(now, toA);
        toA.DeliverTo(a, now);
    }
};

void RunPair(const uint8_t* data, size_t size) {
    static Pair* made = new Pair();
    Pair& pair = *made;
    pair.a.Reset(0);
    pair.b.Reset(0);
    pair.a.SetMTU(576);
    pair.b.SetMTU(576);
    pair.sizes.clear();
    pair.received = 0;
    FuzzLink toB(data, size), toA(data + size / 2, size - size / 2);
    TimeUS now = 0;
    // Messages while the link misbehaves; the sizes come from the input too.
    while (!toB.Exhausted() && pair.sizes.size() < 400) {
        size_t n = 1 + size_t(toB.Next()) * 7;
        pair.a.Send(PairMessage(uint32_t(pair.sizes.size()), n).data(), uint32_t(n * 8),
                    RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, now);
        pair.sizes.push_back(n);
        for (int step = 0; step < 3; ++step) {
            now += 5000;
            pair.Step(now, toB, toA);
        }
    }
    // Then a clean link: everything must get through.
    FuzzLink cleanB(nullptr, 0), cleanA(nullptr, 0);
    for (int step = 0; step < 20000 && pair.received < pair.sizes.size(); ++step) {
        now += 10000;
        pair.Step(now, cleanB, cleanA);
    }
    if (pair.received != pair.sizes.size() || pair.b.IsStreamBroken())
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 0x80) {
        RunPair(data + 1, size - 1);
    } else {
        RunSingle(data + 1, size - 1);
    }
    return 0;
}
