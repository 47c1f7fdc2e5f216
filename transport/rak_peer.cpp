#include "transport/rak_peer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "transport/bit_stream.h"
#include "transport/offline_messages.h"
#include "transport/plugin_interface.h"
#include "transport/wire_bytes.h"

namespace RakNet {

namespace {

const int kReceiveBatch = 64;
// Receive batches per loop turn, so updates still run under a flood.
const int kMaxBatchesPerTurn = 16;
const TimeMS kAckTimeoutMs = 1000;
const int kMinMtu = 576;

TimeMS ToMs(TimeUS us) {
    return static_cast<TimeMS>(us / 1000);
}

// Signed difference of two wrapping millisecond ticks.
int32_t Since(TimeMS now, TimeMS then) {
    return static_cast<int32_t>(now - then);
}

int ClampMtu(int mtu) {
    return std::max(kMinMtu, std::min(mtu, static_cast<int>(MAXIMUM_MTU_SIZE)));
}

// What the application is told when a connection in this mode dies: only
// a connection it was told of, or an attempt it started, is reported.
unsigned char LossNotification(uint8_t mode) {
    if (mode == CM_CONNECTED) {
        return ID_CONNECTION_LOST;
    }
    if (mode == CM_REQUESTED_CONNECTION) {
        return ID_CONNECTION_ATTEMPT_FAILED;
    }
    if (mode == CM_DISCONNECT_ASAP || mode == CM_DISCONNECT_ON_NO_ACK) {
        return ID_DISCONNECTION_NOTIFICATION;
    }
    return 0;
}

const uint64_t kChargeMask = 0xFFFFFFFFull;

}  // namespace

// Routes a connection's datagrams to the socket (or the test outbox).
class RakPeer::SlotSink : public DatagramSink {
public:
    SlotSink(RakPeer* peer, const SystemAddress& to) : m_pPeer(peer), m_To(to) {}
    void SendDatagram(const unsigned char* data, uint32_t length) override {
        m_pPeer->SendRaw(data, static_cast<int>(length), m_To);
    }

private:
    RakPeer* m_pPeer;
    SystemAddress m_To;
};

RakPeerInterface* RakPeerInterface::GetInstance() {
    return new (std::nothrow) RakPeer();
}

void RakPeerInterface::DestroyInstance(RakPeerInterface* peer) {
    if (peer != nullptr) {
        peer->Shutdown(0, 0, LOW_PRIORITY);
        delete peer;
    }
}

RakPeer::RakPeer() {
    GenerateGuid();
}

RakPeer::~RakPeer() {
    Shutdown(0, 0, LOW_PRIORITY);
    // A plugin may outlive the peer, and a file-push worker sends through
    // it: every plugin learns the peer is gone, started or not.
    DetachAllPlugins();
}

// ---------------------------------------------------------------------------
// Start and stop

void RakPeer::GenerateGuid() {
    std::random_device device;
    uint64_t value = (static_cast<uint64_t>(device()) << 32) ^ device();
    value ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    if (value == UNASSIGNED_RAKNET_GUID.g) {
        value = 1;
    }
    m_MyGuid = RakNetGUID(value);
}

StartupResult RakPeer::AllocateSlots(unsigned int maxConnections) {
    m_aSlots.reset(new (std::nothrow) RemoteSystem[maxConnections]);
    if (!m_aSlots) {
        return STARTUP_OTHER_FAILURE;
    }
    m_nMaxConnections = maxConnections;
    m_vDirty.clear();
    m_vDirty.reserve(maxConnections);
    return RAKNET_STARTED;
}

StartupResult RakPeer::Startup(unsigned int maxConnections, SocketDescriptor* socketDescriptors,
                               unsigned int socketDescriptorCount, int /*threadPriority*/) {
    if (m_bActive.load()) {
        return RAKNET_ALREADY_STARTED;
    }
    if (maxConnections == 0 || maxConnections > 0xFFFE) {
        return INVALID_MAX_CONNECTIONS;
    }
    if (socketDescriptors == nullptr || socketDescriptorCount == 0) {
        return INVALID_SOCKET_DESCRIPTORS;
    }
    StartupResult result =
        m_Socket.Bind(socketDescriptors[0].hostAddress, socketDescriptors[0].port);
    if (result != RAKNET_STARTED) {
        return result;
    }
    m_BoundAddress = m_Socket.GetBoundAddress();
    if (AllocateSlots(maxConnections) != RAKNET_STARTED) {
        m_Socket.Close();
        return STARTUP_OTHER_FAILURE;
    }
    m_nWakeHandle = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_bTestMode = false;
    m_bStopThread.store(false);
    m_bWakePending.store(false);
    m_nNextUpdateUS = 0;
    m_bActive.store(true);
    try {
        m_Thread = std::thread(&RakPeer::NetworkThreadMain, this);
    } catch (...) {
        m_bActive.store(false);
        m_Socket.Close();
        close(m_nWakeHandle);
        m_nWakeHandle = -1;
        return FAILED_TO_CREATE_NETWORK_THREAD;
    }
    return RAKNET_STARTED;
}

StartupResult RakPeer::StartupForTest(unsigned int maxConnections, const SystemAddress& self,
                                      uint64_t guid) {
    if (m_bActive.load()) {
        return RAKNET_ALREADY_STARTED;
    }
    if (maxConnections == 0 || maxConnections > 0xFFFE) {
        return INVALID_MAX_CONNECTIONS;
    }
    if (AllocateSlots(maxConnections) != RAKNET_STARTED) {
        return STARTUP_OTHER_FAILURE;
    }
    m_BoundAddress = self;
    m_MyGuid = RakNetGUID(guid);
    m_bTestMode = true;
    m_bActive.store(true);
    return RAKNET_STARTED;
}

void RakPeer::Shutdown(unsigned int blockDuration, unsigned char orderingChannel,
                       PacketPriority disconnectionNotificationPriority) {
    if (!m_bActive.load()) {
        return;
    }
    if (blockDuration > 0 && !m_bTestMode) {
        Command c;
        c.m_nKind = CMD_CLOSE_ALL;
        c.m_nChannel = orderingChannel;
        c.m_nPriority = static_cast<uint8_t>(disconnectionNotificationPriority);
        PushCommand(std::move(c), true);
        TimeMS start = GetTimeMS();
        while (Since(GetTimeMS(), start) < static_cast<int32_t>(blockDuration)) {
            bool anyActive = false;
            {
                std::lock_guard<std::mutex> guard(m_SlotLock);
                for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
                    anyActive = anyActive || m_aSlots[i].m_bActive.load();
                }
            }
            if (!anyActive) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    StopThreadAndClear();
    for (PluginInterface2* plugin : m_vPlugins) {
        plugin->OnRakPeerShutdown();
    }
}

void RakPeer::StopThreadAndClear() {
    m_bStopThread.store(true);
    Wake();
    if (m_Thread.joinable()) {
        m_Thread.join();
    }
    m_Socket.Close();
    if (m_nWakeHandle >= 0) {
        close(m_nWakeHandle);
        m_nWakeHandle = -1;
    }
    {
        std::lock_guard<std::mutex> guard(m_SlotLock);
        m_bActive.store(false);
        m_aSlots.reset();
        m_nMaxConnections = 0;
        m_vDirty.clear();
    }
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        m_vAttempts.clear();
    }
    {
        std::lock_guard<std::mutex> guard(m_CommandLock);
        m_vCommands.clear();
    }
    m_vCommandsInFlight.clear();
    for (const QueuedPacket& q : m_vOutgoingPackets) {
        DeallocatePacket(q.m_pPacket);
    }
    m_vOutgoingPackets.clear();
    std::lock_guard<std::mutex> guard(m_PacketLock);
    for (const QueuedPacket& q : m_Packets) {
        DeallocatePacket(q.m_pPacket);
    }
    m_Packets.clear();
    for (const QueuedPacket& q : m_ReceiveSide) {
        DeallocatePacket(q.m_pPacket);
    }
    m_ReceiveSide.clear();
    m_vTestOutbox.clear();
}

// ---------------------------------------------------------------------------
// The network thread

void RakPeer::Wake() {
    if (m_nWakeHandle < 0 || m_bWakePending.exchange(true)) {
        return;
    }
    uint64_t one = 1;
    ssize_t written = write(m_nWakeHandle, &one, sizeof(one));
    (void)written;
}

int RakPeer::ComputeWaitMs(TimeUS nowUS) const {
    if (m_bImmediatePending.load() || m_bStopThread.load()) {
        return 0;
    }
    if (nowUS >= m_nNextUpdateUS) {
        return 0;
    }
    return static_cast<int>((m_nNextUpdateUS - nowUS + 999) / 1000);
}

void RakPeer::NetworkThreadMain() {
    std::vector<RNS2RecvStruct> batch(kReceiveBatch);
    while (!m_bStopThread.load()) {
        bool readable = m_Socket.Wait(m_nWakeHandle, ComputeWaitMs(GetTimeUS()));
        if (m_bWakePending.load()) {
            // Drain first, clear second: a wake that finds the flag still
            // set skips its write, and its command is taken below anyway.
            uint64_t count;
            ssize_t got = read(m_nWakeHandle, &count, sizeof(count));
            (void)got;
            m_bWakePending.store(false);
        }
        for (int turn = 0; readable && turn < kMaxBatchesPerTurn; ++turn) {
            int n = m_Socket.ReceiveBatch(batch.data(), kReceiveBatch);
            TimeUS nowUS = GetTimeUS();
            for (int i = 0; i < n; ++i) {
                ProcessDatagram(&batch[i], nowUS);
            }
            UpdateDirty(nowUS);
            if (n < kReceiveBatch) {
                break;
            }
        }
        TimeUS nowUS = GetTimeUS();
        ProcessCommands(nowUS);
        if (nowUS >= m_nNextUpdateUS) {
            UpdateAll(nowUS);
            m_nNextUpdateUS = nowUS + kUpdateIntervalMs * 1000;
        } else {
            UpdateDirty(nowUS);
        }
        FlushPackets();
    }
}

void RakPeer::ProcessDatagramForTest(const unsigned char* data, int length,
                                     const SystemAddress& from, TimeUS nowUS) {
    if (!m_bTestMode || data == nullptr || length <= 0) {
        return;
    }
    RNS2RecvStruct datagram;
    datagram.bytesRead = std::min(length, static_cast<int>(sizeof(datagram.data)));
    memcpy(datagram.data, data, datagram.bytesRead);
    datagram.systemAddress = from;
    datagram.timeRead = nowUS;
    ProcessDatagram(&datagram, nowUS);
    UpdateDirty(nowUS);
    FlushPackets();
}

void RakPeer::RunForTest(TimeUS nowUS) {
    if (!m_bTestMode) {
        return;
    }
    ProcessCommands(nowUS);
    UpdateAll(nowUS);
    FlushPackets();
}

std::vector<RakPeer::OutgoingDatagram> RakPeer::TakeOutboxForTest() {
    std::vector<OutgoingDatagram> out;
    out.swap(m_vTestOutbox);
    return out;
}

void RakPeer::SendRaw(const unsigned char* data, int length, const SystemAddress& to) {
    if (m_bTestMode) {
        OutgoingDatagram d;
        d.m_To = to;
        d.m_vData.assign(data, data + length);
        m_vTestOutbox.push_back(std::move(d));
        return;
    }
    m_Socket.SendTo(data, static_cast<size_t>(length), to);
}

// ---------------------------------------------------------------------------
// Received datagrams

void RakPeer::ProcessDatagram(RNS2RecvStruct* datagram, TimeUS nowUS) {
    if (datagram->bytesRead <= 0) {
        return;
    }
    IncomingDatagramEventHandler hook = m_pDatagramHandler.load();
    if (hook != nullptr && !hook(datagram)) {
        return;
    }
    ProcessDatagramBody(datagram->data, datagram->bytesRead, datagram->systemAddress, nowUS);
}

void RakPeer::ProcessDatagramBody(const unsigned char* data, int length, const SystemAddress& from,
                                  TimeUS nowUS) {
    if (RejectIfBanned(from, ToMs(nowUS))) {
        return;
    }
    if (length <= 2) {
        return;
    }
    if (OfflineMessages::IsOffline(data, length)) {
        HandleOffline(data, length, from, nowUS);
        return;
    }
    int slot = FindActiveSlot(from);
    if (slot >= 0) {
        HandleConnectedDatagram(slot, data, length, nowUS);
    }
}

bool RakPeer::RejectIfBanned(const SystemAddress& from, TimeMS nowMs) {
    if (m_BanList.IsEmpty()) {
        return false;
    }
    char ip[32];
    from.ToString(false, ip, sizeof(ip));
    if (!m_BanList.IsBanned(ip, nowMs)) {
        return false;
    }
    unsigned char reply[OfflineMessages::kRejectionBytes];
    int n = OfflineMessages::WriteRejection(reply, ID_CONNECTION_BANNED, m_MyGuid);
    SendRaw(reply, n, from);
    return true;
}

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

bool RakPeer::PendingCapReached(const SystemAddress& from) const {
    int total = 0, sameAddress = 0;
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        const RemoteSystem& rs = m_aSlots[i];
        uint8_t mode = rs.m_nMode.load();
        if (!rs.m_bActive.load() || rs.m_bWeInitiated ||
            (mode != CM_UNVERIFIED_SENDER && mode != CM_HANDLING_CONNECTION_REQUEST)) {
            continue;
        }
        ++total;
        if (rs.m_Address.address == from.address) {
            ++sameAddress;
        }
    }
    return total >= kMaxPendingTotal || sameAddress >= kMaxPendingPerAddress;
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
    if (CountIncomingConnected() >= m_nMaxIncoming.load() || FindFreeSlot() < 0) {
        int n = OfflineMessages::WriteRejection(reply, ID_NO_FREE_INCOMING_CONNECTIONS, m_MyGuid);
        SendRaw(reply, n, from);
        return;
    }
    // Too many handshakes in progress: stay silent, so that a genuine client
    // simply tries again with its next request.
    if (PendingCapReached(from)) {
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

// ---------------------------------------------------------------------------
// Connected datagrams and messages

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

void RakPeer::HandleConnectedMessage(int slot, const unsigned char* data, uint32_t bits,
                                     TimeUS nowUS) {
    RemoteSystem& rs = m_aSlots[slot];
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
            // ours: drop it and keep its address out for a while.
            char ip[32];
            rs.m_Address.ToString(false, ip, sizeof(ip));
            m_BanList.Add(ip, rs.m_nTimeoutMs, ToMs(nowUS));
            CloseSlot(slot, 0);
        }
        return;
    }
    switch (id) {
        case ID_CONNECTION_REQUEST:
            return;
        case ID_NEW_INCOMING_CONNECTION:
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
            if (SetMode(slot, CM_DISCONNECT_ON_NO_ACK)) {
                rs.m_nCloseStartTime = ToMs(nowUS);
            }
            return;
        case ID_DETECT_LOST_CONNECTIONS:
            return;
        case ID_INVALID_PASSWORD:
            if (mode == CM_REQUESTED_CONNECTION) {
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
    SendToSlot(slot, out, static_cast<uint32_t>(w.Length()) * 8, IMMEDIATE_PRIORITY, UNRELIABLE, 0,
               nowUS);
}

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
    int64_t rtt = static_cast<int32_t>(static_cast<TimeMS>(nowMs) - static_cast<TimeMS>(echoed));
    if (rtt < 0) {
        rtt = 0;
    }
    if (rtt > 65535) {
        rtt = 65535;
    }
    RemoteSystem& rs = m_aSlots[slot];
    std::lock_guard<std::mutex> guard(m_SlotLock);
    rs.m_aPings[rs.m_nPingIndex] = static_cast<uint16_t>(rtt);
    rs.m_nPingIndex = (rs.m_nPingIndex + 1) % RemoteSystem::kPingSamples;
    if (rs.m_nPingCount < RemoteSystem::kPingSamples) {
        ++rs.m_nPingCount;
    }
    rs.m_nLastPing = static_cast<int>(rtt);
    if (rs.m_nLowestPing < 0 || rtt < rs.m_nLowestPing) {
        rs.m_nLowestPing = static_cast<int>(rtt);
    }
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

void RakPeer::SendPing(int slot, PacketReliability reliability, TimeUS nowUS) {
    unsigned char out[1 + sizeof(Time)];
    WireWriter w(out, sizeof(out));
    w.U8(ID_CONNECTED_PING);
    w.TimeField(static_cast<Time>(nowUS / 1000));
    SendToSlot(slot, out, static_cast<uint32_t>(w.Length()) * 8, IMMEDIATE_PRIORITY, reliability, 0,
               nowUS);
}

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

void RakPeer::PushCommand(Command&& c, bool wake) {
    {
        std::lock_guard<std::mutex> guard(m_CommandLock);
        m_vCommands.push_back(std::move(c));
    }
    if (wake) {
        m_bImmediatePending.store(true);
        Wake();
    }
}

void RakPeer::ProcessCommands(TimeUS nowUS) {
    {
        std::lock_guard<std::mutex> guard(m_CommandLock);
        m_vCommandsInFlight.swap(m_vCommands);
    }
    m_bImmediatePending.store(false);
    for (const Command& c : m_vCommandsInFlight) {
        switch (c.m_nKind) {
            case CMD_SEND:
                ExecuteSend(c, nowUS);
                break;
            case CMD_CLOSE: {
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
}

void RakPeer::ExecuteSend(const Command& c, TimeUS nowUS) {
    PacketPriority priority = static_cast<PacketPriority>(c.m_nPriority);
    PacketReliability reliability = static_cast<PacketReliability>(c.m_nReliability);
    if (c.m_bBroadcast) {
        int except = c.m_Target.IsUndefined() ? -1 : ResolveTarget(c.m_Target);
        for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
            const RemoteSystem& rs = m_aSlots[i];
            if (rs.m_bActive.load() && static_cast<int>(i) != except &&
                rs.m_nMode.load() != CM_CLOSE_AT_ONCE) {
                SendToSlot(static_cast<int>(i), c.m_vData.data(), c.m_nBits, priority, reliability,
                           c.m_nChannel, nowUS);
            }
        }
        return;
    }
    int slot = ResolveTarget(c.m_Target);
    if (slot < 0) {
        if (c.m_Target.systemAddress == m_BoundAddress && !m_BoundAddress.IsUnassigned()) {
            // Addressed to ourselves: straight to our own application.
            QueuePacket(-1, m_BoundAddress, m_MyGuid, c.m_vData.data(),
                        static_cast<unsigned int>(c.m_vData.size()), c.m_nBits);
        }
        return;
    }
    // A closing connection takes no more messages; a pending one does.
    if (!IsClosingMode(m_aSlots[slot].m_nMode.load())) {
        SendToSlot(slot, c.m_vData.data(), c.m_nBits, priority, reliability, c.m_nChannel, nowUS);
    }
}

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
    RemoteSystem& rs = m_aSlots[slot];
    if (!rs.m_bDirty) {
        rs.m_bDirty = true;
        m_vDirty.push_back(slot);
    }
}

void RakPeer::UpdateDirty(TimeUS nowUS) {
    for (size_t i = 0; i < m_vDirty.size(); ++i) {
        int slot = m_vDirty[i];
        m_aSlots[slot].m_bDirty = false;
        if (m_aSlots[slot].m_bActive.load()) {
            UpdateSlot(slot, nowUS);
        }
    }
    m_vDirty.clear();
}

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
    UpdateAttempts(ToMs(nowUS));
}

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
        CloseSlot(slot, mode == CM_REQUESTED_CONNECTION ? ID_CONNECTION_ATTEMPT_FAILED : 0);
        return true;
    }
    if ((mode == CM_DISCONNECT_ASAP || mode == CM_DISCONNECT_ASAP_SILENTLY) &&
        !layer.IsOutgoingDataWaiting()) {
        CloseSlot(slot, mode == CM_DISCONNECT_ASAP ? ID_DISCONNECTION_NOTIFICATION : 0);
        return true;
    }
    if (mode == CM_DISCONNECT_ON_NO_ACK &&
        (!layer.AreAcksWaiting() ||
         Since(nowMs, rs.m_nCloseStartTime) > static_cast<int32_t>(kAckTimeoutMs))) {
        CloseSlot(slot, ID_DISCONNECTION_NOTIFICATION);
        return true;
    }
    return false;
}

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

