// Chat, the score list and the admin login against the real server binary,
// with bots and the chat plugin as the game mode: what every connection is
// sent, what the plugin refuses, and the login table with its refusal after
// repeated failures and the refusal's end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/e2e/game_server.h"
#include "transport/bit_stream.h"

namespace {

// The ids the bots send come from the server's own enum. Those they receive are mostly plain
// numbers, which don't follow along if the server's numbering changes.
const int kScoreListRequest = ClientMessageId(ClientMessage::ScoreListRequest);
const int kAdminLogin = ClientMessageId(ClientMessage::AdminLogin);
const int kChat = ClientMessageId(ClientMessage::ChatMessage);
const int kScoreList = 196;
const int kClientMessage = 202;
const int kChatRelay = 204;
const int kCommand = ClientMessageId(ClientMessage::CommandMessage);
const int kSpawnRequest = ClientMessageId(ClientMessage::SpawnRequest);
const int kSpawnDone = ClientMessageId(ClientMessage::SpawnDone);
const int kPickupAttempt = ClientMessageId(ClientMessage::PickupAttempt);
const int kHealth = 179;
const int kForceSpawn = 181;
const int kPlayerPosition = 184;
const int kExplosion = 200;
const int kSound = 201;
const int kPickupCreate = 214;
const int kPickupAlpha = 216;
const int kPickupRefresh = 218;
// Both answers begin with "*> ", the prefix by which LoginAnswer picks them out of the other chat
// lines.
const std::string kLoggedIn = "*> Logged in as an admin. <*";
const std::string kFailed = "*> Failed to log in as an admin. <*";

// An empty password leaves the adminpass line out altogether, so the server then runs without the
// setting.
std::string ChatConfig(const std::string& adminPassword) {
    std::string config = "plugins chat\n";
    if (!adminPassword.empty()) {
        config += "adminpass " + adminPassword + "\n";
    }
    return config;
}

// The plugin binary is placed in the server's folder as plugins/chat.dll, while the config names
// it just "chat"; the two have to match.
class ChatServer : public GameServer {
public:
    explicit ChatServer(const std::string& adminPassword = "")
        : GameServer(ChatConfig(adminPassword),
                     {{"plugins/chat.dll", ReadBinary(ZORV_CHAT_PLUGIN)}}) {}
};

Bytes Text32(const std::string& text) {
    Bytes out;
    PutText32(&out, text);
    return out;
}

struct ChatLine {
    uint32_t key = 0;
    bool flag = false;
    std::string text;
};

// Message 204: the key, one bit, then the u16 length and the text unaligned.
ChatLine ReadChatLine(const Bytes& payload) {
    // The last argument tells the stream not to copy the bytes, so the payload must outlive it.
    // The cast only satisfies the constructor, as the stream is just read from.
    RakNet::BitStream bs(const_cast<uint8_t*>(payload.data()),
                         static_cast<unsigned int>(payload.size()), false);
    ChatLine line;
    uint16_t length = 0;
    bs.Read(line.key);
    // This single bit shifts all that follows: the length starts at bit 33 and the text at bit 49,
    // so a reader that steps by whole bytes can't be used.
    bs.Read(line.flag);
    bs.Read(length);
    line.text.resize(length);
    if (length > 0) {
        bs.Read(&line.text[0], length);
    }
    return line;
}

// Sends an admin login and answers the login's chat line (202). Other chat
// lines, such as the announcement of the bot's own join, are passed over.
std::string LoginAnswer(Bot* bot, const std::string& text) {
    // Earlier messages are dropped, so that the answer to a previous login isn't taken for this
    // one's.
    bot->ClearMessages();
    bot->Send(kAdminLogin, Text32(text));
    // Each round looks through all messages received so far, then pumps for 20 ms. When the time
    // runs out the result is empty, which equals neither kLoggedIn nor kFailed, so the caller's
    // check fails.
    for (int waited = 0; waited <= kE2eTimeoutMs; waited += 20) {
        for (const BotMessage& line : bot->All(kClientMessage)) {
            std::string said = ChatLineText(line);
            if (said.rfind("*> ", 0) == 0) {
                return said;
            }
        }
        bot->Pump(20);
    }
    return "";
}

// The welcome begins with the joined player's key, the same value that chat relays and explosions
// carry to tell whose they are.
uint32_t KeyOf(const BotMessage& welcome) {
    return PayloadReader(welcome.payload).U32();
}

TEST(ChatE2eTest, ALineDeclaredAs600BytesReachesEveryoneAs511) {
    ChatServer server;
    ASSERT_TRUE(server.Started()) << server.Process().Output();
    Bot sender;
    Bot listener;
    std::optional<BotMessage> welcome = JoinAs(&sender, &server, "Sender");
    ASSERT_TRUE(welcome.has_value());
    ASSERT_TRUE(JoinAs(&listener, &server, "Listener").has_value());
    sender.Send(kChat, Text16(std::string(600, 'x'), 600));
    // The sender gets its own line back too, and both bots must see the sender's key in it, not
    // their own.
    for (Bot* bot : {&sender, &listener}) {
        std::optional<BotMessage> relay = bot->WaitFor(kChatRelay, kE2eTimeoutMs);
        ASSERT_TRUE(relay.has_value());
        ChatLine line = ReadChatLine(relay->payload);
        EXPECT_EQ(line.key, KeyOf(*welcome));
        EXPECT_EQ(line.text, std::string(511, 'x'));
    }
}

TEST(ChatE2eTest, ALineThePluginRefusesGoesNowhere) {
    ChatServer server;
    ASSERT_TRUE(server.Started()) << server.Process().Output();
    Bot sender;
    Bot listener;
    ASSERT_TRUE(JoinAs(&sender, &server, "Sender").has_value());
    ASSERT_TRUE(JoinAs(&listener, &server, "Listener").has_value());
    listener.ClearMessages();
    sender.Send(kChat, Text16("deny this", 9));
    sender.Send(kChat, Text16("let in!", 7));
    // The refused line was sent first, yet the first relay to arrive must be the second line. The
    // extra 200 ms below then give a late relay time to show up.
    std::optional<BotMessage> relay = listener.WaitFor(kChatRelay, kE2eTimeoutMs);
    ASSERT_TRUE(relay.has_value());
    EXPECT_EQ(ReadChatLine(relay->payload).text, "let in!");
    listener.Collect(200);
    EXPECT_EQ(listener.Count(kChatRelay), 1);
    std::string events = server.Process().ReadFile("events.txt");
    // The plugin records a line before it refuses it, so this entry shows that the line did reach
    // the plugin. Player 0 is the sender, who joined first, and 9 is the text's length.
    EXPECT_NE(events.find("chat|0|9|deny this\n"), std::string::npos) << events;
}

TEST(ChatE2eTest, TheScoreListHas9BytesPerPlayerAnd13WithAddressesForAnAdmin) {
    ChatServer server("open sesame");
    ASSERT_TRUE(server.Started()) << server.Process().Output();
    Bot asker;
    Bot other;
    ASSERT_TRUE(JoinAs(&asker, &server, "Asker").has_value());
    ASSERT_TRUE(JoinAs(&other, &server, "Other").has_value());
    // The plain list has to come first, because the second round logs the same bot in.
    for (bool admin : {false, true}) {
        if (admin) {
            ASSERT_EQ(LoginAnswer(&asker, "open sesame"), kLoggedIn);
        }
        asker.ClearMessages();
        asker.Send(kScoreListRequest);
        std::optional<BotMessage> list = asker.WaitFor(kScoreList, kE2eTimeoutMs);
        ASSERT_TRUE(list.has_value());
        // A player takes 1 byte of id, 4 of score and 4 of ping, and an admin also gets 4 of
        // address. After the two leading bytes, two players make 20 bytes in all, or 28 for an
        // admin.
        const size_t perPlayer = admin ? 13 : 9;
        ASSERT_EQ(list->payload.size(), 2 + 2 * perPlayer);
        PayloadReader reader(list->payload);
        EXPECT_EQ(reader.U8(), 2);
        EXPECT_EQ(reader.U8(), admin ? 1 : 0);
        for (uint8_t id : {0, 1}) {
            EXPECT_EQ(reader.U8(), id);
            EXPECT_EQ(reader.U32(), 0u);     // score
            EXPECT_LT(reader.U32(), 1000u);  // ping of a connection on this machine
            if (admin) {
                // 127.0.0.1 as the network holds it, its last octet first.
                EXPECT_EQ(reader.Raw(4), (Bytes{1, 0, 0, 127}));
            }
        }
    }
}

TEST(ChatE2eTest, AdminLoginRightWrongAndEmptySetting) {
    struct LoginCase {
        const char* szSetting;
        const char* szText;
        const std::string& line;
    };
    // The second case differs from the setting in one capital letter only. In the third, an empty
    // login must not match a password that isn't set.
    const LoginCase cases[] = {
        {"open sesame", "open sesame", kLoggedIn},
        {"open sesame", "open Sesame", kFailed},
        {"", "", kFailed},
    };
    for (const LoginCase& c : cases) {
        // A new server for each case keeps one case's failure from counting towards the refusal in
        // another.
        ChatServer server(c.szSetting);
        ASSERT_TRUE(server.Started()) << server.Process().Output();
        Bot bot;
        ASSERT_TRUE(JoinAs(&bot, &server, "Admin").has_value());
        EXPECT_EQ(LoginAnswer(&bot, c.szText), c.line) << c.szSetting << " / " << c.szText;
        // The case holds a reference to the constant, so comparing addresses is enough to tell
        // which cases expect a failure.
        if (&c.line == &kFailed) {
            EXPECT_TRUE(
                server.WaitForLine("Admin login failed for player 'Admin' (0) from 127.0.0.1."));
            std::string log = server.Process().ReadLog();
            // The text that was tried must not appear in the log. Empty text is exempt, because a
            // search for it succeeds in any string.
            EXPECT_TRUE(c.szText[0] == '\0' || log.find(c.szText) == std::string::npos) << log;
        }
    }
}

// The refusal lasts a minute of the server's own clock, so this test waits
// for it in real time.
TEST(ChatE2eTest, FiveFailuresRefuseTheAddressForAMinute) {
    ChatServer server("open sesame");
    ASSERT_TRUE(server.Started()) << server.Process().Output();
    Bot guesser;
    ASSERT_TRUE(JoinAs(&guesser, &server, "Guesser").has_value());
    // Each answer is awaited before the next try. The tries run from "guess0" to "guess4" and
    // share the word searched for in the log at the end; the player name there has a capital G, so
    // it doesn't match.
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(LoginAnswer(&guesser, "guess" + std::to_string(i)), kFailed) << i;
    }
    EXPECT_TRUE(
        server.WaitForLine("Admin logins from player 'Guesser' (0) at 127.0.0.1 are "
                           "refused for 60 seconds after 5 failures."));
    // Taken after the server has logged the refusal, so its minute is already running and 60.5
    // seconds from here lie past its end.
    auto refusedAt = std::chrono::steady_clock::now();
    // The right password now gets the same line as a wrong one, so the answer doesn't reveal that
    // it was right.
    EXPECT_EQ(LoginAnswer(&guesser, "open sesame"), kFailed);
    // Another connection from the same address is refused too.
    Bot again;
    ASSERT_TRUE(JoinAs(&again, &server, "Again").has_value());
    EXPECT_EQ(LoginAnswer(&again, "open sesame"), kFailed);
    std::this_thread::sleep_until(refusedAt + std::chrono::milliseconds(60500));
    EXPECT_EQ(LoginAnswer(&again, "open sesame"), kLoggedIn);
    EXPECT_EQ(server.Process().ReadLog().find("guess"), std::string::npos);
}

