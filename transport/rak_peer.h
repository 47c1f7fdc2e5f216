// The peer behind RakPeerInterface: server and client roles over one UDP
// socket and one network thread.
//
// Threads: the application calls the public operations; those that change
// connections (Send, CloseConnection with a notice, Connect, time-outs) put
// a command on a locked queue and the network thread carries it out. The
// network thread receives datagrams, runs the datagram hook, the offline
// exchange, each connection's reliability layer, pings, time-outs and
// closes, and hands packets to a locked queue that Receive drains.
//
// Test entry: StartupForTest builds the peer without a socket or a thread;
// ProcessDatagramForTest and RunForTest then drive it with explicit times,
// and every datagram it would send is kept in an outbox instead.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "transport/ban_list.h"
#include "transport/datagram_batch.h"
#include "transport/rak_peer_interface.h"
#include "transport/remote_system.h"
#include "transport/udp_socket.h"

namespace RakNet {

class RakPeer : public RakPeerInterface {
public:
    static constexpr int kInternalAddressCount = 10;
    static constexpr TimeMS kHandshakeTimeoutMs = 10000;
    static constexpr TimeMS kDefaultTimeoutMs = 10000;
    static constexpr TimeMS kPingIntervalMs = 5000;
    static constexpr TimeMS kUpdateIntervalMs = 10;
    static constexpr int kMaxPasswordLength = 255;
    // Handshakes not yet connected, per IP address and overall: a flood of
    // open-connection requests cannot take more slots than this. At a cap,
    // or with no slot free, a new request takes the place of the oldest
    // handshake that has not yet sent its connection request (of the same
    // address when that address is at its cap): a real client needs its
    // slot for one round trip, a forged one would keep it until it timed
    // out, so refusing the newest would let a trickle of forgeries keep
    // every client out.
    static constexpr int kMaxPendingPerAddress = 8;
    static constexpr int kMaxPendingTotal = 32;
    // Bytes of one connection's messages that may wait for Receive (each
    // counted with its packet record). A peer that sends faster than the
    // application takes its messages is closed as lost at this point.
    static constexpr uint32_t kDefaultMaxQueuedBytes = 16u << 20;

    RakPeer();
    ~RakPeer() override;

    StartupResult Startup(unsigned int maxConnections, SocketDescriptor* socketDescriptors,
                          unsigned int socketDescriptorCount, int threadPriority) override;
    bool IsActive() const override { return m_bActive.load(); }
    void SetMaximumIncomingConnections(unsigned short numberAllowed) override;
    unsigned short GetMaximumIncomingConnections() const override;
    unsigned short NumberOfConnections() const override;
    unsigned int GetMaximumNumberOfPeers() const override { return m_nMaxConnections; }
    void SetIncomingPassword(const char* passwordData, int passwordDataLength) override;
    void GetIncomingPassword(char* passwordData, int* passwordDataLength) override;
    ConnectionAttemptResult Connect(const char* host, unsigned short remotePort,
                                    const char* passwordData, int passwordDataLength,
                                    void* publicKey, unsigned int connectionSocketIndex,
                                    unsigned int sendConnectionAttemptCount,
                                    unsigned int timeBetweenSendConnectionAttemptsMS,
                                    TimeMS timeoutTime) override;
    void Shutdown(unsigned int blockDuration, unsigned char orderingChannel,
                  PacketPriority disconnectionNotificationPriority) override;

    uint32_t Send(const char* data, const int length, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel,
                  const AddressOrGUID systemIdentifier, bool broadcast,
                  uint32_t forceReceiptNumber = 0) override;
    uint32_t Send(const BitStream* bitStream, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel,
                  const AddressOrGUID systemIdentifier, bool broadcast,
                  uint32_t forceReceiptNumber = 0) override;
    uint32_t SendToSlots(const char* data, int length, PacketPriority priority,
                         PacketReliability reliability, char orderingChannel,
                         const SlotTarget* targets, unsigned int count) override;

