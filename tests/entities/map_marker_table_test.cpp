/*
 * Runs the map marker table against the fake world, whose log shows both the messages for each
 * player and the pool events for plugins. Create and Destroy first message the players whose
 * worlds include the marker, then raise the event, and a replacing Create does the whole removal
 * before the creation. The later tests install m_OnPoolChange to call back into the table from
 * inside an event, where the order of these steps matters most.
 */
#include "server/entities/map_marker_table.h"

#include <gtest/gtest.h>

#include "tests/entities/fake_display_world.h"

namespace {

using Log = std::vector<std::string>;

class MapMarkerTableTest : public ::testing::Test {
protected:
    CFakeDisplayWorld m_World;
    CMapMarkerTable m_Table{m_World.Hooks()};
};

TEST_F(MapMarkerTableTest, CreateSendsEveryFieldToTheWorldThenReports) {
    m_World.AddPlayer(0);
    // Scale and icon travel as their low bytes; the position as z, y, x.
    EXPECT_EQ(m_Table.Create(4, 0, 1.0f, 2.0f, -3.0f, 0x102, 0xAABBCCDD, 0x1FF), 4);
    // Traced: index 04, then z -3 (c0400000), y 2 (40000000) and x 1 (3f800000) as big-endian
    // floats, scale 0x102 cut to 02, the colour, and icon 0x1ff cut to ff. The event line holds
    // the pool type 7, the index and 0 for created or 1 for deleted.
    EXPECT_EQ(
        m_World.Take(),
        (Log{"0 223: 04 c0 40 00 00 40 00 00 00 3f 80 00 00 02 aa bb cc dd ff", "event 7 4 0"}));
    const MapMarker* pMarker = m_Table.Get(4);
    ASSERT_NE(pMarker, nullptr);
    EXPECT_EQ(pMarker->nScale, 0x102u) << "the record keeps the whole value";
}

TEST_F(MapMarkerTableTest, ReplacingAMarkerRemovesTheOldOneWithItsEventFirst) {
    m_World.AddPlayer(1);
    m_Table.Create(5, 0, 0, 0, 0, 1, 1, 1);
    m_World.Take();
    bool bFoundInEvent = false;
    // Runs while the event is being raised, so Get shows what a plugin would find at that moment.
    // Colour 1 tells the old marker from its replacement, which has colour 2.
    m_World.m_OnPoolChange = [&](int32_t, int32_t nId, int32_t bDeleted) {
        if (bDeleted == 1) {
            const MapMarker* pOld = m_Table.Get(nId);
            bFoundInEvent = pOld != nullptr && pOld->nColour == 1;
        }
    };
    EXPECT_EQ(m_Table.Create(5, 0, 0, 0, 0, 2, 2, 2), 5);
    Log log = m_World.Take();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "1 224: 05");
    EXPECT_EQ(log[1], "event 7 5 1");
    EXPECT_EQ(log[2].substr(0, 10), "1 223: 05 ");
    EXPECT_EQ(log[3], "event 7 5 0");
    EXPECT_TRUE(bFoundInEvent) << "the deletion event still finds the old marker";
}

TEST_F(MapMarkerTableTest, AMarkerReachesOnlyThePlayersWhoseWorldsIncludeIts) {
    m_World.AddPlayer(0, 1);
    m_World.AddPlayer(3, 3);
    m_World.AddPlayer(4, 2, 3);
    m_World.AddPlayer(5, 7);
    // Player 4 is in world 2 but also sees world 3, so it gets that marker beside player 3. World
    // 0 reaches everybody. 65539 is 65536 + 3 and would pass for world 3 if cut to 16 bits.
    struct Case {
        int32_t nWorld;
        std::string sReceivers;
    } cases[] = {
        {0, "0 3 4 5"}, {3, "3 4"}, {10005, "5"}, {65539, ""},  // compared whole: not world 3
        {-1, ""},
    };
    for (const Case& c : cases) {
        // Index -1 asks the table to pick a free one, which is why the result is needed for the
        // Destroy below.
        int32_t nIndex = m_Table.Create(-1, c.nWorld, 0, 0, 0, 0, 0, 0);
        std::string sReceivers;
        for (const std::string& line : m_World.Take()) {
            // Keeps the create messages and skips the event line; the text before the first space
            // is the receiver's id.
            if (line.find(" 223:") != std::string::npos) {
                sReceivers += (sReceivers.empty() ? "" : " ") + line.substr(0, line.find(' '));
            }
        }
        EXPECT_EQ(sReceivers, c.sReceivers) << "world " << c.nWorld;
        m_Table.Destroy(static_cast<uint32_t>(nIndex));
        m_World.Take();
    }
}

