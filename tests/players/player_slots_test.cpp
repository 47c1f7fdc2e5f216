// The player slots of the plugin function table on an in-process server: each
// setter's message byte for byte as a joined bot receives it, with the getter
// that reads the value back; the value every slot answers for a player that
// does not exist; a player being deleted; and the values that once went wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "server/net/network.h"
#include "server/plugins/plugin_manager.h"
#include "tests/core/new_server.h"
#include "tests/net/send_recorder.h"
#include "tests/players/player_server.h"

namespace {

constexpr int kSpectateTarget = 176;
constexpr int kKickNotice = 178;
constexpr int kHealth = 179;
constexpr int kWeapon = 191;
constexpr int kRedirect = 256;
constexpr int kQuietMs = 100;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const int32_t kMaxInt = std::numeric_limits<int32_t>::max();
const int32_t kMinInt = std::numeric_limits<int32_t>::min();

// Asks CurrentSlots for the table at each use and dereferences it unchecked, so it may be called
// only while a table exists. In these tests the fixture's m_Server, with its hook plugin, provides
// for that.
PluginFunctionTable& Slots() {
    return *CurrentSlots();
}

// A vec3 on the wire: one reversed block, z first.
void PutVec3(Bytes* out, float x, float y, float z) {
    PutF32(out, z);
    PutF32(out, y);
    PutF32(out, x);
}

// One setter called through its slot: the message the player receives and
// what the getter answers afterwards.
struct SetterCase {
    // Printed with a failed expectation in Run, since the cases share the same lines there. It
    // also states the rule that the case is about.
    const char* label;
    // The setter call itself. Run expects it to answer 1 and starts it with the bot's messages
    // cleared.
    std::function<int32_t()> call;
    // Message id that Run waits for on the bot; one call must produce exactly one message with it.
    int id;
    std::function<Bytes()> payload;  // evaluated after the call, in table order
    std::function<void()> check;
};

// Gives each test its own server with one joined bot. That bot is the first to join, so its player
// has ID 0, which the log line in the kick test spells out. The tests rely on ids such as 7, 42,
// 55 and 77 staying free.
class PlayerSlotsTest : public testing::Test {
protected:
    void SetUp() override {
        m_pPlayer = m_Server.Join(&m_Bot, "Slotted");
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // m_pPlayer and m_nId without checking them again.
        ASSERT_NE(m_pPlayer, nullptr);
        m_nId = m_pPlayer->GetId();
    }

    // The sequence number the next sequenced message must carry.
    Bytes Sequenced() {
        Bytes out;
        // Each call uses up a number, so it must run exactly once per sequenced message and in
        // sending order. Health, armour and weapon messages share one count: in the setter table
        // the three health cases take 1 to 3, armour takes 4 and the first weapon case takes 5.
        PutU32(&out, m_nNextSequence++);
        return out;
    }
    Bytes IdAnd(std::initializer_list<uint8_t> bytes) {
        // Byte by byte: g++ 12 warns falsely about a vector insert of a short
        // initializer list at -O3.
        Bytes out;
        out.reserve(1 + bytes.size());
        // These messages name the player by its slot in one byte, unlike the score message, which
        // carries the four-byte key.
        out.push_back(static_cast<uint8_t>(m_nId));
        for (uint8_t b : bytes) {
            out.push_back(b);
        }
        return out;
    }
    // The option word comes first as 16 bits, then the extra flags as one byte. The word builds up
    // from case to case: 0x1063 at the start, 0x1067 with 0x0004 set, 0x1027 with 0x0040 cleared,
    // 0x1127 with 0x0100 set and 0x11A7 with 0x0080 set. The extra byte stays 5, the low byte of
    // 0x105.
    Bytes Flags(uint16_t word, uint8_t extra) {
        Bytes out;
        PutU16(&out, word);
        out.push_back(extra);
        return out;
    }

    // Plays the cases in table order on the same player, so a case starts from what the ones
    // before it left behind. The ASSERT leaves this function when a message doesn't arrive. Going
    // on would make little sense, as the payload lambda would not have run and the sequence count
    // would be off for the later cases.
    void Run(const std::vector<SetterCase>& cases) {
        for (const SetterCase& c : cases) {
            // Several cases in a row use the same id, so without this the wait below would be
            // satisfied by the previous case's message and the count would be too high.
            m_Bot.ClearMessages();
            EXPECT_EQ(c.call(), 1) << c.label;
            ASSERT_TRUE(m_Server.FramesUntil(&m_Bot, c.id)) << c.label;
            // The payload is built here, after the call, and once: Sequenced advances its counter
            // and the score case reads the player's key at this moment.
            EXPECT_EQ(m_Bot.All(c.id)[0].payload, c.payload()) << c.label;
            // Catches a setter that sends its message twice, which the comparison of the first one
            // would miss.
            EXPECT_EQ(m_Bot.Count(c.id), 1) << c.label;
            c.check();
        }
    }