    Packet* Receive() override;
    void DeallocatePacket(Packet* packet) override;
    void CloseConnection(const AddressOrGUID target, bool sendDisconnectionNotification,
                         unsigned char orderingChannel,
                         PacketPriority disconnectionNotificationPriority) override;
    ConnectionState GetConnectionState(const AddressOrGUID systemIdentifier) override;
    bool GetAcknowledgedBytes(const SystemAddress& address, unsigned char orderingChannel,
                              uint64_t* bytes, uint64_t* connection) override;

    int GetIndexFromSystemAddress(const SystemAddress systemAddress) const override;
    SystemAddress GetSystemAddressFromIndex(unsigned int index) override;
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress input) const override;
    const RakNetGUID& GetMyGUID() const override { return m_MyGuid; }
    SystemAddress GetInternalID(const SystemAddress systemAddress, const int index) const override;
    SystemAddress GetBoundAddress(unsigned int socketIndex) const override;

    void SetOccasionalPing(bool doPing) override { m_bOccasionalPing.store(doPing); }
    int GetLastPing(const AddressOrGUID systemIdentifier) const override;
    int GetAveragePing(const AddressOrGUID systemIdentifier) const override;
    int GetLowestPing(const AddressOrGUID systemIdentifier) const override;
    void SetTimeoutTime(TimeMS timeMS, const SystemAddress target) override;
    TimeMS GetTimeoutTime(const SystemAddress target) override;

    void AddToBanList(const char* IP, TimeMS milliseconds) override;
    void RemoveFromBanList(const char* IP) override { m_BanList.Remove(IP); }
    void ClearBanList() override { m_BanList.Clear(); }
    bool IsBanned(const char* IP) override { return m_BanList.IsBanned(IP, GetTimeMS()); }

    void AttachPlugin(PluginInterface2* plugin) override;
    void DetachPlugin(PluginInterface2* plugin) override;
    void SetIncomingDatagramEventHandler(IncomingDatagramEventHandler handler,
                                         void* context = nullptr) override;
    void SendOffline(const char* data, int length, const SystemAddress& to) override;
    // Per-connection allowance of bytes waiting for Receive (see
    // kDefaultMaxQueuedBytes); for connections and messages from now on.
    void SetMaxQueuedBytes(uint32_t bytes) { m_nMaxQueuedBytes.store(bytes); }

    // --- Test entry (no socket, no thread, explicit clock) ---------------
    struct OutgoingDatagram {
        SystemAddress m_To;
        std::vector<unsigned char> m_vData;
    };
    StartupResult StartupForTest(unsigned int maxConnections, const SystemAddress& self,
                                 uint64_t guid);
    // One datagram as if it had arrived from `from` at nowUS: the hook, the
    // ban check, the offline exchange or the connection's layer.
    void ProcessDatagramForTest(const unsigned char* data, int length, const SystemAddress& from,
                                TimeUS nowUS);
    // Carries out queued commands and one update of every connection.
    void RunForTest(TimeUS nowUS);
    std::vector<OutgoingDatagram> TakeOutboxForTest();
    // Takes the test entry's datagrams instead of the outbox while set,
    // during the call that sends them (the bytes are valid only then), so a
    // driver that runs many exchanges copies each datagram once, into
    // memory of its own.
    class DatagramSinkForTest {
    public:
        virtual ~DatagramSinkForTest() = default;
        virtual void OnDatagram(const SystemAddress& to, const unsigned char* data, int length) = 0;
    };
    void SetDatagramSinkForTest(DatagramSinkForTest* sink) { m_pTestSink = sink; }

private:
    enum CommandKind : uint8_t {
        CMD_SEND,
        CMD_SEND_TO_SLOTS,
        CMD_CLOSE,
        CMD_CLOSE_ALL,
        CMD_SET_TIMEOUT
    };
    struct Command {
        CommandKind m_nKind = CMD_SEND;
        bool m_bBroadcast = false;
        uint8_t m_nPriority = HIGH_PRIORITY;
        uint8_t m_nReliability = RELIABLE;
        uint8_t m_nChannel = 0;
        uint32_t m_nBits = 0;
        TimeMS m_nTimeout = 0;
        AddressOrGUID m_Target;
        // The message's bytes in the command byte buffer, so that queueing a
        // message allocates nothing once the buffers have grown.
        uint32_t m_nOffset = 0;
        uint32_t m_nBytes = 0;
        // CMD_SEND_TO_SLOTS: that many SlotTargets follow the message's bytes.
        uint32_t m_nTargets = 0;
    };
    struct ConnectionAttempt {
        SystemAddress m_Address;
        TimeMS m_nNextSendTime = 0;
        unsigned int m_nSent = 0;
        unsigned int m_nAttempts = 12;
        unsigned int m_nIntervalMs = 500;
        TimeMS m_nTimeoutMs = 0;
        int m_nPasswordLength = 0;
        unsigned char m_aPassword[kMaxPasswordLength];
    };
    // A packet on its way to the application, with what it costs its
    // connection's allowance (0 for the peer's own notifications) and the
    // connection it was charged to.
    struct QueuedPacket {
        Packet* m_pPacket = nullptr;
        int m_nSlot = -1;
        uint32_t m_nGeneration = 0;
        uint32_t m_nCharge = 0;
    };
    class SlotSink;
    struct PacketBlock;

