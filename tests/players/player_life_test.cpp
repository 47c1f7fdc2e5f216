// A player's life with bots joined to an in-process server and the hook
// plugin standing in for a game mode: class selection on the spawn screen,
// the spawn request and its grant, the spawn that streams the player in for
// the others, death and the forced return to class selection, and the
// client messages of the client flag, a dropped weapon and the client stat.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "server/net/client_messages.h"
#include "server/players/player_class_table.h"
#include "server/plugins/plugin_manager.h"
#include "tests/players/player_server.h"

namespace {

// Client messages.
constexpr int kClientFlagSet = ClientMessageId(ClientMessage::ClientFlagSet);
constexpr int kClientFlagClear = ClientMessageId(ClientMessage::ClientFlagClear);
constexpr int kClassRequest = ClientMessageId(ClientMessage::ClassRequest);
constexpr int kSpawnRequest = ClientMessageId(ClientMessage::SpawnRequest);
constexpr int kSpawnDone = ClientMessageId(ClientMessage::SpawnDone);
constexpr int kDeathReport = ClientMessageId(ClientMessage::DeathReport);
constexpr int kWeaponDropped = ClientMessageId(ClientMessage::WeaponDropped);
constexpr int kClientStat = ClientMessageId(ClientMessage::ClientStatReport);

// Server messages.
constexpr int kPlayerDied = 155;
constexpr int kStreamIn = 156;
constexpr int kClassByte1 = 158;
constexpr int kClassByte0 = 159;
constexpr int kColour = 160;
constexpr int kSelectionReply = 177;
constexpr int kForceSpawn = 181;
constexpr int kForceUnspawn = 182;
constexpr int kPosition = 184;
constexpr int kWeapon = 191;
constexpr int kWeaponRemove = 192;
constexpr int kCamera = 194;

constexpr int kQuietMs = 150;

class PlayerLifeTest : public testing::Test {
protected:
    CPlayer* Join(Bot* bot, const char* name) { return m_Server.Join(bot, name); }
    bool Until(Bot* bot, int id) { return m_Server.FramesUntil(bot, id); }

    // The ids of the messages among `ids` that the bot holds, in arrival order.
    static std::vector<int> IdsAmong(const Bot& bot, const std::set<int>& ids) {
        std::vector<int> order;
        for (const BotMessage& message : bot.Messages()) {
            if (ids.count(message.id) != 0) {
                order.push_back(message.id);
            }
        }
        return order;
    }

    // A class request and spawn, answered as the game answers them.
    bool Spawn(Bot* bot) { return m_Server.Spawn(bot); }

    static void AddClass(uint8_t byte0, float x) {
        CurrentSlots()->AddPlayerClass(byte0, 0xFF00FF00, byte0 + 100, x, 10.0f, 5.0f, 90.0f, 31,
                                       250, 0, 0, 0, 0);
    }

    PlayerServer m_Server;
};

TEST_F(PlayerLifeTest, WithoutClassesAClassRequestShowsTheDefaultClassAsClassZero) {
    Bot bot;
    CPlayer* player = Join(&bot, "Chooser");
    ASSERT_NE(player, nullptr);
    bot.ClearMessages();
    g_HookCalls.clear();
    bot.Send(kClassRequest, {1});
    ASSERT_TRUE(Until(&bot, kSelectionReply));
    EXPECT_EQ(IdsAmong(bot, {kCamera, kPosition, kClassByte1, kClassByte0, kColour, kWeapon,
                             kSelectionReply}),
              (std::vector<int>{kCamera, kPosition, kClassByte1, kClassByte0, kColour, kWeapon,
                                kSelectionReply}));
    Bytes weaponBytes = bot.All(kWeapon)[0].payload;
    PayloadReader weapon(weaponBytes);
    EXPECT_EQ(weapon.U32(), 1u);  // the first sequence number
    EXPECT_EQ(weapon.U8(), 17);
    EXPECT_EQ(weapon.U16(), 100);
    EXPECT_EQ(weapon.U8(), 1);
    EXPECT_EQ(weapon.Remaining(), 0u);
    // The default class's colour, as every setter keeps it: the low 24 bits.
    Bytes colourBytes = bot.All(kColour)[0].payload;
    PayloadReader colour(colourBytes);
    EXPECT_EQ(colour.U8(), player->GetId());
    EXPECT_EQ(colour.U32(), 0xAA5500u);
    std::vector<HookCall> requests = CallsOf(kEventRequestClass);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].a, player->GetId());
    EXPECT_EQ(requests[0].b, 0);
    // Added as a plugin adds a class: plugins find it in the table.
    EXPECT_EQ(m_Server.Server()->GetClassCount(), 1);
    EXPECT_FLOAT_EQ(m_Server.Server()->GetPlayerClass(0)->position.x, -657.786f);
    EXPECT_EQ(player->GetState(), PLAYER_STATE_ON_FOOT);
    EXPECT_FALSE(player->IsSpawned());
}

