// The send path: the application's messages become commands, the network
// thread carries them out into the connections' reliability layers, and
// the periodic update flushes each layer's datagrams to the socket.
//
// Threads: Send, SendToSlots, QueueSend, PushCommand and NextReceipt run on the
// application's thread and only touch the command queue (m_CommandLock).
// Everything else runs on the network thread. SendOffline is called from
// the datagram hook, on the network thread.
#include <cstring>

#include "transport/bit_stream.h"
#include "transport/peer_clock.h"
#include "transport/rak_peer.h"
#include "transport/wire_bytes.h"

namespace RakNet {

namespace {

// Past this, the command byte buffer gives its memory back after a burst.
const size_t kMaxKeptCommandBytes = 4u << 20;

}  // namespace

// Routes a connection's datagrams to the send batch (or the test outbox).
class RakPeer::SlotSink : public DatagramSink {
public:
    // The sink holds its own copy of the address, so it does not lean on the slot's field while
    // the layer writes datagrams. UpdateSlot builds one on the stack for a single Update call.
    SlotSink(RakPeer* peer, const SystemAddress& to) : m_pPeer(peer), m_To(to) {}
    void SendDatagram(const unsigned char* data, uint32_t length) override {
        m_pPeer->SendConnected(data, length, m_To);
    }

private:
    RakPeer* m_pPeer;
    SystemAddress m_To;
};

// Sends one datagram at once, past the batch. In test mode the socket is not touched: an installed
// test sink is handed the datagram directly, and without one it is stored in the test outbox.
void RakPeer::SendRaw(const unsigned char* data, int length, const SystemAddress& to) {
    if (m_bTestMode && m_pTestSink != nullptr) {
        m_pTestSink->OnDatagram(to, data, length);
        return;
    }
    if (m_bTestMode) {
        OutgoingDatagram d;
        d.m_To = to;
        // The bytes are copied because callers pass buffers they soon reuse, such as the one in
        // which the reliability layer builds its data datagrams.
        d.m_vData.assign(data, data + length);
        m_vTestOutbox.push_back(std::move(d));
        return;
    }
    m_Socket.SendTo(data, static_cast<size_t>(length), to);
}

// Connections' datagrams leave together at the end of an update pass
// (FlushSendBatch), or sooner when the batch fills.
void RakPeer::SendConnected(const unsigned char* data, uint32_t length, const SystemAddress& to) {
    // Test mode goes around the batch, so the test sink or outbox sees each datagram as it is made
    // and in that order.
    if (m_bTestMode || !m_pSendBatch) {
        SendRaw(data, static_cast<int>(length), to);
        return;
    }
    // Room is made before adding, so the datagrams of a full batch leave ahead of the new one.
    if (m_pSendBatch->IsFull()) {
        FlushSendBatch();
    }
    // A datagram the batch still refuses is sent alone rather than lost; it then overtakes those
    // waiting in the batch.
    if (!m_pSendBatch->Add(data, length, to)) {
        SendRaw(data, static_cast<int>(length), to);
    }
}

void RakPeer::FlushSendBatch() {
    if (!m_pSendBatch || m_pSendBatch->IsEmpty()) {
        return;
    }
    m_Socket.SendBatch(*m_pSendBatch);
    // Without the clear, the next flush would send the same datagrams again.
    m_pSendBatch->Clear();
}

// Bad arguments, an inactive peer and an unassigned address are dropped without a report, since
// the method returns nothing. What passes goes straight to SendRaw, with no reliability layer and
// no batch.
void RakPeer::SendOffline(const char* data, int length, const SystemAddress& to) {
    if (data == nullptr || length <= 0 || length > kMaxOfflineBytes || !m_bActive.load() ||
        to.IsUnassigned()) {
        return;
    }
    SendRaw(reinterpret_cast<const unsigned char*>(data), length, to);
}

// The ping is one id byte followed by the send time in milliseconds, and the buffer is sized for
// exactly that. The caller picks the reliability: a keep-alive must be reliable, so that an
// unanswered one leaves something unacknowledged for the layer's time-out to act on, while a ping
// for a round-trip sample may be lost.
void RakPeer::SendPing(int slot, PacketReliability reliability, TimeUS nowUS) {
    unsigned char out[1 + sizeof(Time)];
    WireWriter w(out, sizeof(out));
    w.U8(ID_CONNECTED_PING);
    w.TimeField(static_cast<Time>(nowUS / 1000));
    SendToSlot(slot, out, static_cast<uint32_t>(w.Length()) * 8, IMMEDIATE_PRIORITY, reliability, 0,
               nowUS);
}

// The layer only queues the message here; datagrams are made when the slot is updated. Immediate
// priority marks the slot dirty so that UpdateDirty flushes it soon, while other priorities wait
// for the slot's next update. A message the layer refuses is dropped.
void RakPeer::SendToSlot(int slot, const unsigned char* data, uint32_t bits,
                         PacketPriority priority, PacketReliability reliability, uint8_t channel,
                         TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
    if (!rs.m_pLayer->Send(data, bits, priority, reliability, channel, nowUS)) {
        return;
    }
    if (priority == IMMEDIATE_PRIORITY) {
        MarkDirty(slot);
    }
}

// ---------------------------------------------------------------------------
// Commands from the application

void RakPeer::PushCommand(Command&& c, bool wake, const unsigned char* data, uint32_t bytes,
                          const unsigned char* extra, uint32_t extraBytes) {
    {
        // The offset is read, the bytes appended and the command added under one lock, because the
        // offset is valid only if no other append comes between. With 100 bytes stored, a 10-byte
        // message with 24 extra bytes gets offset 100, its extra bytes start at 110, and the next
        // command's data starts at 134.
        std::lock_guard<std::mutex> guard(m_CommandLock);
        c.m_nOffset = static_cast<uint32_t>(m_vCommandBytes.size());
        c.m_nBytes = bytes;
        if (bytes > 0) {
            m_vCommandBytes.insert(m_vCommandBytes.end(), data, data + bytes);
        }
        if (extraBytes > 0) {
            m_vCommandBytes.insert(m_vCommandBytes.end(), extra, extra + extraBytes);
        }
        m_vCommands.push_back(c);
    }
    // Waking happens after the lock is released, so the network thread does not wake up just to
    // wait for it.
    if (wake) {
        m_bImmediatePending.store(true);
        Wake();
    }
}

// Carries out the queued commands in the order they were pushed. Both vectors are swapped out
// together under the lock, since the commands hold offsets into the bytes; the work itself then
// runs unlocked and does not hold up the application.
void RakPeer::ProcessCommands(TimeUS nowUS) {
    {
        std::lock_guard<std::mutex> guard(m_CommandLock);
        m_vCommandsInFlight.swap(m_vCommands);
        m_vCommandBytesInFlight.swap(m_vCommandBytes);
    }
    m_bImmediatePending.store(false);
    for (const Command& c : m_vCommandsInFlight) {
        switch (c.m_nKind) {
            case CMD_SEND:
                ExecuteSend(c, nowUS);
                break;
            case CMD_SEND_TO_SLOTS:
                ExecuteSendToSlots(c, nowUS);
                break;
            case CMD_CLOSE: {
                // The target is looked up when the command runs, not when it was queued. If the
                // connection has gone by then, the close is ignored.
                int slot = ResolveTarget(c.m_Target);
                if (slot >= 0) {
                    ExecuteClose(slot, c.m_nChannel, static_cast<PacketPriority>(c.m_nPriority),
                                 nowUS);
                }
                break;
            }
            case CMD_CLOSE_ALL:
                for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
                    if (m_aSlots[i].m_bActive.load()) {
                        ExecuteClose(static_cast<int>(i), c.m_nChannel,
                                     static_cast<PacketPriority>(c.m_nPriority), nowUS);
                    }
                }
                break;
            case CMD_SET_TIMEOUT:
                ExecuteSetTimeout(c);
                break;
        }
    }
    m_vCommandsInFlight.clear();
    m_vCommandBytesInFlight.clear();
    // Clearing a vector keeps its capacity, which is wanted for ordinary traffic. The swap with
    // the queue's buffer makes the two take turns here, so after a burst past 4 MiB each is
    // released when its turn comes.
    if (m_vCommandBytesInFlight.capacity() > kMaxKeptCommandBytes) {
        std::vector<unsigned char>().swap(m_vCommandBytesInFlight);
    }
}

