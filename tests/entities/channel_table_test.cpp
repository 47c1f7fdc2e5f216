#include "server/entities/channel_table.h"

#include <gtest/gtest.h>

#include "tests/entities/fake_display_world.h"

namespace {

using Log = std::vector<std::string>;

// The world is declared before the table because the table is built from its hooks; it also
// outlives the table that way.
class ChannelTableTest : public ::testing::Test {
protected:
    void SetUp() override { m_pPlayer = m_World.AddPlayer(1); }

    CFakeDisplayWorld m_World;
    CChannelTable m_Table{m_World.Hooks()};
    CPlayer* m_pPlayer = nullptr;
};

TEST_F(ChannelTableTest, SetBroadcastsTheEntryThenReportsItsPosition) {
    m_Table.Set(11, "nm", "txt", 1);
    // id; text; name; then the flag bit packed right after the last byte.
    EXPECT_EQ(m_World.Take(), (Log{"all 225: 0b 03 74 78 74 02 6e 6d 80", "event 4 0 0"}));
    // Id 30 is 1e on the wire and position 30 - 11 = 19 in the event. The flag is a single bit: 0
    // gives 00, and the 5 below gives 80 just like 1.
    m_Table.Set(30, "a", "b", 0);
    EXPECT_EQ(m_World.Take(), (Log{"all 225: 1e 01 62 01 61 00", "event 4 19 0"}));
    m_Table.Set(30, "a", "c", 5);
    EXPECT_EQ(m_World.Take(), (Log{"all 225: 1e 01 63 01 61 80", "event 4 19 0"}))
        << "a replacement raises the creation event only";
    // Ids 10 and 31 lie just outside the range and are ignored without a message or an event.
    m_Table.Set(10, "a", "b", 1);
    m_Table.Set(31, "a", "b", 1);
    m_Table.Remove(31);
    EXPECT_TRUE(m_World.Take().empty());
}

TEST_F(ChannelTableTest, LongNamesAndTextsAreCutOnTheWireAsTheySay) {
    const std::string name(30, 'n');
    const std::string text(300, 't');
    m_Table.Set(12, name.c_str(), text.c_str(), 0);
    EXPECT_EQ(m_Table.Get(12)->pText.get(), text) << "the entry keeps the whole text";
    EXPECT_EQ(std::string(m_Table.Get(12)->szName), name.substr(0, 23));
    std::vector<std::vector<uint8_t>> sent = m_World.Payloads(ServerMessage::ChannelEntryUpdate);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t>& p = sent[0];
    // Id, text length, 255 text bytes, name length, 23 name bytes and the flag: 282 bytes. The
    // name's length therefore sits at 1 + 1 + 255 = 257.
    ASSERT_EQ(p.size(), 1u + 1u + 255u + 1u + 23u + 1u);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[257], 23);
    EXPECT_EQ(std::string(p.begin() + 258, p.begin() + 281), name.substr(0, 23));
}

TEST_F(ChannelTableTest, RemoveTellsThePlayersThenThePluginsWhileTheEntryIsStillSet) {
    m_Table.Remove(15);
    EXPECT_TRUE(m_World.Take().empty()) << "an unset entry: nothing";
    m_Table.Set(15, "n", "t", 1);
    m_World.Take();
    bool bSetInEvent = false;
    m_World.m_OnPoolChange = [&](int32_t, int32_t, int32_t) {
        bSetInEvent = m_Table.Get(15) != nullptr;
        // The entry is still set at this point, so the table itself must stop a nested removal
        // from broadcasting again or recursing without end.
        m_Table.Remove(15);  // from inside its own event: nothing more
    };
    m_Table.Remove(15);
    EXPECT_EQ(m_World.Take(), (Log{"all 225: 0f 00 00 00", "event 4 4 1"}));
    EXPECT_TRUE(bSetInEvent);
    EXPECT_EQ(m_Table.Get(15), nullptr);
}

TEST_F(ChannelTableTest, AnEntrySetFromInsideItsRemovalEventStays) {
    m_Table.Set(20, "n", "old", 0);
    m_World.m_OnPoolChange = [&](int32_t, int32_t, int32_t bDeleted) {
        // Set raises the same event with 0; without this condition the callback would call itself
        // forever.
        if (bDeleted == 1) {
            m_Table.Set(20, "n", "new", 0);
        }
    };
    // After the event the table may clear only the entry it set out to remove, not the one that
    // has taken its place.
    m_Table.Remove(20);
    ASSERT_NE(m_Table.Get(20), nullptr);
    EXPECT_STREQ(m_Table.Get(20)->pText.get(), "new");
}

TEST_F(ChannelTableTest, ANullNameOrTextActsAsRemove) {
    m_Table.Set(13, "n", "t", 0);
    m_Table.Set(14, "n", "t", 0);
    m_World.Take();
    m_Table.Set(13, nullptr, "t", 0);
    m_Table.Set(14, "n", nullptr, 0);
    m_Table.Set(16, nullptr, nullptr, 0);
    EXPECT_EQ(m_World.Take(),
              (Log{"all 225: 0d 00 00 00", "event 4 2 1", "all 225: 0e 00 00 00", "event 4 3 1"}));
}

// The new text may be the entry's own copy, which the set replaces.
TEST_F(ChannelTableTest, ATextTakenFromTheEntryItselfSurvivesTheSet) {
    m_Table.Set(17, "name", "own text", 0);
    const ChannelEntry* pEntry = m_Table.Get(17);
    // Both pointers lead into the entry being replaced, so the table has to copy them before it
    // frees or overwrites the old values.
    m_Table.Set(17, pEntry->szName, pEntry->pText.get(), 1);
    EXPECT_STREQ(m_Table.Get(17)->pText.get(), "own text");
    EXPECT_STREQ(m_Table.Get(17)->szName, "name");
}

TEST_F(ChannelTableTest, AJoinerGetsTheSetEntriesInIdOrder) {
    m_Table.Set(20, "b", "y", 0);
    m_Table.Set(12, "a", "x", 1);
    m_World.Take();
    m_Table.SendAllTo(m_pPlayer);
    EXPECT_EQ(m_World.Take(), (Log{"1 225: 0c 01 78 01 61 80", "1 225: 14 01 79 01 62 00"}));
    m_Table.Send(m_pPlayer, 13);
    m_Table.Send(nullptr, 9);
    EXPECT_EQ(m_World.Take(), (Log{"1 225: 0d 00 00 00"}));
}

}  // namespace
