// Receiving: duplicate filter, ordering and sequencing, reassembly, and the
// caps that keep a hostile peer from crashing the layer or growing it.
#include <gtest/gtest.h>

#include <string>

#include "tests/reliability/reliability_test_util.h"

using namespace RakNet;
using namespace reliability_test;

namespace {

// Feeds hand-built datagrams straight into a ReliabilityLayer, with no socket and no second layer,
// and checks what Receive hands out and what the layer's counters report. The builders here fill a
// WireMessage, DataDatagram turns it into bytes, Feed passes those in and Drain collects the
// payloads. A table of cases covers delivery order; the later groups cover split messages, caps
// and malformed input. Datagram numbers and reliable numbers are separate sequences, so a test
// must choose both with care to reach the filter it is aimed at.
WireMessage Ordered(uint32_t number, uint32_t index, const std::string& text, uint32_t ch = 0) {
    WireMessage m;
    m.reliability = RELIABLE_ORDERED;
    m.reliableNumber = number;
    m.orderingIndex = index;
    m.channel = ch;
    m.payload.assign(text.begin(), text.end());
    return m;
}

// Builds on Ordered, which sets RELIABLE_ORDERED, so the reliability has to be overwritten
// afterwards. The index is that of the ordered message this one goes before, and seq ranks it
// among the sequenced messages of that index. For UNRELIABLE_SEQUENCED the number never reaches
// the wire, which is why those cases can pass 0 repeatedly.
WireMessage Sequenced(int reliability, uint32_t number, uint32_t index, uint32_t seq,
                      const std::string& text, uint32_t ch = 0) {
    WireMessage m = Ordered(number, index, text, ch);
    m.reliability = reliability;
    m.sequencingIndex = seq;
    return m;
}

// For RELIABLE and UNRELIABLE, AppendMessage writes no ordering index or channel, so those fields
// keep their defaults. The number is written for RELIABLE but ignored for UNRELIABLE.
WireMessage Plain(int reliability, uint32_t number, const std::string& text) {
    WireMessage m;
    m.reliability = reliability;
    m.reliableNumber = number;
    m.payload.assign(text.begin(), text.end());
    return m;
}

std::string Joined(const std::vector<Bytes>& got) {
    std::string s;
    for (const Bytes& b : got) {
        if (!s.empty())
            s += ',';
        s.append(b.begin(), b.end());
    }
    return s;
}

// Each case: messages in arrival order (one datagram each) and what the
// application must see.
struct OrderingCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<WireMessage> arrivals;
    // Payloads in delivery order, joined by commas; an empty string means that nothing may come
    // out.
    const char* delivered;
};

class OrderingRules : public ::testing::TestWithParam<OrderingCase> {};

TEST_P(OrderingRules, DeliversInOrder) {
    ReliabilityLayer layer;
    uint32_t n = 0;
    std::vector<Bytes> got;
    for (const WireMessage& m : GetParam().arrivals) {
        // Datagram numbers rise by one without repeats or gaps, so a message that vanishes was
        // dropped by the message rules and not by the datagram filter. Draining after each arrival
        // keeps the order across datagrams as well as within one.
        Feed(layer, DataDatagram(n++, {m}), 0);
        for (Bytes& b : Drain(layer))
            got.push_back(b);
    }
    EXPECT_EQ(Joined(got), GetParam().delivered);
}

const int RS = RELIABLE_SEQUENCED;
const int US = UNRELIABLE_SEQUENCED;

