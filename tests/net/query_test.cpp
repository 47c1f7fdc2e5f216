// Server-browser replies, byte for byte, and the reply budget that keeps
// the server from being used as a reflector.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/net/network.h"
#include "server/net/query_rate_limiter.h"
#include "server/net/query_responder.h"
#include "tests/bot/free_udp_port.h"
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
    CQueryResponder responder;
    responder.SetSnapshot(s);
    responder.GetSnapshot(&s);
    Bytes r = Reply(s, Request('i'));
    ASSERT_EQ(r.size(), 40u + 127 + 63 + 63);
    EXPECT_EQ(r[11 + 10], 'v');
    EXPECT_EQ(r[11 + 11], 0);
    EXPECT_EQ(r[28], 127);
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
    CQueryResponder responder;
    for (const Bytes& r : {shortRequest, wrongMagic, Request('x'), Bytes()}) {
        EXPECT_TRUE(Reply(ExampleSnapshot(), r).empty());
        EXPECT_EQ(
            responder.ProcessDatagram(nullptr, 0, 0, r.data(), static_cast<uint32_t>(r.size())), 0);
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
    // Addresses never answered before share the open part of the budget.
    EXPECT_EQ(nAllowed, CQueryRateLimiter::GLOBAL_BURST - CQueryRateLimiter::RESERVED_BURST);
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

// Every address an attacker may use for decoys in these tests; distinct
// from the victim's and the browsers'.
uint32_t Decoy(uint32_t i) {
    return htonl(0x0A000000u + i);
}

// The most replies one address may get within the time: its burst and its
// rate.
uint32_t SourceBudget(uint32_t ms) {
    return CQueryRateLimiter::SOURCE_BURST + CQueryRateLimiter::SOURCE_PER_SECOND * ms / 1000;
}

struct DecoyAttack {
    const char* szName;
    // Called once per 10 ms tick; asks for the victim and any decoys.
    void (*pTick)(CQueryRateLimiter* limiter, uint32_t victim, uint32_t now, uint32_t tick,
                  uint32_t* pnVictimAnswers);
};

void AskVictim(CQueryRateLimiter* limiter, uint32_t victim, uint32_t now, int times,
               uint32_t* pnAnswers) {
    for (int i = 0; i < times; i++) {
        *pnAnswers += limiter->Allow(victim, now) ? 1 : 0;
    }
}

// The attack that once worked: the victim's bucket pushed out of a small
// table by decoys, so that it came back with a full burst, again and again.
// An unkeyed multiplicative hash let the attacker pick decoys that all land
// next to the victim; random decoys in numbers do the same to any table.
const DecoyAttack kDecoyAttacks[] = {
    {"many_new_decoys_every_tick",
     [](CQueryRateLimiter* l, uint32_t victim, uint32_t now, uint32_t tick, uint32_t* n) {
         AskVictim(l, victim, now, 5, n);
         for (uint32_t i = 0; i < 600; i++) {
             l->Allow(Decoy(tick * 600 + i), now);
         }
     }},
    {"victim_idles_while_decoys_churn",
     [](CQueryRateLimiter* l, uint32_t victim, uint32_t now, uint32_t tick, uint32_t* n) {
         if (tick % 25 == 0) {
             AskVictim(l, victim, now, 8, n);
         }
         for (uint32_t i = 0; i < 400; i++) {
             l->Allow(Decoy(tick * 400 + i), now);
         }
     }},
    {"decoys_colliding_under_an_unkeyed_hash",
     [](CQueryRateLimiter* l, uint32_t victim, uint32_t now, uint32_t tick, uint32_t* n) {
         AskVictim(l, victim, now, 5, n);
         uint32_t nTarget = (victim * 2654435761u) >> 24;
         uint32_t nFound = 0;
         for (uint32_t i = tick * 100000; nFound < 16; i++) {
             if (((Decoy(i) * 2654435761u) >> 24) == nTarget) {
                 l->Allow(Decoy(i), now);
                 nFound++;
             }
         }
     }},
};

TEST(QueryRateLimiterTest, NoAddressGetsMoreThanItsBudgetWhateverTheDecoys) {
    const uint32_t victim = htonl(0x7F000002);
    const uint32_t kRunMs = 5000;
    for (const DecoyAttack& attack : kDecoyAttacks) {
        CQueryRateLimiter limiter;
        uint32_t nAnswers = 0;
        for (uint32_t tick = 0; tick * 10 < kRunMs; tick++) {
            attack.pTick(&limiter, victim, 1000 + tick * 10, tick, &nAnswers);
        }
        EXPECT_LE(nAnswers, SourceBudget(kRunMs)) << attack.szName;
        // The limiter still answers the victim: the bound is not met by
        // refusing everyone.
        EXPECT_GE(nAnswers, CQueryRateLimiter::SOURCE_BURST) << attack.szName;
    }
}

// A flood from a thousand addresses, each asking far beyond its budget,
// while browsers ask at the pace a server browser does.
struct FloodRun {
    uint32_t nAsked = 0;
    uint32_t nAnswered = 0;
    uint32_t nTotalAnswered = 0;
    uint32_t nLateDecoyAnswers = 0;  // in the flood's last three seconds
};

const uint32_t kFloodStartMs = 10000;
const uint32_t kFloodMs = 5000;

FloodRun RunFlood(CQueryRateLimiter* limiter, uint32_t browser, bool bPlayer) {
    FloodRun run;
    for (uint32_t now = kFloodStartMs; now < kFloodStartMs + kFloodMs; now += 10) {
        for (uint32_t i = 0; i < 50; i++) {
            bool bAnswered = limiter->Allow(Decoy((now / 10 * 50 + i) % 1000), now);
            run.nTotalAnswered += bAnswered;
            run.nLateDecoyAnswers += bAnswered && now >= kFloodStartMs + 2000;
        }
        if (now % 300 == 0) {
            run.nAsked++;
            bool bAnswered = limiter->Allow(browser, now, bPlayer);
            run.nAnswered += bAnswered;
            run.nTotalAnswered += bAnswered;
        }
    }
    return run;
}

uint32_t GlobalBudget(uint32_t ms) {
    return CQueryRateLimiter::GLOBAL_BURST + CQueryRateLimiter::GLOBAL_PER_SECOND * ms / 1000;
}

// Once a flood took every reply in the order datagrams came, so the server
// browser that had always been answered got nothing.
TEST(QueryRateLimiterTest, BrowserAnsweredBeforeAFloodKeepsItsAnswers) {
    CQueryRateLimiter limiter;
    const uint32_t browser = htonl(0x7F000003);
    // Its earlier visit: a round of information, players and echo.
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(limiter.Allow(browser, 6000));
    }
    FloodRun run = RunFlood(&limiter, browser, false);
    EXPECT_GE(run.nAnswered * 10, run.nAsked * 9) << run.nAnswered << " of " << run.nAsked;
    EXPECT_LE(run.nTotalAnswered, GlobalBudget(kFloodMs));
}

