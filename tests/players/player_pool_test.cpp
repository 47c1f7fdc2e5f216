// The player pool on a real server object: slot ranges, keys, names, the
// lock rule of deletion, and walks that survive a plugin deleting players
// from inside the events they raise.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/players/player_server.h"

namespace {

// One row of the name check: `in` goes into a buffer, `valid` is the expected result, and `out` is
// what the buffer must hold afterwards, since the check cleans the name in place.
struct NameCase {
    const char* in;
    bool valid;
    const char* out;
};

TEST(PlayerNameTest, LengthRuleAndCleaning) {
    // The accepted lengths run from 2 to 23: one character and 24 are refused, 2 and 23 pass.
    // Cleaning works byte by byte, so each two-byte UTF-8 letter of the last row becomes two
    // underscores and the five bytes give "__t__".
    const NameCase cases[] = {
        {"", false, ""},
        {"a", false, "a"},
        {"ab", true, "ab"},
        {"Two Words", true, "Two_Words"},
        {"abcdefghijklmnopqrstuvw", true, "abcdefghijklmnopqrstuvw"},  // 23
        {"abcdefghijklmnopqrstuvwx", false, "abcdefghijklmnopqrstuvwx"},
        {"-.+[]^=()*!", true, "-.+[]^=()*!"},
        {"a/b\\c#d", true, "a_b_c_d"},
        {"\xC3\xA9t\xC3\xA9", true, "__t__"},
    };
    for (const NameCase& c : cases) {
        // Must be writable, because the check edits it, and longer than the longest row (24
        // characters and the terminator), so that snprintf never shortens a name that is meant to
        // be too long.
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), "%s", c.in);
        EXPECT_EQ(IsValidPlayerName(buffer), c.valid) << c.in;
        EXPECT_STREQ(buffer, c.out) << c.in;
    }
}

class PlayerPoolTest : public testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with its own server. The
    // exact keys and counts expected below rely on that.
    PlayerServer m_Server;
};

// Slots outside 0 to 99 were read before they were tested: -1 and values
// up to 255 reached memory beside the slot array.
TEST_F(PlayerPoolTest, SlotsOutsideTheRangeAreRefusedBeforeAnySlotIsRead) {
    CPlayerPool* pool = m_Server.Pool();
    for (int32_t slot : {-1, 100, 101, 255, -100}) {
        // A name that passes the rules, so only the slot can be the cause of the refusal. The
        // array is rebuilt each round as a fresh writable copy.
        char name[] = "Outsider";
        EXPECT_FALSE(pool->New(slot, name, "a", "b")) << slot;
        EXPECT_FALSE(pool->Delete(slot, 1)) << slot;
        pool->Remove(slot);
        EXPECT_EQ(pool->Get(slot), nullptr) << slot;
    }
    EXPECT_EQ(pool->GetCount(), 0u);
    // 99 is the last slot in range and must still work, which pins the upper bound from both
    // sides.
    EXPECT_NE(m_Server.Add(99, "Last"), nullptr);
}

