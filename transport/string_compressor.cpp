/*
 * Writes a text as a bit count followed by its Huffman code, and reads it back within the caller's
 * buffer. Both directions use the same const tree, so the single shared instance needs no lock
 * once built.
 */
#include "transport/string_compressor.h"

#include <cstring>

namespace RakNet {

const StringCompressor* StringCompressor::Instance() {
    static const StringCompressor instance;
    return &instance;
}

void StringCompressor::EncodeString(const char* input, int maxCharsToWrite, BitStream* output,
                                    uint8_t /*languageId*/) const {
    if (input == nullptr || maxCharsToWrite <= 0) {
        output->WriteCompressed(static_cast<uint32_t>(0));
        return;
    }
    size_t length = std::strlen(input);
    size_t limit = static_cast<size_t>(maxCharsToWrite);
    // Keeps room for the terminator: with maxCharsToWrite 5, "hello" is cut to 4 bytes and "four"
    // stays whole.
    size_t chars = length < limit ? length : limit - 1;
    // The code goes to a scratch stream first, because its bit count has to be written ahead of
    // it.
    BitStream code;
    m_Tree.EncodeArray(reinterpret_cast<const unsigned char*>(input), chars, &code);
    output->WriteCompressed(static_cast<uint32_t>(code.GetNumberOfBitsUsed()));
    output->WriteBits(code.GetData(), code.GetNumberOfBitsUsed(), false);
}

bool StringCompressor::DecodeString(char* output, int maxCharsToWrite, BitStream* input,
                                    uint8_t /*languageId*/) const {
    if (output == nullptr || maxCharsToWrite <= 0) {
        return false;
    }
    const BitSize_t start = input->GetReadOffset();
    uint32_t bits;
    if (!input->ReadCompressed(bits)) {
        return false;
    }
    // Checked before decoding, so that output stays untouched when the announced code is not all
    // there.
    if (bits > input->GetNumberOfUnreadBits()) {
        input->SetReadOffset(start);
        return false;
    }
    size_t written = m_Tree.DecodeArray(input, bits, static_cast<size_t>(maxCharsToWrite) - 1,
                                        reinterpret_cast<unsigned char*>(output));
    output[written] = '\0';
    return true;
}

}  // namespace RakNet
