#include "server/net/network.h"

#include <cstring>
#include <utility>

#include "server/net/message_catalogue.h"
#include "server/net/net_file_send_list.h"
#include "server/net/outgoing_message.h"
#include "server/net/query_responder.h"
#include "transport/bit_stream.h"
#include "transport/file_list_transfer.h"
#include "transport/rak_peer_interface.h"

namespace {

// First bytes 134 to 144 open a two-byte id; the second byte is the low
// byte and the first carries 133 + id / 256.
const unsigned char FIRST_TWO_BYTE_ID = 134;
const unsigned char LAST_TWO_BYTE_ID = 144;
const unsigned char TWO_BYTE_ID_BASE = 133;
// Time-stamp prefix: the marker byte and four stamp bytes, never read.
const unsigned int TIMESTAMP_PREFIX_LENGTH = 5;

// Pushed files go in parts of at most this many bytes, each read when the
// client has acknowledged the one before, at the transport's level as well
// as by its own message: so a connection holds at most one part of its
// pushes.
const unsigned int FILE_PUSH_PART_BYTES = 1048576;

// The peer's wait for disconnection notices to go out at shutdown.
const unsigned int SHUTDOWN_WAIT_MS = 100;

bool IsConnectionEvent(int id) {
    return id == RakNet::ID_NEW_INCOMING_CONNECTION ||
           id == RakNet::ID_DISCONNECTION_NOTIFICATION || id == RakNet::ID_CONNECTION_LOST;
}

bool IsConnectionEnd(int id) {
    return id == RakNet::ID_DISCONNECTION_NOTIFICATION || id == RakNet::ID_CONNECTION_LOST;
}

// The catalogue row of a client message that may reach its guard and
// handler: it has a row and is not one the server raises itself; -1 for
// every other id, which is dropped by this one test, without a word, as the
// packets that are no message are.
int FindWireMessage(int id) {
    int nRow = FindClientMessageIndex(id);
    return nRow >= 0 && !GetClientMessage(nRow)->bInternal ? nRow : -1;
}

// One viewers send: the network and the message for each visit.
struct ViewerSend {
    CNetwork* pNetwork;
    const COutgoingMessage* pMessage;
};

// The message id of a packet and the offset of its payload; false for a
// packet that is not a message. Such packets, like ids that reach no
// handler, are dropped without a word: a client can send them at any rate,
// and a line for each would let it flood the log.
bool ReadPacketId(const RakNet::Packet* packet, int* id, unsigned int* offset) {
    if (!packet || !packet->data || packet->length == 0) {
        return false;
    }
    const unsigned char* data = packet->data;
    unsigned int nOffset = 1;
    bool bStamped = data[0] == RakNet::ID_TIMESTAMP;
    if (bStamped) {
        nOffset = 1 + TIMESTAMP_PREFIX_LENGTH;
        if (packet->length < nOffset) {
            return false;  // a time stamp without a message id
        }
    }
    unsigned char idByte = data[nOffset - 1];
    int nId = idByte;
    if (idByte >= FIRST_TWO_BYTE_ID && idByte <= LAST_TWO_BYTE_ID) {
        if (packet->length <= nOffset) {
            return false;  // a two-byte id cut short
        }
        nId = (idByte - TWO_BYTE_ID_BASE) * 256 + data[nOffset];
        nOffset++;
    }
    *id = nId;
    // The connection events must come from the transport itself, or a
    // client could open or end connection bookkeeping at will. The
    // transport hands on a client's message only when its first byte is
    // the time-stamp marker or above, so the one way to send these ids is
    // behind a time stamp; the transport's own events never carry one.
    if (IsConnectionEvent(nId) && bStamped) {
        return false;
    }
    *offset = nOffset;
    return true;
}

}  // namespace

CNetwork::CNetwork()
    : m_pPeer(nullptr),
      m_pFileTransfer(nullptr),
      m_pfnSendObserver(nullptr),
      m_pSendObserverContext(nullptr),
      m_nSlotCapacity(0) {}

