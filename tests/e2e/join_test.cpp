// The road of a join against the real server binary on 127.0.0.1, with bots:
// every rejection code with its log line and the order of the checks, the
// join deadline, the guards, a successful join's welcome sequence byte for
// byte, what the other players are told when someone joins and leaves, the
// connect and disconnect lines, keys of a reused slot, and the query
// responder's player names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/e2e/game_server.h"

namespace {

// Plays joins, refusals and departures from the client side and checks them in three places: the
// messages that bots receive, the way a connection ends, and the lines the server prints. A test
// starts its own server and brings bots in with JoinAs, or connects and joins in separate steps
// where the state between them matters. The player's key, the first number in its welcome, links
// later messages to that player, so expected payloads are built after the welcome has been read.
// Further bots stand by to show what the others are told.
const int kTimeoutMs = kE2eTimeoutMs;
const int kJoinRequest = ClientMessageId(ClientMessage::PlayerJoinRequest);
const int kQuit = ClientMessageId(ClientMessage::PlayerQuit);

// Server message ids.
const int kPlayerInfo = 152;
const int kPlayerLeft = 153;
const int kWorldSettings = 170;
const int kClock = 171;
const int kExtraSettings = 172;
const int kWelcome = 174;
const int kJoinRejected = 175;
const int kKickNotice = 178;
const int kPlayerFlags = 193;
const int kClientMessage = 202;

const uint32_t kAnnouncementColour = 0xB0B0B0FF;

// The text follows a four-byte length and has no terminator, so the payload must end with its last
// character.
Bytes ChatLine(uint32_t colour, const std::string& text) {
    Bytes out;
    PutU32(&out, colour);
    PutU32(&out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// The key is that of the player described, taken from that player's own welcome. The bytes 0x10
// and 0x63 also open message 193, which the joining player receives about itself.
Bytes PlayerInfo(uint32_t key, const std::string& name) {
    Bytes out;
    PutU32(&out, key);
    PutU32(&out, 0xFFFFFFFF);
    out.push_back(0x10);
    out.push_back(0x63);
    PutText8(&out, name);
    return out;
}

// The ids of every message, in arrival order.
std::vector<int> Ids(const Bot& bot) {
    // Comparing this whole list catches an extra or misplaced message, which waiting for one id
    // would let pass.
    std::vector<int> ids;
    for (const BotMessage& m : bot.Messages()) {
        ids.push_back(m.id);
    }
    return ids;
}

// The join tests' server is the shared one of the end-to-end tests.
using JoinServer = GameServer;

struct RejectCase {
    const char* label;
    std::string name;
    JoinOptions options;
    // When set, the join request goes out without a payload, and name and options are not used.
    bool emptyPayload;
    uint8_t code;
    const char* line;  // after "Kicking connecting player at ID <n>, "
};

// Starts from the default options, which make an acceptable request, and lets the caller spoil
// part of them. The parameter is a plain function pointer, so a lambda passed here cannot capture
// anything.
JoinOptions With(void (*change)(JoinOptions*)) {
    JoinOptions options;
    change(&options);
    return options;
}

// A row that changes one thing ties its code to that thing, and a row with two faults shows which
// check comes first. Codes 4 and 8 each stand for two different faults, told apart by the log line
// alone. With an empty payload the version is taken as 0, so the request counts as an older
// version.
std::vector<RejectCase> RejectCases() {
    return {
        {"wrong magic", "Player", With([](JoinOptions* o) { o->magic = 1234; }), false, 1,
         "wrong magic code."},
        {"older version", "Player", With([](JoinOptions* o) { o->version = 66209; }), false, 2,
         "version is 66209 (current 66215), using older version."},
        {"newer version", "Player", With([](JoinOptions* o) { o->version = 66220; }), false, 3,
         "version is 66220 (current 66215), using newer version."},
        // The version is checked before the magic.
        {"wrong magic, newer version", "Player", With([](JoinOptions* o) {
             o->magic = 1;
             o->version = 70000;
         }),
         false, 3, "version is 70000 (current 66215), using newer version."},
        {"wrong magic, older version", "Player", With([](JoinOptions* o) {
             o->magic = 1;
             o->version = 100;
         }),
         false, 2, "version is 100 (current 66215), using older version."},
        {"empty payload", "", JoinOptions(), true, 2,
         "version is 0 (current 66215), using older version."},
        {"name length 24", std::string(24, 'a'), JoinOptions(), false, 4, "nickname too long."},
        {"name length 1", "a", JoinOptions(), false, 4, "invalid nickname."},
        // The name is checked before the unique ids.
        {"short name without ids", "a", With([](JoinOptions* o) { o->hasUniqueId1 = false; }),
         false, 4, "invalid nickname."},
        {"taken name in other case", "HOLDER_one", JoinOptions(), false, 5, "name already in use."},
        {"no first unique id", "Player", With([](JoinOptions* o) { o->hasUniqueId1 = false; }),
         false, 8, "no unique id (v1)."},
        {"empty first unique id", "Player", With([](JoinOptions* o) { o->uniqueId1 = ""; }), false,
         8, "no unique id (v1)."},
        {"no second unique id", "Player", With([](JoinOptions* o) { o->hasUniqueId2 = false; }),
         false, 8, "no unique id (v2)."},
        {"refused by a plugin", "Refused_Player", JoinOptions(), false, 7,
         "user 'Refused_Player' login failed."},
    };
}

TEST(JoinE2eTest, EachRejectionHasItsCodeLogLineAndCloses) {
    JoinServer server("plugins gatekeeper\n",
                      {{"plugins/gatekeeper.dll", ReadBinary(ZORV_GATEKEEPER_PLUGIN)}});
    ASSERT_TRUE(server.Started()) << server.Process().Output();
    // A player whose cleaned name the taken-name case asks for in other case.
    Bot holder;
    // The space is turned into an underscore, so the later request for HOLDER_one differs from
    // this name in case alone. The holder has to stay connected through the loop, because the name
    // would be free again once it left.
    ASSERT_TRUE(JoinAs(&holder, &server, "Holder one").has_value());

    for (const RejectCase& c : RejectCases()) {
        SCOPED_TRACE(c.label);
        Bot bot;
        ASSERT_TRUE(bot.Connect(server.Port()));
        if (c.emptyPayload) {
            bot.Send(kJoinRequest);
        } else {
            bot.Join(c.name, c.options);
        }
        std::optional<BotMessage> reply = bot.WaitFor(kJoinRejected, kTimeoutMs);
        ASSERT_TRUE(reply.has_value());
        // The payload is the code and nothing else. The reason in words appears in the server's
        // log line, not in the message.
        EXPECT_EQ(reply->payload, Bytes{c.code});
        EXPECT_TRUE(
            server.WaitForLine(std::string("Kicking connecting player at ID #, ") + c.line + "\n"))
            << server.Process().Output();
        // The connection closes with a notice after the code, and no player
        // was made: no welcome came and the holder heard of nobody.
        EXPECT_TRUE(bot.WaitForClose(kTimeoutMs));
        // 21 is what the bot reports when the server announces the close; a connection dropped
        // without a word ends with 22, as the tests for silent closes expect.
        EXPECT_EQ(bot.GetCloseReason(), 21);
        EXPECT_EQ(bot.Count(kWelcome), 0);
    }
    // A message sent by mistake needs time to arrive before its absence means something. The
    // holder was not cleared since its join, so the count covers all the refused attempts.
    holder.Collect(200);
    EXPECT_EQ(holder.Count(kPlayerInfo), 0);
    // The plugin saw the cleaned name, the password and the dotted address.
    std::string incoming = server.Process().ReadFile("incoming.txt");
    EXPECT_NE(incoming.find("Holder_one||127.0.0.1\n"), std::string::npos) << incoming;
    EXPECT_NE(incoming.find("Refused_Player||127.0.0.1\n"), std::string::npos) << incoming;
}

TEST(JoinE2eTest, ConnectionThatNeverJoinsIsDroppedSilentlyAfterTheDeadline) {
    JoinServer server;
    ASSERT_TRUE(server.Started());
    Bot bot;
    ASSERT_TRUE(bot.Connect(server.Port()));
    // A silent drop sends nothing to the client, which has to notice the loss by its own timeout.
    // One second keeps that well inside the five seconds that WaitForClose allows.
    bot.SetTimeout(1000);
    // The clock starts once the connection is up, a little later than the server's own count may
    // have begun. The test therefore sets a lower bound on the wait, and the timeout of
    // WaitForLine serves as the upper one.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(server.WaitForLine("Disconnecting client at ID # - hasn't told us who he is.\n",
                                   kTimeoutMs));
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(2400));
    // Silently: no notice reaches the client, which finds the connection lost.
    EXPECT_TRUE(bot.WaitForClose(kTimeoutMs));
    EXPECT_EQ(bot.GetCloseReason(), 22);
    EXPECT_EQ(bot.Count(kJoinRejected), 0);
}

