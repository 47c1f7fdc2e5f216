// A server and a client peer on the test entry (no socket, no thread, an
// explicit clock), connected by handing each one's datagrams to the other.
// The datagram fuzz target drives it, and the seed capture tool records
// what a real exchange on it puts on the wire, so the seeds match the
// numbering a fuzz input meets.
#pragma once

#include <cstdint>
#include <vector>

#include "transport/rak_peer.h"

namespace peer_pair {

using RakNet::Packet;
using RakNet::RakPeer;
using RakNet::SystemAddress;
using RakNet::TimeUS;

const SystemAddress kServer("127.0.0.1", 60123);
const SystemAddress kClient("127.0.0.1", 47157);
const SystemAddress kStranger("127.0.0.3", 4000);
const int kServerSlots = 4;

// Called for every datagram the pair exchanges: from the client when
// `toServer`, from the server otherwise. Answers false to lose it.
class Observer {
public:
    virtual ~Observer() = default;
    virtual bool OnDatagram(bool toServer, const unsigned char* data, uint32_t length) = 0;
};

// One peer's datagrams of one round, back to back in reused memory.
class Capture : public RakPeer::DatagramSinkForTest {
public:
    void OnDatagram(const SystemAddress&, const unsigned char* data, int length) override {
        bytes.insert(bytes.end(), data, data + length);
        ends.push_back(static_cast<uint32_t>(bytes.size()));
    }
    bool Empty() const { return ends.empty(); }
    void Clear() {
        bytes.clear();
        ends.clear();
    }
    // Takes the other's datagrams and leaves it this one's emptied memory.
    void TakeFrom(Capture& other) {
        Clear();
        bytes.swap(other.bytes);
        ends.swap(other.ends);
    }
    std::vector<unsigned char> bytes;
    std::vector<uint32_t> ends;
};

class Pair {
public:
    Pair() {
        server.StartupForTest(kServerSlots, kServer, 1);
        server.SetMaximumIncomingConnections(kServerSlots);
        client.StartupForTest(1, kClient, 2);
        server.SetDatagramSinkForTest(&m_FromServer);
        client.SetDatagramSinkForTest(&m_FromClient);
    }

    // Back to a fresh connection: every slot on both sides closed at once,
    // bans and queued packets dropped, then the handshake run again. The
    // clock only moves forward, so nothing of the last connection is due.
    void Reconnect(Observer* observer = nullptr) {
        server.CloseConnection(kClient, false, 0, RakNet::LOW_PRIORITY);
        server.CloseConnection(kStranger, false, 0, RakNet::LOW_PRIORITY);
        client.CloseConnection(kServer, false, 0, RakNet::LOW_PRIORITY);
        server.ClearBanList();
        client.ClearBanList();
        now += 20000000;
        server.RunForTest(now);
        client.RunForTest(now);
        m_FromServer.Clear();
        m_FromClient.Clear();
        Drain();
        client.Connect("127.0.0.1", kServer.port, nullptr, 0, nullptr, 0, 12, 500, 0);
        // The handshake completes within one step's exchange rounds.
        for (int step = 0; step < 5 && !IsConnected(); ++step) {
            now += 10000;
            Step(observer);
        }
        Drain();
    }

    // Both peers' periodic work, then their datagrams to each other until
    // neither has more (at most 8 rounds).
    void Step(Observer* observer) {
        server.RunForTest(now);
        client.RunForTest(now);
        for (int round = 0; round < 8 && !(m_FromServer.Empty() && m_FromClient.Empty()); ++round) {
            m_ToServer.TakeFrom(m_FromClient);
            m_ToClient.TakeFrom(m_FromServer);
            Deliver(m_ToServer, server, kClient, true, observer);
            Deliver(m_ToClient, client, kServer, false, observer);
        }
    }

    bool IsConnected() const {
        return server.NumberOfConnections() == 1 && client.NumberOfConnections() == 1;
    }

    void Drain() {
        DrainPeer(server);
        DrainPeer(client);
    }

    RakPeer server;
    RakPeer client;
    TimeUS now = 1000000;

private:
    void Deliver(const Capture& box, RakPeer& to, const SystemAddress& from, bool toServer,
                 Observer* observer) {
        uint32_t begin = 0;
        for (uint32_t end : box.ends) {
            const unsigned char* data = box.bytes.data() + begin;
            if (observer == nullptr || observer->OnDatagram(toServer, data, end - begin)) {
                to.ProcessDatagramForTest(data, static_cast<int>(end - begin), from, now);
            }
            begin = end;
        }
    }

    static void DrainPeer(RakPeer& peer) {
        while (Packet* p = peer.Receive()) {
            peer.DeallocatePacket(p);
        }
    }

    Capture m_FromServer, m_FromClient;  // filled by the peers as they send
    Capture m_ToServer, m_ToClient;      // being delivered
};

}  // namespace peer_pair