// ---------------------------------------------------------------------------
// Slots

int RakPeer::FindActiveSlot(const SystemAddress& address) const {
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

int RakPeer::ResolveTarget(const AddressOrGUID& target) const {
    if (!target.systemAddress.IsUnassigned()) {
        return FindActiveSlot(target.systemAddress);
    }
    if (target.rakNetGuid != UNASSIGNED_RAKNET_GUID) {
        return FindActiveSlotByGuid(target.rakNetGuid);
    }
    return -1;
}

int RakPeer::FindFreeSlot() const {
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        if (!m_aSlots[i].m_bActive.load()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int RakPeer::ActivateSlot(const SystemAddress& address, const RakNetGUID& guid, int mtu,
                          bool weInitiated, ConnectMode mode, TimeMS timeoutMs, TimeUS nowUS) {
    int slot = FindFreeSlot();
    if (slot < 0) {
        return -1;
    }
    RemoteSystem& rs = m_aSlots[slot];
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
    rs.m_nQueuedBytes.store(generation << 32);
    rs.m_nMode.store(mode);
    rs.m_bActive.store(true);
    return slot;
}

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
        if (!rs.m_bActive.load()) {
            return;
        }
        if (rs.m_nMode.load() == CM_CLOSE_AT_ONCE) {
            notification = 0;  // the application was told during its call
        }
        rs.m_bActive.store(false);
        rs.m_nMode.store(CM_NO_ACTION);
        address = rs.m_Address;
        guid = rs.m_Guid;
    }
    rs.m_pLayer->Reset(0);
    if (notification != 0) {
        QueueNotification(slot, address, guid, notification);
    }
}

void RakPeer::CloseSlotAsLost(int slot) {
    CloseSlot(slot, LossNotification(m_aSlots[slot].m_nMode.load()));
}

int RakPeer::CountIncomingConnected() const {
    int count = 0;
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        const RemoteSystem& rs = m_aSlots[i];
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
    if (!m_aSlots) {
        return -1;
    }
    return ResolveTarget(target);
}

// ---------------------------------------------------------------------------
// Packets for the application

Packet* RakPeer::AllocatePacket(unsigned int length) {
    void* memory = malloc(sizeof(Packet) + length);
    if (memory == nullptr) {
        return nullptr;
    }
    Packet* p = new (memory) Packet();
    p->data = reinterpret_cast<unsigned char*>(p + 1);
    p->length = length;
    p->bitSize = length * 8;
    p->deleteData = false;
    return p;
}

Packet* RakPeer::MakePacket(int slot, const SystemAddress& address, const RakNetGUID& guid,
                            const unsigned char* data, unsigned int length, uint32_t bits) {
    Packet* p = AllocatePacket(length);
    if (p == nullptr) {
        return nullptr;
    }
    if (length > 0) {
        memcpy(p->data, data, length);
    }
    p->bitSize = bits;
    p->systemAddress = address;
    p->guid = guid;
    uint16_t index = slot >= 0 ? static_cast<uint16_t>(slot) : 0xFFFF;
    p->systemAddress.systemIndex = index;
    p->guid.systemIndex = index;
    return p;
}

void RakPeer::QueuePacket(int slot, const SystemAddress& address, const RakNetGUID& guid,
                          const unsigned char* data, unsigned int length, uint32_t bits,
                          bool local) {
    Packet* p = MakePacket(slot, address, guid, data, length, bits);
    if (p == nullptr) {
        return;
    }
    p->wasGeneratedLocally = local;
    QueuedPacket q;
    q.m_pPacket = p;
    m_vOutgoingPackets.push_back(q);
}

// A one-byte notification the peer raises itself (attempt failed, notice,
// connection lost).
void RakPeer::QueueNotification(int slot, const SystemAddress& address, const RakNetGUID& guid,
                                unsigned char id) {
    QueuePacket(slot, address, guid, &id, 1, 8, true);
}

// A message from a connection for the application, counted against the
// connection's allowance; over it, the connection is closed as lost, as
// when its stream breaks a receive cap, and the message is dropped.
void RakPeer::QueueMessage(int slot, const unsigned char* data, uint32_t bytes, uint32_t bits) {
    RemoteSystem& rs = m_aSlots[slot];
    Packet* p = MakePacket(slot, rs.m_Address, rs.m_Guid, data, bytes, bits);
    if (p == nullptr) {
        return;
    }
    QueuedPacket q;
    q.m_pPacket = p;
    q.m_nSlot = slot;
    q.m_nCharge = static_cast<uint32_t>(sizeof(Packet)) + bytes;
    if (!ChargeQueued(slot, q.m_nCharge, &q.m_nGeneration)) {
        DeallocatePacket(p);
        CloseSlotAsLost(slot);
        return;
    }
    m_vOutgoingPackets.push_back(q);
}

// Network thread: the only one that adds to a slot's count or changes its
// connection number, so the check and the addition need no loop.
bool RakPeer::ChargeQueued(int slot, uint32_t charge, uint32_t* generation) {
    std::atomic<uint64_t>& counter = m_aSlots[slot].m_nQueuedBytes;
    uint64_t value = counter.load();
    if ((value & kChargeMask) + charge > m_nMaxQueuedBytes.load()) {
        return false;
    }
    *generation = static_cast<uint32_t>(value >> 32);
    counter.fetch_add(charge);
    return true;
}

// Application thread, as Receive takes the packet. A packet charged to an
// earlier connection on the slot is let go without touching the new one.
void RakPeer::DischargeQueued(const QueuedPacket& queued) {
    if (queued.m_nCharge == 0 || !m_aSlots ||
        static_cast<unsigned int>(queued.m_nSlot) >= m_nMaxConnections) {
        return;
    }
    std::atomic<uint64_t>& counter = m_aSlots[queued.m_nSlot].m_nQueuedBytes;
    uint64_t value = counter.load();
    while ((value >> 32) == queued.m_nGeneration &&
           !counter.compare_exchange_weak(value, value - queued.m_nCharge)) {
    }
}

void RakPeer::FlushPackets() {
    if (m_vOutgoingPackets.empty()) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_PacketLock);
    m_Packets.insert(m_Packets.end(), m_vOutgoingPackets.begin(), m_vOutgoingPackets.end());
    m_vOutgoingPackets.clear();
}