// In held_sequenced_before_ordered_of_same_index, "b", "s1" and "s0" all carry index 1 and wait
// for index 0. When "a" arrives, the held ones leave as s0, s1, b: sequenced messages of an index
// go by sequencing number, then comes the ordered message that closes the index. In
// ordered_resets_sequencing, "t0" has number 0 after "s5" had 5, yet it is delivered because "a"
// moved the channel on to index 1.
INSTANTIATE_TEST_SUITE_P(
    Receive, OrderingRules,
    ::testing::Values(
        OrderingCase{"in_order", {Ordered(0, 0, "a"), Ordered(1, 1, "b")}, "a,b"},
        OrderingCase{
            "reversed", {Ordered(2, 2, "c"), Ordered(1, 1, "b"), Ordered(0, 0, "a")}, "a,b,c"},
        OrderingCase{"first_index_must_be_zero", {Ordered(0, 1, "b")}, ""},
        OrderingCase{
            "duplicate_reliable_number_dropped", {Ordered(0, 0, "a"), Ordered(0, 0, "a")}, "a"},
        OrderingCase{"channels_independent",
                     {Ordered(0, 1, "x", 1), Ordered(1, 0, "y", 2), Ordered(2, 0, "z", 1)},
                     "y,z,x"},
        OrderingCase{"sequenced_older_dropped",
                     {Sequenced(US, 0, 0, 2, "s2"), Sequenced(US, 0, 0, 1, "s1"),
                      Sequenced(US, 0, 0, 3, "s3")},
                     "s2,s3"},
        OrderingCase{"unreliable_sequenced_duplicate_dropped",
                     {Sequenced(US, 0, 0, 0, "s0"), Sequenced(US, 0, 0, 0, "s0")},
                     "s0"},
        OrderingCase{"sequenced_waits_for_earlier_ordered",
                     {Sequenced(RS, 1, 1, 0, "s"), Ordered(0, 0, "a")},
                     "a,s"},
        OrderingCase{"held_sequenced_before_ordered_of_same_index",
                     {Ordered(3, 1, "b"), Sequenced(RS, 2, 1, 1, "s1"),
                      Sequenced(RS, 1, 1, 0, "s0"), Ordered(0, 0, "a")},
                     "a,s0,s1,b"},
        OrderingCase{
            "ordered_resets_sequencing",
            {Sequenced(US, 0, 0, 5, "s5"), Ordered(0, 0, "a"), Sequenced(US, 0, 1, 0, "t0")},
            "s5,a,t0"},
        OrderingCase{"sequenced_for_past_index_dropped",
                     {Ordered(0, 0, "a"), Sequenced(US, 0, 0, 9, "late")},
                     "a"},
        OrderingCase{"reliable_ignores_channels",
                     {Ordered(1, 1, "b"), Plain(RELIABLE, 2, "r"), Plain(UNRELIABLE, 0, "u"),
                      Ordered(0, 0, "a")},
                     "r,u,a,b"},
        OrderingCase{"unreliable_never_filtered",
                     {Plain(UNRELIABLE, 0, "u"), Plain(UNRELIABLE, 0, "u")},
                     "u,u"}),
    [](const ::testing::TestParamInfo<OrderingCase>& info) { return info.param.name; });

// The ordering index and channel stay 0, so every part claims to belong to the first ordered
// message of channel 0. Each part still needs its own reliable number, or the duplicate filter
// would drop it.
WireMessage Part(uint32_t number, uint32_t count, uint32_t index, const Bytes& payload,
                 uint32_t id = 7) {
    WireMessage m;
    m.reliability = RELIABLE_ORDERED;
    m.reliableNumber = number;
    m.split = true;
    m.splitCount = count;
    m.splitId = id;
    m.splitIndex = index;
    m.payload = payload;
    return m;
}

// Regression: parts were once joined in arrival order, which corrupted any
// split message whose parts came out of order (e.g. after a resend).
TEST(Reassembly, PartsArePlacedByIndexNotArrivalOrder) {
    ReliabilityLayer layer;
    // Different letters and a shorter last part make a misplaced piece show up in the comparison.
    Bytes p0(100, 'a'), p1(100, 'b'), p2(30, 'c');
    Feed(layer, DataDatagram(0, {Part(2, 3, 2, p2)}), 0);
    Feed(layer, DataDatagram(1, {Part(0, 3, 0, p0)}), 0);
    EXPECT_TRUE(Drain(layer).empty());
    // One split is open although two parts have arrived, since both carry id 7.
    EXPECT_EQ(layer.GetSplitsInProgress(), 1u);
    Feed(layer, DataDatagram(2, {Part(1, 3, 1, p1)}), 0);
    std::vector<Bytes> got = Drain(layer);
    ASSERT_EQ(got.size(), 1u);
    Bytes expected = p0;
    expected.insert(expected.end(), p1.begin(), p1.end());
    expected.insert(expected.end(), p2.begin(), p2.end());
    EXPECT_EQ(got[0], expected);
    EXPECT_EQ(layer.GetSplitsInProgress(), 0u);
    // Finishing a message must return its bytes to the reassembly budget, or long-lived
    // connections would creep towards the cap.
    EXPECT_EQ(layer.GetReassemblyBytes(), 0u);
}

