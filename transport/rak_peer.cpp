// The peer's life and the application's calls: start and stop, the network
// thread's loop and its datagram dispatch, the test entry, and the calls
// that read or change settings, bans, plugins and connection state.
//
// Threads: the public calls run on the application's thread; they read the
// connection table under m_SlotLock and leave every change of a connection
// to the network thread (a command, or a mode it acts on). NetworkThreadMain
// is the network thread; ProcessDatagram and what it calls run there.
// The handshake, the connection table, the packet queue and the send path
// have files of their own (rak_peer_*.cpp).
#include "transport/rak_peer.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <random>

#include "transport/bit_stream.h"
#include "transport/offline_messages.h"
#include "transport/peer_clock.h"
#include "transport/plugin_interface.h"

namespace RakNet {

namespace {

// Also the size of the vector that NetworkThreadMain reuses. With 16 batches per turn, one turn
// handles at most 64 * 16 = 1024 datagrams before commands run.
const int kReceiveBatch = 64;
// Receive batches per loop turn, so updates still run under a flood.
const int kMaxBatchesPerTurn = 16;

}  // namespace

// Returns null when memory runs out. The new peer has a GUID but no socket, slots or thread until
// Startup.
RakPeerInterface* RakPeerInterface::GetInstance() {
    return new (std::nothrow) RakPeer();
}

// The zero duration means no closing notices are queued here; call Shutdown with a positive
// duration first if the other ends should be told.
void RakPeerInterface::DestroyInstance(RakPeerInterface* peer) {
    if (peer != nullptr) {
        peer->Shutdown(0, 0, LOW_PRIORITY);
        delete peer;
    }
}

RakPeer::RakPeer() {
    GenerateGuid();
}

// After DestroyInstance the Shutdown here returns at its m_bActive check; it does the work when a
// peer is deleted directly. The packet blocks go last because StopThreadAndClear still hands
// queued packets to DeallocatePacket.
RakPeer::~RakPeer() {
    Shutdown(0, 0, LOW_PRIORITY);
    // A plugin may outlive the peer, and a file-push worker sends through
    // it: every plugin learns the peer is gone, started or not.
    DetachAllPlugins();
    FreePacketBlocks();
}

// ---------------------------------------------------------------------------
// Start and stop

void RakPeer::GenerateGuid() {
    // Two draws fill the high and low halves. The clock count is mixed in as well, which varies
    // the result even where random_device is deterministic.
    std::random_device device;
    uint64_t value = (static_cast<uint64_t>(device()) << 32) ^ device();
    value ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // All ones is the value of UNASSIGNED_RAKNET_GUID, so a peer that drew it would compare equal
    // to "no peer".
    if (value == UNASSIGNED_RAKNET_GUID.g) {
        value = 1;
    }
    m_MyGuid = RakNetGUID(value);
}

// Both callers run this before they set m_bActive and before a network thread exists, so that
// thread cannot see the table while it is being replaced.
StartupResult RakPeer::AllocateSlots(unsigned int maxConnections) {
    m_aSlots.reset(new (std::nothrow) RemoteSystem[maxConnections]);
    if (!m_aSlots) {
        return STARTUP_OTHER_FAILURE;
    }
    m_nMaxConnections = maxConnections;
    m_vDirty.clear();
    m_vDirty.reserve(maxConnections);
    m_vChargedSlots.clear();
    return RAKNET_STARTED;
}

// Brings the peer up in the order its parts depend on each other: socket, slots, wake handle, send
// batch, flags, thread. Only the first descriptor is used. Every failure returns with m_bActive
// false, so a later call is not turned away as already started.
StartupResult RakPeer::Startup(unsigned int maxConnections, SocketDescriptor* socketDescriptors,
                               unsigned int socketDescriptorCount, int /*threadPriority*/) {
    if (m_bActive.load()) {
        return RAKNET_ALREADY_STARTED;
    }
    // Slot numbers travel in 16 bits and 0xFFFF means "no slot". The largest table, 0xFFFE
    // entries, uses indices 0 to 0xFFFD and so stays clear of that mark.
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
    // The handle must not block: Wake sets m_bWakePending before it writes, so the network thread
    // can see the flag, read the handle and find the counter still at zero.
    m_nWakeHandle = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (!m_pSendBatch) {
        m_pSendBatch.reset(new (std::nothrow) DatagramBatch());
    }
    m_bTestMode = false;
    // The flags must be reset before the thread starts. A stop flag left over from the last
    // Shutdown would end the loop at its first test, and a stale m_bWakePending would make Wake
    // skip its write. The zero update time makes the first turn run UpdateAll.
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
        // With -1, Wake and StopThreadAndClear leave the handle alone; the system may already have
        // given the closed number to another descriptor.
        m_nWakeHandle = -1;
        return FAILED_TO_CREATE_NETWORK_THREAD;
    }
    return RAKNET_STARTED;
}