void RakPeer::NotifyPluginsOfConnectionEvent(Packet* packet) {
    unsigned char id = packet->data[0];
    for (PluginInterface2* plugin : m_vPlugins) {
        if (id == ID_NEW_INCOMING_CONNECTION || id == ID_CONNECTION_REQUEST_ACCEPTED) {
            plugin->OnNewConnection(packet->systemAddress, packet->guid,
                                    id == ID_NEW_INCOMING_CONNECTION);
        } else if (id == ID_DISCONNECTION_NOTIFICATION) {
            plugin->OnClosedConnection(packet->systemAddress, packet->guid,
                                       LCR_DISCONNECTION_NOTIFICATION);
        } else if (id == ID_CONNECTION_LOST) {
            plugin->OnClosedConnection(packet->systemAddress, packet->guid, LCR_CONNECTION_LOST);
        }
    }
}

Packet* RakPeer::Receive() {
    for (PluginInterface2* plugin : m_vPlugins) {
        plugin->Update();
    }
    for (;;) {
        if (m_ReceiveSide.empty()) {
            std::lock_guard<std::mutex> guard(m_PacketLock);
            m_ReceiveSide.swap(m_Packets);
        }
        if (m_ReceiveSide.empty()) {
            return nullptr;
        }
        QueuedPacket queued = m_ReceiveSide.front();
        m_ReceiveSide.pop_front();
        DischargeQueued(queued);
        Packet* packet = queued.m_pPacket;
        if (packet->length > 0) {
            NotifyPluginsOfConnectionEvent(packet);
        }
        bool consumed = false;
        for (PluginInterface2* plugin : m_vPlugins) {
            PluginReceiveResult result = plugin->OnReceive(packet);
            if (result == RR_STOP_PROCESSING_AND_DEALLOCATE) {
                DeallocatePacket(packet);
                consumed = true;
                break;
            }
            if (result == RR_STOP_PROCESSING) {
                consumed = true;
                break;
            }
        }
        if (!consumed) {
            return packet;
        }
    }
}

