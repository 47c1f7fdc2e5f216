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
//
// The layer joins its parts, each of which keeps one rule and resets
// itself: outgoing records (MessagePool) wait in the SendQueue, get their
// indices from SendNumbering, are packed by the DatagramPacker into
// datagrams that the SentHistory numbers and remembers, and stay in the
// ResendWindow until acknowledged, paced by the CongestionWindow and the
// RoundTripEstimate. Incoming datagrams are noted in ReceivedDatagrams (the
// ACKs and NAKs to send), their reliable messages pass the DuplicateFilter,
// split ones the SplitAssembler, and ordered ones the OrderingChannels, on
// their way to the DeliveryQueue.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/congestion_window.h"
#include "transport/datagram_packer.h"
#include "transport/delivery_queue.h"
#include "transport/duplicate_filter.h"
#include "transport/message_pool.h"
#include "transport/ordering_channels.h"
#include "transport/rak_net_types.h"
#include "transport/received_datagrams.h"
#include "transport/resend_window.h"
#include "transport/round_trip_estimate.h"
#include "transport/send_numbering.h"
#include "transport/send_queue.h"
#include "transport/sent_history.h"
#include "transport/split_assembler.h"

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
    static constexpr uint32_t kResendWindow = ResendWindow::kResendWindow;
    static constexpr uint32_t kDatagramHeaderReserve = 9;  // counted against each datagram
    static constexpr uint32_t kMaxMessageHeader = 23;      // largest message header
    static constexpr uint32_t kIpUdpOverhead = 28;
    static constexpr TimeUS kDefaultTimeoutUS = 10000000;    // connection loss
    static constexpr TimeUS kUnreliableTimeoutUS = 1000000;  // unsent unreliable messages

    // Receive-side caps against hostile peers (all per connection).
    static constexpr uint32_t kMaxSplitCount = SplitAssembler::kMaxSplitCount;
    static constexpr uint32_t kMaxSplitsInProgress = SplitAssembler::kMaxSplitsInProgress;
    static constexpr uint32_t kDefaultMaxReassemblyBytes = SplitAssembler::kDefaultMaxBytes;
    static constexpr uint32_t kMaxHeldPerChannel = OrderingChannels::kMaxHeldPerChannel;
    static constexpr uint32_t kMaxOrderingLead = OrderingChannels::kMaxOrderingLead;
    static constexpr uint32_t kDefaultMaxHeldBytes = OrderingChannels::kDefaultMaxHeldBytes;
    static constexpr uint32_t kReliableHoleWindow = DuplicateFilter::kReliableHoleWindow;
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
    void SetMaxReassemblyBytes(uint32_t bytes) { m_Splits.SetMaxBytes(bytes); }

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
    bool AreAcksWaiting() const { return m_Received.HasAcks(); }
    // Anything queued or awaiting acknowledgement.
    bool IsOutgoingDataWaiting() const {
        return m_Queue.GetCount() > 0 || m_Resends.GetCount() > 0;
    }
    uint32_t GetUnackedCount() const { return m_Resends.GetCount(); }
    uint32_t GetQueuedCount() const { return m_Queue.GetCount(); }
    TimeUS GetLastReceiveTime() const { return m_nLastReceiveUS; }

    // Smoothed round trip in microseconds, or -1 before the first sample.
    int64_t GetSmoothedRttUS() const { return m_Rtt.GetSmoothedUS(); }
    int64_t GetLastRttUS() const { return m_Rtt.GetLastUS(); }
    TimeUS GetRetransmissionTimeoutUS() const { return m_Rtt.GetRetransmissionTimeoutUS(); }
    uint32_t GetCongestionWindow() const { return m_Cwnd.GetBytes(); }
    const ReliabilityStats& GetStats() const { return m_Stats; }
    // Bytes of the reliable ordered and sequenced messages on the ordering
    // channel that the remote peer has acknowledged since the last Reset
    // (a split message counts as each part is acknowledged). A sender that
    // has a channel to itself learns from it how much of what it sent the
    // connection still holds. Any thread may read it.
    uint64_t GetAcknowledgedBytes(uint8_t channel) const;
    // Memory held for the remote peer: incomplete split messages and
    // messages waiting for an earlier ordered one.
    uint32_t GetReassemblyBytes() const { return m_Splits.GetBytes(); }
    uint32_t GetHeldBytes() const { return m_Channels.GetHeldBytes(); }
    size_t GetHeldMessageCount() const { return m_Channels.GetHeldCount(); }
    size_t GetSplitsInProgress() const { return m_Splits.GetCount(); }
    // Bytes of the buffers that grow with a connection's traffic (records,
    // queues, the numbers of sent datagrams, delivered messages). Reset
    // gives all of them back, so that a connection slot reused for years
    // holds no more than a new one.
    size_t GetBufferBytes() const;

