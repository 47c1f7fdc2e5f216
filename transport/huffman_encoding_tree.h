// The fixed Huffman code of file names in file pushes. Both ends build it
// from the same frequency table of English text, so the codes never travel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/bit_stream.h"

namespace RakNet {

class HuffmanEncodingTree {
public:
    HuffmanEncodingTree();

    // Rebuilds the code from 256 weights (0 counts as 1). Ties keep byte
    // order: a node goes before the first node of equal or greater weight.
    void GenerateFromFrequencyTable(const unsigned int frequency[256]);
    // The table the file-name code is built from.
    static const unsigned int* FileNameFrequencies();

    // Appends the codes of the bytes, then pads to a whole number of bytes
    // (counted from the first code bit) with the start of the code of 0x00,
    // which never completes a code.
    void EncodeArray(const unsigned char* input, size_t sizeInBytes, BitStream* output) const;
    // Walks exactly sizeInBits bits of input (fewer if the stream ends) and
    // stores at most maxCharsToWrite decoded bytes; answers how many.
    size_t DecodeArray(BitStream* input, BitSize_t sizeInBits, size_t maxCharsToWrite,
                       unsigned char* output) const;

    // The code of one byte: its bits from the first one down, and its length.
    uint32_t GetCodeBits(unsigned char value) const { return m_aCodes[value]; }
    unsigned int GetCodeLength(unsigned char value) const { return m_aCodeLengths[value]; }

private:
    static const int kNodes = 511;
    // Children of inner node i; leaves are 256 + byte value.
    int16_t m_aLeft[kNodes];
    int16_t m_aRight[kNodes];
    int16_t m_nRoot;
    uint32_t m_aCodes[256];
    uint8_t m_aCodeLengths[256];
};

}  // namespace RakNet