CNetwork::~CNetwork() {
    if (m_pPeer) {
        // No transport thread may reach the query responder or this object
        // once teardown has begun: unhook the responder, then stop the
        // peer's threads (sending the notices), then the file worker, and
        // only then free the peer that the worker sends through.
        m_pPeer->SetIncomingDatagramEventHandler(nullptr);
        m_pPeer->Shutdown(SHUTDOWN_WAIT_MS, 0, RakNet::LOW_PRIORITY);
    }
    if (m_pFileTransfer) {
        if (m_pPeer) {
            m_pPeer->DetachPlugin(m_pFileTransfer);
        }
        RakNet::FileListTransfer::DestroyInstance(m_pFileTransfer);
        m_pFileTransfer = nullptr;
    }
    if (m_pPeer) {
        RakNet::RakPeerInterface::DestroyInstance(m_pPeer);
        m_pPeer = nullptr;
    }
    m_nSlotCapacity = 0;
}

bool CNetwork::StartServer(int maxConnections, unsigned short port, const char* password,
                           const char* bindAddress, int slotCapacity) {
    if (m_pPeer) {
        return false;
    }
    int nCapacity = slotCapacity < 1 ? 1 : (slotCapacity > MAX_SLOTS ? MAX_SLOTS : slotCapacity);
    m_pPeer = RakNet::RakPeerInterface::GetInstance();
    if (!m_pPeer) {
        return false;
    }
    RakNet::SocketDescriptor descriptor(port, bindAddress ? bindAddress : "");
    m_pPeer->SetIncomingDatagramEventHandler(&CQueryResponder::DatagramHook, &m_QueryResponder);
    if (m_pPeer->Startup(nCapacity, &descriptor, 1) != RakNet::RAKNET_STARTED) {
        m_pPeer->SetIncomingDatagramEventHandler(nullptr);
        return false;
    }
    m_nSlotCapacity = nCapacity;
    SetMaxIncomingConnections(maxConnections < 0 ? 0 : static_cast<unsigned short>(maxConnections));
    m_pPeer->SetOccasionalPing(true);
    SetPassword(password);
    m_pFileTransfer = RakNet::FileListTransfer::GetInstance();
    m_pPeer->AttachPlugin(m_pFileTransfer);
    m_pFileTransfer->AddCallback(&m_FileListCB);
    m_pFileTransfer->StartIncrementalReadThreads(1);
    return true;
}

// The slot a packet came in by, as the transport numbered it on receipt,
// while that slot still holds the packet's connection for the server. The
// transport may close a connection and give its slot to a new one before
// this frame takes up the old one's last packets; they still belong to the
// old connection, and its end event (which comes before the new one's
// opening, in packet order) still ends it.
int CNetwork::TakeSenderSlot(const RakNet::Packet* packet, int id) {
    int nIndex = packet->systemAddress.systemIndex;
    if (!IsSlot(nIndex)) {
        return -1;
    }
    if (id == RakNet::ID_NEW_INCOMING_CONNECTION) {
        m_aSlotAddresses[nIndex] = packet->systemAddress;
        return nIndex;
    }
    return m_aSlotAddresses[nIndex] == packet->systemAddress ? nIndex : -1;
}

void CNetwork::Process() {
    DeliverPushNotices();
    if (m_pPeer) {
        for (int n = 0; n < MAX_PACKETS_PER_FRAME; n++) {
            RakNet::Packet* pPacket = m_pPeer->Receive();
            if (!pPacket) {
                break;
            }
            int nId = -1;
            unsigned int nOffset = 0;
            if (ReadPacketId(pPacket, &nId, &nOffset)) {
                int nSlot = TakeSenderSlot(pPacket, nId);
                Dispatch(nSlot, nId, pPacket->data + nOffset, pPacket->length - nOffset);
                if (nSlot >= 0 && IsConnectionEnd(nId)) {
                    m_aSlotAddresses[nSlot] = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
                }
            }
            m_pPeer->DeallocatePacket(pPacket);
        }
    }
    RefreshQuerySnapshot();
}

