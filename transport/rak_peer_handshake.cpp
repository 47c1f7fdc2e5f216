// The handshake, both roles: the offline open-connection exchange, the
// connection request and its acceptance inside the new connection, and the
// client's probes.
//
// Thread: the network thread only (datagram dispatch and periodic work).
// Client attempts are shared with the application's Connect under
// m_AttemptLock.
#include <algorithm>
#include <cstring>

#include "transport/offline_messages.h"
#include "transport/peer_clock.h"
#include "transport/rak_peer.h"
#include "transport/remote_system.h"
#include "transport/wire_bytes.h"

namespace RakNet {

namespace {

const int kMinMtu = 576;

int ClampMtu(int mtu) {
    return std::max(kMinMtu, std::min(mtu, static_cast<int>(MAXIMUM_MTU_SIZE)));
}

}  // namespace

void RakPeer::HandleOffline(const unsigned char* data, int length, const SystemAddress& from,
                            TimeUS nowUS) {
    switch (data[0]) {
        case ID_OPEN_CONNECTION_REQUEST_1:
            HandleRequest1(data, length, from);
            break;
        case ID_OPEN_CONNECTION_REPLY_1:
            HandleReply1(data, length, from);
            break;
        case ID_OPEN_CONNECTION_REQUEST_2:
            HandleRequest2(data, length, from, nowUS);
            break;
        case ID_OPEN_CONNECTION_REPLY_2:
            HandleReply2(data, length, from, nowUS);
            break;
        case ID_CONNECTION_ATTEMPT_FAILED:
        case ID_ALREADY_CONNECTED:
        case ID_NO_FREE_INCOMING_CONNECTIONS:
        case ID_CONNECTION_BANNED:
        case ID_IP_RECENTLY_CONNECTED:
        case ID_INCOMPATIBLE_PROTOCOL_VERSION:
            HandleRejection(data, length, from);
            break;
        default:
            // Unconnected pings, pongs and out-of-band messages are not
            // served; they are still kept away from every connection.
            break;
    }
}

void RakPeer::HandleRequest1(const unsigned char* data, int length, const SystemAddress& from) {
    unsigned char reply[MAXIMUM_MTU_SIZE];
    int n;
    if (length < 18 || data[17] != OfflineMessages::kProtocolVersion) {
        n = OfflineMessages::WriteIncompatibleProtocol(reply, m_MyGuid);
    } else {
        // The probe's size is the MTU the path carried; no state is kept.
        int mtu =
            std::min(length + OfflineMessages::kUdpIpOverhead, static_cast<int>(MAXIMUM_MTU_SIZE));
        n = OfflineMessages::WriteReply1(reply, m_MyGuid, mtu);
    }
    SendRaw(reply, n, from);
}

void RakPeer::HandleReply1(const unsigned char* data, int length, const SystemAddress& from) {
    RakNetGUID server;
    int mtu = 0;
    if (!OfflineMessages::ReadReply1(data, length, &server, &mtu)) {
        return;
    }
    bool pending = false;
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        for (const ConnectionAttempt& a : m_vAttempts) {
            pending = pending || a.m_Address == from;
        }
    }
    if (!pending) {
        return;
    }
    unsigned char request[MAXIMUM_MTU_SIZE];
    int n = OfflineMessages::WriteRequest2(request, from, ClampMtu(mtu), m_MyGuid);
    SendRaw(request, n, from);
}

namespace {

// Keeps in *oldest the slot that started its handshake first.
void KeepOlder(const RemoteSystem* slots, int candidate, int* oldest) {
    if (*oldest < 0 ||
        Since(slots[candidate].m_nConnectionTime, slots[*oldest].m_nConnectionTime) < 0) {
        *oldest = candidate;
    }
}

}  // namespace

