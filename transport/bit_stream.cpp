/*
 * Packs values into a byte buffer bit by bit and reads them back through a separate read position.
 * Most writes funnel into WriteBits or WriteAlignedBytes, which call AddBitsAndReallocate for room
 * before they touch the buffer and advance m_bitsUsed; reads compare against m_bitsUsed and
 * advance m_readOffset. The buffer is the inline array, heap memory or a caller's array, and
 * m_ownsHeap records whether it must be freed. The two sides carry no type tags, so a reader has
 * to make the matching calls in the order of the writes, alignment included.
 */
#include "transport/bit_stream.h"

#include <cstdlib>
#include <functional>
#include <vector>

namespace RakNet {

namespace {

// Keeps the top `keep` bits of a byte (keep 0 to 8).
inline unsigned char HighMask(unsigned int keep) {
    // The shift pushes ones down into the low byte, and the cast keeps that byte: keep 3 gives
    // 0x1FE0, hence 0xE0; keep 0 gives 0x00 and keep 8 gives 0xFF.
    return static_cast<unsigned char>(0xFF00u >> keep);
}

}  // namespace

bool BitStream::WouldMoveSource(const unsigned char* input, BitSize_t numberOfBits) const {
    const uint64_t needed = static_cast<uint64_t>(m_bitsUsed) + numberOfBits;
    // std::less orders even pointers into unrelated arrays, which the built-in < does not promise.
    // The range tested is the whole allocated buffer, not just the used part.
    std::less<const unsigned char*> before;
    return needed > m_bitsAllocated && !before(input, m_data) &&
           before(input, m_data + BITS_TO_BYTES(m_bitsAllocated));
}

BitStream::BitStream()
    : m_data(m_stackData),
      m_bitsUsed(0),
      m_bitsAllocated(kStackBytes * 8),
      m_readOffset(0),
      m_ownsHeap(false) {}

BitStream::BitStream(unsigned int initialBytesToAllocate) : BitStream() {
    if (initialBytesToAllocate > kStackBytes) {
        m_data = static_cast<unsigned char*>(std::malloc(initialBytesToAllocate));
        if (m_data == nullptr) {
            // A failed allocation is not reported: the stream falls back to its inline buffer with
            // the capacity the delegated constructor set, and later writes grow it as needed.
            m_data = m_stackData;
            return;
        }
        m_ownsHeap = true;
        m_bitsAllocated = BYTES_TO_BITS(initialBytesToAllocate);
    }
}

BitStream::BitStream(unsigned char* data, unsigned int lengthInBytes, bool copyData) : BitStream() {
    if (data == nullptr || lengthInBytes == 0) {
        return;
    }
    if (!copyData) {
        // A view: reads come straight from the caller's buffer.
        m_data = data;
        m_bitsAllocated = BYTES_TO_BITS(lengthInBytes);
        // A view starts out full, so the first append moves the content to heap memory. After the
        // write position is rewound, writes that fit land in the caller's buffer. m_ownsHeap stays
        // false, so the destructor leaves that buffer alone.
        m_bitsUsed = m_bitsAllocated;
        return;
    }
    AddBitsAndReallocate(BYTES_TO_BITS(lengthInBytes));
    std::memcpy(m_data, data, lengthInBytes);
    m_bitsUsed = BYTES_TO_BITS(lengthInBytes);
}

BitStream::~BitStream() {
    if (m_ownsHeap) {
        std::free(m_data);
    }
}

void BitStream::Reset() {
    // Old bytes stay in the buffer, which is why the bit writers mask off whatever lies beyond the
    // write position.
    m_bitsUsed = 0;
    m_readOffset = 0;
}

void BitStream::SetWriteOffset(BitSize_t offset) {
    m_bitsUsed = offset < m_bitsAllocated ? offset : m_bitsAllocated;
}

// Ensures capacity only; m_bitsUsed is left for the caller to advance. Since m_data may change
// here, destination pointers must be computed after this call.
void BitStream::AddBitsAndReallocate(BitSize_t numberOfBits) {
    const uint64_t needed = static_cast<uint64_t>(m_bitsUsed) + numberOfBits;
    if (needed <= m_bitsAllocated) {
        return;
    }
    if (needed > 0xFFFFFFF0ull) {
        std::abort();  // a stream of 512 MiB is a fault, not a message
    }
    // Grow geometrically so that a run of small writes stays linear.
    uint64_t bytes = BITS_TO_BYTES(needed);
    // Needing 257 bytes with 256 allocated gives 512. Once doubling would reach 2^28 bytes, only
    // the needed size is allocated, and the limit checked above keeps the final bit count within
    // 32 bits.
    uint64_t grown = static_cast<uint64_t>(BITS_TO_BYTES(m_bitsAllocated)) * 2;
    if (grown > bytes && grown < (1ull << 28)) {
        bytes = grown;
    }
    unsigned char* fresh;
    if (m_ownsHeap) {
        fresh = static_cast<unsigned char*>(std::realloc(m_data, bytes));
    } else {
        // The stack buffer or a caller's buffer: move the content over.
        fresh = static_cast<unsigned char*>(std::malloc(bytes));
        if (fresh != nullptr) {
            // Rounding up to whole bytes carries over a last byte that is only partly filled.
            std::memcpy(fresh, m_data, BITS_TO_BYTES(m_bitsUsed));
        }
    }
    if (fresh == nullptr) {
        std::abort();  // out of memory: nothing sensible is left to do
    }
    m_data = fresh;
    m_ownsHeap = true;
    m_bitsAllocated = static_cast<BitSize_t>(bytes * 8);
}

// --- Bits -----------------------------------------------------------------------

void BitStream::Write0() {
    AddBitsAndReallocate(1);
    unsigned int bitMod = m_bitsUsed & 7;
    unsigned char* dst = m_data + (m_bitsUsed >> 3);
    *dst = bitMod == 0 ? 0 : static_cast<unsigned char>(*dst & HighMask(bitMod));
    ++m_bitsUsed;
}

void BitStream::Write1() {
    AddBitsAndReallocate(1);
    unsigned int bitMod = m_bitsUsed & 7;
    unsigned char* dst = m_data + (m_bitsUsed >> 3);
    // At bitMod 3 the top three bits survive, the new bit is 0x10 and the four below it become
    // zero. A fresh byte starts from 0, so its old content does not leak in.
    unsigned char kept = bitMod == 0 ? 0 : static_cast<unsigned char>(*dst & HighMask(bitMod));
    *dst = static_cast<unsigned char>(kept | (0x80u >> bitMod));
    ++m_bitsUsed;
}

void BitStream::WriteBits(const unsigned char* input, BitSize_t numberOfBits,
                          bool rightAlignedBits) {
    if (numberOfBits == 0) {
        return;
    }
    if (WouldMoveSource(input, numberOfBits)) {
        // The source lies in this stream's own buffer, which growing frees.
        std::vector<unsigned char> copy(input, input + BITS_TO_BYTES(numberOfBits));
        // The copy lies outside the stream's buffer, so the nested call goes straight on to
        // growing and writing.
        WriteBits(copy.data(), numberOfBits, rightAlignedBits);
        return;
    }
    AddBitsAndReallocate(numberOfBits);
    const unsigned int bitMod = m_bitsUsed & 7;
    unsigned char* dst = m_data + (m_bitsUsed >> 3);
    m_bitsUsed += numberOfBits;
    if (bitMod == 0) {
        BitSize_t whole = numberOfBits >> 3;
        std::memcpy(dst, input, whole);
        unsigned int rest = numberOfBits & 7;
        if (rest != 0) {
            unsigned char b = input[whole];
            if (rightAlignedBits) {
                // Moves the wanted low bits to the top, where the stream is filled from: four bits
                // of 0x05 become 0x50.
                b = static_cast<unsigned char>(b << (8 - rest));
            }
            dst[whole] = static_cast<unsigned char>(b & HighMask(rest));
        }
        return;
    }
    // Unaligned: each source byte straddles two destination bytes.
    unsigned char kept = static_cast<unsigned char>(*dst & HighMask(bitMod));
    // kept holds the bits already settled for the current destination byte. At bitMod 3, source
    // byte 0xAB puts 0x15 into this byte and leaves 0x60, its last three bits, for the next.
    while (numberOfBits >= 8) {
        unsigned char b = *input++;
        *dst = static_cast<unsigned char>(kept | (b >> bitMod));
        kept = static_cast<unsigned char>(b << (8 - bitMod));
        ++dst;
        numberOfBits -= 8;
    }
    // The last whole source byte still has bitMod bits waiting in kept, and they belong to the
    // byte dst now points to.
    if (numberOfBits == 0) {
        *dst = kept;
        return;
    }
    unsigned char b = *input;
    if (rightAlignedBits) {
        b = static_cast<unsigned char>(b << (8 - numberOfBits));
    }
    b = static_cast<unsigned char>(b & HighMask(numberOfBits));
    *dst = static_cast<unsigned char>(kept | (b >> bitMod));
    // The next byte is touched only when the bits spill over, since it may lie past the
    // allocation: bitMod 3 with 5 bits just fits, bitMod 6 with 4 bits leaves two for dst[1].
    if (bitMod + numberOfBits > 8) {
        dst[1] = static_cast<unsigned char>(b << (8 - bitMod));
    }
}

bool BitStream::ReadBit() {
    if (GetNumberOfUnreadBits() == 0) {
        return false;
    }
    bool bit = (m_data[m_readOffset >> 3] & (0x80u >> (m_readOffset & 7))) != 0;
    ++m_readOffset;
    return bit;
}

bool BitStream::Read(bool& value) {
    // ReadBit answers false both for a zero bit and for an exhausted stream, so the count is
    // tested first to tell the two apart.
    if (GetNumberOfUnreadBits() == 0) {
        return false;
    }
    value = ReadBit();
    return true;
}

bool BitStream::ReadBits(unsigned char* output, BitSize_t numberOfBits, bool alignBitsToRight) {
    if (numberOfBits == 0) {
        return true;
    }
    // All or nothing: after this test no step can fail, so the read position may advance before
    // the bits are copied.
    if (GetNumberOfUnreadBits() < numberOfBits) {
        return false;
    }
    const unsigned int bitMod = m_readOffset & 7;
    const unsigned char* src = m_data + (m_readOffset >> 3);
    m_readOffset += numberOfBits;
    if (bitMod == 0) {
        BitSize_t whole = numberOfBits >> 3;
        std::memcpy(output, src, whole);
        unsigned int rest = numberOfBits & 7;
        if (rest != 0) {
            unsigned char b = static_cast<unsigned char>(src[whole] & HighMask(rest));
            output[whole] = alignBitsToRight ? static_cast<unsigned char>(b >> (8 - rest)) : b;
        }
        return true;
    }
    // With a nonzero bitMod, eight bits always span two source bytes, so src[1] is still within
    // the unread data. At bitMod 3 the output takes five bits from src[0] and three from src[1].
    while (numberOfBits >= 8) {
        *output++ = static_cast<unsigned char>((src[0] << bitMod) | (src[1] >> (8 - bitMod)));
        ++src;
        numberOfBits -= 8;
    }
    if (numberOfBits == 0) {
        return true;
    }
    unsigned char b = static_cast<unsigned char>(src[0] << bitMod);
    // Looks at the following byte only if the remaining bits reach into it, because the data may
    // end with src[0].
    if (bitMod + numberOfBits > 8) {
        b = static_cast<unsigned char>(b | (src[1] >> (8 - bitMod)));
    }
    b = static_cast<unsigned char>(b & HighMask(numberOfBits));
    *output = alignBitsToRight ? static_cast<unsigned char>(b >> (8 - numberOfBits)) : b;
    return true;
}

void BitStream::IgnoreBits(BitSize_t numberOfBits) {
    BitSize_t unread = GetNumberOfUnreadBits();
    // Skipping more than is left stops at the end of the data instead of moving past it.
    m_readOffset += numberOfBits < unread ? numberOfBits : unread;
}

// --- Bytes ----------------------------------------------------------------------

void BitStream::WriteBigEndian(const unsigned char* image, unsigned int size) {
    WriteBits(image, BYTES_TO_BITS(size), true);
}

bool BitStream::ReadBigEndian(unsigned char* image, unsigned int size) {
    return ReadBits(image, BYTES_TO_BITS(size), true);
}

void BitStream::Write(const char* input, unsigned int numberOfBytes) {
    // No length is stored with the bytes, so the reader has to know the count; a null pointer or
    // zero count leaves no trace in the stream.
    if (input == nullptr || numberOfBytes == 0) {
        return;
    }
    WriteBits(reinterpret_cast<const unsigned char*>(input), BYTES_TO_BITS(numberOfBytes), true);
}

bool BitStream::Read(char* output, unsigned int numberOfBytes) {
    return ReadBits(reinterpret_cast<unsigned char*>(output), BYTES_TO_BITS(numberOfBytes), true);
}

void BitStream::Write(BitStream* other, BitSize_t numberOfBits) {
    if (other == nullptr) {
        return;
    }
    BitSize_t unread = other->GetNumberOfUnreadBits();
    if (numberOfBits > unread) {
        numberOfBits = unread;
    }
    if (numberOfBits == 0) {
        return;
    }
    // Bits inside a stream are already packed from the top, hence rightAlignedBits false. A stream
    // appended to itself takes the chunked path, which buffers bits before writing may move or
    // change their source.
    if ((other->m_readOffset & 7) == 0 && other != this) {
        WriteBits(other->m_data + (other->m_readOffset >> 3), numberOfBits, false);
        other->m_readOffset += numberOfBits;
        return;
    }
    unsigned char chunk[64];
    while (numberOfBits > 0) {
        // Chunks are 512 bits except perhaps the last, so only the final one can hold a partial
        // byte.
        BitSize_t n = numberOfBits < sizeof(chunk) * 8 ? numberOfBits : sizeof(chunk) * 8;
        other->ReadBits(chunk, n, false);
        WriteBits(chunk, n, false);
        numberOfBits -= n;
    }
}

void BitStream::Write(BitStream* other) {
    if (other != nullptr) {
        Write(other, other->GetNumberOfUnreadBits());
    }
}

void BitStream::AlignWriteToByteBoundary() {
    unsigned int bitMod = m_bitsUsed & 7;
    if (bitMod != 0) {
        // Pad with zero bits; the tail of the last byte is cleared here so
        // a rewound stream carries no stale bits.
        AddBitsAndReallocate(8 - bitMod);
        m_data[m_bitsUsed >> 3] &= HighMask(bitMod);
        m_bitsUsed += 8 - bitMod;
    }
}

void BitStream::AlignReadToByteBoundary() {
    // Rounds up: 9 becomes 16, and 16 stays. The result may pass the end of the data, in which
    // case the unread count is zero.
    m_readOffset = (m_readOffset + 7) & ~static_cast<BitSize_t>(7);
}

void BitStream::WriteAlignedBytes(const unsigned char* input, unsigned int numberOfBytes) {
    // Alignment comes before the test for a moving source, so that test counts from the final
    // write position. It also takes place when there are no bytes to write.
    AlignWriteToByteBoundary();
    if (input == nullptr || numberOfBytes == 0) {
        return;
    }
    if (WouldMoveSource(input, BYTES_TO_BITS(numberOfBytes))) {
        std::vector<unsigned char> copy(input, input + numberOfBytes);
        WriteAlignedBytes(copy.data(), numberOfBytes);
        return;
    }
    AddBitsAndReallocate(BYTES_TO_BITS(numberOfBytes));
    std::memcpy(m_data + (m_bitsUsed >> 3), input, numberOfBytes);
    m_bitsUsed += BYTES_TO_BITS(numberOfBytes);
}

bool BitStream::ReadAlignedBytes(unsigned char* output, unsigned int numberOfBytes) {
    // A zero count fails and does not align the read position, so callers with counted data must
    // handle zero themselves, as ReadString does.
    if (numberOfBytes == 0) {
        return false;
    }
    // The aligned position is worked out on the side, in 64 bits so that the sum cannot wrap; a
    // failed read therefore leaves even the alignment undone.
    uint64_t aligned = (static_cast<uint64_t>(m_readOffset) + 7) & ~7ull;
    if (aligned + BYTES_TO_BITS(static_cast<uint64_t>(numberOfBytes)) > m_bitsUsed) {
        return false;
    }
    std::memcpy(output, m_data + (aligned >> 3), numberOfBytes);
    m_readOffset = static_cast<BitSize_t>(aligned + BYTES_TO_BITS(numberOfBytes));
    return true;
}

void BitStream::PadWithZeroToByteLength(unsigned int bytes) {
    AlignWriteToByteBoundary();
    unsigned int used = GetNumberOfBytesUsed();
    if (bytes > used) {
        AddBitsAndReallocate(BYTES_TO_BITS(bytes - used));
        // The added range may hold leftovers from earlier use or fresh heap memory, so it has to
        // be cleared. A stream already long enough is aligned but not cut.
        std::memset(m_data + used, 0, bytes - used);
        m_bitsUsed = BYTES_TO_BITS(bytes);
    }
}

void BitStream::WriteAlignedVar8(const char* input) {
    WriteAlignedBytes(reinterpret_cast<const unsigned char*>(input), 1);
}

void BitStream::WriteAlignedVar16(const char* input) {
    // The input is a host-order image of at least two bytes: 0x1234 lies in memory as 34 12 and is
    // sent as 12 34.
    unsigned char image[2] = {static_cast<unsigned char>(input[1]),
                              static_cast<unsigned char>(input[0])};
    WriteAlignedBytes(image, 2);
}

void BitStream::WriteAlignedVar32(const char* input) {
    unsigned char image[4];
    for (int i = 0; i < 4; ++i) {
        image[i] = static_cast<unsigned char>(input[3 - i]);
    }
    WriteAlignedBytes(image, 4);
}

bool BitStream::ReadAlignedVar8(char* output) {
    return ReadAlignedBytes(reinterpret_cast<unsigned char*>(output), 1);
}

bool BitStream::ReadAlignedVar16(char* output) {
    unsigned char image[2];
    if (!ReadAlignedBytes(image, 2)) {
        return false;
    }
    output[0] = static_cast<char>(image[1]);
    output[1] = static_cast<char>(image[0]);
    return true;
}

bool BitStream::ReadAlignedVar32(char* output) {
    unsigned char image[4];
    if (!ReadAlignedBytes(image, 4)) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        output[i] = static_cast<char>(image[3 - i]);
    }
    return true;
}

