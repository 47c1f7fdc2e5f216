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

namespace {

// A link as bad as real ones get: half of all datagrams lost, a tenth
// duplicated, 250 ms one way with 100 ms of jitter either side (so
// datagrams overtake each other), in both directions. Reliable ordered and
// plain reliable messages from 1 byte to 1 MB must all arrive, whole, once
// each, the ordered ones in order, and the connection must never look dead.
const uint32_t kMegabyte = 1u << 20;

// Size of message `seq`: mostly small, some tiny (below the 5-byte header
// that names a message), some split across many datagrams, and two of a
// megabyte per side and kind.
size_t HarshSize(int side, uint32_t seq) {
    if (seq == 40 || seq == 170)
        return kMegabyte;
    uint64_t h = Mix(uint64_t(side) << 48 | seq);
    switch (h % 16) {
        case 0:
            return 1 + (h >> 8) % 4;
        case 1:
            return 2000 + (h >> 8) % 64000;
        default:
            return 5 + (h >> 8) % 300;
    }
}

// The bytes of message `seq` of a side and kind: messages of 5 bytes or
// more name themselves in their first five; tiny ones are one known byte
// pattern, checked by position (ordered) or by count (reliable).
Bytes HarshMessage(int side, bool ordered, uint32_t seq) {
    size_t size = HarshSize(side, seq);
    Bytes b(size);
    uint64_t h = Mix(uint64_t(side) << 33 | uint64_t(ordered) << 32 | seq);
    if (size < 5) {
        for (size_t i = 0; i < size; ++i)
            b[i] = static_cast<unsigned char>(0xF0 | side << 1 | int(ordered));
        return b;
    }
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(Mix(h + i));
    b[0] = static_cast<unsigned char>(side << 1 | int(ordered));
    for (int k = 0; k < 4; ++k)
        b[1 + k] = static_cast<unsigned char>(seq >> (8 * k));
    return b;
}

// What one side has received of the other's messages.
struct HarshReceiver {
    uint32_t nextOrdered = 0;
    std::vector<bool> reliableSeen;
    uint32_t tinyReliable = 0;
    uint32_t received = 0;
};

const uint32_t kHarshMessages = 220;  // per side and kind
const int kOrderedChannel = 2;

void CheckHarshMessage(int side, const ReliabilityMessage& msg, HarshReceiver* r) {
    ASSERT_GE(msg.byteLength, 1u);
    ASSERT_EQ(msg.bitLength, msg.byteLength * 8);
    Bytes got(msg.data, msg.data + msg.byteLength);
    int from = 1 - side;
    bool ordered;
    uint32_t seq;
    if (got.size() < 5) {
        ASSERT_EQ(got[0] & 0xF0, 0xF0);
        ordered = (got[0] & 1) != 0;
        ASSERT_EQ((got[0] >> 1) & 1, from);
        seq = ordered ? r->nextOrdered : 0;
    } else {
        ordered = (got[0] & 1) != 0;
        ASSERT_EQ(got[0] >> 1, from);
        seq = got[1] | got[2] << 8 | got[3] << 16 | uint32_t(got[4]) << 24;
    }
    if (ordered) {
        ASSERT_EQ(seq, r->nextOrdered) << "ordered message out of order";
        ++r->nextOrdered;
    } else if (got.size() < 5) {
        ++r->tinyReliable;
    } else {
        ASSERT_LT(seq, kHarshMessages);
        ASSERT_FALSE(r->reliableSeen[seq]) << "reliable message " << seq << " twice";
        r->reliableSeen[seq] = true;
    }
    if (got.size() >= 5 || ordered) {
        ASSERT_EQ(got, HarshMessage(from, ordered, seq)) << "bytes of " << seq;
    }
    ++r->received;
}

TEST(SoakHarsh, HalfLostTenthDuplicatedQuarterSecondLatencyDeliversEverything) {
    ReliabilityLayer layers[2];
    for (ReliabilityLayer& l : layers)
        l.SetMTU(1492);
    NetworkSimulator link(layers[0], layers[1], 2024);
    NetworkSimulator::Conditions harsh;
    harsh.loss = 0.50;
    harsh.duplication = 0.10;
    harsh.delayUS = 150 * kMs;   // 250 ms - 100 ms ...
    harsh.jitterUS = 200 * kMs;  // ... + 0 to 200 ms
    harsh.reorderDelayUS = 100 * kMs;
    link.SetConditions(harsh);

    uint32_t sent[2] = {0, 0};
    HarshReceiver receivers[2];
    uint32_t tinyReliableSent[2] = {0, 0};
    for (HarshReceiver& r : receivers)
        r.reliableSeen.assign(kHarshMessages, false);

    const TimeUS kStep = 2 * kMs;
    // The layer needs about 47 simulated minutes for this run: random loss
    // keeps its window near the floor of four datagrams. The bound leaves
    // room for tuning either way but catches a stall.
    const TimeUS kLimit = 5400000 * kMs;
    TimeUS now = 0;
    for (; now < kLimit; now += kStep) {
        // Ten of each kind a second per side: a steady stream, not a dump.
        if (now % (100 * kMs) == 0) {
            for (int side = 0; side < 2; ++side) {
                if (sent[side] == kHarshMessages)
                    continue;
                uint32_t seq = sent[side]++;
                Bytes o = HarshMessage(side, true, seq);
                Bytes u = HarshMessage(side, false, seq);
                tinyReliableSent[side] += u.size() < 5;
                ASSERT_TRUE(layers[side].Send(o.data(), uint32_t(o.size() * 8), HIGH_PRIORITY,
                                              RELIABLE_ORDERED, kOrderedChannel, now));
                ASSERT_TRUE(layers[side].Send(u.data(), uint32_t(u.size() * 8), HIGH_PRIORITY,
                                              RELIABLE, 0, now));
            }
        }
        link.Step(now);
        for (int side = 0; side < 2; ++side) {
            ReliabilityMessage msg;
            while (layers[side].Receive(msg)) {
                CheckHarshMessage(side, msg, &receivers[side]);
                if (HasFatalFailure())
                    return;
            }
            ASSERT_FALSE(layers[side].IsDeadConnection(now)) << "side " << side << " at " << now;
            ASSERT_FALSE(layers[side].IsStreamBroken());
        }
        if (receivers[0].received == 2 * kHarshMessages &&
            receivers[1].received == 2 * kHarshMessages)
            break;
    }
    for (int side = 0; side < 2; ++side) {
        const HarshReceiver& r = receivers[side];
        EXPECT_EQ(r.nextOrdered, kHarshMessages) << side;
        EXPECT_EQ(r.tinyReliable, tinyReliableSent[1 - side]) << side;
        EXPECT_EQ(r.received, 2 * kHarshMessages) << side;
    }
    EXPECT_LT(now, kLimit);
}

}  // namespace
