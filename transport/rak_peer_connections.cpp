// The connection table: finding, opening and closing slots, the messages a
// connection receives, and when a slot closes.
//
// Thread: the network thread, the only one that opens, closes or changes a
// slot (under m_SlotLock, so the application's calls read a consistent
// table). LockedSlotFor and IndexOfAddressLocked serve those calls on the
// application's thread, under m_SlotLock.
#include <algorithm>
#include <cstring>
#include <new>

#include "transport/peer_clock.h"
#include "transport/rak_peer.h"
#include "transport/wire_bytes.h"

namespace RakNet {

namespace {

// Limits how long CheckSlotClosing lets a connection that the remote side ended wait for our own
// acks to go out.
const TimeMS kAckTimeoutMs = 1000;

// What the application is told when a connection in this mode dies: only
// a connection it was told of, or an attempt it started, is reported.
unsigned char LossNotification(uint8_t mode) {
    if (mode == CM_CONNECTED) {
        return ID_CONNECTION_LOST;
    }
    if (mode == CM_REQUESTED_CONNECTION) {
        return ID_CONNECTION_ATTEMPT_FAILED;
    }
    // The close was already under way here, so a peer that goes dead before it finishes is still
    // reported as an ordinary disconnection.
    if (mode == CM_DISCONNECT_ASAP || mode == CM_DISCONNECT_ON_NO_ACK) {
        return ID_DISCONNECTION_NOTIFICATION;
    }
    // Handshakes that came in and silent closes end up here; CloseSlot takes 0 to mean that
    // nothing is queued for the application.
    return 0;
}

}  // namespace

// Feeds the datagram to the slot's reliability layer, then drains each message that is now
// complete, since one datagram may release several or none. The slot must be active, as
// ActivateSlot is what creates its layer.
void RakPeer::HandleConnectedDatagram(int slot, const unsigned char* data, int length,
                                      TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
    ReliabilityLayer& layer = *rs.m_pLayer;
    layer.HandleDatagram(data, static_cast<uint32_t>(length), nowUS);
    MarkDirty(slot);
    ReliabilityMessage message;
    // A handler may close the slot, which resets the layer: stop then.
    while (rs.m_bActive.load() && layer.Receive(message)) {
        HandleConnectedMessage(slot, message.data, message.bitLength, nowUS);
    }
}

// Sorts one message by its first byte and the slot's mode: handshake, ping and close messages are
// used up here, and the application's own go on to QueueMessage.
void RakPeer::HandleConnectedMessage(int slot, const unsigned char* data, uint32_t bits,
                                     TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
    // Rounds up to whole bytes: 9 bits give 2 bytes. Zero bits give 0, which must return below
    // before data[0] is read.
    uint32_t bytes = (bits + 7) / 8;
    uint8_t mode = rs.m_nMode.load();
    if (bytes == 0 || mode == CM_CLOSE_AT_ONCE) {
        return;
    }
    unsigned char id = data[0];
    if (mode == CM_UNVERIFIED_SENDER) {
        if (id == ID_CONNECTION_REQUEST) {
            HandleConnectionRequest(slot, data, bytes, nowUS);
        } else {
            // Anything but a connection request first is not a client of
            // ours: drop the slot. The address is not banned, because its
            // source may be forged and banning it would shut out whoever
            // really has it.
            CloseSlot(slot, 0);
        }
        return;
    }
    switch (id) {
        // The slot has already left CM_UNVERIFIED_SENDER, so a repeated request must not start the
        // handshake again.
        case ID_CONNECTION_REQUEST:
            return;
        case ID_NEW_INCOMING_CONNECTION:
            // The mode test lets this message complete a handshake only once; a duplicate that
            // arrives when the slot is connected is dropped.
            if (mode == CM_HANDLING_CONNECTION_REQUEST && bytes > 23) {
                HandleNewIncomingConnection(slot, data, bytes, nowUS);
            }
            return;
        case ID_CONNECTED_PING:
            HandlePing(slot, data, bytes, nowUS);
            return;
        case ID_CONNECTED_PONG:
            HandlePong(slot, data, bytes, nowUS);
            return;
        case ID_DISCONNECTION_NOTIFICATION:
            // The slot stays open for now so that the ack for this notice can still leave;
            // CheckSlotClosing closes it later. When SetMode refuses, a silent close is already
            // pending and needs no start time.
            if (SetMode(slot, CM_DISCONNECT_ON_NO_ACK)) {
                rs.m_nCloseStartTime = ToMs(nowUS);
            }
            return;
        case ID_DETECT_LOST_CONNECTIONS:
            return;
        case ID_INVALID_PASSWORD:
            if (mode == CM_REQUESTED_CONNECTION) {
                // The application gets the rejection itself as its packet, so the slot then closes
                // silently; otherwise it would hear of the same failure twice.
                QueuePacket(slot, rs.m_Address, rs.m_Guid, data, bytes, bits);
                SetMode(slot, CM_DISCONNECT_ASAP_SILENTLY);
            }
            return;
        case ID_CONNECTION_REQUEST_ACCEPTED:
            if (mode == CM_REQUESTED_CONNECTION && bytes > 25) {
                HandleConnectionAccepted(slot, data, bytes, nowUS);
            }
            return;
        default:
            break;
    }
    // The peer's own notifications cannot be injected from the wire.
    if (id >= ID_TIMESTAMP || id == ID_SND_RECEIPT_ACKED || id == ID_SND_RECEIPT_LOSS) {
        QueueMessage(slot, data, bytes, bits);
    }
}

// Answers with the sender's time unchanged, followed by our own in milliseconds. The sender
// measures the round trip against its own clock, so the two clocks need not agree.
void RakPeer::HandlePing(int slot, const unsigned char* data, uint32_t bytes, TimeUS nowUS) {
    if (bytes != static_cast<uint32_t>(1 + kTimeBytes)) {
        return;
    }
    WireReader r(data + 1, kTimeBytes);
    Time pingTime = 0;
    r.TimeField(&pingTime);
    unsigned char out[1 + 2 * sizeof(Time)];
    WireWriter w(out, sizeof(out));
    w.U8(ID_CONNECTED_PONG);
    w.TimeField(pingTime);
    w.TimeField(static_cast<Time>(nowUS / 1000));
    // SendToSlot takes a length in bits. The pong goes unreliable because one that was resent late
    // would make the round trip look longer than it is.
    SendToSlot(slot, out, static_cast<uint32_t>(w.Length()) * 8, IMMEDIATE_PRIORITY, UNRELIABLE, 0,
               nowUS);
}

// Only the first time field, our own echoed clock, is read; the peer's time after it is not used.
void RakPeer::HandlePong(int slot, const unsigned char* data, uint32_t bytes, TimeUS nowUS) {
    if (bytes != static_cast<uint32_t>(1 + 2 * kTimeBytes)) {
        return;
    }
    WireReader r(data + 1, kTimeBytes);
    Time echoed = 0;
    r.TimeField(&echoed);
    AddPingSample(slot, echoed, ToMs(nowUS));
}

void RakPeer::AddPingSample(int slot, Time echoed, TimeMS nowMs) {
    // The subtraction is done in 32 bits so that it survives the clock wrapping: an echo of
    // 4294967290 and a present time of 10 give 16. An echo from the future comes out negative and
    // counts as 0.
    int64_t rtt = static_cast<int32_t>(static_cast<TimeMS>(nowMs) - static_cast<TimeMS>(echoed));
    if (rtt < 0) {
        rtt = 0;
    }
    // Samples are stored in 16 bits; without the cap, 70000 would be kept as 4464.
    if (rtt > 65535) {
        rtt = 65535;
    }
    RemoteSystem& rs = m_aSlots[slot];
    std::lock_guard<std::mutex> guard(m_SlotLock);
    // The samples form a ring: once it is full, the newest overwrites the oldest and the count
    // stays at kPingSamples.
    rs.m_aPings[rs.m_nPingIndex] = static_cast<uint16_t>(rtt);
    rs.m_nPingIndex = (rs.m_nPingIndex + 1) % RemoteSystem::kPingSamples;
    if (rs.m_nPingCount < RemoteSystem::kPingSamples) {
        ++rs.m_nPingCount;
    }
    rs.m_nLastPing = static_cast<int>(rtt);
    // A negative lowest ping means no sample yet, as ActivateSlot leaves it.
    if (rs.m_nLowestPing < 0 || rtt < rs.m_nLowestPing) {
        rs.m_nLowestPing = static_cast<int>(rtt);
    }
}

// Returns true when it closed the slot, whose layer is then reset, so the caller must not go on
// working with that connection. The order matters: a silent close comes first, and a dead
// connection is handled before the modes that wait for data or acks.
bool RakPeer::CheckSlotClosing(int slot, TimeMS nowMs, TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
    ReliabilityLayer& layer = *rs.m_pLayer;
    uint8_t mode = rs.m_nMode.load();
    if (mode == CM_CLOSE_AT_ONCE) {
        CloseSlot(slot, 0);
        return true;
    }
    if (layer.IsDeadConnection(nowUS)) {
        CloseSlotAsLost(slot);
        return true;
    }
    bool handshaking = mode == CM_UNVERIFIED_SENDER || mode == CM_HANDLING_CONNECTION_REQUEST ||
                       mode == CM_REQUESTED_CONNECTION;
    if (handshaking &&
        Since(nowMs, rs.m_nConnectionTime) > static_cast<int32_t>(kHandshakeTimeoutMs)) {
        // Only an attempt we started is reported; the application never heard of an incoming
        // handshake.
        CloseSlot(slot, mode == CM_REQUESTED_CONNECTION ? ID_CONNECTION_ATTEMPT_FAILED : 0);
        return true;
    }
    // Our own close waits until the layer has nothing left to send, so messages queued before it
    // still go out.
    if ((mode == CM_DISCONNECT_ASAP || mode == CM_DISCONNECT_ASAP_SILENTLY) &&
        !layer.IsOutgoingDataWaiting()) {
        CloseSlot(slot, mode == CM_DISCONNECT_ASAP ? ID_DISCONNECTION_NOTIFICATION : 0);
        return true;
    }
    // Closes as soon as no acks wait, or at the time limit: with a notice at 5000 ms, the slot is
    // closed by the first check from 6001 ms on.
    if (mode == CM_DISCONNECT_ON_NO_ACK &&
        (!layer.AreAcksWaiting() ||
         Since(nowMs, rs.m_nCloseStartTime) > static_cast<int32_t>(kAckTimeoutMs))) {
        CloseSlot(slot, ID_DISCONNECTION_NOTIFICATION);
        return true;
    }
    return false;
}

// The address's own slot index is tried first: callers ask about the same
// few connections many times a second. A slot is activated only for an
// address no active slot has, so the answer is the same as the search's.
int RakPeer::FindActiveSlot(const SystemAddress& address) const {
    unsigned int own = address.systemIndex;
    if (own < m_nMaxConnections && m_aSlots[own].m_bActive.load() &&
        m_aSlots[own].m_Address == address) {
        return static_cast<int>(own);
    }
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        if (m_aSlots[i].m_bActive.load() && m_aSlots[i].m_Address == address) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int RakPeer::FindActiveSlotByGuid(const RakNetGUID& guid) const {
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        if (m_aSlots[i].m_bActive.load() && m_aSlots[i].m_Guid == guid) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The address takes precedence: if it is set but matches no active slot, the result is -1 and the
// GUID is not tried.
int RakPeer::ResolveTarget(const AddressOrGUID& target) const {
    if (!target.systemAddress.IsUnassigned()) {
        return FindActiveSlot(target.systemAddress);
    }
    if (target.rakNetGuid != UNASSIGNED_RAKNET_GUID) {
        return FindActiveSlotByGuid(target.rakNetGuid);
    }
    return -1;
}

int RakPeer::FindFreeSlot(bool incoming) const {
    unsigned int limit = m_nMaxConnections;
    if (incoming) {
        // The smaller value keeps the scan inside the table. With 10 slots and 4 incoming allowed,
        // an incoming connection may use slots 0 to 3, one we start 0 to 9.
        limit = std::min<unsigned int>(limit, m_nMaxIncoming.load());
    }
    for (unsigned int i = 0; i < limit; ++i) {
        if (!m_aSlots[i].m_bActive.load()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Prepares a free slot for a new connection and returns its index, or -1 when no slot is free or
// the layer cannot be allocated; in both cases no slot has become active.
int RakPeer::ActivateSlot(const SystemAddress& address, const RakNetGUID& guid, int mtu,
                          bool weInitiated, ConnectMode mode, TimeMS timeoutMs, TimeUS nowUS) {
    int slot = FindFreeSlot(!weInitiated);
    if (slot < 0) {
        return -1;
    }
    RemoteSystem& rs = m_aSlots[slot];
    // The layer is created at the slot's first use and kept for later connections, which only
    // reset it.
    if (!rs.m_pLayer) {
        rs.m_pLayer.reset(new (std::nothrow) ReliabilityLayer());
        if (!rs.m_pLayer) {
            return -1;
        }
    }
    rs.m_pLayer->Reset(nowUS);
    rs.m_pLayer->SetMTU(static_cast<uint32_t>(mtu));
    rs.m_pLayer->SetTimeoutTime(static_cast<TimeUS>(timeoutMs) * 1000);
    std::lock_guard<std::mutex> guard(m_SlotLock);
    rs.m_Address = address;
    rs.m_Address.systemIndex = static_cast<uint16_t>(slot);
    rs.m_Guid = guid;
    rs.m_Guid.systemIndex = static_cast<uint16_t>(slot);
    rs.m_bWeInitiated = weInitiated;
    rs.m_nMtu = static_cast<uint16_t>(mtu);
    rs.m_nConnectionTime = ToMs(nowUS);
    rs.m_nNextPingTime = ToMs(nowUS);
    rs.m_nCloseStartTime = 0;
    rs.m_nTimeoutMs = timeoutMs;
    rs.m_nPingCount = 0;
    rs.m_nPingIndex = 0;
    rs.m_nLastPing = -1;
    rs.m_nLowestPing = -1;
    // A new connection number: what the last one left queued is no longer
    // counted against this slot.
    uint64_t generation = (rs.m_nQueuedBytes.load() >> 32) + 1;
    // The generation sits in the high 32 bits and the byte count in the low 32: generation 3 with
    // 500 bytes queued becomes generation 4 with 0.
    rs.m_nQueuedBytes.store(generation << 32);
    rs.m_nUnflushedCharge = 0;
    rs.m_nMode.store(mode);
    // Stored last, so that code testing the flag without the lock finds the other fields already
    // filled in.
    rs.m_bActive.store(true);
    return slot;
}

// Returns false, changing nothing, when the slot is inactive or closing at once. The test and the
// store share one lock, so a silent close made under it cannot slip in between and be overwritten.
bool RakPeer::SetMode(int slot, ConnectMode mode) {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    RemoteSystem& rs = m_aSlots[slot];
    // The application's silent close wins over anything the network
    // thread decides afterwards.
    if (!rs.m_bActive.load() || rs.m_nMode.load() == CM_CLOSE_AT_ONCE) {
        return false;
    }
    rs.m_nMode.store(mode);
    return true;
}

void RakPeer::CloseSlot(int slot, unsigned char notification) {
    RemoteSystem& rs = m_aSlots[slot];
    SystemAddress address;
    RakNetGUID guid;
    {
        std::lock_guard<std::mutex> guard(m_SlotLock);
        // A second close of the same slot ends here, so a connection is reported as closed at most
        // once.
        if (!rs.m_bActive.load()) {
            return;
        }
        if (rs.m_nMode.load() == CM_CLOSE_AT_ONCE) {
            notification = 0;  // the application was told during its call
        }
        rs.m_bActive.store(false);
        rs.m_nMode.store(CM_NO_ACTION);
        // Copied under the lock because the notification is queued after it is released.
        address = rs.m_Address;
        guid = rs.m_Guid;
    }
    rs.m_pLayer->Reset(0);
    if (notification != 0) {
        QueueNotification(slot, address, guid, notification);
    }
}

void RakPeer::CloseSlotAsLost(int slot) {
    // The mode has to be read before CloseSlot runs, since that sets it to CM_NO_ACTION.
    CloseSlot(slot, LossNotification(m_aSlots[slot].m_nMode.load()));
}

int RakPeer::CountIncomingConnected() const {
    int count = 0;
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        const RemoteSystem& rs = m_aSlots[i];
        // Handshakes and closing connections are left out, as are those we started ourselves.
        if (rs.m_bActive.load() && !rs.m_bWeInitiated && rs.m_nMode.load() == CM_CONNECTED) {
            ++count;
        }
    }
    return count;
}

bool RakPeer::IsClosingMode(uint8_t mode) const {
    return mode == CM_DISCONNECT_ASAP || mode == CM_DISCONNECT_ASAP_SILENTLY ||
           mode == CM_DISCONNECT_ON_NO_ACK || mode == CM_CLOSE_AT_ONCE;
}

// Under m_SlotLock, from the application's thread.
int RakPeer::LockedSlotFor(const AddressOrGUID& target) const {
    // There is no table until the slots are allocated, so each target is unknown then.
    if (!m_aSlots) {
        return -1;
    }
    return ResolveTarget(target);
}

int RakPeer::IndexOfAddressLocked(const SystemAddress& systemAddress) const {
    if (systemAddress.IsUnassigned() || !m_aSlots) {
        return -1;
    }
    // An active slot first; else a released one that still carries the
    // address, so notices that arrive after the release map to their slot.
    int former = -1;
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        if (m_aSlots[i].m_Address == systemAddress) {
            if (m_aSlots[i].m_bActive.load()) {
                return static_cast<int>(i);
            }
            // Keeps the lowest released match while the scan goes on: with the address in released
            // slots 2 and 5 the result is 2, but an active slot 7 would still win.
            if (former < 0) {
                former = static_cast<int>(i);
            }
        }
    }
    return former;
}

}  // namespace RakNet