// Incoming handshakes not yet connected, overall and from from's IP, with
// the oldest of them that has not sent its connection request yet.
RakPeer::PendingHandshakes RakPeer::CountPending(const SystemAddress& from) const {
    PendingHandshakes pending;
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        const RemoteSystem& rs = m_aSlots[i];
        uint8_t mode = rs.m_nMode.load();
        if (!rs.m_bActive.load() || rs.m_bWeInitiated ||
            (mode != CM_UNVERIFIED_SENDER && mode != CM_HANDLING_CONNECTION_REQUEST)) {
            continue;
        }
        bool sameAddress = rs.m_Address.address == from.address;
        ++pending.m_nTotal;
        pending.m_nSameAddress += sameAddress ? 1 : 0;
        if (mode == CM_UNVERIFIED_SENDER) {
            KeepOlder(m_aSlots.get(), static_cast<int>(i), &pending.m_nOldestUnverified);
            if (sameAddress) {
                KeepOlder(m_aSlots.get(), static_cast<int>(i),
                          &pending.m_nOldestUnverifiedSameAddress);
            }
        }
    }
    return pending;
}

// Room for one more handshake from `from`: within the caps and with a slot
// free, letting the oldest unverified handshake go when needed (see
// kMaxPendingTotal). False when every one in the way has already sent its
// connection request.
bool RakPeer::MakeRoomForHandshake(const SystemAddress& from) {
    PendingHandshakes pending = CountPending(from);
    int evict;
    if (pending.m_nSameAddress >= kMaxPendingPerAddress) {
        evict = pending.m_nOldestUnverifiedSameAddress;
    } else if (pending.m_nTotal >= kMaxPendingTotal || FindFreeSlot(true) < 0) {
        evict = pending.m_nOldestUnverified;
    } else {
        return true;
    }
    if (evict < 0) {
        return false;
    }
    // The application never heard of it: closed without a word.
    CloseSlot(evict, 0);
    return true;
}

void RakPeer::HandleRequest2(const unsigned char* data, int length, const SystemAddress& from,
                             TimeUS nowUS) {
    int mtu = 0;
    RakNetGUID client;
    if (!OfflineMessages::ReadRequest2(data, length, &mtu, &client)) {
        return;
    }
    unsigned char reply[MAXIMUM_MTU_SIZE];
    int addressSlot = FindActiveSlot(from);
    int guidSlot = FindActiveSlotByGuid(client);
    if (addressSlot >= 0 || guidSlot >= 0) {
        int n;
        if (addressSlot == guidSlot &&
            m_aSlots[addressSlot].m_nMode.load() == CM_UNVERIFIED_SENDER) {
            // A repeated request: answer as before, change nothing.
            n = OfflineMessages::WriteReply2(reply, m_MyGuid, from, m_aSlots[addressSlot].m_nMtu);
        } else {
            n = OfflineMessages::WriteRejection(reply, ID_ALREADY_CONNECTED, m_MyGuid);
        }
        SendRaw(reply, n, from);
        return;
    }
    bool full = CountIncomingConnected() >= m_nMaxIncoming.load();
    if (full || !MakeRoomForHandshake(from)) {
        // With a slot left, every handshake in the way has already sent its
        // connection request: stay silent, so that a genuine client simply
        // tries again with its next request.
        if (full || FindFreeSlot(true) < 0) {
            int n =
                OfflineMessages::WriteRejection(reply, ID_NO_FREE_INCOMING_CONNECTIONS, m_MyGuid);
            SendRaw(reply, n, from);
        }
        return;
    }
    TimeMS timeout;
    {
        std::lock_guard<std::mutex> guard(m_SettingsLock);
        timeout = m_nDefaultTimeoutMs;
    }
    int slot =
        ActivateSlot(from, client, ClampMtu(mtu), false, CM_UNVERIFIED_SENDER, timeout, nowUS);
    if (slot < 0) {
        return;
    }
    int n = OfflineMessages::WriteReply2(reply, m_MyGuid, from, m_aSlots[slot].m_nMtu);
    SendRaw(reply, n, from);
}

void RakPeer::HandleReply2(const unsigned char* data, int length, const SystemAddress& from,
                           TimeUS nowUS) {
    RakNetGUID server;
    int mtu = 0;
    if (!OfflineMessages::ReadReply2(data, length, &server, &mtu)) {
        return;
    }
    ConnectionAttempt attempt;
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        for (size_t i = 0; i < m_vAttempts.size(); ++i) {
            if (m_vAttempts[i].m_Address == from) {
                attempt = m_vAttempts[i];
                m_vAttempts.erase(m_vAttempts.begin() + i);
                found = true;
                break;
            }
        }
    }
    if (!found || FindActiveSlot(from) >= 0) {
        return;
    }
    TimeMS timeout = attempt.m_nTimeoutMs;
    if (timeout == 0) {
        std::lock_guard<std::mutex> guard(m_SettingsLock);
        timeout = m_nDefaultTimeoutMs;
    }
    int slot =
        ActivateSlot(from, server, ClampMtu(mtu), true, CM_REQUESTED_CONNECTION, timeout, nowUS);
    if (slot < 0) {
        QueueNotification(-1, from, server, ID_CONNECTION_ATTEMPT_FAILED);
        return;
    }
    SendConnectionRequest(slot, attempt, nowUS);
}

