/*
 * Runs the screen image and screen text tables side by side on one fake world with two players.
 * Creating an item only stores it and raises an event; players see it through the show calls. The
 * setters come in two forms: the for-all form changes the stored record and tells both players,
 * while the for-one form tells a single player and leaves the record alone. The last test drives
 * both forms of the calls through one table of cases to check the index limits.
 */
#include <gtest/gtest.h>

#include "server/entities/screen_image_table.h"
#include "server/entities/screen_text_table.h"
#include "tests/entities/fake_display_world.h"

namespace {

using Log = std::vector<std::string>;

// The members are public because the case table's lambdas reach them through a
// ScreenItemTablesTest pointer. A TEST_F body belongs to a derived class, which may not reach
// protected members through a pointer to its base.
class ScreenItemTablesTest : public ::testing::Test {
public:
    void SetUp() override {
        // Two players with ids apart from each other, so the log tells a for-all call (a line for
        // 0 and one for 4) from a call for one.
        m_pA = m_World.AddPlayer(0);
        m_pB = m_World.AddPlayer(4);
    }

    CFakeDisplayWorld m_World;
    // Both tables take their hooks from m_World, so it has to be declared, and thus built, before
    // them.
    CScreenImageTable m_Images{m_World.Hooks()};
    CScreenTextTable m_Texts{m_World.Hooks()};
    CPlayer* m_pA = nullptr;
    CPlayer* m_pB = nullptr;
};

TEST_F(ScreenItemTablesTest, ACreatedImageReachesNobodyUntilShown) {
    EXPECT_EQ(m_Images.Create(-1, "logo", -5, 7, 1, 2, 1.5f, 200, 1), 0);
    EXPECT_EQ(m_World.Take(), (Log{"event 5 0 0"}));
    // Traced: index 00, length 05, "logo" with its zero, x fffb, y 0007, then 0001 and 0002, the
    // float 1.5 as 3fc00000, alpha 200 as c8 and flag 01.
    EXPECT_TRUE(m_Images.ShowTo(0, m_pB));
    // The name's length byte counts its zero; x -5 travels as the u16 65531.
    EXPECT_EQ(m_World.Take(), (Log{"4 226: 00 05 6c 6f 67 6f 00 ff fb 00 07 00 01 00 02 3f c0 00 "
                                   "00 c8 01"}));
    // Goes to player 0 as well, although only player 4 was shown the image: the table sends to
    // everybody and does not track who sees it.
    EXPECT_TRUE(m_Images.SetPositionForAll(0, -5, 3));
    EXPECT_EQ(m_World.Take(), (Log{"0 228: 00 ff fb 00 03", "4 228: 00 ff fb 00 03"}));
}

TEST_F(ScreenItemTablesTest, ReplacingATextHidesItFromAllAndReportsBothWithoutShowing) {
    m_Texts.Create(10, "old", 0, 0, 0, 0);
    m_World.Take();
    // The hide goes out although the old text was never shown. Nobody is sent the new one, so
    // whoever replaces a text must show it again.
    EXPECT_EQ(m_Texts.Create(10, "new", 0, 0, 0, 0), 10);
    EXPECT_EQ(m_World.Take(), (Log{"0 234: 0a", "4 234: 0a", "event 6 10 1", "event 6 10 0"}));
    EXPECT_EQ(m_Texts.Get(10)->text, "new");
}

TEST_F(ScreenItemTablesTest, ALongTextIsKeptWholeAndShownCutTo254Characters) {
    const std::string text(300, 'x');
    ASSERT_EQ(m_Texts.Create(2, text.c_str(), -5, 6, 0x11223344, 1), 2);
    EXPECT_EQ(m_Texts.Get(2)->text, text);
    m_World.Take();
    m_Texts.ShowTo(2, m_pA);
    std::vector<std::vector<uint8_t>> shown = m_World.Payloads(ServerMessage::ScreenTextShow);
    ASSERT_EQ(shown.size(), 1u);
    const std::vector<uint8_t>& p = shown[0];
    // Index and length byte, then 254 characters with their zero, then 4 bytes each for x, y and
    // colour and 1 for the flag. The length byte counts the zero and holds at most 255, which is
    // where the limit of 254 characters comes from.
    ASSERT_EQ(p.size(), 2u + 255u + 13u);
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(std::string(p.begin() + 2, p.begin() + 256), std::string(254, 'x'));
    EXPECT_EQ(p[256], 0);
    // x -5 as the i32 -5, then y, colour and flag.
    EXPECT_EQ(Hex(std::vector<uint8_t>(p.begin() + 257, p.end())),
              "ff ff ff fb 00 00 00 06 11 22 33 44 01");
}

TEST_F(ScreenItemTablesTest, ForOneUpdatesLeaveTheRecordAsItWas) {
    m_Images.Create(3, "i", 0, 0, 0, 0, 0.0f, 50, 0);
    m_World.Take();
    // Player 0 alone is sent alpha 100 (0x64), while the record keeps the 50 it was created with.
    EXPECT_TRUE(m_Images.SetAlphaFor(3, 100, m_pA));
    EXPECT_EQ(m_World.Take(), (Log{"0 231: 03 64"}));
    m_Images.ShowTo(3, m_pA);
    std::vector<std::vector<uint8_t>> shown = m_World.Payloads(ServerMessage::ScreenImageShow);
    ASSERT_EQ(shown.size(), 1u);
    // The payload ends with the alpha and then the flag, so the alpha is the second byte from the
    // end.
    EXPECT_EQ(shown[0][shown[0].size() - 2], 50) << "the stored alpha, not the player's";
    // For one player even an empty index is told; for all it does nothing.
    m_World.Take();
    // 77 (0x4d) is within range but holds no image. All three calls answer true, yet only the
    // position for one player is sent: a show needs a record to take its contents from.
    EXPECT_TRUE(m_Images.SetPositionFor(77, 1, 2, m_pB));
    EXPECT_TRUE(m_Images.SetPositionForAll(77, 1, 2));
    EXPECT_TRUE(m_Images.ShowTo(77, m_pB));
    EXPECT_EQ(m_World.Take(), (Log{"4 228: 4d 00 01 00 02"}));
}

TEST_F(ScreenItemTablesTest, BothTablesSendTheirFlagAs232) {
    m_Texts.Create(1, "t", 0, 0, 0, 0);
    m_Images.Create(1, "i", 0, 0, 0, 0, 0.0f, 0, 0);
    m_World.Take();
    // The payload is just index and flag. The text's flag goes to both players and into the
    // record, the image's to player 4 alone.
    EXPECT_TRUE(m_Texts.SetFlagForAll(1, 1));
    EXPECT_TRUE(m_Images.SetFlagFor(1, 0, m_pB));
    EXPECT_EQ(m_World.Take(), (Log{"0 232: 01 01", "4 232: 01 01", "4 232: 01 00"}));
    EXPECT_EQ(m_Texts.Get(1)->nFlag, 1);
}

TEST_F(ScreenItemTablesTest, ANullNameOrTextIsRefusedWithoutAnEvent) {
    // Refused both for a given index and for -1, and before anything is stored, so index 4 stays
    // empty.
    EXPECT_EQ(m_Images.Create(4, nullptr, 0, 0, 0, 0, 0.0f, 0, 0), -1);
    EXPECT_EQ(m_Texts.Create(-1, nullptr, 0, 0, 0, 0), -1);
    EXPECT_TRUE(m_World.Take().empty());
    EXPECT_EQ(m_Images.Get(4), nullptr);
}

// The new name may be the old record's own copy, which the replacement
// frees: it is copied before the old record goes.
TEST_F(ScreenItemTablesTest, ANameTakenFromTheRecordItReplacesSurvivesTheReplacement) {
    m_Images.Create(6, "shared-name", 0, 0, 0, 0, 0.0f, 0, 0);
    m_Texts.Create(6, "shared-text", 0, 0, 0, 0);
    EXPECT_EQ(m_Images.Create(6, m_Images.Get(6)->name.c_str(), 1, 0, 0, 0, 0.0f, 0, 0), 6);
    EXPECT_EQ(m_Texts.Create(6, m_Texts.Get(6)->text.c_str(), 1, 0, 0, 0), 6);
    EXPECT_EQ(m_Images.Get(6)->name, "shared-name");
    EXPECT_EQ(m_Texts.Get(6)->text, "shared-text");
}

TEST_F(ScreenItemTablesTest, AnIndexOutsideTheTableOrANullPlayerAnswersFalseAndSendsNothing) {
    // Each row wraps both forms of one operation: a null player selects the for-all call. The
    // lambdas capture nothing, so they convert to plain function pointers and get the fixture as
    // an argument. nLimit is the first index outside the table, 128 for images and 256 for texts.
    struct Case {
        const char* szName;
        bool (*pfnCall)(ScreenItemTablesTest*, uint32_t, CPlayer*);
        uint32_t nLimit;
    } cases[] = {
        {"image show",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Images.ShowTo(i, p) : t->m_Images.ShowToAll(i);
         },
         128},
        {"image hide",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Images.HideFrom(i, p) : t->m_Images.HideFromAll(i);
         },
         128},
        {"image position",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Images.SetPositionFor(i, 1, 1, p)
                      : t->m_Images.SetPositionForAll(i, 1, 1);
         },
         128},
        {"image origin",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Images.SetOriginFor(i, 1, 1, p) : t->m_Images.SetOriginForAll(i, 1, 1);
         },
         128},
        {"image angle",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Images.SetAngleFor(i, 1, p) : t->m_Images.SetAngleForAll(i, 1);
         },
         128},
        {"image alpha",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Images.SetAlphaFor(i, 1, p) : t->m_Images.SetAlphaForAll(i, 1);
         },
         128},
        {"image flag",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Images.SetFlagFor(i, 1, p) : t->m_Images.SetFlagForAll(i, 1);
         },
         128},
        {"text show",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Texts.ShowTo(i, p) : t->m_Texts.ShowToAll(i);
         },
         256},
        {"text hide",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Texts.HideFrom(i, p) : t->m_Texts.HideFromAll(i);
         },
         256},
        {"text position",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Texts.SetPositionFor(i, 1, 1, p)
                      : t->m_Texts.SetPositionForAll(i, 1, 1);
         },
         256},
        {"text colour",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Texts.SetColourFor(i, 1, p) : t->m_Texts.SetColourForAll(i, 1);
         },
         256},
        {"text flag",
         [](ScreenItemTablesTest* t, uint32_t i, CPlayer* p) {
             return p ? t->m_Texts.SetFlagFor(i, 1, p) : t->m_Texts.SetFlagForAll(i, 1);
         },
         256},
    };
    // Every index in range holds an item, so that a for-all form would send.
    for (int32_t i = 0; i < 256; ++i) {
        m_Texts.Create(i, "t", 0, 0, 0, 0);
        // i % 128 fills each image index twice; the second round merely replaces the first.
        m_Images.Create(i % 128, "i", 0, 0, 0, 0, 0.0f, 0, 0);
    }
    m_World.Take();
    for (const Case& c : cases) {
        EXPECT_FALSE(c.pfnCall(this, c.nLimit, m_pA)) << c.szName << " for one";
        EXPECT_FALSE(c.pfnCall(this, c.nLimit, nullptr)) << c.szName << " for all";
        // This is what -1 becomes as a uint32_t. It has to fail the range check and not wrap to a
        // valid index.
        EXPECT_FALSE(c.pfnCall(this, 0xFFFFFFFFu, m_pA)) << c.szName;
        EXPECT_TRUE(m_World.Take().empty()) << c.szName;
        // Index 127 or 255 must still work and send one message, which pins the limit from below
        // as well.
        EXPECT_TRUE(c.pfnCall(this, c.nLimit - 1, m_pA)) << c.szName << " last index";
        EXPECT_EQ(m_World.Take().size(), 1u) << c.szName;
    }
    // Destroy has no result to check, so the empty log is the proof that an index past the end
    // does nothing.
    m_Images.Destroy(128);
    m_Texts.Destroy(256);
    EXPECT_TRUE(m_World.Take().empty());
}

}  // namespace
