// SHA-1 digests of files and buffers (the content store names files by
// them). The hashing itself is libcrypto's.
#pragma once

#include <cstddef>

namespace RakNet {

class CSHA1 {
public:
    static const unsigned int kDigestBytes = 20;

    CSHA1();
    ~CSHA1();
    CSHA1(const CSHA1&) = delete;
    CSHA1& operator=(const CSHA1&) = delete;

    // Starts a new digest; Update and Final also start one when needed.
    void Reset();
    void Update(const unsigned char* data, size_t length);
    // Ends the digest; GetHash then gives it until the next Reset or Update.
    void Final();
    // The 20 bytes in standard order (all zero before the first Final).
    void GetHash(unsigned char out[kDigestBytes]) const;
    const unsigned char* GetHash() const { return m_aDigest; }
    // 40 lower-case hex digits and a terminator into out (at least 41 bytes).
    void ReportHash(char* out, size_t outSize) const;

    static void HexOf(const unsigned char digest[kDigestBytes], char* out, size_t outSize);

private:
    void* m_pContext;  // EVP_MD_CTX, kept opaque so users need no OpenSSL headers
    bool m_bRunning;
    unsigned char m_aDigest[kDigestBytes];
};

}  // namespace RakNet
