/*
 * Keeps a sorted set of 64-bit keys and packs it into payloads of bounded length. The caller's
 * sink receives each payload, so nothing is sent from here.
 */
#include "server/streaming/stream_key_set.h"

// The first argument takes the lowest 16 bits: 1, 2, 0, 0 gives 131073. Each part is widened
// before its shift, which would otherwise overrun an int.
uint64_t StreamKeySet::MakeKey(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    return static_cast<uint64_t>(a) | static_cast<uint64_t>(b) << 16 |
           static_cast<uint64_t>(c) << 32 | static_cast<uint64_t>(d) << 48;
}

bool StreamKeySet::Add(uint64_t nKey) {
    return m_Keys.insert(nKey).second;
}

bool StreamKeySet::Remove(uint64_t nKey) {
    return m_Keys.erase(nKey) != 0;
}

void StreamKeySet::WriteBatches(uint8_t nOp, StreamKeyMessageSink pfnSink, void* pContext) const {
    uint64_t anBatch[STREAM_KEYS_PER_MESSAGE];
    uint8_t abMessage[STREAM_KEY_MESSAGE_MAX_LENGTH];
    int32_t nInBatch = 0;
    for (uint64_t nKey : m_Keys) {
        anBatch[nInBatch++] = nKey;
        if (nInBatch == STREAM_KEYS_PER_MESSAGE) {
            // The next batch reuses this buffer, so the sink must use or copy the bytes before it
            // returns.
            pfnSink(abMessage, WriteStreamKeySetUpdate(abMessage, nOp, anBatch, nInBatch),
                    pContext);
            nInBatch = 0;
        }
    }
    // The remainder: 25 keys go out as 10, 10 and 5.
    if (nInBatch > 0) {
        pfnSink(abMessage, WriteStreamKeySetUpdate(abMessage, nOp, anBatch, nInBatch), pContext);
    }
}

uint32_t WriteStreamKeySetUpdate(uint8_t* pBuffer, uint8_t nOp, const uint64_t* pKeys,
                                 int32_t nCount) {
    uint32_t nLength = 0;
    pBuffer[nLength++] = nOp;
    pBuffer[nLength++] = static_cast<uint8_t>(nCount);
    for (int32_t i = 0; i < nCount; i++) {
        for (int32_t nShift = 56; nShift >= 0; nShift -= 8) {
            pBuffer[nLength++] = static_cast<uint8_t>(pKeys[i] >> nShift);
        }
    }
    return nLength;
}
