#include "transport/reliability_layer.h"

#include <algorithm>
#include <cstring>

namespace RakNet {

namespace {

const uint32_t kU24Mask = 0xFFFFFFu;
const uint32_t kU24Half = 0x800000u;
const uint32_t kMinMTU = 576;
const uint32_t kMaxDatagramGap = 50000;  // a larger jump is not from this peer
const uint32_t kMaxNaksPerGap = 1000;
const size_t kMaxPendingRanges = 8192;  // ACK or NAK ranges waiting to be written
const TimeUS kMaxRtoUS = 2000000;
const TimeUS kRtoSlackUS = 30000;
const TimeUS kSweepPeriodUS = 500000;
const uint32_t kMaxCwnd = 1u << 20;
const uint32_t kMaxKeptCapacity = 64u << 10;  // a reused record keeps at most this much
const uint32_t kMaxKeptDeliveryCapacity = 2u << 20;
const uint32_t kMaxReassemblyLimit = 256u << 20;

template <typename T>
void ReleaseVector(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

const unsigned char kHeaderValid = 0x80;
const unsigned char kHeaderAck = 0x40;
const unsigned char kHeaderNak = 0x20;
const unsigned char kHeaderHasBAndAS = 0x20;
const unsigned char kHeaderContinuous = 0x08;
const unsigned char kHeaderNeedsBAndAS = 0x04;

bool IsReliable(int r) {
    return r == RELIABLE || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED;
}
bool IsSequenced(int r) {
    return r == UNRELIABLE_SEQUENCED || r == RELIABLE_SEQUENCED;
}
bool HasOrdering(int r) {
    return r == UNRELIABLE_SEQUENCED || r == RELIABLE_ORDERED || r == RELIABLE_SEQUENCED;
}

// The receipt variants travel as their plain forms.
int WireReliability(int r) {
    switch (r) {
        case UNRELIABLE_WITH_ACK_RECEIPT:
            return UNRELIABLE;
        case RELIABLE_WITH_ACK_RECEIPT:
            return RELIABLE;
        case RELIABLE_ORDERED_WITH_ACK_RECEIPT:
            return RELIABLE_ORDERED;
        default:
            return r;
    }
}

uint32_t BytesOf(uint32_t bits) {
    return (bits + 7) / 8;
}

uint32_t ReadU24(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (uint32_t(p[2]) << 16);
}
uint32_t ReadU16BE(const unsigned char* p) {
    return (uint32_t(p[0]) << 8) | p[1];
}
uint32_t ReadU32BE(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
unsigned char* WriteU24(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    return p + 3;
}
unsigned char* WriteU16BE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
    return p + 2;
}
unsigned char* WriteU32BE(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
    return p + 4;
}

// Bytes a message header takes for a reliability and split flag.
uint32_t MessageHeaderBytes(int reliability, bool split) {
    uint32_t n = 3;
    if (IsReliable(reliability))
        n += 3;
    if (IsSequenced(reliability))
        n += 3;
    if (HasOrdering(reliability))
        n += 4;
    if (split)
        n += 10;
    return n;
}

// One message header and payload as read from a data datagram.
struct WireMessage {
    const unsigned char* payload = nullptr;
    uint32_t bits = 0;
    uint32_t reliableNumber = 0;
    uint32_t sequencingIndex = 0;
    uint32_t orderingIndex = 0;
    uint32_t splitCount = 0;
    uint32_t splitIndex = 0;
    uint16_t splitId = 0;
    uint8_t channel = 0;
    int reliability = 0;
    bool split = false;
};

// Reads the message at p and moves p past it; false (p unchanged) when the
// message is truncated or has a field no sender may write, which ends the
// datagram.
bool ParseMessage(const unsigned char*& p, const unsigned char* end, WireMessage& m) {
    m = WireMessage();
    m.reliability = WireReliability(p[0] >> 5);
    m.split = (p[0] & 0x10) != 0;
    m.bits = ReadU16BE(p + 1);
    uint32_t header = MessageHeaderBytes(m.reliability, m.split);
    uint32_t bytes = BytesOf(m.bits);
    if (m.bits == 0 || uint32_t(end - p) < header + bytes)
        return false;
    const unsigned char* q = p + 3;
    if (IsReliable(m.reliability)) {
        m.reliableNumber = ReadU24(q);
        q += 3;
    }
    if (IsSequenced(m.reliability)) {
        m.sequencingIndex = ReadU24(q);
        q += 3;
    }
    if (HasOrdering(m.reliability)) {
        m.orderingIndex = ReadU24(q);
        m.channel = q[3];
        q += 4;
    }
    if (m.split) {
        m.splitCount = ReadU32BE(q);
        m.splitId = static_cast<uint16_t>(ReadU16BE(q + 4));
        m.splitIndex = ReadU32BE(q + 6);
        q += 10;
    }
    if (m.channel >= NUMBER_OF_ORDERED_STREAMS || (m.split && m.splitIndex >= m.splitCount))
        return false;
    m.payload = q;
    p = q + bytes;
    return true;
}

}  // namespace

ReliabilityLayer::ReliabilityLayer()
    : m_nMTU(kMinMTU),
      m_nTimeoutUS(kDefaultTimeoutUS),
      m_nUnreliableTimeoutUS(kUnreliableTimeoutUS),
      m_nMaxReassemblyBytes(kDefaultMaxReassemblyBytes) {
    // The tables start empty here; Reset then clears only what was used,
    // so that closing and reopening a connection costs little.
    m_vHistory.resize(kHistorySize);
    m_nHistoryUsed = 0;
    m_vReceivedBits.resize(kReliableHoleWindow / 64);
    m_nReceivedBitsSet = 0;
    std::fill(std::begin(m_aResendSlots), std::end(m_aResendSlots), kNone);
    m_nResendHead = m_nResendTail = kNone;
    Reset(0);
}

ReliabilityLayer::~ReliabilityLayer() = default;

void ReliabilityLayer::Reset(TimeUS now) {
    // Every taken resend slot belongs to a record on the resend list.
    for (uint32_t index = m_nResendHead; index != kNone; index = m_vPool[index].next)
        m_aResendSlots[m_vPool[index].reliableNumber % kResendWindow] = kNone;
    // What a busy or unlucky connection grew is given back rather than
    // kept for the next one: kept, each slot would hold the most any of its
    // connections ever needed, and a server's memory would creep up with
    // every bad link it has seen.
    ReleaseVector(m_vPool);
    ReleaseVector(m_vFreeList);
    for (Ring<Queued>& q : m_aQueues)
        q.Release();
    m_NakQueue.Release();
    m_nExpiredQueued = 0;
    for (uint64_t& w : m_aNextWeight)
        w = 0;
    m_nQueuedMessages = 0;
    m_nResendHead = m_nResendTail = kNone;
    m_nUnacked = 0;
    m_nUnackedBytes = 0;
    for (std::atomic<uint64_t>& bytes : m_aAcknowledgedBytes)
        bytes.store(0, std::memory_order_relaxed);
    m_nLastReliableSendUS = now;
    m_nLastSweepUS = now;
    // The entries used are those of the last m_nHistoryUsed datagrams.
    for (uint32_t k = 1; k <= m_nHistoryUsed; ++k) {
        SentDatagram& d = m_vHistory[(m_nNextDatagramNumber - k) % kHistorySize];
        d.used = false;
        ReleaseVector(d.reliableNumbers);
    }
    m_nHistoryUsed = 0;
    m_nNextDatagramNumber = 0;
    m_nNextReliableNumber = 0;
    m_nNextSplitId = 0;
    std::fill(std::begin(m_aOrderedWriteIndex), std::end(m_aOrderedWriteIndex), 0u);
    std::fill(std::begin(m_aSequencedWriteIndex), std::end(m_aSequencedWriteIndex), 0u);
    m_nDatagramLength = 0;
    m_nDatagramBudget = m_nMTU - kIpUdpOverhead - kDatagramHeaderReserve;
    m_pCurrent = nullptr;
    m_bFirstOfUpdate = true;
    m_bBacklogged = false;
    m_bHaveRtt = false;
    m_fSrttUS = m_fRttVarUS = 0;
    m_nLastRttUS = 0;
    m_nCwnd = 4 * (m_nMTU - kIpUdpOverhead);
    m_nSsthresh = kMaxCwnd;
    m_nLastCutUS = now;
    m_nLastReceiveUS = now;
    m_nExpectedDatagram = 0;
    ReleaseVector(m_aAckRanges);
    ReleaseVector(m_aNakRanges);
    m_nReliableBase = 0;
    if (m_nReceivedBitsSet > 0) {
        std::fill(m_vReceivedBits.begin(), m_vReceivedBits.end(), 0ull);
        m_nReceivedBitsSet = 0;
    }
    ReleaseVector(m_vSplits);
    m_nReassemblyBytes = 0;
    for (Channel& c : m_aChannels) {
        c.held.clear();
        c.expectedUnwrapped = 0;
        c.expectedOrdering = 0;
        c.nextSequencing = 0;
    }
    m_nHeldBytes = 0;
    m_bBroken = false;
    ReleaseVector(m_vDelivered);
    ReleaseVector(m_vDeliveredBytes);
    ReleaseVector(m_vScratch);
    m_nDeliveredRead = 0;
    m_Stats = ReliabilityStats();
}

size_t ReliabilityLayer::GetBufferBytes() const {
    size_t bytes = m_vPool.capacity() * sizeof(OutMessage) +
                   m_vFreeList.capacity() * sizeof(uint32_t) + m_NakQueue.CapacityBytes() +
                   m_vDelivered.capacity() * sizeof(Delivered) + m_vDeliveredBytes.capacity() +
                   m_vScratch.capacity() +
                   (m_aAckRanges.capacity() + m_aNakRanges.capacity()) * sizeof(Range) +
                   m_vSplits.capacity() * sizeof(SplitAssembly);
    for (const SplitAssembly& a : m_vSplits)
        bytes += a.bytes.capacity() + (a.partOffset.capacity() + a.partBytes.capacity()) * 4;
    for (const OutMessage& m : m_vPool)
        bytes += m.payload.capacity();
    for (const Ring<Queued>& q : m_aQueues)
        bytes += q.CapacityBytes();
    for (const SentDatagram& d : m_vHistory)
        bytes += d.reliableNumbers.capacity() * sizeof(uint32_t);
    return bytes;
}

uint64_t ReliabilityLayer::GetAcknowledgedBytes(uint8_t channel) const {
    if (channel >= NUMBER_OF_ORDERED_STREAMS)
        return 0;
    return m_aAcknowledgedBytes[channel].load(std::memory_order_relaxed);
}

void ReliabilityLayer::StartNumberingAt(uint32_t n) {
    n &= kU24Mask;
    m_nNextDatagramNumber = m_nNextReliableNumber = n;
    m_nExpectedDatagram = m_nReliableBase = n;
    for (uint32_t& index : m_aOrderedWriteIndex)
        index = n;
    for (Channel& c : m_aChannels)
        c.expectedOrdering = n;
}

void ReliabilityLayer::SetMTU(uint32_t mtu) {
    m_nMTU = std::min<uint32_t>(std::max<uint32_t>(mtu, kMinMTU), MAXIMUM_MTU_SIZE);
    m_nDatagramBudget = m_nMTU - kIpUdpOverhead - kDatagramHeaderReserve;
    m_nCwnd = std::max(m_nCwnd, 4 * (m_nMTU - kIpUdpOverhead));
}

void ReliabilityLayer::SetMaxReassemblyBytes(uint32_t bytes) {
    m_nMaxReassemblyBytes = std::min(bytes, kMaxReassemblyLimit);
}

TimeUS ReliabilityLayer::GetRetransmissionTimeoutUS() const {
    if (!m_bHaveRtt)
        return kMaxRtoUS;
    TimeUS rto = TimeUS(2 * m_fSrttUS + 4 * m_fRttVarUS) + kRtoSlackUS;
    return std::min(rto, kMaxRtoUS);
}

// ---------------------------------------------------------------------------
// Sending

uint32_t ReliabilityLayer::AllocMessage() {
    if (!m_vFreeList.empty()) {
        uint32_t index = m_vFreeList.back();
        m_vFreeList.pop_back();
        return index;
    }
    m_vPool.emplace_back();
    return uint32_t(m_vPool.size() - 1);
}

void ReliabilityLayer::FreeMessage(uint32_t index) {
    OutMessage& m = m_vPool[index];
    if (m.payload.capacity() > kMaxKeptCapacity)
        std::vector<unsigned char>().swap(m.payload);
    m.expired = false;
    m.nakPending = false;
    m.prev = m.next = kNone;
    m_vFreeList.push_back(index);
}

// Weighted fair queueing across priorities: each level's running weight
// grows faster the lower the priority, and the lightest queue head goes
// next, so lower priorities are slowed but never starved.
void ReliabilityLayer::Enqueue(uint32_t index, int priority) {
    if (m_nQueuedMessages == 0) {
        for (int p = 0; p < NUMBER_OF_PRIORITIES; ++p)
            m_aNextWeight[p] = (1ull << p) * p + p;
    }
    uint64_t weight = m_aNextWeight[priority];
    int head = NextPriority();
    if (head >= 0) {
        uint64_t headWeight = m_aQueues[head].Front().weight;
        if (weight < headWeight)
            weight = headWeight;
    }
    m_aNextWeight[priority] = weight + (1ull << priority) * (priority + 1) + priority;
    m_aQueues[priority].Push(Queued{index, weight});
    ++m_nQueuedMessages;
}

bool ReliabilityLayer::QueueOne(const unsigned char* data, uint32_t bitLength, int priority,
                                int reliability, uint8_t channel, uint32_t orderingIndex,
                                uint32_t sequencingIndex, bool split, uint32_t splitCount,
                                uint16_t splitId, uint32_t splitIndex, TimeUS now) {
    uint32_t index = AllocMessage();
    OutMessage& m = m_vPool[index];
    uint32_t bytes = BytesOf(bitLength);
    m.payload.assign(data, data + bytes);
    if (bitLength % 8)
        m.payload[bytes - 1] &= static_cast<unsigned char>(0xFF << (8 - bitLength % 8));
    m.queuedUS = now;
    m.nextResendUS = 0;
    m.bitLength = bitLength;
    m.reliableNumber = 0;
    m.orderingIndex = orderingIndex;
    m.sequencingIndex = sequencingIndex;
    m.splitCount = splitCount;
    m.splitIndex = splitIndex;
    m.splitId = splitId;
    m.reliability = static_cast<uint8_t>(reliability);
    m.channel = channel;
    m.split = split;
    m.expired = false;
    m.nakPending = false;
    m.prev = m.next = kNone;
    Enqueue(index, priority);
    return true;
}

bool ReliabilityLayer::Send(const unsigned char* data, uint32_t bitLength, PacketPriority priority,
                            PacketReliability reliability, uint8_t orderingChannel, TimeUS now) {
    if (!data || bitLength == 0 || orderingChannel >= NUMBER_OF_ORDERED_STREAMS)
        return false;
    if (priority < IMMEDIATE_PRIORITY || priority >= NUMBER_OF_PRIORITIES)
        return false;
    if (reliability < UNRELIABLE || reliability >= NUMBER_OF_RELIABILITIES)
        return false;
    int rel = WireReliability(reliability);
    uint32_t bytes = BytesOf(bitLength);
    uint32_t partSize = m_nMTU - kIpUdpOverhead - kDatagramHeaderReserve - kMaxMessageHeader;
    bool split = bytes > partSize;
    uint32_t count = split ? (bytes + partSize - 1) / partSize : 1;
    if (count > kMaxSplitCount)
        return false;
    if (split && rel == UNRELIABLE)
        rel = RELIABLE;
    if (split && rel == UNRELIABLE_SEQUENCED)
        rel = RELIABLE_SEQUENCED;

    uint8_t ch = HasOrdering(rel) ? orderingChannel : 0;
    uint32_t orderingIndex = 0;
    uint32_t sequencingIndex = 0;
    if (rel == RELIABLE_ORDERED) {
        orderingIndex = m_aOrderedWriteIndex[ch];
        m_aOrderedWriteIndex[ch] = (orderingIndex + 1) & kU24Mask;
        m_aSequencedWriteIndex[ch] = 0;
    } else if (IsSequenced(rel)) {
        orderingIndex = m_aOrderedWriteIndex[ch];
        sequencingIndex = m_aSequencedWriteIndex[ch];
        m_aSequencedWriteIndex[ch] = (sequencingIndex + 1) & kU24Mask;
    }
    if (IsReliable(rel))
        m_nLastReliableSendUS = now;

    if (!split) {
        return QueueOne(data, bitLength, priority, rel, ch, orderingIndex, sequencingIndex, false,
                        0, 0, 0, now);
    }
    uint16_t splitId = m_nNextSplitId++;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t partBits = (i + 1 < count) ? partSize * 8 : bitLength - i * partSize * 8;
        QueueOne(data + size_t(i) * partSize, partBits, priority, rel, ch, orderingIndex,
                 sequencingIndex, true, count, splitId, i, now);
    }
    return true;
}

uint32_t ReliabilityLayer::HeaderBytes(const OutMessage& m) const {
    return MessageHeaderBytes(m.reliability, m.split);
}

// Index of the priority whose queue head goes next, or -1; drops expired
// records found at the heads on the way.
int ReliabilityLayer::NextPriority() {
    int best = -1;
    uint64_t bestWeight = 0;
    for (int p = 0; p < NUMBER_OF_PRIORITIES; ++p) {
        Ring<Queued>& q = m_aQueues[p];
        while (m_nExpiredQueued > 0 && !q.Empty() && m_vPool[q.Front().index].expired) {
            FreeMessage(q.Front().index);
            q.Pop();
            --m_nExpiredQueued;
        }
        if (q.Empty())
            continue;
        uint64_t w = q.Front().weight;
        if (best < 0 || w < bestWeight) {
            best = p;
            bestWeight = w;
        }
    }
    return best;
}

void ReliabilityLayer::SweepExpired(TimeUS now) {
    m_nLastSweepUS = now;
    for (Ring<Queued>& q : m_aQueues) {
        for (size_t i = 0; i < q.Size(); ++i) {
            OutMessage& m = m_vPool[q.At(i).index];
            if (m.expired || IsReliable(m.reliability))
                continue;
            if (now > m.queuedUS && now - m.queuedUS > m_nUnreliableTimeoutUS) {
                m.expired = true;
                --m_nQueuedMessages;
                ++m_nExpiredQueued;
                ++m_Stats.unreliableExpired;
            }
        }
    }
}

void ReliabilityLayer::ResendListRemove(uint32_t index) {
    OutMessage& m = m_vPool[index];
    if (m.prev != kNone) {
        m_vPool[m.prev].next = m.next;
    } else {
        m_nResendHead = m.next;
    }
    if (m.next != kNone) {
        m_vPool[m.next].prev = m.prev;
    } else {
        m_nResendTail = m.prev;
    }
    m.prev = m.next = kNone;
}

void ReliabilityLayer::ResendListPushBack(uint32_t index) {
    OutMessage& m = m_vPool[index];
    m.next = kNone;
    m.prev = m_nResendTail;
    if (m_nResendTail != kNone) {
        m_vPool[m_nResendTail].next = index;
    } else {
        m_nResendHead = index;
    }
    m_nResendTail = index;
}

void ReliabilityLayer::BeginDatagram(TimeUS now) {
    m_nDatagramLength = 4;
    m_pCurrent = &m_vHistory[m_nNextDatagramNumber % kHistorySize];
    m_nHistoryUsed = std::min(m_nHistoryUsed + 1, kHistorySize);
    m_pCurrent->number = m_nNextDatagramNumber;
    m_pCurrent->sentUS = now;
    m_pCurrent->used = true;
    m_pCurrent->reliableNumbers.clear();
}

void ReliabilityLayer::FinishDatagram(DatagramSink& sink) {
    if (!m_pCurrent)
        return;
    bool continuous = !m_bFirstOfUpdate || m_bBacklogged;
    m_aDatagram[0] = kHeaderValid | kHeaderNeedsBAndAS | (continuous ? kHeaderContinuous : 0);
    WriteU24(m_aDatagram + 1, m_nNextDatagramNumber);
    m_nNextDatagramNumber = (m_nNextDatagramNumber + 1) & kU24Mask;
    m_bFirstOfUpdate = false;
    m_pCurrent = nullptr;
    ++m_Stats.datagramsSent;
    m_Stats.bytesSent += m_nDatagramLength;
    sink.SendDatagram(m_aDatagram, m_nDatagramLength);
}

bool ReliabilityLayer::AppendToDatagram(uint32_t index, DatagramSink& sink, TimeUS now) {
    const OutMessage& m = m_vPool[index];
    uint32_t bytes = BytesOf(m.bitLength);
    uint32_t size = HeaderBytes(m) + bytes;
    if (m_pCurrent && m_nDatagramLength - 4 + size > m_nDatagramBudget)
        FinishDatagram(sink);
    if (!m_pCurrent)
        BeginDatagram(now);
    if (m_nDatagramLength + size > sizeof(m_aDatagram))
        return false;  // cannot happen: split first

    unsigned char* p = m_aDatagram + m_nDatagramLength;
    *p++ = static_cast<unsigned char>((m.reliability << 5) | (m.split ? 0x10 : 0));
    p = WriteU16BE(p, m.bitLength);
    if (IsReliable(m.reliability)) {
        p = WriteU24(p, m.reliableNumber);
        m_pCurrent->reliableNumbers.push_back(m.reliableNumber);
    }
    if (IsSequenced(m.reliability))
        p = WriteU24(p, m.sequencingIndex);
    if (HasOrdering(m.reliability)) {
        p = WriteU24(p, m.orderingIndex);
        *p++ = m.channel;
    }
    if (m.split) {
        p = WriteU32BE(p, m.splitCount);
        p = WriteU16BE(p, m.splitId);
        p = WriteU32BE(p, m.splitIndex);
    }
    std::memcpy(p, m.payload.data(), bytes);
    m_nDatagramLength += size;
    return true;
}

// Sends a reliable message again and moves it to the back of the resend
// order. True when its previous transmission came after the last window
// cut, so its loss is news.
bool ReliabilityLayer::Resend(uint32_t index, TimeUS now, TimeUS rto, DatagramSink& sink) {
    OutMessage& m = m_vPool[index];
    ResendListRemove(index);
    ResendListPushBack(index);
    m.nextResendUS = now + rto;
    bool fresh = m.lastSendUS > m_nLastCutUS;
    m.lastSendUS = now;
    AppendToDatagram(index, sink, now);
    ++m_Stats.messagesResent;
    return fresh;
}

void ReliabilityLayer::SendResends(TimeUS now, DatagramSink& sink) {
    TimeUS rto = GetRetransmissionTimeoutUS();
    bool freshLoss = false;
    // Messages a NAK reported lost go first, in the order reported.
    while (!m_NakQueue.Empty()) {
        uint32_t index = m_NakQueue.Front();
        m_NakQueue.Pop();
        OutMessage& m = m_vPool[index];
        if (!m.nakPending)
            continue;
        m.nakPending = false;
        freshLoss |= Resend(index, now, rto, sink);
    }
    // Then those whose time-out passed, oldest transmission first.
    for (uint32_t n = m_nUnacked; n > 0 && m_nResendHead != kNone; --n) {
        uint32_t index = m_nResendHead;
        OutMessage& m = m_vPool[index];
        if (m.nextResendUS > now)
            break;
        freshLoss |= Resend(index, now, rto, sink);
    }
    // A loss shrinks the window once per window of data: losses of messages
    // sent before the last cut belong to the loss event already answered.
    if (freshLoss) {
        uint32_t floor = 4 * (m_nMTU - kIpUdpOverhead);
        m_nSsthresh = std::max(uint32_t(uint64_t(m_nCwnd) * 7 / 10), floor);
        m_nCwnd = m_nSsthresh;
        m_nLastCutUS = now;
    }
}

void ReliabilityLayer::SendNewData(TimeUS now, DatagramSink& sink) {
    TimeUS rto = GetRetransmissionTimeoutUS();
    uint64_t unreliableBytes = 0;
    for (;;) {
        int p = NextPriority();
        if (p < 0)
            break;
        uint32_t index = m_aQueues[p].Front().index;
        OutMessage& m = m_vPool[index];
        bool reliable = IsReliable(m.reliability);
        if (!reliable && now > m.queuedUS && now - m.queuedUS > m_nUnreliableTimeoutUS) {
            m_aQueues[p].Pop();
            --m_nQueuedMessages;
            ++m_Stats.unreliableExpired;
            FreeMessage(index);
            continue;
        }
        uint32_t size = HeaderBytes(m) + BytesOf(m.bitLength);
        uint64_t used = m_nUnackedBytes + unreliableBytes;
        if (used > 0 && used + size > m_nCwnd)
            break;
        if (reliable && m_aResendSlots[m_nNextReliableNumber % kResendWindow] != kNone)
            break;
        m_aQueues[p].Pop();
        --m_nQueuedMessages;
        ++m_Stats.messagesSent;
        if (!reliable) {
            AppendToDatagram(index, sink, now);
            unreliableBytes += size;
            FreeMessage(index);
            continue;
        }
        m.reliableNumber = m_nNextReliableNumber;
        m_nNextReliableNumber = (m_nNextReliableNumber + 1) & kU24Mask;
        m_aResendSlots[m.reliableNumber % kResendWindow] = index;
        ++m_nUnacked;
        m_nUnackedBytes += size;
        m.nextResendUS = now + rto;
        m.lastSendUS = now;
        ResendListPushBack(index);
        m_nLastReliableSendUS = now;
        AppendToDatagram(index, sink, now);
    }
}

void ReliabilityLayer::FlushRanges(std::vector<Range>& ranges, unsigned char headerByte,
                                   DatagramSink& sink, uint64_t& counter) {
    size_t next = 0;
    uint32_t limit = m_nMTU - kIpUdpOverhead - kDatagramHeaderReserve;
    while (next < ranges.size()) {
        unsigned char buffer[MAXIMUM_MTU_SIZE];
        buffer[0] = headerByte;
        unsigned char* p = buffer + 3;
        uint32_t count = 0;
        while (next < ranges.size() && count < 0xFFFF) {
            const Range& r = ranges[next];
            uint32_t need = r.min == r.max ? 4 : 7;
            if (uint32_t(p - buffer) + need > limit)
                break;
            *p++ = r.min == r.max ? 1 : 0;
            p = WriteU24(p, r.min);
            if (r.min != r.max)
                p = WriteU24(p, r.max);
            ++count;
            ++next;
        }
        WriteU16BE(buffer + 1, count);
        ++counter;
        ++m_Stats.datagramsSent;
        m_Stats.bytesSent += uint32_t(p - buffer);
        sink.SendDatagram(buffer, uint32_t(p - buffer));
    }
    ranges.clear();
}

void ReliabilityLayer::Update(TimeUS now, DatagramSink& sink) {
    m_bFirstOfUpdate = true;
    if (now > m_nLastSweepUS && now - m_nLastSweepUS >= kSweepPeriodUS) {
        SweepExpired(now);
    }
    FlushRanges(m_aAckRanges, kHeaderValid | kHeaderAck, sink, m_Stats.acksSent);
    FlushRanges(m_aNakRanges, kHeaderValid | kHeaderNak, sink, m_Stats.naksSent);
    SendResends(now, sink);
    SendNewData(now, sink);
    FinishDatagram(sink);
    m_bBacklogged = m_nQueuedMessages > 0;
}

bool ReliabilityLayer::IsDeadConnection(TimeUS now) const {
    if (m_bBroken)
        return true;
    return m_nUnacked > 0 && now > m_nLastReceiveUS && now - m_nLastReceiveUS > m_nTimeoutUS;
}

bool ReliabilityLayer::NeedsKeepAlive(TimeUS now) const {
    return m_nUnacked == 0 && now > m_nLastReliableSendUS &&
           now - m_nLastReliableSendUS > m_nTimeoutUS / 2;
}

// ---------------------------------------------------------------------------
// Receiving

void ReliabilityLayer::AddToRanges(std::vector<Range>& ranges, uint32_t number, size_t cap) {
    if (!ranges.empty()) {
        Range& last = ranges.back();
        if (number >= last.min && number <= last.max)
            return;
        if (uint64_t(last.max) + 1 == number) {
            last.max = number;
            return;
        }
    }
    // First range that ends at or just before the number.
    auto it = std::lower_bound(ranges.begin(), ranges.end(), number,
                               [](const Range& r, uint32_t n) { return uint64_t(r.max) + 1 < n; });
    if (it == ranges.end() || uint64_t(number) + 1 < it->min) {
        if (ranges.size() >= cap)
            return;
        ranges.insert(it, Range{number, number});
        return;
    }
    if (number >= it->min && number <= it->max)
        return;
    if (uint64_t(it->max) + 1 == number) {
        it->max = number;
        auto after = it + 1;
        if (after != ranges.end() && uint64_t(number) + 1 == after->min) {
            it->max = after->max;
            ranges.erase(after);
        }
        return;
    }
    it->min = number;  // number + 1 == it->min
}

template <typename F>
bool ReliabilityLayer::ForEachRangeNumber(const unsigned char* p, const unsigned char* end,
                                          F&& visit) {
    // Validate the whole list first: a bad range rejects the datagram.
    if (end - p < 2)
        return false;
    uint32_t count = ReadU16BE(p);
    const unsigned char* q = p + 2;
    for (uint32_t i = 0; i < count; ++i) {
        if (end - q < 4)
            return false;
        bool single = q[0] != 0;
        uint32_t min = ReadU24(q + 1);
        q += 4;
        if (!single) {
            if (end - q < 3)
                return false;
            if (ReadU24(q) < min)
                return false;
            q += 3;
        }
    }
    // Only numbers still in the history can match, and the examined total is
    // capped, so a range of 0..0xFFFFFF costs no more than a short one.
    uint32_t windowStart = (m_nNextDatagramNumber - kHistorySize) & kU24Mask;
    uint32_t budget = kMaxAckNumbersPerDatagram;
    q = p + 2;
    for (uint32_t i = 0; i < count && budget > 0; ++i) {
        bool single = q[0] != 0;
        uint32_t min = ReadU24(q + 1);
        uint32_t max = min;
        q += 4;
        if (!single) {
            max = ReadU24(q);
            q += 3;
        }
        if (max - min < kHistorySize) {
            for (uint32_t n = min;; ++n) {
                if (((n - windowStart) & kU24Mask) < kHistorySize)
                    visit(n);
                if (--budget == 0 || n == max)
                    break;
            }
        } else {
            for (uint32_t k = 0; k < kHistorySize && budget > 0; ++k, --budget) {
                uint32_t n = (windowStart + k) & kU24Mask;
                if (n >= min && n <= max)
                    visit(n);
            }
        }
    }
    return true;
}

void ReliabilityLayer::TakeRttSample(TimeUS sampleUS) {
    m_nLastRttUS = sampleUS;
    double sample = double(sampleUS);
    if (!m_bHaveRtt) {
        m_bHaveRtt = true;
        m_fSrttUS = sample;
        m_fRttVarUS = sample / 2;
        return;
    }
    double diff = sample - m_fSrttUS;
    m_fSrttUS += 0.05 * diff;
    m_fRttVarUS += 0.05 * ((diff < 0 ? -diff : diff) - m_fRttVarUS);
}

void ReliabilityLayer::AckDatagram(uint32_t number, TimeUS now) {
    SentDatagram& d = m_vHistory[number % kHistorySize];
    if (!d.used || d.number != number)
        return;
    d.used = false;
    TakeRttSample(now >= d.sentUS ? now - d.sentUS : 0);
    uint32_t ackedBytes = 0;
    for (uint32_t r : d.reliableNumbers) {
        uint32_t& slot = m_aResendSlots[r % kResendWindow];
        if (slot == kNone || m_vPool[slot].reliableNumber != r)
            continue;
        uint32_t index = slot;
        const OutMessage& m = m_vPool[index];
        uint32_t size = HeaderBytes(m) + BytesOf(m.bitLength);
        ackedBytes += size;
        m_nUnackedBytes -= size;
        if (HasOrdering(m.reliability)) {
            std::atomic<uint64_t>& channelBytes = m_aAcknowledgedBytes[m.channel];
            channelBytes.store(channelBytes.load(std::memory_order_relaxed) + BytesOf(m.bitLength),
                               std::memory_order_relaxed);
        }
        --m_nUnacked;
        slot = kNone;
        ResendListRemove(index);
        FreeMessage(index);
    }
    // The window grows only while it holds data back; an idle link keeps a
    // small window instead of earning a large burst. Past slow start it
    // grows by about two datagrams per round trip: random loss on a real
    // link (not only congestion) cuts it, and it must win that back.
    if (ackedBytes == 0 || !(m_bBacklogged || m_nQueuedMessages > 0))
        return;
    uint32_t grow =
        m_nCwnd < m_nSsthresh
            ? ackedBytes
            : std::max<uint32_t>(1, uint32_t(2 * uint64_t(m_nMTU) * ackedBytes / m_nCwnd));
    m_nCwnd = std::min(kMaxCwnd, m_nCwnd + grow);
}

void ReliabilityLayer::NakDatagram(uint32_t number, TimeUS /*now*/) {
    SentDatagram& d = m_vHistory[number % kHistorySize];
    if (!d.used || d.number != number)
        return;
    for (uint32_t r : d.reliableNumbers) {
        uint32_t slot = m_aResendSlots[r % kResendWindow];
        if (slot == kNone || m_vPool[slot].reliableNumber != r)
            continue;
        OutMessage& m = m_vPool[slot];
        if (m.nakPending)
            continue;
        m.nakPending = true;
        m_NakQueue.Push(slot);
    }
}

void ReliabilityLayer::HandleAck(const unsigned char* p, const unsigned char* end, TimeUS now) {
    if (!ForEachRangeNumber(p, end, [&](uint32_t n) { AckDatagram(n, now); })) {
        ++m_Stats.malformedDatagrams;
    }
}

void ReliabilityLayer::HandleNak(const unsigned char* p, const unsigned char* end, TimeUS now) {
    if (!ForEachRangeNumber(p, end, [&](uint32_t n) { NakDatagram(n, now); })) {
        ++m_Stats.malformedDatagrams;
    }
}

void ReliabilityLayer::HandleDatagram(const unsigned char* data, uint32_t length, TimeUS now) {
    if (!data || length == 0)
        return;
    if (m_nDeliveredRead == m_vDelivered.size()) {
        m_vDelivered.clear();
        m_vDeliveredBytes.clear();
        m_nDeliveredRead = 0;
        // A large reassembled message should not pin its size per connection.
        if (m_vDeliveredBytes.capacity() > kMaxKeptDeliveryCapacity) {
            std::vector<unsigned char>().swap(m_vDeliveredBytes);
            std::vector<unsigned char>().swap(m_vScratch);
        }
    }
    ++m_Stats.datagramsReceived;
    m_Stats.bytesReceived += length;
    if (length > 2)
        m_nLastReceiveUS = now;
    const unsigned char* end = data + length;
    unsigned char header = data[0];
    if (!(header & kHeaderValid))
        return;
    if (header & kHeaderAck) {
        const unsigned char* p = data + 1;
        if (header & kHeaderHasBAndAS) {
            if (length < 5) {
                ++m_Stats.malformedDatagrams;
                return;
            }
            p += 4;
        }
        HandleAck(p, end, now);
    } else if (header & kHeaderNak) {
        HandleNak(data + 1, end, now);
    } else {
        HandleData(data, end);
    }
}

// Gap detection and acknowledgement of a data datagram's number; false when
// the jump is too large to come from this peer (then it is not acknowledged).
bool ReliabilityLayer::NoteDatagramNumber(uint32_t number) {
    uint32_t gap = (number - m_nExpectedDatagram) & kU24Mask;
    if (gap != 0 && gap < kU24Half) {
        if (gap > kMaxDatagramGap)
            return false;
        uint32_t missing = std::min(gap, kMaxNaksPerGap);
        uint32_t first = (number - missing) & kU24Mask;
        bool beyondLast = m_aNakRanges.empty() || first > uint64_t(m_aNakRanges.back().max) + 1;
        if (first < number && beyondLast) {
            // The usual case, one new block after the last: add it whole.
            if (m_aNakRanges.size() < kMaxPendingRanges)
                m_aNakRanges.push_back(Range{first, number - 1});
        } else {
            for (uint32_t k = missing; k > 0; --k) {
                AddToRanges(m_aNakRanges, (number - k) & kU24Mask, kMaxPendingRanges);
            }
        }
    }
    if (gap < kU24Half)
        m_nExpectedDatagram = (number + 1) & kU24Mask;
    AddToRanges(m_aAckRanges, number, kMaxPendingRanges);
    return true;
}

void ReliabilityLayer::HandleData(const unsigned char* data, const unsigned char* end) {
    if (end - data < 4) {
        ++m_Stats.malformedDatagrams;
        return;
    }
    if (!NoteDatagramNumber(ReadU24(data + 1)))
        return;
    const unsigned char* p = data + 4;
    WireMessage m;
    // Fewer than 4 bytes left cannot hold a message; they are ignored.
    while (end - p >= 4) {
        if (!ParseMessage(p, end, m)) {
            ++m_Stats.malformedDatagrams;
            return;
        }
        if (IsReliable(m.reliability) && !AcceptReliableNumber(m.reliableNumber))
            continue;
        if (m.split) {
            HandleSplitPart(m.reliability, m.orderingIndex, m.sequencingIndex, m.channel,
                            m.splitCount, m.splitId, m.splitIndex, m.payload, m.bits);
        } else {
            HandleMessage(m.reliability, m.orderingIndex, m.sequencingIndex, m.channel, m.payload,
                          m.bits);
        }
    }
}

// Duplicate filter over reliable numbers: a bitmap of the numbers above the
// lowest missing one. Numbers further ahead than the bitmap reaches cannot
// come from a sender that keeps its in-flight window, and are dropped.
bool ReliabilityLayer::AcceptReliableNumber(uint32_t number) {
    uint32_t d = (number - m_nReliableBase) & kU24Mask;
    if (d >= kU24Half) {
        ++m_Stats.duplicatesDropped;
        return false;
    }
    if (d >= kReliableHoleWindow) {
        CapDrop(RELIABLE);
        return false;
    }
    uint32_t bit = number % kReliableHoleWindow;
    uint64_t mask = 1ull << (bit % 64);
    if (d == 0) {
        m_nReliableBase = (m_nReliableBase + 1) & kU24Mask;
        for (;;) {
            uint32_t b = m_nReliableBase % kReliableHoleWindow;
            uint64_t& word = m_vReceivedBits[b / 64];
            uint64_t m = 1ull << (b % 64);
            if (!(word & m))
                break;
            word &= ~m;
            --m_nReceivedBitsSet;
            m_nReliableBase = (m_nReliableBase + 1) & kU24Mask;
        }
        return true;
    }
    uint64_t& word = m_vReceivedBits[bit / 64];
    if (word & mask) {
        ++m_Stats.duplicatesDropped;
        return false;
    }
    word |= mask;
    ++m_nReceivedBitsSet;
    return true;
}

void ReliabilityLayer::HandleMessage(int reliability, uint32_t orderingIndex,
                                     uint32_t sequencingIndex, uint8_t channel,
                                     const unsigned char* payload, uint32_t bitLength) {
    if (HasOrdering(reliability)) {
        HandleOrdered(reliability, orderingIndex, sequencingIndex, channel, payload, bitLength);
    } else {
        Deliver(payload, bitLength);
    }
}

void ReliabilityLayer::HandleSplitPart(int reliability, uint32_t orderingIndex,
                                       uint32_t sequencingIndex, uint8_t channel,
                                       uint32_t splitCount, uint16_t splitId, uint32_t splitIndex,
                                       const unsigned char* payload, uint32_t bitLength) {
    if (splitCount > kMaxSplitCount) {
        CapDrop(reliability);
        return;
    }
    auto it = std::find_if(m_vSplits.begin(), m_vSplits.end(),
                           [&](const SplitAssembly& a) { return a.id == splitId; });
    if (it == m_vSplits.end()) {
        uint32_t tableBytes = splitCount * 8;
        if (m_vSplits.size() >= kMaxSplitsInProgress ||
            m_nReassemblyBytes + uint64_t(tableBytes) > m_nMaxReassemblyBytes) {
            CapDrop(reliability);
            return;
        }
        m_vSplits.emplace_back();
        it = m_vSplits.end() - 1;
        it->id = splitId;
        it->count = splitCount;
        it->partOffset.assign(splitCount, kNone);
        it->partBytes.assign(splitCount, 0);
        it->charged = tableBytes;
        m_nReassemblyBytes += tableBytes;
    }
    SplitAssembly& a = *it;
    if (a.count != splitCount) {
        ++m_Stats.malformedDatagrams;
        if (IsReliable(reliability))
            m_bBroken = true;
        return;
    }
    if (a.partOffset[splitIndex] != kNone)
        return;  // unreliable duplicate part
    uint32_t bytes = BytesOf(bitLength);
    if (m_nReassemblyBytes + uint64_t(bytes) > m_nMaxReassemblyBytes) {
        // This message can no longer complete; free what it holds.
        CapDrop(reliability);
        m_nReassemblyBytes -= a.charged;
        *it = std::move(m_vSplits.back());
        m_vSplits.pop_back();
        return;
    }
    a.partOffset[splitIndex] = uint32_t(a.bytes.size());
    a.partBytes[splitIndex] = bytes;
    a.bytes.insert(a.bytes.end(), payload, payload + bytes);
    a.charged += bytes;
    m_nReassemblyBytes += bytes;
    if (splitIndex + 1 == a.count)
        a.lastPartBits = bitLength;
    if (++a.received < a.count)
        return;

    // Place the parts by index, whatever order they came in.
    m_vScratch.resize(a.bytes.size());
    size_t at = 0;
    for (uint32_t i = 0; i < a.count; ++i) {
        std::memcpy(m_vScratch.data() + at, a.bytes.data() + a.partOffset[i], a.partBytes[i]);
        at += a.partBytes[i];
    }
    uint32_t totalBits = uint32_t((at - a.partBytes[a.count - 1]) * 8 + a.lastPartBits);
    m_nReassemblyBytes -= a.charged;
    *it = std::move(m_vSplits.back());
    m_vSplits.pop_back();
    HandleMessage(reliability, orderingIndex, sequencingIndex, channel, m_vScratch.data(),
                  totalBits);
}

void ReliabilityLayer::CapDrop(int reliability) {
    ++m_Stats.capDrops;
    if (IsReliable(reliability))
        m_bBroken = true;
}

void ReliabilityLayer::AdvanceOrdering(Channel& c) {
    c.expectedOrdering = (c.expectedOrdering + 1) & kU24Mask;
    ++c.expectedUnwrapped;
    c.nextSequencing = 0;
}

void ReliabilityLayer::HandleOrdered(int reliability, uint32_t orderingIndex,
                                     uint32_t sequencingIndex, uint8_t channelIndex,
                                     const unsigned char* payload, uint32_t bitLength) {
    Channel& c = m_aChannels[channelIndex];
    bool sequenced = IsSequenced(reliability);
    uint32_t lead = (orderingIndex - c.expectedOrdering) & kU24Mask;
    if (lead == 0) {
        if (!sequenced) {
            Deliver(payload, bitLength);
            AdvanceOrdering(c);
            ReleaseHeld(c);
        } else if (((sequencingIndex - c.nextSequencing) & kU24Mask) < kU24Half) {
            Deliver(payload, bitLength);
            c.nextSequencing = (sequencingIndex + 1) & kU24Mask;
        }
        return;
    }
    if (lead >= kU24Half)
        return;  // older than what was delivered
    uint32_t bytes = BytesOf(bitLength);
    if (lead > kMaxOrderingLead || c.held.size() >= kMaxHeldPerChannel ||
        m_nHeldBytes + uint64_t(bytes) > kDefaultMaxHeldBytes) {
        CapDrop(reliability);
        return;
    }
    uint64_t key = ((c.expectedUnwrapped + lead) << 25) | (uint64_t(sequenced ? 0 : 1) << 24) |
                   (sequenced ? sequencingIndex : 0);
    HeldMessage& held = c.held.emplace(key, HeldMessage())->second;
    held.sequencingIndex = sequencingIndex;
    held.sequenced = sequenced;
    held.bitLength = bitLength;
    held.payload.assign(payload, payload + bytes);
    m_nHeldBytes += bytes;
}

void ReliabilityLayer::ReleaseHeld(Channel& c) {
    while (!c.held.empty()) {
        auto it = c.held.begin();
        uint64_t index = it->first >> 25;
        if (index > c.expectedUnwrapped)
            break;
        HeldMessage& h = it->second;
        if (index == c.expectedUnwrapped) {
            if (!h.sequenced) {
                Deliver(h.payload.data(), h.bitLength);
                AdvanceOrdering(c);
            } else if (((h.sequencingIndex - c.nextSequencing) & kU24Mask) < kU24Half) {
                Deliver(h.payload.data(), h.bitLength);
                c.nextSequencing = (h.sequencingIndex + 1) & kU24Mask;
            }
        }
        // (An index below the expected one is a second message for an index
        // already delivered: dropped.)
        m_nHeldBytes -= BytesOf(h.bitLength);
        c.held.erase(it);
    }
}

void ReliabilityLayer::Deliver(const unsigned char* payload, uint32_t bitLength) {
    Delivered d;
    d.offset = uint32_t(m_vDeliveredBytes.size());
    d.bitLength = bitLength;
    m_vDeliveredBytes.insert(m_vDeliveredBytes.end(), payload, payload + BytesOf(bitLength));
    m_vDelivered.push_back(d);
}

size_t ReliabilityLayer::GetHeldMessageCount() const {
    size_t n = 0;
    for (const Channel& c : m_aChannels)
        n += c.held.size();
    return n;
}

bool ReliabilityLayer::Receive(ReliabilityMessage& out) {
    if (m_nDeliveredRead >= m_vDelivered.size())
        return false;
    const Delivered& d = m_vDelivered[m_nDeliveredRead++];
    out.data = m_vDeliveredBytes.data() + d.offset;
    out.bitLength = d.bitLength;
    out.byteLength = BytesOf(d.bitLength);
    ++m_Stats.messagesDelivered;
    return true;
}

}  // namespace RakNet
