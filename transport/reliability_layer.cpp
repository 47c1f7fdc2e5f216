/*
 * Carries messages between the caller and numbered datagrams for one connection. Send cuts a
 * message into pool records and queues them; Update writes the waiting ACK and NAK ranges, then
 * resends, then as much new data as the window admits, closing the last open datagram at the end.
 * HandleDatagram routes ACKs and NAKs through the sent history to the resend window, and data
 * through the duplicate filter, reassembly and ordering to the queue that Receive empties. Pool
 * indices tie the sending half together: whichever step finishes with a record must free it.
 */
#include "transport/reliability_layer.h"

#include <algorithm>

#include "transport/reliability_wire.h"

namespace RakNet {

namespace {

const uint32_t kMinMTU = 576;

// One message header and payload as read from a data datagram.
struct WireMessage {
    // Points into the received datagram, so it is valid only while that buffer is.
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
    // The top three bits are the reliability and the next one the split flag: 0x70 is wire value 3
    // and a split part. The caller guarantees at least 4 bytes, so these reads need no check of
    // their own.
    m.reliability = WireReliability(p[0] >> 5);
    m.split = (p[0] & 0x10) != 0;
    m.bits = ReadU16BE(p + 1);
    uint32_t header = MessageHeaderBytes(m.reliability, m.split);
    uint32_t bytes = BytesOf(m.bits);
    // This one check covers the reads below, so MessageHeaderBytes must count exactly the fields
    // read there. The bit length has 16 bits, so the sum cannot overflow.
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
    // The channel is still 0 for a message without ordering. A split count of 0 fails too, since
    // no index is below it.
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
      m_nUnreliableTimeoutUS(kUnreliableTimeoutUS) {
    // Reset derives the packer's room and the smallest window from the MTU, so the MTU must be set
    // by now: 576 gives 539 and 2192 bytes.
    Reset(0);
}

ReliabilityLayer::~ReliabilityLayer() = default;

void ReliabilityLayer::Reset(TimeUS now) {
    // Each part gives back what the last connection grew. The window goes
    // before the pool, whose records say which of its slots are taken.
    m_Resends.Reset(m_Pool);
    m_Pool.Reset();
    m_Queue.Reset(now);
    m_Numbering.Reset();
    m_Cwnd.Reset(MinCongestionWindow(), now);
    m_Rtt.Reset();
    m_History.Reset();
    m_Packer.Reset(MessageRoom());
    m_bBacklogged = false;
    // Both timers start at the current time; left at an older value they would report a long
    // silence on a fresh connection.
    m_nLastReliableSendUS = now;
    for (std::atomic<uint64_t>& bytes : m_aAcknowledgedBytes)
        bytes.store(0, std::memory_order_relaxed);
    m_nLastReceiveUS = now;
    m_Received.Reset();
    m_Duplicates.Reset();
    m_Splits.Reset();
    m_Channels.Reset();
    m_Delivery.Reset();
    m_bBroken = false;
    m_Stats = ReliabilityStats();
}

size_t ReliabilityLayer::GetBufferBytes() const {
    return m_Pool.GetBufferBytes() + m_Queue.GetBufferBytes() + m_Resends.GetBufferBytes() +
           m_History.GetBufferBytes() + m_Received.GetBufferBytes() + m_Splits.GetBufferBytes() +
           m_Delivery.GetBufferBytes();
}

uint64_t ReliabilityLayer::GetAcknowledgedBytes(uint8_t channel) const {
    if (channel >= NUMBER_OF_ORDERED_STREAMS)
        return 0;
    return m_aAcknowledgedBytes[channel].load(std::memory_order_relaxed);
}

void ReliabilityLayer::StartNumberingAt(uint32_t n) {
    // Both directions move together. A receiving side left at 0 would take the peer's first number
    // for a jump or for an old one.
    n &= kU24Mask;
    m_History.StartNumberingAt(n);
    m_Resends.StartNumberingAt(n);
    m_Numbering.StartNumberingAt(n);
    m_Received.StartNumberingAt(n);
    m_Duplicates.StartNumberingAt(n);
    m_Channels.StartNumberingAt(n);
}

void ReliabilityLayer::SetMTU(uint32_t mtu) {
    m_nMTU = std::min<uint32_t>(std::max<uint32_t>(mtu, kMinMTU), MAXIMUM_MTU_SIZE);
    m_Packer.SetRoom(MessageRoom());
    // The smallest window grows with the MTU, from 2192 bytes at 576 to 5856 at 1492.
    m_Cwnd.Raise(MinCongestionWindow());
}

// ---------------------------------------------------------------------------
// Sending

void ReliabilityLayer::QueueOne(const unsigned char* data, uint32_t bitLength, int priority,
                                int reliability, uint8_t channel, SendNumbering::Indices indices,
                                bool split, uint32_t splitCount, uint16_t splitId,
                                uint32_t splitIndex, TimeUS now) {
    uint32_t index = m_Pool.Alloc();
    OutMessage& m = m_Pool[index];
    uint32_t bytes = BytesOf(bitLength);
    m.payload.assign(data, data + bytes);
    // Clears the unused low bits of the last byte, so that stray bits of the caller's memory are
    // not sent. A message of 13 bits takes two bytes, and the mask 0xF8 keeps the top 5 bits of
    // the second.
    if (bitLength % 8)
        m.payload[bytes - 1] &= static_cast<unsigned char>(0xFF << (8 - bitLength % 8));
    m.queuedUS = now;
    m.nextResendUS = 0;
    m.bitLength = bitLength;
    m.reliableNumber = 0;
    m.orderingIndex = indices.ordering;
    m.sequencingIndex = indices.sequencing;
    m.splitCount = splitCount;
    m.splitIndex = splitIndex;
    m.splitId = splitId;
    m.reliability = static_cast<uint8_t>(reliability);
    m.channel = channel;
    m.split = split;
    m_Queue.Push(m_Pool, index, priority);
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
    // Leaves room for the largest header, so a part fits an empty datagram whatever its
    // reliability. At MTU 576 that is 539 - 23 = 516 bytes.
    uint32_t partSize = MessageRoom() - kMaxMessageHeader;
    bool split = bytes > partSize;
    uint32_t count = split ? (bytes + partSize - 1) / partSize : 1;
    // The refusals all come before an index is taken. An ordering index used up by a message that
    // is never queued would leave the receiver waiting for it.
    if (count > kMaxSplitCount)
        return false;
    // A split message is useless until every part has arrived, so its parts must be resent when
    // lost. The change has to come before the indices are drawn, because they depend on the
    // reliability.
    if (split && rel == UNRELIABLE)
        rel = RELIABLE;
    if (split && rel == UNRELIABLE_SEQUENCED)
        rel = RELIABLE_SEQUENCED;

    uint8_t ch = HasOrdering(rel) ? orderingChannel : 0;
    // Drawn once per message: the parts share these indices, so the reassembled message takes a
    // single place in its channel.
    SendNumbering::Indices indices = m_Numbering.Next(rel, ch);
    if (IsReliable(rel))
        m_nLastReliableSendUS = now;

    if (!split) {
        QueueOne(data, bitLength, priority, rel, ch, indices, false, 0, 0, 0, now);
        return true;
    }
    uint16_t splitId = m_Numbering.NextSplitId();
    for (uint32_t i = 0; i < count; ++i) {
        // The last part carries the remaining bits. With parts of 516 bytes, 8259 bits make three
        // parts of 4128, 4128 and 3 bits.
        uint32_t partBits = (i + 1 < count) ? partSize * 8 : bitLength - i * partSize * 8;
        QueueOne(data + size_t(i) * partSize, partBits, priority, rel, ch, indices, true, count,
                 splitId, i, now);
    }
    return true;
}

// Does nothing when no datagram is open, so Update can end with it whether or not anything was
// packed. The history entry is closed first because the packer needs its result.
void ReliabilityLayer::FinishDatagram(DatagramSink& sink) {
    if (!m_Packer.IsOpen())
        return;
    uint32_t length = m_Packer.Close(m_History.Close());
    ++m_Stats.datagramsSent;
    m_Stats.bytesSent += length;
    sink.SendDatagram(m_Packer.GetData(), length);
}

// The packer and the history entry open and close as a pair, so the datagram being filled is the
// one being recorded. A message that does not fit closes the current datagram and starts the next.
void ReliabilityLayer::AppendToDatagram(uint32_t index, DatagramSink& sink, TimeUS now) {
    const OutMessage& m = m_Pool[index];
    if (m_Packer.IsOpen() && !m_Packer.Fits(WireBytes(m)))
        FinishDatagram(sink);
    if (!m_Packer.IsOpen())
        m_Packer.Open(m_History.Open(now));
    m_Packer.Append(m);
}

// Sends a reliable message again and moves it to the back of the resend
// order. True when its previous transmission came after the last window
// cut, so its loss is news.
bool ReliabilityLayer::Resend(uint32_t index, TimeUS now, TimeUS rto, DatagramSink& sink) {
    OutMessage& m = m_Pool[index];
    m_Resends.MoveToBack(m_Pool, index);
    m.nextResendUS = now + rto;
    // Must read the old send time before the next line overwrites it. After a cut at time 500, a
    // message last sent at 400 is old news and one sent at 600 is fresh.
    bool fresh = m.lastSendUS > m_Cwnd.GetLastCutUS();
    m.lastSendUS = now;
    AppendToDatagram(index, sink, now);
    ++m_Stats.messagesResent;
    return fresh;
}

// Resends are not held back by the congestion window, since their bytes already count in it.
void ReliabilityLayer::SendResends(TimeUS now, DatagramSink& sink) {
    TimeUS rto = m_Rtt.GetRetransmissionTimeoutUS();
    bool freshLoss = false;
    // Messages a NAK reported lost go first, in the order reported.
    for (uint32_t index = m_Resends.TakeLost(m_Pool); index != kNoMessage;
         index = m_Resends.TakeLost(m_Pool)) {
        // The operator |= runs Resend every time; a short-circuiting || with the flag first would
        // stop sending after the first fresh loss.
        freshLoss |= Resend(index, now, rto, sink);
    }
    // Then those whose time-out passed, oldest transmission first.
    for (uint32_t n = m_Resends.GetCount(); n > 0 && m_Resends.GetOldest() != kNoMessage; --n) {
        // A resent message stays in the window and moves to the back, so the count taken at the
        // start keeps the loop from going round again.
        uint32_t index = m_Resends.GetOldest();
        // The first message that is not due ends the pass, and those behind it wait for a later
        // update.
        if (m_Pool[index].nextResendUS > now)
            break;
        freshLoss |= Resend(index, now, rto, sink);
    }
    // A loss shrinks the window once per window of data: losses of messages
    // sent before the last cut belong to the loss event already answered.
    if (freshLoss)
        m_Cwnd.Cut(now, MinCongestionWindow());
}

void ReliabilityLayer::SendNewData(TimeUS now, DatagramSink& sink) {
    TimeUS rto = m_Rtt.GetRetransmissionTimeoutUS();
    // Unreliable messages never enter the resend window, so their bytes are added up here to make
    // them count against the congestion window within this update.
    uint64_t unreliableBytes = 0;
    for (;;) {
        int p = m_Queue.Next(m_Pool);
        if (p < 0)
            break;
        uint32_t index = m_Queue.Front(p);
        OutMessage& m = m_Pool[index];
        bool reliable = IsReliable(m.reliability);
        // The first comparison keeps the subtraction from wrapping when the message was stamped
        // slightly later than now.
        if (!reliable && now > m.queuedUS && now - m.queuedUS > m_nUnreliableTimeoutUS) {
            m_Queue.Pop(p);
            ++m_Stats.unreliableExpired;
            m_Pool.Free(index);
            continue;
        }
        uint32_t size = WireBytes(m);
        // The message has not been popped yet, so stopping here, or for lack of room below, leaves
        // it in place for a later update.
        if (!m_Cwnd.Admits(m_Resends.GetBytes() + unreliableBytes, size))
            break;
        if (reliable && !m_Resends.HasRoom())
            break;
        m_Queue.Pop(p);
        ++m_Stats.messagesSent;
        if (!reliable) {
            AppendToDatagram(index, sink, now);
            unreliableBytes += size;
            // An unreliable message is sent once, so its record goes back to the pool as soon as
            // it is packed.
            m_Pool.Free(index);
            continue;
        }
        // From here the record belongs to the resend window as well, and stays in the pool until
        // AckDatagram frees it.
        m_Resends.Admit(m_Pool, index, size);
        m.nextResendUS = now + rto;
        m.lastSendUS = now;
        m_nLastReliableSendUS = now;
        AppendToDatagram(index, sink, now);
    }
}

void ReliabilityLayer::FlushRanges(std::vector<NumberRange>& ranges, unsigned char headerByte,
                                   DatagramSink& sink, uint64_t& counter) {
    size_t next = 0;
    uint32_t limit = MessageRoom();
    // The room is at least 539 bytes and a range needs at most 7, so each datagram takes at least
    // one range and the loop ends.
    while (next < ranges.size()) {
        unsigned char buffer[MAXIMUM_MTU_SIZE];
        buffer[0] = headerByte;
        // Skips the header byte and the 16-bit count, which is written once it is known. The
        // ranges 5..5 and 7..9 take 4 and 7 bytes, 14 in all with these three.
        unsigned char* p = buffer + 3;
        uint32_t count = 0;
        while (next < ranges.size() && count < 0xFFFF) {
            const NumberRange& r = ranges[next];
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
    m_Packer.BeginUpdate(m_bBacklogged);
    m_Stats.unreliableExpired += m_Queue.Sweep(m_Pool, now, m_nUnreliableTimeoutUS);
    // ACKs and NAKs bypass the packer and leave at once, ahead of the message datagrams. The
    // congestion window does not limit them.
    FlushRanges(m_Received.GetAcks(), kHeaderValid | kHeaderAck, sink, m_Stats.acksSent);
    FlushRanges(m_Received.GetNaks(), kHeaderValid | kHeaderNak, sink, m_Stats.naksSent);
    // Resends go before new data, so a cut they cause already limits what SendNewData may add.
    SendResends(now, sink);
    SendNewData(now, sink);
    FinishDatagram(sink);
    // Kept for the ACKs that arrive before the next update: AckDatagram reads it to learn whether
    // the window held data back.
    m_bBacklogged = m_Queue.GetCount() > 0;
}

bool ReliabilityLayer::IsDeadConnection(TimeUS now) const {
    if (m_bBroken)
        return true;
    return m_Resends.GetCount() > 0 && now > m_nLastReceiveUS &&
           now - m_nLastReceiveUS > m_nTimeoutUS;
}

// Silence alone never makes a connection dead; something reliable must be unacknowledged. With the
// default time-out, a ping asked for after 5 idle seconds gives IsDeadConnection something to
// judge by.
bool ReliabilityLayer::NeedsKeepAlive(TimeUS now) const {
    return m_Resends.GetCount() == 0 && now > m_nLastReliableSendUS &&
           now - m_nLastReliableSendUS > m_nTimeoutUS / 2;
}

// ---------------------------------------------------------------------------
// Receiving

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
            // Ranges may not run backwards, so max - min below cannot wrap.
            if (ReadU24(q) < min)
                return false;
            q += 3;
        }
    }
    // Only numbers still in the history can match, and the examined total is
    // capped, so a range of 0..0xFFFFFF costs no more than a short one.
    const uint32_t kHistorySize = SentHistory::kHistorySize;
    uint32_t windowStart = m_History.GetOldestNumber();
    uint32_t budget = kMaxAckNumbersPerDatagram;
    // The second pass reads without bounds checks, because the first has walked the same entries
    // to their end.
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
                // The masked distance stays right across the wrap: with 0xFFFFFE as the oldest
                // number, 1 is at distance 3.
                if (((n - windowStart) & kU24Mask) < kHistorySize)
                    visit(n);
                // Numbers outside the history use up the budget too. When it runs out the
                // remaining ranges are ignored, yet the list still counts as well formed.
                if (--budget == 0 || n == max)
                    break;
            }
        } else {
            // A range at least as long as the history is walked from the other side: each number
            // of the history is tested against it.
            for (uint32_t k = 0; k < kHistorySize && budget > 0; ++k, --budget) {
                uint32_t n = (windowStart + k) & kU24Mask;
                if (n >= min && n <= max)
                    visit(n);
            }
        }
    }
    return true;
}