void RakPeer::DeallocatePacket(Packet* packet) {
    if (packet == nullptr) {
        return;
    }
    packet->~Packet();
    free(packet);
}

// ---------------------------------------------------------------------------
// Application calls

void RakPeer::SetMaximumIncomingConnections(unsigned short numberAllowed) {
    m_nMaxIncoming.store(numberAllowed);
}

unsigned short RakPeer::GetMaximumIncomingConnections() const {
    return m_nMaxIncoming.load();
}

unsigned short RakPeer::NumberOfConnections() const {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    unsigned short count = 0;
    for (unsigned int i = 0; i < m_nMaxConnections; ++i) {
        if (m_aSlots[i].m_bActive.load() && m_aSlots[i].m_nMode.load() == CM_CONNECTED) {
            ++count;
        }
    }
    return count;
}

void RakPeer::SetIncomingPassword(const char* passwordData, int passwordDataLength) {
    std::lock_guard<std::mutex> guard(m_SettingsLock);
    if (passwordData == nullptr || passwordDataLength <= 0) {
        m_nPasswordLength = 0;
        return;
    }
    m_nPasswordLength = std::min(passwordDataLength, kMaxPasswordLength);
    memcpy(m_aPassword, passwordData, m_nPasswordLength);
}

void RakPeer::GetIncomingPassword(char* passwordData, int* passwordDataLength) {
    if (passwordDataLength == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_SettingsLock);
    int n = std::min(*passwordDataLength, m_nPasswordLength);
    if (passwordData != nullptr && n > 0) {
        memcpy(passwordData, m_aPassword, n);
    }
    *passwordDataLength = n;
}

