#include "tests/bot/free_udp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace {

// Below the system's ephemeral range (32768 and up on Linux), so that no
// client socket of a test running beside this one is handed the same port
// by the system between our check and the server's bind.
constexpr int kFirstPort = 20000;
constexpr int kLastPort = 32000;

bool IsFreeOnEveryAddress(int port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bool bFree = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return bFree;
}

}  // namespace

int FindFreeUdpPort() {
    // Test processes run side by side, each with its own generator: seed
    // with the process id and the clock so that they pick different ports.
    static std::minstd_rand generator(
        static_cast<unsigned>(getpid()) * 7919u ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> pick(kFirstPort, kLastPort);
    for (int attempt = 0; attempt < 200; attempt++) {
        int port = pick(generator);
        if (IsFreeOnEveryAddress(port)) {
            return port;
        }
    }
    return -1;
}
