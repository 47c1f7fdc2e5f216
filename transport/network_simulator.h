// In-process stand-in for a lossy link between two reliability layers, for
// tests and benchmarks: datagrams written by one layer's Update reach the
// other layer's HandleDatagram after a delay, and may be lost, duplicated or
// reordered. Everything is driven by the caller's virtual clock and one
// seed, so a run repeats exactly.
#pragma once

#include <cstdint>
#include <queue>
#include <vector>

#include "transport/reliability_layer.h"

namespace RakNet {

class NetworkSimulator {
public:
    struct Conditions {
        double loss = 0;               // probability a datagram is dropped
        double duplication = 0;        // probability a datagram arrives twice
        double reordering = 0;         // probability a datagram is held back extra
        TimeUS delayUS = 0;            // one-way delay of every datagram
        TimeUS jitterUS = 0;           // added uniformly in [0, jitter]
        TimeUS reorderDelayUS = 5000;  // extra hold of a reordered datagram
    };

    NetworkSimulator(ReliabilityLayer& a, ReliabilityLayer& b, uint64_t seed);

    // Conditions for datagrams sent by layer `from` (0 = a, 1 = b).
    void SetConditions(int from, const Conditions& conditions);
    void SetConditions(const Conditions& conditions);

    // Hands every datagram due by `now` to its receiver, then updates both
    // layers so that what they write enters the link.
    void Step(TimeUS now);
    // Datagrams still on the link.
    size_t InFlight() const { return m_Queue.size(); }

    uint64_t GetDatagramsSent() const { return m_nSent; }
    uint64_t GetDatagramsLost() const { return m_nLost; }
    uint64_t GetDatagramsDuplicated() const { return m_nDuplicated; }

private:
    struct InFlightDatagram {
        TimeUS deliverUS;
        uint64_t order;
        int to;
        std::vector<unsigned char> bytes;
    };
    struct Later {
        bool operator()(const InFlightDatagram& x, const InFlightDatagram& y) const {
            return x.deliverUS != y.deliverUS ? x.deliverUS > y.deliverUS : x.order > y.order;
        }
    };
    class Sink : public DatagramSink {
    public:
        Sink(NetworkSimulator& owner, int from) : m_Owner(owner), m_nFrom(from) {}
        void SendDatagram(const unsigned char* data, uint32_t length) override {
            m_Owner.Transmit(m_nFrom, data, length);
        }

    private:
        NetworkSimulator& m_Owner;
        int m_nFrom;
    };

    void Transmit(int from, const unsigned char* data, uint32_t length);
    void Schedule(int to, const unsigned char* data, uint32_t length, TimeUS extraUS);
    uint64_t NextRandom();
    double Uniform() { return double(NextRandom() >> 11) / double(1ull << 53); }

    ReliabilityLayer* m_apLayers[2];
    Sink m_aSinks[2];
    Conditions m_aConditions[2];
    std::priority_queue<InFlightDatagram, std::vector<InFlightDatagram>, Later> m_Queue;
    uint64_t m_nState;
    uint64_t m_nOrder = 0;
    TimeUS m_nNow = 0;
    uint64_t m_nSent = 0;
    uint64_t m_nLost = 0;
    uint64_t m_nDuplicated = 0;
};

}  // namespace RakNet