TEST_F(MapMarkerTableTest, IndicesOutsideTheTableAndAFullTableAnswerMinusOne) {
    // Only -1 means "pick an index"; other negative values are refused like those past the end.
    for (int32_t nIndex : {100, -2, INT32_MIN}) {
        EXPECT_EQ(m_Table.Create(nIndex, 0, 0, 0, 0, 0, 0, 0), -1) << nIndex;
    }
    for (int32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(m_Table.Create(-1, 0, 0, 0, 0, 0, 0, 0), i);
    }
    m_World.Take();
    EXPECT_EQ(m_Table.Create(-1, 0, 0, 0, 0, 0, 0, 0), -1);
    EXPECT_TRUE(m_World.Take().empty()) << "a refused create raises nothing";
    // The world has no players, so a destroy logs its event alone. Index 100 is outside the table
    // and the second Destroy(42) finds nothing, which leaves one event for three calls.
    m_Table.Destroy(42);
    m_Table.Destroy(100);
    m_Table.Destroy(42);
    EXPECT_EQ(m_World.Take(), (Log{"event 7 42 1"}));
    // 42 is the only gap in the full table, so the search must find it.
    EXPECT_EQ(m_Table.Create(-1, 0, 0, 0, 0, 0, 0, 0), 42);
}

TEST_F(MapMarkerTableTest, AWorldChangeWithdrawsTheOldWorldsMarkersAndSendsTheNew) {
    CPlayer* pPlayer = m_World.AddPlayer(2, 3);
    m_Table.Create(0, 4, 0, 0, 0, 0, 0, 0);
    m_Table.Create(1, 3, 0, 0, 0, 0, 0, 0);
    m_Table.Create(2, 0, 0, 0, 0, 0, 0, 0);
    m_World.Take();
    // Must run before the world changes, since it picks markers by the world the player is in now:
    // 1 (world 3) and 2 (world 0), but not 0 (world 4). Marker 2 is therefore withdrawn and then
    // sent again.
    m_Table.RemoveAllFrom(pPlayer);
    m_World.Fake(2)->nWorld = 4;
    m_Table.SendAllTo(pPlayer);
    Log log = m_World.Take();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "2 224: 01");
    EXPECT_EQ(log[1], "2 224: 02");
    EXPECT_EQ(log[2].substr(0, 9), "2 223: 00");
    EXPECT_EQ(log[3].substr(0, 9), "2 223: 02");
    m_Table.SendAllTo(nullptr);
    m_Table.RemoveAllFrom(nullptr);
    EXPECT_TRUE(m_World.Take().empty());
}

// A plugin that acts on the index from inside the deletion event: a second
// destroy must not report the marker twice, and a marker created there must
// survive the destroy that raised the event.
TEST_F(MapMarkerTableTest, ActsOnTheIndexFromInsideItsDeletionEventAreKept) {
    m_World.AddPlayer(0);
    m_Table.Create(9, 0, 0, 0, 0, 0, 1, 0);
    m_World.m_OnPoolChange = [&](int32_t, int32_t nId, int32_t bDeleted) {
        // The colour check limits the handler to the first marker, so it leaves its own colour 2
        // marker alone.
        if (bDeleted == 1 && m_Table.Get(nId)->nColour == 1) {
            m_Table.Destroy(nId);
            m_Table.Create(nId, 0, 0, 0, 0, 0, 2, 0);
        }
    };
    m_World.Take();
    m_Table.Destroy(9);
    Log log = m_World.Take();
    ASSERT_EQ(log.size(), 4u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "0 224: 09");
    EXPECT_EQ(log[1], "event 7 9 1");
    EXPECT_EQ(log[3], "event 7 9 0");
    ASSERT_NE(m_Table.Get(9), nullptr);
    EXPECT_EQ(m_Table.Get(9)->nColour, 2u);
}

// A replacing create re-checks the index after the old marker's deletion
// event: a marker that a plugin created there meanwhile goes too, and the
// new one is the one that stays.
TEST_F(MapMarkerTableTest, AMarkerCreatedInTheReplacedOnesDeletionEventIsReplacedToo) {
    m_World.AddPlayer(0);
    m_Table.Create(5, 0, 0, 0, 0, 0, 1, 0);
    bool bCreatedInEvent = false;
    m_World.m_OnPoolChange = [&](int32_t, int32_t nId, int32_t bDeleted) {
        // Without the flag, the handler would put another marker at the index on each deletion,
        // including the deletion of its own.
        if (bDeleted == 1 && !bCreatedInEvent) {
            bCreatedInEvent = true;
            m_Table.Create(nId, 0, 0, 0, 0, 0, 2, 0);
        }
    };
    m_World.Take();
    EXPECT_EQ(m_Table.Create(5, 0, 0, 0, 0, 0, 3, 0), 5);
    Log log = m_World.Take();
    std::vector<std::string> kinds;
    for (const std::string& line : log) {
        // Cuts a message down to receiver and number. Event lines have no colon, so find gives
        // npos and substr keeps them whole.
        kinds.push_back(line.substr(0, line.find(':')));
    }
    // In order: the colour 1 marker goes, the handler's colour 2 marker is created inside that
    // event, it is removed in turn, and colour 3 is created last.
    EXPECT_EQ(kinds, (Log{"0 224", "event 7 5 1", "0 223", "event 7 5 0", "0 224", "event 7 5 1",
                          "0 223", "event 7 5 0"}));
    ASSERT_NE(m_Table.Get(5), nullptr);
    EXPECT_EQ(m_Table.Get(5)->nColour, 3u);
}

}  // namespace
