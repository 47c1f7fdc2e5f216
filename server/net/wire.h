#pragma once

// Field writers and readers every message uses, on the transport's bit
// stream: fields follow each other at bit granularity, integers and floats
// big-endian. A block is a fixed structure sent in one piece as its
// little-endian memory image reversed end to end. Readers leave a field that
// the payload does not hold whole at its initial value.

#include <cstdint>

#include "transport/bit_stream.h"

// Blocks.
void WriteBlock(RakNet::BitStream* bs, const void* block, unsigned int size);
bool ReadBlock(RakNet::BitStream* bs, void* block, unsigned int size);

template <class T>
void WriteBlock(RakNet::BitStream* bs, const T& block) {
    WriteBlock(bs, &block, sizeof(T));
}
template <class T>
bool ReadBlock(RakNet::BitStream* bs, T* block) {
    return ReadBlock(bs, block, sizeof(T));
}

// Raw byte arrays (digests): byte for byte, not reversed.
void WriteBytes(RakNet::BitStream* bs, const void* data, unsigned int size);
bool ReadBytes(RakNet::BitStream* bs, void* data, unsigned int size);

// Texts: a u8, u16 or u32 length and that many bytes, no terminator. A
// writer cuts the text to limit characters and to what its length field
// can count.
void WriteText8(RakNet::BitStream* bs, const char* text, unsigned int limit = 0xFF);
void WriteText16(RakNet::BitStream* bs, const char* text, unsigned int limit = 0xFFFF);
void WriteText32(RakNet::BitStream* bs, const char* text, unsigned int limit = 0xFFFFFFFFu);

// A reader clamps the received length to outSize - 1 and reads only that
// many bytes (the rest stay unread for the next field). out is always
// terminated: a length field or text that the payload does not hold whole
// reads as the empty text. Answers whether a whole text was read.
bool ReadText8(RakNet::BitStream* bs, char* out, unsigned int outSize);
bool ReadText16(RakNet::BitStream* bs, char* out, unsigned int outSize);
bool ReadText32(RakNet::BitStream* bs, char* out, unsigned int outSize);

// A number the payload holds whole; otherwise out keeps its value.
template <class T>
bool ReadField(RakNet::BitStream* bs, T* out) {
    T value = 0;
    if (!bs->Read(value)) {
        return false;
    }
    *out = value;
    return true;
}