// Starts a peer without binding a socket or creating a thread. The caller supplies its address and
// GUID, then drives it with ProcessDatagramForTest and RunForTest on a clock of its own and
// collects what was sent with TakeOutboxForTest.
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

// A positive blockDuration queues CMD_CLOSE_ALL and polls every 15 ms until no slot is active or
// the time is up; zero goes straight to the teardown. Must not run on the network thread, which
// cannot join itself. A second call returns at once, so plugins hear of one shutdown only once,
// and they stay attached for a later Startup.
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
                // Taken anew for each poll and released before the sleep; held across it, the lock
                // would keep every other user of the table waiting.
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

// The join divides this method in two: before it the network thread may still use the socket, the
// handle and its lists, and after it they can be closed and cleared here. That is why
// m_vCommandsInFlight and m_vOutgoingPackets need no lock below.
void RakPeer::StopThreadAndClear() {
    m_bStopThread.store(true);
    // Ends a wait already under way; otherwise the join could last until the next update falls
    // due.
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
        // The table and its size change under one lock, so a loop such as the one in
        // NumberOfConnections finds zero slots rather than a null table.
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
    // The queues hold plain pointers, so clearing a list does not give its packets back; each one
    // must go through DeallocatePacket first.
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
    // The exchange lets one write serve a burst of callers: the first sets the flag and writes,
    // the others return until the network thread clears it. Whatever the thread is meant to find
    // must be stored before Wake is called.
    if (m_nWakeHandle < 0 || m_bWakePending.exchange(true)) {
        return;
    }
    // An eventfd takes 8-byte writes and adds them to its counter. One read returns the sum and
    // resets it, so the network thread needs no loop to drain it.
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
    // Rounds up to whole milliseconds: 1500 us left gives (1500 + 999) / 1000 = 2. Rounding down
    // would give 0 for the last fraction and make the loop spin until the deadline.
    return static_cast<int>((m_nNextUpdateUS - nowUS + 999) / 1000);
}

// A turn waits for a datagram, a wake or the update deadline, then takes in datagrams, runs
// commands, updates connections and flushes packets. FlushPackets stands last, after every step
// that may have produced a packet.
void RakPeer::NetworkThreadMain() {
    // Allocated once and reused, since the data buffers alone take 64 * 1492 = 95488 bytes.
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
            // Runs after each batch, so connections touched by the first one need not wait for up
            // to 15 more.
            UpdateDirty(nowUS);
            // A short batch means the socket had nothing more to give. With 150 datagrams waiting,
            // the passes bring 64, 64 and 22, and the third ends the loop.
            if (n < kReceiveBatch) {
                break;
            }
        }
        // Read again because the batches above may have taken a while, and the update deadline is
        // tested against this value.
        TimeUS nowUS = GetTimeUS();
        ProcessCommands(nowUS);
        if (nowUS >= m_nNextUpdateUS) {
            UpdateAll(nowUS);
            // The next deadline counts from now, not from the one just passed, so a long stall is
            // followed by one update instead of a burst to catch up.
            m_nNextUpdateUS = nowUS + kUpdateIntervalMs * 1000;
        } else {
            UpdateDirty(nowUS);
        }
        FlushPackets();
    }
}

