/*
 * Turns 256 byte weights into prefix codes and uses them to pack and unpack byte strings.
 * GenerateFromFrequencyTable, which the constructor runs on the built-in table, fills both the
 * child arrays of the tree and a per-byte table of codes. EncodeArray looks codes up in that
 * table, while DecodeArray walks the child arrays bit by bit, so two ends understand each other
 * only when both trees come from identical weights.
 */
#include "transport/huffman_encoding_tree.h"

#include <cstring>

namespace RakNet {

namespace {

const unsigned int kFileNameFrequencies[256] = {
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    722, 0,   0,    2,    0,    0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0,
    11084, 58,   63,   1,    0,    31,   0,   317,  64,   64,   44,  0,   695,  62,   980,  266,
    69,    67,   56,   7,    73,   3,    14,  2,    69,   1,    167, 9,   1,    2,    25,   94,
    0,     195,  139,  34,   96,   48,   103, 56,   125,  653,  21,  5,   23,   64,   85,   44,
    34,    7,    92,   76,   147,  12,   14,  57,   15,   39,   15,  1,   1,    1,    2,    3,
    0,     3611, 845,  1077, 1884, 5870, 841, 1057, 2501, 3212, 164, 531, 2019, 1330, 3056, 4037,
    848,   47,   2586, 2919, 4771, 1707, 535, 1106, 152,  1243, 100, 0,   2,    0,    10,   0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0,
    0,     0,    0,    0,    0,    0,    0,   0,    0,    0,    0,   0,   0,    0,    0,    0};

// Joining 256 leaves takes 255 merges, so inner nodes use indices 0 to 254 and a reference of 256
// or more can only be a leaf.
const int kLeafBase = 256;

}  // namespace

const unsigned int* HuffmanEncodingTree::FileNameFrequencies() {
    return kFileNameFrequencies;
}

HuffmanEncodingTree::HuffmanEncodingTree() {
    GenerateFromFrequencyTable(kFileNameFrequencies);
}

void HuffmanEncodingTree::GenerateFromFrequencyTable(const unsigned int frequency[256]) {
    // A list sorted by weight, of node references: leaves are kLeafBase +
    // byte, inner nodes their index in m_aLeft/m_aRight.
    int list[256];
    // 64 bits wide, so that the sum of 256 weights of 32 bits cannot overflow.
    uint64_t weight[256];
    int count = 0;
    auto insert = [&](int node, uint64_t w) {
        int at = 0;
        while (at < count && weight[at] < w) {
            ++at;
        }
        std::memmove(list + at + 1, list + at, sizeof(int) * (count - at));
        std::memmove(weight + at + 1, weight + at, sizeof(uint64_t) * (count - at));
        list[at] = node;
        weight[at] = w;
        ++count;
    };
    for (int b = 0; b < 256; ++b) {
        // A byte with no count still gets a leaf, so any input byte can be encoded.
        insert(kLeafBase + b, frequency[b] == 0 ? 1 : frequency[b]);
    }
    int inner = 0;
    // Each pass joins the two lightest nodes and puts their sum back in sorted order: weights 1,
    // 1, 3 become 2, 3 and then 5. The last node left is the root.
    while (count > 1) {
        int left = list[0];
        int right = list[1];
        uint64_t w = weight[0] + weight[1];
        count -= 2;
        std::memmove(list, list + 2, sizeof(int) * count);
        std::memmove(weight, weight + 2, sizeof(uint64_t) * count);
        m_aLeft[inner] = static_cast<int16_t>(left);
        m_aRight[inner] = static_cast<int16_t>(right);
        insert(inner, w);
        ++inner;
    }
    m_nRoot = static_cast<int16_t>(list[0]);
    // Codes by walking the tree; depth stays below 32 for 256 leaves with
    // these weights (the longest code is 16 bits).
    struct Step {
        int node;
        uint32_t bits;
        unsigned int length;
    };
    // Popping an inner node pushes two children, a net growth of one entry per level, so the depth
    // of the tree bounds the stack.
    Step stack[512];
    int top = 0;
    stack[top++] = {m_nRoot, 0, 0};
    while (top > 0) {
        Step s = stack[--top];
        if (s.node >= kLeafBase) {
            m_aCodes[s.node - kLeafBase] = s.bits;
            m_aCodeLengths[s.node - kLeafBase] = static_cast<uint8_t>(s.length);
            continue;
        }
        // Left adds a 0 bit and right a 1 bit: below code 10 come 100 and 101. DecodeArray must
        // follow the same convention.
        stack[top++] = {m_aLeft[s.node], s.bits << 1, s.length + 1};
        stack[top++] = {m_aRight[s.node], (s.bits << 1) | 1u, s.length + 1};
    }
}

void HuffmanEncodingTree::EncodeArray(const unsigned char* input, size_t sizeInBytes,
                                      BitStream* output) const {
    BitSize_t start = output->GetNumberOfBitsUsed();
    for (size_t i = 0; i < sizeInBytes; ++i) {
        unsigned int length = m_aCodeLengths[input[i]];
        // Code bits moved to the top, most significant first.
        uint32_t bits = m_aCodes[input[i]] << (32 - length);
        // A 3-bit code 101 becomes 0xA0000000 after the shift, so the first image byte is 0xA0 and
        // WriteBits takes its top 3 bits.
        unsigned char image[4] = {
            static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
            static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
        output->WriteBits(image, length, false);
    }
    // Counted from start, not from the stream's own byte boundary: 13 code bits give used = 5 and
    // 3 bits of padding.
    unsigned int used = (output->GetNumberOfBitsUsed() - start) & 7;
    if (used != 0) {
        // At most 7 bits are taken, which stays short of a leaf as long as the code of 0x00 has 8
        // bits or more.
        uint32_t pad = m_aCodes[0] << (32 - m_aCodeLengths[0]);
        unsigned char image[1] = {static_cast<unsigned char>(pad >> 24)};
        output->WriteBits(image, 8 - used, false);
    }
}

size_t HuffmanEncodingTree::DecodeArray(BitStream* input, BitSize_t sizeInBits,
                                        size_t maxCharsToWrite, unsigned char* output) const {
    size_t written = 0;
    int node = m_nRoot;
    for (BitSize_t i = 0; i < sizeInBits; ++i) {
        if (input->GetNumberOfUnreadBits() == 0) {
            break;
        }
        node = input->ReadBit() ? m_aRight[node] : m_aLeft[node];
        if (node >= kLeafBase) {
            // Once output is full, decoding goes on without storing, so the stream still ends up
            // behind the whole encoded string.
            if (written < maxCharsToWrite) {
                output[written++] = static_cast<unsigned char>(node - kLeafBase);
            }
            node = m_nRoot;
        }
    }
    // A code left unfinished at the end, such as the padding, produces no byte.
    return written;
}

}  // namespace RakNet
