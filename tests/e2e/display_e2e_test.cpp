// The display tables and world slots in the real server binary: the script
// plugin drives the slots, bots receive what they send, and the plugin
// records the pool-change and key-binding events.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/e2e/script_server.h"

namespace {

// Checks what script commands answer, which messages they put on the wire and which events they
// raise, against a real server process. The fixture starts a server for the test, JoinAs brings in
// a bot and waits until its connect event is logged, and SentBy runs commands in one frame and
// returns what reached the bot before a marker message. Because the marker bounds that list, a
// test can assert that nothing was sent without waiting for a timeout. Messages behind the marker
// stay in the bot for later counts, and events are compared from a count taken beforehand.
const int kTimeoutMs = 5000;
const int kKeyBindEvent = ClientMessageId(ClientMessage::KeyBindEvent);

// Server message ids.
const int kWorldSettings = 170;
const int kClientMessage = 202;
const int kWeaponRules = 222;
const int kKeyBinds = 221;
const int kMapMarkerCreate = 223;
const int kMapMarkerDelete = 224;
const int kChannelEntry = 225;
const int kImageShow = 226;
const int kImagePosition = 228;
const int kImageAlpha = 231;
// Sent for the flag of a screen image and for that of a screen text alike, so the id alone does
// not tell which kind of item changed.
const int kItemFlag = 232;
const int kTextShow = 233;
const int kTextHide = 234;
const int kTextPosition = 235;

// Gives the bytes as lower-case pairs with single spaces between them, such as "05 40", so that a
// failed comparison shows the payload. The four characters of the buffer just fit a space, two
// digits and the terminator.
std::string HexOf(const Bytes& bytes) {
    std::string text;
    char digits[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(digits, sizeof(digits), i == 0 ? "%02x" : " %02x", bytes[i]);
        text += digits;
    }
    return text;
}

// A joined bot with its id.
struct Player {
    Bot bot;
    int nId = -1;
};

// Joins and waits for the connect event; false when it did not come.
bool JoinAs(ScriptServer* server, Player* player, const std::string& name, int id) {
    // The id is what the caller expects the server to assign, not something read from the
    // connection; a wrong guess makes the wait at the end fail. Joining one player after another
    // with that wait in between keeps the ids predictable: 0 for the first, 1 for the second.
    if (!player->bot.Connect(server->Port())) {
        return false;
    }
    player->bot.Join(name);
    player->nId = id;
    return server->WaitForLine("event 4 " + std::to_string(id));
}

// The messages that the commands sent to the bot: everything up to a marker
// that the server sends it after them (a hide of text 255, for that player
// alone, which the for-one form sends whatever the index holds). The
// messages before the commands are dropped first.
std::vector<BotMessage> SentBy(ScriptServer* server, Player* player,
                               const std::vector<std::string>& commands,
                               std::vector<std::string>* results = nullptr) {
    // Lets traffic still on its way arrive before it is dropped; otherwise a late part of the
    // welcome would be taken for something the commands sent.
    player->bot.Collect(50);
    player->bot.ClearMessages();
    std::vector<std::string> all = commands;
    // In the same frame and behind the commands, the marker follows what they send directly.
    // Messages held back until the end of the frame come after it and are missing from the
    // returned list, so tests for those collect again and count in the bot.
    all.push_back("HideScreenText 255 " + std::to_string(player->nId));
    std::vector<std::string> answers = server->RunInOneFrame(all);
    // Drops the marker's own answer, so that the results line up with the caller's commands.
    answers.pop_back();
    if (results != nullptr) {
        *results = answers;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    for (;;) {
        player->bot.Pump(5);
        const std::vector<BotMessage>& got = player->bot.Messages();
        for (size_t i = 0; i < got.size(); ++i) {
            // Id and payload must both match, so hiding another text is returned like any other
            // message. A command that itself hid text 255 for this player would end the list too
            // early.
            if (got[i].id == kTextHide && got[i].payload == Bytes{0xFF}) {
                return std::vector<BotMessage>(got.begin(), got.begin() + i);
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the marker message did not come";
            // ADD_FAILURE does not stop the test, so the caller still gets what did arrive and its
            // own checks show how far the commands came.
            return got;
        }
    }
}

std::vector<int> IdsOf(const std::vector<BotMessage>& messages) {
    std::vector<int> ids;
    for (const BotMessage& m : messages) {
        ids.push_back(m.id);
    }
    return ids;
}

// The events after the given count of events.
std::vector<std::string> EventsSince(ScriptServer* server, size_t count) {
    std::vector<std::string> events = server->Events();
    // Clamping the count keeps the start iterator inside the vector when fewer events are listed
    // than were counted; the result is then empty.
    return std::vector<std::string>(events.begin() + std::min(count, events.size()), events.end());
}

// GoogleTest builds a new fixture object for every test, so the display tables start out unused
// and the first bot to join has id 0. A failed assertion in SetUp keeps the test body from running
// against a server that did not start.
class DisplayE2E : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_Server.Start()) << m_Server.Process().Output(); }