// Messages to every connection also reach a connection that has not joined:
// it hears of the new player and gets the connect line.
TEST(JoinE2eTest, ConnectionNotYetJoinedHearsBroadcasts) {
    JoinServer server;
    ASSERT_TRUE(server.Started());
    Bot waiting;
    ASSERT_TRUE(waiting.Connect(server.Port()));
    Bot joiner;
    std::optional<BotMessage> welcome = JoinAs(&joiner, &server, "Joiner");
    ASSERT_TRUE(welcome.has_value());
    uint32_t key = PayloadReader(welcome->payload).U32();
    // The connect line is sent after the player info, so once it has arrived both messages are
    // there and the exact list can be compared.
    ASSERT_TRUE(waiting.WaitFor(kClientMessage, kTimeoutMs).has_value());
    ASSERT_EQ(Ids(waiting), (std::vector<int>{kPlayerInfo, kClientMessage}));
    EXPECT_EQ(waiting.Messages()[0].payload, PlayerInfo(key, "Joiner"));
    EXPECT_EQ(waiting.Messages()[1].payload,
              ChatLine(kAnnouncementColour, "*> Joiner connected. <*"));
    // Hearing the broadcasts leaves the waiting connection as it was: still open and free to join.
    EXPECT_FALSE(waiting.IsClosed());
}