// Does on the caller's thread what the loop does for a received batch. Commands and the periodic
// update are left to RunForTest, so a test chooses when they happen.
void RakPeer::ProcessDatagramForTest(const unsigned char* data, int length,
                                     const SystemAddress& from, TimeUS nowUS) {
    if (!m_bTestMode || data == nullptr || length <= 0) {
        return;
    }
    RNS2RecvStruct datagram;
    // Longer input is cut to the 1492-byte buffer, which keeps the copy below within bounds.
    datagram.bytesRead = std::min(length, static_cast<int>(sizeof(datagram.data)));
    memcpy(datagram.data, data, datagram.bytesRead);
    datagram.systemAddress = from;
    datagram.timeRead = nowUS;
    ProcessDatagram(&datagram, nowUS);
    UpdateDirty(nowUS);
    FlushPackets();
}

// UpdateAll runs on every call, whatever m_nNextUpdateUS says, so the caller sets the pace through
// nowUS.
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
    // The swap empties the outbox, so each call returns only what was sent since the one before.
    out.swap(m_vTestOutbox);
    return out;
}

// ---------------------------------------------------------------------------
// Received datagrams

// A hook's context goes in before the hook and, when the hook is taken away
// (null), after it: a datagram that meets the hook as it goes sees its
// context or the one given with null.
void RakPeer::SetIncomingDatagramEventHandler(IncomingDatagramEventHandler handler, void* context) {
    if (handler != nullptr) {
        m_pDatagramContext.store(context);
        m_pDatagramHandler.store(handler);
    } else {
        m_pDatagramHandler.store(nullptr);
        m_pDatagramContext.store(context);
    }
}

// The hook runs on the network thread and ahead of the ban check, so it also sees datagrams from
// banned addresses. Its false ends the matter without a reply.
void RakPeer::ProcessDatagram(RNS2RecvStruct* datagram, TimeUS nowUS) {
    if (datagram->bytesRead <= 0) {
        return;
    }
    datagram->receiver = this;
    // Loaded once, so the null test and the call use the same pointer. A hook can therefore still
    // be entered just after it was removed.
    IncomingDatagramEventHandler hook = m_pDatagramHandler.load();
    if (hook != nullptr) {
        datagram->hookContext = m_pDatagramContext.load();
        if (!hook(datagram)) {
            return;
        }
    }
    ProcessDatagramBody(datagram->data, datagram->bytesRead, datagram->systemAddress, nowUS);
}

// The order of the tests matters. Bans come first, so a banned address gets its rejection whatever
// it sent. Offline messages come before the slot lookup, so they reach HandleOffline even from an
// address that already has a slot. Anything else from an address without a slot is dropped
// silently.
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
    // No m_SlotLock here, unlike in the application's calls: this is the thread that makes the
    // changes to connections.
    int slot = FindActiveSlot(from);
    if (slot >= 0) {
        HandleConnectedDatagram(slot, data, length, nowUS);
    }
}

bool RakPeer::RejectIfBanned(const SystemAddress& from, TimeMS nowMs) {
    // Spares the text formatting below for every datagram while there are no bans.
    if (m_BanList.IsEmpty()) {
        return false;
    }
    char ip[32];
    // Bans are looked up by address text without the port, so one entry covers every port of that
    // host.
    from.ToString(false, ip, sizeof(ip));
    if (!m_BanList.IsBanned(ip, nowMs)) {
        return false;
    }
    unsigned char reply[OfflineMessages::kRejectionBytes];
    int n = OfflineMessages::WriteRejection(reply, ID_CONNECTION_BANNED, m_MyGuid);
    SendRaw(reply, n, from);
    return true;
}

// ---------------------------------------------------------------------------
// Application calls

void RakPeer::SetMaximumIncomingConnections(unsigned short numberAllowed) {
    m_nMaxIncoming.store(numberAllowed);
}

