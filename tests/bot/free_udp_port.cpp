#include "tests/bot/free_udp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

namespace {

// Below the system's ephemeral range (32768 and up on Linux): a port that
// the system hands to every socket bound to port 0 (each bot, each client)
// would often go to the next such socket as soon as this test let it go,
// before its server had bound it. Ports here are only ever taken by name.
constexpr int kFirstTestPort = 20000;
constexpr int kLastTestPort = 32767;
constexpr int kAttempts = 64;

bool IsFree(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return free;
}

}  // namespace

int FindFreeUdpPort() {
    static std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pick(kFirstTestPort, kLastTestPort);
    for (int i = 0; i < kAttempts; ++i) {
        int port = pick(random);
        if (IsFree(port)) {
            return port;
        }
    }
    return -1;
}
