// Byte images of the wire conventions: blocks, integers, bits, texts and
// message ids, each checked against the bytes a client expects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/vector.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "transport/bit_stream.h"

namespace {

// A partly filled last byte counts as used, so nine written bits give two bytes, and the expected
// images include the zero padding.
std::vector<unsigned char> Bytes(const RakNet::BitStream& bs) {
    return std::vector<unsigned char>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
}

// Each writer gets a fresh stream, so every image starts on a byte boundary.
struct WireCase {
    const char* szName;
    std::function<void(RakNet::BitStream*)> write;
    std::vector<unsigned char> expected;
};

TEST(WireTest, WritersProduceTheExpectedBytes) {
    // In the vector case the floats 1, 2 and 3 are 3F800000, 40000000 and 40400000. Reversing all
    // 12 bytes of the little-endian block puts z first and leaves each float with its high byte in
    // front.
    const WireCase cases[] = {
        {"vec3 as a reversed block",
         [](RakNet::BitStream* bs) { WriteBlock(bs, CVector(1.0f, 2.0f, 3.0f)); },
         {0x40, 0x40, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00}},
        {"u16 258",
         [](RakNet::BitStream* bs) { bs->Write(static_cast<uint16_t>(258)); },
         {0x01, 0x02}},
        {"u32 1",
         [](RakNet::BitStream* bs) { bs->Write(static_cast<uint32_t>(1)); },
         {0x00, 0x00, 0x00, 0x01}},
        {"bit 1 then u8 0xFF",
         [](RakNet::BitStream* bs) {
             // The bits 1 and 11111111 make nine ones: eight fill the first byte and the ninth
             // becomes the top bit of the second, giving FF 80.
             bs->Write(true);
             bs->Write(static_cast<uint8_t>(0xFF));
         },
         {0xFF, 0x80}},
        {"bit 0 then u8 0xFF",
         [](RakNet::BitStream* bs) {
             // The leading 0 shifts the byte by one bit: 01111111 and then 1 with padding, giving
             // 7F 80.
             bs->Write(false);
             bs->Write(static_cast<uint8_t>(0xFF));
         },
         {0x7F, 0x80}},
        {"abc with a u8 length",
         [](RakNet::BitStream* bs) { WriteText8(bs, "abc"); },
         {0x03, 0x61, 0x62, 0x63}},
        {"abc with a u16 length",
         [](RakNet::BitStream* bs) { WriteText16(bs, "abc"); },
         {0x00, 0x03, 0x61, 0x62, 0x63}},
        {"abc with a u32 length",
         [](RakNet::BitStream* bs) { WriteText32(bs, "abc"); },
         {0x00, 0x00, 0x00, 0x03, 0x61, 0x62, 0x63}},
        {"text cut to its limit",
         [](RakNet::BitStream* bs) { WriteText8(bs, "abcdef", 2); },
         {0x02, 0x61, 0x62}},
        {"raw bytes are not reversed",
         [](RakNet::BitStream* bs) {
             // Three different values, so that a reversed order would show.
             const unsigned char digest[3] = {1, 2, 3};
             WriteBytes(bs, digest, 3);
         },
         {0x01, 0x02, 0x03}},
        {"id 175 is one byte",
         [](RakNet::BitStream* bs) { CNetwork::WriteMessageId(bs, 175); },
         {0xAF}},
        {"id 256 is two bytes",
         [](RakNet::BitStream* bs) { CNetwork::WriteMessageId(bs, 256); },
         {0x86, 0x00}},
        {"id 260", [](RakNet::BitStream* bs) { CNetwork::WriteMessageId(bs, 260); }, {0x86, 0x04}},
        {"id 268", [](RakNet::BitStream* bs) { CNetwork::WriteMessageId(bs, 268); }, {0x86, 0x0C}},
    };
    for (const WireCase& c : cases) {
        RakNet::BitStream bs;
        c.write(&bs);
        EXPECT_EQ(Bytes(bs), c.expected) << c.szName;
    }
}

// 300 is 0x012C: the low byte 2C stays and the high byte 1 becomes 133 + 1, or 0x86, giving
// 0x862C. 175 has no high byte and stays as it is.
TEST(WireTest, EncodeMessageIdPutsTheHighByteAbove133) {
    EXPECT_EQ(CNetwork::EncodeMessageId(175), 175);
    EXPECT_EQ(CNetwork::EncodeMessageId(256), 0x8600);
    EXPECT_EQ(CNetwork::EncodeMessageId(300), 0x862C);
    EXPECT_EQ(CNetwork::EncodeMessageId(344), 0x8658);
}

TEST(WireTest, BlockRoundTripsAfterABit) {
    RakNet::BitStream bs;
    // One bit in front moves the block off the byte boundary, so each of its bytes is spread over
    // two bytes of the stream.
    bs.Write(true);
    WriteBlock(&bs, CVector(-4.5f, 0.25f, 1e6f));
    RakNet::BitStream in(bs.GetData(), bs.GetNumberOfBytesUsed(), false);
    bool bit = false;
    ASSERT_TRUE(in.Read(bit));
    CVector v(0, 0, 0);
    ASSERT_TRUE(ReadBlock(&in, &v));
    EXPECT_TRUE(bit);
    // Exact comparison works because all three values have an exact float form.
    EXPECT_EQ(v.x, -4.5f);
    EXPECT_EQ(v.y, 0.25f);
    EXPECT_EQ(v.z, 1e6f);
}

TEST(WireTest, BlockCutShortKeepsItsInitialValue) {
    // 11 of the 12 bytes a vector needs. The read must fail as a whole: had it stored what was
    // there, some of 7, 8 and 9 would be overwritten.
    unsigned char data[11] = {0x40, 0x40, 0, 0, 0x40, 0, 0, 0, 0x3F, 0x80, 0};
    RakNet::BitStream in(data, sizeof(data), false);
    CVector v(7.0f, 8.0f, 9.0f);
    EXPECT_FALSE(ReadBlock(&in, &v));
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, 8.0f);
    EXPECT_EQ(v.z, 9.0f);
}