    // Start and stop.
    StartupResult AllocateSlots(unsigned int maxConnections);
    void GenerateGuid();
    void StopThreadAndClear();
    void NetworkThreadMain();
    void Wake();

    // Received datagrams (network thread).
    void ProcessDatagram(RNS2RecvStruct* datagram, TimeUS nowUS);
    void ProcessDatagramBody(const unsigned char* data, int length, const SystemAddress& from,
                             TimeUS nowUS);
    bool RejectIfBanned(const SystemAddress& from, TimeMS nowMs);
    void HandleOffline(const unsigned char* data, int length, const SystemAddress& from,
                       TimeUS nowUS);
    void HandleRequest1(const unsigned char* data, int length, const SystemAddress& from);
    void HandleReply1(const unsigned char* data, int length, const SystemAddress& from);
    void HandleRequest2(const unsigned char* data, int length, const SystemAddress& from,
                        TimeUS nowUS);
    struct PendingHandshakes {
        int m_nTotal = 0;
        int m_nSameAddress = 0;
        int m_nOldestUnverified = -1;
        int m_nOldestUnverifiedSameAddress = -1;
    };
    PendingHandshakes CountPending(const SystemAddress& from) const;
    bool MakeRoomForHandshake(const SystemAddress& from);
    void HandleReply2(const unsigned char* data, int length, const SystemAddress& from,
                      TimeUS nowUS);
    void HandleRejection(const unsigned char* data, int length, const SystemAddress& from);
    void HandleConnectedDatagram(int slot, const unsigned char* data, int length, TimeUS nowUS);
    void HandleConnectedMessage(int slot, const unsigned char* data, uint32_t bits, TimeUS nowUS);
    void HandleConnectionRequest(int slot, const unsigned char* data, uint32_t bytes, TimeUS nowUS);
    void HandleConnectionAccepted(int slot, const unsigned char* data, uint32_t bytes,
                                  TimeUS nowUS);
    void HandleNewIncomingConnection(int slot, const unsigned char* data, uint32_t bytes,
                                     TimeUS nowUS);
    void HandlePing(int slot, const unsigned char* data, uint32_t bytes, TimeUS nowUS);
    void HandlePong(int slot, const unsigned char* data, uint32_t bytes, TimeUS nowUS);
    bool EnterConnected(int slot, bool haveEcho, Time echoed, TimeMS nowMs);

    // Connected messages of our own.
    void SendConnectionRequest(int slot, const ConnectionAttempt& attempt, TimeUS nowUS);
    void SendPing(int slot, PacketReliability reliability, TimeUS nowUS);
    void SendToSlot(int slot, const unsigned char* data, uint32_t bits, PacketPriority priority,
                    PacketReliability reliability, uint8_t channel, TimeUS nowUS);
    void WriteInternalAddresses(class WireWriter& w) const;
    void AddPingSample(int slot, Time echoed, TimeMS nowMs);

