// The packet queue: packets for the application, each connection's
// allowance of bytes waiting for Receive, and the handover between the
// threads.
//
// Threads: the network thread makes packets and charges them
// (QueuePacket, QueueNotification, QueueMessage, ChargeQueued) into its
// own batch and hands the batch over in FlushPackets under m_PacketLock.
// The application's thread takes them in Receive, which discharges the
// allowance, and frees them in DeallocatePacket.
#include <cstdlib>
#include <cstring>
#include <new>

#include "transport/plugin_interface.h"
#include "transport/rak_peer.h"

namespace RakNet {

namespace {

const uint64_t kChargeMask = 0xFFFFFFFFull;

}  // namespace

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

}  // namespace RakNet
