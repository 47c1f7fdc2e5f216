// The real server binary on 127.0.0.1: clients built on the transport
// connect with and without the right password, their messages reach the
// dispatch, server-browser queries are answered byte for byte, and a ban
// kept in "zorv-svr.banlist" holds across a restart.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/server_process.h"
#include "transport/rak_peer_interface.h"

namespace {

const int kTimeoutMs = 10000;
typedef std::vector<unsigned char> Bytes;

std::string StartedLine(int port) {
    return " Port: " + std::to_string(port) + "\n";
}

// A client peer that connects to the server and collects what it receives.
class Client {
public:
    Client() {
        m_pPeer = RakNet::RakPeerInterface::GetInstance();
        RakNet::SocketDescriptor sd(0, "127.0.0.1");
        m_bStarted = m_pPeer->Startup(1, &sd, 1) == RakNet::RAKNET_STARTED;
    }
    ~Client() { RakNet::RakPeerInterface::DestroyInstance(m_pPeer); }

    // Connects with the password and its zero byte; answers the first
    // answer of the server: accepted, wrong password, banned, ... or 0.
    int Connect(int port, const std::string& password) {
        m_Server = RakNet::SystemAddress("127.0.0.1", static_cast<uint16_t>(port));
        if (m_pPeer->Connect("127.0.0.1", static_cast<unsigned short>(port), password.c_str(),
                             static_cast<int>(password.size()) + 1) !=
            RakNet::CONNECTION_ATTEMPT_STARTED) {
            return 0;
        }
        for (int waited = 0; waited < kTimeoutMs; waited += 10) {
            while (RakNet::Packet* p = m_pPeer->Receive()) {
                int id = p->length > 0 ? p->data[0] : 0;
                m_pPeer->DeallocatePacket(p);
                if (id == RakNet::ID_CONNECTION_REQUEST_ACCEPTED ||
                    id == RakNet::ID_INVALID_PASSWORD || id == RakNet::ID_CONNECTION_BANNED ||
                    id == RakNet::ID_CONNECTION_ATTEMPT_FAILED ||
                    id == RakNet::ID_NO_FREE_INCOMING_CONNECTIONS) {
                    return id;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    void Send(const Bytes& bytes) {
        m_pPeer->Send(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                      RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_Server, false);
    }

    RakNet::RakPeerInterface* m_pPeer;
    RakNet::SystemAddress m_Server;
    bool m_bStarted = false;
};

// A raw UDP socket that asks the server as a server browser does.
class Browser {
public:
    explicit Browser(int port) : m_nFd(socket(AF_INET, SOCK_DGRAM, 0)) {
        m_To.sin_family = AF_INET;
        m_To.sin_port = htons(static_cast<uint16_t>(port));
        m_To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~Browser() { close(m_nFd); }
    // The reply to the datagram, empty when none comes within the time.
    Bytes Ask(const Bytes& request, int timeoutMs = 2000) {
        sendto(m_nFd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&m_To),
               sizeof(m_To));
        pollfd p = {m_nFd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) {
            return Bytes();
        }
        Bytes reply(4096);
        ssize_t n = recv(m_nFd, reply.data(), reply.size(), 0);
        reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return reply;
    }

private:
    int m_nFd;
    sockaddr_in m_To = {};
};

Bytes Query(char opcode, size_t length = 11) {
    Bytes r = {'Z', 'O', 'R', 'V', 0x7F, 0, 0, 1, 0x1E, 0x61, static_cast<unsigned char>(opcode)};
    while (r.size() < length) {
        r.push_back(0xEE);
    }
    r.resize(length);
    return r;
}

void Append(Bytes* out, const std::string& text) {
    out->insert(out->end(), text.begin(), text.end());
}

class NetE2eTest : public ::testing::Test {
protected:
    void StartServer(ServerProcess* server, const std::string& config) {
        m_nPort = ServerProcess::FindFreeUdpPort();
        ASSERT_TRUE(server->WriteFile("server.cfg", config));
        ASSERT_TRUE(server->Start({"-port", std::to_string(m_nPort)}));
        ASSERT_TRUE(server->WaitForOutput(StartedLine(m_nPort), kTimeoutMs)) << server->Output();
        // The first frame refreshes what queries report.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    static void Stop(ServerProcess* server) {
        ASSERT_TRUE(server->SendSignal(SIGINT));
        EXPECT_EQ(server->WaitForExit(kTimeoutMs), 0) << server->Output();
    }

    int m_nPort = 0;
};

TEST_F(NetE2eTest, ClientWithTheRightPasswordConnectsAndIsDispatched) {
    ServerProcess server;
    StartServer(&server, "password secret\n");
    Client client;
    ASSERT_TRUE(client.m_bStarted);
    ASSERT_EQ(client.Connect(m_nPort, "secret"), RakNet::ID_CONNECTION_REQUEST_ACCEPTED);
    // Id 200 has no handler and 146 is internal: the dispatch of the first
    // slot drops both without a word and leaves the connection alone. The
    // quit message that follows reaches its handler, whose guard refuses it
    // from a slot that has not joined.
    client.Send({200, 1, 2});
    client.Send({146});
    client.Send({153, 1});
    EXPECT_TRUE(server.WaitForOutput(
        "Kicking player ID 0, tried to send a non-join packet when not yet joined.", kTimeoutMs))
        << server.Output();
    Stop(&server);
}

TEST_F(NetE2eTest, WrongPasswordIsRefused) {
    ServerProcess server;
    StartServer(&server, "password secret\n");
    Client client;
    EXPECT_EQ(client.Connect(m_nPort, "Secret"), RakNet::ID_INVALID_PASSWORD);
    Client noPassword;
    EXPECT_EQ(noPassword.Connect(m_nPort, ""), RakNet::ID_INVALID_PASSWORD);
    Stop(&server);
}

TEST_F(NetE2eTest, QueriesAreAnsweredByteForByte) {
    ServerProcess server;
    StartServer(&server,
                "servername E2E Server\ngamemode Race\nmapname Town\npassword pw\nmaxplayers 12\n");
    Browser browser(m_nPort);

    Bytes info = {'R', 'V', '0', '4', 0x7F, 0, 0, 1, 0x1E, 0x61, 'i'};
    Append(&info, std::string("04rel002\0\0\0\0", 12));
    Bytes counts = {1, 0, 0, 12, 0, 10, 0, 0, 0};
    info.insert(info.end(), counts.begin(), counts.end());
    Append(&info, "E2E Server");
    info.insert(info.end(), {4, 0, 0, 0});
    Append(&info, "Race");
    info.insert(info.end(), {4, 0, 0, 0});
    Append(&info, "Town");
    EXPECT_EQ(browser.Ask(Query('i')), info);

    Bytes players = {'R', 'V', '0', '4', 0x7F, 0, 0, 1, 0x1E, 0x61, 'c', 0, 0};
    EXPECT_EQ(browser.Ask(Query('c')), players);

    Bytes echo = Query('p', 15);
    std::memcpy(echo.data(), "RV04", 4);
    EXPECT_EQ(browser.Ask(Query('p', 15)), echo);

    // Not queries, or not answered: no reply, and the server goes on.
    EXPECT_TRUE(browser.Ask(Query('p', 14), 300).empty());
    EXPECT_TRUE(browser.Ask(Query('p', 16), 300).empty());
    EXPECT_TRUE(browser.Ask(Query('x'), 300).empty());
    Bytes cut = Query('i');
    cut.pop_back();
    EXPECT_TRUE(browser.Ask(cut, 300).empty());
    Stop(&server);
}

TEST_F(NetE2eTest, BanListHoldsAcrossARestart) {
    std::string list;
    {
        ServerProcess server;
        ASSERT_TRUE(server.WriteFile("zorv-svr.banlist", "10.1.2.3\n127.0.0.1\n"));
        StartServer(&server, "");
        Client client;
        EXPECT_EQ(client.Connect(m_nPort, ""), RakNet::ID_CONNECTION_BANNED);
        Stop(&server);
        list = server.ReadFile("zorv-svr.banlist");
        EXPECT_EQ(list, "10.1.2.3\n127.0.0.1\n");
    }
    // The next run starts from the list the last one left.
    ServerProcess restarted;
    ASSERT_TRUE(restarted.WriteFile("zorv-svr.banlist", list));
    StartServer(&restarted, "");
    Client client;
    EXPECT_EQ(client.Connect(m_nPort, ""), RakNet::ID_CONNECTION_BANNED);
    Stop(&restarted);
}

TEST_F(NetE2eTest, PortInUseEndsTheStartWithCode1) {
    ServerProcess first;
    StartServer(&first, "");
    ServerProcess second;
    ASSERT_TRUE(second.Start({"-port", std::to_string(m_nPort), "-bindip", "127.0.0.1"}));
    EXPECT_EQ(second.WaitForExit(kTimeoutMs), 1);
    EXPECT_NE(second.Output().find("Unable to start server on host: 127.0.0.1 port: " +
                                   std::to_string(m_nPort) + ". Port in use?"),
              std::string::npos)
        << second.Output();
    Stop(&first);
}

}  // namespace