    PlayerServer m_Server;
    Bot m_Bot;
    CPlayer* m_pPlayer = nullptr;
    int32_t m_nId = 0;
    // Joining uses up no sequence number, so the first health message of a test carries 1. A test
    // that sends sequenced messages without calling Sequenced leaves this behind the server's
    // count.
    uint32_t m_nNextSequence = 1;
};

// The cases build on each other. Money given is added to the -1234 of the case before, the rounds
// given are added to the 0 left by the negative amount, and the option bits change one word step
// by step. Moving, adding or removing a case therefore changes the numbers that later ones expect,
// the sequence numbers included.
TEST_F(PlayerSlotsTest, SettersSendTheirMessageAndGettersAnswerWhatTheyStored) {
    const int32_t id = m_nId;
    // The table holds lambdas, so building it calls no slot; the work starts in Run. The calls and
    // most checks capture a copy of the id, while payloads that need the fixture's counter, key or
    // id reach it through the [&] capture.
    std::vector<SetterCase> cases = {
        {"health 99.9", [=] { return Slots().SetPlayerHealth(id, 99.9f); }, kHealth,
         [&] {
             Bytes b = Sequenced();
             // The fraction is cut off, not rounded: 99.9 goes out as 99, and the getter answers
             // 99.0 as well, because the byte is what is stored.
             b.push_back(99);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerHealth(id), 99.0f); }},
        {"health 300 keeps the low byte", [=] { return Slots().SetPlayerHealth(id, 300.0f); },
         kHealth,
         [&] {
             Bytes b = Sequenced();
             // 300 is 0x12C and its low byte 0x2C is 44. Health wraps instead of stopping at 255,
             // in contrast to alpha further down.
             b.push_back(44);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerHealth(id), 44.0f); }},
        {"health -1", [=] { return Slots().SetPlayerHealth(id, -1.0f); }, kHealth,
         [&] {
             Bytes b = Sequenced();
             // -1 has 0xFF as its low byte, so a negative health turns into the largest one.
             b.push_back(255);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerHealth(id), 255.0f); }},
        {"armour 50.5", [=] { return Slots().SetPlayerArmour(id, 50.5f); }, 180,
         [&] {
             Bytes b = Sequenced();
             // Armour follows the same rule as health, 50.5 becoming 50, and continues the same
             // sequence count.
             b.push_back(50);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerArmour(id), 50.0f); }},
        {"money", [=] { return Slots().SetPlayerMoney(id, -1234); }, 183,
         [] {
             Bytes b;
             // A negative total travels as its 32-bit two's complement, here 0xFFFFFB2E.
             PutU32(&b, static_cast<uint32_t>(-1234));
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerMoney(id), -1234); }},
        {"money given", [=] { return Slots().GivePlayerMoney(id, 2000); }, 183,
         [] {
             Bytes b;
             // The message carries the new total and not the amount given: -1234 + 2000 = 766. It
             // has the same id as the one for setting money.
             PutU32(&b, 766);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerMoney(id), 766); }},
        {"score to every connection", [=] { return Slots().SetPlayerScore(id, 77); }, 165,
         [&] {
             Bytes b;
             // The message reaches other connections too, so it has to say whose score it is, and
             // does so with the key.
             PutU32(&b, m_pPlayer->GetKey());
             PutU32(&b, 77);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerScore(id), 77); }},
        {"position, clamped", [=] { return Slots().SetPlayerPosition(id, 5000.0f, 1.0f, 2.0f); },
         184,
         [] {
             Bytes b;
             // 5000 is cut to the upper limit of 1550 for x, while y and z lie within their limits
             // and pass unchanged. The getter below answers the clamped value, so server and
             // client agree.
             PutVec3(&b, 1550.0f, 1.0f, 2.0f);
             return b;
         },
         [=] {
             float x = 0, y = 0, z = 0;
             EXPECT_EQ(Slots().GetPlayerPosition(id, &x, &y, &z), 1);
             EXPECT_EQ(x, 1550.0f);
             EXPECT_EQ(y, 1.0f);
             EXPECT_EQ(z, 2.0f);
             // The bot has joined but not gone through the spawn exchange, yet after being placed
             // its player counts as on foot.
             EXPECT_EQ(Slots().GetPlayerState(id), PLAYER_STATE_ON_FOOT);
         }},
        {"speed", [=] { return Slots().SetPlayerSpeed(id, 1.0f, 2.0f, 3.0f); }, 185,
         [] {
             Bytes b;
             PutVec3(&b, 1.0f, 2.0f, 3.0f);
             return b;
         },
         [] {}},
        {"speed added", [=] { return Slots().AddPlayerSpeed(id, 1.0f, 1.0f, 0.5f); }, 186,
         [] {
             Bytes b;
             // Only the addition travels, unlike given money, where the total does. The stored
             // speed is the sum: (1, 2, 3) from the case before plus (1, 1, 0.5) gives (2, 3,
             // 3.5).
             PutVec3(&b, 1.0f, 1.0f, 0.5f);
             return b;
         },
         [=] {
             float x = 0, z = 0;
             // The null pointer for y checks that a caller may leave out a component it doesn't
             // need.
             EXPECT_EQ(Slots().GetPlayerSpeed(id, &x, nullptr, &z), 1);
             EXPECT_EQ(x, 2.0f);
             EXPECT_EQ(z, 3.5f);
         }},
        {"heading", [=] { return Slots().SetPlayerHeading(id, 45.0f); }, 187,
         [] {
             Bytes b;
             PutF32(&b, 45.0f);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerHeading(id), 45.0f); }},
        {"level keeps the low byte", [=] { return Slots().SetPlayerLevel(id, 258); }, 188,
         [] { return Bytes{2}; }, [=] { EXPECT_EQ(Slots().GetPlayerLevel(id), 2); }},
        {"weapon with too many rounds", [=] { return Slots().SetPlayerWeapon(id, 22, 60000); },
         kWeapon,
         [&] {
             // After the sequence number come the weapon in one byte, the rounds in 16 bits and a
             // closing byte that is 1 in the three weapon cases, set or given.
             Bytes b = Sequenced();
             b.push_back(22);
             // 60000 would fit into 16 bits, so 50000 is a limit of its own and not the effect of
             // a cast.
             PutU16(&b, 50000);
             b.push_back(1);
             return b;
         },
         [=] {
             // Weapon 22 belongs to slot 5; the slot follows from the weapon, and the caller
             // doesn't pass one.
             EXPECT_EQ(Slots().GetPlayerWeaponAtSlot(id, 5), 22);
             EXPECT_EQ(Slots().GetPlayerAmmoAtSlot(id, 5), 50000);
         }},
        // A negative amount once became 65536 plus the amount.
        {"weapon with negative rounds", [=] { return Slots().SetPlayerWeapon(id, 22, -40000); },
         kWeapon,
         [&] {
             Bytes b = Sequenced();
             b.push_back(22);
             // The amount stops at 0. Cut to 16 bits, -40000 would be 25536 rounds.
             PutU16(&b, 0);
             b.push_back(1);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerAmmoAtSlot(id, 5), 0); }},
        {"weapon given adds rounds", [=] { return Slots().GivePlayerWeapon(id, 22, 120); }, kWeapon,
         [&] {
             Bytes b = Sequenced();
             b.push_back(22);
             // The case before left the same weapon with 0 rounds, so the sum is 0 + 120.
             PutU16(&b, 120);
             b.push_back(1);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerAmmoAtSlot(id, 5), 120); }},
        {"weapon slot", [=] { return Slots().SetPlayerWeaponSlot(id, 5); }, 190,
         [] { return Bytes{5}; },
         [=] {
             // Choosing the slot makes its weapon the current one, so the getters without a slot
             // argument now answer weapon 22 and its 120 rounds.
             EXPECT_EQ(Slots().GetPlayerWeaponSlot(id), 5);
             EXPECT_EQ(Slots().GetPlayerWeapon(id), 22);
             EXPECT_EQ(Slots().GetPlayerWeaponAmmo(id), 120);
         }},
        {"weapon removed", [=] { return Slots().RemovePlayerWeapon(id, 22); }, 192,
         [&] {
             Bytes b = Sequenced();
             b.push_back(22);
             return b;
         },
         [=] {
             // The weapon removed was the one in hand, so besides emptying slot 5 the removal
             // takes the current slot back to 0.
             EXPECT_EQ(Slots().GetPlayerWeaponAtSlot(id, 5), 0);
             EXPECT_EQ(Slots().GetPlayerWeaponSlot(id), 0);
         }},
        {"all weapons removed", [=] { return Slots().RemoveAllPlayerWeapons(id); }, 189,
         [&] { return Sequenced(); }, [] {}},
        {"colour keeps 24 bits, to every connection",
         [=] { return Slots().SetPlayerColour(id, 0x12345678); }, 160,
         [&] {
             Bytes b = {static_cast<uint8_t>(m_nId)};
             // The top byte 0x12 is dropped and the rest still travels as 32 bits, with a zero on
             // top.
             PutU32(&b, 0x345678);
             return b;
         },
         [=] { EXPECT_EQ(Slots().GetPlayerColour(id), 0x345678u); }},
        {"alpha and fade clamped", [=] { return Slots().SetPlayerAlpha(id, 300, -5); }, 161,
         [&] {
             // Alpha 300 stops at 255 and the fade of -5 at 0. The fade takes the last two bytes.
             return IdAnd({255, 0, 0});
         },
         [=] { EXPECT_EQ(Slots().GetPlayerAlpha(id), 255); }},
        {"class byte 0 to 159", [=] { return Slots().SetPlayerClassByte0(id, 0x1AB); }, 159,
         [&] { return IdAnd({0xAB}); }, [=] { EXPECT_EQ(Slots().GetPlayerClassByte0(id), 0xAB); }},
        {"class byte 1 to 158", [=] { return Slots().SetPlayerClassByte1(id, 7); }, 158,
         [&] { return IdAnd({7}); }, [=] { EXPECT_EQ(Slots().GetPlayerClassByte1(id), 7); }},
        {"camera: the position clamped, the point looked at not",
         [=] { return Slots().SetPlayerCamera(id, 5000.0f, 0.0f, 0.0f, 9000.0f, 0.0f, 0.0f); }, 194,
         [] {
             Bytes b;
             // The camera's own position obeys the same limit of 1550 as a player's. The point
             // looked at follows as a second block and keeps its 9000.
             PutVec3(&b, 1550.0f, 0.0f, 0.0f);
             PutVec3(&b, 9000.0f, 0.0f, 0.0f);
             return b;
         },
         [=] { EXPECT_EQ(Slots().IsPlayerCameraLocked(id), 1); }},
        {"camera restored", [=] { return Slots().RestorePlayerCamera(id); }, 195,
         [] { return Bytes(); }, [=] { EXPECT_EQ(Slots().IsPlayerCameraLocked(id), 0); }},
        {"extra flags with the option word", [=] { return Slots().SetPlayerExtraFlags(id, 0x105); },
         193, [&] { return Flags(0x1063, 0x05); },
         [=] { EXPECT_EQ(Slots().GetPlayerExtraFlags(id), 5); }},
        {"option bit 0x0004", [=] { return Slots().SetPlayerFlag0004(id, 1); }, 193,
         [&] { return Flags(0x1067, 0x05); }, [=] { EXPECT_EQ(Slots().GetPlayerFlag0004(id), 1); }},
        {"option bit 0x0040 off", [=] { return Slots().SetPlayerFlag0040(id, 0); }, 193,
         [&] { return Flags(0x1027, 0x05); }, [=] { EXPECT_EQ(Slots().GetPlayerFlag0040(id), 0); }},
        // Negated: off sets the bit.
        {"option bit 0x0100 negated", [=] { return Slots().SetPlayerFlag0100(id, 0); }, 193,
         [&] { return Flags(0x1127, 0x05); }, [=] { EXPECT_EQ(Slots().GetPlayerFlag0100(id), 0); }},
        // Both slots of bit 0x0080 speak of the bit itself.
        {"option bit 0x0080", [=] { return Slots().SetPlayerFlag0080(id, 1); }, 193,
         [&] { return Flags(0x11A7, 0x05); }, [=] { EXPECT_EQ(Slots().GetPlayerFlag0080(id), 1); }},
    };
    Run(cases);
}