TEST(Reassembly, LastPartBitLengthGivesMessageBitLength) {
    ReliabilityLayer layer;
    WireMessage a = Part(0, 2, 0, Bytes(10, 1));
    WireMessage b = Part(1, 2, 1, Hex("F0"));
    // The message length is 10 * 8 + 4 = 84 bits, which rounds up to 11 bytes. Multiplying the
    // byte count by 8 would give 88.
    b.bits = 4;
    Feed(layer, DataDatagram(0, {a, b}), 0);
    ReliabilityMessage m;
    ASSERT_TRUE(layer.Receive(m));
    EXPECT_EQ(m.bitLength, 84u);
    EXPECT_EQ(m.byteLength, 11u);
}

TEST(Reassembly, AbsurdSplitCountIsDroppedWithoutAllocating) {
    ReliabilityLayer layer;
    // The count is refused on the first part, before storage for it could be reserved. As the part
    // is reliable, dropping it leaves a hole in the stream, hence IsStreamBroken.
    Feed(layer, DataDatagram(0, {Part(0, 0xFFFFFFFF, 0, Bytes(4, 1))}), 0);
    EXPECT_EQ(layer.GetSplitsInProgress(), 0u);
    EXPECT_EQ(layer.GetStats().capDrops, 1u);
    EXPECT_TRUE(layer.IsStreamBroken());
    // Index not below count rejects the message.
    Feed(layer, DataDatagram(1, {Part(1, 3, 3, Bytes(4, 1))}), 0);
    EXPECT_EQ(layer.GetSplitsInProgress(), 0u);
    EXPECT_GE(layer.GetStats().malformedDatagrams, 1u);
}

// Attacks both limits separately: many messages with one part each, then one message with many
// parts. Neither ever completes, so nothing but the caps can stop the growth.
TEST(Reassembly, IncompleteSplitsAreBoundedPerConnection) {
    ReliabilityLayer layer;
    uint32_t number = 0;
    for (uint32_t id = 0; id < 500; ++id) {
        Feed(layer, DataDatagram(number, {Part(number, 60000, 0, Bytes(1000, 1), id)}), 0);
        ++number;
    }
    EXPECT_LE(layer.GetSplitsInProgress(), ReliabilityLayer::kMaxSplitsInProgress);
    EXPECT_LE(layer.GetReassemblyBytes(), ReliabilityLayer::kDefaultMaxReassemblyBytes);
    // Shows that a cap was really reached; without it the two upper bounds could pass on a layer
    // that was never put under load.
    EXPECT_GT(layer.GetStats().capDrops, 0u);

    // Many parts of one message stop at the byte cap and free what they held.
    ReliabilityLayer one;
    one.SetMaxReassemblyBytes(1 << 20);
    // 2000 parts of 1000 bytes are 2,000,000 bytes against a cap of 1,048,576, so the cap is hit
    // about halfway. The check sits inside the loop because the total must never exceed the cap,
    // even between parts.
    for (uint32_t i = 0; i < 2000; ++i) {
        Feed(one, DataDatagram(i, {Part(i, 60000, i, Bytes(1000, 2), 1)}), 0);
        ASSERT_LE(one.GetReassemblyBytes(), 1u << 20);
    }
}

