/*
 * Computes SHA-1 digests with one reusable libcrypto context, where m_bRunning tells whether a
 * digest is open, so that Update and Final can open one on demand and Final can leave its result
 * for the readers.
 */
#include "transport/sha1.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

namespace RakNet {

namespace {

EVP_MD_CTX* Ctx(void* p) {
    return static_cast<EVP_MD_CTX*>(p);
}

}  // namespace

CSHA1::CSHA1() : m_pContext(EVP_MD_CTX_new()), m_bRunning(false) {
    std::memset(m_aDigest, 0, sizeof(m_aDigest));
    Reset();
}

CSHA1::~CSHA1() {
    EVP_MD_CTX_free(Ctx(m_pContext));
}

void CSHA1::Reset() {
    m_bRunning =
        m_pContext != nullptr && EVP_DigestInit_ex(Ctx(m_pContext), EVP_sha1(), nullptr) == 1;
}

void CSHA1::Update(const unsigned char* data, size_t length) {
    if (!m_bRunning) {
        Reset();
    }
    if (m_bRunning && data != nullptr && length > 0) {
        EVP_DigestUpdate(Ctx(m_pContext), data, length);
    }
}

void CSHA1::Final() {
    if (!m_bRunning) {
        Reset();
    }
    unsigned int size = 0;
    // A failed start or finish leaves the digest all zero, which is the only sign of failure a
    // caller gets.
    if (!m_bRunning || EVP_DigestFinal_ex(Ctx(m_pContext), m_aDigest, &size) != 1 ||
        size != kDigestBytes) {
        std::memset(m_aDigest, 0, sizeof(m_aDigest));
    }
    // The next Update therefore starts afresh instead of extending a finished digest.
    m_bRunning = false;
}

void CSHA1::GetHash(unsigned char out[kDigestBytes]) const {
    std::memcpy(out, m_aDigest, kDigestBytes);
}

void CSHA1::ReportHash(char* out, size_t outSize) const {
    HexOf(m_aDigest, out, outSize);
}

void CSHA1::HexOf(const unsigned char digest[kDigestBytes], char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) {
        return;
    }
    static const char kDigits[] = "0123456789abcdef";
    size_t n = 0;
    // Room for the terminator is kept: 41 bytes take all 40 digits, 4 bytes take one pair.
    for (unsigned int i = 0; i < kDigestBytes && n + 2 < outSize; ++i) {
        out[n++] = kDigits[digest[i] >> 4];
        out[n++] = kDigits[digest[i] & 0x0F];
    }
    out[n] = '\0';
}

}  // namespace RakNet