ConnectionAttemptResult RakPeer::Connect(const char* host, unsigned short remotePort,
                                         const char* passwordData, int passwordDataLength,
                                         void* /*publicKey*/, unsigned int /*socketIndex*/,
                                         unsigned int sendConnectionAttemptCount,
                                         unsigned int timeBetweenSendConnectionAttemptsMS,
                                         TimeMS timeoutTime) {
    if (host == nullptr || remotePort == 0 || !m_bActive.load() || passwordDataLength < 0) {
        return INVALID_PARAMETER;
    }
    ConnectionAttempt attempt;
    if (!attempt.m_Address.FromString(host, remotePort)) {
        return CANNOT_RESOLVE_DOMAIN_NAME;
    }
    attempt.m_Address.systemIndex = 0xFFFF;
    {
        std::lock_guard<std::mutex> guard(m_SlotLock);
        if (FindActiveSlot(attempt.m_Address) >= 0) {
            return ALREADY_CONNECTED_TO_ENDPOINT;
        }
    }
    attempt.m_nAttempts = sendConnectionAttemptCount;
    attempt.m_nIntervalMs = std::max(1u, timeBetweenSendConnectionAttemptsMS);
    attempt.m_nTimeoutMs = timeoutTime;
    attempt.m_nPasswordLength =
        passwordData == nullptr ? 0 : std::min(passwordDataLength, kMaxPasswordLength);
    if (attempt.m_nPasswordLength > 0) {
        memcpy(attempt.m_aPassword, passwordData, attempt.m_nPasswordLength);
    }
    // Due at once; the test entry runs on its own clock.
    attempt.m_nNextSendTime = m_bTestMode ? 0 : GetTimeMS();
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        for (const ConnectionAttempt& a : m_vAttempts) {
            if (a.m_Address == attempt.m_Address) {
                return CONNECTION_ATTEMPT_ALREADY_IN_PROGRESS;
            }
        }
        m_vAttempts.push_back(attempt);
    }
    return CONNECTION_ATTEMPT_STARTED;
}