    ScriptServer m_Server;
};

TEST_F(DisplayE2E, MarkerReplacedThenSentToAJoinerAtItsPlaceInTheWelcome) {
    Player first;
    ASSERT_TRUE(JoinAs(&m_Server, &first, "First", 0));
    // Counted after the join, so that the connect event stays out of the comparison.
    size_t before = m_Server.Events().size();
    std::vector<BotMessage> sent = SentBy(
        &m_Server, &first,
        {"CreateMapMarker 5 0 1.0 2.0 3.0 1 255 3", "CreateMapMarker 5 0 4.0 5.0 6.0 2 255 4"});
    // The second create meets an index in use, so the old marker is withdrawn before the new one
    // goes out. The events keep the same order, ending in 0 for a creation and in 1 for the
    // removal.
    EXPECT_EQ(IdsOf(sent),
              (std::vector<int>{kMapMarkerCreate, kMapMarkerDelete, kMapMarkerCreate}));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(HexOf(sent[1].payload), "05");
    // After the index the coordinates travel in the reverse order of the command: 40 c0 00 00 is
    // 6.0, followed by 5.0 and 4.0. The 255 takes four bytes, while the 2 before it and the 4
    // after it take one each.
    EXPECT_EQ(HexOf(sent[2].payload), "05 40 c0 00 00 40 a0 00 00 40 80 00 00 02 00 00 00 ff 04");
    EXPECT_EQ(EventsSince(&m_Server, before),
              (std::vector<std::string>{"event 35 7 5 0", "event 35 7 5 1", "event 35 7 5 0"}));

    // A marker of a world the joiner cannot see, one of its private world, a
    // weapon rule, a key binding and a channel entry around the markers.
    EXPECT_EQ(m_Server.Run("CreateMapMarker 6 3 0.0 0.0 0.0 1 1 1"), "6");
    EXPECT_EQ(m_Server.Run("CreateMapMarker 7 10001 0.0 0.0 0.0 1 1 1"), "7");
    EXPECT_EQ(m_Server.Run("SetWeaponDataValue 0 1 5.0"), "1");
    EXPECT_EQ(m_Server.Run("RegisterKeyBind 3 0 65 0 0"), "1");
    EXPECT_EQ(m_Server.Run("SetChannelEntry 11 name text 1"), "1");
    Player second;
    // The joiner has to get id 1, since world 10001 is the private world of that player; under
    // another id marker 7 would not be expected.
    ASSERT_TRUE(JoinAs(&m_Server, &second, "Second", 1));
    second.bot.Collect(300);
    std::vector<int> ids = IdsOf(second.bot.Messages());
    // Gives the position of the first message with the id. An id that did not come yields the
    // length of the list, so it fails a comparison in which it stands on the left.
    auto at = [&ids](int id) { return std::find(ids.begin(), ids.end(), id) - ids.begin(); };
    ASSERT_EQ(second.bot.Count(kMapMarkerCreate), 2) << "markers 5 and 7 only";
    std::vector<BotMessage> markers = second.bot.All(kMapMarkerCreate);
    EXPECT_EQ(markers[0].payload[0], 5);
    EXPECT_EQ(markers[1].payload[0], 7);
    EXPECT_LT(at(kWeaponRules), at(kMapMarkerCreate));
    // The position is that of the first marker. The added 1 leaves room for the second, so the key
    // bindings must come after both: with markers at 4 and 5 they may not stand before 6.
    EXPECT_LT(at(kMapMarkerCreate) + 1, at(kKeyBinds));
    EXPECT_LT(at(kKeyBinds), at(kChannelEntry));
    EXPECT_LT(at(kChannelEntry), at(kClientMessage)) << "before the connect line";
}