TEST(JoinE2eTest, MessageBeforeJoiningIsDroppedAndClosesSilently) {
    JoinServer server;
    ASSERT_TRUE(server.Started());
    Bot bot;
    ASSERT_TRUE(bot.Connect(server.Port()));
    bot.SetTimeout(1000);
    // From a joined player a quit is accepted and ends with close reason 21. Here the check for a
    // joined player has to come first, so the same message leads to a silent close with 22.
    bot.Send(kQuit, Bytes{1});
    EXPECT_TRUE(server.WaitForLine(
        "Kicking player ID #, tried to send a non-join packet when not yet joined.\n"));
    EXPECT_TRUE(bot.WaitForClose(kTimeoutMs));
    EXPECT_EQ(bot.GetCloseReason(), 22);
    EXPECT_EQ(bot.Count(kJoinRejected), 0);
    EXPECT_FALSE(HasLine(server.Process().Output(), "sent quit packet"));
}

TEST(JoinE2eTest, SecondJoinRequestKicksThePlayerSilently) {
    JoinServer server;
    ASSERT_TRUE(server.Started());
    Bot first;
    Bot second;
    ASSERT_TRUE(JoinAs(&first, &server, "First").has_value());
    std::optional<BotMessage> welcome = JoinAs(&second, &server, "Second");
    ASSERT_TRUE(welcome.has_value());
    uint32_t secondKey = PayloadReader(welcome->payload).U32();
    // The kick is silent as well, so the client must find out by a short timeout of its own.
    second.SetTimeout(1000);
    first.ClearMessages();

    // The name is in use, by this very player, yet the outcome is not a rejection with code 5: the
    // server notices first that the connection has joined already.
    second.Join("Second");
    EXPECT_TRUE(server.WaitForLine(
        "Kicking player ID #, tried to send join packet when already joined.\n"));
    EXPECT_TRUE(server.WaitForLine("Player 'Second' ID # disconnected (kicked).\n"));
    EXPECT_TRUE(second.WaitForClose(kTimeoutMs));
    EXPECT_EQ(second.GetCloseReason(), 22);
    EXPECT_EQ(second.Count(kKickNotice), 0);

    std::optional<BotMessage> left = first.WaitFor(kPlayerLeft, kTimeoutMs);
    ASSERT_TRUE(left.has_value());
    Bytes expected;
    PutU32(&expected, secondKey);
    // 2 is the reason that the others see for a kick, next to 0 for a timeout, 1 for a quit and 3
    // for a crash in the test of leaving players.
    expected.push_back(2);
    EXPECT_EQ(left->payload, expected);
    first.Collect(200);
    // The line that announced Second's arrival may reach this bot after it was cleared, so the
    // last chat line is compared and not the first.
    std::vector<BotMessage> lines = first.All(kClientMessage);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().payload,
              ChatLine(kAnnouncementColour, "*> Second disconnected (kicked). <*"));
}