void RakPeer::HandleRejection(const unsigned char* data, int length, const SystemAddress& from) {
    RakNetGUID server;
    if (!OfflineMessages::ReadRejectionGuid(data, length, &server)) {
        return;
    }
    bool found = false;
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        for (size_t i = 0; i < m_vAttempts.size(); ++i) {
            if (m_vAttempts[i].m_Address == from) {
                m_vAttempts.erase(m_vAttempts.begin() + i);
                found = true;
                break;
            }
        }
    }
    if (found) {
        unsigned char id = data[0];
        QueuePacket(-1, from, server, &id, 1, 8);
    }
}

void RakPeer::HandleConnectionRequest(int slot, const unsigned char* data, uint32_t bytes,
                                      TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
    WireReader r(data, static_cast<int>(bytes));
    RakNetGUID guid;
    Time clientTime = 0;
    uint32_t security = 0;
    if (!r.Skip(1) || !r.Guid(&guid) || !r.TimeField(&clientTime) || !r.U8(&security)) {
        CloseSlot(slot, 0);
        return;
    }
    bool match;
    {
        std::lock_guard<std::mutex> guard(m_SettingsLock);
        match = r.Remaining() == m_nPasswordLength &&
                (m_nPasswordLength == 0 || memcmp(r.Here(), m_aPassword, m_nPasswordLength) == 0);
    }
    if (!match) {
        // The id and the first bit of our GUID: nine bits, as stock peers
        // send it; a client looks only at the first byte.
        unsigned char refusal[2] = {ID_INVALID_PASSWORD,
                                    static_cast<unsigned char>((m_MyGuid.g >> 56) & 0x80)};
        SendToSlot(slot, refusal, 9, IMMEDIATE_PRIORITY, RELIABLE, 0, nowUS);
        SetMode(slot, CM_DISCONNECT_ASAP_SILENTLY);
        return;
    }
    if (!SetMode(slot, CM_HANDLING_CONNECTION_REQUEST)) {
        return;
    }
    unsigned char out[128];
    WireWriter w(out, sizeof(out));
    w.U8(ID_CONNECTION_REQUEST_ACCEPTED);
    w.Address(rs.m_Address);
    w.U16(static_cast<uint32_t>(slot));
    WriteInternalAddresses(w);
    w.TimeField(clientTime);
    w.TimeField(static_cast<Time>(nowUS / 1000));
    SendToSlot(slot, out, static_cast<uint32_t>(w.Length()) * 8, IMMEDIATE_PRIORITY,
               RELIABLE_ORDERED, 0, nowUS);
}

void RakPeer::HandleConnectionAccepted(int slot, const unsigned char* data, uint32_t bytes,
                                       TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
    WireReader r(data, static_cast<int>(bytes));
    SystemAddress external;
    uint32_t index = 0;
    Time echoed = 0, serverTime = 0;
    bool haveTimes = r.Skip(1) && r.Address(&external) && r.U16(&index) &&
                     r.Skip(kInternalAddressCount * kSystemAddressBytes) && r.TimeField(&echoed) &&
                     r.TimeField(&serverTime);
    TimeMS nowMs = ToMs(nowUS);
    if (!EnterConnected(slot, haveTimes, echoed, nowMs)) {
        return;
    }
    QueuePacket(slot, rs.m_Address, rs.m_Guid, data, bytes, bytes * 8);

    unsigned char out[128];
    WireWriter w(out, sizeof(out));
    w.U8(ID_NEW_INCOMING_CONNECTION);
    w.Address(rs.m_Address);
    WriteInternalAddresses(w);
    w.TimeField(serverTime);
    w.TimeField(static_cast<Time>(nowMs));
    SendToSlot(slot, out, static_cast<uint32_t>(w.Length()) * 8, IMMEDIATE_PRIORITY,
               RELIABLE_ORDERED, 0, nowUS);
    SendPing(slot, UNRELIABLE, nowUS);
}