TEST_F(PlayerPoolTest, KeysCountPlayersPerSlot) {
    CPlayer* first = m_Server.Add(0, "First");
    ASSERT_NE(first, nullptr);
    // The low byte is the slot and the part above it counts the players that slot has had: the
    // first in slot 0 gets 1 * 0x100 + 0.
    EXPECT_EQ(first->GetKey(), 0x100u);
    EXPECT_TRUE(m_Server.Pool()->Delete(0, DISCONNECT_QUIT));
    CPlayer* again = m_Server.Add(0, "Again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetKey(), 0x200u);
    CPlayer* other = m_Server.Add(1, "Other");
    ASSERT_NE(other, nullptr);
    // Slot 1 has a count of its own. A count shared by the whole pool would give 0x301 here for
    // the third player.
    EXPECT_EQ(other->GetKey(), 0x101u);
    EXPECT_EQ(m_Server.Pool()->GetCount(), 2u);
}

TEST_F(PlayerPoolTest, TakenSlotAndTakenNameInAnyCaseAreRefused) {
    ASSERT_NE(m_Server.Add(3, "Two Words"), nullptr);
    EXPECT_STREQ(m_Server.Pool()->Get(3)->GetName(), "Two_Words");
    EXPECT_EQ(m_Server.Add(3, "Someone"), nullptr);
    // Names are compared after cleaning and without regard to case: "TWO WORDS" becomes
    // "TWO_WORDS" and meets the "Two_Words" of slot 3. Slot 4 is free, so the name alone causes
    // the refusal.
    EXPECT_EQ(m_Server.Add(4, "two_WORDS"), nullptr);
    EXPECT_EQ(m_Server.Add(4, "TWO WORDS"), nullptr);
    // The whole name counts, so one that merely begins with a taken name is accepted.
    EXPECT_NE(m_Server.Add(4, "Two Words 2"), nullptr);
}

TEST_F(PlayerPoolTest, LockedPlayerIsOnlyMarkedAndKeepsTheFirstReason) {
    CPlayer* player = m_Server.Add(2, "Held");
    ASSERT_NE(player, nullptr);
    player->Lock();
    // While the lock is held, Delete returns false and leaves the player in its slot. The second
    // call must not replace the first reason.
    EXPECT_FALSE(m_Server.Pool()->Delete(2, DISCONNECT_KICKED));
    EXPECT_FALSE(m_Server.Pool()->Delete(2, DISCONNECT_QUIT));
    EXPECT_EQ(m_Server.Pool()->Get(2), player);
    EXPECT_TRUE(player->IsMarkedForDeletion());
    EXPECT_TRUE(CallsOf(kEventDisconnect).empty());
    // Releasing the lock carries out the marked deletion and raises the disconnect event that was
    // held back. `player` must not be used after this, so the checks go through the slot.
    EXPECT_TRUE(player->Release());
    EXPECT_EQ(m_Server.Pool()->Get(2), nullptr);
    std::vector<HookCall> left = CallsOf(kEventDisconnect);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].a, 2);
    EXPECT_EQ(left[0].b, DISCONNECT_KICKED);
    EXPECT_NE(m_Server.Log().find("Player 'Held' ID 2 disconnected (kicked)."), std::string::npos);
}

// The connect event runs inside New, so a plugin can remove the player before New returns. New
// must then report failure, not success for a slot that is empty again.
TEST_F(PlayerPoolTest, PlayerDeletedInItsConnectEventMakesNewFail) {
    g_HookHandler = [this](const HookCall& call) {
        if (call.event == kEventConnect) {
            m_Server.Pool()->Delete(static_cast<int32_t>(call.a), DISCONNECT_KICKED);
        }
        return 1;
    };
    char name[] = "Unwanted";
    EXPECT_FALSE(m_Server.Pool()->New(7, name, "a", "b"));
    EXPECT_EQ(m_Server.Pool()->Get(7), nullptr);
    EXPECT_EQ(m_Server.Pool()->GetCount(), 0u);
    EXPECT_EQ(CallsOf(kEventDisconnect).size(), 1u);
}

// The frame pass read the next player's link before handling the current
// one; a plugin that deleted that next player from the kicked player's
// disconnect event left the pass walking freed memory.
TEST_F(PlayerPoolTest, FramePassSurvivesAPluginDeletingTheNextPlayer) {
    ASSERT_NE(m_Server.Add(0, "Oldest"), nullptr);
    ASSERT_NE(m_Server.Add(1, "Middle"), nullptr);
    CPlayer* newest = m_Server.Add(2, "Newest");
    ASSERT_NE(newest, nullptr);
    // The kick is only noted here and takes effect in Process.
    newest->SetPendingAction(PENDING_ACTION_KICK);
    g_HookHandler = [this](const HookCall& call) {
        // Deleting slot 1 raises a disconnect event too. The test for slot 2 keeps the handler
        // from deleting slot 1 again from inside that event.
        if (call.event == kEventDisconnect && call.a == 2) {
            m_Server.Pool()->Delete(1, DISCONNECT_KICKED);
        }
        return 1;
    };
    m_Server.Pool()->Process();
    EXPECT_EQ(m_Server.Pool()->Get(2), nullptr);
    EXPECT_EQ(m_Server.Pool()->Get(1), nullptr);
    EXPECT_NE(m_Server.Pool()->Get(0), nullptr);
    EXPECT_EQ(m_Server.Pool()->GetCount(), 1u);
}