// A change of worlds takes the markers of the old worlds off the map first
// and then sends those of the new one; markers of every world stay.
TEST_F(DisplayE2E, WorldChangeWithdrawsTheOldWorldsMarkersAndSendsTheNewOnes) {
    Player player;
    ASSERT_TRUE(JoinAs(&m_Server, &player, "Walker", 0));
    EXPECT_EQ(m_Server.Run("CreateMapMarker 1 0 0.0 0.0 0.0 1 1 1"), "1");
    EXPECT_EQ(m_Server.Run("CreateMapMarker 2 1 0.0 0.0 0.0 1 1 1"), "2");
    EXPECT_EQ(m_Server.Run("CreateMapMarker 3 3 0.0 0.0 0.0 1 1 1"), "3");
    // Marker 1 lies in world 0, marker 2 in world 1 and marker 3 in world 3, the destination.
    // Marker 2 is withdrawn for good, marker 3 is new to the player, and marker 1 is withdrawn and
    // sent again. Both deletes have to precede the creates, or the delete for index 1 would remove
    // the marker just sent.
    std::vector<BotMessage> sent = SentBy(&m_Server, &player, {"SetPlayerWorld 0 3"});
    ASSERT_EQ(IdsOf(sent), (std::vector<int>{kMapMarkerDelete, kMapMarkerDelete, kMapMarkerCreate,
                                             kMapMarkerCreate}));
    EXPECT_EQ(HexOf(sent[0].payload), "01");
    EXPECT_EQ(HexOf(sent[1].payload), "02");
    EXPECT_EQ(sent[2].payload[0], 1);
    EXPECT_EQ(sent[3].payload[0], 3);
    EXPECT_TRUE(SentBy(&m_Server, &player, {"SetPlayerWorld 0 3"}).empty())
        << "the same world again changes nothing";
}

TEST_F(DisplayE2E, KeyBindingsChangedTwiceInAFrameGoOutOnceAndReportsRaiseTheirEvents) {
    Player player;
    ASSERT_TRUE(JoinAs(&m_Server, &player, "Keys", 0));
    std::vector<BotMessage> sent = SentBy(
        &m_Server, &player, {"RegisterKeyBind 7 0 65 66 67", "RegisterKeyBind 7 1 300 66 0"});
    // The changes go out at the end of the frame, after the marker message.
    player.bot.Collect(100);
    // SentBy cleared the bot before the commands, so this counts what came since then, on either
    // side of the marker.
    ASSERT_EQ(player.bot.Count(kKeyBinds), 1) << "one broadcast for the frame";
    // The later registration has replaced the earlier one: index 07, then 300 in two bytes as 01
    // 2c, 66 as 42 and 0 as 00. Nothing of 65 or 67 is left.
    EXPECT_EQ(HexOf(player.bot.All(kKeyBinds)[0].payload), "01 07 01 2c 42 00");
    EXPECT_EQ(m_Server.Run("GetKeyBindData 7 out out out out"), "1 1 300 66 0");

    size_t before = m_Server.Events().size();
    // The second byte selects the event: 1 raises event 36 and 0 raises event 37, with the
    // player's id and the index as arguments.
    player.bot.Send(kKeyBindEvent, Bytes{7, 1});
    ASSERT_TRUE(m_Server.WaitForLine("event 36 0 7"));
    player.bot.Send(kKeyBindEvent, Bytes{7, 0});
    player.bot.Send(kKeyBindEvent, Bytes{8, 1});  // not bound
    // Index 60 lies beyond the key-binding table, whose last index is 49. Like the unbound 8
    // before it, it must raise no event.
    player.bot.Send(kKeyBindEvent, Bytes{60, 1});
    ASSERT_TRUE(m_Server.WaitForLine("event 37 0 7"));
    EXPECT_EQ(m_Server.Run("RemoveKeyBind 7"), "1");
    EXPECT_EQ(EventsSince(&m_Server, before),
              (std::vector<std::string>{"event 36 0 7", "event 37 0 7"}));
}