// --- Compressed integers -----------------------------------------------------------
// Applied to the big-endian image: each zero byte from the least significant
// end costs one bit, the first non-zero one ends the run and the remaining
// high-order bytes follow whole. The most significant byte alone shrinks to
// a nibble when its high half is zero.

void BitStream::WriteCompressedBytes(const unsigned char* bigEndian, unsigned int size) {
    // size must be at least 1. As a 32-bit value, 0x12000000 costs three 1 bits, a 0 and eight
    // bits, 12 in all; zero takes 8 bits, while 5 takes 33 because its lowest byte is already
    // nonzero.
    for (unsigned int j = size - 1; j > 0; --j) {
        if (bigEndian[j] != 0) {
            Write0();
            WriteBits(bigEndian, BYTES_TO_BITS(j + 1), true);
            return;
        }
        Write1();
    }
    if ((bigEndian[0] & 0xF0) == 0) {
        Write1();
        WriteBits(bigEndian, 4, true);
    } else {
        Write0();
        WriteBits(bigEndian, 8, true);
    }
}

bool BitStream::ReadCompressedBytes(unsigned char* bigEndian, unsigned int size) {
    const BitSize_t start = m_readOffset;
    // Zero-filled so that bytes left out by the writer come back as zero, and separate from the
    // target so that a failed read does not alter it. Its length limits size to 8.
    unsigned char image[8] = {0};
    for (unsigned int j = size - 1; j > 0; --j) {
        // Without this test an exhausted stream would look like a 0 bit ending the run. The flags
        // read so far are consumed, so each failure rewinds to start.
        if (GetNumberOfUnreadBits() == 0) {
            m_readOffset = start;
            return false;
        }
        if (!ReadBit()) {
            if (!ReadBits(image, BYTES_TO_BITS(j + 1), true)) {
                m_readOffset = start;
                return false;
            }
            std::memcpy(bigEndian, image, size);
            return true;
        }
    }
    if (GetNumberOfUnreadBits() == 0) {
        m_readOffset = start;
        return false;
    }
    bool nibble = ReadBit();
    // Right alignment puts the nibble into the low half of the byte and leaves the high half zero,
    // as the writer found it.
    if (!ReadBits(image, nibble ? 4 : 8, true)) {
        m_readOffset = start;
        return false;
    }
    std::memcpy(bigEndian, image, size);
    return true;
}