TEST(JoinE2eTest, WelcomeSequenceInOrderWithExactSettings) {
    // One stored file, so the welcome lists an entry.
    JoinServer server("", {{"store/a.txt", "hello"}});
    ASSERT_TRUE(server.Started());
    Bot first;
    ASSERT_TRUE(JoinAs(&first, &server, "First").has_value());
    // Waits for the first player's own welcome and connect line to arrive and then drops them, so
    // that the list checked at the end holds what the second join caused.
    first.Collect(200);
    first.ClearMessages();

    Bot second;
    ASSERT_TRUE(second.Connect(server.Port()));
    second.Join("Second Player");
    // The connect line closes the sequence, so waiting for it means the rest has come. The further
    // 200 ms let a surplus message show up and break the comparison of ids.
    ASSERT_TRUE(second.WaitFor(kClientMessage, kTimeoutMs).has_value());
    second.Collect(200);

    // 219 and 222 carry nothing without stream keys and weapon rules.
    std::vector<int> expectedIds = {kWelcome,       kPlayerFlags, kWorldSettings, kClock,
                                    kExtraSettings, kPlayerInfo,  kClientMessage};
    ASSERT_EQ(Ids(second), expectedIds);
    const std::vector<BotMessage>& m = second.Messages();

    PayloadReader welcome(m[0].payload);
    uint32_t key = welcome.U32();
    // Without its low byte the key is 1, the value for the first use of a slot. The low byte is
    // not checked, and the key as received goes into the expected payload.
    EXPECT_EQ(key >> 8, 1u);
    Bytes expectedWelcome;
    PutU32(&expectedWelcome, key);
    for (float bound : {1550.0f, -2350.0f, 1950.0f, -1950.0f}) {
        PutF32(&expectedWelcome, bound);
    }
    PutText8(&expectedWelcome, "ZORV Server");
    // The client is told the cleaned name, with an underscore for the space it asked for, and this
    // name is also used in what the others receive.
    PutText8(&expectedWelcome, "Second_Player");
    // From here on the payload describes the stored file: its 20-byte digest stands before its
    // name.
    expectedWelcome.push_back(1);
    const uint8_t digest[20] = {0xaa, 0xf4, 0xc6, 0x1d, 0xdc, 0xc5, 0xe8, 0xa2, 0xda, 0xbe,
                                0xde, 0x0f, 0x3b, 0x48, 0x2c, 0xd9, 0xae, 0xa9, 0x43, 0x4d};
    expectedWelcome.insert(expectedWelcome.end(), digest, digest + 20);
    PutText8(&expectedWelcome, "a.txt");
    EXPECT_EQ(m[0].payload, expectedWelcome);

    EXPECT_EQ(m[1].payload, (Bytes{0x10, 0x63, 0x00}));

    Bytes world;
    world.push_back(0);
    for (float f : {10000.0f, 6.0f, 1.0f, 0.008f}) {
        PutF32(&world, f);
    }
    // The word of world options on a new server: 0x2000 + 0x0400 + 0x0200 + 0x0020. It ends the
    // message, behind one byte and four floats.
    PutU32(&world, 0x2620);
    EXPECT_EQ(m[2].payload, world);

    EXPECT_EQ(m[3].payload, (Bytes{0, 0, 0, 12, 0}));

    Bytes extra;
    PutU32(&extra, 2000);
    PutU32(&extra, 4000);
    PutU32(&extra, 0xC8C8C8);
    PutF32(&extra, 3.0f);
    PutF32(&extra, 2.0f);
    PutU32(&extra, 2048);
    PutU32(&extra, 4096);
    EXPECT_EQ(m[4].payload, extra);

    // The player already there, then the connect line to all.
    EXPECT_EQ(PayloadReader(m[5].payload).U32() >> 8, 1u);
    EXPECT_EQ(m[6].payload, ChatLine(kAnnouncementColour, "*> Second_Player connected. <*"));

    // The first player hears of the new one, then the connect line.
    first.Collect(300);
    // The first player gets neither the welcome nor the settings of the other, just these two
    // messages.
    ASSERT_EQ(Ids(first), (std::vector<int>{kPlayerInfo, kClientMessage}));
    EXPECT_EQ(first.Messages()[0].payload, PlayerInfo(key, "Second_Player"));
    EXPECT_TRUE(server.WaitForLine("Player 'Second_Player' ID # connected.\n"));
}