// ResolveTarget, remembering the last answer: a stream of sends to one
// connection should not search the table for every message.
int RakPeer::ResolveSendTarget(const AddressOrGUID& target) {
    // The remembered slot is trusted only after its range, active flag and address are checked
    // again, because it may since have closed or been given to another address. A target without
    // an address goes through the full lookup, and a failed lookup stores a negative slot, which
    // the next call skips.
    int last = m_nLastSendSlot;
    if (last >= 0 && static_cast<unsigned int>(last) < m_nMaxConnections &&
        m_aSlots[last].m_bActive.load() && !target.systemAddress.IsUnassigned() &&
        m_aSlots[last].m_Address == target.systemAddress) {
        return last;
    }
    m_nLastSendSlot = ResolveTarget(target);
    return m_nLastSendSlot;
}

void RakPeer::ExecuteSend(const Command& c, TimeUS nowUS) {
    PacketPriority priority = static_cast<PacketPriority>(c.m_nPriority);
    PacketReliability reliability = static_cast<PacketReliability>(c.m_nReliability);
    if (c.m_bBroadcast) {
        // In a broadcast the target names the connection to leave out. An undefined target gives
        // -1, which matches no slot, so nobody is left out.
        int except = c.m_Target.IsUndefined() ? -1 : ResolveTarget(c.m_Target);
        for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
            const RemoteSystem& rs = m_aSlots[i];
            if (rs.m_bActive.load() && static_cast<int>(i) != except &&
                rs.m_nMode.load() != CM_CLOSE_AT_ONCE) {
                SendToSlot(static_cast<int>(i), CommandData(c), c.m_nBits, priority, reliability,
                           c.m_nChannel, nowUS);
            }
        }
        return;
    }
    int slot = ResolveSendTarget(c.m_Target);
    if (slot < 0) {
        // Reached only when no slot matches the target. Slot -1 gives the packet the system index
        // 0xFFFF, and the message joins the packet queue without touching the socket.
        if (c.m_Target.systemAddress == m_BoundAddress && !m_BoundAddress.IsUnassigned()) {
            // Addressed to ourselves: straight to our own application.
            QueuePacket(-1, m_BoundAddress, m_MyGuid, CommandData(c), c.m_nBytes, c.m_nBits);
        }
        return;
    }
    // A closing connection takes no more messages; a pending one does.
    if (!IsClosingMode(m_aSlots[slot].m_nMode.load())) {
        SendToSlot(slot, CommandData(c), c.m_nBits, priority, reliability, c.m_nChannel, nowUS);
    }
}