uint32_t RakPeer::NextReceipt() {
    uint32_t receipt = m_nNextReceipt.fetch_add(1) + 1;
    while (receipt == 0) {
        receipt = m_nNextReceipt.fetch_add(1) + 1;
    }
    return receipt;
}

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
    if (priority < IMMEDIATE_PRIORITY || priority >= NUMBER_OF_PRIORITIES) {
        priority = HIGH_PRIORITY;
    }
    c.m_nPriority = static_cast<uint8_t>(priority);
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
    c.m_nReliability = static_cast<uint8_t>(wire);
    unsigned char channel = static_cast<unsigned char>(orderingChannel);
    c.m_nChannel = channel < NUMBER_OF_ORDERED_STREAMS ? channel : 0;
    c.m_nBits = bits;
    c.m_Target = target;
    c.m_vData.assign(data, data + (bits + 7) / 8);
    PushCommand(std::move(c), priority == IMMEDIATE_PRIORITY);
}

void RakPeer::CloseConnection(const AddressOrGUID target, bool sendDisconnectionNotification,
                              unsigned char orderingChannel,
                              PacketPriority disconnectionNotificationPriority) {
    if (!m_bActive.load() || target.IsUndefined()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        for (size_t i = 0; i < m_vAttempts.size(); ++i) {
            if (m_vAttempts[i].m_Address == target.systemAddress) {
                m_vAttempts.erase(m_vAttempts.begin() + i);
                break;
            }
        }
    }
    if (sendDisconnectionNotification) {
        Command c;
        c.m_nKind = CMD_CLOSE;
        c.m_Target = target;
        c.m_nChannel = orderingChannel < NUMBER_OF_ORDERED_STREAMS ? orderingChannel : 0;
        c.m_nPriority = static_cast<uint8_t>(disconnectionNotificationPriority);
        PushCommand(std::move(c), true);
        return;
    }
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = LockedSlotFor(target);
    if (slot < 0) {
        return;
    }
    RemoteSystem& rs = m_aSlots[slot];
    if (rs.m_nMode.load() == CM_CONNECTED) {
        // Told at once, during the call, as the server's handlers expect.
        unsigned char id = ID_CONNECTION_LOST;
        QueuedPacket q;
        q.m_pPacket = MakePacket(slot, rs.m_Address, rs.m_Guid, &id, 1, 8);
        if (q.m_pPacket != nullptr) {
            q.m_pPacket->wasGeneratedLocally = true;
            std::lock_guard<std::mutex> packets(m_PacketLock);
            m_Packets.push_back(q);
        }
    }
    rs.m_nMode.store(CM_CLOSE_AT_ONCE);
    m_bImmediatePending.store(true);
    Wake();
}

