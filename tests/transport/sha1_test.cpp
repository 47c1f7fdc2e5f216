/*
 * Checks the SHA-1 class against fixed digests, with text fed whole and byte by byte, and checks
 * its hex output in a full and a short buffer. A digest takes Reset, any number of Update calls
 * and then Final; only after that is it fetched, in binary or as hex. HexOfText wraps that
 * sequence.
 */
#include "transport/sha1.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string HexOfText(const std::string& text) {
    RakNet::CSHA1 sha;
    sha.Reset();
    sha.Update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    sha.Final();
    char hex[41];
    sha.ReportHash(hex, sizeof(hex));
    return hex;
}

TEST(Sha1, KnownDigests) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // The 56-byte text is a boundary case: its padding no longer fits the same 64-byte block (56 +
    // 1 + 8 = 65), so a second block is hashed.
    const std::vector<Case> cases = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexOfText(c.text), c.digest) << c.text.size();
    }
}

TEST(Sha1, PiecewiseUpdatesEqualOneUpdateAndResetStartsOver) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    RakNet::CSHA1 sha;
    sha.Update(reinterpret_cast<const unsigned char*>("junk"), 4);
    sha.Reset();
    for (char c : text) {
        sha.Update(reinterpret_cast<const unsigned char*>(&c), 1);
    }
    sha.Final();
    unsigned char digest[20];
    sha.GetHash(digest);
    char hex[41];
    RakNet::CSHA1::HexOf(digest, hex, sizeof(hex));
    EXPECT_STREQ(hex, "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
    EXPECT_EQ(HexOfText(text), hex);
}

TEST(Sha1, HexHelperNeverOverrunsASmallBuffer) {
    unsigned char digest[20];
    std::memset(digest, 0xAB, sizeof(digest));
    // Room for three hex pairs and a terminator, which HexOf must write itself because the buffer
    // is prefilled with 'x'.
    char small[7];
    std::memset(small, 'x', sizeof(small));
    RakNet::CSHA1::HexOf(digest, small, sizeof(small));
    EXPECT_STREQ(small, "ababab");
}

}  // namespace