// Spawns the joined bot as the game would: spawn request, grant, spawn;
// done once the server has placed it at its class position.
bool Spawn(Bot* bot) {
    bot->Send(kSpawnRequest);
    if (!bot->WaitFor(kForceSpawn, kE2eTimeoutMs)) {
        return false;
    }
    // Cleared so that a position received before the spawn can't satisfy the wait below.
    bot->ClearMessages();
    bot->Send(kSpawnDone);
    return bot->WaitFor(kPlayerPosition, kE2eTimeoutMs).has_value();
}

// The plugin compares the text with its leading slash. A command it doesn't know is recorded but
// does nothing, so callers wait for the effect of theirs.
void Command(Bot* bot, const std::string& text) {
    bot->Send(kCommand, Text16(text));
}

// The index of the first message with the id at or after from; -1 if none.
int IndexOf(const Bot& bot, int id, size_t from = 0) {
    for (size_t i = from; i < bot.Messages().size(); ++i) {
        if (bot.Messages()[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TEST(ChatE2eTest, AHealthPickupRaisesHealthThenHidesAndRespawns) {
    ChatServer server;
    ASSERT_TRUE(server.Started()) << server.Process().Output();
    Bot bot;
    ASSERT_TRUE(JoinAs(&bot, &server, "Picker").has_value());
    ASSERT_TRUE(Spawn(&bot));
    // Lowered first, since a gain would not show at full health.
    Command(&bot, "/health 50");
    ASSERT_TRUE(bot.WaitFor(kHealth, kE2eTimeoutMs).has_value());
    bot.ClearMessages();
    // Model 366, quantity 100, back after 1500 ms. The plugin creates it at the bot's own
    // position.
    Command(&bot, "/pickup 366 100 1500");
    std::optional<BotMessage> create = bot.WaitFor(kPickupCreate, kE2eTimeoutMs);
    ASSERT_TRUE(create.has_value());
    PayloadReader reader(create->payload);
    uint32_t key = reader.U32();
    EXPECT_EQ(reader.U16(), 366);
    // Only what the pickup attempt causes is left in the list, so the indices below give the order
    // of its effects.
    bot.ClearMessages();
    Bytes attempt;
    PutU32(&attempt, key);
    bot.Send(kPickupAttempt, attempt);
    ASSERT_TRUE(bot.WaitFor(kPickupAlpha, kE2eTimeoutMs).has_value());
    auto hidden = std::chrono::steady_clock::now();
    // The health first, then the new key and the pickup hidden under it.
    int health = IndexOf(bot, kHealth);
    int refresh = IndexOf(bot, kPickupRefresh);
    int alpha = IndexOf(bot, kPickupAlpha);
    // Together with the two order checks below, this also shows that all three messages were
    // found, as a missing one has index -1.
    ASSERT_GE(health, 0);
    PayloadReader healthReader(bot.Messages()[health].payload);
    healthReader.U32();                 // the sequence number
    EXPECT_EQ(healthReader.U8(), 100);  // 50 + 100, at most 100
    EXPECT_LT(health, refresh);
    EXPECT_LT(refresh, alpha);
    uint32_t fresh = PayloadReader(bot.Messages()[refresh].payload).U32();
    EXPECT_NE(fresh, key);
    // The new key keeps the low 11 bits of the old one and differs somewhere above them.
    EXPECT_EQ(fresh & 0x7FF, key & 0x7FF);
    // The payload is the key and one alpha byte: 0 hides the pickup and 255 shows it.
    Bytes hiddenAlpha;
    PutU32(&hiddenAlpha, fresh);
    hiddenAlpha.push_back(0);
    EXPECT_EQ(bot.Messages()[alpha].payload, hiddenAlpha);
    // Shown again under the same key once the respawn time has passed.
    std::optional<BotMessage> shown;
    // The search starts just past the hiding message, which has the same id and would otherwise be
    // found again.
    for (int waited = 0; waited < kE2eTimeoutMs && !shown; waited += 50) {
        bot.Pump(50);
        int next = IndexOf(bot, kPickupAlpha, static_cast<size_t>(alpha) + 1);
        if (next >= 0) {
            shown = bot.Messages()[next];
        }
    }
    ASSERT_TRUE(shown.has_value());
    // The time was taken when the hiding message arrived, a little after the server began to
    // count, so 50 ms of the 1500 are allowed for.
    EXPECT_GE(std::chrono::steady_clock::now() - hidden, std::chrono::milliseconds(1450));
    Bytes shownAlpha;
    PutU32(&shownAlpha, fresh);
    shownAlpha.push_back(255);
    EXPECT_EQ(shown->payload, shownAlpha);
    std::string events = server.Process().ReadFile("events.txt");
    // Searched for as one piece, so the attempt must be followed directly by the pick, both for
    // pickup 0 and player 0.
    EXPECT_NE(events.find("attempt|0|0|\npicked|0|0|\n"), std::string::npos) << events;
}

TEST(ChatE2eTest, ExplosionsAndSoundsReachTheSpawnedPlayersNearby) {
    ChatServer server;
    ASSERT_TRUE(server.Started()) << server.Process().Output();
    Bot thrower;
    Bot watcher;
    Bot unspawned;
    std::optional<BotMessage> welcome = JoinAs(&thrower, &server, "Thrower");
    ASSERT_TRUE(welcome.has_value());
    ASSERT_TRUE(JoinAs(&watcher, &server, "Watcher").has_value());
    // This bot joins but never spawns, which is the only difference that keeps the two effects
    // from it.
    ASSERT_TRUE(JoinAs(&unspawned, &server, "Unspawned").has_value());
    ASSERT_TRUE(Spawn(&thrower));
    ASSERT_TRUE(Spawn(&watcher));
    // Both stand at the default class position.
    Command(&thrower, "/explode -650 760 12");
    Command(&thrower, "/sound 1150 -650 760 12");
    for (Bot* bot : {&thrower, &watcher}) {
        std::optional<BotMessage> explosion = bot->WaitFor(kExplosion, kE2eTimeoutMs);
        ASSERT_TRUE(explosion.has_value());
        // Type 2, the position as three floats, the thrower's key, then a zero byte and a zero
        // 16-bit value: 20 bytes in all.
        Bytes expected = {2};
        PutF32(&expected, -650.0f);
        PutF32(&expected, 760.0f);
        PutF32(&expected, 12.0f);
        PutU32(&expected, KeyOf(*welcome));
        expected.push_back(0);
        PutU16(&expected, 0);
        EXPECT_EQ(explosion->payload, expected);
        std::optional<BotMessage> sound = bot->WaitFor(kSound, kE2eTimeoutMs);
        ASSERT_TRUE(sound.has_value());
        // Only the sound's number is compared, not its position.
        EXPECT_EQ(PayloadReader(sound->payload).U16(), 1150);
    }
    // Both other bots have their messages by now, so 200 ms more are enough of a wait for a stray
    // one.
    unspawned.Collect(200);
    EXPECT_EQ(unspawned.Count(kExplosion), 0);
    EXPECT_EQ(unspawned.Count(kSound), 0);
}

}  // namespace