// Sends one stored message to a list of slots that lies directly behind its bytes. Slots may be
// closed and reused between queueing and this call, so each target carries the address it was
// meant for, and a slot with a different address is passed over. An entry out of range is skipped
// without ending the list.
void RakPeer::ExecuteSendToSlots(const Command& c, TimeUS nowUS) {
    PacketPriority priority = static_cast<PacketPriority>(c.m_nPriority);
    PacketReliability reliability = static_cast<PacketReliability>(c.m_nReliability);
    const unsigned char* targets = CommandData(c) + c.m_nBytes;
    for (uint32_t i = 0; i < c.m_nTargets; i++) {
        // The targets sit unaligned behind the message's bytes.
        SlotTarget target;
        std::memcpy(&target, targets + i * sizeof(SlotTarget), sizeof(SlotTarget));
        if (target.slot >= m_nMaxConnections) {
            continue;
        }
        const RemoteSystem& rs = m_aSlots[target.slot];
        if (rs.m_bActive.load() && rs.m_Address == target.address &&
            !IsClosingMode(rs.m_nMode.load())) {
            SendToSlot(target.slot, CommandData(c), c.m_nBits, priority, reliability, c.m_nChannel,
                       nowUS);
        }
    }
}

// Starts a graceful close: the notice is queued, the mode changed and the slot marked dirty so
// that the notice leaves with the next dirty pass. A slot already closing is left alone, so a
// second close neither queues another notice nor restarts the closing time.
void RakPeer::ExecuteClose(int slot, uint8_t channel, PacketPriority priority, TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
    if (IsClosingMode(rs.m_nMode.load())) {
        return;
    }
    // Ordered behind everything already queued on that channel, so those
    // messages are delivered before the notice.
    unsigned char notice = ID_DISCONNECTION_NOTIFICATION;
    rs.m_pLayer->Send(&notice, 8, priority, RELIABLE_ORDERED, channel, nowUS);
    if (SetMode(slot, CM_DISCONNECT_ASAP)) {
        rs.m_nCloseStartTime = ToMs(nowUS);
    }
    MarkDirty(slot);
}

// Sets the time-out of one connection, or of every active one when the address is unassigned. The
// slot keeps milliseconds and the layer microseconds, so both are written together: 10000 becomes
// 10,000,000 for the layer. The value is widened before the multiplication so that the product is
// made in the larger type.
void RakPeer::ExecuteSetTimeout(const Command& c) {
    TimeUS timeoutUS = static_cast<TimeUS>(c.m_nTimeout) * 1000;
    std::lock_guard<std::mutex> guard(m_SlotLock);
    if (c.m_Target.systemAddress.IsUnassigned()) {
        for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
            if (m_aSlots[i].m_bActive.load()) {
                m_aSlots[i].m_nTimeoutMs = c.m_nTimeout;
                m_aSlots[i].m_pLayer->SetTimeoutTime(timeoutUS);
            }
        }
        return;
    }
    int slot = FindActiveSlot(c.m_Target.systemAddress);
    if (slot >= 0) {
        m_aSlots[slot].m_nTimeoutMs = c.m_nTimeout;
        m_aSlots[slot].m_pLayer->SetTimeoutTime(timeoutUS);
    }
}