    // Commands from the application (network thread).
    void ProcessCommands(TimeUS nowUS);
    void ExecuteSend(const Command& c, TimeUS nowUS);
    void ExecuteSendToSlots(const Command& c, TimeUS nowUS);
    void ExecuteClose(int slot, uint8_t channel, PacketPriority priority, TimeUS nowUS);
    void ExecuteSetTimeout(const Command& c);
    // The command's bytes are data, then extra (the targets of a send to
    // slots), both copied into the command byte buffer.
    void PushCommand(Command&& c, bool wake, const unsigned char* data = nullptr,
                     uint32_t bytes = 0, const unsigned char* extra = nullptr,
                     uint32_t extraBytes = 0);
    const unsigned char* CommandData(const Command& c) const {
        return m_vCommandBytesInFlight.data() + c.m_nOffset;
    }
    int ResolveSendTarget(const AddressOrGUID& target);
    uint32_t NextReceipt();
    void QueueSend(const unsigned char* data, uint32_t bits, PacketPriority priority,
                   PacketReliability reliability, char orderingChannel, const AddressOrGUID& target,
                   bool broadcast);
    // The send settings of a command as the network thread carries them out.
    static void SetSendSettings(Command* c, PacketPriority priority, PacketReliability reliability,
                                char orderingChannel);

    // Periodic work (network thread).
    void UpdateAll(TimeUS nowUS);
    void UpdateDirty(TimeUS nowUS);
    void UpdateSlot(int slot, TimeUS nowUS);
    bool CheckSlotClosing(int slot, TimeMS nowMs, TimeUS nowUS);
    void UpdateAttempts(TimeMS nowMs);
    void MarkDirty(int slot);

    // Slots.
    int FindActiveSlot(const SystemAddress& address) const;
    int FindActiveSlotByGuid(const RakNetGUID& guid) const;
    int ResolveTarget(const AddressOrGUID& target) const;
    // A free slot for a connection: one we start may take any slot; one that
    // comes in takes only a slot below the maximum of incoming connections,
    // so that the application, which keeps its players by slot below that
    // maximum, has a place for it. While a closing connection holds such a
    // slot, the server is full.
    int FindFreeSlot(bool incoming) const;
    int ActivateSlot(const SystemAddress& address, const RakNetGUID& guid, int mtu,
                     bool weInitiated, ConnectMode mode, TimeMS timeoutMs, TimeUS nowUS);
    bool SetMode(int slot, ConnectMode mode);
    void CloseSlot(int slot, unsigned char notification);
    void CloseSlotAsLost(int slot);
    void DetachAllPlugins();
    int CountIncomingConnected() const;
    bool IsClosingMode(uint8_t mode) const;
    int LockedSlotFor(const AddressOrGUID& target) const;
    int IndexOfAddressLocked(const SystemAddress& systemAddress) const;

    // Packets for the application.
    // `networkThread`: the caller is the network thread (or the test
    // entry), which alone may take blocks from the packet pool.
    Packet* AllocatePacket(unsigned int length, bool networkThread);
    PacketBlock* TakePooledBlock();
    void FreePacketBlocks();
    Packet* MakePacket(int slot, const SystemAddress& address, const RakNetGUID& guid,
                       const unsigned char* data, unsigned int length, uint32_t bits,
                       bool networkThread = true);
    void QueuePacket(int slot, const SystemAddress& address, const RakNetGUID& guid,
                     const unsigned char* data, unsigned int length, uint32_t bits,
                     bool local = false);
    void QueueNotification(int slot, const SystemAddress& address, const RakNetGUID& guid,
                           unsigned char id);
    void QueueMessage(int slot, const unsigned char* data, uint32_t bytes, uint32_t bits);
    bool ChargeQueued(int slot, uint32_t charge, uint32_t* generation);
    void DischargeQueued(const QueuedPacket& queued);
    void DischargeLater(const QueuedPacket& queued);
    void DischargePending();
    void FlushPackets();
    void NotifyPluginsOfConnectionEvent(Packet* packet);

