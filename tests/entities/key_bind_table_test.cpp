/*
 * Runs the key binding table against a fake world that logs each message and event as a line of
 * text. Set only records a slot, BroadcastChanges sends the changed slots in one message,
 * SendAllTo sends the bound ones to one player, and OnKeyEvent turns a key report into an event.
 * Take hands over the log and empties it, so an expectation covers just what happened since the
 * Take before it.
 */
#include "server/entities/key_bind_table.h"

#include <gtest/gtest.h>

#include "tests/entities/fake_display_world.h"

namespace {

using Log = std::vector<std::string>;

class KeyBindTableTest : public ::testing::Test {
protected:
    CFakeDisplayWorld m_World;
    // Built from m_World's hooks, so it must stay declared after m_World.
    CKeyBindTable m_Table{m_World.Hooks()};
};

TEST_F(KeyBindTableTest, ChangesOfAFrameGoOutOnceWithTheLastValues) {
    m_Table.BroadcastChanges();
    EXPECT_TRUE(m_World.Take().empty()) << "a frame without changes sends nothing";
    EXPECT_TRUE(m_Table.Set(7, false, 1, 2, 3));
    EXPECT_TRUE(m_Table.Set(7, true, 300, 66, 0));
    EXPECT_TRUE(m_Table.Set(2, false, 9, 0, 0));
    EXPECT_TRUE(m_World.Take().empty()) << "nothing goes out before the frame's pass";
    // The payload is a count, then five bytes a slot in slot order, not call order: 02, then slot
    // 2 (flag 0, keys 9 0 0), then slot 7 with the second Set's flag 1.
    m_Table.BroadcastChanges();
    // The key code 300 travels as its low byte 44.
    EXPECT_EQ(m_World.Take(), (Log{"all 221: 02 02 00 09 00 00 07 01 2c 42 00"}));
    m_Table.BroadcastChanges();
    EXPECT_TRUE(m_World.Take().empty());
    // Zero keys free the slot, but that is still a change and goes out as a zeroed entry.
    m_Table.Set(7, false, 0, 0, 0);
    m_Table.BroadcastChanges();
    EXPECT_EQ(m_World.Take(), (Log{"all 221: 01 07 00 00 00 00"})) << "a removal";
    EXPECT_FALSE(m_Table.Set(50, false, 1, 1, 1));
    m_Table.BroadcastChanges();
    EXPECT_TRUE(m_World.Take().empty());
}

TEST_F(KeyBindTableTest, AJoinerGetsTheBoundSlotsOnlyAndNothingWhenNoneIsBound) {
    CPlayer* pPlayer = m_World.AddPlayer(3);
    m_Table.SendAllTo(pPlayer);
    EXPECT_TRUE(m_World.Take().empty());
    m_Table.Set(4, false, 5, 0, 0);
    m_Table.Set(1, true, 0, 0, 6);
    m_Table.Set(9, false, 0, 0, 0);  // dirty but free
    m_Table.SendAllTo(pPlayer);
    EXPECT_EQ(m_World.Take(), (Log{"3 221: 02 01 01 00 00 06 04 00 05 00 00"}));
}

TEST_F(KeyBindTableTest, GetFreeSlotGetAndClearAll) {
    m_Table.Set(0, false, 1, 0, 0);
    m_Table.Set(1, true, 65, 66, 67);
    EXPECT_EQ(m_Table.GetFreeSlot(), 2);
    KeyBind bind;
    ASSERT_TRUE(m_Table.Get(1, &bind));
    EXPECT_EQ(bind.bOnRelease, 1);
    EXPECT_EQ(bind.nKey1, 65u);
    EXPECT_EQ(bind.nKey3, 67u);
    // bind still holds slot 1's values here, so the zero sum below proves that a failed Get clears
    // its output.
    EXPECT_FALSE(m_Table.Get(50, &bind));
    EXPECT_EQ(bind.bOnRelease + bind.nKey1 + bind.nKey2 + bind.nKey3, 0u);
    // Slots 0 and 1 are still unsent changes. ClearAll sends its single message at once and drops
    // them.
    m_Table.ClearAll();
    EXPECT_EQ(m_World.Take(), (Log{"all 221: ff"}));
    EXPECT_EQ(m_Table.GetFreeSlot(), 0);
    m_Table.BroadcastChanges();
    EXPECT_TRUE(m_World.Take().empty()) << "the cleared slots are no longer changes";
    for (uint32_t slot = 0; slot < kKeyBindCount; ++slot) {
        m_Table.Set(slot, false, 1, 0, 0);
    }
    EXPECT_EQ(m_Table.GetFreeSlot(), -1);
}

TEST_F(KeyBindTableTest, KeyReportsRaiseTheEventTheBindingAsksFor) {
    m_World.AddPlayer(2);
    m_Table.Set(7, true, 1, 0, 0);
    m_Table.Set(8, false, 1, 0, 0);
    // Slot 7 reports releases and slot 8 does not; slot 9 is unbound. An nDown of 2 counts as a
    // release, since only 1 is a press.
    struct Case {
        uint8_t nPlayer, nSlot, nDown;
        bool bResult;
        std::string sEvent;
    } cases[] = {
        {2, 7, 1, true, "down 2 7"}, {2, 7, 0, true, "up 2 7"}, {2, 7, 2, true, "up 2 7"},
        {2, 8, 1, true, "down 2 8"}, {2, 8, 0, false, ""},      {2, 9, 1, false, ""},
        {2, 50, 1, false, ""},       {3, 7, 1, false, ""},      {200, 7, 1, false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_Table.OnKeyEvent(c.nPlayer, c.nSlot, c.nDown), c.bResult)
            << int(c.nPlayer) << " " << int(c.nSlot) << " " << int(c.nDown);
        Log log = m_World.Take();
        EXPECT_EQ(log, c.sEvent.empty() ? Log{} : Log{c.sEvent});
    }
}

}  // namespace