void BitStream::WriteCompressed(float value) {
    if (value < -1.0f) {
        value = -1.0f;
    }
    if (value > 1.0f) {
        value = 1.0f;
    }
    // Maps -1..1 onto 0..65535 and drops the fraction: 1.0 gives 65535, while 0.0 gives 32767 and
    // reads back as about -0.000015.
    Write(static_cast<uint16_t>((value + 1.0f) * 32767.5f));
}

bool BitStream::ReadCompressed(float& value) {
    uint16_t raw;
    if (!Read(raw)) {
        return false;
    }
    value = static_cast<float>(raw) / 32767.5f - 1.0f;
    return true;
}

void BitStream::WriteCompressed(double value) {
    if (value < -1.0) {
        value = -1.0;
    }
    if (value > 1.0) {
        value = 1.0;
    }
    double scaled = (value + 1.0) * 2147483648.0;
    // 1.0 scales to 4294967296, one more than 32 bits can hold, hence the cap. Zero maps to
    // 2147483648 and reads back exactly.
    Write(static_cast<uint32_t>(scaled >= 4294967295.0 ? 4294967295.0 : scaled));
}

bool BitStream::ReadCompressed(double& value) {
    uint32_t raw;
    if (!Read(raw)) {
        return false;
    }
    value = static_cast<double>(raw) / 2147483648.0 - 1.0;
    return true;
}

