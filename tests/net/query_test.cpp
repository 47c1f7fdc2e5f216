// Server-browser replies, byte for byte, and the reply budget that keeps
// the server from being used as a reflector.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "server/net/query_rate_limiter.h"
#include "server/net/query_responder.h"
#include "transport/rak_peer_interface.h"

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes Request(char opcode, size_t length = 11) {
    Bytes r = {'Z', 'O', 'R', 'V', 1, 2, 3, 4, 5, 6, static_cast<uint8_t>(opcode)};
    while (r.size() < length) {
        r.push_back(static_cast<uint8_t>(0xA0 + r.size()));
    }
    r.resize(length);
    return r;
}

Bytes Reply(const QueryInfoSnapshot& s, const Bytes& request) {
    Bytes out(QUERY_MAX_REPLY_LENGTH);
    uint32_t n =
        BuildQueryReply(s, request.data(), static_cast<uint32_t>(request.size()), out.data());
    out.resize(n);
    return out;
}

void Append(Bytes* out, const std::string& text) {
    out->insert(out->end(), text.begin(), text.end());
}

QueryInfoSnapshot ExampleSnapshot() {
    QueryInfoSnapshot s = {};
    std::strcpy(s.szVersion, "04rel002");
    s.bPassword = 1;
    s.nPlayerCount = 2;
    s.nMaxPlayers = 50;
    std::strcpy(s.szServerName, "Zorv");
    std::strcpy(s.szGameMode, "DM");
    std::strcpy(s.szMapName, "Palmara");
    s.abPlayerPresent[3] = 1;
    std::strcpy(s.aszPlayerNames[3], "Ann");
    s.abPlayerPresent[40] = 1;
    std::strcpy(s.aszPlayerNames[40], "Bo");
    return s;
}

TEST(QueryReplyTest, InformationReplyByteForByte) {
    Bytes expected = {'R', 'V', '0', '4', 1, 2, 3, 4, 5, 6, 'i'};
    Append(&expected, std::string("04rel002\0\0\0\0", 12));
    Bytes tail = {1, 2, 0, 50, 0, 4, 0, 0, 0};
    expected.insert(expected.end(), tail.begin(), tail.end());
    Append(&expected, "Zorv");
    expected.insert(expected.end(), {2, 0, 0, 0});
    Append(&expected, "DM");
    expected.insert(expected.end(), {7, 0, 0, 0});
    Append(&expected, "Palmara");
    EXPECT_EQ(Reply(ExampleSnapshot(), Request('i')), expected);
}