TEST(QueryRateLimiterTest, ConnectedPlayerKeepsItsAnswersInAFlood) {
    CQueryRateLimiter limiter;
    FloodRun run = RunFlood(&limiter, htonl(0x7F000004), true);
    EXPECT_GE(run.nAnswered * 10, run.nAsked * 9) << run.nAnswered << " of " << run.nAsked;
    EXPECT_LE(run.nTotalAnswered, GlobalBudget(kFloodMs));
}

// Addresses first answered as the flood begins are the flood's own: they
// share what is left over, not the reserve.
TEST(QueryRateLimiterTest, FloodingAddressesShareOnlyTheOpenPart) {
    CQueryRateLimiter limiter;
    FloodRun run = RunFlood(&limiter, htonl(0x7F000005), false);
    uint32_t nOpenPerSecond =
        CQueryRateLimiter::GLOBAL_PER_SECOND - CQueryRateLimiter::RESERVED_PER_SECOND;
    EXPECT_LE(run.nLateDecoyAnswers, nOpenPerSecond * 3 + 1);
    EXPECT_GE(run.nLateDecoyAnswers, nOpenPerSecond * 3 * 9 / 10);
}

class UdpSocket {
public:
    // Bound to an ephemeral port of the loopback address (host order).
    explicit UdpSocket(uint32_t hostAddress = INADDR_LOOPBACK) {
        m_nFd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(hostAddress);
        bind(m_nFd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        socklen_t n = sizeof(a);
        getsockname(m_nFd, reinterpret_cast<sockaddr*>(&a), &n);
        m_nPort = ntohs(a.sin_port);
    }
    ~UdpSocket() { close(m_nFd); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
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
    void SendTo(uint16_t port, const Bytes& data) {
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(m_nFd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    }
    // Sends and answers whether a reply came within the time.
    bool Ask(uint16_t port, const Bytes& data, int timeoutMs) {
        SendTo(port, data);
        return !Receive(timeoutMs).empty();
    }
    // Datagrams waiting now, taken without waiting.
    int DrainCount() {
        int n = 0;
        while (!Receive(0).empty()) {
            n++;
        }
        return n;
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
    CQueryResponder responder;
    responder.SetSnapshot(ExampleSnapshot());
    Bytes request = Request('c');
    uint32_t loopback = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(responder.ProcessDatagram(server.m_pPeer, loopback, browser.m_nPort, request.data(),
                                        static_cast<uint32_t>(request.size())),
              1);
    EXPECT_EQ(browser.Receive(2000), Reply(ExampleSnapshot(), request));
}

// Replies are larger than requests: a flood from one (spoofable) source
// once got a reply per datagram and so could be reflected at a victim.
TEST(QueryDatagramTest, FloodFromOneSourceIsAnsweredOnlyAFewTimes) {
    GamePeer server;
    UdpSocket victim;
    Bytes request = Request('i');
    uint32_t victimAddress = htonl(INADDR_LOOPBACK);
    CQueryResponder responder;
    for (int i = 0; i < 200; i++) {
        // Every query is consumed, answered or not.
        ASSERT_EQ(responder.ProcessDatagram(server.m_pPeer, victimAddress, victim.m_nPort,
                                            request.data(), static_cast<uint32_t>(request.size())),
                  1);
    }
    int nReplies = 0;
    while (!victim.Receive(200).empty()) {
        nReplies++;
    }
    EXPECT_GE(nReplies, 1);
    EXPECT_LE(nReplies, static_cast<int>(CQueryRateLimiter::SOURCE_BURST) + 2);
}

// The server's network object on 127.0.0.1, queried by real sockets
// bound to other loopback addresses: the transport's thread runs the
// responder and its budget as in the running server.
class QueryServer {
public:
    QueryServer() {
        m_nPort = static_cast<uint16_t>(FindFreeUdpPort());
        m_bStarted = m_Network.StartServer(4, m_nPort, "", "127.0.0.1", 4);
    }
    CNetwork m_Network;
    uint16_t m_nPort = 0;
    bool m_bStarted = false;
};

uint32_t Loopback(uint32_t b, uint32_t c, uint32_t d) {
    return 0x7F000000u | b << 16 | c << 8 | d;
}

// Decoys that an unkeyed multiplicative hash puts next to the victim, the
// attack once measured at 1,401 replies in 5 s to an address whose budget
// was 24.
std::vector<uint32_t> CollidingLoopbackAddresses(uint32_t victimHost, size_t count) {
    std::vector<uint32_t> out;
    uint32_t nTarget = (htonl(victimHost) * 2654435761u) >> 24;
    for (uint32_t i = 1; out.size() < count; i++) {
        uint32_t host = Loopback(2, (i >> 8) & 0xFF, i & 0xFF);
        if (((htonl(host) * 2654435761u) >> 24) == nTarget) {
            out.push_back(host);
        }
    }
    return out;
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TEST(QueryAttackTest, DecoysDoNotWinAVictimMoreThanItsBudget) {
    QueryServer server;
    ASSERT_TRUE(server.m_bStarted);
    const uint32_t victimHost = Loopback(0, 0, 7);
    UdpSocket victim(victimHost);
    std::vector<std::unique_ptr<UdpSocket>> decoys;
    for (uint32_t host : CollidingLoopbackAddresses(victimHost, 16)) {
        decoys.push_back(std::make_unique<UdpSocket>(host));
    }
    Bytes request = Request('i');
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 12; round++) {
        for (int i = 0; i < 8; i++) {
            victim.SendTo(server.m_nPort, request);
        }
        SleepMs(20);
        for (auto& decoy : decoys) {
            decoy->SendTo(server.m_nPort, request);
        }
        SleepMs(230);
    }
    SleepMs(100);
    int nReplies = 0;
    while (!victim.Receive(50).empty()) {
        nReplies++;
    }
    uint32_t nElapsedMs =
        static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
    EXPECT_GE(nReplies, static_cast<int>(CQueryRateLimiter::SOURCE_BURST));
    EXPECT_LE(static_cast<uint32_t>(nReplies), SourceBudget(nElapsedMs));
}

// A thousand loopback addresses each asking about four times a second,
// some 4,000 queries a second together, for as long as the object lives.
class QueryFlood {
public:
    explicit QueryFlood(uint16_t port) {
        for (uint32_t i = 0; i < 1000; i++) {
            m_Sockets.push_back(std::make_unique<UdpSocket>(Loopback(1, i / 250, 1 + i % 250)));
        }
        m_Thread = std::thread([this, port] { Run(port); });
    }
    ~QueryFlood() {
        m_bStop = true;
        m_Thread.join();
    }
    // Replies the flooding addresses got so far.
    int CountReplies() {
        int n = 0;
        for (auto& s : m_Sockets) {
            n += s->DrainCount();
        }
        return n;
    }

private:
    void Run(uint16_t port) {
        Bytes request = Request('i');
        size_t next = 0;
        while (!m_bStop) {
            // Evenly, not in bursts with room for other queries between.
            for (int i = 0; i < 5; i++) {
                m_Sockets[next]->SendTo(port, request);
                next = (next + 1) % m_Sockets.size();
            }
            SleepMs(1);
        }
    }

    std::vector<std::unique_ptr<UdpSocket>> m_Sockets;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

// A thousand sockets need more descriptors than some shells allow.
void AllowManySockets() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 4096) {
        limit.rlim_cur = limit.rlim_max < 4096 ? limit.rlim_max : 4096;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

TEST(QueryAttackTest, KnownBrowserAndPlayerAreAnsweredThroughAFlood) {
    AllowManySockets();
    QueryServer server;
    ASSERT_TRUE(server.m_bStarted);
    const uint32_t playerHost = Loopback(0, 0, 9);
    QueryInfoSnapshot snapshot = {};
    snapshot.nPlayerCount = 1;
    snapshot.abPlayerPresent[0] = 1;
    std::strcpy(snapshot.aszPlayerNames[0], "Ann");
    snapshot.anPlayerAddress[0] = htonl(playerHost);
    server.m_Network.GetQueryResponder().SetSnapshot(snapshot);

    UdpSocket browser(Loopback(0, 0, 8));
    UdpSocket player(playerHost);
    // The browser was answered before the flood.
    ASSERT_TRUE(browser.Ask(server.m_nPort, Request('i'), 2000));
    SleepMs(1200);

    int nBrowser = 0;
    int nPlayer = 0;
    const int kAsks = 14;
    int nFloodReplies = 0;
    auto start = std::chrono::steady_clock::now();
    {
        QueryFlood flood(server.m_nPort);
        SleepMs(500);
        for (int i = 0; i < kAsks; i++) {
            nBrowser += browser.Ask(server.m_nPort, Request('c'), 150);
            nPlayer += player.Ask(server.m_nPort, Request('i'), 150);
            // Within their own budget: a browser asks a few times a second.
            SleepMs(300);
        }
        nFloodReplies = flood.CountReplies();
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    uint32_t nElapsedMs = static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    EXPECT_GE(nBrowser * 10, kAsks * 9) << nBrowser << " of " << kAsks;
    EXPECT_GE(nPlayer * 10, kAsks * 9) << nPlayer << " of " << kAsks;
    // The flood itself got replies, but no more than the global budget.
    EXPECT_GT(nFloodReplies, 0);
    EXPECT_LE(static_cast<uint32_t>(nFloodReplies + nBrowser + nPlayer), GlobalBudget(nElapsedMs));
}

}  // namespace
