// Per-connection reliability layer: turns outgoing messages into numbered
// datagrams (packing, splitting, retransmission, congestion window) and
// turns incoming datagrams into delivered messages (acknowledgement,
// duplicate filter, reassembly, ordering and sequencing).
//
// It owns no socket and no thread. The peer's network thread drives it:
//   - HandleDatagram() for every connected datagram from the remote address,
//     then Receive() until it answers false to collect delivered messages;
//   - Send() to queue a message;
//   - Update() after every batch of received datagrams, after an
//     IMMEDIATE send, and at least every 10 ms; it writes ACKs, NAKs,
//     retransmissions and new data through the DatagramSink.
// Every call takes the current time in microseconds, so tests drive a
// virtual clock; a time slightly older than one passed before (a send
// stamped on another thread) is tolerated. The layer is not thread-safe:
// the peer serialises all calls on one connection; only
// GetAcknowledgedBytes may be read from another thread. No call throws or
// asserts; malformed input is dropped and counted in the statistics.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "transport/rak_net_types.h"

namespace RakNet {

// Where Update() puts finished datagrams (the peer implements it as sendto
// to the connection's address). The bytes are valid only during the call.
class DatagramSink {
public:
    virtual ~DatagramSink() = default;
    virtual void SendDatagram(const unsigned char* data, uint32_t length) = 0;
};

// One delivered message. `data` points into the layer's delivery buffer and
// stays valid until the next call of HandleDatagram() or Receive().
struct ReliabilityMessage {
    const unsigned char* data = nullptr;
    uint32_t bitLength = 0;
    uint32_t byteLength = 0;
};

struct ReliabilityStats {
    uint64_t datagramsSent = 0;
    uint64_t datagramsReceived = 0;
    uint64_t bytesSent = 0;
    uint64_t bytesReceived = 0;
    uint64_t messagesSent = 0;       // first transmissions
    uint64_t messagesResent = 0;     // retransmissions
    uint64_t messagesDelivered = 0;  // handed out by Receive()
    uint64_t acksSent = 0;           // ACK datagrams
    uint64_t naksSent = 0;           // NAK datagrams
    uint64_t duplicatesDropped = 0;
    uint64_t unreliableExpired = 0;   // dropped unsent after the unreliable time-out
    uint64_t malformedDatagrams = 0;  // parsing stopped on a bad field
    uint64_t capDrops = 0;            // dropped by a memory or window cap
};

class ReliabilityLayer {
public:
    // Protocol constants shared with the remote peer's expectations.
    // Reliable messages unacknowledged at most. A stock sender stops at 512,
    // but its receiver (and ours, kReliableHoleWindow) accepts numbers much
    // further ahead; 512 small messages are only about fifteen datagrams,
    // so on a fast link the sender would idle for most of each round trip
    // (8192 small ones are about 240 datagrams, below the congestion cap).
    static constexpr uint32_t kResendWindow = 8192;
    static constexpr uint32_t kDatagramHeaderReserve = 9;  // counted against each datagram
    static constexpr uint32_t kMaxMessageHeader = 23;      // largest message header
    static constexpr uint32_t kIpUdpOverhead = 28;
    static constexpr TimeUS kDefaultTimeoutUS = 10000000;    // connection loss
    static constexpr TimeUS kUnreliableTimeoutUS = 1000000;  // unsent unreliable messages

    // Receive-side caps against hostile peers (all per connection).
    static constexpr uint32_t kMaxSplitCount = 65536;       // parts of one message
    static constexpr uint32_t kMaxSplitsInProgress = 1024;  // incomplete split messages
    static constexpr uint32_t kDefaultMaxReassemblyBytes = 8u << 20;
    static constexpr uint32_t kMaxHeldPerChannel = 4096;  // out-of-order messages
    static constexpr uint32_t kMaxOrderingLead = 65536;   // how far ahead an index may be
    static constexpr uint32_t kDefaultMaxHeldBytes = 8u << 20;
    static constexpr uint32_t kReliableHoleWindow = 65536;       // duplicate-filter window
    static constexpr uint32_t kMaxAckNumbersPerDatagram = 4096;  // ACK/NAK numbers examined

    ReliabilityLayer();
    ~ReliabilityLayer();
    ReliabilityLayer(const ReliabilityLayer&) = delete;
    ReliabilityLayer& operator=(const ReliabilityLayer&) = delete;

    // Forget all traffic state (both directions) and start numbering from 0
    // again; the MTU and time-out settings stay. `now` starts the loss timer
    // as if a datagram had just arrived.
    void Reset(TimeUS now);

    // Test seam for the 24-bit wrap: continue as if `n` datagrams, reliable
    // messages and ordered messages per channel had already been exchanged in
    // both directions. Call on both ends of a fresh connection.
    void StartNumberingAt(uint32_t n);