ConnectionState RakPeer::GetConnectionState(const AddressOrGUID systemIdentifier) {
    if (!m_bActive.load()) {
        return IS_NOT_CONNECTED;
    }
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        for (const ConnectionAttempt& a : m_vAttempts) {
            if (a.m_Address == systemIdentifier.systemAddress) {
                return IS_PENDING;
            }
        }
    }
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = LockedSlotFor(systemIdentifier);
    if (slot < 0) {
        return IndexOfAddressLocked(systemIdentifier.systemAddress) >= 0 ? IS_DISCONNECTED
                                                                         : IS_NOT_CONNECTED;
    }
    switch (m_aSlots[slot].m_nMode.load()) {
        case CM_CONNECTED:
            return IS_CONNECTED;
        case CM_DISCONNECT_ASAP:
        case CM_DISCONNECT_ON_NO_ACK:
            return IS_DISCONNECTING;
        case CM_DISCONNECT_ASAP_SILENTLY:
        case CM_CLOSE_AT_ONCE:
            return IS_SILENTLY_DISCONNECTING;
        default:
            return IS_CONNECTING;
    }
}

int RakPeer::GetIndexFromSystemAddress(const SystemAddress systemAddress) const {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    return IndexOfAddressLocked(systemAddress);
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
            if (former < 0) {
                former = static_cast<int>(i);
            }
        }
    }
    return former;
}