TEST_F(PlayerSlotsTest, OptionBitsThatAlreadyHaveTheValueSendNothing) {
    // The recorder watches the sends at the server's network, so silence can be checked straight
    // after the calls, without running frames or waiting on the bot.
    SendRecorder recorder(g_pTestServer->GetNetwork());
    // The word of a joined player starts as 0x1063, which has 0x0040 set already, so switching it
    // on changes nothing. The setter answers 1 all the same: the answer tells that the player
    // exists, not that something changed.
    EXPECT_EQ(Slots().SetPlayerFlag0040(m_nId, 1), 1);
    EXPECT_EQ(Slots().SetPlayerFlag0100(m_nId, 1), 1);  // the bit is clear already
    EXPECT_EQ(Slots().SetPlayerFlag0080(m_nId, 0), 1);
    EXPECT_TRUE(recorder.Sent().empty());
    // Both bits are clear here, yet the two getters differ: the one for 0x0100 is negated and
    // answers 1, while the one for 0x0080 answers the bit itself, 0.
    EXPECT_EQ(Slots().GetPlayerFlag0100(m_nId), 1);
    EXPECT_EQ(Slots().GetPlayerFlag0080(m_nId), 0);
    EXPECT_EQ(Slots().GetPlayerFlag1000(m_nId), 1);
}

TEST_F(PlayerSlotsTest, AWorldChangeSendsNoMessageOfItsOwn) {
    struct WorldCase {
        // The value as a plugin passes it, which may be negative or wider than the 16 bits kept.
        int32_t world;
        // Values below 1 become 1, others keep their low 16 bits, and a result of 0 becomes 1 too.
        // So -5 gives 1 and not 65531, 70000 gives 70000 - 65536 = 4464, and 65536, whose low bits
        // are 0, gives 1.
        int32_t stored;
    };
    // 65536 once stored world 0, which every player sees as everyone's.
    const WorldCase cases[] = {{5, 5}, {0, 1}, {-5, 1}, {65536, 1}, {70000, 4464}, {65535, 65535}};
    for (const WorldCase& c : cases) {
        // A new recorder per case, so that a message sent is reported with the world that caused
        // it.
        SendRecorder recorder(g_pTestServer->GetNetwork());
        EXPECT_EQ(Slots().SetPlayerWorld(m_nId, c.world), 1);
        EXPECT_EQ(Slots().GetPlayerWorld(m_nId), c.stored) << c.world;
        EXPECT_TRUE(recorder.Sent().empty()) << c.world;
    }
    // The second world is cut to 16 bits as well: 0x10009 becomes 9.
    EXPECT_EQ(Slots().SetPlayerSecondaryWorld(m_nId, 0x10009), 1);
    EXPECT_EQ(Slots().GetPlayerSecondaryWorld(m_nId), 9);
    // The player sees its second world 9, its own world, which is 65535 since the last case of the
    // loop, and its private world, 10000 plus its id. World 8 is none of these and stays hidden.
    EXPECT_EQ(Slots().CanPlayerSeeWorld(m_nId, 9), 1);
    EXPECT_EQ(Slots().CanPlayerSeeWorld(m_nId, 65535), 1);
    EXPECT_EQ(Slots().CanPlayerSeeWorld(m_nId, 10000 + m_nId), 1);
    EXPECT_EQ(Slots().GetPlayerPrivateWorld(m_nId), 10000 + m_nId);
    EXPECT_EQ(Slots().CanPlayerSeeWorld(m_nId, 8), 0);
}

TEST_F(PlayerSlotsTest, SpectatingSendsTheTargetsKeyAndRaisesItsEvent) {
    Bot otherBot;
    CPlayer* other = m_Server.Join(&otherBot, "Target");
    ASSERT_NE(other, nullptr);
    // Joining the second bot caused messages and hook calls of its own. Both records are emptied
    // so that the first entry and the count of 1 below belong to the spectate call.
    m_Bot.ClearMessages();
    g_HookCalls.clear();
    EXPECT_EQ(Slots().SetPlayerSpectateTarget(m_nId, other->GetId()), 1);
    ASSERT_TRUE(m_Server.FramesUntil(&m_Bot, kSpectateTarget));
    Bytes key;
    PutU32(&key, other->GetKey());
    // The plugin passes a slot id but the client gets the key.
    EXPECT_EQ(m_Bot.All(kSpectateTarget)[0].payload, key);
    ASSERT_EQ(CallsOf(kEventSpectate).size(), 1u);
    // The event's second argument is the target; the first is the spectator, which the handler in
    // the next test uses for its kick.
    EXPECT_EQ(CallsOf(kEventSpectate)[0].b, other->GetId());
    EXPECT_EQ(Slots().GetPlayerSpectateTarget(m_nId), other->GetId());

    // A free id names nobody: spectating stops.
    m_Bot.ClearMessages();
    // The slot accepts an id without a player and still answers 1. The client is told 0xFFFFFFFF
    // in place of a key, and the getter answers -1.
    EXPECT_EQ(Slots().SetPlayerSpectateTarget(m_nId, 77), 1);
    ASSERT_TRUE(m_Server.FramesUntil(&m_Bot, kSpectateTarget));
    EXPECT_EQ(m_Bot.All(kSpectateTarget)[0].payload, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Slots().GetPlayerSpectateTarget(m_nId), -1);
}

