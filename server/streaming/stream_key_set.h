#pragma once

#include <cstdint>
#include <set>

// Message 219 carries at most this many keys.
const int32_t STREAM_KEYS_PER_MESSAGE = 10;
// The payload after the message id: op and count, then eight bytes per key.
const uint32_t STREAM_KEY_MESSAGE_MAX_LENGTH = 2 + 8 * STREAM_KEYS_PER_MESSAGE;

enum StreamKeyOp : uint8_t {
    STREAM_KEY_OP_ADD = 0,
    STREAM_KEY_OP_REMOVE = 1,
};

// Receives the payload of one message 219; the streamer decides where it goes.
typedef void (*StreamKeyMessageSink)(const uint8_t* pData, uint32_t nLength, void* pContext);

// The server-wide set of 64-bit stream keys that plugins add and remove and
// that every client mirrors. The server gives the keys no meaning; it keeps
// them unique and in ascending order so that batches are reproducible.
class StreamKeySet {
public:
    static uint64_t MakeKey(uint16_t a, uint16_t b, uint16_t c, uint16_t d);

    // Each answers whether the set changed.
    bool Add(uint64_t nKey);
    bool Remove(uint64_t nKey);
    void Clear() { m_Keys.clear(); }

    bool Contains(uint64_t nKey) const { return m_Keys.count(nKey) != 0; }
    int32_t GetCount() const { return static_cast<int32_t>(m_Keys.size()); }

    // Every key in ascending order, STREAM_KEYS_PER_MESSAGE to a message;
    // an empty set produces no message.
    void WriteBatches(uint8_t nOp, StreamKeyMessageSink pfnSink, void* pContext) const;

private:
    std::set<uint64_t> m_Keys;
};

// Writes the payload of message 219 (op, count, then each key most
// significant byte first) into pBuffer, which holds
// STREAM_KEY_MESSAGE_MAX_LENGTH bytes; answers the length written. nCount is
// 1 to STREAM_KEYS_PER_MESSAGE. The id goes first on the way out.
uint32_t WriteStreamKeySetUpdate(uint8_t* pBuffer, uint8_t nOp, const uint64_t* pKeys,
                                 int32_t nCount);