void RakPeer::HandleNewIncomingConnection(int slot, const unsigned char* data, uint32_t bytes,
                                          TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
    WireReader r(data, static_cast<int>(bytes));
    Time echoed = 0;
    bool haveEcho = r.Skip(1 + kSystemAddressBytes + kInternalAddressCount * kSystemAddressBytes) &&
                    r.TimeField(&echoed);
    if (!EnterConnected(slot, haveEcho, echoed, ToMs(nowUS))) {
        return;
    }
    SendPing(slot, UNRELIABLE, nowUS);
    // The announcement of the connection is the peer's own, whatever bytes
    // the client's message lent it.
    QueuePacket(slot, rs.m_Address, rs.m_Guid, data, bytes, bytes * 8, true);
}

// Both ends of the handshake: the slot becomes connected, the handshake's
// echoed time gives the first ping sample, and pinging starts now.
bool RakPeer::EnterConnected(int slot, bool haveEcho, Time echoed, TimeMS nowMs) {
    if (!SetMode(slot, CM_CONNECTED)) {
        return false;
    }
    if (haveEcho) {
        AddPingSample(slot, echoed, nowMs);
    }
    m_aSlots[slot].m_nNextPingTime = nowMs;
    return true;
}

// ---------------------------------------------------------------------------
// Our own connected messages

void RakPeer::WriteInternalAddresses(WireWriter& w) const {
    // Informational only; receivers store the list without checking it.
    SystemAddress first = m_BoundAddress.address != 0 ? m_BoundAddress : UNASSIGNED_SYSTEM_ADDRESS;
    w.Address(first);
    for (int i = 1; i < kInternalAddressCount; ++i) {
        w.Address(UNASSIGNED_SYSTEM_ADDRESS);
    }
}

void RakPeer::SendConnectionRequest(int slot, const ConnectionAttempt& attempt, TimeUS nowUS) {
    unsigned char out[32 + kMaxPasswordLength];
    WireWriter w(out, sizeof(out));
    w.U8(ID_CONNECTION_REQUEST);
    w.Guid(m_MyGuid);
    w.TimeField(static_cast<Time>(nowUS / 1000));
    w.U8(0);  // no security
    w.Bytes(attempt.m_aPassword, attempt.m_nPasswordLength);
    SendToSlot(slot, out, static_cast<uint32_t>(w.Length()) * 8, IMMEDIATE_PRIORITY, RELIABLE, 0,
               nowUS);
}

void RakPeer::UpdateAttempts(TimeMS nowMs) {
    std::vector<SystemAddress> failed;
    std::vector<std::pair<SystemAddress, int>> probes;
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        for (size_t i = 0; i < m_vAttempts.size();) {
            ConnectionAttempt& a = m_vAttempts[i];
            if (Since(nowMs, a.m_nNextSendTime) < 0) {
                ++i;
                continue;
            }
            if (a.m_nSent > a.m_nAttempts) {
                failed.push_back(a.m_Address);
                m_vAttempts.erase(m_vAttempts.begin() + i);
                continue;
            }
            // Large probes first, then smaller ones: the first size that
            // arrives is the path's MTU.
            static const int kProbes[3] = {MAXIMUM_MTU_SIZE, 1200, 576};
            unsigned int perSize = std::max(1u, a.m_nAttempts / 3);
            unsigned int probe = std::min(a.m_nSent / perSize, 2u);
            probes.emplace_back(a.m_Address, kProbes[probe]);
            ++a.m_nSent;
            a.m_nNextSendTime = nowMs + a.m_nIntervalMs;
            ++i;
        }
    }
    unsigned char request[MAXIMUM_MTU_SIZE];
    for (const auto& p : probes) {
        int n = OfflineMessages::WriteRequest1(request, p.second);
        SendRaw(request, n, p.first);
    }
    for (const SystemAddress& address : failed) {
        QueueNotification(-1, address, UNASSIGNED_RAKNET_GUID, ID_CONNECTION_ATTEMPT_FAILED);
    }
}

}  // namespace RakNet