private:
    // Sending.
    void QueueOne(const unsigned char* data, uint32_t bitLength, int priority, int reliability,
                  uint8_t channel, SendNumbering::Indices indices, bool split, uint32_t splitCount,
                  uint16_t splitId, uint32_t splitIndex, TimeUS now);
    uint32_t MessageRoom() const { return m_nMTU - kIpUdpOverhead - kDatagramHeaderReserve; }
    uint32_t MinCongestionWindow() const { return 4 * (m_nMTU - kIpUdpOverhead); }
    void FlushRanges(std::vector<NumberRange>& ranges, unsigned char headerByte, DatagramSink& sink,
                     uint64_t& counter);
    void SendResends(TimeUS now, DatagramSink& sink);
    bool Resend(uint32_t index, TimeUS now, TimeUS rto, DatagramSink& sink);
    void SendNewData(TimeUS now, DatagramSink& sink);
    void AppendToDatagram(uint32_t index, DatagramSink& sink, TimeUS now);
    void FinishDatagram(DatagramSink& sink);

    // Receiving.
    void HandleAck(const unsigned char* p, const unsigned char* end, TimeUS now);
    void HandleNak(const unsigned char* p, const unsigned char* end);
    void HandleData(const unsigned char* data, const unsigned char* end);
    template <typename F>
    bool ForEachRangeNumber(const unsigned char* p, const unsigned char* end, F&& visit);
    void AckDatagram(uint32_t number, TimeUS now);
    void NakDatagram(uint32_t number);
    bool AcceptReliableNumber(uint32_t number);
    void HandleMessage(int reliability, uint32_t orderingIndex, uint32_t sequencingIndex,
                       uint8_t channel, const unsigned char* payload, uint32_t bitLength);
    void HandleSplitPart(int reliability, uint32_t orderingIndex, uint32_t sequencingIndex,
                         uint8_t channel, uint32_t splitCount, uint16_t splitId,
                         uint32_t splitIndex, const unsigned char* payload, uint32_t bitLength);
    void CapDrop(int reliability);

    // Settings.
    uint32_t m_nMTU;
    TimeUS m_nTimeoutUS;
    TimeUS m_nUnreliableTimeoutUS;

    // Sending.
    MessagePool m_Pool;
    SendQueue m_Queue;
    SendNumbering m_Numbering;
    DatagramPacker m_Packer;
    SentHistory m_History;
    ResendWindow m_Resends;
    CongestionWindow m_Cwnd;
    RoundTripEstimate m_Rtt;
    bool m_bBacklogged;  // messages were left queued at the end of the last update
    TimeUS m_nLastReliableSendUS;
    // Written only by the thread that drives the layer.
    std::atomic<uint64_t> m_aAcknowledgedBytes[NUMBER_OF_ORDERED_STREAMS];

    // Receiving.
    TimeUS m_nLastReceiveUS;
    ReceivedDatagrams m_Received;
    DuplicateFilter m_Duplicates;
    SplitAssembler m_Splits;
    OrderingChannels m_Channels;
    DeliveryQueue m_Delivery;
    bool m_bBroken;

    ReliabilityStats m_Stats;
};

}  // namespace RakNet