void ReliabilityLayer::AckDatagram(uint32_t number, TimeUS now) {
    const SentDatagram* d = m_History.TakeAcknowledged(number);
    if (!d)
        return;
    // A clock slightly behind the send time gives a sample of 0 instead of a wrapped, huge one.
    m_Rtt.TakeSample(now >= d->sentUS ? now - d->sentUS : 0);
    uint32_t ackedBytes = 0;
    for (uint32_t r : d->reliableNumbers) {
        // A resent message can be listed under several datagrams. The first ACK frees it, and
        // later ones no longer find it.
        uint32_t index = m_Resends.Find(m_Pool, r);
        if (index == kNoMessage)
            continue;
        const OutMessage& m = m_Pool[index];
        // Must be the same measure that Admit was given, or the window's count of bytes in flight
        // would drift.
        uint32_t size = WireBytes(m);
        ackedBytes += size;
        if (HasOrdering(m.reliability)) {
            std::atomic<uint64_t>& channelBytes = m_aAcknowledgedBytes[m.channel];
            // With a single writing thread a separate load and store lose no update; the atomic
            // type is there for readers on other threads.
            channelBytes.store(channelBytes.load(std::memory_order_relaxed) + BytesOf(m.bitLength),
                               std::memory_order_relaxed);
        }
        m_Resends.Acknowledge(m_Pool, index, size);
        m_Pool.Free(index);
    }
    // The window grows only while it holds data back; an idle link keeps a
    // small window instead of earning a large burst.
    if (ackedBytes > 0 && (m_bBacklogged || m_Queue.GetCount() > 0))
        m_Cwnd.Grow(ackedBytes, m_nMTU);
}

