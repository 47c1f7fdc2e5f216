// Two layers over a bad simulated link: every reliable message must arrive
// exactly once, in order per channel, byte for byte, in both directions.
#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/reliability_test_util.h"
#include "transport/network_simulator.h"

using namespace RakNet;
using namespace reliability_test;

namespace {

const TimeUS kMs = 1000;
const int kChannels = 4;

uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return x;
}

// Message `seq` of a side: its size and content follow from (side, seq), so
// the receiver can rebuild the expected bytes. A tenth are large enough to
// be split across many datagrams.
Bytes MakeMessage(int side, uint32_t seq) {
    uint64_t h = Mix(uint64_t(side) << 32 | seq);
    size_t size = 8 + h % 200;
    if (h % 10 == 0)
        size = 1500 + (h >> 8) % 12000;
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(Mix(h + i));
    b[0] = static_cast<unsigned char>(side);
    for (int k = 0; k < 4; ++k)
        b[1 + k] = static_cast<unsigned char>(seq >> (8 * k));
    return b;
}

int ChannelOf(int side, uint32_t seq) {
    return int(Mix(uint64_t(side) << 40 | seq) % kChannels);
}

struct SoakCase {
    const char* name;
    uint32_t mtu;
    uint32_t messages;
    uint32_t firstNumber;  // where datagram, reliable and ordering numbers start
};

class Soak : public ::testing::TestWithParam<SoakCase> {};