// --- Library types -------------------------------------------------------------------

void BitStream::Write(const uint24_t& value) {
    AlignWriteToByteBoundary();
    // Lowest byte first, unlike the template's big-endian integers: 0x123456 is sent as 56 34 12.
    // Bits above the 24th are dropped.
    unsigned char image[3] = {static_cast<unsigned char>(value.val & 0xFF),
                              static_cast<unsigned char>((value.val >> 8) & 0xFF),
                              static_cast<unsigned char>((value.val >> 16) & 0xFF)};
    WriteAlignedBytes(image, 3);
}

bool BitStream::Read(uint24_t& value) {
    unsigned char image[3];
    if (!ReadAlignedBytes(image, 3)) {
        return false;
    }
    value.val = static_cast<uint32_t>(image[0]) | (static_cast<uint32_t>(image[1]) << 8) |
                (static_cast<uint32_t>(image[2]) << 16);
    return true;
}

void BitStream::Write(const SystemAddress& address) {
    unsigned char image[7];
    image[0] = 4;
    const unsigned char* octets = reinterpret_cast<const unsigned char*>(&address.address);
    for (int i = 0; i < 4; ++i) {
        // Octets go out inverted in memory order, so 7F 00 00 01 becomes 80 FF FF FE; the port
        // follows with its high byte first. The seven bytes are packed without alignment.
        image[1 + i] = static_cast<unsigned char>(~octets[i]);
    }
    image[5] = static_cast<unsigned char>(address.port >> 8);
    image[6] = static_cast<unsigned char>(address.port & 0xFF);
    WriteBits(image, 56, true);
}

