#pragma once

#include <cstdint>

#include "server/net/message_handler.h"
#include "server/net/query_info_snapshot.h"
#include "transport/rak_net_types.h"

namespace RakNet {
class BitStream;
class FileListTransfer;
class RakPeerInterface;
}  // namespace RakNet

// The server's one network object: it owns the peer and the file-list
// transfer, drains the received packets once per frame, turns each into a
// message id and payload, turns the transport's connection events into the
// internal messages 145 and 146, and hands every message to its handler.
// Every server message, kick, ban and address lookup goes through it. It is
// only ever the server side of its connections.
class CNetwork {
public:
    // Connection slots never exceed the player slots.
    static constexpr int MAX_SLOTS = 100;
    // Packets handled per frame at most, so that a flood cannot keep a
    // frame from ending; the rest wait for the next frame.
    static constexpr int MAX_PACKETS_PER_FRAME = 2048;

    CNetwork();
    ~CNetwork();
    CNetwork(const CNetwork&) = delete;
    CNetwork& operator=(const CNetwork&) = delete;

    // Opens the socket with slotCapacity connection slots (at most 100) and
    // admits maxConnections of them, so that raising the maximum at run
    // time admits more players without a restart.
    bool StartServer(int maxConnections, unsigned short port, const char* password,
                     const char* bindAddress, int slotCapacity);
    void Process();

    bool RegisterHandler(int id, MessageHandler fn);
    void CallHandler(int handlerId, int playerIndex, int messageId, const unsigned char* payload,
                     unsigned int length);

    // The id as the first field of an outgoing message: one byte below
    // 256, else the two bytes of EncodeMessageId, high byte first.
    static void WriteMessageId(RakNet::BitStream* out, int id);
    static uint16_t EncodeMessageId(int id);
    // Message id and payload of a received packet; false for a packet that
    // is not a message (see the reasons in network.cpp).
    static bool ParsePacket(RakNet::Packet* packet, int* id, const unsigned char** payload,
                            unsigned int* length);
    void Dispatch(int playerIndex, int id, const unsigned char* payload, unsigned int length);

    // playerIndex -1 sends to every connection; any other slot outside the
    // started capacity reaches nobody.
    void SendToPlayer(int playerIndex, RakNet::BitStream* bitStream,
                      RakNet::PacketPriority priority, RakNet::PacketReliability reliability,
                      char orderingChannel);
    // Every connection but the one in that slot; every connection when the
    // slot is outside the started capacity.
    void SendToAllExcept(int playerIndex, RakNet::BitStream* bitStream,
                         RakNet::PacketPriority priority, RakNet::PacketReliability reliability,
                         char orderingChannel);
    void Broadcast(RakNet::BitStream* bitStream, RakNet::PacketPriority priority,
                   RakNet::PacketReliability reliability, char orderingChannel);
    void BroadcastRaw(const char* data, unsigned int length, RakNet::PacketPriority priority,
                      RakNet::PacketReliability reliability, char orderingChannel);

    // The same sends with the priority and reliability that the message
    // catalogue gives the server message id, on ordering channel 0.
    void SendMessage(int playerIndex, RakNet::BitStream* bitStream, int serverMessageId);
    void SendMessageToAllExcept(int playerIndex, RakNet::BitStream* bitStream, int serverMessageId);
    void BroadcastMessage(RakNet::BitStream* bitStream, int serverMessageId);

    void KickPlayer(int playerIndex, bool silent);
    void BanIP(const char* ip);
    void UnbanIP(const char* ip);
    bool IsBanned(const char* ip);
    // The slot's IPv4 address, first octet of the dotted form in the lowest
    // byte; 0 when the slot has no connection.
    uint32_t GetPlayerIP(int playerIndex);
    // Last measured ping in ms; -1 when the slot has no connection.
    int GetPlayerPing(int playerIndex);
    unsigned short GetMaxIncomingConnections();
    void SetMaxIncomingConnections(unsigned short n);
    // The connection password is the text's bytes and one zero byte.
    void SetPassword(const char* password);

    // Fills the query responder's snapshot from the server state at the end
    // of every receive loop; false leaves the last snapshot in place. The
    // network sits below the state it reports, so the server installs it.
    using QuerySnapshotSource = bool (*)(QueryInfoSnapshot* pSnapshot);
    void SetQuerySnapshotSource(QuerySnapshotSource pfnSource) { m_pfnQuerySource = pfnSource; }

    // Connection slots the peer was started with; 0 before the start.
    int GetSlotCapacity() const { return m_nSlotCapacity; }
    RakNet::RakPeerInterface* GetPeer() const { return m_pPeer; }

private:
    bool IsSlot(int playerIndex) const { return playerIndex >= 0 && playerIndex < m_nSlotCapacity; }
    RakNet::SystemAddress GetSlotAddress(int playerIndex);
    void SendBytes(const char* data, unsigned int length, RakNet::PacketPriority priority,
                   RakNet::PacketReliability reliability, char orderingChannel,
                   const RakNet::SystemAddress& target, bool broadcast);
    int GetSenderSlot(const RakNet::Packet* packet) const;
    void RefreshQuerySnapshot();

    RakNet::RakPeerInterface* m_pPeer;
    RakNet::FileListTransfer* m_pFileTransfer;
    MessageHandler m_apHandlers[HANDLER_COUNT];
    int m_nSlotCapacity;
    QuerySnapshotSource m_pfnQuerySource = nullptr;
};

// The one network object, created and deleted by the server object.
extern CNetwork* g_pNetwork;