TEST(QueryReplyTest, EmptyServerNameGivesLengthZeroAndModeAt32) {
    QueryInfoSnapshot s = ExampleSnapshot();
    s.szServerName[0] = '\0';
    s.bPassword = 0;
    Bytes r = Reply(s, Request('i'));
    ASSERT_EQ(r.size(), 40u + 0 + 2 + 7);
    EXPECT_EQ(r[23], 0);
    EXPECT_EQ(Bytes(r.begin() + 28, r.begin() + 32), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(Bytes(r.begin() + 32, r.begin() + 36), Bytes({2, 0, 0, 0}));
}

TEST(QueryReplyTest, LongTextsAreCutToTheirLimits) {
    QueryInfoSnapshot s = {};
    std::memset(s.szVersion, 'v', sizeof(s.szVersion));
    std::memset(s.szServerName, 'n', sizeof(s.szServerName));
    std::memset(s.szGameMode, 'g', sizeof(s.szGameMode));
    std::memset(s.szMapName, 'm', sizeof(s.szMapName));
    // The snapshot's own texts are terminated when it is stored.
    SetQuerySnapshot(s);
    GetQuerySnapshot(&s);
    Bytes r = Reply(s, Request('i'));
    ASSERT_EQ(r.size(), 40u + 127 + 63 + 63);
    EXPECT_EQ(r[11 + 10], 'v');
    EXPECT_EQ(r[11 + 11], 0);
    EXPECT_EQ(r[28], 127);
    SetQuerySnapshot(QueryInfoSnapshot{});
}

TEST(QueryReplyTest, PlayersReplyListsSlotsInOrder) {
    Bytes expected = {'R', 'V', '0', '4', 1,   2,   3,   4, 5,   6,
                      'c', 2,   0,   3,   'A', 'n', 'n', 2, 'B', 'o'};
    EXPECT_EQ(Reply(ExampleSnapshot(), Request('c')), expected);
}

TEST(QueryReplyTest, PlayersReplyWithoutPlayersIs13Bytes) {
    Bytes r = Reply(QueryInfoSnapshot{}, Request('c'));
    ASSERT_EQ(r.size(), 13u);
    EXPECT_EQ(r[11], 0);
    EXPECT_EQ(r[12], 0);
}

TEST(QueryReplyTest, FullServerPlayersReplyFitsItsBound) {
    QueryInfoSnapshot s = {};
    s.nPlayerCount = 100;
    for (int i = 0; i < 100; i++) {
        s.abPlayerPresent[i] = 1;
        std::memset(s.aszPlayerNames[i], 'x', 23);
    }
    EXPECT_EQ(Reply(s, Request('c')).size(), QUERY_MAX_REPLY_LENGTH);
}

TEST(QueryReplyTest, EchoOnlyForFifteenBytes) {
    Bytes request = Request('p', 15);
    Bytes expected = request;
    std::memcpy(expected.data(), "RV04", 4);
    EXPECT_EQ(Reply(QueryInfoSnapshot{}, request), expected);
    EXPECT_TRUE(Reply(QueryInfoSnapshot{}, Request('p', 14)).empty());
    EXPECT_TRUE(Reply(QueryInfoSnapshot{}, Request('p', 16)).empty());
}

TEST(QueryReplyTest, NonQueriesGetNoReply) {
    Bytes shortRequest = Request('i');
    shortRequest.pop_back();
    Bytes wrongMagic = Request('i');
    wrongMagic[0] = 'X';
    for (const Bytes& r : {shortRequest, wrongMagic, Request('x'), Bytes()}) {
        EXPECT_TRUE(Reply(ExampleSnapshot(), r).empty());
        EXPECT_EQ(ProcessQueryDatagram(nullptr, 0, 0, r.data(), static_cast<uint32_t>(r.size())), 0);
    }
}

TEST(QueryRateLimiterTest, EachSourceGetsABurstThenItsRate) {
    CQueryRateLimiter limiter;
    const uint32_t a = 0x0100007F;
    const uint32_t b = 0x0200007F;
    for (uint32_t i = 0; i < CQueryRateLimiter::SOURCE_BURST; i++) {
        EXPECT_TRUE(limiter.Allow(a, 1000)) << i;
    }
    EXPECT_FALSE(limiter.Allow(a, 1000));
    // Another source is not held back by the first.
    EXPECT_TRUE(limiter.Allow(b, 1000));
    // One token per 1000 / SOURCE_PER_SECOND ms.
    EXPECT_FALSE(limiter.Allow(a, 1100));
    EXPECT_TRUE(limiter.Allow(a, 1250));
    EXPECT_FALSE(limiter.Allow(a, 1260));
}

TEST(QueryRateLimiterTest, GlobalBudgetBoundsManySources) {
    CQueryRateLimiter limiter;
    uint32_t nAllowed = 0;
    for (uint32_t source = 1; source <= 5000; source++) {
        if (limiter.Allow(source * 7919u, 5000)) {
            nAllowed++;
        }
    }
    EXPECT_EQ(nAllowed, CQueryRateLimiter::GLOBAL_BURST);
    // A second later the global budget has refilled.
    EXPECT_TRUE(limiter.Allow(123456789u, 6000));
}

TEST(QueryRateLimiterTest, SurvivesTheTickWrap) {
    CQueryRateLimiter limiter;
    const uint32_t a = 42;
    for (uint32_t i = 0; i < CQueryRateLimiter::SOURCE_BURST; i++) {
        EXPECT_TRUE(limiter.Allow(a, 0xFFFFFF00u));
    }
    EXPECT_FALSE(limiter.Allow(a, 0xFFFFFF00u));
    EXPECT_TRUE(limiter.Allow(a, 0x00000200u));  // 512 ms later, across the wrap
}

class UdpSocket {
public:
    UdpSocket() {
        m_nFd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_nFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t n = sizeof(a);
        getsockname(m_nFd, reinterpret_cast<sockaddr*>(&a), &n);
        m_nPort = ntohs(a.sin_port);
    }
    ~UdpSocket() { close(m_nFd); }
    // The next datagram within the time, empty when none came.
    Bytes Receive(int timeoutMs) {
        pollfd p = {m_nFd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return Bytes();
        }
        Bytes buffer(4096);
        ssize_t n = recv(m_nFd, buffer.data(), buffer.size(), 0);
        buffer.resize(n > 0 ? n : 0);
        return buffer;
    }
    int m_nFd;
    uint16_t m_nPort;
};

// The server's game socket: a started peer on loopback, whose offline send
// carries the replies.
class GamePeer {
public:
    GamePeer() : m_pPeer(RakNet::RakPeerInterface::GetInstance()) {
        RakNet::SocketDescriptor sd(0, "127.0.0.1");
        m_pPeer->Startup(1, &sd, 1);
    }
    ~GamePeer() { RakNet::RakPeerInterface::DestroyInstance(m_pPeer); }
    RakNet::RakPeerInterface* m_pPeer;
};

TEST(QueryDatagramTest, RepliesGoToTheSenderThroughTheGamePeer) {
    GamePeer server;
    UdpSocket browser;
    SetQuerySnapshot(ExampleSnapshot());
    Bytes request = Request('c');
    uint32_t loopback = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(ProcessQueryDatagram(server.m_pPeer, loopback, browser.m_nPort, request.data(),
                                   static_cast<uint32_t>(request.size())),
              1);
    EXPECT_EQ(browser.Receive(2000), Reply(ExampleSnapshot(), request));
    SetQuerySnapshot(QueryInfoSnapshot{});
}

// Replies are larger than requests: a flood from one (spoofable) source
// once got a reply per datagram and so could be reflected at a victim.
TEST(QueryDatagramTest, FloodFromOneSourceIsAnsweredOnlyAFewTimes) {
    GamePeer server;
    UdpSocket victim;
    Bytes request = Request('i');
    uint32_t victimAddress = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 200; i++) {
        // Every query is consumed, answered or not.
        ASSERT_EQ(ProcessQueryDatagram(server.m_pPeer, victimAddress, victim.m_nPort, request.data(),
                                       static_cast<uint32_t>(request.size())),
                  1);
    }
    int nReplies = 0;
    while (!victim.Receive(200).empty()) {
        nReplies++;
    }
    EXPECT_GE(nReplies, 1);
    EXPECT_LE(nReplies, static_cast<int>(CQueryRateLimiter::SOURCE_BURST) + 2);
}

}  // namespace