TEST_F(PlayerLifeTest, ClassRequestsWalkTheClassesBothWays) {
    AddClass(10, 1.0f);
    AddClass(11, 2.0f);
    AddClass(12, 3.0f);
    Bot bot;
    CPlayer* player = Join(&bot, "Walker");
    ASSERT_NE(player, nullptr);
    struct Step {
        uint8_t byte;
        int32_t shown;
    };
    // 255 goes back, 1 forward, any other byte shows the same class again.
    const Step steps[] = {{255, 2}, {1, 0}, {1, 1}, {2, 1}, {0, 1}, {255, 0}};
    for (const Step& step : steps) {
        bot.ClearMessages();
        g_HookCalls.clear();
        bot.Send(kClassRequest, {step.byte});
        ASSERT_TRUE(Until(&bot, kSelectionReply)) << int(step.byte);
        ASSERT_EQ(CallsOf(kEventRequestClass).size(), 1u);
        EXPECT_EQ(CallsOf(kEventRequestClass)[0].b, step.shown) << int(step.byte);
        // Every message of the class is sent again, also for the same class.
        ASSERT_EQ(bot.Count(kClassByte0), 1);
        Bytes byte0Bytes = bot.All(kClassByte0)[0].payload;
        PayloadReader byte0(byte0Bytes);
        EXPECT_EQ(byte0.U8(), player->GetId());
        EXPECT_EQ(byte0.U8(), 10 + step.shown);
        Bytes byte1Bytes = bot.All(kClassByte1)[0].payload;
        PayloadReader byte1(byte1Bytes);
        byte1.U8();
        EXPECT_EQ(byte1.U8(), 110 + step.shown);
        // Each class's weapon is set, not given: paging back and forth does
        // not pile its rounds up (weapon 31 sits in slot 7).
        ASSERT_EQ(bot.Count(kWeapon), 1);
        Bytes weaponBytes = bot.All(kWeapon)[0].payload;
        PayloadReader weapon(weaponBytes);
        weapon.U32();
        EXPECT_EQ(weapon.U8(), 31);
        EXPECT_EQ(weapon.U16(), 250) << int(step.byte);
        EXPECT_EQ(player->GetAmmoAtSlot(7), 250) << int(step.byte);
    }
    EXPECT_EQ(player->GetClassIndex(), 0);
}

TEST_F(PlayerLifeTest, WithClassSelectionOffThePluginsGetTheDirectionAndNothingIsShown) {
    CurrentSlots()->SetClassesEnabled(0);
    Bot bot;
    ASSERT_NE(Join(&bot, "Nochoice"), nullptr);
    for (uint8_t byte : {255, 1, 7}) {
        bot.ClearMessages();
        g_HookCalls.clear();
        bot.Send(kClassRequest, {byte});
        ASSERT_TRUE(Until(&bot, kSelectionReply));
        ASSERT_EQ(CallsOf(kEventRequestClass).size(), 1u);
        EXPECT_EQ(CallsOf(kEventRequestClass)[0].b, byte == 255 ? -1 : (byte == 1 ? 1 : 0));
        EXPECT_EQ(bot.Count(kCamera) + bot.Count(kPosition) + bot.Count(kClassByte0), 0);
    }
    EXPECT_EQ(m_Server.Server()->GetClassCount(), 0);
}