TEST(ReceiveCaps, OrderingIndexFarAheadIsDropped) {
    ReliabilityLayer layer;
    // Index 0 is expected and 8388607 arrives. The message is refused rather than held, and being
    // reliable it breaks the stream.
    Feed(layer, DataDatagram(0, {Ordered(0, 0x7FFFFF, "far")}), 0);
    EXPECT_EQ(layer.GetHeldMessageCount(), 0u);
    EXPECT_EQ(layer.GetStats().capDrops, 1u);
    EXPECT_TRUE(layer.IsStreamBroken());
    // A small gap is still held after the far one was refused: index 5 waits for 0 to 4, so the
    // count is 1.
    Feed(layer, DataDatagram(1, {Ordered(1, 5, "near")}), 0);
    EXPECT_EQ(layer.GetHeldMessageCount(), 1u);
}

TEST(ReceiveCaps, HeldMessagesPerChannelAreCapped) {
    ReliabilityLayer layer;
    // Unreliable sequenced messages ahead of a missing ordered one carry no
    // reliable number, so nothing but the cap limits how many are held.
    for (uint32_t i = 0; i < 6000; ++i) {
        Feed(layer, DataDatagram(i, {Sequenced(US, 0, 1, i, "x")}), 0);
    }
    // Equality, not an upper bound: the layer must hold right up to the cap before it starts to
    // drop.
    EXPECT_EQ(layer.GetHeldMessageCount(), ReliabilityLayer::kMaxHeldPerChannel);
    // Unreliable messages may be dropped without harm to the stream.
    EXPECT_FALSE(layer.IsStreamBroken());
    // The missing index 0 releases the whole backlog at once. The counters are read before any
    // Drain, so messages ready for delivery no longer count as held.
    Feed(layer, DataDatagram(6000, {Ordered(0, 0, "a")}), 0);
    EXPECT_EQ(layer.GetHeldMessageCount(), 0u);
    EXPECT_EQ(layer.GetHeldBytes(), 0u);
}

// Regression: a reliable message dropped by a cap after its datagram was
// acknowledged was once lost silently, leaving the ordered stream stuck
// forever; now the connection reports itself dead so the peer closes it.
TEST(ReceiveCaps, ReliableMessageDroppedByCapBreaksTheConnection) {
    ReliabilityLayer layer;
    layer.Reset(0);
    // The highest reliable number accepted while 0 is still expected; the next datagram carries
    // one more, the first to be refused. Together they pin the window's edge.
    Feed(layer, DataDatagram(0, {Plain(RELIABLE, ReliabilityLayer::kReliableHoleWindow - 1, "y")}),
         0);
    EXPECT_EQ(Drain(layer).size(), 1u);
    EXPECT_FALSE(layer.IsDeadConnection(1));
    Feed(layer, DataDatagram(1, {Plain(RELIABLE, ReliabilityLayer::kReliableHoleWindow, "x")}), 0);
    EXPECT_TRUE(Drain(layer).empty());
    EXPECT_TRUE(layer.IsStreamBroken());
    // Just one microsecond has passed since Reset(0), so the broken stream and not a timeout makes
    // the connection dead. Reset must clear that state for the slot's next connection.
    EXPECT_TRUE(layer.IsDeadConnection(1));
    layer.Reset(2);
    EXPECT_FALSE(layer.IsDeadConnection(3));
}

TEST(ReceiveCaps, HugeDatagramGapIsIgnoredAndNotAcknowledged) {
    ReliabilityLayer layer;
    RecordingSink sink;
    // A jump this large is ignored whole: no delivery, no ACK, and no effect on the number
    // expected next, as datagram 2000 is then accepted.
    Feed(layer, DataDatagram(60000, {Plain(UNRELIABLE, 0, "x")}), 0);
    EXPECT_TRUE(Drain(layer).empty());
    EXPECT_FALSE(layer.AreAcksWaiting());
    Feed(layer, DataDatagram(2000, {Plain(UNRELIABLE, 0, "y")}), 0);
    EXPECT_EQ(Drain(layer).size(), 1u);
    layer.Update(0, sink);
    // ACK of 2000 and NAKs of the 1000 numbers just before it.
    ASSERT_EQ(sink.datagrams.size(), 2u);
    // One range of missing numbers: E8 03 00 is 1000 and CF 07 00 is 1999. Numbers 0 to 999 are
    // left out, so one gap cannot ask for an unlimited resend.
    EXPECT_EQ(ToHex(sink.datagrams[1]), "A0 00 01 00 E8 03 00 CF 07 00");
}

