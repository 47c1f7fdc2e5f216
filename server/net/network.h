#pragma once

#include <cstdint>
#include <functional>

#include "server/net/client_messages.h"
#include "server/net/download_tracker.h"
#include "server/net/message_catalogue.h"
#include "server/net/message_handler.h"
#include "server/net/push_completion_queue.h"
#include "server/net/query_info_snapshot.h"
#include "server/net/query_responder.h"
#include "server/net/server_file_list_cb.h"
#include "server/net/store_file_reader.h"
#include "transport/rak_net_types.h"

class CNetFileSendList;
class COutgoingMessage;
class CPlayer;

namespace RakNet {
class BitStream;
class FileListTransfer;
class RakPeerInterface;
}  // namespace RakNet

// The guard of a client message, applied by the dispatch before the
// handler: answers true when the message may pass; otherwise it has logged
// why and closed the sender's slot. The owner of the join states supplies
// it; without one every guarded message is dropped.
template <class Owner>
using GuardPasses = bool (*)(Owner& owner, int playerIndex, MessageGuard guard);

// The player in a connection slot, null for none: how the dispatch finds
// the sender of a message whose handler takes a player. The players sit
// above the network, so their owner installs it; without one such
// handlers never run.
template <class Owner>
using SenderLookup = CPlayer* (*)(Owner& owner, int playerIndex);

// The viewers of one entity as the streamer iterates them:
// pfnForEachViewer(pEntity, pfnVisit, pContext) calls pfnVisit(viewer's
// player index, pContext) once per viewer. Each entity kind supplies its
// own over the streamer, so that the network layer knows nothing of
// streaming.
typedef void (*ViewerVisitor)(int playerIndex, void* pContext);
typedef void (*ViewerIteration)(const void* pEntity, ViewerVisitor pfnVisit, void* pContext);

// Whom one send call addresses: one slot, every connection (slot -1), or
// every connection but one slot.
enum SendScope : unsigned char {
    SEND_TO_PLAYER,
    SEND_TO_ALL,
    SEND_TO_ALL_EXCEPT,
};
// Sees every message handed to a send call, started peer or not, so that a
// test or a tool can watch what the server says without a client.
typedef void (*SendObserver)(SendScope scope, int playerIndex, const COutgoingMessage& message,
                             void* pContext);

// The server's one network object: it owns the peer and the file-list
// transfer, drains the received packets once per frame, turns each into a
// message id and payload, turns the transport's connection events into the
// internal messages 145 and 146, and hands every message to its handler
// with the sender (its player, for the handlers that take one) and a reader
// over the payload.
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
    // The receive loop: first the ends of file pushes reported since the
    // last call (as message 256), then every received packet.
    void Process();

    // False, storing nothing, for an id without a row in the catalogue of
    // client and internal messages. The handler runs with its owner, the
    // subsystem that registered it, and replaces any handler before it.
    template <class Owner>
    bool RegisterHandler(ClientMessage id, Owner& owner,
                         NonDeduced<PlayerMessageHandler<Owner>> fn) {
        return StoreHandler(id, true,
                            [&owner, fn](CPlayer* sender, int, int, RakNet::BitStream& payload) {
                                fn(owner, *sender, payload);
                            });
    }
    template <class Owner>
    bool RegisterHandler(ClientMessage id, Owner& owner, NonDeduced<SlotMessageHandler<Owner>> fn) {
        return StoreHandler(
            id, false,
            [&owner, fn](CPlayer*, int playerIndex, int messageId, RakNet::BitStream& payload) {
                fn(owner, playerIndex, messageId, payload);
            });
    }
    template <class Owner>
    void SetGuard(Owner& owner, NonDeduced<GuardPasses<Owner>> fn) {
        m_fnGuardPasses = [&owner, fn](int playerIndex, MessageGuard guard) {
            return fn(owner, playerIndex, guard);
        };
    }
    template <class Owner>
    void SetSenderLookup(Owner& owner, NonDeduced<SenderLookup<Owner>> fn) {
        m_fnFindSender = [&owner, fn](int playerIndex) { return fn(owner, playerIndex); };
    }
    // Calls the handler of the message as it is, without guard: for the
    // messages the server raises itself. A handler that takes a player
    // still runs only for a slot that has one.
    void CallHandler(ClientMessage handler, int playerIndex, int messageId,
                     const unsigned char* payload, unsigned int length);

    // The id as the first field of an outgoing message: one byte below
    // 256, else the two bytes of EncodeMessageId, high byte first.
    static void WriteMessageId(RakNet::BitStream* out, int id);
    static uint16_t EncodeMessageId(int id);
    // Message id and payload of a received packet; false for a packet that
    // is not a message (see the reasons in network.cpp).
    static bool ParsePacket(RakNet::Packet* packet, int* id, const unsigned char** payload,
                            unsigned int* length);
    // Connection events reach the connection handlers; ids without a row
    // and internal ids are dropped without a word; every other message
    // passes its row's guard, then reaches its handler if it has one (and,
    // for a handler that takes a player, if the slot has one).
    void Dispatch(int playerIndex, int id, const unsigned char* payload, unsigned int length);

    // The sends, each at the reliability, priority and channel that the
    // list of server messages gives the message. Before the start they
    // drop the message. playerIndex -1 sends to every connection; any other
    // slot outside the started capacity reaches nobody.
    void SendToPlayer(int playerIndex, const COutgoingMessage& message);
    void SendToAll(const COutgoingMessage& message);
    // Every connection but the one in that slot; every connection when the
    // slot is outside the started capacity.
    void SendToAllExcept(int playerIndex, const COutgoingMessage& message);
    // One message to several players, handed to the peer once; the observer
    // sees one send per player, as for SendToPlayer.
    void SendToPlayers(const COutgoingMessage& message, const int* playerIndexes, int count);
    // To each viewer of the entity, one send per viewer.
    void SendToViewers(const COutgoingMessage& message, ViewerIteration pfnForEachViewer,
                       const void* pEntity);
    // Null stops the observing.
    void SetSendObserver(SendObserver pfnObserver, void* pContext);

    // Starts pushing the set's files to the connection in the slot on the
    // file ordering channel, read part by part on the transfer's worker
    // thread. The set may be destroyed when this returns; the end of the
    // push arrives later as message 256.
    void SendFileList(uint16_t setId, int playerIndex, CNetFileSendList* set);
    // Ends every push to the connection in the slot, without a notice; a
    // part already handed to the transport still goes, and the slot's next
    // push waits for it.
    void CancelFileLists(int playerIndex);
    // Sets pushed to the connection in the slot that have not completed.
    int GetFileListsInFlight(int playerIndex);
    // The address of the connection in the slot; unassigned for none.
    RakNet::SystemAddress GetPlayerAddress(int playerIndex) { return GetSlotAddress(playerIndex); }
    // Which file sets are being pushed to which player.
    CDownloadTracker* GetDownloads() { return &m_Downloads; }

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
    // network sits below the state it reports, so the server installs it,
    // with the context it is called with.
    using QuerySnapshotSource = bool (*)(void* pContext, QueryInfoSnapshot* pSnapshot);
    void SetQuerySnapshotSource(QuerySnapshotSource pfnSource, void* pContext) {
        m_pfnQuerySource = pfnSource;
        m_pQuerySourceContext = pContext;
    }

    // What the browsers' queries are answered from.
    CQueryResponder& GetQueryResponder() { return m_QueryResponder; }

    // Connection slots the peer was started with; 0 before the start.
    int GetSlotCapacity() const { return m_nSlotCapacity; }
    RakNet::RakPeerInterface* GetPeer() const { return m_pPeer; }