TEST(JoinE2eTest, LeavingPlayersAreAnnouncedWithTheirReason) {
    JoinServer server;
    ASSERT_TRUE(server.Started());
    Bot stayer;
    ASSERT_TRUE(JoinAs(&stayer, &server, "Stayer").has_value());

    struct LeaveCase {
        const char* name;
        int quitReason;  // -1: the transport's disconnection notice
        uint8_t reported;
        const char* suffix;
    };
    // A disconnection notice from the transport is reported as 1, the same as a quit with reason
    // 1, and both leave the suffix empty. Reasons 0 and 3 are passed on unchanged and are named in
    // the text.
    const LeaveCase cases[] = {
        {"Quitter", 1, 1, ""},
        {"Noticer", -1, 1, ""},
        {"Timer", 0, 0, " (timeout)"},
        {"Crasher", 3, 3, " (crashed)"},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bot leaver;
        std::optional<BotMessage> welcome = JoinAs(&leaver, &server, c.name);
        ASSERT_TRUE(welcome.has_value());
        uint32_t key = PayloadReader(welcome->payload).U32();
        // The leaver's arrival also produces a chat line. It has to be received and dropped first,
        // or the wait for a chat line below would find it instead of the departure.
        stayer.Collect(100);
        stayer.ClearMessages();
        if (c.quitReason >= 0) {
            leaver.Send(kQuit, Bytes{static_cast<uint8_t>(c.quitReason)});
            EXPECT_TRUE(server.WaitForLine(std::string("Disconnecting player '") + c.name +
                                           "' at ID #, sent quit packet with reason " +
                                           std::to_string(c.quitReason) + ".\n"));
            // The quit closes the connection with a notice.
            EXPECT_TRUE(leaver.WaitForClose(kTimeoutMs));
            EXPECT_EQ(leaver.GetCloseReason(), 21);
        } else {
            // No quit message is sent on this path, so the log line about a quit packet is not
            // expected; the lines and messages checked after the branch are the same for both
            // paths.
            leaver.Disconnect();
        }
        EXPECT_TRUE(server.WaitForLine(std::string("Player '") + c.name + "' ID # disconnected" +
                                       c.suffix + ".\n"));
        std::optional<BotMessage> left = stayer.WaitFor(kPlayerLeft, kTimeoutMs);
        ASSERT_TRUE(left.has_value());
        Bytes expected;
        PutU32(&expected, key);
        // This is the reason as reported, which differs from the one in the table's quitReason for
        // the transport notice: -1 there, 1 here.
        expected.push_back(c.reported);
        EXPECT_EQ(left->payload, expected);
        std::optional<BotMessage> line = stayer.WaitFor(kClientMessage, kTimeoutMs);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->payload,
                  ChatLine(kAnnouncementColour,
                           std::string("*> ") + c.name + " disconnected" + c.suffix + ". <*"));
    }
}

