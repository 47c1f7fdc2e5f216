// The serializer of every message: a growable run of bits, filled from the
// most significant bit of each byte down. Multi-byte values travel
// big-endian; structures written in one piece travel as their memory image
// reversed end to end. Reads that find too few bits left answer false and
// leave both their target and the read position as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "transport/rak_net_types.h"

namespace RakNet {

typedef uint32_t BitSize_t;

#define BYTES_TO_BITS(x) ((x) << 3)
#define BITS_TO_BYTES(x) (((x) + 7) >> 3)

class BitStream {
public:
    BitStream();
    explicit BitStream(unsigned int initialBytesToAllocate);
    // A stream over received bytes. With copyData false the stream reads
    // the caller's buffer in place (it must outlive the stream); a later
    // write that needs more room moves the content to the stream's own
    // memory first, so the caller's buffer is never written past its end.
    BitStream(unsigned char* data, unsigned int lengthInBytes, bool copyData);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    // Empties the stream (keeps its memory).
    void Reset();
    void ResetReadPointer() { m_readOffset = 0; }
    void ResetWritePointer() { m_bitsUsed = 0; }

    // --- Writing ----------------------------------------------------------
    // Integers, floats, doubles and plain structures: big-endian image.
    template <class T>
    void Write(const T& value);
    void Write(bool value) { value ? Write1() : Write0(); }
    void Write(const uint24_t& value);
    void Write(const SystemAddress& address);
    void Write(const RakNetGUID& guid);
    // Length-prefixed text: u16 byte count, then the bytes aligned.
    void Write(const char* text);
    void Write(char* text) { Write(static_cast<const char*>(text)); }
    // Raw bytes, packed at the current bit position.
    void Write(const char* input, unsigned int numberOfBytes);
    void Write(const unsigned char* input, unsigned int numberOfBytes) {
        Write(reinterpret_cast<const char*>(input), numberOfBytes);
    }
    // The unread bits of another stream (its read position advances).
    void Write(BitStream* other, BitSize_t numberOfBits);
    void Write(BitStream* other);
    void Write(BitStream& other) { Write(&other); }

    template <class Dest, class Src>
    void WriteCasted(const Src& value) {
        Dest d = static_cast<Dest>(value);
        Write(d);
    }

    void Write0();
    void Write1();
    // Copies numberOfBits bits from input. For a final partial byte the low
    // bits of the source byte are taken when rightAlignedBits is set, the
    // high bits otherwise.
    void WriteBits(const unsigned char* input, BitSize_t numberOfBits,
                   bool rightAlignedBits = true);
    // Saves space only when low-order bytes are zero (see the .cpp).
    template <class T>
    void WriteCompressed(const T& value);
    void WriteCompressed(bool value) { Write(value); }
    void WriteCompressed(float value);
    void WriteCompressed(double value);

    void WriteAlignedBytes(const unsigned char* input, unsigned int numberOfBytes);
    // For streams already on a byte boundary (the reliability layer's header).
    void WriteAlignedVar8(const char* input);
    void WriteAlignedVar16(const char* input);
    void WriteAlignedVar32(const char* input);
    void AlignWriteToByteBoundary();
    // Aligns, then appends zero bytes until the stream is that long.
    void PadWithZeroToByteLength(unsigned int bytes);

    // --- Reading ------------------------------------------------------------
    template <class T>
    bool Read(T& value);
    bool Read(bool& value);
    bool Read(uint24_t& value);
    bool Read(SystemAddress& address);
    bool Read(RakNetGUID& guid);
    // Raw bytes, packed.
    bool Read(char* output, unsigned int numberOfBytes);
    bool Read(unsigned char* output, unsigned int numberOfBytes) {
        return Read(reinterpret_cast<char*>(output), numberOfBytes);
    }
    // Length-prefixed text into out (always terminated); a text longer than
    // outSize - 1 is cut, its remaining bytes are skipped.
    bool ReadString(char* out, unsigned int outSize);

    template <class Src, class Dest>
    bool ReadCasted(Dest& value) {
        Src s;
        if (!Read(s)) {
            return false;
        }
        value = static_cast<Dest>(s);
        return true;
    }

    // One bit; false when none is left.
    bool ReadBit();
    // With alignBitsToRight a final partial byte lands in the low bits.
    bool ReadBits(unsigned char* output, BitSize_t numberOfBits, bool alignBitsToRight = true);
    template <class T>
    bool ReadCompressed(T& value);
    bool ReadCompressed(bool& value) { return Read(value); }
    bool ReadCompressed(float& value);
    bool ReadCompressed(double& value);

    bool ReadAlignedBytes(unsigned char* output, unsigned int numberOfBytes);
    bool ReadAlignedVar8(char* output);
    bool ReadAlignedVar16(char* output);
    bool ReadAlignedVar32(char* output);
    void AlignReadToByteBoundary();
    void IgnoreBits(BitSize_t numberOfBits);
    void IgnoreBytes(unsigned int numberOfBytes) { IgnoreBits(BYTES_TO_BITS(numberOfBytes)); }