// ---------------------------------------------------------------------------
// Periodic work

void RakPeer::MarkDirty(int slot) {
    // The flag mirrors membership in m_vDirty, so many immediate messages to one slot in a pass
    // add it to the list once.
    RemoteSystem& rs = m_aSlots[slot];
    if (!rs.m_bDirty) {
        rs.m_bDirty = true;
        m_vDirty.push_back(slot);
    }
}

void RakPeer::UpdateDirty(TimeUS nowUS) {
    // The loop goes by index and reads the size each time because UpdateSlot can send a ping,
    // which marks the slot dirty and appends to this vector. Iterators could be invalidated by
    // that; by index, the added entry is handled in the same pass.
    for (size_t i = 0; i < m_vDirty.size(); ++i) {
        int slot = m_vDirty[i];
        // Cleared before the update, so that a mark made during it is recorded rather than
        // swallowed.
        m_aSlots[slot].m_bDirty = false;
        if (m_aSlots[slot].m_bActive.load()) {
            UpdateSlot(slot, nowUS);
        }
    }
    m_vDirty.clear();
    FlushSendBatch();
}

// Every active slot is about to be updated, so the marks collected so far are dropped first to
// avoid a second update. Marks that pings make during the pass stay for the next UpdateDirty.
void RakPeer::UpdateAll(TimeUS nowUS) {
    for (int slot : m_vDirty) {
        m_aSlots[slot].m_bDirty = false;
    }
    m_vDirty.clear();
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        if (m_aSlots[i].m_bActive.load()) {
            UpdateSlot(static_cast<int>(i), nowUS);
        }
    }
    FlushSendBatch();
    UpdateAttempts(ToMs(nowUS));
}

// One connection's turn: closing is checked first, then due pings are queued, then the layer
// flushes. Pings are queued ahead of the flush so that they can leave in this same pass.
void RakPeer::UpdateSlot(int slot, TimeUS nowUS) {
    TimeMS nowMs = ToMs(nowUS);
    RemoteSystem& rs = m_aSlots[slot];
    if (CheckSlotClosing(slot, nowMs, nowUS)) {
        return;
    }
    if (rs.m_nMode.load() == CM_CONNECTED) {
        if (rs.m_pLayer->NeedsKeepAlive(nowUS)) {
            SendPing(slot, RELIABLE, nowUS);
        }
        bool noSample;
        {
            std::lock_guard<std::mutex> guard(m_SlotLock);
            // Until a first round-trip sample exists, pings are sent even with occasional pings
            // switched off. The lock covers just the read of the count and is released before
            // anything is sent.
            noSample = rs.m_nPingCount == 0;
        }
        if (Since(nowMs, rs.m_nNextPingTime) >= 0 && (m_bOccasionalPing.load() || noSample)) {
            SendPing(slot, UNRELIABLE, nowUS);
            rs.m_nNextPingTime = nowMs + kPingIntervalMs;
        }
    }
    SlotSink sink(this, rs.m_Address);
    rs.m_pLayer->Update(nowUS, sink);
    // The flush may have sent the last acknowledgement a closing slot
    // waited for; release it now rather than one update later.
    CheckSlotClosing(slot, nowMs, nowUS);
}

// Zero is what the send methods return on failure, so it is skipped when the counter wraps: after
// 0xFFFFFFFF the sum is 0, and the loop takes 1 instead. The atomic add gives concurrent callers
// different numbers.
uint32_t RakPeer::NextReceipt() {
    uint32_t receipt = m_nNextReceipt.fetch_add(1) + 1;
    while (receipt == 0) {
        receipt = m_nNextReceipt.fetch_add(1) + 1;
    }
    return receipt;
}

// Returns 0 when the call is refused, otherwise a receipt, which says that the call was accepted
// and not that anything arrived. An empty message passes the checks and gets a receipt, but
// nothing is queued for it.
uint32_t RakPeer::Send(const char* data, const int length, PacketPriority priority,
                       PacketReliability reliability, char orderingChannel,
                       const AddressOrGUID systemIdentifier, bool broadcast,
                       uint32_t /*forceReceiptNumber*/) {
    if (data == nullptr || length < 0 || !m_bActive.load() ||
        (!broadcast && systemIdentifier.IsUndefined())) {
        return 0;
    }
    uint32_t receipt = NextReceipt();
    if (length > 0) {
        QueueSend(reinterpret_cast<const unsigned char*>(data), static_cast<uint32_t>(length) * 8,
                  priority, reliability, orderingChannel, systemIdentifier, broadcast);
    }
    return receipt;
}

