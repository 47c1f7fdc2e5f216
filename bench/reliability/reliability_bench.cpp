// The reliability layer alone: two layers joined in-process by sinks that
// hand each datagram straight to the other side, no sockets and no copies
// beyond the layer's own. Measures messages and bytes per second of
// reliable ordered traffic on one connection.
#include <benchmark/benchmark.h>

#include <vector>

#include "transport/reliability_layer.h"

using namespace RakNet;

namespace {

class DirectSink : public DatagramSink {
public:
    DirectSink(ReliabilityLayer& to, TimeUS& now) : m_To(to), m_Now(now) {}
    void SendDatagram(const unsigned char* data, uint32_t length) override {
        m_To.HandleDatagram(data, length, m_Now);
    }

private:
    ReliabilityLayer& m_To;
    TimeUS& m_Now;
};

void PushMessages(benchmark::State& state, PacketReliability reliability) {
    const size_t size = size_t(state.range(0));
    const int batch = 512;
    ReliabilityLayer a, b;
    a.SetMTU(1492);
    b.SetMTU(1492);
    TimeUS now = 0;
    DirectSink toB(b, now), toA(a, now);
    std::vector<unsigned char> msg(size, 0x42);
    uint64_t delivered = 0;
    ReliabilityMessage m;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            a.Send(msg.data(), uint32_t(size * 8), HIGH_PRIORITY, reliability, 0, now);
        }
        while (a.IsOutgoingDataWaiting()) {
            now += 50;
            a.Update(now, toB);
            while (b.Receive(m))
                ++delivered;
            b.Update(now, toA);
        }
    }
    benchmark::DoNotOptimize(delivered);
    state.SetItemsProcessed(int64_t(delivered));
    state.SetBytesProcessed(int64_t(delivered * size));
}

void BM_ReliableOrdered(benchmark::State& state) {
    PushMessages(state, RELIABLE_ORDERED);
}
void BM_Unreliable(benchmark::State& state) {
    PushMessages(state, UNRELIABLE);
}

// One large message split into parts and reassembled.
void BM_SplitMessage(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    ReliabilityLayer a, b;
    a.SetMTU(1492);
    b.SetMTU(1492);
    TimeUS now = 0;
    DirectSink toB(b, now), toA(a, now);
    std::vector<unsigned char> msg(size, 0x17);
    ReliabilityMessage m;
    uint64_t bytes = 0;
    for (auto _ : state) {
        a.Send(msg.data(), uint32_t(size * 8), LOW_PRIORITY, RELIABLE_ORDERED, 1, now);
        while (a.IsOutgoingDataWaiting()) {
            now += 50;
            a.Update(now, toB);
            while (b.Receive(m))
                bytes += m.byteLength;
            b.Update(now, toA);
        }
    }
    state.SetBytesProcessed(int64_t(bytes));
}

}  // namespace

BENCHMARK(BM_ReliableOrdered)->Arg(32)->Arg(1024);
BENCHMARK(BM_Unreliable)->Arg(32);
BENCHMARK(BM_SplitMessage)->Arg(1 << 20);

BENCHMARK_MAIN();
