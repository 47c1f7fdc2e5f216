// Sending: window of unacknowledged messages, retransmission, NAKs,
// unreliable expiry, priorities, splitting thresholds, loss detection and
// keep-alive.
#include <gtest/gtest.h>

#include "tests/reliability/reliability_test_util.h"

using namespace RakNet;
using namespace reliability_test;

namespace {

// Drives a ReliabilityLayer by hand: Send queues a message, Update at a chosen time writes
// datagrams into a RecordingSink, and Feed returns ACKs or NAKs. Time is a plain argument in
// microseconds, so timeouts of many seconds run at once and repeat exactly. Several tests compare
// whole datagrams byte by byte, which ties them to the wire format as well as to the rule they
// check. Most keep the default settings and set an MTU where sizes matter.
const TimeUS kMs = 1000;

// Reads the three bytes after the type byte, low byte first; the datagram must have at least 4
// bytes.
uint32_t DatagramNumber(const Bytes& d) {
    return d[1] | (d[2] << 8) | (d[3] << 16);
}

// C0 marks an ACK, 0001 is the number of ranges, and 01 says that the range is a single number, so
// one value follows instead of two.
Bytes AckOf(uint32_t number) {
    Bytes a = Hex("C0 0001 01");
    PutU24(a, number);
    return a;
}

// Reliable numbers carried by a data datagram of plain RELIABLE messages.
std::vector<uint32_t> ReliableNumbers(const Bytes& d) {
    std::vector<uint32_t> out;
    size_t p = 4;
    // Each message has a 6-byte header: flags, two length bytes, three number bytes. A 32-bit
    // payload makes the step 6 + 4 = 10. Any other reliability has a different header length and
    // would throw the walk out of step.
    while (p + 6 <= d.size()) {
        uint32_t bits = (d[p + 1] << 8) | d[p + 2];
        out.push_back(d[p + 3] | (d[p + 4] << 8) | (d[p + 5] << 16));
        p += 6 + (bits + 7) / 8;
    }
    return out;
}

TEST(SendRules, AtMostTheResendWindowOfReliableMessagesAwaitAcknowledgement) {
    ReliabilityLayer layer;
    layer.SetMTU(1492);
    RecordingSink sink;
    Bytes msg(4, 9);
    // 88 messages more than the window holds, so some must still be queued at the end.
    for (uint32_t i = 0; i < ReliabilityLayer::kResendWindow + 88; ++i)
        layer.Send(msg.data(), 32, HIGH_PRIORITY, RELIABLE, 0, 0);
    // Let the window open with acknowledgements of everything sent so far,
    // but keep datagram 0 unacknowledged: its messages pin the window.
    for (int round = 0; round < 40; ++round) {
        // Marks where this round's datagrams begin, so each one is acknowledged once.
        size_t before = sink.datagrams.size();
        layer.Update(round * kMs, sink);
        for (size_t i = before; i < sink.datagrams.size(); ++i) {
            uint32_t n = DatagramNumber(sink.datagrams[i]);
            if (n != 0)
                Feed(layer, AckOf(n), round * kMs);
        }
    }
    std::vector<uint32_t> numbers = ReliableNumbers(sink.datagrams[0]);
    ASSERT_FALSE(numbers.empty());
    EXPECT_LE(layer.GetUnackedCount(), ReliabilityLayer::kResendWindow);
    uint32_t highest = 0;
    for (const Bytes& d : sink.datagrams) {
        for (uint32_t r : ReliableNumbers(d))
            highest = std::max(highest, r);
    }
    // The window is counted from the oldest unacknowledged number, not by how many are
    // outstanding. With the first number pinned, nothing beyond first + kResendWindow - 1 may
    // leave, however many later ones were acknowledged.
    EXPECT_EQ(highest, numbers.front() + ReliabilityLayer::kResendWindow - 1);
    EXPECT_GT(layer.GetQueuedCount(), 0u);
}

TEST(SendRules, LostMessageIsResentWithSameNumberInNewDatagram) {
    ReliabilityLayer layer;
    RecordingSink sink;
    Bytes msg = Hex("AB CD");
    layer.Send(msg.data(), 16, HIGH_PRIORITY, RELIABLE, 0, 0);
    layer.Update(0, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    layer.Update(1999 * kMs, sink);
    EXPECT_EQ(sink.datagrams.size(), 1u);  // before the first sample the timeout is 2 s
    layer.Update(2001 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 2u);
    EXPECT_EQ(DatagramNumber(sink.datagrams[1]), 1u);
    // The reliable number stays 0 while the datagram number moves to 1. That lets the receiver
    // recognise a second copy of a message whose first copy did arrive.
    EXPECT_EQ(ReliableNumbers(sink.datagrams[1]), std::vector<uint32_t>{0});
    EXPECT_EQ(layer.GetStats().messagesResent, 1u);
    // An ACK of the first copy is as good as one of the second.
    Feed(layer, AckOf(0), 2002 * kMs);
    EXPECT_FALSE(layer.IsOutgoingDataWaiting());
}

TEST(SendRules, RetransmissionTimeoutFollowsRoundTrip) {
    ReliabilityLayer layer;
    RecordingSink sink;
    Bytes msg = Hex("01");
    TimeUS now = 0;
    for (int i = 0; i < 50; ++i) {
        layer.Send(msg.data(), 8, HIGH_PRIORITY, RELIABLE, 0, now);
        // Cleared before Update so that back() below is a datagram of this round, and the ACK
        // comes exactly 20 ms after it was sent.
        sink.datagrams.clear();
        layer.Update(now, sink);
        now += 20 * kMs;
        Feed(layer, AckOf(DatagramNumber(sink.datagrams.back())), now);
    }
    EXPECT_NEAR(double(layer.GetSmoothedRttUS()), 20000.0, 1000.0);
    TimeUS rto = layer.GetRetransmissionTimeoutUS();
    // The timeout has to come down from the initial 2 s, yet stay well above the 20 ms round trip,
    // or ordinary jitter would cause needless resends.
    EXPECT_GE(rto, 70 * kMs);
    EXPECT_LE(rto, 200 * kMs);
}

TEST(SendRules, NakResendsAtOnce) {
    ReliabilityLayer layer;
    RecordingSink sink;
    Bytes msg = Hex("01 02");
    layer.Send(msg.data(), 16, HIGH_PRIORITY, RELIABLE, 0, 0);
    layer.Send(msg.data(), 16, HIGH_PRIORITY, UNRELIABLE, 0, 0);
    layer.Update(0, sink);
    // A NAK for the single datagram 0, which carried both messages.
    Feed(layer, Hex("A0 0001 01 000000"), 1 * kMs);
    layer.Update(1 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 2u);
    // Just the reliable message returns, 1 ms after sending and so long before its timeout: 40 is
    // RELIABLE, 00 10 is 16 bits, then number 0 and the payload. The unreliable one is gone for
    // good.
    EXPECT_EQ(ToHex(sink.datagrams[1]), "84 01 00 00 40 00 10 00 00 00 01 02");
}

TEST(SendRules, UnreliableMessagesExpireUnsent) {
    ReliabilityLayer layer;
    RecordingSink sink;
    // Fill the congestion window with unacknowledged reliable data.
    Bytes big(5000, 5);
    layer.Send(big.data(), 40000, HIGH_PRIORITY, RELIABLE, 0, 0);
    layer.Update(0, sink);
    uint32_t waiting = layer.GetQueuedCount();
    // Without a backlog the small message below would leave at once and could not expire.
    ASSERT_GT(waiting, 0u);
    Bytes small = Hex("77");
    layer.Send(small.data(), 8, HIGH_PRIORITY, UNRELIABLE, 0, 0);
    layer.Update(10 * kMs, sink);
    // At 10 ms it is still waiting its turn; by 1100 ms it is discarded. The reliable parts stay
    // queued, and 1100 ms is below the 2 s resend timeout, so they leave the count unchanged.
    EXPECT_EQ(layer.GetQueuedCount(), waiting + 1);
    layer.Update(1100 * kMs, sink);
    EXPECT_EQ(layer.GetStats().unreliableExpired, 1u);
    EXPECT_EQ(layer.GetQueuedCount(), waiting);
}

TEST(SendRules, ImmediatePriorityOvertakesLowPriority) {
    ReliabilityLayer layer;
    RecordingSink sink;
    Bytes low = Hex("4C"), urgent = Hex("49");
    for (int i = 0; i < 3; ++i)
        layer.Send(low.data(), 8, LOW_PRIORITY, UNRELIABLE, 0, 0);
    layer.Send(urgent.data(), 8, IMMEDIATE_PRIORITY, UNRELIABLE, 0, 0);
    layer.Update(0, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    // The urgent message, 49, was queued last but is written first; the three 4C messages follow.
    EXPECT_EQ(ToHex(sink.datagrams[0]),
              "84 00 00 00 00 00 08 49 00 00 08 4C 00 00 08 4C 00 00 08 4C");
}

TEST(SendRules, LowPriorityIsSlowedButNotStarved) {
    ReliabilityLayer layer;
    layer.SetMTU(1492);
    RecordingSink sink;
    Bytes high = Hex("48"), low = Hex("4C");
    for (int i = 0; i < 50; ++i)
        layer.Send(high.data(), 8, HIGH_PRIORITY, UNRELIABLE, 0, 0);
    for (int i = 0; i < 5; ++i)
        layer.Send(low.data(), 8, LOW_PRIORITY, UNRELIABLE, 0, 0);
    layer.Update(0, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    std::vector<int> lowAt;
    // Each unreliable one-byte message takes 4 bytes, with the payload at offset 3; i is its
    // position in the datagram.
    for (size_t p = 4, i = 0; p + 4 <= sink.datagrams[0].size(); p += 4, ++i) {
        if (sink.datagrams[0][p + 3] == 0x4C)
            lowAt.push_back(int(i));
    }
    ASSERT_EQ(lowAt.size(), 5u);
    EXPECT_LE(lowAt.front(), 10);
    // 55 messages take positions 0 to 54, so a last low one below 54 means that a high one closes
    // the datagram.
    EXPECT_LT(lowAt.back(), 54);  // all of them before the last high one
}

TEST(SendRules, SplitThresholdIsMtuMinus60) {
    struct Case {
        uint32_t mtu;
        uint32_t bytes;
        size_t datagrams;
    };
    // Pairs on either side of the limit: 576 - 60 = 516 bytes still fit one datagram and 517 need
    // two. The last case is 2 * 1432 + 1 = 2865 bytes, one byte too many for two parts.
    const Case cases[] = {{576, 516, 1},   {576, 517, 2},   {1200, 1140, 1},
                          {1200, 1141, 2}, {1492, 1432, 1}, {1492, 2865, 3}};
    for (const Case& c : cases) {
        ReliabilityLayer layer;
        layer.SetMTU(c.mtu);
        RecordingSink sink;
        Bytes msg(c.bytes, 1);
        layer.Send(msg.data(), c.bytes * 8, HIGH_PRIORITY, RELIABLE_ORDERED, 0, 0);
        layer.Update(0, sink);
        EXPECT_EQ(sink.datagrams.size(), c.datagrams) << c.mtu << " " << c.bytes;
        for (const Bytes& d : sink.datagrams)
            EXPECT_LE(d.size(), c.mtu - 33) << c.mtu;
    }
}

// Losing one part would make the whole message useless, so parts are sent reliably even if the
// caller asked for an unreliable kind. The sequenced behaviour is kept.
TEST(SendRules, SplitUpgradesUnreliableToReliable) {
    ReliabilityLayer layer;
    RecordingSink sink;
    Bytes msg(1000, 3);
    layer.Send(msg.data(), 8000, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 2, 0);
    layer.Update(0, sink);
    ASSERT_EQ(sink.datagrams.size(), 2u);
    EXPECT_EQ(sink.datagrams[0][4], 0x90);  // RELIABLE_SEQUENCED with the split flag
    // Both parts now wait for an ACK, which unreliable parts would not.
    EXPECT_EQ(layer.GetUnackedCount(), 2u);
}

// Each call has a single bad argument: zero bits, channel 32 where 31 is the highest, null data,
// then a priority and a reliability one past the last. The final check shows that a refused call
// leaves nothing queued.
TEST(SendRules, SendRejectsBadArguments) {
    ReliabilityLayer layer;
    Bytes msg(4, 0);
    EXPECT_FALSE(layer.Send(msg.data(), 0, HIGH_PRIORITY, RELIABLE, 0, 0));
    EXPECT_FALSE(layer.Send(msg.data(), 8, HIGH_PRIORITY, RELIABLE_ORDERED, 32, 0));
    EXPECT_FALSE(layer.Send(nullptr, 8, HIGH_PRIORITY, RELIABLE, 0, 0));
    EXPECT_FALSE(layer.Send(msg.data(), 8, NUMBER_OF_PRIORITIES, RELIABLE, 0, 0));
    EXPECT_FALSE(layer.Send(msg.data(), 8, HIGH_PRIORITY, NUMBER_OF_RELIABILITIES, 0, 0));
    EXPECT_FALSE(layer.IsOutgoingDataWaiting());
}

TEST(SendRules, ReceiptVariantsTravelAsPlainReliabilities) {
    ReliabilityLayer layer;
    RecordingSink sink;
    Bytes msg = Hex("55");
    layer.Send(msg.data(), 8, HIGH_PRIORITY, RELIABLE_ORDERED_WITH_ACK_RECEIPT, 0, 0);
    layer.Send(msg.data(), 8, HIGH_PRIORITY, UNRELIABLE_WITH_ACK_RECEIPT, 0, 0);
    layer.Update(0, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    // 60 is RELIABLE_ORDERED and 00 is UNRELIABLE, so the receipt request stays with the sender
    // and the peer sees the ordinary kinds.
    EXPECT_EQ(ToHex(sink.datagrams[0]), "84 00 00 00 60 00 08 00 00 00 00 00 00 00 55 00 00 08 55");
}

TEST(SendRules, ConnectionIsDeadOnlyWithUnacknowledgedData) {
    ReliabilityLayer layer;
    RecordingSink sink;
    layer.Reset(0);
    // 20 s of silence on an idle connection is no sign of death, since nothing is awaiting an
    // answer.
    EXPECT_FALSE(layer.IsDeadConnection(20000 * kMs));
    Bytes msg = Hex("00 01");
    layer.Send(msg.data(), 16, HIGH_PRIORITY, RELIABLE, 0, 20000 * kMs);
    layer.Update(20000 * kMs, sink);
    // Traffic arrives at 20 s, but it is not the awaited ACK. Measured from there, exactly 10 s is
    // still alive and 1 ms more is dead.
    Feed(layer, Hex("84 000000 | 00 0008 | 01"), 20000 * kMs);
    EXPECT_FALSE(layer.IsDeadConnection(30000 * kMs));
    EXPECT_TRUE(layer.IsDeadConnection(30001 * kMs));
    layer.SetTimeoutTime(30000 * kMs);
    EXPECT_FALSE(layer.IsDeadConnection(30001 * kMs));
}

TEST(SendRules, KeepAliveAfterHalfTheTimeoutWithoutReliableTraffic) {
    ReliabilityLayer layer;
    RecordingSink sink;
    layer.Reset(0);
    EXPECT_FALSE(layer.NeedsKeepAlive(5000 * kMs));
    EXPECT_TRUE(layer.NeedsKeepAlive(5001 * kMs));
    Bytes ping = Hex("00 00000001");
    layer.Send(ping.data(), 40, IMMEDIATE_PRIORITY, RELIABLE, 0, 5001 * kMs);
    // The queued ping is enough to stop the request, even before Update sends it; otherwise each
    // check would queue another.
    EXPECT_FALSE(layer.NeedsKeepAlive(5002 * kMs));
    layer.Update(5002 * kMs, sink);
    EXPECT_FALSE(layer.NeedsKeepAlive(20000 * kMs));  // still awaiting its ACK
}

TEST(SendRules, AcksAreWrittenAtEveryUpdateInOneDatagram) {
    ReliabilityLayer layer;
    layer.SetMTU(1492);
    RecordingSink sink;
    for (uint32_t n = 0; n < 300; ++n) {
        if (n % 3 == 2)
            continue;  // holes make many ranges
        Feed(layer, DataDatagram(n, {}), 0);
    }
    layer.Update(0, sink);
    ASSERT_EQ(sink.datagrams.size(), 2u);  // one ACK, one NAK
    EXPECT_EQ(sink.datagrams[0][0], 0xC0);
    // 0 and 1, 3 and 4, up to 297 and 298 make 100 ranges of two. The ranges take 7 bytes each, so
    // all fit one datagram of 703 bytes.
    EXPECT_EQ(sink.datagrams[0][1] * 256 + sink.datagrams[0][2], 100);
    EXPECT_EQ(sink.datagrams[1][0], 0xA0);
    EXPECT_FALSE(layer.AreAcksWaiting());
}

TEST(SendRules, DuplicateDatagramIsAcknowledgedAgainButNotRedelivered) {
    ReliabilityLayer layer;
    RecordingSink sink;
    // The values follow the field order of WireMessage: reliability, three numbers, channel, four
    // split fields, payload, bits. A new field in the middle would shift them.
    Bytes d = DataDatagram(0, {WireMessage{RELIABLE, 0, 0, 0, 0, false, 0, 0, 0, Hex("61"), 0}});
    Feed(layer, d, 0);
    EXPECT_EQ(Drain(layer).size(), 1u);
    layer.Update(0, sink);
    Feed(layer, d, 1 * kMs);
    EXPECT_TRUE(Drain(layer).empty());
    layer.Update(1 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 2u);
    // The second ACK matches the first. It is needed because the first may have been lost, and the
    // peer would go on resending.
    EXPECT_EQ(sink.datagrams[0], sink.datagrams[1]);
    EXPECT_EQ(layer.GetStats().duplicatesDropped, 1u);
}

TEST(SendRules, AckRangesMergeWhateverTheArrivalOrder) {
    struct Case {
        std::vector<uint32_t> arrivals;
        const char* ack;
    };
    // In {1, 3, 2, 0}, the 2 joins 1 and 3 into one range and 0 then extends it to 0-3. In {4, 0,
    // 2, 3}, number 1 is missing, so a single 0 (flag 01) and a range 2-4 (flag 00) remain.
    const Case cases[] = {
        {{0, 1, 2}, "C0 00 01 00 00 00 00 02 00 00"},
        {{2, 0, 1}, "C0 00 01 00 00 00 00 02 00 00"},
        {{4, 0, 2, 3}, "C0 00 02 01 00 00 00 00 02 00 00 04 00 00"},
        {{1, 3, 2, 0}, "C0 00 01 00 00 00 00 03 00 00"},
        {{5, 5, 5}, "C0 00 01 01 05 00 00"},
    };
    for (const Case& c : cases) {
        ReliabilityLayer layer;
        RecordingSink sink;
        for (uint32_t n : c.arrivals)
            Feed(layer, DataDatagram(n, {}), 0);
        layer.Update(0, sink);
        ASSERT_FALSE(sink.datagrams.empty());
        // Looks at the first datagram alone, as arrivals with gaps also produce a NAK after the
        // ACK.
        EXPECT_EQ(ToHex(sink.datagrams[0]), c.ack);
    }
}

TEST(SendRules, ManySmallMessagesShareDatagrams) {
    ReliabilityLayer layer;
    layer.SetMTU(1492);
    RecordingSink sink;
    Bytes msg(32, 1);
    for (int i = 0; i < 100; ++i)
        layer.Send(msg.data(), 256, HIGH_PRIORITY, RELIABLE_ORDERED, 0, 0);
    layer.Update(0, sink);
    // 42 bytes per message in a budget of 1455 bytes: 34 per datagram.
    ASSERT_EQ(sink.datagrams.size(), 3u);
    // A 10-byte header plus 32 bytes of payload is 42; 1455 / 42 leaves 34 whole messages, and 100
    // split into 34, 34 and 32.
    EXPECT_EQ(sink.datagrams[0].size(), 4u + 34 * 42);
}

}  // namespace

// A connection slot is reused for connection after connection; what one
// busy connection grew must not stay with the slot for the next.
TEST(SendRules, ResetGivesBackWhatTheConnectionGrew) {
    // Measured on an untouched layer, so the test does not depend on how much a new one allocates.
    const size_t fresh = ReliabilityLayer().GetBufferBytes();
    ReliabilityLayer sender;
    ReliabilityLayer receiver;
    RecordingSink sink;
    Bytes small(100, 7);
    Bytes large(20000, 8);
    for (int i = 0; i < 3000; ++i)
        sender.Send(small.data(), 800, HIGH_PRIORITY, RELIABLE_ORDERED, 0, 0);
    sender.Send(large.data(), 160000, LOW_PRIORITY, RELIABLE_ORDERED, 1, 0);
    // No ACK ever comes back, so the sender keeps both what it sent and what it could not yet
    // send.
    for (int round = 0; round < 50; ++round)
        sender.Update(round * kMs, sink);
    // Every other datagram is lost on the way, so the receiver holds
    // messages for its ordered streams and a split message in pieces;
    // it delivers without anyone reading.
    for (size_t i = 0; i < sink.datagrams.size(); i += 2)
        Feed(receiver, sink.datagrams[i], 60 * kMs);
    // Both sides must really have grown, or the equalities after Reset would prove nothing.
    ASSERT_GT(sender.GetBufferBytes(), fresh + 100000);
    ASSERT_GT(receiver.GetBufferBytes(), fresh + 1000);
    sender.Reset(100 * kMs);
    receiver.Reset(100 * kMs);
    // Exactly the size of a new layer: buffers that were emptied but kept their capacity would
    // fail here.
    EXPECT_EQ(sender.GetBufferBytes(), fresh);
    EXPECT_EQ(receiver.GetBufferBytes(), fresh);
}
