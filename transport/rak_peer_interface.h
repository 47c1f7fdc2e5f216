// The peer: one UDP socket, up to maxConnections connection slots shared by
// incoming and outgoing connections, and one network thread that receives,
// runs every connection's reliability layer, pings and time-outs. The calls
// below run on the application's thread; those that change connections only
// queue a command for the network thread.
#pragma once

#include <cstdint>

#include "transport/rak_net_types.h"

namespace RakNet {

class BitStream;
class PluginInterface2;

class RakPeerInterface {
public:
    static RakPeerInterface* GetInstance();
    // Shuts the peer down without notices (as Shutdown(0)) and frees it.
    static void DestroyInstance(RakPeerInterface* peer);

    virtual ~RakPeerInterface() = default;

    // --- Start, limits, password, connect -------------------------------
    // One socket per descriptor (only the first is used: the project binds
    // one IPv4 socket). threadPriority is accepted and ignored.
    virtual StartupResult Startup(unsigned int maxConnections, SocketDescriptor* socketDescriptors,
                                  unsigned int socketDescriptorCount,
                                  int threadPriority = -99999) = 0;
    virtual bool IsActive() const = 0;
    // Caps the connected, remotely initiated connections; checked when a
    // new client asks for a slot. Lowering it drops nobody.
    virtual void SetMaximumIncomingConnections(unsigned short numberAllowed) = 0;
    virtual unsigned short GetMaximumIncomingConnections() const = 0;
    // Active slots (any state but free).
    virtual unsigned short NumberOfConnections() const = 0;
    virtual unsigned int GetMaximumNumberOfPeers() const = 0;
    // Up to 255 bytes, compared by length and bytes; null means none.
    virtual void SetIncomingPassword(const char* passwordData, int passwordDataLength) = 0;
    virtual void GetIncomingPassword(char* passwordData, int* passwordDataLength) = 0;
    virtual ConnectionAttemptResult Connect(const char* host, unsigned short remotePort,
                                            const char* passwordData, int passwordDataLength,
                                            void* publicKey = nullptr,
                                            unsigned int connectionSocketIndex = 0,
                                            unsigned int sendConnectionAttemptCount = 12,
                                            unsigned int timeBetweenSendConnectionAttemptsMS = 500,
                                            TimeMS timeoutTime = 0) = 0;
    // blockDuration > 0: notices go to every connection and the call waits
    // until they are closed or the time is up. 0: no notices.
    virtual void Shutdown(unsigned int blockDuration, unsigned char orderingChannel = 0,
                          PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;

    // --- Sending ----------------------------------------------------------
    // Returns a receipt number (never 0) whether or not the target is
    // connected; 0 for no data, a negative length, a peer not started, or
    // an unassigned target without broadcast. Broadcast reaches every
    // active slot except the target.
    virtual uint32_t Send(const char* data, const int length, PacketPriority priority,
                          PacketReliability reliability, char orderingChannel,
                          const AddressOrGUID systemIdentifier, bool broadcast,
                          uint32_t forceReceiptNumber = 0) = 0;
    virtual uint32_t Send(const BitStream* bitStream, PacketPriority priority,
                          PacketReliability reliability, char orderingChannel,
                          const AddressOrGUID systemIdentifier, bool broadcast,
                          uint32_t forceReceiptNumber = 0) = 0;
    // One message to several connections, copied once: each target names a
    // connection slot (as GetSystemAddressFromIndex counts them) and the
    // address the sender knows it by, and is skipped unless that slot still
    // holds a connection from that address that is not closing. Returns a
    // receipt number as Send does; 0 for no data or no target.
    virtual uint32_t SendToSlots(const char* data, int length, PacketPriority priority,
                                 PacketReliability reliability, char orderingChannel,
                                 const SlotTarget* targets, unsigned int count) = 0;

    // --- Receiving and closing ---------------------------------------------
    // Runs the plugins' Update, then offers queued packets to the plugins'
    // OnReceive and returns the first one none of them consumed, or null.
    virtual Packet* Receive() = 0;
    virtual void DeallocatePacket(Packet* packet) = 0;
    virtual void CloseConnection(
        const AddressOrGUID target, bool sendDisconnectionNotification,
        unsigned char orderingChannel = 0,
        PacketPriority disconnectionNotificationPriority = LOW_PRIORITY) = 0;
    virtual ConnectionState GetConnectionState(const AddressOrGUID systemIdentifier) = 0;
    // What the connection to the address has acknowledged of the reliable
    // ordered and sequenced messages sent to it on the ordering channel:
    // their bytes since the connection began, and in connection a number
    // that differs for any later connection from the same address. False,
    // changing neither, when no connection has the address.
    virtual bool GetAcknowledgedBytes(const SystemAddress& address, unsigned char orderingChannel,
                                      uint64_t* bytes, uint64_t* connection) = 0;

    // --- Addresses and slots -----------------------------------------------
    // The slot of an active connection with that address, else a former
    // slot that still carries it, else -1.
    virtual int GetIndexFromSystemAddress(const SystemAddress systemAddress) const = 0;
    // The address of slot index when it is CONNECTED, else unassigned.
    virtual SystemAddress GetSystemAddressFromIndex(unsigned int index) = 0;
    virtual RakNetGUID GetGuidFromSystemAddress(const SystemAddress input) const = 0;
    virtual const RakNetGUID& GetMyGUID() const = 0;
    // The socket's own address (with the bound port) for index 0.
    virtual SystemAddress GetInternalID(
        const SystemAddress systemAddress = UNASSIGNED_SYSTEM_ADDRESS,
        const int index = 0) const = 0;
    // The address the socket is bound to, with its (possibly ephemeral) port.
    virtual SystemAddress GetBoundAddress(unsigned int socketIndex = 0) const = 0;

    // --- Pings and time-outs -------------------------------------------------
    virtual void SetOccasionalPing(bool doPing) = 0;
    // Milliseconds; 65535 while a connection has no sample; -1 when unknown.
    virtual int GetLastPing(const AddressOrGUID systemIdentifier) const = 0;
    virtual int GetAveragePing(const AddressOrGUID systemIdentifier) const = 0;
    virtual int GetLowestPing(const AddressOrGUID systemIdentifier) const = 0;
    // For one connection, or with the unassigned address the default for
    // every connection made later and every existing one.
    virtual void SetTimeoutTime(TimeMS timeMS, const SystemAddress target) = 0;
    virtual TimeMS GetTimeoutTime(const SystemAddress target) = 0;

    // --- Bans ---------------------------------------------------------------
    // Dotted text of at most 15 characters, "*" wildcards; 0 ms is forever.
    virtual void AddToBanList(const char* IP, TimeMS milliseconds = 0) = 0;
    virtual void RemoveFromBanList(const char* IP) = 0;
    virtual void ClearBanList() = 0;
    virtual bool IsBanned(const char* IP) = 0;

    // --- Plugins and the datagram hook ---------------------------------------
    virtual void AttachPlugin(PluginInterface2* plugin) = 0;
    virtual void DetachPlugin(PluginInterface2* plugin) = 0;
    // Called on the network thread for every datagram before the peer looks
    // at it, which carries the context (hookContext); false drops the
    // datagram.
    virtual void SetIncomingDatagramEventHandler(IncomingDatagramEventHandler handler,
                                                 void* context = nullptr) = 0;
    // One datagram of up to kMaxOfflineBytes to `to` from the peer's own
    // socket, outside every connection: the hook's replies to offline
    // queries. Network thread only (from the hook); fire and forget.
    static constexpr int kMaxOfflineBytes = 65507;
    virtual void SendOffline(const char* data, int length, const SystemAddress& to) = 0;
};

}  // namespace RakNet