// A game mode that kicks the spectator in the event: the player is gone once
// the event returns, and nothing is sent to it.
TEST_F(PlayerSlotsTest, ASpectatorKickedInTheSpectateEventGetsNothingMore) {
    Bot otherBot;
    CPlayer* other = m_Server.Join(&otherBot, "Target");
    ASSERT_NE(other, nullptr);
    // The handler runs inside SetPlayerSpectateTarget, so the kick happens while the slot is still
    // at work on that player. PlayerServer's destructor takes the handler out again.
    g_HookHandler = [](const HookCall& call) {
        if (call.event == kEventSpectate) {
            CurrentSlots()->KickPlayer(static_cast<int32_t>(call.a));
        }
        return 1;
    };
    // Created after both bots have joined, so it holds just what the spectate call sends.
    SendRecorder recorder(g_pTestServer->GetNetwork());
    EXPECT_EQ(Slots().SetPlayerSpectateTarget(m_nId, other->GetId()), 1);
    EXPECT_EQ(CallsOf(kEventSpectate).size(), 1u);
    EXPECT_EQ(Slots().IsPlayerConnected(m_nId), 0);
    // This holds only if the message is sent after the event and not before it, and if the slot
    // notices that the player is gone. Only the spectate message is looked for, since the kick may
    // send something of its own.
    EXPECT_TRUE(recorder.Of(kSpectateTarget).empty());
}

// A target being deleted was once taken: its id would soon name nobody, or
// the next player in its slot.
TEST_F(PlayerSlotsTest, APlayerBeingDeletedCannotBeSpectated) {
    // Put straight into slot 9 without a bot; no connection is needed, because the test reads the
    // spectator's state alone.
    CPlayer* target = m_Server.Add(9, "Leaving");
    ASSERT_NE(target, nullptr);
    // While the lock is held Delete answers false and keeps the player in its slot, which produces
    // the state in question: still found by its id, but about to go.
    target->Lock();
    ASSERT_FALSE(m_Server.Pool()->Delete(9, DISCONNECT_QUIT));
    // The doomed target is treated like a free id: the call answers 1 and the spectator ends up
    // with no target.
    EXPECT_EQ(Slots().SetPlayerSpectateTarget(m_nId, 9), 1);
    EXPECT_EQ(Slots().GetPlayerSpectateTarget(m_nId), -1);
    // Lets go of the last hold on the player, so its postponed deletion can finish before the
    // server is destroyed.
    target->Release();
}

TEST_F(PlayerSlotsTest, TheRedirectCarriesEachTextWithItsOwnLengthAndLogsNoPassword) {
    m_Bot.ClearMessages();
    EXPECT_EQ(
        Slots().RedirectPlayerToServer(m_nId, "127.0.0.1", 70000, "Nick", "sp", "user-secret"), 1);
    ASSERT_TRUE(m_Server.FramesUntil(&m_Bot, kRedirect));
    Bytes expected;
    PutText8(&expected, "127.0.0.1");
    // The port is cut to 16 bits, so 70000 travels as 4464.
    PutU16(&expected, 70000 & 0xFFFF);
    PutText8(&expected, "Nick");
    PutText8(&expected, "sp");
    PutText8(&expected, "user-secret");
    EXPECT_EQ(m_Bot.All(kRedirect)[0].payload, expected);
    // Null texts travel as empty ones; a null address sends nothing.
    m_Bot.ClearMessages();
    // Here -1 addresses every player, and the bot, being the only connection, shows that the
    // message goes out.
    EXPECT_EQ(Slots().RedirectPlayerToServer(-1, "10.0.0.1", 1, nullptr, nullptr, nullptr), 1);
    ASSERT_TRUE(m_Server.FramesUntil(&m_Bot, kRedirect));
    // One length byte and the 8 characters of the address, 2 bytes of port, and a zero length byte
    // for each of the three null texts.
    EXPECT_EQ(m_Bot.All(kRedirect)[0].payload.size(), 1u + 8 + 2 + 3);
    // Without an address there is nowhere to send the player, so the answer is 0 although the
    // player exists.
    EXPECT_EQ(Slots().RedirectPlayerToServer(m_nId, nullptr, 1, "a", "b", "c"), 0);
    // Looks for a part of the password text in the whole log, so a line with the text cut at the
    // front would be found too.
    EXPECT_EQ(m_Server.Log().find("secret"), std::string::npos);
}

TEST_F(PlayerSlotsTest, AKickSendsTheNoticeClosesAndLogs) {
    m_Bot.ClearMessages();
    EXPECT_EQ(Slots().KickPlayer(m_nId), 1);
    ASSERT_TRUE(m_Server.FramesUntil(&m_Bot, kKickNotice));
    EXPECT_EQ(m_Bot.All(kKickNotice)[0].payload, Bytes{0});
    // The notice arrives before the connection closes, so the close needs frames of its own: up to
    // 200 rounds of about 5 ms, roughly a second, before the check below fails.
    for (int i = 0; i < 200 && !m_Bot.IsClosed(); i++) {
        m_Server.RunFrames({&m_Bot}, 5);
    }
    EXPECT_TRUE(m_Bot.IsClosed());
    EXPECT_EQ(Slots().IsPlayerConnected(m_nId), 0);
    EXPECT_NE(m_Server.Log().find("Kicking player 'Slotted' at ID 0 through scripts.\n"),
              std::string::npos)
        << m_Server.Log();
    // A free id still answers 1, without a line.
    EXPECT_EQ(Slots().KickPlayer(42), 1);
    EXPECT_EQ(m_Server.Log().find("at ID 42"), std::string::npos);
}

TEST_F(PlayerSlotsTest, WeaponsThatCannotBeStoredAreNeitherStoredNorSent) {
    SendRecorder recorder(g_pTestServer->GetNetwork());
    // 278 once went out cut to 22; 35 and 99 have no slot.
    for (int32_t weapon : {278, 35, 99, -1}) {
        EXPECT_EQ(Slots().SetPlayerWeapon(m_nId, weapon, 10), 1);
        EXPECT_EQ(Slots().GivePlayerWeapon(m_nId, weapon, 10), 1);
    }
    EXPECT_TRUE(recorder.Of(kWeapon).empty());
    // The slots run from 0 to 9. Looking at all ten would also reveal a weapon stored in the wrong
    // slot.
    for (int32_t slot = 0; slot < 10; slot++) {
        EXPECT_EQ(Slots().GetPlayerWeaponAtSlot(m_nId, slot), 0);
    }
    // A slot number below the range answers 0 instead of reading outside the player's weapons; the
    // smallest integer is the extreme case.
    EXPECT_EQ(Slots().GetPlayerWeaponAtSlot(m_nId, -1), 0);
    EXPECT_EQ(Slots().GetPlayerAmmoAtSlot(m_nId, kMinInt), 0);
    // 10 is the first slot past the end. The call answers 1, since the player exists, but has no
    // effect.
    EXPECT_EQ(Slots().SetPlayerWeaponSlot(m_nId, 10), 1);
    // Covers messages with any id, so it also proves that the refused slot change was not sent.
    EXPECT_TRUE(recorder.Sent().empty());
}

