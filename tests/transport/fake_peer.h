// An in-process stand-in for the peer: what it is asked to send goes to a
// linked fake peer's inbox (or is only recorded), and Receive offers the
// inbox to the attached plugins the way the real peer does. Every ordered
// message counts as acknowledged as soon as it is sent, unless the test
// holds the acknowledgements back.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "transport/plugin_interface.h"
#include "transport/rak_peer_interface.h"

namespace zorv_test {

// Send keeps one of these for each message it is given as raw bytes. The bytes are copied, so a
// test can compare them after the caller's buffer is gone.
struct SentMessage {
    std::vector<unsigned char> bytes;
    RakNet::PacketPriority priority;
    RakNet::PacketReliability reliability;
    char channel;
    RakNet::SystemAddress target;
};

class FakePeer : public RakNet::RakPeerInterface {
public:
    explicit FakePeer(const char* ip, unsigned short port) : m_Address(ip, port) {
        // The port doubles as the guid, so two fake peers on different ports can be told apart.
        m_Guid.g = port;
    }
    // Frees what no Receive has taken out of the inbox. Attached plugins are neither owned nor
    // told, so a plugin may outlive its peer.
    ~FakePeer() override {
        for (RakNet::Packet* p : m_Inbox) {
            DeallocatePacket(p);
        }
    }

    // Works in one direction and takes no ownership; for traffic both ways each peer has to be
    // linked to the other.
    void Link(FakePeer* other) { m_pOther = other; }
    void SetConnected(bool connected) { m_bConnected = connected; }
    // While held, what is sent stays unacknowledged; Acknowledge releases
    // everything sent so far (and keeps holding what comes next).
    void HoldAcknowledgements(bool hold) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_bHoldAcks = hold;
        if (!hold) {
            m_Acknowledged = m_Ordered;
        }
    }
    void Acknowledge() {
        std::lock_guard<std::mutex> guard(m_Lock);
        // The counters are running totals, so acknowledging means copying them: with 1050 bytes
        // sent and 12 acknowledged, the second figure becomes 1050 as well.
        m_Acknowledged = m_Ordered;
    }
    // Ordered bytes sent to the address that are not yet acknowledged.
    uint64_t Unacknowledged(const RakNet::SystemAddress& to) {
        // Adds up the channels of one address. The acknowledged totals are copies of the ordered
        // ones, which do not shrink within a connection, so the unsigned subtraction cannot wrap.
        std::lock_guard<std::mutex> guard(m_Lock);
        uint64_t sent = 0, acknowledged = 0;
        for (const auto& entry : m_Ordered) {
            sent += entry.first.address == to ? entry.second : 0;
        }
        for (const auto& entry : m_Acknowledged) {
            acknowledged += entry.first.address == to ? entry.second : 0;
        }
        return sent - acknowledged;
    }
    // A later connection from the same address, as after a reconnect.
    void NewConnection() {
        // The number and both counters change under one lock, so GetAcknowledgedBytes cannot pair
        // the new connection with the old byte counts.
        std::lock_guard<std::mutex> guard(m_Lock);
        ++m_nConnection;
        m_Ordered.clear();
        m_Acknowledged.clear();
    }
    const RakNet::SystemAddress& Address() const { return m_Address; }