TEST_P(Soak, ReliableOrderedMessagesSurviveLossDuplicationAndReordering) {
    const SoakCase& param = GetParam();
    ReliabilityLayer layers[2];
    for (ReliabilityLayer& l : layers) {
        l.SetMTU(param.mtu);
        l.Reset(0);
        l.StartNumberingAt(param.firstNumber);
    }
    NetworkSimulator link(layers[0], layers[1], 12345);
    NetworkSimulator::Conditions bad;
    bad.loss = 0.20;
    bad.duplication = 0.05;
    bad.reordering = 0.05;
    bad.delayUS = 2 * kMs;
    bad.jitterUS = 1 * kMs;
    bad.reorderDelayUS = 8 * kMs;
    link.SetConditions(bad);

    uint32_t sent[2] = {0, 0};
    // Per receiving side and channel, the sequence numbers still expected.
    std::vector<uint32_t> expected[2][kChannels];
    size_t nextExpected[2][kChannels] = {};
    uint32_t received[2] = {0, 0};

    TimeUS now = 0;
    const TimeUS limit = 900000 * kMs;
    while (now < limit) {
        for (int side = 0; side < 2; ++side) {
            for (int k = 0; k < 8 && sent[side] < param.messages; ++k) {
                uint32_t seq = sent[side]++;
                Bytes m = MakeMessage(side, seq);
                int ch = ChannelOf(side, seq);
                ASSERT_TRUE(layers[side].Send(m.data(), uint32_t(m.size() * 8), HIGH_PRIORITY,
                                              RELIABLE_ORDERED, uint8_t(ch), now));
                expected[1 - side][ch].push_back(seq);
            }
        }
        link.Step(now);
        for (int side = 0; side < 2; ++side) {
            ReliabilityMessage msg;
            while (layers[side].Receive(msg)) {
                ASSERT_GE(msg.byteLength, 5u);
                int from = msg.data[0];
                ASSERT_EQ(from, 1 - side);
                uint32_t seq = msg.data[1] | (msg.data[2] << 8) | (msg.data[3] << 16) |
                               (uint32_t(msg.data[4]) << 24);
                int ch = ChannelOf(from, seq);
                size_t& at = nextExpected[side][ch];
                ASSERT_LT(at, expected[side][ch].size()) << "extra message " << seq;
                ASSERT_EQ(seq, expected[side][ch][at]) << "out of order on channel " << ch;
                ++at;
                Bytes want = MakeMessage(from, seq);
                ASSERT_EQ(msg.byteLength, want.size());
                ASSERT_EQ(msg.bitLength, want.size() * 8);
                ASSERT_TRUE(std::equal(want.begin(), want.end(), msg.data)) << "bytes of " << seq;
                ++received[side];
            }
        }
        if (received[0] == param.messages && received[1] == param.messages)
            break;
        ASSERT_FALSE(layers[0].IsDeadConnection(now));
        ASSERT_FALSE(layers[1].IsDeadConnection(now));
        now += kMs;
    }
    EXPECT_EQ(received[0], param.messages);
    EXPECT_EQ(received[1], param.messages);
    EXPECT_GT(link.GetDatagramsLost(), 0u);
    EXPECT_GT(link.GetDatagramsDuplicated(), 0u);
    EXPECT_GT(layers[0].GetStats().duplicatesDropped + layers[1].GetStats().duplicatesDropped, 0u);

    // Once the link drains, nothing stays unacknowledged or held.
    for (int i = 0;
         i < 20000 && (layers[0].IsOutgoingDataWaiting() || layers[1].IsOutgoingDataWaiting());
         ++i) {
        now += kMs;
        link.Step(now);
    }
    for (ReliabilityLayer& l : layers) {
        EXPECT_FALSE(l.IsOutgoingDataWaiting());
        EXPECT_EQ(l.GetHeldMessageCount(), 0u);
        EXPECT_EQ(l.GetSplitsInProgress(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Link, Soak,
                         ::testing::Values(SoakCase{"mtu1492", 1492, 3000, 0},
                                           SoakCase{"mtu576", 576, 2000, 0},
                                           SoakCase{"numbers_wrap", 1492, 2000, 0xFFFF00}),
                         [](const ::testing::TestParamInfo<SoakCase>& info) {
                             return info.param.name;
                         });

TEST(SoakClean, CleanLinkDeliversWithoutResends) {
    ReliabilityLayer a, b;
    a.SetMTU(1492);
    b.SetMTU(1492);
    NetworkSimulator link(a, b, 7);
    NetworkSimulator::Conditions clean;
    clean.delayUS = 500;
    link.SetConditions(clean);
    Bytes msg(32, 0x5A);
    uint32_t got = 0;
    TimeUS now = 0;
    for (int step = 0; step < 5000 && got < 20000; ++step) {
        for (int k = 0; k < 40 && step < 500; ++k) {
            a.Send(msg.data(), 256, HIGH_PRIORITY, RELIABLE_ORDERED, 0, now);
        }
        link.Step(now);
        ReliabilityMessage m;
        while (b.Receive(m))
            ++got;
        now += 100;
    }
    EXPECT_EQ(got, 20000u);
    EXPECT_EQ(a.GetStats().messagesResent, 0u);
}

}  // namespace

namespace {

struct RunResult {
    uint64_t sent, lost, duplicated, resent;
    bool operator==(const RunResult& o) const {
        return sent == o.sent && lost == o.lost && duplicated == o.duplicated && resent == o.resent;
    }
};

RunResult RunWithSeed(uint64_t seed) {
    ReliabilityLayer a, b;
    NetworkSimulator link(a, b, seed);
    NetworkSimulator::Conditions c;
    c.loss = 0.3;
    c.duplication = 0.1;
    c.reordering = 0.1;
    c.delayUS = 1000;
    link.SetConditions(c);
    Bytes msg(100, 1);
    for (TimeUS now = 0; now < 3000000; now += 1000) {
        if (now < 200000)
            a.Send(msg.data(), 800, HIGH_PRIORITY, RELIABLE, 0, now);
        link.Step(now);
        Drain(b);
    }
    return RunResult{link.GetDatagramsSent(), link.GetDatagramsLost(),
                     link.GetDatagramsDuplicated(), a.GetStats().messagesResent};
}

TEST(NetworkSimulator, SameSeedRepeatsTheRunExactly) {
    RunResult first = RunWithSeed(99);
    EXPECT_TRUE(first == RunWithSeed(99));
    EXPECT_FALSE(first == RunWithSeed(100));
    EXPECT_GT(first.lost, 0u);
}

TEST(NetworkSimulator, DelayHoldsDatagramsUntilDue) {
    ReliabilityLayer a, b;
    NetworkSimulator link(a, b, 1);
    NetworkSimulator::Conditions c;
    c.delayUS = 5000;
    link.SetConditions(c);
    Bytes msg = Hex("42");
    a.Send(msg.data(), 8, HIGH_PRIORITY, UNRELIABLE, 0, 0);
    link.Step(0);
    EXPECT_EQ(link.InFlight(), 1u);
    link.Step(4999);
    EXPECT_TRUE(Drain(b).empty());
    link.Step(5000);
    EXPECT_EQ(Drain(b).size(), 1u);
}

}  // namespace

namespace {

// File pushes travel as ordered messages of up to a megabyte: hundreds of
// parts each, so a lossy link leaves several partly assembled at once.
TEST(SoakLarge, MegabyteMessagesSurviveLossWithinTheReceiveCaps) {
    for (uint32_t mtu : {576u, 1492u}) {
        ReliabilityLayer a, b;
        a.SetMTU(mtu);
        b.SetMTU(mtu);
        NetworkSimulator link(a, b, 777 + mtu);
        NetworkSimulator::Conditions c;
        c.loss = 0.2;
        c.duplication = 0.05;
        c.reordering = 0.05;
        c.delayUS = 20 * kMs;
        c.jitterUS = 5 * kMs;
        c.reorderDelayUS = 10 * kMs;
        link.SetConditions(c);
        const int kCount = 4;
        for (int i = 0; i < kCount; ++i) {
            Bytes m = MakeMessage(0, 1000 + i);
            m.resize(1 << 20, static_cast<unsigned char>(i));
            ASSERT_TRUE(
                a.Send(m.data(), uint32_t(m.size() * 8), HIGH_PRIORITY, RELIABLE_ORDERED, 1, 0));
        }
        int got = 0;
        TimeUS now = 0;
        for (; got < kCount && now < 1000000 * kMs; now += kMs) {
            link.Step(now);
            ReliabilityMessage r;
            while (b.Receive(r)) {
                Bytes want = MakeMessage(0, 1000 + got);
                want.resize(1 << 20, static_cast<unsigned char>(got));
                ASSERT_EQ(r.byteLength, want.size());
                ASSERT_TRUE(std::equal(want.begin(), want.end(), r.data)) << got;
                ++got;
            }
            ASSERT_FALSE(b.IsStreamBroken());
        }
        EXPECT_EQ(got, kCount) << mtu;
    }
}

}  // namespace