TEST_F(PlayerSlotsTest, HealthAndArmourFromAnyFloatHaveADefinedByte) {
    struct Case {
        float value;
        uint8_t stored;
    };
    // The value is cut to a whole number and its low byte kept: 256.5 gives 256 and so 0, -255
    // gives 1, 511 gives 255. NaN and the infinities have no whole number and give 0. Converting a
    // float that doesn't fit the integer type is undefined in C++, so such values need a rule of
    // their own before the cast.
    const Case cases[] = {{kNaN, 0},          {kInf, 0},    {-kInf, 0},   {1e20f, 0},
                          {-1e20f, 0},        {0.9f, 0},    {-0.9f, 0},   {256.5f, 0},
                          {4294967296.0f, 0}, {-255.0f, 1}, {511.0f, 255}};
    for (const Case& c : cases) {
        EXPECT_EQ(Slots().SetPlayerHealth(m_nId, c.value), 1);
        EXPECT_EQ(Slots().GetPlayerHealth(m_nId), static_cast<float>(c.stored)) << c.value;
        // Armour gets the same values as health, so the two conversions can't drift apart
        // unnoticed.
        EXPECT_EQ(Slots().SetPlayerArmour(m_nId, c.value), 1);
        EXPECT_EQ(Slots().GetPlayerArmour(m_nId), static_cast<float>(c.stored)) << c.value;
    }
}

TEST_F(PlayerSlotsTest, GivenMoneyStopsAtTheLimits) {
    Slots().SetPlayerMoney(m_nId, kMaxInt - 5);
    // Five below the maximum plus 10 would overflow a signed 32-bit integer; the sum stops at the
    // maximum instead.
    Slots().GivePlayerMoney(m_nId, 10);
    EXPECT_EQ(Slots().GetPlayerMoney(m_nId), kMaxInt);
    Slots().SetPlayerMoney(m_nId, kMinInt + 1);
    // The same at the lower end, with the largest negative amount there is.
    Slots().GivePlayerMoney(m_nId, kMinInt);
    EXPECT_EQ(Slots().GetPlayerMoney(m_nId), kMinInt);
    // Reaching the limit leaves no trace: the next amount is added normally from there.
    Slots().GivePlayerMoney(m_nId, 100);
    EXPECT_EQ(Slots().GetPlayerMoney(m_nId), kMinInt + 100);
}

