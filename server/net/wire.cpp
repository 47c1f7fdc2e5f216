/*
 * Moves blocks, raw bytes and length-prefixed texts between memory and a bit stream. The three
 * text widths share one writer and one reader template, so they differ only in the size of the
 * length field. Null arguments are tolerated: a writer without a stream writes nothing, and a
 * reader answers false. Fields carry no tags, so a reader must ask for the same kinds and sizes in
 * the order in which they were written.
 */
#include "server/net/wire.h"

#include <cstring>

#include "transport/bit_stream.h"

namespace {

// The largest block the server sends is the 59-byte vehicle record.
const unsigned int MAX_BLOCK = 256;

// Tests the limit before it looks at the next character, so a buffer without a terminator is not
// read past limit bytes. A null text counts as empty.
unsigned int TextLength(const char* text, unsigned int limit) {
    unsigned int n = 0;
    while (text && n < limit && text[n] != '\0') {
        n++;
    }
    return n;
}

bool ReadTextBytes(RakNet::BitStream* bs, uint32_t declared, char* out, unsigned int outSize) {
    // Needs outSize to be at least 1, which ReadText checks, as 0 - 1 would wrap to a huge limit.
    // A declared length of 40 with outSize 25 gives n = 24, which leaves the last byte for the
    // terminator; a text cut this way still answers true.
    uint32_t n = declared < outSize - 1 ? declared : outSize - 1;
    if (n > 0 && !bs->Read(out, n)) {
        out[0] = '\0';
        return false;
    }
    out[n] = '\0';
    return true;
}

template <class LengthType>
bool ReadText(RakNet::BitStream* bs, char* out, unsigned int outSize) {
    if (!out || outSize == 0) {
        return false;
    }
    // Terminated before anything is read, so that a missing stream or length field leaves an empty
    // text.
    out[0] = '\0';
    LengthType declared = 0;
    if (!bs || !bs->Read(declared)) {
        return false;
    }
    return ReadTextBytes(bs, declared, out, outSize);
}

template <class LengthType>
void WriteText(RakNet::BitStream* bs, const char* text, unsigned int limit) {
    if (!bs) {
        return;
    }
    // The complement of 0, cast back to the length type, is its largest value: 255 for uint8_t and
    // 65535 for uint16_t. The cast is needed because the narrow types are promoted to int before
    // the complement is taken.
    const unsigned int nFieldMax = static_cast<LengthType>(~LengthType(0));
    unsigned int n = TextLength(text, limit < nFieldMax ? limit : nFieldMax);
    // The length is written even when it is 0, so a null or empty text still takes up its field
    // and the reader stays in step.
    bs->Write(static_cast<LengthType>(n));
    if (n > 0) {
        bs->Write(text, n);
    }
}

}  // namespace

void WriteBlock(RakNet::BitStream* bs, const void* block, unsigned int size) {
    if (!bs || !block || size == 0 || size > MAX_BLOCK) {
        return;
    }
    // The size check above keeps the copy inside this fixed buffer. Bytes 01 02 03 04 leave as 04
    // 03 02 01, so the last member of a structure travels first, and any padding travels along
    // with the members.
    unsigned char image[MAX_BLOCK];
    const unsigned char* p = static_cast<const unsigned char*>(block);
    for (unsigned int i = 0; i < size; i++) {
        image[i] = p[size - 1 - i];
    }
    bs->Write(reinterpret_cast<const char*>(image), size);
}

bool ReadBlock(RakNet::BitStream* bs, void* block, unsigned int size) {
    if (!bs || !block || size == 0 || size > MAX_BLOCK) {
        return false;
    }
    // Read into a local image first, so that a failed read leaves the caller's block as it was.
    unsigned char image[MAX_BLOCK];
    if (!bs->Read(reinterpret_cast<char*>(image), size)) {
        return false;
    }
    unsigned char* p = static_cast<unsigned char*>(block);
    for (unsigned int i = 0; i < size; i++) {
        p[i] = image[size - 1 - i];
    }
    return true;
}

void WriteBytes(RakNet::BitStream* bs, const void* data, unsigned int size) {
    if (bs && data && size > 0) {
        bs->Write(static_cast<const char*>(data), size);
    }
}

bool ReadBytes(RakNet::BitStream* bs, void* data, unsigned int size) {
    if (!bs || !data) {
        return false;
    }
    // Zero bytes count as read without touching the stream, though a null data pointer has failed
    // already.
    return size == 0 || bs->Read(static_cast<char*>(data), size);
}

void WriteText8(RakNet::BitStream* bs, const char* text, unsigned int limit) {
    WriteText<uint8_t>(bs, text, limit);
}

void WriteText16(RakNet::BitStream* bs, const char* text, unsigned int limit) {
    WriteText<uint16_t>(bs, text, limit);
}

void WriteText32(RakNet::BitStream* bs, const char* text, unsigned int limit) {
    WriteText<uint32_t>(bs, text, limit);
}

bool ReadText8(RakNet::BitStream* bs, char* out, unsigned int outSize) {
    return ReadText<uint8_t>(bs, out, outSize);
}

bool ReadText16(RakNet::BitStream* bs, char* out, unsigned int outSize) {
    return ReadText<uint16_t>(bs, out, outSize);
}

bool ReadText32(RakNet::BitStream* bs, char* out, unsigned int outSize) {
    return ReadText<uint32_t>(bs, out, outSize);
}