    // Datagrams out.
    void SendRaw(const unsigned char* data, int length, const SystemAddress& to);
    void SendConnected(const unsigned char* data, uint32_t length, const SystemAddress& to);
    void FlushSendBatch();
    int ComputeWaitMs(TimeUS nowUS) const;

    // Settings.
    std::atomic<bool> m_bActive{false};
    bool m_bTestMode = false;
    unsigned int m_nMaxConnections = 0;
    std::atomic<unsigned short> m_nMaxIncoming{0};
    std::atomic<bool> m_bOccasionalPing{false};
    std::atomic<IncomingDatagramEventHandler> m_pDatagramHandler{nullptr};
    std::atomic<void*> m_pDatagramContext{nullptr};
    std::atomic<uint32_t> m_nMaxQueuedBytes{kDefaultMaxQueuedBytes};
    mutable std::mutex m_SettingsLock;  // password and default time-out
    unsigned char m_aPassword[kMaxPasswordLength];
    int m_nPasswordLength = 0;
    TimeMS m_nDefaultTimeoutMs = kDefaultTimeoutMs;
    RakNetGUID m_MyGuid;
    BanList m_BanList;

    // Slots: written by the network thread, read by the application.
    mutable std::mutex m_SlotLock;
    std::unique_ptr<RemoteSystem[]> m_aSlots;
    std::vector<int> m_vDirty;

    // Client connection attempts.
    mutable std::mutex m_AttemptLock;
    std::vector<ConnectionAttempt> m_vAttempts;

    // Commands from the application. The application's side and the
    // network thread's side sit on cache lines of their own, so that a
    // stream of sends does not drag lines between the two threads.
    alignas(64) std::mutex m_CommandLock;
    std::vector<Command> m_vCommands;
    std::vector<unsigned char> m_vCommandBytes;
    std::atomic<uint32_t> m_nNextReceipt{0};
    alignas(64) std::vector<Command> m_vCommandsInFlight;  // network thread
    std::vector<unsigned char> m_vCommandBytesInFlight;
    int m_nLastSendSlot = -1;  // network thread: where the last send went

    // Packets for the application: the network thread collects them locally
    // and hands them over in batches.
    std::vector<QueuedPacket> m_vOutgoingPackets;
    std::vector<int> m_vChargedSlots;  // slots with an unflushed charge
    std::mutex m_PacketLock;
    std::deque<QueuedPacket> m_Packets;
    std::deque<QueuedPacket> m_ReceiveSide;  // application thread only
    // Charges of taken packets not yet counted off their connection
    // (application thread): counted off in one step per run of packets of
    // one connection, so the two threads do not trade the counter's cache
    // line for every message.
    QueuedPacket m_PendingDischarge;
    int m_nPendingDischargeCount = 0;

    // Packet memory for small messages, reused instead of allocated per
    // message. The network thread takes blocks from its own list; any
    // thread's DeallocatePacket pushes them onto m_pReturnedBlocks, a
    // lock-free stack that the network thread takes whole when its list
    // runs dry (taking all at once is what makes a plain compare-and-swap
    // push safe). The pool stops growing at a cap; past it packets are
    // allocated and freed one by one.
    PacketBlock* m_pFreeBlocks = nullptr;  // network thread
    size_t m_nPooledBlocks = 0;            // network thread: blocks the pool made
    std::atomic<PacketBlock*> m_pReturnedBlocks{nullptr};

    std::vector<PluginInterface2*> m_vPlugins;

    // Socket and thread.
    UdpSocket m_Socket;
    std::unique_ptr<DatagramBatch> m_pSendBatch;  // network thread
    SystemAddress m_BoundAddress;
    int m_nWakeHandle = -1;
    std::atomic<bool> m_bWakePending{false};
    std::atomic<bool> m_bImmediatePending{false};
    std::atomic<bool> m_bStopThread{false};
    std::thread m_Thread;
    TimeUS m_nNextUpdateUS = 0;
    std::vector<OutgoingDatagram> m_vTestOutbox;
    DatagramSinkForTest* m_pTestSink = nullptr;
};

}  // namespace RakNet
