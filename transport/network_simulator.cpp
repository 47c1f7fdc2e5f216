/*
 * Carries datagrams between two layers through a queue ordered by delivery time. Step delivers
 * what is due and then updates both layers, whose output comes back through the sinks into
 * Transmit, which draws loss, reordering and duplication and queues the survivors with Schedule.
 */
#include "transport/network_simulator.h"

namespace RakNet {

// The lowest seed bit is forced on because a xorshift state of 0 would stay 0 forever.
NetworkSimulator::NetworkSimulator(ReliabilityLayer& a, ReliabilityLayer& b, uint64_t seed)
    : m_apLayers{&a, &b}, m_aSinks{Sink(*this, 0), Sink(*this, 1)}, m_nState(seed | 1) {}

void NetworkSimulator::SetConditions(int from, const Conditions& conditions) {
    if (from == 0 || from == 1)
        m_aConditions[from] = conditions;
}

void NetworkSimulator::SetConditions(const Conditions& conditions) {
    m_aConditions[0] = m_aConditions[1] = conditions;
}

// xorshift64*: small, fast and the same on every platform.
uint64_t NetworkSimulator::NextRandom() {
    m_nState ^= m_nState >> 12;
    m_nState ^= m_nState << 25;
    m_nState ^= m_nState >> 27;
    return m_nState * 2685821657736338717ull;
}

void NetworkSimulator::Schedule(int to, const unsigned char* data, uint32_t length,
                                TimeUS extraUS) {
    // The sender's conditions apply, and the sender is the layer opposite to the receiver.
    const Conditions& c = m_aConditions[1 - to];
    TimeUS jitter = c.jitterUS ? NextRandom() % (c.jitterUS + 1) : 0;
    InFlightDatagram d;
    d.deliverUS = m_nNow + c.delayUS + jitter + extraUS;
    d.order = m_nOrder++;
    d.to = to;
    d.bytes.assign(data, data + length);
    m_Queue.push(std::move(d));
}

void NetworkSimulator::Transmit(int from, const unsigned char* data, uint32_t length) {
    const Conditions& c = m_aConditions[from];
    ++m_nSent;
    if (Uniform() < c.loss) {
        ++m_nLost;
        return;
    }
    TimeUS extra = Uniform() < c.reordering ? 1 + NextRandom() % (c.reorderDelayUS + 1) : 0;
    Schedule(1 - from, data, length, extra);
    if (Uniform() < c.duplication) {
        ++m_nDuplicated;
        Schedule(1 - from, data, length, NextRandom() % (c.reorderDelayUS + 1));
    }
}

void NetworkSimulator::Step(TimeUS now) {
    m_nNow = now;
    while (!m_Queue.empty() && m_Queue.top().deliverUS <= now) {
        // top() is const, but the entry is popped next, so its bytes can be moved out; the keys
        // the heap compares remain intact.
        InFlightDatagram d = std::move(const_cast<InFlightDatagram&>(m_Queue.top()));
        m_Queue.pop();
        m_apLayers[d.to]->HandleDatagram(d.bytes.data(), uint32_t(d.bytes.size()), now);
    }
    // Runs after the delivery loop, so even with zero delay these datagrams wait for the next
    // Step.
    m_apLayers[0]->Update(now, m_aSinks[0]);
    m_apLayers[1]->Update(now, m_aSinks[1]);
}

}  // namespace RakNet
