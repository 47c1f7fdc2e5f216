/*
 * Pins the wire format of BitStream and checks its reads, buffer handling and edge cases, with
 * short tests of address text and the clock at the end. Tables of cases pair a write with its
 * exact bit count and bytes, and one loop runs each case on a fresh stream. The read tests go the
 * other way: fields come back in the order they were written, and a failed read must leave both
 * its target and the read position unchanged. The expected bytes are the contract with the other
 * end of the connection, so a changed table entry means a changed protocol.
 */
#include "transport/bit_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using RakNet::BitStream;

namespace {

// Copies the used bytes out so that vectors can be compared. A partly filled last byte counts as a
// whole one, so 17 bits give three bytes and the unused low bits, expected to be zero, are
// compared too.
std::vector<unsigned char> Bytes(const BitStream& bs) {
    return std::vector<unsigned char>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
}

// One write and its expected result. The bit count is kept beside the bytes because three bytes
// alone cannot tell a 17-bit stream from a 24-bit one.
struct WireCase {
    const char* name;
    std::function<void(BitStream&)> write;
    unsigned int bits;
    std::vector<unsigned char> bytes;
};

// Three floats in one 12-byte block, used to show how Write treats a struct as a whole rather than
// field by field.
struct Vec3 {
    float x, y, z;
};

// The table is a function-local static, built on the first call and kept until the program ends,
// so the returned reference stays valid.
const std::vector<WireCase>& WireCases() {
    static const std::vector<WireCase> cases = {
        {"bit then u16 258",
         [](BitStream& b) {
             // The single bit shifts all that follows: 1, then 00000001 00000010, packs as
             // 10000000 10000001 0, which is 80 81 00 with seven unused bits. Multi-byte integers
             // go high byte first.
             b.Write(true);
             b.Write(uint16_t(258));
         },
         17,
         {0x80, 0x81, 0x00}},
        {"true bit then u8 FF",
         [](BitStream& b) {
             b.Write(true);
             b.Write(uint8_t(0xFF));
         },
         9,
         {0xFF, 0x80}},
        {"false bit then u8 FF",
         [](BitStream& b) {
             b.Write(false);
             b.Write(uint8_t(0xFF));
         },
         9,
         {0x7F, 0x80}},
        {"u16 258", [](BitStream& b) { b.Write(uint16_t(258)); }, 16, {0x01, 0x02}},
        {"u32 1", [](BitStream& b) { b.Write(uint32_t(1)); }, 32, {0, 0, 0, 1}},
        {"i32 -2", [](BitStream& b) { b.Write(int32_t(-2)); }, 32, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"f32 1.0", [](BitStream& b) { b.Write(1.0f); }, 32, {0x3F, 0x80, 0, 0}},
        {"f64 1.0", [](BitStream& b) { b.Write(1.0); }, 64, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
        {"vec3 block reversed",
         [](BitStream& b) {
             // The 12 bytes are reversed as one unit, so on a little-endian machine z comes out
             // first: 3.0 (40 40 00 00), then 2.0, then 1.0. Writing the fields one at a time
             // would give x, y, z instead.
             Vec3 v{1.0f, 2.0f, 3.0f};
             b.Write(v);
         },
         96,
         {0x40, 0x40, 0, 0, 0x40, 0, 0, 0, 0x3F, 0x80, 0, 0}},
        {"bit then u24",
         [](BitStream& b) {
             // A uint24_t differs from the other integers: it starts on a byte boundary, so seven
             // zero bits follow the flag, and its low byte goes first (56 34 12). The total is 8 +
             // 24 = 32 bits.
             b.Write(true);
             b.Write(RakNet::uint24_t(0x123456));
         },
         32,
         {0x80, 0x56, 0x34, 0x12}},
        {"bit then aligned ab",
         [](BitStream& b) {
             // The aligned writer skips to the next byte first, so 'a' and 'b' stay readable as 61
             // 62. The raw write in the next case does not align and gives 17 bits.
             b.Write(true);
             b.WriteAlignedBytes(reinterpret_cast<const unsigned char*>("ab"), 2);
         },
         24,
         {0x80, 0x61, 0x62}},
        {"bit then raw ab",
         [](BitStream& b) {
             // Without alignment, 1 followed by 01100001 01100010 becomes 10110000 10110001 0, or
             // B0 B1 00.
             b.Write(true);
             b.Write("ab", 2);
         },
         17,
         {0xB0, 0xB1, 0x00}},
        {"address 192.168.1.2:7777",
         [](BitStream& b) { b.Write(RakNet::SystemAddress("192.168.1.2", 7777)); },
         56,
         {0x04, 0x3F, 0x57, 0xFE, 0xFD, 0x1E, 0x61}},
        {"address 127.0.0.1:60123",
         [](BitStream& b) { b.Write(RakNet::SystemAddress("127.0.0.1", 60123)); },
         56,
         {0x04, 0x80, 0xFF, 0xFF, 0xFE, 0xEA, 0xDB}},
        {"unassigned address",
         [](BitStream& b) { b.Write(RakNet::UNASSIGNED_SYSTEM_ADDRESS); },
         56,
         {0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {"guid",
         [](BitStream& b) { b.Write(RakNet::RakNetGUID(0x0102030405060708ull)); },
         64,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"length-prefixed abc",
         [](BitStream& b) { b.Write("abc"); },
         40,
         {0x00, 0x03, 0x61, 0x62, 0x63}},
        {"u8 length text abc",
         [](BitStream& b) {
             // With an explicit length, Write adds no prefix of its own, so the one-byte count
             // here is the caller's. The previous case, without a length, puts a 16-bit count in
             // front.
             b.Write(uint8_t(3));
             b.Write("abc", 3);
         },
         32,
         {0x03, 0x61, 0x62, 0x63}},
        {"3 bits of 5 right-aligned",
         [](BitStream& b) {
             // Right-aligned means the wanted bits are the low ones of the source byte: the low
             // three bits of 5 are 101, stored from the top as 10100000 = A0.
             unsigned char five = 5;
             b.WriteBits(&five, 3, true);
         },
         3,
         {0xA0}},
        {"3 bits of A0 left-aligned",
         [](BitStream& b) {
             // Left-aligned takes the bits from the top of the source byte, so A0 gives the same
             // 101 as the case before.
             unsigned char v = 0xA0;
             b.WriteBits(&v, 3, false);
         },
         3,
         {0xA0}},
        {"pad to 4 bytes",
         [](BitStream& b) {
             b.Write(true);
             // The length is a total for the stream, not an amount to add: the one bit already
             // written counts towards the four bytes.
             b.PadWithZeroToByteLength(4);
         },
         32,
         {0x80, 0, 0, 0}},
        {"align write",
         [](BitStream& b) {
             b.Write(true);
             b.AlignWriteToByteBoundary();
             b.Write(uint8_t(7));
         },
         16,
         {0x80, 0x07}},
        {"aligned var16",
         [](BitStream& b) {
             // The value is passed by address, and its two bytes come out high byte first on a
             // little-endian machine.
             uint16_t v = 0x1234;
             b.WriteAlignedVar16(reinterpret_cast<const char*>(&v));
         },
         16,
         {0x12, 0x34}},
    };
    return cases;
}

TEST(BitStreamWire, EveryWriteGivesTheExactBytes) {
    for (const WireCase& c : WireCases()) {
        BitStream bs;
        c.write(bs);
        // Compare the bit count as well as the bytes, since zero bits too many in the last byte
        // would not show in the bytes.
        EXPECT_EQ(bs.GetNumberOfBitsUsed(), c.bits) << c.name;
        EXPECT_EQ(Bytes(bs), c.bytes) << c.name;
    }
}

// Like WireCase, with a reader added, so that the same stream is checked for its exact bytes and
// then decoded.
struct CompressedCase {
    const char* name;
    std::function<void(BitStream&)> write;
    std::function<bool(BitStream&)> readBack;
    unsigned int bits;
    std::vector<unsigned char> bytes;
};

// Builds the write and the read from one value of type T. The type matters as much as the value: 7
// takes 5 bits as uint8_t but 17 as uint16_t.
template <class T>
CompressedCase Compressed(const char* name, T value, unsigned int bits,
                          std::vector<unsigned char> bytes) {
    // The lambdas capture the value by copy because they run after this function has returned. The
    // name is kept as a pointer, so pass a string literal.
    return {name, [value](BitStream& b) { b.WriteCompressed(value); },
            [value](BitStream& b) {
                T got = 0;
                return b.ReadCompressed(got) && got == value;
            },
            bits, bytes};
}

// From the low end, each zero byte costs one 1 bit; the first non-zero byte writes a 0, and the
// remaining bytes follow high byte first. 0x100 gives 1, 0, then 00 00 01: 26 bits. If only the
// top byte is left, a flag tells whether its high nibble is zero: 0x01000000 gives 111, 1, 0001 =
// F1, while 0x12000000 gives 111, 0, 00010010 = E1 20. Small values such as 5 therefore grow, to
// 33 bits.
TEST(BitStreamWire, CompressedIntegersSaveOnlyLowZeroBytes) {
    const std::vector<CompressedCase> cases = {
        Compressed("u32 0", uint32_t(0), 8, {0xF0}),
        Compressed("u32 5", uint32_t(5), 33, {0, 0, 0, 0x02, 0x80}),
        Compressed("u32 0x100", uint32_t(0x100), 26, {0x80, 0, 0, 0x40}),
        Compressed("u32 0x100000", uint32_t(0x100000), 19, {0xC0, 0x02, 0x00}),
        Compressed("u32 0x01000000", uint32_t(0x01000000), 8, {0xF1}),
        Compressed("u32 0x12000000", uint32_t(0x12000000), 12, {0xE1, 0x20}),
        Compressed("u32 max", uint32_t(0xFFFFFFFF), 33, {0x7F, 0xFF, 0xFF, 0xFF, 0x80}),
        Compressed("i32 -1", int32_t(-1), 33, {0x7F, 0xFF, 0xFF, 0xFF, 0x80}),
        Compressed("u16 7", uint16_t(7), 17, {0x00, 0x03, 0x80}),
        Compressed("u16 0x0300", uint16_t(0x0300), 6, {0xCC}),
        Compressed("u8 7", uint8_t(7), 5, {0xB8}),
        Compressed("u8 0x47", uint8_t(0x47), 9, {0x23, 0x80}),
        Compressed("u64 1", uint64_t(1), 65, {0, 0, 0, 0, 0, 0, 0, 0, 0x80}),
        Compressed("u64 top byte", uint64_t(0x0500000000000000ull), 12, {0xFF, 0x50}),
    };
    for (const CompressedCase& c : cases) {
        BitStream bs;
        c.write(bs);
        EXPECT_EQ(bs.GetNumberOfBitsUsed(), c.bits) << c.name;
        EXPECT_EQ(Bytes(bs), c.bytes) << c.name;
        EXPECT_TRUE(c.readBack(bs)) << c.name;
        // Nothing may be left over: a reader that stopped early would shift every field after this
        // one.
        EXPECT_EQ(bs.GetNumberOfUnreadBits(), 0u) << c.name;
    }
}

// Zero to seven leading bits put the packed fields at each possible offset within a byte, so
// shifting errors that depend on the offset show up. The failing offset is printed with each
// value.
TEST(BitStreamRead, MixedPackedFieldsRoundTripAtEveryStartBit) {
    for (int lead = 0; lead < 8; ++lead) {
        BitStream bs;
        for (int i = 0; i < lead; ++i) {
            bs.Write(i % 2 == 0);
        }
        bs.Write(uint8_t(0xA5));
        bs.Write(int16_t(-12345));
        bs.Write(uint32_t(0xDEADBEEF));
        bs.Write(uint64_t(0x0123456789ABCDEFull));
        bs.Write(3.5f);
        bs.Write(-2.25);
        bs.Write("xyz", 3);
        // 70000 is 0x11170, whose low byte 70 is not zero, so this takes the full 33 bits and
        // moves the following fields by one more bit.
        bs.WriteCompressed(uint32_t(70000));
        bs.Write(RakNet::SystemAddress("10.1.2.3", 4321));
        bs.Write(RakNet::uint24_t(0xABCDEF));
        bs.Write(true);

        // Reads must mirror the writes exactly in order and type, since the stream carries no type
        // marks.
        for (int i = 0; i < lead; ++i) {
            bool b;
            ASSERT_TRUE(bs.Read(b));
            EXPECT_EQ(b, i % 2 == 0);
        }
        uint8_t u8;
        int16_t i16;
        uint32_t u32;
        uint64_t u64;
        float f;
        double d;
        char text[3];
        uint32_t c32;
        RakNet::SystemAddress a;
        RakNet::uint24_t u24;
        bool last;
        ASSERT_TRUE(bs.Read(u8));
        ASSERT_TRUE(bs.Read(i16));
        ASSERT_TRUE(bs.Read(u32));
        ASSERT_TRUE(bs.Read(u64));
        ASSERT_TRUE(bs.Read(f));
        ASSERT_TRUE(bs.Read(d));
        ASSERT_TRUE(bs.Read(text, 3));
        ASSERT_TRUE(bs.ReadCompressed(c32));
        ASSERT_TRUE(bs.Read(a));
        ASSERT_TRUE(bs.Read(u24));
        ASSERT_TRUE(bs.Read(last));
        EXPECT_EQ(u8, 0xA5) << lead;
        EXPECT_EQ(i16, -12345) << lead;
        EXPECT_EQ(u32, 0xDEADBEEFu) << lead;
        EXPECT_EQ(u64, 0x0123456789ABCDEFull) << lead;
        EXPECT_EQ(f, 3.5f) << lead;
        EXPECT_EQ(d, -2.25) << lead;
        EXPECT_EQ(std::string(text, 3), "xyz") << lead;
        EXPECT_EQ(c32, 70000u) << lead;
        EXPECT_EQ(a, RakNet::SystemAddress("10.1.2.3", 4321)) << lead;
        EXPECT_EQ(uint32_t(u24), 0xABCDEFu) << lead;
        EXPECT_TRUE(last) << lead;
        EXPECT_EQ(bs.GetNumberOfUnreadBits(), 0u) << lead;
    }
}

TEST(BitStreamRead, ShortReadsFailAndLeaveTargetAndPositionAlone) {
    // Every read kind over a stream one bit too short for it.
    const unsigned char ones[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const unsigned char zeros[8] = {0};
    // The callback presets its target, tries the read and returns true only if the read failed and
    // the target kept its value.
    struct Case {
        const char* name;
        unsigned int availableBits;
        std::function<bool(BitStream&)> readUntouched;
        // Selects an all-zero stream instead of all ones. The compressed cases that need every
        // byte depend on it, because a leading 1 would choose a shorter form.
        bool zeros = false;
    };
    const std::vector<Case> cases = {
        {"u16", 15,
         [](BitStream& b) {
             uint16_t v = 7;
             return !b.Read(v) && v == 7;
         }},
        {"u32", 31,
         [](BitStream& b) {
             uint32_t v = 7;
             return !b.Read(v) && v == 7;
         }},
        {"u64", 63,
         [](BitStream& b) {
             uint64_t v = 7;
             return !b.Read(v) && v == 7;
         }},
        {"float", 31,
         [](BitStream& b) {
             float v = 7;
             return !b.Read(v) && v == 7;
         }},
        {"bool", 0,
         [](BitStream& b) {
             bool v = true;
             return !b.Read(v) && v;
         }},
        {"raw bytes", 23,
         [](BitStream& b) {
             char v[3] = {'a', 'b', 'c'};
             return !b.Read(v, 3) && std::memcmp(v, "abc", 3) == 0;
         }},
        {"bits", 4,
         [](BitStream& b) {
             unsigned char v = 0x11;
             return !b.ReadBits(&v, 5) && v == 0x11;
         }},
        {"aligned bytes", 15,
         [](BitStream& b) {
             unsigned char v[2] = {1, 2};
             return !b.ReadAlignedBytes(v, 2) && v[0] == 1 && v[1] == 2;
         }},
        {"u24", 23,
         [](BitStream& b) {
             RakNet::uint24_t v(5);
             return !b.Read(v) && uint32_t(v) == 5;
         }},
        {"address", 55,
         [](BitStream& b) {
             RakNet::SystemAddress v("1.2.3.4", 5);
             return !b.Read(v) && v == RakNet::SystemAddress("1.2.3.4", 5);
         }},
        {"guid", 63,
         [](BitStream& b) {
             RakNet::RakNetGUID v(9);
             return !b.Read(v) && v.g == 9;
         }},
        // A leading 0 announces that all bytes follow: 33 (17) bits are needed.
        {"compressed u32", 32,
         [](BitStream& b) {
             uint32_t v = 7;
             return !b.ReadCompressed(v) && v == 7;
         },
         true},
        {"compressed u16", 16,
         [](BitStream& b) {
             uint16_t v = 7;
             return !b.ReadCompressed(v) && v == 7;
         },
         true},
        // Three "zero byte" bits, then the nibble flag, then only 3 of 4 bits.
        {"compressed nibble", 7,
         [](BitStream& b) {
             // The stream is 111, 1, 111: a complete value would need 8 bits, and the last of them
             // is absent.
             uint32_t v = 7;
             return !b.ReadCompressed(v) && v == 7;
         }},
        {"string", 15,
         [](BitStream& b) {
             // Fifteen bits are too few even for the 16-bit length prefix, so the text must not be
             // touched.
             char v[8] = "keep";
             return !b.ReadString(v, sizeof(v)) && std::strcmp(v, "keep") == 0;
         }},
    };
    for (const Case& c : cases) {
        BitStream bs;
        // Copies exactly the available bits, from the top of the first byte down. Both sources
        // hold 8 bytes, so a new case must not ask for more than 64 bits.
        bs.WriteBits(c.zeros ? zeros : ones, c.availableBits, false);
        EXPECT_TRUE(c.readUntouched(bs)) << c.name;
        // A read that has already consumed flags or part of a value must put the position back, so
        // that the caller could try again from the same place.
        EXPECT_EQ(bs.GetReadOffset(), 0u) << c.name;
    }
}

TEST(BitStreamRead, CompressedReadOfTruncatedTailRestoresPosition) {
    BitStream bs;
    bs.WriteCompressed(uint32_t(5));        // 33 bits
    // The view ends after four bytes: the 0 flag and 31 of the 32 value bits. The flag can be
    // read, so the failure comes only after the read has begun.
    BitStream cut(bs.GetData(), 4, false);  // only 32 of them
    uint32_t v = 99;
    EXPECT_FALSE(cut.ReadCompressed(v));
    EXPECT_EQ(v, 99u);
    EXPECT_EQ(cut.GetReadOffset(), 0u);
}

TEST(BitStreamRead, AddressWithOtherVersionByteIsRefused) {
    unsigned char wire[7] = {0x06, 0x80, 0xFF, 0xFF, 0xFE, 0xEA, 0xDB};
    BitStream bs(wire, sizeof(wire), false);
    RakNet::SystemAddress a("1.2.3.4", 5);
    EXPECT_FALSE(bs.Read(a));
    EXPECT_EQ(a, RakNet::SystemAddress("1.2.3.4", 5));
    EXPECT_EQ(bs.GetReadOffset(), 0u);
}

TEST(BitStreamView, ReadsTheCallersBufferWithoutCopying) {
    unsigned char wire[5] = {0x00, 0x03, 0x61, 0x62, 0x63};
    // False as the third argument makes the stream use the caller's memory, which must then
    // outlive it; true makes a copy.
    BitStream view(wire, sizeof(wire), false);
    EXPECT_EQ(view.GetData(), wire);
    EXPECT_EQ(view.GetNumberOfBitsUsed(), 40u);
    char text[8];
    ASSERT_TRUE(view.ReadString(text, sizeof(text)));
    EXPECT_STREQ(text, "abc");

    BitStream copy(wire, sizeof(wire), true);
    EXPECT_NE(copy.GetData(), wire);
    EXPECT_EQ(std::memcmp(copy.GetData(), wire, 5), 0);
}

TEST(BitStreamView, GrowingAViewMovesItAndLeavesTheCallersBufferAlone) {
    unsigned char wire[2] = {0x12, 0x34};
    BitStream view(wire, sizeof(wire), false);
    // The two bytes are full, so this write needs more room. The stream must move to storage of
    // its own, because it cannot enlarge or overwrite memory that belongs to the caller.
    view.Write(uint8_t(0x56));
    EXPECT_NE(view.GetData(), wire);
    EXPECT_EQ(Bytes(view), (std::vector<unsigned char>{0x12, 0x34, 0x56}));
    EXPECT_EQ(wire[0], 0x12);
    EXPECT_EQ(wire[1], 0x34);
}

TEST(BitStreamText, LongStringIsCutToTheBufferAndTheRestSkipped) {
    BitStream bs;
    bs.Write("abcdefgh");
    bs.Write(uint8_t(0x77));
    // Four bytes hold three characters and the terminator. The read still succeeds and skips the
    // other five characters, so the next field, 0x77, is found where it should be.
    char small[4];
    ASSERT_TRUE(bs.ReadString(small, sizeof(small)));
    EXPECT_STREQ(small, "abc");
    uint8_t after;
    ASSERT_TRUE(bs.Read(after));
    EXPECT_EQ(after, 0x77);
}

TEST(BitStreamLayout, LargeStreamsGrowBeyondTheInlineBuffer) {
    BitStream bs;
    bs.Write(true);  // keep every byte unaligned
    for (uint32_t i = 0; i < 5000; ++i) {
        bs.Write(i);
    }
    EXPECT_EQ(bs.GetNumberOfBitsUsed(), 1u + 5000u * 32u);
    bool b;
    ASSERT_TRUE(bs.Read(b));
    // Reading everything back shows that earlier values survived each move to a larger buffer.
    for (uint32_t i = 0; i < 5000; ++i) {
        uint32_t v;
        ASSERT_TRUE(bs.Read(v));
        ASSERT_EQ(v, i);
    }
}

TEST(BitStreamLayout, RewoundWritesLeaveNoStaleBits) {
    BitStream bs;
    bs.Write(uint16_t(0xFFFF));
    // Keeps 111 and writes 0 after it, then pads: 11100000 = E0. The old one bits must not show
    // through, and the second byte no longer counts.
    bs.SetWriteOffset(3);
    bs.Write(false);
    bs.AlignWriteToByteBoundary();
    EXPECT_EQ(Bytes(bs), (std::vector<unsigned char>{0xE0}));
    // Keeps a single 1 and adds another. The byte was 11100000, so C0 also requires the old third
    // bit to be cleared beyond the new end.
    bs.SetWriteOffset(1);
    unsigned char one = 1;
    bs.WriteBits(&one, 1);
    EXPECT_EQ(bs.GetNumberOfBitsUsed(), 2u);
    EXPECT_EQ(bs.GetData()[0], 0xC0);
}

TEST(BitStreamLayout, CopyingAnotherStreamsUnreadBits) {
    BitStream src;
    src.Write(true);
    src.Write(uint16_t(0xABCD));
    bool skip;
    ASSERT_TRUE(src.Read(skip));
    BitStream dst;
    dst.Write(uint8_t(0x11));
    // Appending a stream takes its unread bits only: 16 of the 17 here, as the first was read
    // above. It also consumes them, which the last check confirms.
    dst.Write(&src);
    EXPECT_EQ(Bytes(dst), (std::vector<unsigned char>{0x11, 0xAB, 0xCD}));
    EXPECT_EQ(src.GetNumberOfUnreadBits(), 0u);
}

// Appending a stream to itself used to copy from its old buffer after
// growing had freed it.
TEST(BitStreamLayout, SelfAppendReadsNoFreedBuffer) {
    BitStream bs;
    for (int i = 0; i < 1000; ++i) {
        bs.Write(static_cast<uint8_t>(i));  // on the heap, so the append moves the buffer
    }
    // Nothing has been read yet, so the whole 1000 bytes are appended and the length doubles.
    bs.Write(&bs);
    ASSERT_EQ(bs.GetNumberOfBitsUsed(), 2000u * 8u);
    for (int i = 0; i < 2000; ++i) {
        // The pattern restarts at 1000, which is not a multiple of 256: byte 1000 must be 0, where
        // a plain count would give E8.
        ASSERT_EQ(bs.GetData()[i], static_cast<unsigned char>(i % 1000));
    }
    // The same through the byte-array writers.
    bs.Write(reinterpret_cast<const char*>(bs.GetData()), 2000);
    // The source again lies inside the stream's own buffer. The lengths go from 2000 to 4000 and
    // then to 8000 bytes.
    bs.WriteAlignedBytes(bs.GetData(), 4000);
    ASSERT_EQ(bs.GetNumberOfBytesUsed(), 8000u);
    for (int i = 0; i < 8000; ++i) {
        ASSERT_EQ(bs.GetData()[i], static_cast<unsigned char>(i % 1000));
    }
}

TEST(BitStreamLayout, IgnoreAndAlignReadStopAtTheEnd) {
    unsigned char wire[2] = {0xFF, 0x01};
    BitStream bs(wire, 2, false);
    // Three bits are skipped, then aligning moves from bit 3 to bit 8, the start of the second
    // byte.
    bs.IgnoreBits(3);
    bs.AlignReadToByteBoundary();
    EXPECT_EQ(bs.GetReadOffset(), 8u);
    uint8_t v;
    ASSERT_TRUE(bs.Read(v));
    EXPECT_EQ(v, 1);
    // Asking for ten bytes at the end stops at the end instead of running past it.
    bs.IgnoreBytes(10);
    EXPECT_EQ(bs.GetNumberOfUnreadBits(), 0u);
    // Rewinding keeps the data and makes all 16 bits unread again; Reset below drops the data as
    // well.
    bs.ResetReadPointer();
    EXPECT_EQ(bs.GetNumberOfUnreadBits(), 16u);
    bs.Reset();
    EXPECT_EQ(bs.GetNumberOfBitsUsed(), 0u);
}

TEST(SystemAddressText, DottedFormsAndRefusals) {
    RakNet::SystemAddress a("192.168.1.2", 7777);
    EXPECT_STREQ(a.ToString(false), "192.168.1.2");
    EXPECT_STREQ(a.ToString(true), "192.168.1.2|7777");
    EXPECT_EQ(a.GetPort(), 7777);
    // The address is held in network order, so its first byte in memory is the first number of the
    // text.
    const unsigned char* octets = reinterpret_cast<const unsigned char*>(&a.address);
    EXPECT_EQ(octets[0], 192);
    EXPECT_EQ(octets[3], 2);
    EXPECT_EQ(RakNet::SystemAddress("localhost", 1), RakNet::SystemAddress("127.0.0.1", 1));
    // Each text breaks one rule: empty, too few or too many parts, a part over 255, a letter, an
    // empty part, or a part with too many digits. A refused text must leave the address
    // unassigned.
    for (const char* bad :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.x", "1..2.3", "01234.1.1.1"}) {
        RakNet::SystemAddress b;
        EXPECT_FALSE(b.FromString(bad, 5)) << bad;
        EXPECT_TRUE(b.IsUnassigned()) << bad;
    }
    EXPECT_TRUE(RakNet::UNASSIGNED_SYSTEM_ADDRESS.IsUnassigned());
    EXPECT_EQ(RakNet::UNASSIGNED_RAKNET_GUID.g, ~0ull);
}

TEST(TransportClock, MonotonicAndConsistent) {
    RakNet::TimeUS a = RakNet::GetTimeUS();
    RakNet::TimeUS b = RakNet::GetTimeUS();
    EXPECT_LE(a, b);
    // The two calls happen at slightly different times, and their order within the macro is not
    // fixed, so 1 ms is allowed for a millisecond boundary falling between them.
    EXPECT_LE(RakNet::GetTimeMS(), RakNet::GetTimeUS() / 1000 + 1);
    static_assert(sizeof(RakNet::Time) == 4, "the project speaks 32-bit time");
}

}  // namespace