    // Connection MTU including the 28 bytes of IP and UDP headers; clamped to
    // 576..1492. Messages queued afterwards are split by the new size.
    void SetMTU(uint32_t mtu);
    uint32_t GetMTU() const { return m_nMTU; }
    void SetTimeoutTime(TimeUS timeoutUS) { m_nTimeoutUS = timeoutUS; }
    TimeUS GetTimeoutTime() const { return m_nTimeoutUS; }
    void SetUnreliableTimeout(TimeUS timeoutUS) { m_nUnreliableTimeoutUS = timeoutUS; }
    // Cap on the bytes held by incomplete split messages (at most 256 MiB).
    void SetMaxReassemblyBytes(uint32_t bytes);

    // Queue a message of `bitLength` bits (payload bytes = ceil(bits/8)).
    // Answers false for an empty message, a channel of 32 or more, an
    // unknown priority or reliability, or a message of more than
    // kMaxSplitCount parts (about 93 MB at MTU 1492), which a receiver would
    // refuse.
    bool Send(const unsigned char* data, uint32_t bitLength, PacketPriority priority,
              PacketReliability reliability, uint8_t orderingChannel, TimeUS now);

    // Process one datagram received from the remote peer.
    void HandleDatagram(const unsigned char* data, uint32_t length, TimeUS now);

    // Next delivered message, in delivery order; false when there is none.
    bool Receive(ReliabilityMessage& out);

    // Write due ACKs, NAKs, retransmissions and new data.
    void Update(TimeUS now, DatagramSink& sink);

    // True when reliable data is unacknowledged and nothing has arrived from
    // the peer for longer than the time-out, or when the stream is broken.
    bool IsDeadConnection(TimeUS now) const;
    // A reliable message from the peer had to be dropped by a receive cap.
    // Its datagram was already acknowledged, so it will never come again and
    // the stream cannot continue intact: the connection should be closed.
    bool IsStreamBroken() const { return m_bBroken; }
    // True when nothing reliable was sent for more than half the time-out and
    // nothing awaits acknowledgement: the peer should send a reliable ping.
    bool NeedsKeepAlive(TimeUS now) const;
    bool AreAcksWaiting() const { return !m_aAckRanges.empty(); }
    // Anything queued or awaiting acknowledgement.
    bool IsOutgoingDataWaiting() const { return m_nQueuedMessages > 0 || m_nUnacked > 0; }
    uint32_t GetUnackedCount() const { return m_nUnacked; }
    uint32_t GetQueuedCount() const { return m_nQueuedMessages; }
    TimeUS GetLastReceiveTime() const { return m_nLastReceiveUS; }

    // Smoothed round trip in microseconds, or -1 before the first sample.
    int64_t GetSmoothedRttUS() const { return m_bHaveRtt ? int64_t(m_fSrttUS) : -1; }
    int64_t GetLastRttUS() const { return m_bHaveRtt ? int64_t(m_nLastRttUS) : -1; }
    TimeUS GetRetransmissionTimeoutUS() const;
    uint32_t GetCongestionWindow() const { return m_nCwnd; }
    const ReliabilityStats& GetStats() const { return m_Stats; }
    // Bytes of the reliable ordered and sequenced messages on the ordering
    // channel that the remote peer has acknowledged since the last Reset
    // (a split message counts as each part is acknowledged). A sender that
    // has a channel to itself learns from it how much of what it sent the
    // connection still holds. Any thread may read it.
    uint64_t GetAcknowledgedBytes(uint8_t channel) const;
    // Memory held for the remote peer: incomplete split messages and
    // messages waiting for an earlier ordered one.
    uint32_t GetReassemblyBytes() const { return m_nReassemblyBytes; }
    uint32_t GetHeldBytes() const { return m_nHeldBytes; }
    size_t GetHeldMessageCount() const;
    size_t GetSplitsInProgress() const { return m_vSplits.size(); }
    // Bytes of the buffers that grow with a connection's traffic (records,
    // queues, the numbers of sent datagrams, delivered messages). Reset
    // gives all of them back, so that a connection slot reused for years
    // holds no more than a new one.
    size_t GetBufferBytes() const;

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kHistorySize = 2048;  // datagrams remembered for ACK lookup