// Each notice reaches handler 256 with the slot its address holds now, -1
// when the connection is gone; the handler matches the set to the player.
void CNetwork::DeliverPushNotices() {
    for (const PushNotice& notice : m_PushCompletions.TakeAll()) {
        int nSlot = -1;
        for (int i = 0; i < m_nSlotCapacity && m_pPeer; i++) {
            nSlot = m_aSlotAddresses[i] == notice.address ? i : nSlot;
        }
        unsigned char payload[PUSH_NOTICE_PAYLOAD_LENGTH];
        WritePushNoticePayload(notice, payload);
        CallHandler(ClientMessage::FilePushesComplete, nSlot,
                    ClientMessageId(ClientMessage::FilePushesComplete), payload,
                    PUSH_NOTICE_PAYLOAD_LENGTH);
    }
}

void CNetwork::SendFileList(uint16_t setId, int playerIndex, CNetFileSendList* set) {
    RakNet::SystemAddress address = GetSlotAddress(playerIndex);
    if (!m_pFileTransfer || !set || address.IsUnassigned()) {
        return;
    }
    for (const RakNet::FileListNode& node : set->GetFileList()->fileList) {
        m_FileReader.Expect(node.fullPathToFile.c_str(), node.dataLengthBytes);
    }
    m_pFileTransfer->Send(set->GetFileList(), m_pPeer, address, setId, RakNet::HIGH_PRIORITY,
                          FILE_PUSH_ORDERING_CHANNEL, &m_FileReader, FILE_PUSH_PART_BYTES);
}

void CNetwork::CancelFileLists(int playerIndex) {
    RakNet::SystemAddress address = GetSlotAddress(playerIndex);
    if (m_pFileTransfer && !address.IsUnassigned()) {
        m_pFileTransfer->CancelPushesTo(address);
    }
}

int CNetwork::GetFileListsInFlight(int playerIndex) {
    RakNet::SystemAddress address = GetSlotAddress(playerIndex);
    if (!m_pFileTransfer || address.IsUnassigned()) {
        return 0;
    }
    return static_cast<int>(m_pFileTransfer->GetPendingSetsToAddress(address));
}

void CNetwork::RefreshQuerySnapshot() {
    QueryInfoSnapshot snapshot = {};
    if (m_pfnQuerySource != nullptr && m_pfnQuerySource(m_pQuerySourceContext, &snapshot)) {
        m_QueryResponder.SetSnapshot(snapshot);
    }
}

bool CNetwork::StoreHandler(ClientMessage id, bool takesPlayer, HandlerCall call) {
    int nRow = FindClientMessageIndex(ClientMessageId(id));
    if (nRow < 0) {
        return false;
    }
    m_aHandlers[nRow] = {takesPlayer, std::move(call)};
    return true;
}

void CNetwork::CallHandler(ClientMessage handler, int playerIndex, int messageId,
                           const unsigned char* payload, unsigned int length) {
    int nRow = FindClientMessageIndex(ClientMessageId(handler));
    if (nRow >= 0) {
        CallRow(nRow, playerIndex, messageId, payload, length);
    }
}

// The sender is resolved here once, for every handler that takes a player:
// a slot without one has nothing for such a handler to act on.
void CNetwork::CallRow(int row, int playerIndex, int messageId, const unsigned char* payload,
                       unsigned int length) {
    const BoundHandler& handler = m_aHandlers[row];
    if (!handler.call) {
        return;
    }
    CPlayer* pSender = nullptr;
    if (handler.bTakesPlayer) {
        pSender = m_fnFindSender ? m_fnFindSender(playerIndex) : nullptr;
        if (pSender == nullptr) {
            return;
        }
    }
    // A view of the packet's bytes: the reader never writes them.
    RakNet::BitStream reader(const_cast<unsigned char*>(payload), length, false);
    handler.call(pSender, playerIndex, messageId, reader);
}