    // Hands out a copy, which stays valid while a worker thread goes on sending.
    std::vector<SentMessage> Sent() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Sent;
    }
    // Waits (bounded) until at least n messages were sent.
    bool WaitForSent(size_t n, int timeoutMs = 5000) {
        // Counts from the peer's creation, so messages sent before the call satisfy it too. Needed
        // where a worker sends on its own thread; false means the time ran out.
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Signal.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [&] { return m_Sent.size() >= n; });
    }
    // Puts a message into this peer's inbox as if from `from`.
    void Deliver(const unsigned char* data, size_t length, const RakNet::SystemAddress& from) {
        RakNet::Packet* p = new RakNet::Packet;
        p->data = new unsigned char[length];
        std::memcpy(p->data, data, length);
        p->length = static_cast<unsigned int>(length);
        p->bitSize = static_cast<uint32_t>(length * 8);
        p->systemAddress = from;
        // The packet is complete before the lock is taken. From here the inbox owns it, until
        // Receive pops it or the destructor frees it.
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Inbox.push_back(p);
    }
    // Calls the plugins directly on the caller's thread, past the inbox. It leaves m_bConnected
    // alone, so a test can end the connection and report the close as two separate steps.
    void NotifyClosed(const RakNet::SystemAddress& who) {
        for (RakNet::PluginInterface2* plugin : m_Plugins) {
            plugin->OnClosedConnection(who, RakNet::RakNetGUID(), RakNet::LCR_CONNECTION_LOST);
        }
    }

    // --- What the transfer uses -------------------------------------------------
    uint32_t Send(const char* data, const int length, RakNet::PacketPriority priority,
                  RakNet::PacketReliability reliability, char orderingChannel,
                  const RakNet::AddressOrGUID target, bool /*broadcast*/,
                  uint32_t /*forceReceiptNumber*/ = 0) override {
        SentMessage m;
        m.bytes.assign(data, data + length);
        m.priority = priority;
        m.reliability = reliability;
        m.channel = orderingChannel;
        m.target = target.systemAddress;
        {
            // The lock covers the bookkeeping and is released before Deliver, which takes the
            // other peer's lock. If it were still held, two linked peers sending at the same
            // moment could each wait for the other.
            std::lock_guard<std::mutex> guard(m_Lock);
            m_Sent.push_back(m);
            ++m_nReceipt;
            // Plain RELIABLE messages, such as the receiver's acknowledgements, are recorded in
            // m_Sent but leave the byte counters alone.
            if (reliability == RakNet::RELIABLE_ORDERED ||
                reliability == RakNet::RELIABLE_SEQUENCED) {
                Key key(m.target, orderingChannel);
                m_Ordered[key] += static_cast<uint64_t>(length);
                if (!m_bHoldAcks) {
                    // Takes over the total instead of adding the length: after sends of 12 and
                    // 1038 bytes both maps hold 1050. While held, m_Ordered alone grows.
                    m_Acknowledged[key] = m_Ordered[key];
                }
            }
        }
        m_Signal.notify_all();
        // The target address is not consulted: a linked peer gets whatever is sent, marked as
        // coming from this peer's own address.
        if (m_pOther != nullptr) {
            m_pOther->Deliver(m.bytes.data(), m.bytes.size(), m_Address);
        }
        return m_nReceipt;
    }
    // This overload and SendToSlots record nothing and deliver nothing, so a message sent through
    // them does not show up in Sent.
    uint32_t Send(const RakNet::BitStream*, RakNet::PacketPriority, RakNet::PacketReliability, char,
                  const RakNet::AddressOrGUID, bool, uint32_t = 0) override {
        return 0;
    }
    uint32_t SendToSlots(const char*, int, RakNet::PacketPriority, RakNet::PacketReliability, char,
                         const RakNet::SlotTarget*, unsigned int) override {
        return 0;
    }
    RakNet::Packet* Receive() override {
        // Runs once per call even if the inbox is empty. A transfer without a worker depends on it
        // to look at its connections again.
        for (RakNet::PluginInterface2* plugin : m_Plugins) {
            plugin->Update();
        }
        for (;;) {
            RakNet::Packet* p;
            {
                // Held for the pop alone. A plugin may answer from OnReceive by calling Send on
                // this same peer, which takes m_Lock again and would deadlock.
                std::lock_guard<std::mutex> guard(m_Lock);
                if (m_Inbox.empty()) {
                    return nullptr;
                }
                p = m_Inbox.front();
                m_Inbox.pop_front();
            }
            bool consumed = false;
            for (RakNet::PluginInterface2* plugin : m_Plugins) {
                RakNet::PluginReceiveResult r = plugin->OnReceive(p);
                // Here the packet is freed for the plugin; with RR_STOP_PROCESSING the plugin
                // keeps it. In both cases later plugins do not see it and the loop takes the next
                // one, so a single Receive can work through many messages.
                if (r == RakNet::RR_STOP_PROCESSING_AND_DEALLOCATE) {
                    DeallocatePacket(p);
                    consumed = true;
                    break;
                }
                if (r == RakNet::RR_STOP_PROCESSING) {
                    consumed = true;
                    break;
                }
            }
            if (!consumed) {
                // No plugin wanted it, so it now belongs to the caller, who must hand it to
                // DeallocatePacket.
                return p;
            }
        }
    }
    void DeallocatePacket(RakNet::Packet* packet) override {
        if (packet != nullptr) {
            delete[] packet->data;
            delete packet;
        }
    }
    RakNet::ConnectionState GetConnectionState(const RakNet::AddressOrGUID) override {
        return m_bConnected ? RakNet::IS_CONNECTED : RakNet::IS_NOT_CONNECTED;
    }
    bool GetAcknowledgedBytes(const RakNet::SystemAddress& address, unsigned char orderingChannel,
                              uint64_t* bytes, uint64_t* connection) override {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Without a connection neither output is written, so the caller must look at the result
        // first.
        if (!m_bConnected) {
            return false;
        }
        // A channel on which nothing was acknowledged yet has no entry and reads as 0 bytes, still
        // with a true result.
        auto it = m_Acknowledged.find(Key(address, static_cast<char>(orderingChannel)));
        *bytes = it != m_Acknowledged.end() ? it->second : 0;
        *connection = m_nConnection;
        return true;
    }
    const RakNet::RakNetGUID& GetMyGUID() const override { return m_Guid; }
    void AttachPlugin(RakNet::PluginInterface2* plugin) override {
        m_Plugins.push_back(plugin);
        // The pointer is set before OnAttach so that the plugin can already use its peer there;
        // DetachPlugin mirrors this and clears it after OnDetach.
        plugin->SetRakPeerInterface(this);
        plugin->OnAttach();
    }
    void DetachPlugin(RakNet::PluginInterface2* plugin) override {
        m_Plugins.erase(std::remove(m_Plugins.begin(), m_Plugins.end(), plugin), m_Plugins.end());
        plugin->OnDetach();
        plugin->SetRakPeerInterface(nullptr);
    }
    // Passes the shutdown on to the plugins and does nothing else: the inbox, the records and the
    // connected flag stay as they were.
    void Shutdown(unsigned int, unsigned char = 0,
                  RakNet::PacketPriority = RakNet::LOW_PRIORITY) override {
        for (RakNet::PluginInterface2* plugin : m_Plugins) {
            plugin->OnRakPeerShutdown();
        }
    }

    // --- Not used by the transfer ----------------------------------------------------
    RakNet::StartupResult Startup(unsigned int, RakNet::SocketDescriptor*, unsigned int,
                                  int = -99999) override {
        return RakNet::RAKNET_STARTED;
    }
    bool IsActive() const override { return true; }
    void SetMaximumIncomingConnections(unsigned short) override {}
    unsigned short GetMaximumIncomingConnections() const override { return 0; }
    unsigned short NumberOfConnections() const override { return 1; }
    unsigned int GetMaximumNumberOfPeers() const override { return 1; }
    void SetIncomingPassword(const char*, int) override {}
    void GetIncomingPassword(char*, int*) override {}
    RakNet::ConnectionAttemptResult Connect(const char*, unsigned short, const char*, int,
                                            void* = nullptr, unsigned int = 0, unsigned int = 12,
                                            unsigned int = 500, RakNet::TimeMS = 0) override {
        return RakNet::CONNECTION_ATTEMPT_STARTED;
    }
    void CloseConnection(const RakNet::AddressOrGUID, bool, unsigned char = 0,
                         RakNet::PacketPriority = RakNet::LOW_PRIORITY) override {}
    int GetIndexFromSystemAddress(const RakNet::SystemAddress) const override { return 0; }
    RakNet::SystemAddress GetSystemAddressFromIndex(unsigned int) override {
        return RakNet::SystemAddress();
    }
    RakNet::RakNetGUID GetGuidFromSystemAddress(const RakNet::SystemAddress) const override {
        return m_Guid;
    }
    RakNet::SystemAddress GetInternalID(const RakNet::SystemAddress = RakNet::SystemAddress(),
                                        const int = 0) const override {
        return m_Address;
    }
    RakNet::SystemAddress GetBoundAddress(unsigned int = 0) const override { return m_Address; }
    void SetOccasionalPing(bool) override {}
    int GetLastPing(const RakNet::AddressOrGUID) const override { return 0; }
    int GetAveragePing(const RakNet::AddressOrGUID) const override { return 0; }
    int GetLowestPing(const RakNet::AddressOrGUID) const override { return 0; }
    void SetTimeoutTime(RakNet::TimeMS, const RakNet::SystemAddress) override {}
    RakNet::TimeMS GetTimeoutTime(const RakNet::SystemAddress) override { return 0; }
    void AddToBanList(const char*, RakNet::TimeMS = 0) override {}
    void RemoveFromBanList(const char*) override {}
    void ClearBanList() override {}
    bool IsBanned(const char*) override { return false; }
    void SetIncomingDatagramEventHandler(RakNet::IncomingDatagramEventHandler, void*) override {}
    void SendOffline(const char*, int, const RakNet::SystemAddress&) override {}