    // One queued or unacknowledged message (or one part of a split one).
    // Records live in a pool and keep their payload capacity when reused, so
    // the steady state allocates nothing per message.
    struct OutMessage {
        std::vector<unsigned char> payload;
        TimeUS queuedUS = 0;
        TimeUS nextResendUS = 0;
        TimeUS lastSendUS = 0;
        uint32_t bitLength = 0;
        uint32_t reliableNumber = 0;
        uint32_t orderingIndex = 0;
        uint32_t sequencingIndex = 0;
        uint32_t splitCount = 0;
        uint32_t splitIndex = 0;
        uint32_t prev = kNone;  // retransmission list
        uint32_t next = kNone;
        uint16_t splitId = 0;
        uint8_t reliability = 0;  // wire value 0..4
        uint8_t channel = 0;
        bool split = false;
        bool expired = false;     // unreliable, timed out while queued
        bool nakPending = false;  // in the NAK queue for an early resend
    };
    struct SentDatagram {
        std::vector<uint32_t> reliableNumbers;
        TimeUS sentUS = 0;
        uint32_t number = 0;
        bool used = false;
    };
    struct SplitAssembly {
        std::vector<uint32_t> partOffset;  // into bytes, kNone while missing
        std::vector<uint32_t> partBytes;
        std::vector<unsigned char> bytes;  // parts in arrival order
        uint32_t count = 0;
        uint32_t received = 0;
        uint32_t lastPartBits = 0;
        uint32_t charged = 0;  // bytes counted against the reassembly cap
        uint16_t id = 0;
    };
    struct HeldMessage {
        std::vector<unsigned char> payload;
        uint32_t sequencingIndex = 0;
        uint32_t bitLength = 0;
        bool sequenced = false;
    };
    struct Channel {
        // Keyed by (unwrapped ordering index, ordered after sequenced,
        // sequencing index): the order in which they may be delivered.
        std::multimap<uint64_t, HeldMessage> held;
        uint64_t expectedUnwrapped = 0;  // expectedOrdering without the 24-bit wrap
        uint32_t expectedOrdering = 0;
        uint32_t nextSequencing = 0;
    };
    struct Range {
        uint32_t min;
        uint32_t max;
    };
    // FIFO on a power-of-two ring.
    template <typename T>
    class Ring {
    public:
        bool Empty() const { return m_nHead == m_nTail; }
        size_t Size() const { return m_nTail - m_nHead; }
        const T& Front() const { return m_v[m_nHead & (m_v.size() - 1)]; }
        void Pop() { ++m_nHead; }
        void Push(const T& value) {
            if (m_v.empty()) {
                m_v.resize(64);
            } else if (Size() == m_v.size()) {
                std::vector<T> grown(m_v.size() * 2);
                for (size_t i = 0; i < Size(); ++i)
                    grown[i] = At(i);
                m_nTail = Size();
                m_nHead = 0;
                m_v.swap(grown);
            }
            m_v[m_nTail & (m_v.size() - 1)] = value;
            ++m_nTail;
        }
        const T& At(size_t i) const { return m_v[(m_nHead + i) & (m_v.size() - 1)]; }
        // Empties the ring and gives back what it grew to.
        void Release() {
            std::vector<T>().swap(m_v);
            m_nHead = m_nTail = 0;
        }
        size_t CapacityBytes() const { return m_v.capacity() * sizeof(T); }

    private:
        std::vector<T> m_v;
        size_t m_nHead = 0;
        size_t m_nTail = 0;
    };
    // A queued record with its scheduling weight, kept in the queue so that
    // choosing the next message does not touch the (cold) record itself.
    struct Queued {
        uint32_t index = 0;
        uint64_t weight = 0;
    };

    // Sending.
    uint32_t AllocMessage();
    void FreeMessage(uint32_t index);
    void Enqueue(uint32_t index, int priority);
    bool QueueOne(const unsigned char* data, uint32_t bitLength, int priority, int reliability,
                  uint8_t channel, uint32_t orderingIndex, uint32_t sequencingIndex, bool split,
                  uint32_t splitCount, uint16_t splitId, uint32_t splitIndex, TimeUS now);
    int NextPriority();
    void SweepExpired(TimeUS now);
    void FlushRanges(std::vector<Range>& ranges, unsigned char headerByte, DatagramSink& sink,
                     uint64_t& counter);
    void SendResends(TimeUS now, DatagramSink& sink);
    bool Resend(uint32_t index, TimeUS now, TimeUS rto, DatagramSink& sink);
    void SendNewData(TimeUS now, DatagramSink& sink);
    bool AppendToDatagram(uint32_t index, DatagramSink& sink, TimeUS now);
    void BeginDatagram(TimeUS now);
    void FinishDatagram(DatagramSink& sink);
    void ResendListRemove(uint32_t index);
    void ResendListPushBack(uint32_t index);
    uint32_t HeaderBytes(const OutMessage& m) const;

