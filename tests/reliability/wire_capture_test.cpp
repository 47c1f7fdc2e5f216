// The layer's datagrams against reference bytes recorded from a connection
// between two compatible peers: clients speak exactly this form.
#include <gtest/gtest.h>

#include "tests/reliability/reliability_test_util.h"

using namespace RakNet;
using namespace reliability_test;

namespace {

const TimeUS kMs = 1000;

// The bytes depend on position as well as seed: i * 7 alone repeats after 256 bytes, so adding i
// >> 8 shifts the next block by one. With seed 0, byte 0 is 0 and byte 256 is 1, which lets a
// misplaced part of a split message show up in a comparison.
Bytes Pattern(size_t n, unsigned seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(seed + i * 7 + (i >> 8));
    return b;
}

// Send takes its length in bits, hence the times 8. The assertion sits in a void helper, so a
// refused message ends the helper with a failure but lets the calling test run on.
void SendBytes(ReliabilityLayer& l, const Bytes& b, PacketReliability r, uint8_t ch, TimeUS now,
               PacketPriority p = IMMEDIATE_PRIORITY) {
    ASSERT_TRUE(l.Send(b.data(), uint32_t(b.size() * 8), p, r, ch, now));
}

// The server side of the captured connection up to its datagram 3: the
// accepted message (#0, ordering index 0 on channel 0), then two datagrams of
// unreliable pings and pongs, all acknowledged by the client.
class CapturedServer : public ::testing::Test {
protected:
    // Each Update ends a datagram, so the grouping of sends and updates fixes the numbering: the
    // accepted message alone is datagram 0, the two messages at 1 ms share datagram 1, and the
    // last one is datagram 2. Tests in this fixture therefore start at datagram 3, reliable number
    // 1 and ordering index 1 on channel 0.
    void SetUp() override {
        layer.SetMTU(1492);
        accepted = Pattern(96, 0x10);
        accepted[0] = 0x10;
        SendBytes(layer, accepted, RELIABLE_ORDERED, 0, 0);
        layer.Update(0, sink);
        SendBytes(layer, Pattern(9, 0), UNRELIABLE, 0, 1 * kMs);
        SendBytes(layer, Pattern(17, 3), UNRELIABLE, 0, 1 * kMs);
        layer.Update(1 * kMs, sink);
        SendBytes(layer, Pattern(9, 0), UNRELIABLE, 0, 2 * kMs);
        layer.Update(2 * kMs, sink);
        // An acknowledgement is C0, a two-byte range count with the high byte first, then the
        // ranges. Here 01 marks a range of a single number, stored low byte first.
        Feed(layer, Hex("C0 0001 01 000000"), 3 * kMs);
        // The 00 flag marks a range with two ends, so this one covers datagrams 1 to 2.
        Feed(layer, Hex("C0 0001 00 010000 020000"), 3 * kMs);
    }
    ReliabilityLayer layer;
    RecordingSink sink;
    Bytes accepted;
};

// The first message byte carries the reliability in its top three bits, so 60 is 3. The length
// follows in bits, high byte first: 96 bytes are 768 bits, 0x0300. The reliable number, the
// ordering index and the channel come after it, all zero for the first message.
TEST_F(CapturedServer, FirstOrderedMessageHasReliableNumberAndOrderingIndexZero) {
    ASSERT_EQ(sink.datagrams.size(), 3u);
    Bytes expected = Hex("84 000000 | 60 0300 000000 000000 00");
    expected.insert(expected.end(), accepted.begin(), accepted.end());
    EXPECT_EQ(ToHex(sink.datagrams[0]), ToHex(expected));
    // 36 bytes: a 4-byte datagram header, then a 3-byte header before each of the two unreliable
    // messages, which carry no reliable number or index.
    EXPECT_EQ(sink.datagrams[1].size(), 4u + 3 + 9 + 3 + 17);
    EXPECT_EQ(sink.datagrams[1][0], 0x84);
    // Datagram number 1 low byte first, reliability 0, then 0x0048, the 72 bits of the 9-byte
    // message.
    EXPECT_EQ(ToHex(Bytes(sink.datagrams[1].begin() + 1, sink.datagrams[1].begin() + 7)),
              "01 00 00 00 00 48");
    // The acknowledgements fed in SetUp released the one reliable message, and the unreliable ones
    // leave nothing to wait for.
    EXPECT_FALSE(layer.IsOutgoingDataWaiting());
}

// All four messages are queued before the one Update, so they share datagram 3 in the order sent.
// The two reliable kinds take reliable numbers 1 and 2. The two sequenced messages count together
// on channel 3: the first index after the reliable number is 0 for C8 01, and the same field is 1
// for C9, which has no reliable number.
TEST_F(CapturedServer, FourReliabilitiesPackIntoOneDatagramAsCaptured) {
    sink.datagrams.clear();
    SendBytes(layer, Hex("93 01 02"), UNRELIABLE, 0, 4 * kMs, HIGH_PRIORITY);
    SendBytes(layer, Hex("AF 06"), RELIABLE, 0, 4 * kMs, HIGH_PRIORITY);
    SendBytes(layer, Hex("C8 01"), RELIABLE_SEQUENCED, 3, 4 * kMs, HIGH_PRIORITY);
    SendBytes(layer, Hex("C9"), UNRELIABLE_SEQUENCED, 3, 4 * kMs, HIGH_PRIORITY);
    layer.Update(4 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    EXPECT_EQ(ToHex(sink.datagrams[0]),
              ToHex(Hex("84 03 00 00 | 00 00 18 | 93 01 02"
                        "| 40 00 10 | 01 00 00 | AF 06"
                        "| 80 00 10 | 02 00 00 | 00 00 00 | 00 00 00 | 03 | C8 01"
                        "| 20 00 08 | 01 00 00 | 00 00 00 | 03 | C9")));
}

TEST_F(CapturedServer, LargeMessageSplitsIntoEqualPartsAsCaptured) {
    // Reliable numbers 1 and 2 go out first, as in the capture.
    SendBytes(layer, Hex("AF 06"), RELIABLE, 0, 4 * kMs);
    SendBytes(layer, Hex("C8 01"), RELIABLE_SEQUENCED, 3, 4 * kMs);
    layer.Update(4 * kMs, sink);
    // Both messages went out in datagram 3, so this one acknowledgement clears them and the split
    // message starts at datagram 4 with nothing outstanding.
    Feed(layer, Hex("C0 0001 01 030000"), 5 * kMs);
    sink.datagrams.clear();

    Bytes big = Pattern(3000, 0xAE);
    SendBytes(layer, big, RELIABLE_ORDERED, 0, 6 * kMs, HIGH_PRIORITY);
    layer.Update(6 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 3u);
    // A part's headers take 24 bytes: 4 for the datagram, 10 for a reliable ordered message and 10
    // for the split fields. A full datagram thus carries 1432 bytes, and 3000 - 2 * 1432 leaves
    // 136 for the last one, 160 with headers.
    EXPECT_EQ(sink.datagrams[0].size(), 1456u);
    EXPECT_EQ(sink.datagrams[1].size(), 1456u);
    EXPECT_EQ(sink.datagrams[2].size(), 160u);
    // The 10 bit in 70 marks a split part. 2CC0 is 11456 bits, or 1432 bytes, and 0440 is 136
    // bytes. Every part has its own reliable number, 3 to 5, while all three share ordering index
    // 1 and split id 0. The count, id and part index are written high byte first, unlike the
    // numbers before them.
    const char* headers[3] = {
        "84 04 00 00 | 70 2C C0 | 03 00 00 | 01 00 00 | 00 | 00 00 00 03 | 00 00 | 00 00 00 00",
        "8C 05 00 00 | 70 2C C0 | 04 00 00 | 01 00 00 | 00 | 00 00 00 03 | 00 00 | 00 00 00 01",
        "8C 06 00 00 | 70 04 40 | 05 00 00 | 01 00 00 | 00 | 00 00 00 03 | 00 00 | 00 00 00 02",
    };
    // Walks through the original message so that the parts must join up without a gap or an
    // overlap; the final offset proves that none of the 3000 bytes is left over.
    size_t offset = 0;
    for (int i = 0; i < 3; ++i) {
        const Bytes& d = sink.datagrams[i];
        Bytes head(d.begin(), d.begin() + 24);
        EXPECT_EQ(ToHex(head), ToHex(Hex(headers[i])));
        Bytes part(d.begin() + 24, d.end());
        EXPECT_EQ(part, Bytes(big.begin() + offset, big.begin() + offset + part.size()));
        offset += part.size();
    }
    EXPECT_EQ(offset, big.size());

    // The disconnection notice that followed: reliable number 6, index 2.
    Feed(layer, Hex("C0 0001 00 040000 060000"), 7 * kMs);
    sink.datagrams.clear();
    // The split message used up three reliable numbers but a single ordering index, so this
    // message gets number 6 and index 2.
    SendBytes(layer, Hex("15"), RELIABLE_ORDERED, 0, 8 * kMs, LOW_PRIORITY);
    layer.Update(8 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    EXPECT_EQ(ToHex(sink.datagrams[0]),
              ToHex(Hex("84 07 00 00 | 60 00 08 | 06 00 00 | 02 00 00 | 00 | 15")));
}

TEST_F(CapturedServer, SplitDatagramsReassembleWhateverTheirArrivalOrder) {
    ReliabilityLayer client;
    client.SetMTU(1492);
    // The client must first receive the accepted message with ordering index 0; otherwise the big
    // one, index 1, would be held back waiting for it.
    for (const Bytes& d : sink.datagrams)
        Feed(client, d, 3 * kMs);
    Drain(client);
    sink.datagrams.clear();
    Bytes big = Pattern(3000, 0x30);
    SendBytes(layer, big, RELIABLE_ORDERED, 0, 4 * kMs);
    layer.Update(4 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 3u);
    // The last part arrives before the first, and with the middle one absent nothing may be
    // delivered yet.
    Feed(client, sink.datagrams[2], 5 * kMs);
    Feed(client, sink.datagrams[0], 5 * kMs);
    EXPECT_TRUE(Drain(client).empty());
    Feed(client, sink.datagrams[1], 5 * kMs);
    std::vector<Bytes> got = Drain(client);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], big);
}

TEST(WireCapture, ClientDatagramsWithBitLengthsAsCaptured) {
    ReliabilityLayer client;
    client.SetMTU(1492);
    RecordingSink sink;
    Bytes request = Hex("09 000662F04A3A683A 00000051 00 61626300");
    // The request is 18 bytes, which gives the 144 bits written as 0x0090 in the expected header.
    SendBytes(client, request, RELIABLE, 0, 0);
    client.Update(0, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    Bytes expected = Hex("84 000000 | 40 0090 000000");
    expected.insert(expected.end(), request.begin(), request.end());
    EXPECT_EQ(ToHex(sink.datagrams[0]), ToHex(expected));

    // A 49-bit application message: the length travels in bits and the
    // unused low bits of the last byte are zero.
    Feed(client, Hex("C0 0001 01 000000"), 1 * kMs);
    sink.datagrams.clear();
    // 49 bits are six whole bytes and one bit of the seventh. The input ends in FF so that
    // clearing the unused seven bits is visible: FF goes out as 80, and the length field reads
    // 0x0031. The reliable number is 1, but the ordering index is still 0 because the request was
    // not an ordered message.
    Bytes app = Hex("C8 01 02 03 04 FF FF");
    ASSERT_TRUE(client.Send(app.data(), 49, HIGH_PRIORITY, RELIABLE_ORDERED, 0, 2 * kMs));
    client.Update(2 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    EXPECT_EQ(ToHex(sink.datagrams[0]),
              ToHex(Hex("84 010000 | 60 0031 010000 000000 00 | C8 01020304 FF80")));
}

// Received datagram numbers are collected by Feed and reported by the next Update, whatever the
// reliability of the messages inside.
TEST(WireCapture, ReceiverAcknowledgesEachDatagramAsCaptured) {
    ReliabilityLayer client;
    client.SetMTU(1492);
    RecordingSink sink;
    Feed(client, Hex("84 000000 | 40 0010 000000 | AA BB"), 0);
    client.Update(0, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    EXPECT_EQ(ToHex(sink.datagrams[0]), "C0 00 01 01 00 00 00");

    // Two neighbouring numbers arriving before one Update are merged into a single range, 1 to 2.
    Feed(client, Hex("84 010000 | 00 0008 | 01"), 1 * kMs);
    Feed(client, Hex("84 020000 | 00 0008 | 02"), 1 * kMs);
    sink.datagrams.clear();
    client.Update(1 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    EXPECT_EQ(ToHex(sink.datagrams[0]), "C0 00 01 00 01 00 00 02 00 00");

    // Datagram 3 lost: 4 is acknowledged and 3 reported missing.
    Feed(client, Hex("84 040000 | 00 0008 | 04"), 2 * kMs);
    sink.datagrams.clear();
    client.Update(2 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 2u);
    EXPECT_EQ(ToHex(sink.datagrams[0]), "C0 00 01 01 04 00 00");
    // The missing report follows the acknowledgement in a datagram of its own and has the same
    // range layout, with A0 in place of C0.
    EXPECT_EQ(ToHex(sink.datagrams[1]), "A0 00 01 01 03 00 00");
}

// This feeds a receiver the same datagram 3 that the packing test expects a sender to produce, so
// a change to the format has to hold on both sides.
TEST(WireCapture, CapturedServerDatagramDeliversAllFourMessages) {
    ReliabilityLayer client;
    RecordingSink sink;
    // Datagrams 0 to 2 come first so that 3 leaves no gap; a gap would add a missing report to the
    // answer checked at the end.
    Feed(client, Hex("84 000000 | 60 0008 000000 000000 00 | 10"), 0);
    Feed(client, Hex("84 010000 | 00 0008 | 00"), 0);
    Feed(client, Hex("84 020000 | 00 0008 | 00"), 0);
    client.Update(0, sink);
    Drain(client);
    sink.datagrams.clear();
    Feed(client,
         Hex("84 03 00 00 | 00 00 18 | 93 01 02 | 40 00 10 | 01 00 00 | AF 06"
             "| 80 00 10 | 02 00 00 | 00 00 00 | 00 00 00 | 03 | C8 01"
             "| 20 00 08 | 01 00 00 | 00 00 00 | 03 | C9"),
         1 * kMs);
    std::vector<Bytes> got = Drain(client);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(ToHex(got[0]), "93 01 02");
    EXPECT_EQ(ToHex(got[1]), "AF 06");
    EXPECT_EQ(ToHex(got[2]), "C8 01");
    EXPECT_EQ(ToHex(got[3]), "C9");
    client.Update(1 * kMs, sink);
    ASSERT_EQ(sink.datagrams.size(), 1u);
    // One acknowledgement answers the datagram as a whole, not one for each of its four messages.
    EXPECT_EQ(ToHex(sink.datagrams[0]), "C0 00 01 01 03 00 00");
}

TEST(WireCapture, RangeListWithBAndASFieldIsSkipped) {
    ReliabilityLayer server;
    RecordingSink sink;
    SendBytes(server, Hex("01 02"), RELIABLE, 0, 0);
    server.Update(0, sink);
    ASSERT_EQ(server.GetUnackedCount(), 1u);
    // E0 instead of C0 says that four more bytes stand before the range count. Were they not
    // skipped, the count would be read from 3F80 and datagram 0 would stay unacknowledged.
    Feed(server, Hex("E0 3F800000 0001 01 000000"), 1 * kMs);
    EXPECT_EQ(server.GetUnackedCount(), 0u);
}

}  // namespace
