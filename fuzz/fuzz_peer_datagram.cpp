// Datagrams of any content on the peer's receive path: from a stranger and
// from the address of a connected client, on a server that has one
// connection established. Runs the peer through its test entry, without
// sockets or threads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "transport/rak_peer.h"

using namespace RakNet;

namespace {

const SystemAddress kServer("127.0.0.1", 60123);
const SystemAddress kClient("127.0.0.1", 47157);
const SystemAddress kStranger("10.1.2.3", 4000);

void Exchange(RakPeer& server, RakPeer& client, TimeUS now) {
    for (int round = 0; round < 8; ++round) {
        auto toServer = client.TakeOutboxForTest();
        auto toClient = server.TakeOutboxForTest();
        if (toServer.empty() && toClient.empty()) {
            return;
        }
        for (auto& d : toServer) {
            server.ProcessDatagramForTest(d.m_vData.data(), static_cast<int>(d.m_vData.size()),
                                          kClient, now);
        }
        for (auto& d : toClient) {
            client.ProcessDatagramForTest(d.m_vData.data(), static_cast<int>(d.m_vData.size()),
                                          kServer, now);
        }
    }
}

void DrainPackets(RakPeer& peer) {
    while (Packet* p = peer.Receive()) {
        peer.DeallocatePacket(p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RakPeer server, client;
    server.StartupForTest(4, kServer, 1);
    server.SetMaximumIncomingConnections(4);
    client.StartupForTest(1, kClient, 2);
    client.Connect("127.0.0.1", kServer.port, nullptr, 0, nullptr, 0, 12, 500, 0);
    TimeUS now = 1000000;
    for (int step = 0; step < 5; ++step, now += 10000) {
        server.RunForTest(now);
        client.RunForTest(now);
        Exchange(server, client, now);
    }
    DrainPackets(server);
    DrainPackets(client);

    // The input is a run of datagrams: one byte of sender and length, then
    // that many bytes.
    size_t p = 0;
    while (p < size) {
        uint8_t head = data[p++];
        size_t length = static_cast<size_t>(head & 0x7F) * 12 + 1;
        if (length > size - p) {
            length = size - p;
        }
        const SystemAddress& from = (head & 0x80) != 0 ? kClient : kStranger;
        server.ProcessDatagramForTest(data + p, static_cast<int>(length), from, now);
        client.ProcessDatagramForTest(data + p, static_cast<int>(length), kServer, now);
        p += length;
        now += 3000;
        server.RunForTest(now);
        client.RunForTest(now);
        Exchange(server, client, now);
        DrainPackets(server);
        DrainPackets(client);
    }
    return 0;
}