TEST_F(DisplayE2E, ScreenItemsTravelAsTheirMessagesSay) {
    Player player;
    ASSERT_TRUE(JoinAs(&m_Server, &player, "Screen", 0));
    std::vector<std::string> results;
    std::vector<BotMessage> sent =
        SentBy(&m_Server, &player,
               {"CreateScreenText 2 rep:300:x -5 6 0x11223344 1", "ShowScreenText 2 -1",
                "SetScreenTextPosition 2 -1 -5 0", "SetScreenTextFlag 2 -1 1",
                "CreateScreenImage 3 logo -5 7 1 2 1.5 50 1", "SetScreenImagePosition 3 -1 -5 3",
                "SetScreenImageAlpha 3 0 100", "ShowScreenImage 3 0"},
               &results);
    EXPECT_EQ(results, (std::vector<std::string>{"2", "1", "1", "1", "3", "1", "1", "1"}));
    // The eight commands make six messages, because the two creates store an item without sending
    // it.
    ASSERT_EQ(IdsOf(sent), (std::vector<int>{kTextShow, kTextPosition, kItemFlag, kImagePosition,
                                             kImageAlpha, kImageShow}));
    const Bytes& text = sent[0].payload;
    // The index and a length byte come first, then 255 bytes of text and 13 bytes for two
    // positions, a colour and a flag (4 + 4 + 4 + 1). The 300 characters given are cut to 254, and
    // the terminating zero counts in the length.
    ASSERT_EQ(text.size(), 2u + 255u + 13u);
    EXPECT_EQ(text[1], 255);
    EXPECT_EQ(std::string(text.begin() + 2, text.begin() + 256), std::string(254, 'x'));
    EXPECT_EQ(text[256], 0);
    EXPECT_EQ(HexOf(Bytes(text.begin() + 257, text.end())),
              "ff ff ff fb 00 00 00 06 11 22 33 44 01");
    // A text position takes four bytes per coordinate, so -5 is ff ff ff fb; the image position
    // further down takes two, where -5 is ff fb.
    EXPECT_EQ(HexOf(sent[1].payload), "02 ff ff ff fb 00 00 00 00");
    EXPECT_EQ(HexOf(sent[2].payload), "02 01");
    EXPECT_EQ(HexOf(sent[3].payload), "03 ff fb 00 03");
    EXPECT_EQ(HexOf(sent[4].payload), "03 64");
    // The stored alpha 50 (0x32), not the one sent to the player alone.
    EXPECT_EQ(HexOf(sent[5].payload),
              "03 05 6c 6f 67 6f 00 ff fb 00 03 00 01 00 02 3f c0 00 00 32 01");
}

