/*
 * Add looks a part's message up by id, lets Start open it on the first part, and appends the
 * payload to one growing buffer with its offset noted. The part that completes the count triggers
 * Rebuild into m_vMessage, then Forget. Every charge to m_nBytes is also kept in the assembly's
 * own charged, so Forget can return exactly that sum.
 */
#include "transport/split_assembler.h"

#include <algorithm>
#include <cstring>

#include "transport/reliability_wire.h"

namespace RakNet {

namespace {

const uint32_t kMissing = 0xFFFFFFFFu;
// At this cap a message has at most 2^28 bytes, so its length of 2^31 bits still fits a uint32_t.
const uint32_t kMaxBytesLimit = 256u << 20;

}  // namespace

SplitAssembler::Result SplitAssembler::Add(uint32_t count, uint16_t id, uint32_t index,
                                           const unsigned char* payload, uint32_t bitLength) {
    if (count > kMaxSplitCount)
        return Result::Dropped;
    auto it = std::find_if(m_vAssemblies.begin(), m_vAssemblies.end(),
                           [&](const Assembly& a) { return a.id == id; });
    Assembly* a = it != m_vAssemblies.end() ? &*it : Start(count, id);
    if (!a)
        return Result::Dropped;
    if (a->count != count)
        return Result::CountMismatch;
    if (a->partOffset[index] != kMissing)
        return Result::Incomplete;  // unreliable duplicate part
    uint32_t bytes = BytesOf(bitLength);
    // The sum is taken in 64 bits so that it cannot wrap past the cap.
    if (m_nBytes + uint64_t(bytes) > m_nMaxBytes) {
        // This message can no longer complete; free what it holds.
        Forget(*a);
        return Result::Dropped;
    }
    // The offset must be taken before the insert below, which moves the end of the buffer.
    a->partOffset[index] = uint32_t(a->bytes.size());
    a->partBytes[index] = bytes;
    a->bytes.insert(a->bytes.end(), payload, payload + bytes);
    a->charged += bytes;
    m_nBytes += bytes;
    if (index + 1 == a->count)
        a->lastPartBits = bitLength;
    if (++a->received < a->count)
        return Result::Incomplete;
    Rebuild(*a);
    Forget(*a);
    return Result::Complete;
}

// A new message's part tables, or null when the caps leave no room for it.
SplitAssembler::Assembly* SplitAssembler::Start(uint32_t count, uint16_t id) {
    // Two uint32_t table entries per part, charged before any payload arrives.
    uint32_t tableBytes = count * 8;
    if (m_vAssemblies.size() >= kMaxSplitsInProgress ||
        m_nBytes + uint64_t(tableBytes) > m_nMaxBytes)
        return nullptr;
    m_vAssemblies.emplace_back();
    Assembly& a = m_vAssemblies.back();
    a.id = id;
    a.count = count;
    a.partOffset.assign(count, kMissing);
    a.partBytes.assign(count, 0);
    a.charged = tableBytes;
    m_nBytes += tableBytes;
    return &a;
}

// Places the parts by index, whatever order they came in.
void SplitAssembler::Rebuild(const Assembly& a) {
    m_vMessage.resize(a.bytes.size());
    size_t at = 0;
    for (uint32_t i = 0; i < a.count; ++i) {
        std::memcpy(m_vMessage.data() + at, a.bytes.data() + a.partOffset[i], a.partBytes[i]);
        at += a.partBytes[i];
    }
    // Only the last part may end inside a byte: parts of 100 and 3 bytes, the last with 20 bits,
    // give 100 * 8 + 20 = 820 bits.
    m_nMessageBits = uint32_t((at - a.partBytes[a.count - 1]) * 8 + a.lastPartBits);
}

// Fills the gap with the last assembly instead of shifting the rest, so the order changes and `a`
// must not be used afterwards.
void SplitAssembler::Forget(Assembly& a) {
    m_nBytes -= a.charged;
    a = std::move(m_vAssemblies.back());
    m_vAssemblies.pop_back();
}

void SplitAssembler::SetMaxBytes(uint32_t bytes) {
    m_nMaxBytes = std::min(bytes, kMaxBytesLimit);
}

void SplitAssembler::Reset() {
    std::vector<Assembly>().swap(m_vAssemblies);
    ReleaseMessage();
    m_nMessageBits = 0;
    m_nBytes = 0;
}

size_t SplitAssembler::GetBufferBytes() const {
    size_t bytes = m_vAssemblies.capacity() * sizeof(Assembly) + m_vMessage.capacity();
    for (const Assembly& a : m_vAssemblies)
        bytes += a.bytes.capacity() + (a.partOffset.capacity() + a.partBytes.capacity()) * 4;
    return bytes;
}

}  // namespace RakNet