TEST_F(PlayerPoolTest, TwoPendingKicksAreRemovedInOnePassNewestFirst) {
    CPlayer* older = m_Server.Add(0, "Older");
    CPlayer* newer = m_Server.Add(5, "Newer");
    ASSERT_TRUE(older && newer);
    older->SetPendingAction(PENDING_ACTION_KICK);
    newer->SetPendingAction(PENDING_ACTION_KICK);
    m_Server.Pool()->Process();
    std::vector<HookCall> left = CallsOf(kEventDisconnect);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].a, 5);
    EXPECT_EQ(left[1].a, 0);
    EXPECT_EQ(left[0].b, DISCONNECT_KICKED);
    EXPECT_EQ(m_Server.Pool()->GetCount(), 0u);
}

// The destructor walked the spectators while their spectate events ran; a
// plugin that deleted another spectator from one of them broke the walk.
TEST_F(PlayerPoolTest, LeavingPlayerReleasesSpectatorsEvenWhenOneDeletesAnother) {
    CPlayer* watched = m_Server.Add(0, "Watched");
    CPlayer* first = m_Server.Add(1, "FirstFan");
    CPlayer* second = m_Server.Add(2, "SecondFan");
    ASSERT_TRUE(watched && first && second);
    first->Spectate(watched);
    second->Spectate(watched);
    // The target is a slot number and 0 is a real slot, so having no target needs the separate
    // value NO_SPECTATE_TARGET.
    EXPECT_EQ(first->GetSpectateTarget(), 0);
    // Drops the events of the two Spectate calls above, so the count at the end covers only the
    // releases.
    g_HookCalls.clear();
    // Newest first: the second fan's release deletes the first fan, who is
    // still waiting for his.
    g_HookHandler = [this](const HookCall& call) {
        // A second value of -1 marks the end of spectating, here that of the second fan.
        if (call.event == kEventSpectate && call.a == 2 && call.b == -1) {
            m_Server.Pool()->Delete(1, DISCONNECT_KICKED);
        }
        return 1;
    };
    m_Server.Pool()->Delete(0, DISCONNECT_QUIT);
    EXPECT_EQ(m_Server.Pool()->Get(0), nullptr);
    EXPECT_EQ(m_Server.Pool()->Get(1), nullptr);
    ASSERT_NE(m_Server.Pool()->Get(2), nullptr);
    EXPECT_EQ(m_Server.Pool()->Get(2)->GetSpectateTarget(), NO_SPECTATE_TARGET);
    // Only the second fan's release is counted: the first fan was deleted before his turn and
    // raises no spectate event.
    EXPECT_EQ(CallsOf(kEventSpectate).size(), 1u);
    // The spectators were released before the leaver's disconnect line.
    std::string log = m_Server.Log();
    EXPECT_LT(log.find("Player 'FirstFan' ID 1 disconnected (kicked)."),
              log.find("Player 'Watched' ID 0 disconnected."));
}

TEST_F(PlayerPoolTest, WorldChangeStopsOnlySpectatorsInOtherWorlds) {
    CPlayer* watched = m_Server.Add(0, "Watched");
    CPlayer* near = m_Server.Add(1, "Near");
    CPlayer* far = m_Server.Add(2, "Far");
    ASSERT_TRUE(watched && near && far);
    near->Spectate(watched);
    far->Spectate(watched);
    // Near moves before the watched player does, and keeps its target although the two are briefly
    // in different worlds. Far stays behind in the old world.
    near->SetWorld(3);
    watched->SetWorld(3);
    // With true, only spectators whose world differs from the watched player's are released.
    m_Server.Pool()->StopSpectatorsOf(watched, true);
    EXPECT_EQ(near->GetSpectateTarget(), 0);
    EXPECT_EQ(far->GetSpectateTarget(), NO_SPECTATE_TARGET);
}