// bWhole is the reader's return value. It is also true for a text clipped to the buffer, and false
// only when the length field or the declared characters are missing.
struct TextReadCase {
    const char* szName;
    std::vector<unsigned char> payload;
    unsigned int nBufferSize;
    bool bWhole;
    std::string expected;
    unsigned char nNextByte;  // the byte read after the text, 0 for none
};

TEST(WireTest, TextReadersClampAndAlwaysTerminate) {
    // The buffer size includes the terminator. With size 3 and a declared length of 5 the reader
    // stores "ab" and consumes only those two characters, so the next byte read is 'c'.
    const TextReadCase cases[] = {
        {"whole text", {3, 'a', 'b', 'c', 'z'}, 16, true, "abc", 'z'},
        {"empty text", {0, 'z'}, 16, true, "", 'z'},
        {"longer than the buffer: the rest is left for the next field",
         {5, 'a', 'b', 'c', 'd', 'e'},
         3,
         true,
         "ab",
         'c'},
        {"declared length past the end reads as empty", {9, 'a', 'b'}, 16, false, "", 0},
        {"no length field reads as empty", {}, 16, false, "", 0},
    };
    for (const TextReadCase& c : cases) {
        std::vector<unsigned char> data = c.payload;
        data.push_back(0);  // keeps data() valid for the empty payload
        // The stream is given the payload's own size, so the extra zero is not part of the input.
        RakNet::BitStream in(data.data(), static_cast<unsigned int>(c.payload.size()), false);
        char buffer[16];
        // The filling makes a buffer the reader never touched differ from the empty text expected
        // after a failed read.
        std::memset(buffer, 'X', sizeof(buffer));
        EXPECT_EQ(ReadText8(&in, buffer, c.nBufferSize), c.bWhole) << c.szName;
        EXPECT_EQ(std::string(buffer), c.expected) << c.szName;
        unsigned char next = 0;
        // With 0 nothing is read and next keeps its 0, so the comparison below holds for those
        // cases.
        if (c.nNextByte != 0) {
            ASSERT_TRUE(in.Read(next)) << c.szName;
        }
        EXPECT_EQ(next, c.nNextByte) << c.szName;
    }
}

// A reused buffer once kept the previous text when the next length field
// was missing.
TEST(WireTest, ReusedTextBufferIsNeverStale) {
    unsigned char data[] = {3, 'a', 'b', 'c'};
    RakNet::BitStream in(data, sizeof(data), false);
    char buffer[8];
    ASSERT_TRUE(ReadText8(&in, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "abc");
    // The four bytes are used up, so no length field is left. The reader must report this and
    // still overwrite "abc" with an empty text.
    EXPECT_FALSE(ReadText8(&in, buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "");
}

TEST(WireTest, WideLengthTextsRoundTrip) {
    // 300 is 0x012C, too long for a u8 length, so both bytes of the u16 length field matter.
    std::string longText(300, 'q');
    RakNet::BitStream bs;
    WriteText16(&bs, longText.c_str());
    // This second text reads back correctly only if the first read consumed its length field and
    // all 300 characters, and no more.
    WriteText32(&bs, "tail");
    RakNet::BitStream in(bs.GetData(), bs.GetNumberOfBytesUsed(), false);
    char a[512];
    char b[8];
    ASSERT_TRUE(ReadText16(&in, a, sizeof(a)));
    ASSERT_TRUE(ReadText32(&in, b, sizeof(b)));
    EXPECT_EQ(std::string(a), longText);
    EXPECT_STREQ(b, "tail");
}

}  // namespace