    // Receiving.
    void HandleAck(const unsigned char* p, const unsigned char* end, TimeUS now);
    void HandleNak(const unsigned char* p, const unsigned char* end, TimeUS now);
    void HandleData(const unsigned char* data, const unsigned char* end);
    bool NoteDatagramNumber(uint32_t number);
    template <typename F>
    bool ForEachRangeNumber(const unsigned char* p, const unsigned char* end, F&& visit);
    void AckDatagram(uint32_t number, TimeUS now);
    void NakDatagram(uint32_t number, TimeUS now);
    void TakeRttSample(TimeUS sampleUS);
    bool AcceptReliableNumber(uint32_t number);
    void HandleMessage(int reliability, uint32_t orderingIndex, uint32_t sequencingIndex,
                       uint8_t channel, const unsigned char* payload, uint32_t bitLength);
    void HandleSplitPart(int reliability, uint32_t orderingIndex, uint32_t sequencingIndex,
                         uint8_t channel, uint32_t splitCount, uint16_t splitId,
                         uint32_t splitIndex, const unsigned char* payload, uint32_t bitLength);
    void HandleOrdered(int reliability, uint32_t orderingIndex, uint32_t sequencingIndex,
                       uint8_t channel, const unsigned char* payload, uint32_t bitLength);
    void ReleaseHeld(Channel& channel);
    void AdvanceOrdering(Channel& channel);
    void CapDrop(int reliability);
    void Deliver(const unsigned char* payload, uint32_t bitLength);
    static void AddToRanges(std::vector<Range>& ranges, uint32_t number, size_t cap);

    // Settings.
    uint32_t m_nMTU;
    TimeUS m_nTimeoutUS;
    TimeUS m_nUnreliableTimeoutUS;
    uint32_t m_nMaxReassemblyBytes;

    // Outgoing messages: a pool of records reused without reallocation,
    // per-priority FIFOs of record indices, and the records awaiting
    // acknowledgement indexed by reliable number modulo the window.
    std::vector<OutMessage> m_vPool;
    std::vector<uint32_t> m_vFreeList;
    Ring<Queued> m_aQueues[NUMBER_OF_PRIORITIES];
    uint32_t m_nExpiredQueued;  // records marked expired still in the queues
    uint64_t m_aNextWeight[NUMBER_OF_PRIORITIES];
    uint32_t m_nQueuedMessages;
    uint32_t m_aResendSlots[kResendWindow];
    uint32_t m_nResendHead;  // oldest transmitted, doubly linked through the records
    uint32_t m_nResendTail;
    Ring<uint32_t> m_NakQueue;  // records a NAK made due, in report order
    uint32_t m_nUnacked;
    uint32_t m_nUnackedBytes;
    // Written only by the thread that drives the layer.
    std::atomic<uint64_t> m_aAcknowledgedBytes[NUMBER_OF_ORDERED_STREAMS];
    TimeUS m_nLastReliableSendUS;
    TimeUS m_nLastSweepUS;

    // Numbering (sender).
    uint32_t m_nNextDatagramNumber;
    uint32_t m_nNextReliableNumber;
    uint16_t m_nNextSplitId;
    uint32_t m_aOrderedWriteIndex[NUMBER_OF_ORDERED_STREAMS];
    uint32_t m_aSequencedWriteIndex[NUMBER_OF_ORDERED_STREAMS];

    // Datagrams sent recently, for ACK and NAK lookup.
    std::vector<SentDatagram> m_vHistory;
    uint32_t m_nHistoryUsed;  // entries written since the last reset

    // The datagram being built.
    unsigned char m_aDatagram[MAXIMUM_MTU_SIZE];
    uint32_t m_nDatagramLength;
    uint32_t m_nDatagramBudget;
    SentDatagram* m_pCurrent;
    bool m_bFirstOfUpdate;
    bool m_bBacklogged;

    // Round trip and congestion.
    bool m_bHaveRtt;
    double m_fSrttUS;
    double m_fRttVarUS;
    TimeUS m_nLastRttUS;
    uint32_t m_nCwnd;
    uint32_t m_nSsthresh;
    TimeUS m_nLastCutUS;

    // Receiving.
    TimeUS m_nLastReceiveUS;
    uint32_t m_nExpectedDatagram;
    std::vector<Range> m_aAckRanges;
    std::vector<Range> m_aNakRanges;
    uint32_t m_nReliableBase;               // lowest reliable number not yet received
    std::vector<uint64_t> m_vReceivedBits;  // numbers above the base that arrived
    uint32_t m_nReceivedBitsSet;
    std::vector<SplitAssembly> m_vSplits;
    uint32_t m_nReassemblyBytes;
    Channel m_aChannels[NUMBER_OF_ORDERED_STREAMS];
    uint32_t m_nHeldBytes;
    bool m_bBroken;

    // Delivered messages waiting for Receive(): headers and one byte buffer.
    struct Delivered {
        uint32_t offset;
        uint32_t bitLength;
    };
    std::vector<Delivered> m_vDelivered;
    std::vector<unsigned char> m_vDeliveredBytes;
    std::vector<unsigned char> m_vScratch;  // a reassembled message
    size_t m_nDeliveredRead;

    ReliabilityStats m_Stats;
};

}  // namespace RakNet