private:
    // (target, channel); SystemAddress has no order of its own.
    struct Key {
        Key(const RakNet::SystemAddress& to, char ch) : address(to), channel(ch) {}
        RakNet::SystemAddress address;
        char channel;
        bool operator<(const Key& o) const {
            if (address.address != o.address.address) {
                return address.address < o.address.address;
            }
            if (address.port != o.address.port) {
                return address.port < o.address.port;
            }
            return channel < o.channel;
        }
    };

    RakNet::SystemAddress m_Address;
    RakNet::RakNetGUID m_Guid;
    FakePeer* m_pOther = nullptr;
    bool m_bConnected = true;
    // Guards the sent messages, the inbox and the acknowledgement state, which a worker's Send and
    // the test thread both reach. It is not recursive, so nothing may call a plugin or another
    // peer while holding it.
    std::mutex m_Lock;
    std::condition_variable m_Signal;
    std::vector<SentMessage> m_Sent;
    std::deque<RakNet::Packet*> m_Inbox;
    std::vector<RakNet::PluginInterface2*> m_Plugins;
    uint32_t m_nReceipt = 0;
    bool m_bHoldAcks = false;
    // Bytes sent in order since the current connection began. For each key m_Acknowledged is at
    // most this value, and the gap is what Unacknowledged reports.
    std::map<Key, uint64_t> m_Ordered;
    std::map<Key, uint64_t> m_Acknowledged;
    // GetAcknowledgedBytes returns it beside the byte count, so that a caller can notice that the
    // count belongs to a different connection.
    uint64_t m_nConnection = 1;
};

}  // namespace zorv_test