bool BitStream::Read(SystemAddress& address) {
    if (GetNumberOfUnreadBits() < 56) {
        return false;
    }
    const BitSize_t start = m_readOffset;
    unsigned char image[7];
    // The result can be ignored because the 56 bits were checked above.
    ReadBits(image, 56, true);
    if (image[0] != 4) {
        // Only IPv4 is spoken; anything else is a failed read.
        m_readOffset = start;
        return false;
    }
    uint32_t raw;
    unsigned char* octets = reinterpret_cast<unsigned char*>(&raw);
    for (int i = 0; i < 4; ++i) {
        octets[i] = static_cast<unsigned char>(~image[1 + i]);
    }
    address.address = raw;
    address.port = static_cast<uint16_t>((image[5] << 8) | image[6]);
    return true;
}

void BitStream::Write(const RakNetGUID& guid) {
    Write(guid.g);
}

bool BitStream::Read(RakNetGUID& guid) {
    uint64_t g;
    if (!Read(g)) {
        return false;
    }
    guid.g = g;
    return true;
}

void BitStream::Write(const char* text) {
    // Null is written like an empty text, so the reader cannot tell them apart. Longer texts are
    // cut to 65535 bytes, the most the 16-bit count can express.
    size_t length = text == nullptr ? 0 : std::strlen(text);
    if (length > 0xFFFF) {
        length = 0xFFFF;
    }
    Write(static_cast<uint16_t>(length));
    // An empty text adds no alignment padding, and ReadString likewise returns before aligning
    // when the count is zero.
    if (length > 0) {
        WriteAlignedBytes(reinterpret_cast<const unsigned char*>(text),
                          static_cast<unsigned int>(length));
    }
}

bool BitStream::ReadString(char* out, unsigned int outSize) {
    if (out == nullptr || outSize == 0) {
        return false;
    }
    const BitSize_t start = m_readOffset;
    uint16_t length;
    if (!Read(length)) {
        return false;
    }
    if (length == 0) {
        out[0] = '\0';
        return true;
    }
    uint64_t aligned = (static_cast<uint64_t>(m_readOffset) + 7) & ~7ull;
    if (aligned + BYTES_TO_BITS(static_cast<uint64_t>(length)) > m_bitsUsed) {
        // The count has been consumed by now, so the position is set back to before it for the
        // caller to see an untouched stream.
        m_readOffset = start;
        return false;
    }
    // One byte is reserved for the terminator: with outSize 8 and a 20-byte text, 7 bytes are
    // kept, yet the position below still advances by all 20.
    unsigned int kept = length < outSize - 1 ? length : outSize - 1;
    std::memcpy(out, m_data + (aligned >> 3), kept);
    out[kept] = '\0';
    m_readOffset = static_cast<BitSize_t>(aligned + BYTES_TO_BITS(length));
    return true;
}

}  // namespace RakNet
