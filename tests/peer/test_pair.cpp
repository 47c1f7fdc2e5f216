/*
 * Runs a server and a client peer in one process on a simulated clock, carrying datagrams between
 * their outboxes by hand so tests control time and loss. Each step of Run ticks both peers,
 * shuttles datagrams through Deliver, then empties the receive queues through Take into lists that
 * keep growing until a test clears them. Connect drives Run until both ends report the connection.
 * The decoder stands apart and turns a raw data datagram into its messages.
 */
#include "tests/peer/test_pair.h"

namespace peer_test {

using namespace RakNet;

std::vector<WireMessage> DecodeDataDatagram(const std::vector<unsigned char>& d) {
    std::vector<WireMessage> out;
    // Only datagrams whose top two bits are 10 and whose 0x20 bit is clear are decoded; others
    // give an empty list.
    if (d.size() < 4 || (d[0] & 0xC0) != 0x80 || (d[0] & 0x20) != 0) {
        return out;
    }
    size_t p = 4;
    while (p + 3 <= d.size()) {
        WireMessage m;
        m.reliability = d[p] >> 5;
        m.split = (d[p] & 0x10) != 0;
        // The length is in bits, high byte first, unlike the little-endian ordering index below:
        // bytes 0x01 0x2C give 300 bits.
        m.bits = static_cast<uint32_t>(d[p + 1] << 8 | d[p + 2]);
        p += 3;
        if (m.reliability == 2 || m.reliability == 3 || m.reliability == 4) {
            p += 3;
        }
        if (m.reliability == 1 || m.reliability == 4) {
            p += 3;
        }
        if (m.reliability == 1 || m.reliability == 3 || m.reliability == 4) {
            if (p + 4 > d.size()) {
                break;
            }
            m.orderingIndex = d[p] | d[p + 1] << 8 | d[p + 2] << 16;
            m.channel = d[p + 3];
            p += 4;
        }
        if (m.split) {
            p += 10;
        }
        // Rounds up to whole bytes, so 9 bits take 2. The bounds check after it also covers the
        // fields skipped above, and a truncated message ends decoding but keeps those already
        // read.
        size_t bytes = (m.bits + 7) / 8;
        if (bytes == 0 || p + bytes > d.size()) {
            break;
        }
        m.payload.assign(d.begin() + p, d.begin() + p + bytes);
        p += bytes;
        out.push_back(m);
    }
    return out;
}

TestPair::TestPair(unsigned int serverSlots, unsigned int clientSlots)
    : serverAddress("127.0.0.1", 60123), clientAddress("127.0.0.1", 47157) {
    server.StartupForTest(serverSlots, serverAddress, kServerGuid);
    client.StartupForTest(clientSlots, clientAddress, kClientGuid);
    server.SetMaximumIncomingConnections(static_cast<unsigned short>(serverSlots));
}

void TestPair::Run(int steps) {
    for (int i = 0; i < steps; ++i) {
        server.RunForTest(now);
        client.RunForTest(now);
        // Deliver until both outboxes are empty, so a whole exchange can
        // complete within one step as on a fast link.
        for (int round = 0; round < 16; ++round) {
            // Both outboxes are taken before either is delivered, so replies made during delivery
            // travel in the next round.
            std::vector<RakPeer::OutgoingDatagram> fromClient = client.TakeOutboxForTest();
            std::vector<RakPeer::OutgoingDatagram> fromServer = server.TakeOutboxForTest();
            if (fromClient.empty() && fromServer.empty()) {
                break;
            }
            Deliver(fromClient, true);
            Deliver(fromServer, false);
        }
        if (drainServer) {
            Take(server, serverPackets, serverOrigins);
        }
        Take(client, clientPackets, clientOrigins);
        // The clock stands still within a step and then moves 10 ms.
        now += 10000;
    }
}

void TestPair::Deliver(std::vector<RakPeer::OutgoingDatagram>& datagrams, bool toServer) {
    RakPeer& to = toServer ? server : client;
    const SystemAddress& toAddress = toServer ? serverAddress : clientAddress;
    const SystemAddress& fromAddress = toServer ? clientAddress : serverAddress;
    for (RakPeer::OutgoingDatagram& d : datagrams) {
        // Datagrams for any other address, such as replies to forged sources, vanish here. Neither
        // they nor filtered ones reach the log.
        if (d.m_To != toAddress || (filter && !filter(toServer, d.m_vData))) {
            continue;
        }
        log.push_back({toServer, d.m_vData});
        to.ProcessDatagramForTest(d.m_vData.data(), static_cast<int>(d.m_vData.size()), fromAddress,
                                  now);
    }
}

bool TestPair::Connect(const char* password, int length) {
    if (client.Connect("127.0.0.1", serverAddress.port, password, length, nullptr, 0, 12, 500, 0) !=
        CONNECTION_ATTEMPT_STARTED) {
        return false;
    }
    auto has = [](const std::vector<std::vector<unsigned char>>& packets, int id) {
        for (const auto& p : packets) {
            if (!p.empty() && p[0] == id) {
                return true;
            }
        }
        return false;
    };
    // Gives up after 200 steps, 2 seconds of simulated time. The server's notice is seen only
    // while drainServer is set.
    for (int i = 0; i < 200; ++i) {
        Run(1);
        if (has(serverPackets, ID_NEW_INCOMING_CONNECTION) &&
            has(clientPackets, ID_CONNECTION_REQUEST_ACCEPTED)) {
            return true;
        }
    }
    return false;
}

std::vector<std::vector<unsigned char>> TestPair::Drain(RakPeer& peer) {
    std::vector<std::vector<unsigned char>> packets;
    std::vector<std::pair<int, bool>> origins;
    Take(peer, packets, origins);
    return packets;
}

std::vector<int> TestPair::DrainIds(RakPeer& peer) {
    std::vector<int> ids;
    for (const auto& p : Drain(peer)) {
        ids.push_back(p.empty() ? -1 : p[0]);
    }
    return ids;
}

std::vector<std::pair<int, bool>> TestPair::DrainOrigins(RakPeer& peer) {
    std::vector<std::vector<unsigned char>> packets;
    std::vector<std::pair<int, bool>> origins;
    Take(peer, packets, origins);
    return origins;
}

void TestPair::Take(RakPeer& peer, std::vector<std::vector<unsigned char>>& packets,
                    std::vector<std::pair<int, bool>>& origins) {
    while (Packet* p = peer.Receive()) {
        // The bytes are copied out because the packet goes back to its peer below. An empty packet
        // is recorded with id -1.
        packets.emplace_back(p->data, p->data + p->length);
        origins.emplace_back(p->length > 0 ? p->data[0] : -1, p->wasGeneratedLocally);
        peer.DeallocatePacket(p);
    }
}

}  // namespace peer_test