unsigned short RakPeer::GetMaximumIncomingConnections() const {
    return m_nMaxIncoming.load();
}

// Slots still in the handshake or already closing are active but not counted, so the number can
// fall before a slot is free again.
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

// Null or an empty length removes the password. A longer one is cut to kMaxPasswordLength, and
// Connect cuts its own the same way. The bytes are copied by length, so zero bytes count and no
// terminator is stored.
void RakPeer::SetIncomingPassword(const char* passwordData, int passwordDataLength) {
    std::lock_guard<std::mutex> guard(m_SettingsLock);
    if (passwordData == nullptr || passwordDataLength <= 0) {
        m_nPasswordLength = 0;
        return;
    }
    m_nPasswordLength = std::min(passwordDataLength, kMaxPasswordLength);
    memcpy(m_aPassword, passwordData, m_nPasswordLength);
}

// The length is the buffer's capacity on entry and the bytes available to the caller on return.
// With a 5-byte password, capacity 8 returns 5 and capacity 3 copies the first 3 bytes and returns
// 3. No terminator is added.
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

// Only queues an attempt in m_vAttempts, so CONNECTION_ATTEMPT_STARTED does not mean connected.
// FromString does no name lookup: any host other than a dotted IPv4 address or "localhost" gives
// CANNOT_RESOLVE_DOMAIN_NAME.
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
        // Released before m_AttemptLock is taken. CloseConnection and GetConnectionState keep
        // these two locks apart as well, so no order between them has to be observed.
        std::lock_guard<std::mutex> guard(m_SlotLock);
        if (FindActiveSlot(attempt.m_Address) >= 0) {
            return ALREADY_CONNECTED_TO_ENDPOINT;
        }
    }
    attempt.m_nAttempts = sendConnectionAttemptCount;
    // An interval of 0 would make every retry due at the same moment, so the least is 1 ms.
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
        // The search and the push share one lock, so two calls for the same address cannot both
        // add an attempt.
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

// Cancels a waiting attempt for the address, then closes in one of two ways. With a notification,
// the network thread does it all from a CMD_CLOSE; without one, the slot is marked here and the
// application gets its ID_CONNECTION_LOST packet before the call returns.
void RakPeer::CloseConnection(const AddressOrGUID target, bool sendDisconnectionNotification,
                              unsigned char orderingChannel,
                              PacketPriority disconnectionNotificationPriority) {
    if (!m_bActive.load() || target.IsUndefined()) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_AttemptLock);
        for (size_t i = 0; i < m_vAttempts.size(); ++i) {
            // A target given by GUID alone has an unassigned address here and matches nothing,
            // since Connect refuses port 0. Connect also refuses duplicates, so the search can
            // stop at the first match.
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
    // Only a connected slot produces the packet, so a second call, which finds CM_CLOSE_AT_ONCE,
    // does not report the loss twice.
    if (rs.m_nMode.load() == CM_CONNECTED) {
        // Told at once, during the call, as the server's handlers expect.
        unsigned char id = ID_CONNECTION_LOST;
        QueuedPacket q;
        q.m_pPacket = MakePacket(slot, rs.m_Address, rs.m_Guid, &id, 1, 8, false);
        if (q.m_pPacket != nullptr) {
            q.m_pPacket->wasGeneratedLocally = true;
            // Taken while m_SlotLock is held, so code that holds m_PacketLock must not go on to
            // take m_SlotLock.
            std::lock_guard<std::mutex> packets(m_PacketLock);
            m_Packets.push_back(q);
        }
    }
    // The mode is stored before the thread is roused, so it finds the mark when it looks. The
    // pending flag makes the next ComputeWaitMs return 0, and Wake ends a wait that has already
    // begun.
    rs.m_nMode.store(CM_CLOSE_AT_ONCE);
    m_bImmediatePending.store(true);
    Wake();
}