private:
    // The call into a handler's owner, with the sender's player for the
    // handlers that take one.
    using HandlerCall = std::function<void(CPlayer* sender, int playerIndex, int messageId,
                                           RakNet::BitStream& payload)>;
    struct BoundHandler {
        bool bTakesPlayer = false;
        HandlerCall call;
    };

    bool StoreHandler(ClientMessage id, bool takesPlayer, HandlerCall call);
    void CallRow(int row, int playerIndex, int messageId, const unsigned char* payload,
                 unsigned int length);
    bool IsSlot(int playerIndex) const { return playerIndex >= 0 && playerIndex < m_nSlotCapacity; }
    RakNet::SystemAddress GetSlotAddress(int playerIndex);
    // Sends the message to target, or with broadcast to every connection
    // but target (all of them for the unassigned address).
    void SendBytes(const COutgoingMessage& message, const RakNet::SystemAddress& target,
                   bool broadcast);
    void Observe(SendScope scope, int playerIndex, const COutgoingMessage& message);
    static void SendToViewer(int playerIndex, void* pContext);
    bool PassesGuard(int playerIndex, MessageGuard guard);
    int TakeSenderSlot(const RakNet::Packet* packet, int id);
    void RefreshQuerySnapshot();
    void DeliverPushNotices();

    RakNet::RakPeerInterface* m_pPeer;
    RakNet::FileListTransfer* m_pFileTransfer;
    CStoreFileReader m_FileReader;
    CPushCompletionQueue m_PushCompletions;
    ServerFileListCB m_FileListCB{&m_PushCompletions};
    CDownloadTracker m_Downloads;
    // By the row of the client catalogue.
    BoundHandler m_aHandlers[kClientMessageCount];
    std::function<bool(int playerIndex, MessageGuard guard)> m_fnGuardPasses;
    std::function<CPlayer*(int playerIndex)> m_fnFindSender;
    SendObserver m_pfnSendObserver;
    void* m_pSendObserverContext;
    int m_nSlotCapacity;
    // Per slot, the connection that its last connection event opened, until
    // its end event has been handled.
    RakNet::SystemAddress m_aSlotAddresses[MAX_SLOTS];
    QuerySnapshotSource m_pfnQuerySource = nullptr;
    void* m_pQuerySourceContext = nullptr;
    CQueryResponder m_QueryResponder;
};