TEST_F(PlayerPoolTest, SpectateNeedsAnotherPlayerInTheSameWorld) {
    CPlayer* a = m_Server.Add(0, "Alpha");
    CPlayer* b = m_Server.Add(1, "Bravo");
    ASSERT_TRUE(a && b);
    a->Spectate(a);
    EXPECT_EQ(a->GetSpectateTarget(), NO_SPECTATE_TARGET);
    EXPECT_TRUE(CallsOf(kEventSpectate).empty());
    b->SetWorld(2);
    a->Spectate(b);
    EXPECT_EQ(a->GetSpectateTarget(), NO_SPECTATE_TARGET);
    b->SetWorld(1);
    a->Spectate(b);
    // Watching the same target again raises no second event. The single event counted below also
    // shows that the refused attempt across worlds raised none.
    a->Spectate(b);
    EXPECT_EQ(a->GetSpectateTarget(), 1);
    EXPECT_EQ(CallsOf(kEventSpectate).size(), 1u);
}

TEST_F(PlayerPoolTest, RenameCleansAndRefusesTakenNamesIncludingItsOwn) {
    CPlayer* player = m_Server.Add(0, "Original");
    ASSERT_NE(m_Server.Add(1, "Taken"), nullptr);
    // The player's own name counts as taken, even in another case.
    EXPECT_FALSE(player->SetName("ORIGINAL"));
    EXPECT_FALSE(player->SetName("taken"));
    EXPECT_FALSE(player->SetName("x"));
    EXPECT_TRUE(player->SetName("New Name"));
    EXPECT_STREQ(player->GetName(), "New_Name");
    // A rename cuts 30 characters to the first 23 and succeeds, whereas IsValidPlayerName refuses
    // a name of 24.
    EXPECT_TRUE(player->SetName("abcdefghijklmnopqrstuvwxyz1234"));
    EXPECT_STREQ(player->GetName(), "abcdefghijklmnopqrstuvw");
}

TEST_F(PlayerPoolTest, WorldsAPlayerCanSee) {
    CPlayer* player = m_Server.Add(7, "Seer");
    ASSERT_NE(player, nullptr);
    player->SetSecondaryWorld(9);
    EXPECT_TRUE(player->CanSeeWorld(0));
    EXPECT_TRUE(player->CanSeeWorld(1));
    EXPECT_TRUE(player->CanSeeWorld(9));
    // Each slot has a world of its own at 10000 plus the slot: 10007 for slot 7, while 10008
    // belongs to slot 8 and is refused below.
    EXPECT_TRUE(player->CanSeeWorld(10007));
    EXPECT_FALSE(player->CanSeeWorld(2));
    // 65537 cut to 16 bits would be 1, a visible world, so the comparison must use the full value.
    EXPECT_FALSE(player->CanSeeWorld(65536 + 1));
    EXPECT_FALSE(player->CanSeeWorld(10008));
}

TEST_F(PlayerPoolTest, ShutdownRemovesEveryPlayerWithReasonTimeout) {
    ASSERT_NE(m_Server.Add(0, "Alpha"), nullptr);
    ASSERT_NE(m_Server.Add(9, "Bravo"), nullptr);
    // Emptying the pool still raises a disconnect event for both players.
    m_Server.Pool()->DeleteAll();
    std::vector<HookCall> left = CallsOf(kEventDisconnect);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].b, DISCONNECT_TIMEOUT);
    EXPECT_EQ(m_Server.Pool()->GetCount(), 0u);
}

}  // namespace