// Only marks the messages as lost; SendResends transmits them at the next update. Those
// acknowledged through another datagram are no longer found and are skipped.
void ReliabilityLayer::NakDatagram(uint32_t number) {
    SentDatagram* d = m_History.Find(number);
    if (!d)
        return;
    for (uint32_t r : d->reliableNumbers) {
        uint32_t index = m_Resends.Find(m_Pool, r);
        if (index != kNoMessage)
            m_Resends.ReportLost(m_Pool, index);
    }
}

void ReliabilityLayer::HandleAck(const unsigned char* p, const unsigned char* end, TimeUS now) {
    if (!ForEachRangeNumber(p, end, [&](uint32_t n) { AckDatagram(n, now); })) {
        ++m_Stats.malformedDatagrams;
    }
}

void ReliabilityLayer::HandleNak(const unsigned char* p, const unsigned char* end) {
    if (!ForEachRangeNumber(p, end, [&](uint32_t n) { NakDatagram(n); })) {
        ++m_Stats.malformedDatagrams;
    }
}

void ReliabilityLayer::HandleDatagram(const unsigned char* data, uint32_t length, TimeUS now) {
    if (!data || length == 0)
        return;
    // A large reassembled message should not pin its size per connection.
    if (m_Delivery.ClearIfTaken())
        m_Splits.ReleaseMessage();
    ++m_Stats.datagramsReceived;
    m_Stats.bytesReceived += length;
    // Datagrams of one or two bytes are counted but do not restart the loss timer.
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
            // The flag announces four more bytes ahead of the range list; they are skipped unused.
            p += 4;
        }
        HandleAck(p, end, now);
    } else if (header & kHeaderNak) {
        HandleNak(data + 1, end);
    } else {
        HandleData(data, end);
    }
}

