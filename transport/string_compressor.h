// Texts in the Huffman form of file pushes: the number of code bits as a
// compressed u32, then the code bits, neither part aligned.
#pragma once

#include <cstdint>

#include "transport/bit_stream.h"
#include "transport/huffman_encoding_tree.h"

namespace RakNet {

class StringCompressor {
public:
    // The one coder of file names, built at the first call and never
    // changed afterwards, so that the push worker thread may share it.
    static const StringCompressor* Instance();

    // Encodes input, at most maxCharsToWrite - 1 bytes of it when it is
    // that long or longer. Only language 0 (the file-name table) exists.
    void EncodeString(const char* input, int maxCharsToWrite, BitStream* output,
                      uint8_t languageId = 0) const;
    // Decodes into output (always terminated, at most maxCharsToWrite - 1
    // bytes kept). False, with the read position unchanged, when the stream
    // holds fewer bits than announced.
    bool DecodeString(char* output, int maxCharsToWrite, BitStream* input,
                      uint8_t languageId = 0) const;

private:
    HuffmanEncodingTree m_Tree;
};

}  // namespace RakNet