// As the byte version, but the length is taken in bits, so the receiver learns the exact bit
// count. A stream of 13 bits is queued as 2 bytes with a bit length of 13. An empty stream is
// refused here.
uint32_t RakPeer::Send(const BitStream* bitStream, PacketPriority priority,
                       PacketReliability reliability, char orderingChannel,
                       const AddressOrGUID systemIdentifier, bool broadcast,
                       uint32_t /*forceReceiptNumber*/) {
    if (bitStream == nullptr || bitStream->GetNumberOfBitsUsed() == 0 || !m_bActive.load() ||
        (!broadcast && systemIdentifier.IsUndefined())) {
        return 0;
    }
    uint32_t receipt = NextReceipt();
    QueueSend(bitStream->GetData(), static_cast<uint32_t>(bitStream->GetNumberOfBitsUsed()),
              priority, reliability, orderingChannel, systemIdentifier, broadcast);
    return receipt;
}

void RakPeer::QueueSend(const unsigned char* data, uint32_t bits, PacketPriority priority,
                        PacketReliability reliability, char orderingChannel,
                        const AddressOrGUID& target, bool broadcast) {
    Command c;
    c.m_nKind = CMD_SEND;
    c.m_bBroadcast = broadcast;
    SetSendSettings(&c, priority, reliability, orderingChannel);
    c.m_nBits = bits;
    c.m_Target = target;
    // Read back from the command rather than from the argument, because SetSendSettings may have
    // replaced an invalid priority, and the wake-up must match what is really queued.
    bool immediate = c.m_nPriority == IMMEDIATE_PRIORITY;
    PushCommand(std::move(c), immediate, data, (bits + 7) / 8);
}

// Brings the settings into the range the reliability layer accepts, since it refuses a message
// with a bad one. An invalid priority becomes high and an unknown reliability becomes reliable.
void RakPeer::SetSendSettings(Command* c, PacketPriority priority, PacketReliability reliability,
                              char orderingChannel) {
    if (priority < IMMEDIATE_PRIORITY || priority >= NUMBER_OF_PRIORITIES) {
        priority = HIGH_PRIORITY;
    }
    c->m_nPriority = static_cast<uint8_t>(priority);
    // The receipt variants travel as their plain forms; receipts are not
    // reported.
    int wire = reliability;
    if (wire == UNRELIABLE_WITH_ACK_RECEIPT) {
        wire = UNRELIABLE;
    } else if (wire == RELIABLE_WITH_ACK_RECEIPT) {
        wire = RELIABLE;
    } else if (wire == RELIABLE_ORDERED_WITH_ACK_RECEIPT) {
        wire = RELIABLE_ORDERED;
    } else if (wire < 0 || wire >= NUMBER_OF_RELIABILITIES) {
        wire = RELIABLE;
    }
    c->m_nReliability = static_cast<uint8_t>(wire);
    // The conversion to unsigned comes first because char may be signed: -1 turns into 255, fails
    // the range test and falls back to channel 0, instead of passing as a small number.
    unsigned char channel = static_cast<unsigned char>(orderingChannel);
    c->m_nChannel = channel < NUMBER_OF_ORDERED_STREAMS ? channel : 0;
}

// Queues the message's bytes once, followed by a copy of the target list, however many targets
// there are. The caller may free both as soon as this returns.
uint32_t RakPeer::SendToSlots(const char* data, int length, PacketPriority priority,
                              PacketReliability reliability, char orderingChannel,
                              const SlotTarget* targets, unsigned int count) {
    if (data == nullptr || length <= 0 || targets == nullptr || count == 0 || !m_bActive.load()) {
        return 0;
    }
    uint32_t receipt = NextReceipt();
    Command c;
    c.m_nKind = CMD_SEND_TO_SLOTS;
    SetSendSettings(&c, priority, reliability, orderingChannel);
    c.m_nBits = static_cast<uint32_t>(length) * 8;
    c.m_nTargets = count;
    bool immediate = c.m_nPriority == IMMEDIATE_PRIORITY;
    PushCommand(std::move(c), immediate, reinterpret_cast<const unsigned char*>(data),
                static_cast<uint32_t>(length), reinterpret_cast<const unsigned char*>(targets),
                static_cast<uint32_t>(count * sizeof(SlotTarget)));
    return receipt;
}

}  // namespace RakNet