uint16_t CNetwork::EncodeMessageId(int id) {
    if (id < 256) {
        return static_cast<uint16_t>(id);
    }
    return static_cast<uint16_t>(((id & ~0xFF) + 0x8500) | (id & 0xFF));
}

void CNetwork::WriteMessageId(RakNet::BitStream* out, int id) {
    if (!out) {
        return;
    }
    if (id < 256) {
        out->Write(static_cast<uint8_t>(id));
    } else {
        out->Write(EncodeMessageId(id));
    }
}

bool CNetwork::ParsePacket(RakNet::Packet* packet, int* id, const unsigned char** payload,
                           unsigned int* length) {
    int nId = -1;
    unsigned int nOffset = 0;
    if (!ReadPacketId(packet, &nId, &nOffset)) {
        return false;
    }
    *id = nId;
    *payload = packet->data + nOffset;
    *length = packet->length - nOffset;
    return true;
}

void CNetwork::Dispatch(int playerIndex, int id, const unsigned char* payload,
                        unsigned int length) {
    if (id == RakNet::ID_NEW_INCOMING_CONNECTION) {
        CallHandler(ClientMessage::ConnectionOpened, playerIndex, id, payload, length);
        return;
    }
    if (IsConnectionEnd(id)) {
        CallHandler(ClientMessage::ConnectionEnded, playerIndex, id, payload, length);
        return;
    }
    int nRow = FindWireMessage(id);
    if (nRow < 0 || !PassesGuard(playerIndex, GetClientMessage(nRow)->guard)) {
        return;
    }
    CallRow(nRow, playerIndex, id, payload, length);
}

bool CNetwork::PassesGuard(int playerIndex, MessageGuard guard) {
    if (guard == GUARD_NONE) {
        return true;
    }
    return m_fnGuardPasses && m_fnGuardPasses(playerIndex, guard);
}

// The connection the server was told of in that slot, not whichever the
// transport put there since: a send, kick or lookup for a slot whose
// connection has just closed must not reach its successor.
RakNet::SystemAddress CNetwork::GetSlotAddress(int playerIndex) {
    if (!m_pPeer || !IsSlot(playerIndex)) {
        return RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    }
    return m_aSlotAddresses[playerIndex];
}

void CNetwork::SendBytes(const COutgoingMessage& message, const RakNet::SystemAddress& target,
                         bool broadcast) {
    if (!m_pPeer) {
        return;
    }
    if (!broadcast && target.IsUnassigned()) {
        return;
    }
    const ServerMessageInfo& info = message.GetInfo();
    m_pPeer->Send(reinterpret_cast<const char*>(message.GetData()),
                  static_cast<int>(message.GetLength()), info.priority, info.reliability,
                  info.orderingChannel, target, broadcast);
}

void CNetwork::Observe(SendScope scope, int playerIndex, const COutgoingMessage& message) {
    if (m_pfnSendObserver != nullptr) {
        m_pfnSendObserver(scope, playerIndex, message, m_pSendObserverContext);
    }
}

void CNetwork::SendToPlayer(int playerIndex, const COutgoingMessage& message) {
    if (playerIndex == -1) {
        SendToAll(message);
        return;
    }
    Observe(SEND_TO_PLAYER, playerIndex, message);
    if (IsSlot(playerIndex)) {
        SendBytes(message, GetSlotAddress(playerIndex), false);
    }
}

void CNetwork::SendToPlayers(const COutgoingMessage& message, const int* playerIndexes, int count) {
    RakNet::SlotTarget targets[MAX_SLOTS];
    unsigned int nTargets = 0;
    for (int i = 0; i < count; i++) {
        int slot = playerIndexes[i];
        Observe(SEND_TO_PLAYER, slot, message);
        RakNet::SystemAddress address = GetSlotAddress(slot);
        if (!address.IsUnassigned() && nTargets < MAX_SLOTS) {
            targets[nTargets].slot = static_cast<uint16_t>(slot);
            targets[nTargets].address = address;
            nTargets++;
        }
    }
    if (m_pPeer == nullptr || nTargets == 0) {
        return;
    }
    const ServerMessageInfo& info = message.GetInfo();
    m_pPeer->SendToSlots(reinterpret_cast<const char*>(message.GetData()),
                         static_cast<int>(message.GetLength()), info.priority, info.reliability,
                         info.orderingChannel, targets, nTargets);
}

