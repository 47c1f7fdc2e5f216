// The packet queue: packets for the application, each connection's
// allowance of bytes waiting for Receive, and the handover between the
// threads.
//
// Threads: the network thread makes packets and charges them
// (QueuePacket, QueueNotification, QueueMessage, ChargeQueued) into its
// own batch and hands the batch over in FlushPackets under m_PacketLock.
// The application's thread takes them in Receive, which discharges the
// allowance, and frees them in DeallocatePacket (which may run on any
// thread: it returns pooled memory through a lock-free stack).
#include <cstdlib>
#include <cstring>
#include <new>

#include "transport/plugin_interface.h"
#include "transport/rak_peer.h"

namespace RakNet {

namespace {

const uint64_t kChargeMask = 0xFFFFFFFFull;
// Packets of messages up to this size come from the pool.
const unsigned int kPooledPacketBytes = 256;
// The most blocks the pool makes (about 5 MB).
const size_t kMaxPooledBlocks = 16384;
// Taken packets whose charges are counted off together at most.
const int kMaxPendingDischarges = 64;

}  // namespace

// Heads every packet's memory, so DeallocatePacket knows where it goes.
struct alignas(16) RakPeer::PacketBlock {
    PacketBlock* next = nullptr;  // in a list of free blocks
    bool pooled = false;
};

RakPeer::PacketBlock* RakPeer::TakePooledBlock() {
    if (m_pFreeBlocks == nullptr) {
        m_pFreeBlocks = m_pReturnedBlocks.exchange(nullptr, std::memory_order_acquire);
    }
    if (m_pFreeBlocks != nullptr) {
        PacketBlock* block = m_pFreeBlocks;
        m_pFreeBlocks = block->next;
        // The blocks come back cold from the application's thread; fetch
        // the next one while this one is filled.
        if (m_pFreeBlocks != nullptr) {
            __builtin_prefetch(m_pFreeBlocks, 1);
        }
        return block;
    }
    if (m_nPooledBlocks >= kMaxPooledBlocks) {
        return nullptr;
    }
    void* memory = malloc(sizeof(PacketBlock) + sizeof(Packet) + kPooledPacketBytes);
    if (memory == nullptr) {
        return nullptr;
    }
    ++m_nPooledBlocks;
    PacketBlock* block = new (memory) PacketBlock();
    block->pooled = true;
    return block;
}

void RakPeer::FreePacketBlocks() {
    PacketBlock* lists[2] = {m_pFreeBlocks, m_pReturnedBlocks.exchange(nullptr)};
    for (PacketBlock* block : lists) {
        while (block != nullptr) {
            PacketBlock* next = block->next;
            free(block);
            block = next;
        }
    }
    m_pFreeBlocks = nullptr;
    m_nPooledBlocks = 0;
}

Packet* RakPeer::AllocatePacket(unsigned int length, bool networkThread) {
    PacketBlock* block = nullptr;
    if (networkThread && length <= kPooledPacketBytes) {
        block = TakePooledBlock();
    }
    if (block == nullptr) {
        void* memory = malloc(sizeof(PacketBlock) + sizeof(Packet) + length);
        if (memory == nullptr) {
            return nullptr;
        }
        block = new (memory) PacketBlock();
    }
    Packet* p = new (block + 1) Packet();
    p->data = reinterpret_cast<unsigned char*>(p + 1);
    p->length = length;
    p->bitSize = length * 8;
    p->deleteData = false;
    return p;
}

Packet* RakPeer::MakePacket(int slot, const SystemAddress& address, const RakNetGUID& guid,
                            const unsigned char* data, unsigned int length, uint32_t bits,
                            bool networkThread) {
    Packet* p = AllocatePacket(length, networkThread);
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
// connection number, so the check needs no loop. The charge is added when
// the batch is handed over (FlushPackets), before the application can take
// and discharge any of it.
bool RakPeer::ChargeQueued(int slot, uint32_t charge, uint32_t* generation) {
    RemoteSystem& rs = m_aSlots[slot];
    uint64_t value = rs.m_nQueuedBytes.load(std::memory_order_relaxed);
    if ((value & kChargeMask) + rs.m_nUnflushedCharge + charge > m_nMaxQueuedBytes.load()) {
        return false;
    }
    *generation = static_cast<uint32_t>(value >> 32);
    if (rs.m_nUnflushedCharge == 0) {
        m_vChargedSlots.push_back(slot);
    }
    rs.m_nUnflushedCharge += charge;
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

// Application thread: counts the packet's charge off with those of the
// run of packets of the same connection taken before it.
void RakPeer::DischargeLater(const QueuedPacket& queued) {
    if (queued.m_nCharge == 0) {
        return;
    }
    QueuedPacket& pending = m_PendingDischarge;
    if (m_nPendingDischargeCount > 0 &&
        (pending.m_nSlot != queued.m_nSlot || pending.m_nGeneration != queued.m_nGeneration)) {
        DischargePending();
    }
    if (m_nPendingDischargeCount == 0) {
        pending = queued;
        pending.m_pPacket = nullptr;
    } else {
        pending.m_nCharge += queued.m_nCharge;
    }
    if (++m_nPendingDischargeCount >= kMaxPendingDischarges) {
        DischargePending();
    }
}

void RakPeer::DischargePending() {
    if (m_nPendingDischargeCount > 0) {
        DischargeQueued(m_PendingDischarge);
        m_nPendingDischargeCount = 0;
    }
}

void RakPeer::FlushPackets() {
    for (int slot : m_vChargedSlots) {
        RemoteSystem& rs = m_aSlots[slot];
        rs.m_nQueuedBytes.fetch_add(rs.m_nUnflushedCharge);
        rs.m_nUnflushedCharge = 0;
    }
    m_vChargedSlots.clear();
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
            // Everything taken so far is off the allowance before more is
            // looked for.
            DischargePending();
            std::lock_guard<std::mutex> guard(m_PacketLock);
            m_ReceiveSide.swap(m_Packets);
        }
        if (m_ReceiveSide.empty()) {
            return nullptr;
        }
        QueuedPacket queued = m_ReceiveSide.front();
        m_ReceiveSide.pop_front();
        DischargeLater(queued);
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
    PacketBlock* block = reinterpret_cast<PacketBlock*>(packet) - 1;
    packet->~Packet();
    if (!block->pooled) {
        free(block);
        return;
    }
    PacketBlock* head = m_pReturnedBlocks.load(std::memory_order_relaxed);
    do {
        block->next = head;
    } while (!m_pReturnedBlocks.compare_exchange_weak(head, block, std::memory_order_release,
                                                      std::memory_order_relaxed));
}

}  // namespace RakNet