TEST(JoinE2eTest, ReusedSlotGetsTheNextKey) {
    JoinServer server;
    ASSERT_TRUE(server.Started());
    uint32_t keys[2] = {};
    for (uint32_t& key : keys) {
        // The bot lives for one round, so the second join comes from a new connection and not from
        // one that is used again.
        Bot bot;
        std::optional<BotMessage> welcome = JoinAs(&bot, &server, "Reuser");
        ASSERT_TRUE(welcome.has_value());
        key = PayloadReader(welcome->payload).U32();
        bot.Send(kQuit, Bytes{1});
        ASSERT_TRUE(bot.WaitForClose(kTimeoutMs));
        // The close seen by the client does not tell whether the server has finished with the
        // player. Its log line does, and the slot must be free before the next round joins. The id
        // is written as 0 and not as #, because the test depends on that slot.
        ASSERT_TRUE(server.WaitForLine("Player 'Reuser' ID 0 disconnected.\n"));
    }
    // The use of the slot is counted above the low byte, which holds 0 for slot 0: the first use
    // gives 1 << 8 = 0x100 and the second 2 << 8 = 0x200. A key kept from the earlier player
    // therefore does not match the later one.
    EXPECT_EQ(keys[0], 0x100u);
    EXPECT_EQ(keys[1], 0x200u);
}

TEST(JoinE2eTest, PasswordProtectedServerAdmitsTheRightPassword) {
    JoinServer server("password secret\n");
    ASSERT_TRUE(server.Started());
    Bot wrong;
    // The password belongs to connecting, not to joining: with the wrong one there is no
    // connection on which a join request could be sent, and so no rejection code either.
    EXPECT_FALSE(wrong.Connect(server.Port(), "guess"));
    Bot right;
    ASSERT_TRUE(right.Connect(server.Port(), "secret"));
    right.Join("Insider");
    EXPECT_TRUE(right.WaitFor(kWelcome, kTimeoutMs).has_value());
}

// The players query ('c'): head, u16 count, then u8 length and name each.
Bytes AskPlayers(int port) {
    // A new socket for each question keeps a late reply to an earlier one from being read as the
    // answer to this one.
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    Bytes request = {'Z', 'O', 'R', 'V', 0x7F, 0, 0, 1, 0x1E, 0x61, 'c'};
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    pollfd p = {fd, POLLIN, 0};
    Bytes reply(2048);
    // A datagram may get lost, so the wait ends after two seconds. Silence and a failed receive
    // both lead to an empty result, which the caller can treat as a reason to ask again.
    ssize_t n = poll(&p, 1, 2000) == 1 ? recv(fd, reply.data(), reply.size(), 0) : 0;
    close(fd);
    reply.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return reply;
}

TEST(JoinE2eTest, QueryListsJoinedPlayersOnly) {
    JoinServer server;
    ASSERT_TRUE(server.Started());
    Bot joined;
    ASSERT_TRUE(JoinAs(&joined, &server, "Listed").has_value());
    Bot waiting;
    ASSERT_TRUE(waiting.Connect(server.Port()));
    Bytes reply;
    // Asks up to 50 times until a reply holds at least the 11 bytes of the head and the two of the
    // count. A list without players has just that length and would end the loop as well, so it
    // fails in the comparison below.
    for (int i = 0; i < 50 && reply.size() < 13; i++) {
        reply = AskPlayers(server.Port());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Guards the next line, which would step past the end of a shorter reply.
    ASSERT_GE(reply.size(), 11u);
    Bytes body(reply.begin() + 11, reply.end());
    // The count is 1 with its low byte first, then come the length 6 and the name. The second bot
    // is connected but has not joined, so it is neither counted nor named.
    EXPECT_EQ(body, (Bytes{1, 0, 6, 'L', 'i', 's', 't', 'e', 'd'}));
}

}  // namespace