TEST_F(DisplayE2E, ChannelEntriesAreCutSentToJoinersInIdOrderAndRemovedOnlyWhenSet) {
    Player first;
    ASSERT_TRUE(JoinAs(&m_Server, &first, "First", 0));
    std::vector<BotMessage> sent =
        SentBy(&m_Server, &first, {"SetChannelEntry 12 rep:30:n text 1"});
    ASSERT_EQ(IdsOf(sent), (std::vector<int>{kChannelEntry}));
    // The text goes ahead of the name although the command gives the name first. The name is cut
    // from 30 characters to 23 (0x17), and the final argument 1 appears as the top bit of the last
    // byte.
    EXPECT_EQ(HexOf(sent[0].payload), "0c 04 74 65 78 74 17 " + HexOf(Bytes(23, 'n')) + " 80");
    EXPECT_EQ(m_Server.Run("SetChannelEntry 20 b y 0"), "1");
    size_t before = m_Server.Events().size();
    // Entry 15 was not set, so its removal causes neither a message nor an event.
    EXPECT_TRUE(SentBy(&m_Server, &first, {"RemoveChannelEntry 15"}).empty());
    EXPECT_TRUE(EventsSince(&m_Server, before).empty());

    Player second;
    ASSERT_TRUE(JoinAs(&m_Server, &second, "Second", 1));
    second.bot.Collect(300);
    std::vector<BotMessage> entries = second.bot.All(kChannelEntry);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].payload[0], 12);
    EXPECT_EQ(entries[1].payload[0], 20);
}

// The world-option bits in slot order, with the state of each on a new server.
struct WorldFlag {
    // Appended to the command names: "0020" gives SetWorldFlag0020 and GetWorldFlag0020.
    const char* szBits;
    bool bInitially;
};
// The rows that start as true add up to 0x0020 + 0x0200 + 0x0400 + 0x2000 = 0x2620, the word that
// the toggling below starts from.
const WorldFlag kWorldFlags[] = {
    {"0001", false}, {"0002", false}, {"0004", false}, {"0008", false},
    {"0010", false}, {"0020", true},  {"0040", false}, {"0080", false},
    {"0100", false}, {"0200", true},  {"0400", true},  {"4000", false},
    {"0800", false}, {"1000", false}, {"2000", true},  {"8000", false},
};

TEST_F(DisplayE2E, WorldFlagsSendOnlyWhenTheyChangeAndAnnouncementSwitchesNever) {
    Player player;
    ASSERT_TRUE(JoinAs(&m_Server, &player, "Flags", 0));
    std::vector<std::string> same;
    std::vector<std::string> changed;
    std::vector<std::string> getters;
    for (const WorldFlag& flag : kWorldFlags) {
        std::string bits = flag.szBits;
        // A flag that is already on is set with 7 instead of 1. That has to count as the same
        // state, so no update may go out.
        same.push_back("SetWorldFlag" + bits + (flag.bInitially ? " 7" : " 0"));
        changed.push_back("SetWorldFlag" + bits + (flag.bInitially ? " 0" : " 1"));
        getters.push_back("GetWorldFlag" + bits);
    }
    std::vector<std::string> results;
    EXPECT_TRUE(SentBy(&m_Server, &player, same, &results).empty());
    EXPECT_EQ(results, std::vector<std::string>(16, "1"));
    // Read after the redundant sets and before the toggling, so it shows the starting states and
    // also that those sets left them alone.
    std::vector<std::string> initially = m_Server.RunInOneFrame(getters);
    for (size_t i = 0; i < initially.size(); ++i) {
        EXPECT_EQ(initially[i], kWorldFlags[i].bInitially ? "1" : "0") << getters[i];
    }
    std::vector<BotMessage> sent = SentBy(&m_Server, &player, changed, &results);
    player.bot.Collect(100);  // 170 is not ordered with the marker message
    // Unlike key bindings, these changes are not merged: 16 in one frame make 16 messages.
    EXPECT_EQ(player.bot.Count(kWorldSettings), 16) << "one message per change";
    std::vector<BotMessage> updates = player.bot.All(kWorldSettings);
    ASSERT_FALSE(updates.empty());
    // Every bit toggled from 0x2620; the word leads the block, so its
    // reversed bytes end the payload.
    const Bytes& last = updates.back().payload;
    ASSERT_GE(last.size(), 4u);
    // Toggling the 16 low bits of 0x2620 gives 0x2620 ^ 0xFFFF = 0xD9DF. The last update is the
    // one that holds the whole set of changes.
    EXPECT_EQ(HexOf(Bytes(last.end() - 4, last.end())), "00 00 d9 df");
    std::vector<std::string> after = m_Server.RunInOneFrame(getters);
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i], kWorldFlags[i].bInitially ? "0" : "1") << getters[i];
    }
    // The 5 must read back as 1, so the getter answers a plain truth value and not the number that
    // was stored.
    sent = SentBy(&m_Server, &player,
                  {"SetConnectMessagesEnabled 0", "SetDeathMessagesEnabled 5",
                   "GetConnectMessagesEnabled", "GetDeathMessagesEnabled"},
                  &results);
    player.bot.Collect(100);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(player.bot.Count(kWorldSettings), 0);
    EXPECT_EQ(results, (std::vector<std::string>{"1", "1", "0", "1"}));
}