// Datagrams that stop parsing: earlier messages of the datagram still count.
TEST(ReceiveCaps, MalformedMessagesStopTheDatagram) {
    struct Case {
        const char* name;
        Bytes tail;
    };
    // Each tail fails at a different point. In payload_truncated, 0x0040 bits promise 8 bytes, but
    // the 3 here and the 4 added below make 7. In header_truncated, those 4 bytes fill up the
    // number and ordering index, and the channel byte is missing.
    const Case cases[] = {
        {"zero_length", Hex("00 0000 AA BB CC")},
        {"channel_32", Hex("60 0008 010000 000000 20 AA")},
        {"payload_truncated", Hex("00 0040 01 02 03")},
        {"header_truncated", Hex("60 0008 0100")},
    };
    for (const Case& c : cases) {
        ReliabilityLayer layer;
        Bytes d = DataDatagram(0, {Plain(UNRELIABLE, 0, "ok")});
        d.insert(d.end(), c.tail.begin(), c.tail.end());
        // A valid one-byte message "z" behind the bad one. It must not be delivered, because after
        // a bad header the start of the next message is unknown.
        d.insert(d.end(), {0x00, 0x00, 0x08, 'z'});
        Feed(layer, d, 0);
        std::vector<Bytes> got = Drain(layer);
        EXPECT_EQ(Joined(got), "ok") << c.name;
        // The datagram is still acknowledged, since its first message was taken.
        EXPECT_TRUE(layer.AreAcksWaiting()) << c.name;
    }
}

TEST(ReceiveCaps, AckRangeOfAllNumbersIsCheap) {
    ReliabilityLayer layer;
    RecordingSink sink;
    Bytes msg(10, 1);
    for (int i = 0; i < 100; ++i)
        layer.Send(msg.data(), 80, HIGH_PRIORITY, RELIABLE, 0, 0);
    layer.Update(0, sink);
    ASSERT_EQ(layer.GetUnackedCount(), 100u);
    // One range from 0 to 16777215. Visiting each number 10000 times over would take far too long,
    // so the work must depend on what is outstanding.
    Bytes ack = Hex("C0 0001 00 000000 FFFFFF");
    for (int i = 0; i < 10000; ++i)
        Feed(layer, ack, 1000);
    EXPECT_EQ(layer.GetUnackedCount(), 0u);
    // Backwards range rejects the datagram.
    Feed(layer, Hex("C0 0001 00 050000 010000"), 1000);
    // Exactly 1, so none of the 10000 wide ranges counted as malformed.
    EXPECT_EQ(layer.GetStats().malformedDatagrams, 1u);
}

TEST(ReceiveCaps, RandomBytesNeverBreakTheLayer) {
    ReliabilityLayer layer;
    RecordingSink sink;
    // A fixed seed repeats the same bytes on every run, so a failure can be reproduced. It must
    // not be 0, as this xorshift generator would then return 0 forever.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    Bytes d;
    for (int i = 0; i < 200000; ++i) {
        d.resize(next() % 64);
        for (unsigned char& b : d)
            b = static_cast<unsigned char>(next());
        // Every odd round forces the top three bits to 100 and keeps the low five random; purely
        // random first bytes would seldom get as far as the message parser.
        if (!d.empty() && (i & 1))
            d[0] = (d[0] & 0x1F) | 0x80;  // mostly data datagrams
        Feed(layer, d, TimeUS(i) * 100);
        // Emptying the delivery queue each round keeps memory use down to what the layer itself
        // holds back.
        Drain(layer);
        if (i % 64 == 0)
            layer.Update(TimeUS(i) * 100, sink);
        sink.datagrams.clear();
    }
    EXPECT_LE(layer.GetReassemblyBytes(), ReliabilityLayer::kDefaultMaxReassemblyBytes);
    EXPECT_LE(layer.GetHeldBytes(), ReliabilityLayer::kDefaultMaxHeldBytes);
}

}  // namespace