TEST_F(PlayerLifeTest, ASpawnIsGrantedThenDoneAndTheOthersStreamThePlayerIn) {
    Bot firstBot;
    Bot secondBot;
    CPlayer* first = Join(&firstBot, "First");
    CPlayer* second = Join(&secondBot, "Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Spawn(&firstBot));
    EXPECT_TRUE(first->IsSpawned());

    secondBot.Send(kClassRequest, {1});
    ASSERT_TRUE(Until(&secondBot, kSelectionReply));
    secondBot.ClearMessages();
    g_HookCalls.clear();
    secondBot.Send(kSpawnRequest);
    ASSERT_TRUE(Until(&secondBot, kSelectionReply));
    EXPECT_EQ(IdsAmong(secondBot, {kForceSpawn, kSelectionReply}),
              (std::vector<int>{kForceSpawn, kSelectionReply}));
    EXPECT_EQ(CallsOf(kEventRequestSpawn).size(), 1u);
    EXPECT_FALSE(second->IsSpawned());

    firstBot.ClearMessages();
    secondBot.Send(kSpawnDone);
    ASSERT_TRUE(m_Server.FramesUntil(kStreamIn, {&firstBot, &secondBot}));
    ASSERT_EQ(CallsOf(kEventSpawn).size(), 1u);
    EXPECT_EQ(CallsOf(kEventSpawn)[0].a, second->GetId());
    EXPECT_EQ(PayloadReader(firstBot.All(kStreamIn)[0].payload).U32(), second->GetKey());
    EXPECT_EQ(PayloadReader(secondBot.All(kStreamIn)[0].payload).U32(), first->GetKey());
    EXPECT_EQ(CurrentSlots()->IsPlayerStreamedForPlayer(second->GetId(), first->GetId()), 1);
    EXPECT_EQ(CurrentSlots()->IsPlayerStreamedForPlayer(first->GetId(), second->GetId()), 1);
    EXPECT_EQ(CurrentSlots()->IsPlayerSpawned(second->GetId()), 1);
    // The class's place and weapon.
    EXPECT_FLOAT_EQ(second->GetPosition()->x, -657.786f);
    EXPECT_EQ(second->GetWeaponAtSlot(3), 17);
    EXPECT_EQ(second->GetAmmoAtSlot(3), 100);

    // A second spawn request while spawned gets no new grant.
    secondBot.ClearMessages();
    secondBot.Send(kSpawnRequest);
    ASSERT_TRUE(Until(&secondBot, kSelectionReply));
    EXPECT_EQ(secondBot.Count(kForceSpawn), 0);
}

TEST_F(PlayerLifeTest, HighOptionBitsReachTheViewersAndLowOnesOnlyThePlayer) {
    constexpr int kFlagsHigh = 166;
    constexpr int kFlags = 193;
    Bot viewedBot;
    Bot viewerBot;
    CPlayer* viewed = Join(&viewedBot, "Viewed");
    ASSERT_NE(viewed, nullptr);
    ASSERT_NE(Join(&viewerBot, "Viewer"), nullptr);
    ASSERT_TRUE(Spawn(&viewedBot));
    ASSERT_TRUE(Spawn(&viewerBot));
    ASSERT_TRUE(Until(&viewerBot, kStreamIn));
    viewedBot.ClearMessages();
    viewerBot.ClearMessages();
    viewed->SetFlag(0x0004, true);
    viewed->SetFlag(0x0400, true);
    ASSERT_TRUE(Until(&viewerBot, kFlagsHigh));
    m_Server.RunFrames({&viewedBot, &viewerBot}, kQuietMs);
    EXPECT_EQ(viewedBot.Count(kFlags), 2);
    EXPECT_EQ(viewedBot.Count(kFlagsHigh), 0);
    ASSERT_EQ(viewerBot.Count(kFlagsHigh), 1);
    Bytes high = {viewed->GetId()};
    PutU16(&high, 0x1400);  // 0x1000 is a high bit of every new word
    EXPECT_EQ(viewerBot.All(kFlagsHigh)[0].payload, high);
    EXPECT_EQ(viewerBot.Count(kFlags), 0);
}

TEST_F(PlayerLifeTest, ASpawnDoneWithoutAGrantDoesNothing) {
    Bot bot;
    CPlayer* player = Join(&bot, "Eager");
    ASSERT_NE(player, nullptr);
    g_HookCalls.clear();
    bot.Send(kSpawnDone);
    m_Server.RunFrames({&bot}, kQuietMs);
    EXPECT_TRUE(CallsOf(kEventSpawn).empty());
    EXPECT_FALSE(player->IsSpawned());
}

// A grant is good for one spawn: a repeated spawn message, right away or
// after a death, spawns nobody without a new granted request.
TEST_F(PlayerLifeTest, ASpawnUsesItsGrantUp) {
    Bot bot;
    CPlayer* player = Join(&bot, "Once");
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(Spawn(&bot));
    g_HookCalls.clear();
    bot.Send(kSpawnDone);
    bot.Send(kSpawnDone);
    m_Server.RunFrames({&bot}, kQuietMs);
    EXPECT_TRUE(CallsOf(kEventSpawn).empty()) << "again while spawned";

    bot.Send(kDeathReport, {0, NO_KILLER, 0});
    ASSERT_TRUE(Until(&bot, kPlayerDied));
    g_HookCalls.clear();
    bot.Send(kSpawnDone);
    m_Server.RunFrames({&bot}, kQuietMs);
    EXPECT_TRUE(CallsOf(kEventSpawn).empty()) << "again after a death";
    EXPECT_FALSE(player->IsSpawned());
}

TEST_F(PlayerLifeTest, ARefusedSpawnRequestGetsOnlyTheReply) {
    Bot bot;
    ASSERT_NE(Join(&bot, "Refused"), nullptr);
    g_HookHandler = [](const HookCall& call) { return call.event == kEventRequestSpawn ? 0 : 1; };
    bot.ClearMessages();
    bot.Send(kSpawnRequest);
    ASSERT_TRUE(Until(&bot, kSelectionReply));
    m_Server.RunFrames({&bot}, kQuietMs);
    EXPECT_EQ(bot.Count(kForceSpawn), 0);
}

// The death reports of one spawned victim: the killer byte each one names,
// and what the others and the plugins are told.
struct DeathCase {
    const char* label;
    int killerSlot;  // -1: the killer byte below; else the id of the killer bot
    uint8_t killerByte;
    uint8_t reported;
};

TEST_F(PlayerLifeTest, ASpawnedPlayersDeathGoesToEveryConnectionAndThePlugins) {
    const DeathCase cases[] = {
        {"connected killer", 1, 0, 0},
        // A client once named any killer; 200 went out as 200.
        {"killer id out of range", -1, 200, NO_KILLER},
        {"free slot as killer", -1, 7, NO_KILLER},
        {"no killer", -1, NO_KILLER, NO_KILLER},
    };
    Bot victimBot;
    Bot killerBot;
    CPlayer* victim = Join(&victimBot, "Victim");
    CPlayer* killer = Join(&killerBot, "Killer");
    ASSERT_NE(victim, nullptr);
    ASSERT_NE(killer, nullptr);
    for (const DeathCase& c : cases) {
        ASSERT_TRUE(Spawn(&victimBot)) << c.label;
        uint8_t named = c.killerSlot < 0 ? c.killerByte : killer->GetId();
        uint8_t reported = c.killerSlot < 0 ? c.reported : killer->GetId();
        victimBot.ClearMessages();
        killerBot.ClearMessages();
        g_HookCalls.clear();
        victimBot.Send(kDeathReport, {37, named, 9});  // reason, killer, body part
        ASSERT_TRUE(m_Server.FramesUntil(kPlayerDied, {&victimBot, &killerBot})) << c.label;
        Bytes died;
        PutU32(&died, victim->GetKey());
        died.push_back(37);
        died.push_back(reported);
        died.push_back(9);
        EXPECT_EQ(victimBot.All(kPlayerDied)[0].payload, died) << c.label;
        EXPECT_EQ(killerBot.All(kPlayerDied)[0].payload, died) << c.label;
        std::vector<HookCall> deaths = CallsOf(kEventDeath);
        ASSERT_EQ(deaths.size(), 1u) << c.label;
        EXPECT_EQ(deaths[0].a, victim->GetId());
        EXPECT_EQ(deaths[0].b, reported) << c.label;
        EXPECT_EQ(deaths[0].c, 37);
        EXPECT_EQ(deaths[0].d, 9);
        EXPECT_FALSE(victim->IsSpawned());
        EXPECT_EQ(victim->GetState(), PLAYER_STATE_NOT_SPAWNED);
    }
}

TEST_F(PlayerLifeTest, ADeathReportFromAPlayerWhoNeverSpawnedIsIgnored) {
    Bot bot;
    Bot otherBot;
    CPlayer* player = Join(&bot, "Chooser");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(Join(&otherBot, "Watcher"), nullptr);
    // Class selection puts the player on foot (state 1) without spawning it.
    bot.Send(kClassRequest, {1});
    ASSERT_TRUE(Until(&bot, kSelectionReply));
    ASSERT_EQ(player->GetState(), PLAYER_STATE_ON_FOOT);
    g_HookCalls.clear();
    bot.Send(kDeathReport, {0, NO_KILLER, 0});
    m_Server.RunFrames({&bot, &otherBot}, kQuietMs);
    EXPECT_EQ(bot.Count(kPlayerDied) + otherBot.Count(kPlayerDied), 0);
    EXPECT_TRUE(CallsOf(kEventDeath).empty());
    EXPECT_EQ(player->GetState(), PLAYER_STATE_ON_FOOT);
}

TEST_F(PlayerLifeTest, AForcedReturnToClassSelectionUnspawnsAndResetsTheState) {
    Bot bot;
    CPlayer* player = Join(&bot, "Returner");
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(Spawn(&bot));
    CurrentSlots()->SetPlayerHealth(player->GetId(), 20.0f);
    CurrentSlots()->SetPlayerArmour(player->GetId(), 60.0f);
    bot.ClearMessages();
    EXPECT_EQ(CurrentSlots()->ForceAllPlayersClassSelection(), 1);
    ASSERT_TRUE(Until(&bot, kForceUnspawn));
    EXPECT_FALSE(player->IsSpawned());
    EXPECT_EQ(player->GetState(), PLAYER_STATE_NOT_SPAWNED);
    EXPECT_EQ(player->GetHealth(), 100);
    EXPECT_EQ(player->GetArmour(), 0);
    EXPECT_EQ(player->GetWeaponAtSlot(3), 0);
    EXPECT_TRUE(player->IsCameraSet());
    // Dead already as far as the server knows: a death report changes nothing.
    g_HookCalls.clear();
    bot.Send(kDeathReport, {0, NO_KILLER, 0});
    m_Server.RunFrames({&bot}, kQuietMs);
    EXPECT_TRUE(CallsOf(kEventDeath).empty());
}

TEST_F(PlayerLifeTest, APluginArmsThePlayerInsideItsSpawnEvent) {
    Bot bot;
    CPlayer* player = Join(&bot, "Armed");
    ASSERT_NE(player, nullptr);
    g_HookHandler = [](const HookCall& call) {
        if (call.event == kEventSpawn) {
            CurrentSlots()->GivePlayerWeapon(static_cast<int32_t>(call.a), 24, 70);
        }
        return 1;
    };
    ASSERT_TRUE(Spawn(&bot));
    ASSERT_TRUE(Until(&bot, kWeapon));
    EXPECT_EQ(player->GetWeaponAtSlot(5), 24);
    EXPECT_EQ(player->GetAmmoAtSlot(5), 70);
}

TEST_F(PlayerLifeTest, TheClientFlagRaisesItsEventsOnlyWhenItChanges) {
    Bot bot;
    CPlayer* player = Join(&bot, "Flagger");
    ASSERT_NE(player, nullptr);
    g_HookCalls.clear();
    for (int id : {kClientFlagSet, kClientFlagSet, kClientFlagClear, kClientFlagClear}) {
        bot.Send(id);
    }
    m_Server.RunFrames({&bot}, kQuietMs);
    ASSERT_EQ(CallsOf(kEventClientFlagSet).size(), 1u);
    ASSERT_EQ(CallsOf(kEventClientFlagCleared).size(), 1u);
    EXPECT_FALSE(player->HasClientFlag());
}

TEST_F(PlayerLifeTest, ADroppedWeaponLeavesItsSlotWithoutAnAnswer) {
    Bot bot;
    CPlayer* player = Join(&bot, "Dropper");
    ASSERT_NE(player, nullptr);
    CurrentSlots()->SetPlayerWeapon(player->GetId(), 31, 300);
    bot.ClearMessages();
    bot.Send(kWeaponDropped, {31});
    m_Server.RunFrames({&bot}, kQuietMs);
    EXPECT_EQ(player->GetWeaponAtSlot(7), 0);
    EXPECT_EQ(bot.Count(kWeaponRemove), 0);
}

TEST_F(PlayerLifeTest, TheClientStatKeepsTheBitsItArrivedAs) {
    Bot bot;
    CPlayer* player = Join(&bot, "Stats");
    ASSERT_NE(player, nullptr);
    // A quiet NaN with a payload: only an unchanged 64-bit pattern keeps it.
    // (A signalling one would be quieted by the 32-bit build's x87 return.)
    const uint64_t bits = 0x7FF80000ABCDEF01ull;
    Bytes payload;
    PutU32(&payload, static_cast<uint32_t>(bits >> 32));
    PutU32(&payload, static_cast<uint32_t>(bits));
    bot.Send(kClientStat, payload);
    m_Server.RunFrames({&bot}, kQuietMs);
    double stat = CurrentSlots()->GetPlayerClientStat(player->GetId());
    uint64_t read = 0;
    std::memcpy(&read, &stat, sizeof(read));
    EXPECT_EQ(read, bits);
}

}  // namespace

// A server with a store file keeps its new players downloading until the
// client reports the files pushed: a spawn request gets the reply only.
TEST(PlayerLifeDownloadTest, ASpawnRequestWhileDownloadingGetsOnlyTheReply) {
    PlayerServer server("store file");
    Bot bot;
    CPlayer* player = server.Join(&bot, "Downloader");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->IsDownloading(), 0);
    bot.ClearMessages();
    bot.Send(kSpawnRequest);
    ASSERT_TRUE(server.FramesUntil(&bot, kSelectionReply));
    server.RunFrames({&bot}, kQuietMs);
    EXPECT_EQ(bot.Count(kForceSpawn), 0);
}
