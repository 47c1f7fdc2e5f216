/*
 * Pushes reliable messages through a loopback ENet connection for a set time and measures delivery
 * and CPU use. A small owner struct creates both hosts and completes the handshake on the calling
 * thread. After that the server host belongs to a receiver thread and the client host to the
 * caller, since ENet hosts are not thread-safe; the two sides share an atomic count and a stop
 * flag. The count limits how far sending may run ahead of delivery. The thread must be joined
 * before the hosts go, and the hosts destroyed before ENet is shut down.
 */
#include "bench/transport/enet_stream.h"

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

struct EnetPair {
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* peer = nullptr;  // the client's connection to the server

    ~EnetPair() {
        // Either host may be null after a failed Connect, so a partial set-up is cleaned up here
        // too.
        if (client != nullptr) {
            enet_host_destroy(client);
        }
        if (server != nullptr) {
            enet_host_destroy(server);
        }
    }

    bool Connect() {
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = 0;
        server = enet_host_create(&address, 1, 1, 0, 0);
        client = enet_host_create(nullptr, 1, 1, 0, 0);
        if (server == nullptr || client == nullptr) {
            return false;
        }
        // The server was bound to port 0, which lets the system pick one, so the port to reach is
        // taken from the server host and not from the local address.
        peer = enet_host_connect(client, &server->address, 1, 0);
        if (peer == nullptr) {
            return false;
        }
        // Both hosts serviced in turn until each has seen the handshake.
        bool serverUp = false, clientUp = false;
        auto end = Clock::now() + std::chrono::seconds(5);
        ENetEvent event;
        while ((!serverUp || !clientUp) && Clock::now() < end) {
            if (enet_host_service(server, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
                serverUp = true;
            }
            if (enet_host_service(client, &event, 1) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
                clientUp = true;
            }
        }
        return serverUp && clientUp;
    }
};

}  // namespace

// On failure out is left as the caller passed it.
bool EnetStream(int size, double seconds, StreamResult& out) {
    if (enet_initialize() != 0) {
        return false;
    }
    bool ok = false;
    {
        EnetPair pair;
        if (pair.Connect()) {
            ok = true;
            std::atomic<uint64_t> received{0};
            std::atomic<bool> stop{false};
            // The receiving application: services the server host, which
            // blocks in its socket wait while nothing arrives.
            std::thread receiver([&] {
                // Counted and published as in the transport's run.
                uint64_t count = 0;
                ENetEvent event;
                while (!stop.load()) {
                    while (enet_host_service(pair.server, &event, 1) > 0) {
                        if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                            if ((++count & 255) == 0) {
                                received.store(count, std::memory_order_relaxed);
                            }
                            enet_packet_destroy(event.packet);
                        }
                    }
                    // Reached once the service call has waited 1 ms without an event; publishes
                    // the remainder below 256, then lets the outer loop test stop.
                    received.store(count, std::memory_order_relaxed);
                }
            });
            std::vector<unsigned char> message(size, 'x');
            // The same bound on messages in flight as the transport's run.
            const uint64_t window = size <= 64 ? 100000 : 8000;
            uint64_t sent = 0;
            double cpu0 = ProcessCpuSeconds();
            auto t0 = Clock::now();
            auto end = t0 + std::chrono::duration<double>(seconds);
            ENetEvent event;
            while (Clock::now() < end) {
                bool full = sent - received.load(std::memory_order_relaxed) >= window;
                if (!full) {
                    for (int i = 0; i < 256; ++i) {
                        // ENet copies the buffer here, so one message can be reused for the whole
                        // run.
                        ENetPacket* packet = enet_packet_create(message.data(), message.size(),
                                                                ENET_PACKET_FLAG_RELIABLE);
                        enet_peer_send(pair.peer, 0, packet);
                    }
                    sent += 256;
                }
                // Sends what is queued and takes the acknowledgements; waits
                // for them only while the window is full.
                while (enet_host_service(pair.client, &event, full ? 1 : 0) > 0) {
                }
            }
            out.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            // This is the published count, which may trail the receiver's own because that one is
            // stored in steps of 256 while messages keep arriving.
            out.messages = received.load();
            out.cpuSeconds = ProcessCpuSeconds() - cpu0;
            stop.store(true);
            receiver.join();
        }
    }
    enet_deinitialize();
    return ok;
}