SystemAddress RakPeer::GetSystemAddressFromIndex(unsigned int index) {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    if (!m_aSlots || index >= m_nMaxConnections) {
        return UNASSIGNED_SYSTEM_ADDRESS;
    }
    const RemoteSystem& rs = m_aSlots[index];
    if (!rs.m_bActive.load() || rs.m_nMode.load() != CM_CONNECTED) {
        return UNASSIGNED_SYSTEM_ADDRESS;
    }
    return rs.m_Address;
}

RakNetGUID RakPeer::GetGuidFromSystemAddress(const SystemAddress input) const {
    if (input.IsUnassigned()) {
        return m_MyGuid;
    }
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = m_aSlots ? FindActiveSlot(input) : -1;
    return slot >= 0 ? m_aSlots[slot].m_Guid : UNASSIGNED_RAKNET_GUID;
}

SystemAddress RakPeer::GetInternalID(const SystemAddress /*systemAddress*/,
                                     const int /*index*/) const {
    return m_BoundAddress;
}

SystemAddress RakPeer::GetBoundAddress(unsigned int /*socketIndex*/) const {
    return m_BoundAddress;
}

int RakPeer::GetLastPing(const AddressOrGUID systemIdentifier) const {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = LockedSlotFor(systemIdentifier);
    if (slot < 0) {
        return -1;
    }
    const RemoteSystem& rs = m_aSlots[slot];
    return rs.m_nPingCount == 0 ? 65535 : rs.m_nLastPing;
}

int RakPeer::GetAveragePing(const AddressOrGUID systemIdentifier) const {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = LockedSlotFor(systemIdentifier);
    if (slot < 0) {
        return -1;
    }
    const RemoteSystem& rs = m_aSlots[slot];
    if (rs.m_nPingCount == 0) {
        return -1;
    }
    int sum = 0;
    for (int i = 0; i < rs.m_nPingCount; ++i) {
        sum += rs.m_aPings[i];
    }
    return sum / rs.m_nPingCount;
}

int RakPeer::GetLowestPing(const AddressOrGUID systemIdentifier) const {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = LockedSlotFor(systemIdentifier);
    return slot < 0 ? -1 : m_aSlots[slot].m_nLowestPing;
}

void RakPeer::SetTimeoutTime(TimeMS timeMS, const SystemAddress target) {
    if (target.IsUnassigned()) {
        std::lock_guard<std::mutex> guard(m_SettingsLock);
        m_nDefaultTimeoutMs = timeMS;
    }
    if (!m_bActive.load()) {
        return;
    }
    {
        // Visible to the getter at once; the layer takes it with the command.
        std::lock_guard<std::mutex> guard(m_SlotLock);
        int slot = target.IsUnassigned() || !m_aSlots ? -1 : FindActiveSlot(target);
        if (slot >= 0) {
            m_aSlots[slot].m_nTimeoutMs = timeMS;
        }
    }
    Command c;
    c.m_nKind = CMD_SET_TIMEOUT;
    c.m_Target = AddressOrGUID(target);
    c.m_nTimeout = timeMS;
    PushCommand(std::move(c), true);
}

TimeMS RakPeer::GetTimeoutTime(const SystemAddress target) {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = target.IsUnassigned() || !m_aSlots ? -1 : FindActiveSlot(target);
    if (slot >= 0) {
        return m_aSlots[slot].m_nTimeoutMs;
    }
    std::lock_guard<std::mutex> settings(m_SettingsLock);
    return m_nDefaultTimeoutMs;
}

void RakPeer::AddToBanList(const char* IP, TimeMS milliseconds) {
    m_BanList.Add(IP, milliseconds, GetTimeMS());
}

void RakPeer::AttachPlugin(PluginInterface2* plugin) {
    if (plugin == nullptr ||
        std::find(m_vPlugins.begin(), m_vPlugins.end(), plugin) != m_vPlugins.end()) {
        return;
    }
    m_vPlugins.push_back(plugin);
    plugin->SetRakPeerInterface(this);
    plugin->OnAttach();
}

void RakPeer::DetachPlugin(PluginInterface2* plugin) {
    auto it = std::find(m_vPlugins.begin(), m_vPlugins.end(), plugin);
    if (it == m_vPlugins.end()) {
        return;
    }
    m_vPlugins.erase(it);
    plugin->OnDetach();
    plugin->SetRakPeerInterface(nullptr);
}

void RakPeer::DetachAllPlugins() {
    while (!m_vPlugins.empty()) {
        DetachPlugin(m_vPlugins.front());
    }
}

}  // namespace RakNet
