// A server and a client peer built with the test entry (no sockets, no
// threads, a virtual clock) and wired to each other, with every datagram
// between them kept for inspection.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "transport/rak_peer.h"

namespace peer_test {

// One message inside a data datagram, as the wire carries it.
struct WireMessage {
    int reliability = 0;
    uint32_t bits = 0;
    uint32_t orderingIndex = 0;
    int channel = -1;
    bool split = false;
    std::vector<unsigned char> payload;
};

// Messages of a data datagram (first byte with the valid bit set and the
// ACK and NAK bits clear); empty for anything else.
std::vector<WireMessage> DecodeDataDatagram(const std::vector<unsigned char>& d);

struct Exchange {
    bool toServer = false;
    std::vector<unsigned char> data;
};

class TestPair {
public:
    static constexpr uint64_t kServerGuid = 0x000662F04A3A6835ull;
    static constexpr uint64_t kClientGuid = 0x000662F04A3A683Aull;

    TestPair(unsigned int serverSlots = 4, unsigned int clientSlots = 1);

    // Runs both peers for `steps` updates of 10 virtual ms each, passing
    // datagrams both ways; the filter may alter or drop one (answer false).
    void Run(int steps);
    // Connects the client with the password and runs until both sides are
    // told (or 200 steps pass); answers true when both were.
    bool Connect(const char* password, int length);
    // Every packet the peer has for its application, in order.
    static std::vector<std::vector<unsigned char>> Drain(RakNet::RakPeer& peer);
    // Ids of Drain.
    static std::vector<int> DrainIds(RakNet::RakPeer& peer);
    // Ids of Drain, each with whether the peer raised the packet itself.
    static std::vector<std::pair<int, bool>> DrainOrigins(RakNet::RakPeer& peer);

    RakNet::RakPeer server;
    RakNet::RakPeer client;
    RakNet::SystemAddress serverAddress;
    RakNet::SystemAddress clientAddress;
    RakNet::TimeUS now = 5000000;
    std::vector<Exchange> log;
    std::function<bool(bool toServer, std::vector<unsigned char>& data)> filter;
    // Off: Run leaves the server's packets waiting for its application.
    bool drainServer = true;
    std::vector<std::vector<unsigned char>> serverPackets;
    std::vector<std::vector<unsigned char>> clientPackets;
    // Id and whether the peer raised it itself, for each packet above.
    std::vector<std::pair<int, bool>> serverOrigins;
    std::vector<std::pair<int, bool>> clientOrigins;

private:
    // Hands the datagrams for one side to it, through the filter and the log.
    void Deliver(std::vector<RakNet::RakPeer::OutgoingDatagram>& datagrams, bool toServer);
    static void Take(RakNet::RakPeer& peer, std::vector<std::vector<unsigned char>>& packets,
                     std::vector<std::pair<int, bool>>& origins);
};

}  // namespace peer_test