// One slot call with an out-of-range index or a bad player id (or, where the
// slot acts on a free index, an index in range): its answer and the message
// it sends to the player, 0 for none.
struct SlotCase {
    const char* szCommand;
    const char* szAnswer;
    int nSends;
};
// The rows share one server and run from top to bottom, so a row that created image 5 or text 5
// would change the answers of those after it. For such a free index, hiding it or setting a
// property for one player still sends the message, showing it sends nothing because there is no
// content, and the form for everyone (-1) answers 1 and sends nothing. Channel entries 10 and 31
// are out of range but answer 1 all the same.
const SlotCase kSlotCases[] = {
    {"RegisterKeyBind 50 1 1 1 1", "0", 0},
    {"RegisterKeyBind -1 1 1 1 1", "0", 0},
    {"RemoveKeyBind 50", "0", 0},
    {"GetKeyBindData 50 out out out out", "0 0 0 0 0", 0},
    {"GetKeyBindData 49 out out out out", "1 0 0 0 0", 0},
    {"CreateMapMarker 100 0 0.0 0.0 0.0 1 1 1", "-1", 0},
    {"CreateMapMarker -2 0 0.0 0.0 0.0 1 1 1", "-1", 0},
    {"CreateMapMarker 99 0 0.0 0.0 0.0 1 1 1", "99", kMapMarkerCreate},
    {"DeleteMapMarker 100", "-", 0},
    {"DeleteMapMarker 98", "-", 0},
    {"GetMapMarkerInfo 100 out out out out out out out", "0 0 0 0 0 0 0 0", 0},
    {"GetMapMarkerInfo 98 out out out out out out out", "0 0 0 0 0 0 0 0", 0},
    {"CreateScreenImage 128 name 0 0 0 0 0.0 0 0", "-1", 0},
    {"CreateScreenImage -2 name 0 0 0 0 0.0 0 0", "-1", 0},
    {"CreateScreenImage 5 null 0 0 0 0 0.0 0 0", "-1", 0},
    {"DeleteScreenImage 128", "-", 0},
    {"ShowScreenImage 128 0", "0", 0},
    {"ShowScreenImage 5 7", "0", 0},
    {"ShowScreenImage 5 0", "1", 0},
    {"ShowScreenImage 5 -1", "1", 0},
    {"HideScreenImage 128 0", "0", 0},
    {"HideScreenImage 5 255", "0", 0},
    {"HideScreenImage 5 0", "1", 227},
    {"SetScreenImagePosition 128 0 1 1", "0", 0},
    {"SetScreenImagePosition 5 -2 1 1", "0", 0},
    {"SetScreenImagePosition 5 0 1 1", "1", kImagePosition},
    {"SetScreenImagePosition 5 -1 1 1", "1", 0},
    {"SetScreenImageOrigin 128 0 1 1", "0", 0},
    {"SetScreenImageOrigin 5 100 1 1", "0", 0},
    {"SetScreenImageOrigin 5 0 1 1", "1", 229},
    {"SetScreenImageAngle 128 0 1.0", "0", 0},
    {"SetScreenImageAngle 5 3 1.0", "0", 0},
    {"SetScreenImageAngle 5 0 1.0", "1", 230},
    {"SetScreenImageAlpha 128 0 1", "0", 0},
    {"SetScreenImageAlpha 5 3 1", "0", 0},
    {"SetScreenImageAlpha 5 0 1", "1", kImageAlpha},
    {"SetScreenImageFlag 128 0 1", "0", 0},
    {"SetScreenImageFlag 5 3 1", "0", 0},
    {"SetScreenImageFlag 5 0 1", "1", kItemFlag},
    {"CreateScreenText 256 text 0 0 0 0", "-1", 0},
    {"CreateScreenText -2 text 0 0 0 0", "-1", 0},
    {"CreateScreenText 5 null 0 0 0 0", "-1", 0},
    {"DeleteScreenText 256", "-", 0},
    {"ShowScreenText 256 0", "0", 0},
    {"ShowScreenText 5 3", "0", 0},
    {"ShowScreenText 5 0", "1", 0},
    {"HideScreenText 256 0", "0", 0},
    {"HideScreenText 5 3", "0", 0},
    {"HideScreenText 5 0", "1", kTextHide},
    {"SetScreenTextPosition 256 0 1 1", "0", 0},
    {"SetScreenTextPosition 5 3 1 1", "0", 0},
    {"SetScreenTextPosition 5 0 1 1", "1", kTextPosition},
    {"SetScreenTextPosition 5 -1 1 1", "1", 0},
    {"SetScreenTextColour 256 0 1", "0", 0},
    {"SetScreenTextColour 5 3 1", "0", 0},
    {"SetScreenTextColour 5 0 1", "1", 236},
    {"SetScreenTextFlag 256 0 1", "0", 0},
    {"SetScreenTextFlag 5 3 1", "0", 0},
    {"SetScreenTextFlag 5 0 1", "1", kItemFlag},
    {"SetChannelEntry 10 a b 1", "1", 0},
    {"SetChannelEntry 31 a b 1", "1", 0},
    {"RemoveChannelEntry 31", "1", 0},
    {"RemoveChannelEntry 11", "1", 0},
    {"SetWeaponDataValue 34 1 1.0", "0", 0},
    {"SetWeaponDataValue 0 0 1.0", "0", 0},
    {"SetWeaponDataValue -1 1 1.0", "0", 0},
    {"GetWeaponDataValue 34 1", "0", 0},
    {"ResetWeaponDataValue 34 1", "1", 0},
    {"IsWeaponDataValueSet 34 1", "0", 0},
    {"ResetWeaponData 34", "1", 0},
};

TEST_F(DisplayE2E, EverySlotAnswersAnOutOfRangeIndexOrABadPlayerAsSpecified) {
    Player player;
    ASSERT_TRUE(JoinAs(&m_Server, &player, "Cases", 0));
    size_t before = m_Server.Events().size();
    for (const SlotCase& c : kSlotCases) {
        std::vector<std::string> results;
        std::vector<BotMessage> sent = SentBy(&m_Server, &player, {c.szCommand}, &results);
        EXPECT_EQ(results[0], c.szAnswer) << c.szCommand;
        // For 0 the expected list is empty, so an unwanted message fails the row just as a missing
        // one does.
        EXPECT_EQ(IdsOf(sent), c.nSends != 0 ? std::vector<int>{c.nSends} : std::vector<int>())
            << c.szCommand;
    }
    // Only the marker created at the free index 99 was reported.
    EXPECT_EQ(EventsSince(&m_Server, before), (std::vector<std::string>{"event 35 7 99 0"}));
}

}  // namespace