// Attempts are searched first, so IS_PENDING wins over whatever state a slot for the same address
// may have.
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
        // No slot matches as a live target, but the address may still be known to the table; that
        // is what tells IS_DISCONNECTED from IS_NOT_CONNECTED.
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

// Stricter than a range check: a slot that is still connecting or already closing also reads as
// unassigned, as does any index after Shutdown.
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

// An unassigned address asks for this peer's own GUID, while an address with no active slot gives
// UNASSIGNED_RAKNET_GUID.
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

// The connection value tells the caller which connection the byte count belongs to, since a slot
// can be taken over. Slot 3 with connection number 7 gives (3 << 48) ^ 7 = 0x0003000000000007. On
// false neither output is written.
bool RakPeer::GetAcknowledgedBytes(const SystemAddress& address, unsigned char orderingChannel,
                                   uint64_t* bytes, uint64_t* connection) {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    if (!m_aSlots || address.IsUnassigned() || orderingChannel >= NUMBER_OF_ORDERED_STREAMS) {
        return false;
    }
    int slot = FindActiveSlot(address);
    if (slot < 0) {
        return false;
    }
    const RemoteSystem& rs = m_aSlots[slot];
    *bytes = rs.m_pLayer->GetAcknowledgedBytes(orderingChannel);
    // The slot's connection number is what ActivateSlot put in the high half.
    *connection = (static_cast<uint64_t>(slot) << 48) ^ (rs.m_nQueuedBytes.load() >> 32);
    return true;
}

int RakPeer::GetLastPing(const AddressOrGUID systemIdentifier) const {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = LockedSlotFor(systemIdentifier);
    if (slot < 0) {
        return -1;
    }
    const RemoteSystem& rs = m_aSlots[slot];
    // 65535 means connected but not yet measured, as opposed to -1 for no such connection.
    // GetAveragePing answers -1 in both cases.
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
    // Integer division drops the fraction: pings of 40, 50 and 61 give 151 / 3 = 50. The count was
    // tested above, so it cannot be zero here.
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

// An unassigned target changes the default, which is kept even while the peer is stopped. A
// particular target has an effect only on an active peer.
void RakPeer::SetTimeoutTime(TimeMS timeMS, const SystemAddress target) {
    if (target.IsUnassigned()) {
        // Must be released before m_SlotLock is taken below: GetTimeoutTime holds m_SlotLock while
        // it takes m_SettingsLock, and the opposite nesting here could deadlock.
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

// Falls back to the default when the target is unassigned or has no active slot, so the answer
// alone does not show that a connection exists.
TimeMS RakPeer::GetTimeoutTime(const SystemAddress target) {
    std::lock_guard<std::mutex> guard(m_SlotLock);
    int slot = target.IsUnassigned() || !m_aSlots ? -1 : FindActiveSlot(target);
    if (slot >= 0) {
        return m_aSlots[slot].m_nTimeoutMs;
    }
    std::lock_guard<std::mutex> settings(m_SettingsLock);
    return m_nDefaultTimeoutMs;
}

// Closes nothing by itself, but datagrams from a banned address are turned away in
// ProcessDatagramBody before they reach their slot.
void RakPeer::AddToBanList(const char* IP, TimeMS milliseconds) {
    m_BanList.Add(IP, milliseconds, GetTimeMS());
}

// A plugin already in the list is ignored, so it gets one OnAttach. The peer pointer is set first
// so that OnAttach can use it. The list holds plain pointers, and the peer does not delete its
// plugins.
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
    // Removed from the list before OnDetach, so a nested DetachPlugin for the same plugin returns
    // without effect. The peer pointer is cleared last and is still usable inside OnDetach.
    m_vPlugins.erase(it);
    plugin->OnDetach();
    plugin->SetRakPeerInterface(nullptr);
}

void RakPeer::DetachAllPlugins() {
    // Takes the front entry each time instead of iterating, because DetachPlugin erases from this
    // vector and would invalidate an iterator.
    while (!m_vPlugins.empty()) {
        DetachPlugin(m_vPlugins.front());
    }
}

}  // namespace RakNet
