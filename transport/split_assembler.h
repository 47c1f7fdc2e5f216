// Reassembly of the split messages a connection receives. Parts are
// collected by split id, each stored by its index; when all are in, the
// message is rebuilt in index order, whatever order the parts came in. At
// most kMaxSplitsInProgress messages are unfinished at a time, of at most
// kMaxSplitCount parts each, and their part tables and parts take at most
// the byte cap: GetBytes() is the sum of what the unfinished messages are
// charged. A message that can no longer complete within the cap is
// forgotten at once.
//
// It owns no socket and no thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RakNet {

class SplitAssembler {
public:
    static constexpr uint32_t kMaxSplitCount = 65536;       // parts of one message
    static constexpr uint32_t kMaxSplitsInProgress = 1024;  // unfinished messages
    static constexpr uint32_t kDefaultMaxBytes = 8u << 20;

    enum class Result {
        Incomplete,     // kept (or an unreliable duplicate part, ignored)
        Complete,       // the whole message is in GetMessage()
        Dropped,        // refused by a cap
        CountMismatch,  // the part's count disagrees with its message's
    };

    SplitAssembler() : m_nMessageBits(0), m_nBytes(0), m_nMaxBytes(kDefaultMaxBytes) {}

    // Adds part `index` (below `count`) of message `id`.
    Result Add(uint32_t count, uint16_t id, uint32_t index, const unsigned char* payload,
               uint32_t bitLength);
    // The message the last Complete rebuilt; valid until the next Add.
    const unsigned char* GetMessage() const { return m_vMessage.data(); }
    uint32_t GetMessageBits() const { return m_nMessageBits; }

    // The byte cap, at most 256 MiB; it stays over Reset.
    void SetMaxBytes(uint32_t bytes);
    uint32_t GetBytes() const { return m_nBytes; }
    size_t GetCount() const { return m_vAssemblies.size(); }

    // Gives back the buffer of the last rebuilt message.
    void ReleaseMessage() { std::vector<unsigned char>().swap(m_vMessage); }
    void Reset();
    size_t GetBufferBytes() const;

private:
    struct Assembly {
        std::vector<uint32_t> partOffset;  // into bytes, kMissing while missing
        std::vector<uint32_t> partBytes;
        std::vector<unsigned char> bytes;  // parts in arrival order
        uint32_t count = 0;
        uint32_t received = 0;
        uint32_t lastPartBits = 0;
        uint32_t charged = 0;  // bytes counted against the cap
        uint16_t id = 0;
    };

    Assembly* Start(uint32_t count, uint16_t id);
    void Rebuild(const Assembly& a);
    void Forget(Assembly& a);

    std::vector<Assembly> m_vAssemblies;
    std::vector<unsigned char> m_vMessage;  // the last rebuilt message
    uint32_t m_nMessageBits;
    uint32_t m_nBytes;
    uint32_t m_nMaxBytes;
};

}  // namespace RakNet
