#include "tests/bot/free_udp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace {

// Below the system's range of ephemeral ports (32768 and up): a port taken
// from that range and let go again can be handed to any client socket on
// the machine before the server under test binds it, which on a busy
// machine running many tests at once happens often enough to fail a run.
constexpr int kFirstPort = 20000;
constexpr int kLastPort = 32767;
constexpr int kTries = 200;

// The port bound on every local address (as the server binds it), or -1.
int BindUdp(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof(address);
    int bound = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        bound = ntohs(address.sin_port);
    }
    close(fd);
    return bound;
}

}  // namespace

int FindFreeUdpPort() {
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    std::uniform_int_distribution<int> pick(kFirstPort, kLastPort);
    for (int i = 0; i < kTries; i++) {
        int port = BindUdp(pick(random));
        if (port > 0) {
            return port;
        }
    }
    // Port 0: the system picks a free one, which the socket then reports.
    return BindUdp(0);
}