void CNetwork::SendToAll(const COutgoingMessage& message) {
    Observe(SEND_TO_ALL, -1, message);
    SendBytes(message, RakNet::UNASSIGNED_SYSTEM_ADDRESS, true);
}

void CNetwork::SendToAllExcept(int playerIndex, const COutgoingMessage& message) {
    Observe(SEND_TO_ALL_EXCEPT, playerIndex, message);
    SendBytes(message, GetSlotAddress(playerIndex), true);
}

void CNetwork::SendToViewer(int playerIndex, void* pContext) {
    ViewerSend* pSend = static_cast<ViewerSend*>(pContext);
    pSend->pNetwork->SendToPlayer(playerIndex, *pSend->pMessage);
}

void CNetwork::SendToViewers(const COutgoingMessage& message, ViewerIteration pfnForEachViewer,
                             const void* pEntity) {
    ViewerSend send = {this, &message};
    pfnForEachViewer(pEntity, &CNetwork::SendToViewer, &send);
}

void CNetwork::SetSendObserver(SendObserver pfnObserver, void* pContext) {
    m_pfnSendObserver = pfnObserver;
    m_pSendObserverContext = pContext;
}

void CNetwork::KickPlayer(int playerIndex, bool silent) {
    RakNet::SystemAddress address = GetSlotAddress(playerIndex);
    if (address.IsUnassigned()) {
        return;
    }
    m_pPeer->CloseConnection(address, !silent, 0, RakNet::LOW_PRIORITY);
}

void CNetwork::BanIP(const char* ip) {
    if (m_pPeer && ip) {
        m_pPeer->AddToBanList(ip, 0);
    }
}

void CNetwork::UnbanIP(const char* ip) {
    if (m_pPeer && ip) {
        m_pPeer->RemoveFromBanList(ip);
    }
}

bool CNetwork::IsBanned(const char* ip) {
    return m_pPeer && ip && m_pPeer->IsBanned(ip);
}

uint32_t CNetwork::GetPlayerIP(int playerIndex) {
    RakNet::SystemAddress address = GetSlotAddress(playerIndex);
    // The address is kept in wire order; pack its octets from the lowest
    // byte up whatever the host's byte order.
    unsigned char octets[4];
    std::memcpy(octets, &address.address, sizeof(octets));
    return static_cast<uint32_t>(octets[0]) | static_cast<uint32_t>(octets[1]) << 8 |
           static_cast<uint32_t>(octets[2]) << 16 | static_cast<uint32_t>(octets[3]) << 24;
}

int CNetwork::GetPlayerPing(int playerIndex) {
    RakNet::SystemAddress address = GetSlotAddress(playerIndex);
    if (address.IsUnassigned()) {
        return -1;
    }
    return m_pPeer->GetLastPing(address);
}

unsigned short CNetwork::GetMaxIncomingConnections() {
    return m_pPeer ? m_pPeer->GetMaximumIncomingConnections() : 0;
}

void CNetwork::SetMaxIncomingConnections(unsigned short n) {
    if (!m_pPeer) {
        return;
    }
    // Never more than the slots the peer was started with.
    if (n > m_nSlotCapacity) {
        n = static_cast<unsigned short>(m_nSlotCapacity);
    }
    m_pPeer->SetMaximumIncomingConnections(n);
}

void CNetwork::SetPassword(const char* password) {
    if (!m_pPeer) {
        return;
    }
    const char* text = password ? password : "";
    m_pPeer->SetIncomingPassword(text, static_cast<int>(std::strlen(text)) + 1);
}