TEST_F(PlayerSlotsTest, IdentityAndTextGetters) {
    char buf[64];
    EXPECT_EQ(Slots().GetPlayerName(m_nId, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "Slotted");
    // A size of 4 leaves room for three characters and the terminator, so the name is cut, but the
    // call still counts as a success.
    EXPECT_EQ(Slots().GetPlayerName(m_nId, buf, 4), 1);
    EXPECT_STREQ(buf, "Slo");
    EXPECT_EQ(Slots().GetPlayerIP(m_nId, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "127.0.0.1");
    EXPECT_EQ(Slots().GetPlayerUniqueId(m_nId, buf, sizeof(buf)), 1);
    // The two ids are the ones the bot reported when it joined, and they must not be swapped.
    EXPECT_STREQ(buf, "bot-unique-id-1");
    EXPECT_EQ(Slots().GetPlayerUniqueId2(m_nId, buf, sizeof(buf)), 1);
    EXPECT_STREQ(buf, "bot-unique-id-2");
    // A buffer without room is left alone, for a player and for a free id.
    buf[0] = 'x';
    // The answer depends on whether the player exists and not on whether something was written: 1
    // here, 0 for the free id 55. A size of 0 or below must not put even a terminator into the
    // buffer, which the 'x' proves afterwards.
    EXPECT_EQ(Slots().GetPlayerName(m_nId, buf, 0), 1);
    EXPECT_EQ(Slots().GetPlayerName(55, buf, 0), 0);
    EXPECT_EQ(Slots().GetPlayerIP(55, buf, -3), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(Slots().GetPlayerIdFromName("Slotted"), m_nId);
    // The search compares the whole name with its case, so neither other letters nor a mere
    // beginning finds the player.
    EXPECT_EQ(Slots().GetPlayerIdFromName("slotted"), -1);
    EXPECT_EQ(Slots().GetPlayerIdFromName("Slot"), -1);
    EXPECT_EQ(Slots().GetPlayerKey(m_nId), m_pPlayer->GetKey());
    // The space is stored as an underscore, so the player has to be looked up under the changed
    // name.
    EXPECT_EQ(Slots().SetPlayerName(m_nId, "New name"), 1);
    EXPECT_EQ(Slots().GetPlayerIdFromName("New_name"), m_nId);
    // A value other than 0 counts as yes, and the getter answers 1 and not the 7 passed in.
    EXPECT_EQ(Slots().SetPlayerAdmin(m_nId, 7), 1);
    EXPECT_EQ(Slots().IsPlayerAdmin(m_nId), 1);
    EXPECT_GE(Slots().GetPlayerPing(m_nId), 0);
    // -1 stands for being in no vehicle, since 0 could be taken for a seat.
    EXPECT_EQ(Slots().GetPlayerInVehicleSlot(m_nId), -1);
    EXPECT_EQ(Slots().GetPlayerAction(m_nId), 0);
    EXPECT_EQ(Slots().GetPlayerKeys(m_nId), 0);
}

// A player that a plugin deleted while an event about it runs is still
// found: its setters do nothing and answer 1, its getters answer its state.
TEST_F(PlayerSlotsTest, APlayerBeingDeletedIgnoresSettersAndAnswersItsState) {
    // These values are set while the player is still whole. They differ from the ones the setters
    // below pass, so a setter that gets through shows up in the getters.
    Slots().SetPlayerHealth(m_nId, 42.0f);
    Slots().SetPlayerWeapon(m_nId, 31, 300);
    Slots().SetPlayerColour(m_nId, 0x00123456);
    m_pPlayer->Lock();
    // With the lock held Delete answers false and the player stays in the pool, marked for
    // deletion, until Release at the end of the test.
    ASSERT_FALSE(m_Server.Pool()->Delete(m_nId, DISCONNECT_QUIT));
    const int32_t id = m_nId;
    // Kept in a list so that one loop can apply the same demand to them. A failure prints the
    // position in this list, counted from 0.
    const std::vector<std::function<int32_t()>> setters = {
        [=] { return Slots().SetPlayerHealth(id, 1.0f); },
        [=] { return Slots().SetPlayerArmour(id, 1.0f); },
        [=] { return Slots().SetPlayerMoney(id, 5); },
        [=] { return Slots().GivePlayerMoney(id, 5); },
        [=] { return Slots().SetPlayerScore(id, 5); },
        [=] { return Slots().SetPlayerPosition(id, 1.0f, 1.0f, 1.0f); },
        [=] { return Slots().SetPlayerSpeed(id, 1.0f, 1.0f, 1.0f); },
        [=] { return Slots().AddPlayerSpeed(id, 1.0f, 1.0f, 1.0f); },
        [=] { return Slots().SetPlayerHeading(id, 1.0f); },
        [=] { return Slots().SetPlayerLevel(id, 5); },
        [=] { return Slots().SetPlayerWeapon(id, 22, 5); },
        [=] { return Slots().GivePlayerWeapon(id, 31, 5); },
        [=] { return Slots().SetPlayerWeaponSlot(id, 7); },
        [=] { return Slots().RemoveAllPlayerWeapons(id); },
        [=] { return Slots().SetPlayerColour(id, 5); },
        [=] { return Slots().SetPlayerAlpha(id, 5, 5); },
        [=] { return Slots().SetPlayerClassByte0(id, 5); },
        [=] { return Slots().SetPlayerClassByte1(id, 5); },
        [=] { return Slots().SetPlayerCamera(id, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f); },
        [=] { return Slots().RestorePlayerCamera(id); },
        [=] { return Slots().SetPlayerExtraFlags(id, 5); },
        [=] { return Slots().SetPlayerWorld(id, 5); },
        [=] { return Slots().SetPlayerSecondaryWorld(id, 5); },
        [=] { return Slots().ForcePlayerSpawn(id); },
        [=] { return Slots().ForcePlayerClassSelection(id); },
    };
    SendRecorder recorder(g_pTestServer->GetNetwork());
    // Storing the state and deleting the player may have raised events; from here on the setters
    // must raise none.
    g_HookCalls.clear();
    for (size_t i = 0; i < setters.size(); i++) {
        EXPECT_EQ(setters[i](), 1) << "setter " << i;
    }
    EXPECT_TRUE(recorder.Sent().empty());
    // Silence toward the plugins matters as much as silence on the network: an event about a
    // player on its way out would let them act on it again.
    EXPECT_TRUE(g_HookCalls.empty());
    EXPECT_EQ(Slots().IsPlayerConnected(id), 1);
    EXPECT_EQ(Slots().GetPlayerHealth(id), 42.0f);
    EXPECT_EQ(Slots().GetPlayerWeaponAtSlot(id, 7), 31);
    // Still the 300 stored, so the 5 rounds given above were not added.
    EXPECT_EQ(Slots().GetPlayerAmmoAtSlot(id, 7), 300);
    EXPECT_EQ(Slots().GetPlayerColour(id), 0x123456u);
    // 1 is the world the player had all along, not the 5 passed to SetPlayerWorld.
    EXPECT_EQ(Slots().GetPlayerWorld(id), 1);
    EXPECT_EQ(Slots().GetPlayerMoney(id), 0);
    m_pPlayer->Release();
    // Releasing the lock completes the deletion, and the id is free from then on.
    EXPECT_EQ(Slots().IsPlayerConnected(id), 0);
}

// Every slot of a player that does not exist answers its missing value: an
// id out of range on either side, and a free id.
TEST_F(PlayerSlotsTest, EverySlotAnswersItsMissingValueForAMissingPlayer) {
    struct MissingCase {
        // Name of the slot called, printed when its answer is wrong; the one slot that takes two
        // players has a row for each of them.
        const char* slot;
        // Returns double so that slots answering integers, unsigned colours and floats fit one
        // table. A double holds 32-bit integers of either sign exactly, so 0xFFFFFFFF stays
        // distinct from -1.
        std::function<double(int32_t)> call;
        // 0 for most slots. It is -1 where 0 is also a normal answer, as for the ping, the action,
        // the keys and the vehicle seat, and 0xFFFFFFFF for the colour.
        double missing;
    };
    // The target of the out-pointers in the two aim cases, which capture it by reference; the loop
    // below watches it.
    float f = 0.0f;
    const std::vector<MissingCase> cases = {
        {"IsPlayerAdmin", [](int32_t i) { return Slots().IsPlayerAdmin(i); }, 0},
        {"SetPlayerAdmin", [](int32_t i) { return Slots().SetPlayerAdmin(i, 1); }, 0},
        {"IsPlayerConnected", [](int32_t i) { return Slots().IsPlayerConnected(i); }, 0},
        {"IsPlayerSpawned", [](int32_t i) { return Slots().IsPlayerSpawned(i); }, 0},
        {"IsPlayerStreamedForPlayer (target)",
         [this](int32_t i) { return Slots().IsPlayerStreamedForPlayer(i, m_nId); }, 0},
        {"IsPlayerStreamedForPlayer (viewer)",
         [this](int32_t i) { return Slots().IsPlayerStreamedForPlayer(m_nId, i); }, 0},
        {"GetPlayerKey", [](int32_t i) { return Slots().GetPlayerKey(i); }, 0},
        {"SetPlayerWorld", [](int32_t i) { return Slots().SetPlayerWorld(i, 3); }, 0},
        {"GetPlayerWorld", [](int32_t i) { return Slots().GetPlayerWorld(i); }, 0},
        {"SetPlayerSecondaryWorld", [](int32_t i) { return Slots().SetPlayerSecondaryWorld(i, 3); },
         0},
        {"GetPlayerSecondaryWorld", [](int32_t i) { return Slots().GetPlayerSecondaryWorld(i); },
         0},
        {"GetPlayerPrivateWorld", [](int32_t i) { return Slots().GetPlayerPrivateWorld(i); }, 0},
        {"CanPlayerSeeWorld", [](int32_t i) { return Slots().CanPlayerSeeWorld(i, 0); }, 0},
        {"GetPlayerState", [](int32_t i) { return Slots().GetPlayerState(i); }, 0},
        {"SetPlayerName", [](int32_t i) { return Slots().SetPlayerName(i, "Fresh"); }, 0},
        {"SetPlayerClassByte0", [](int32_t i) { return Slots().SetPlayerClassByte0(i, 1); }, 0},
        {"GetPlayerClassByte0", [](int32_t i) { return Slots().GetPlayerClassByte0(i); }, 0},
        {"SetPlayerClassByte1", [](int32_t i) { return Slots().SetPlayerClassByte1(i, 1); }, 0},
        {"GetPlayerClassByte1", [](int32_t i) { return Slots().GetPlayerClassByte1(i); }, 0},
        {"SetPlayerColour", [](int32_t i) { return Slots().SetPlayerColour(i, 1); }, 0},
        {"GetPlayerColour", [](int32_t i) { return Slots().GetPlayerColour(i); }, 0xFFFFFFFFu},
        {"ForcePlayerSpawn", [](int32_t i) { return Slots().ForcePlayerSpawn(i); }, 0},
        {"ForcePlayerClassSelection",
         [](int32_t i) { return Slots().ForcePlayerClassSelection(i); }, 0},
        {"GivePlayerMoney", [](int32_t i) { return Slots().GivePlayerMoney(i, 1); }, 0},
        {"SetPlayerMoney", [](int32_t i) { return Slots().SetPlayerMoney(i, 1); }, 0},
        {"GetPlayerMoney", [](int32_t i) { return Slots().GetPlayerMoney(i); }, 0},
        {"SetPlayerScore", [](int32_t i) { return Slots().SetPlayerScore(i, 1); }, 0},
        {"GetPlayerScore", [](int32_t i) { return Slots().GetPlayerScore(i); }, 0},
        {"GetPlayerPing", [](int32_t i) { return Slots().GetPlayerPing(i); }, -1},
        {"IsPlayerClientFlagSet", [](int32_t i) { return Slots().IsPlayerClientFlagSet(i); }, 0},
        {"GetPlayerClientStat", [](int32_t i) { return Slots().GetPlayerClientStat(i); }, 0.0},
        {"GetPlayerLevel", [](int32_t i) { return Slots().GetPlayerLevel(i); }, 0},
        {"SetPlayerHealth", [](int32_t i) { return Slots().SetPlayerHealth(i, 5.0f); }, 0},
        {"GetPlayerHealth", [](int32_t i) { return Slots().GetPlayerHealth(i); }, 0.0},
        {"SetPlayerArmour", [](int32_t i) { return Slots().SetPlayerArmour(i, 5.0f); }, 0},
        {"GetPlayerArmour", [](int32_t i) { return Slots().GetPlayerArmour(i); }, 0.0},
        {"SetPlayerExtraFlags", [](int32_t i) { return Slots().SetPlayerExtraFlags(i, 1); }, 0},
        {"GetPlayerExtraFlags", [](int32_t i) { return Slots().GetPlayerExtraFlags(i); }, 0},
        {"SetPlayerPosition",
         [](int32_t i) { return Slots().SetPlayerPosition(i, 1.0f, 1.0f, 1.0f); }, 0},
        {"SetPlayerSpeed", [](int32_t i) { return Slots().SetPlayerSpeed(i, 1.0f, 1.0f, 1.0f); },
         0},
        {"AddPlayerSpeed", [](int32_t i) { return Slots().AddPlayerSpeed(i, 1.0f, 1.0f, 1.0f); },
         0},
        {"SetPlayerHeading", [](int32_t i) { return Slots().SetPlayerHeading(i, 1.0f); }, 0},
        {"GetPlayerHeading", [](int32_t i) { return Slots().GetPlayerHeading(i); }, 0.0},
        {"SetPlayerAlpha", [](int32_t i) { return Slots().SetPlayerAlpha(i, 1, 1); }, 0},
        {"GetPlayerAlpha", [](int32_t i) { return Slots().GetPlayerAlpha(i); }, 0},
        {"GetPlayerStatusBit0", [](int32_t i) { return Slots().GetPlayerStatusBit0(i); }, 0},
        {"GetPlayerStatusBit1", [](int32_t i) { return Slots().GetPlayerStatusBit1(i); }, 0},
        {"GetPlayerAction", [](int32_t i) { return Slots().GetPlayerAction(i); }, -1},
        {"GetPlayerKeys", [](int32_t i) { return Slots().GetPlayerKeys(i); }, -1},
        {"GetPlayerAimPosition",
         [&f](int32_t i) { return Slots().GetPlayerAimPosition(i, &f, &f, &f); }, 0},
        {"GetPlayerAimDirection",
         [&f](int32_t i) { return Slots().GetPlayerAimDirection(i, &f, &f, &f); }, 0},
        {"GetPlayerInVehicleStatus", [](int32_t i) { return Slots().GetPlayerInVehicleStatus(i); },
         0},
        {"GetPlayerInVehicleSlot", [](int32_t i) { return Slots().GetPlayerInVehicleSlot(i); }, -1},
        {"GetPlayerVehicleId", [](int32_t i) { return Slots().GetPlayerVehicleId(i); }, 0},
        {"SetPlayerFlag0001", [](int32_t i) { return Slots().SetPlayerFlag0001(i, 1); }, 0},
        {"GetPlayerFlag0001", [](int32_t i) { return Slots().GetPlayerFlag0001(i); }, 0},
        {"SetPlayerFlag0002", [](int32_t i) { return Slots().SetPlayerFlag0002(i, 1); }, 0},
        {"GetPlayerFlag0002", [](int32_t i) { return Slots().GetPlayerFlag0002(i); }, 0},
        {"SetPlayerFlag0004", [](int32_t i) { return Slots().SetPlayerFlag0004(i, 1); }, 0},
        {"GetPlayerFlag0004", [](int32_t i) { return Slots().GetPlayerFlag0004(i); }, 0},
        {"SetPlayerFlag0008", [](int32_t i) { return Slots().SetPlayerFlag0008(i, 1); }, 0},
        {"GetPlayerFlag0008", [](int32_t i) { return Slots().GetPlayerFlag0008(i); }, 0},
        {"SetPlayerFlag0010", [](int32_t i) { return Slots().SetPlayerFlag0010(i, 1); }, 0},
        {"GetPlayerFlag0010", [](int32_t i) { return Slots().GetPlayerFlag0010(i); }, 0},
        {"SetPlayerFlag0020", [](int32_t i) { return Slots().SetPlayerFlag0020(i, 1); }, 0},
        {"GetPlayerFlag0020", [](int32_t i) { return Slots().GetPlayerFlag0020(i); }, 0},
        {"SetPlayerFlag0040", [](int32_t i) { return Slots().SetPlayerFlag0040(i, 1); }, 0},
        {"GetPlayerFlag0040", [](int32_t i) { return Slots().GetPlayerFlag0040(i); }, 0},
        {"SetPlayerFlag1000", [](int32_t i) { return Slots().SetPlayerFlag1000(i, 1); }, 0},
        {"GetPlayerFlag1000", [](int32_t i) { return Slots().GetPlayerFlag1000(i); }, 0},
        {"SetPlayerFlag0100", [](int32_t i) { return Slots().SetPlayerFlag0100(i, 1); }, 0},
        {"GetPlayerFlag0100", [](int32_t i) { return Slots().GetPlayerFlag0100(i); }, 0},
        {"SetPlayerFlag0080", [](int32_t i) { return Slots().SetPlayerFlag0080(i, 1); }, 0},
        {"GetPlayerFlag0080", [](int32_t i) { return Slots().GetPlayerFlag0080(i); }, 0},
        {"GivePlayerWeapon", [](int32_t i) { return Slots().GivePlayerWeapon(i, 22, 1); }, 0},
        {"SetPlayerWeapon", [](int32_t i) { return Slots().SetPlayerWeapon(i, 22, 1); }, 0},
        {"GetPlayerWeapon", [](int32_t i) { return Slots().GetPlayerWeapon(i); }, 0},
        {"GetPlayerWeaponAmmo", [](int32_t i) { return Slots().GetPlayerWeaponAmmo(i); }, 0},
        {"SetPlayerWeaponSlot", [](int32_t i) { return Slots().SetPlayerWeaponSlot(i, 1); }, 0},
        {"GetPlayerWeaponSlot", [](int32_t i) { return Slots().GetPlayerWeaponSlot(i); }, 0},
        {"GetPlayerWeaponAtSlot", [](int32_t i) { return Slots().GetPlayerWeaponAtSlot(i, 1); }, 0},
        {"GetPlayerAmmoAtSlot", [](int32_t i) { return Slots().GetPlayerAmmoAtSlot(i, 1); }, 0},
        {"RemovePlayerWeapon", [](int32_t i) { return Slots().RemovePlayerWeapon(i, 22); }, 0},
        {"RemoveAllPlayerWeapons", [](int32_t i) { return Slots().RemoveAllPlayerWeapons(i); }, 0},
        {"SetPlayerCamera",
         [](int32_t i) { return Slots().SetPlayerCamera(i, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f); },
         0},
        {"RestorePlayerCamera", [](int32_t i) { return Slots().RestorePlayerCamera(i); }, 0},
        {"IsPlayerCameraLocked", [](int32_t i) { return Slots().IsPlayerCameraLocked(i); }, 0},
        {"SetPlayerLevel", [](int32_t i) { return Slots().SetPlayerLevel(i, 1); }, 0},
        {"IsPlayerAway", [](int32_t i) { return Slots().IsPlayerAway(i); }, 0},
        {"GetPlayerSpectateTarget", [](int32_t i) { return Slots().GetPlayerSpectateTarget(i); },
         0},
        {"SetPlayerSpectateTarget",
         [this](int32_t i) { return Slots().SetPlayerSpectateTarget(i, m_nId); }, 0},
        // For the redirect, -1 means every player; 99 stands in for it.
        {"RedirectPlayerToServer",
         [](int32_t i) {
             return Slots().RedirectPlayerToServer(i == -1 ? 99 : i, "1.2.3.4", 1, "", "", "");
         },
         0},
        {"GetPlayerClass", [](int32_t i) { return Slots().GetPlayerClass(i); }, 0},
    };
    SendRecorder recorder(g_pTestServer->GetNetwork());
    // -1 and the smallest integer lie below the range, 100 and 255 above it, and 7 is a valid slot
    // without a player. 255 is also what -1 becomes when cut to a byte.
    for (int32_t missingId : {-1, 100, 255, 7, kMinInt}) {
        for (const MissingCase& c : cases) {
            // Set before each call, so that a write by one slot is reported under that slot's name
            // and doesn't spoil the cases after it.
            f = 9.0f;
            EXPECT_EQ(c.call(missingId), c.missing) << c.slot << " for id " << missingId;
            EXPECT_EQ(f, 9.0f) << c.slot << " wrote through a pointer";
        }
    }
    // One recorder spans the whole loop: a setter for a missing player must not send to the joined
    // bot either, for instance a score or colour meant for every connection.
    EXPECT_TRUE(recorder.Sent().empty());
}

TEST_F(PlayerSlotsTest, MissingPlayersLeaveEmptyTextsAndZeroPositions) {
    for (int32_t missingId : {-1, 100, 7}) {
        // Starts with text in it, so that the empty string afterwards must come from the call. An
        // untouched buffer would leave a plugin showing the name of some earlier player.
        char buf[8] = "filled";
        EXPECT_EQ(Slots().GetPlayerName(missingId, buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, "");
        // Filled again before the next getter, or the empty string left by the last one would pass
        // for its result.
        std::strcpy(buf, "filled");
        EXPECT_EQ(Slots().GetPlayerIP(missingId, buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, "");
        std::strcpy(buf, "filled");
        EXPECT_EQ(Slots().GetPlayerUniqueId(missingId, buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, "");
        std::strcpy(buf, "filled");
        EXPECT_EQ(Slots().GetPlayerUniqueId2(missingId, buf, sizeof(buf)), 0);
        EXPECT_STREQ(buf, "");
        // Unlike the other getters with out-pointers, these two write zeros.
        float x = 1.0f, y = 1.0f, z = 1.0f;
        EXPECT_EQ(Slots().GetPlayerPosition(missingId, &x, &y, &z), 0);
        // The three started at 1, so a component left unwritten would make the sum greater than 0.
        EXPECT_EQ(x + y + z, 0.0f);
        x = y = z = 1.0f;
        // The null pointer is accepted for a missing player too, and the other two components are
        // still zeroed.
        EXPECT_EQ(Slots().GetPlayerSpeed(missingId, &x, nullptr, &z), 0);
        EXPECT_EQ(x + z, 0.0f);
    }
    EXPECT_EQ(Slots().GetPlayerIdFromName("Nobody"), -1);
    // A null name is answered like an unknown one and must not be read.
    EXPECT_EQ(Slots().GetPlayerIdFromName(nullptr), -1);
}

TEST_F(PlayerSlotsTest, ClassSlotsBuildTheRecordFromTheirArgumentOrder) {
    // The colour comes second here, between the two class bytes, and the weapons follow the angle
    // in pairs of weapon and rounds. The values are distinct, so swapped arguments would show. The
    // answer is the index of the new class, 0 for the first.
    EXPECT_EQ(Slots().AddPlayerClass(0x1FE, 0xAABBCCDD, 3, 5000.0f, 2.0f, 3.0f, 45.0f, 0x11F, 70000,
                                     24, 30, 0, 0),
              0);
    const PlayerClass* record = m_Server.Server()->GetPlayerClass(0);
    ASSERT_NE(record, nullptr);
    // Class bytes and weapons keep their low byte: 0x1FE becomes 0xFE and, further down, 0x11F
    // becomes 0x1F.
    EXPECT_EQ(record->classByte0, 0xFE);
    EXPECT_EQ(record->classByte1, 3);
    EXPECT_EQ(record->colour, 0xAABBCCDDu);
    EXPECT_EQ(record->position.x, 5000.0f);  // unclamped
    EXPECT_EQ(record->angle, 45.0f);
    EXPECT_EQ(record->weapons[0], 0x1F);
    // The rounds keep their low 16 bits, 4464, and are not stopped at 50000 as they are when a
    // player gets a weapon.
    EXPECT_EQ(record->ammo[0], 70000 & 0xFFFF);
    EXPECT_EQ(record->weapons[1], 24);
    EXPECT_EQ(record->ammo[1], 30);
    // Fills the table to its limit. The loop starts at 1 because the class above took index 0, and
    // the answers must count up without a gap.
    for (int i = 1; i < kMaxPlayerClassCount; i++) {
        EXPECT_EQ(Slots().AddPlayerClass(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), i);
    }
    // With the table full the answer is -1 and no class is added.
    EXPECT_EQ(Slots().AddPlayerClass(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), -1);

    EXPECT_EQ(Slots().GetClassesEnabled(), 1);
    // 256 has a zero low byte, so a flag made by cutting the value to a byte would come out as
    // off.
    EXPECT_EQ(Slots().SetClassesEnabled(256), 1);  // any non-zero value is on
    EXPECT_EQ(Slots().GetClassesEnabled(), 1);
    EXPECT_EQ(Slots().SetClassesEnabled(0), 1);
    EXPECT_EQ(Slots().GetClassesEnabled(), 0);
    // The camera position is cleaned up, unlike the position of a class: x stops at the lower
    // limit of -2350, and NaN, which no comparison with a limit would catch, becomes 0.
    EXPECT_EQ(Slots().SetSpawnCameraPosition(-9000.0f, kNaN, 1.0f), 1);
    const CVector& camera = m_Server.Server()->m_Classes.GetSpawnCameraPosition();
    EXPECT_EQ(camera.x, -2350.0f);
    EXPECT_EQ(camera.y, 0.0f);
    // The player has not asked for a class, and the answer is 0 even though the table is full by
    // now.
    EXPECT_EQ(Slots().GetPlayerClass(m_nId), 0);
}

TEST_F(PlayerSlotsTest, TheDefaultOfBit0100IsPresentedNegatedAndReachesLaterPlayers) {
    // The slot shows the opposite of the bit: 1 means that new players start with 0x0100 clear, as
    // the player who joined in SetUp did.
    EXPECT_EQ(Slots().GetDefaultPlayerFlag0100(), 1);
    EXPECT_EQ(Slots().GetPlayerFlag0100(m_nId), 1);
    EXPECT_EQ(Slots().SetDefaultPlayerFlag0100(0), 1);
    EXPECT_EQ(Slots().GetDefaultPlayerFlag0100(), 0);
    // Created directly in slot 12, without a bot, after the default was changed.
    CPlayer* later = m_Server.Add(12, "Later");
    ASSERT_NE(later, nullptr);
    // Reads the bit itself, which is set, while the slot on the next line presents the same bit
    // negated as 0.
    EXPECT_TRUE(later->TestFlag(0x0100));
    EXPECT_EQ(Slots().GetPlayerFlag0100(12), 0);
    // The default is taken over when a player is created; changing it later leaves existing
    // players as they are.
    EXPECT_EQ(Slots().GetPlayerFlag0100(m_nId), 1);  // joined before
    EXPECT_EQ(Slots().GetPlayerFlag0080(12), 0);     // clear in a new word
}

}  // namespace