void ReliabilityLayer::HandleData(const unsigned char* data, const unsigned char* end) {
    if (end - data < 4) {
        ++m_Stats.malformedDatagrams;
        return;
    }
    // Noted before any message is handled, so the datagram is acknowledged even if a cap then
    // drops one of its messages.
    if (!m_Received.Note(ReadU24(data + 1)))
        return;
    const unsigned char* p = data + 4;
    WireMessage m;
    // Fewer than 4 bytes left cannot hold a message; they are ignored.
    while (end - p >= 4) {
        if (!ParseMessage(p, end, m)) {
            ++m_Stats.malformedDatagrams;
            return;
        }
        // ParseMessage has already moved p on, so skipping a duplicate still lets the messages
        // behind it be read.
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

bool ReliabilityLayer::AcceptReliableNumber(uint32_t number) {
    switch (m_Duplicates.Check(number)) {
        case DuplicateFilter::Verdict::New:
            return true;
        case DuplicateFilter::Verdict::Duplicate:
            ++m_Stats.duplicatesDropped;
            return false;
        case DuplicateFilter::Verdict::TooFarAhead:
            // Only reliable messages are checked here, so the plain RELIABLE value is enough to
            // mark the stream broken.
            CapDrop(RELIABLE);
            return false;
    }
    return false;
}

void ReliabilityLayer::HandleMessage(int reliability, uint32_t orderingIndex,
                                     uint32_t sequencingIndex, uint8_t channel,
                                     const unsigned char* payload, uint32_t bitLength) {
    // Whole and reassembled messages both come through here; those without ordering skip the
    // channels and are deliverable at once.
    if (!HasOrdering(reliability)) {
        m_Delivery.Push(payload, bitLength);
    } else if (!m_Channels.Handle(reliability, orderingIndex, sequencingIndex, channel, payload,
                                  bitLength, m_Delivery)) {
        CapDrop(reliability);
    }
}

void ReliabilityLayer::HandleSplitPart(int reliability, uint32_t orderingIndex,
                                       uint32_t sequencingIndex, uint8_t channel,
                                       uint32_t splitCount, uint16_t splitId, uint32_t splitIndex,
                                       const unsigned char* payload, uint32_t bitLength) {
    switch (m_Splits.Add(splitCount, splitId, splitIndex, payload, bitLength)) {
        case SplitAssembler::Result::Incomplete:
            return;
        case SplitAssembler::Result::Complete:
            // The indices come from the part that completed the message, which may be any of them,
            // since the sender gives all parts the same ones.
            HandleMessage(reliability, orderingIndex, sequencingIndex, channel,
                          m_Splits.GetMessage(), m_Splits.GetMessageBits());
            return;
        case SplitAssembler::Result::Dropped:
            CapDrop(reliability);
            return;
        case SplitAssembler::Result::CountMismatch:
            ++m_Stats.malformedDatagrams;
            // A part that contradicts its message's count cannot be used, and for a reliable
            // message that loss is final.
            if (IsReliable(reliability))
                m_bBroken = true;
            return;
    }
}

void ReliabilityLayer::CapDrop(int reliability) {
    // Unreliable messages may go missing, so for them the drop is only counted.
    ++m_Stats.capDrops;
    if (IsReliable(reliability))
        m_bBroken = true;
}

bool ReliabilityLayer::Receive(ReliabilityMessage& out) {
    const unsigned char* data = nullptr;
    uint32_t bitLength = 0;
    if (!m_Delivery.Pop(data, bitLength))
        return false;
    out.data = data;
    out.bitLength = bitLength;
    out.byteLength = BytesOf(bitLength);
    ++m_Stats.messagesDelivered;
    return true;
}

}  // namespace RakNet