    // --- Accessors ----------------------------------------------------------
    unsigned char* GetData() const { return m_data; }
    BitSize_t GetNumberOfBitsUsed() const { return m_bitsUsed; }
    BitSize_t GetWriteOffset() const { return m_bitsUsed; }
    unsigned int GetNumberOfBytesUsed() const { return BITS_TO_BYTES(m_bitsUsed); }
    BitSize_t GetReadOffset() const { return m_readOffset; }
    void SetReadOffset(BitSize_t offset) { m_readOffset = offset; }
    // Moves the end of the stream (to overwrite, or to cut); it is capped
    // at what was ever allocated.
    void SetWriteOffset(BitSize_t offset);
    BitSize_t GetNumberOfUnreadBits() const {
        return m_bitsUsed > m_readOffset ? m_bitsUsed - m_readOffset : 0;
    }
    // Makes room for that many more bits.
    void AddBitsAndReallocate(BitSize_t numberOfBits);

private:
    template <class T>
    static void ReverseInto(unsigned char* out, const T& value);
    template <class T>
    static void ReverseFrom(T& value, const unsigned char* in);
    // Whether writing numberOfBits from input must grow the buffer that
    // input points into.
    bool WouldMoveSource(const unsigned char* input, BitSize_t numberOfBits) const;
    void WriteBigEndian(const unsigned char* image, unsigned int size);
    bool ReadBigEndian(unsigned char* image, unsigned int size);
    void WriteCompressedBytes(const unsigned char* bigEndian, unsigned int size);
    bool ReadCompressedBytes(unsigned char* bigEndian, unsigned int size);

    static const unsigned int kStackBytes = 256;

    unsigned char* m_data;
    BitSize_t m_bitsUsed;
    BitSize_t m_bitsAllocated;
    BitSize_t m_readOffset;
    bool m_ownsHeap;  // m_data is heap memory this stream frees
    unsigned char m_stackData[kStackBytes];
};

// --- Templates ----------------------------------------------------------------
// Host memory image to wire image. The project builds only for
// little-endian hosts, so the wire form is the image reversed.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian host expected");

template <class T>
void BitStream::ReverseInto(unsigned char* out, const T& value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        out[i] = p[sizeof(T) - 1 - i];
    }
}

template <class T>
void BitStream::ReverseFrom(T& value, const unsigned char* in) {
    unsigned char* p = reinterpret_cast<unsigned char*>(&value);
    for (size_t i = 0; i < sizeof(T); ++i) {
        p[i] = in[sizeof(T) - 1 - i];
    }
}

template <class T>
void BitStream::Write(const T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "only plain values can be written");
    static_assert(!std::is_pointer<T>::value, "write what the pointer points at");
    static_assert(!std::is_array<T>::value, "write byte arrays with Write(data, length)");
    if ((m_bitsUsed & 7) == 0) {
        // Aligned fast path: the reversed image goes straight into place.
        AddBitsAndReallocate(sizeof(T) * 8);
        ReverseInto(m_data + (m_bitsUsed >> 3), value);
        m_bitsUsed += sizeof(T) * 8;
        return;
    }
    unsigned char image[sizeof(T)];
    ReverseInto(image, value);
    WriteBigEndian(image, sizeof(T));
}

template <class T>
bool BitStream::Read(T& value) {
    static_assert(std::is_trivially_copyable<T>::value, "only plain values can be read");
    static_assert(!std::is_pointer<T>::value, "read into what the pointer points at");
    static_assert(!std::is_array<T>::value, "read byte arrays with Read(data, length)");
    if (GetNumberOfUnreadBits() < sizeof(T) * 8) {
        return false;
    }
    if ((m_readOffset & 7) == 0) {
        ReverseFrom(value, m_data + (m_readOffset >> 3));
        m_readOffset += sizeof(T) * 8;
        return true;
    }
    unsigned char image[sizeof(T)];
    ReadBigEndian(image, sizeof(T));
    ReverseFrom(value, image);
    return true;
}

template <class T>
void BitStream::WriteCompressed(const T& value) {
    static_assert(std::is_integral<T>::value, "compressed form is for integers");
    unsigned char image[sizeof(T)];
    ReverseInto(image, value);
    WriteCompressedBytes(image, sizeof(T));
}

template <class T>
bool BitStream::ReadCompressed(T& value) {
    static_assert(std::is_integral<T>::value, "compressed form is for integers");
    unsigned char image[sizeof(T)];
    if (!ReadCompressedBytes(image, sizeof(T))) {
        return false;
    }
    ReverseFrom(value, image);
    return true;
}

}  // namespace RakNet
