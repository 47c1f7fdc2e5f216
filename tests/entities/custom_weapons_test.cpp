#include "server/entities/custom_weapons.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/print.h"
#include "server/entities/weapon_table.h"
#include "shared/server_file_list.h"
#include "tests/store/store_fixture.h"

namespace {

// The lines that reach the log file while the test runs.
class CLogCapture {
public:
    // The previous log file is saved before the global is redirected, so the destructor can put it
    // back.
    CLogCapture() : m_pPrevious(g_pLogFile) { g_pLogFile = m_pFile = tmpfile(); }
    // The global is restored before the file is closed, so it does not point at a closed file in
    // between.
    ~CLogCapture() {
        g_pLogFile = m_pPrevious;
        fclose(m_pFile);
    }
    // Reads from the start and then moves back to the end, so later log lines are appended. The
    // seeks are also what the C library requires when a stream switches between writing and
    // reading. A line longer than 1023 characters would come back in pieces.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        rewind(m_pFile);
        char buffer[1024];
        while (fgets(buffer, sizeof(buffer), m_pFile) != nullptr) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') {
                line.pop_back();
            }
            lines.push_back(line);
        }
        fseek(m_pFile, 0, SEEK_END);
        return lines;
    }

private:
    FILE* m_pFile;
    FILE* m_pPrevious;
};

class CustomWeaponsTest : public ::testing::Test {
protected:
    std::vector<std::string> Load() {
        CServerFileList store(m_Tree.Path("store").c_str());
        CLogCapture log;
        m_Weapons.Load(&store);
        return log.Lines();
    }
    CTempTree m_Tree;
    CCustomWeapons m_Weapons;
};

std::string BadFormat(const std::string& name) {
    return "[WEAPONS] Filename '" + name + "' not in valid format for a custom weapon file.";
}

std::string SlotInUse(const std::string& name) {
    return "[WEAPONS] Error loading '" + name + "' as weapon - slot already in use.";
}

TEST_F(CustomWeaponsTest, FirstDeclarationInNameOrderWins) {
    m_Tree.File("store/weapons/w120_s5_l22_a.7z", "a");
    m_Tree.File("store/weapons/w120_s3_l23_b.7z", "b");
    m_Tree.File("store/weapons/w121_s1_l29_c.7z", "c");
    std::vector<std::string> lines = Load();

    EXPECT_EQ(lines, std::vector<std::string>{SlotInUse("weapons/w120_s5_l22_a.7z")});
    EXPECT_EQ(GetWeaponSlot(120, &m_Weapons), 3);
    EXPECT_EQ(GetBaseWeapon(120, &m_Weapons), 23);
    EXPECT_EQ(GetWeaponSlot(121, &m_Weapons), 1);
    EXPECT_TRUE(IsShotRelayWeapon(121, &m_Weapons));
    EXPECT_EQ(GetBaseWeapon(122, &m_Weapons), -1);
}

TEST_F(CustomWeaponsTest, MalformedNamesAreReportedAndOthersSkippedQuietly) {
    const char* bad[] = {"w99_s1_l0_x.7z", "w250_s1_l0_x.7z", "w120_s10_l0_x.7z",
                         "w120_s1_l34_x.7z", "w120_s1_l22.7z"};
    for (const char* name : bad) {
        m_Tree.File(std::string("store/weapons/") + name, name);
    }
    m_Tree.File("store/weapons/w130_s1_l81_x.7z", "ok");
    m_Tree.File("store/weapons/readme.txt", "skip");
    std::vector<std::string> lines = Load();

    std::vector<std::string> expected = {
        BadFormat("weapons/w120_s10_l0_x.7z"), BadFormat("weapons/w120_s1_l22.7z"),
        BadFormat("weapons/w120_s1_l34_x.7z"), BadFormat("weapons/w250_s1_l0_x.7z"),
        BadFormat("weapons/w99_s1_l0_x.7z")};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(GetWeaponSlot(130, &m_Weapons), 1);
    EXPECT_EQ(GetBaseWeapon(130, &m_Weapons), 81);
    EXPECT_EQ(GetWeaponSlot(120, &m_Weapons), 10);
}

TEST_F(CustomWeaponsTest, UpperCaseNamesAndExtensionAreAccepted) {
    m_Tree.File("store/Weapons/W140_S2_L80_Big.7Z", "x");
    std::vector<std::string> lines = Load();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(GetWeaponSlot(140, &m_Weapons), 2);
    EXPECT_EQ(GetBaseWeapon(140, &m_Weapons), 80);
}

TEST_F(CustomWeaponsTest, StoreWithoutWeaponsSaysSo) {
    m_Tree.File("store/weaponsX", "x");
    m_Tree.File("store/maps/w120_s1_l1_x.7z", "y");
    EXPECT_EQ(Load(), std::vector<std::string>{"[WEAPONS] No custom weapons to load."});
    EXPECT_EQ(GetWeaponSlot(120, &m_Weapons), 10);
}

// Differs from the case above: the folder has files, so the "no custom weapons" line is not logged
// either.
TEST_F(CustomWeaponsTest, WeaponsWithoutArchivesLogNothing) {
    m_Tree.File("store/weapons/notes.txt", "x");
    m_Tree.File("store/weapons/w120_s1_l1_x.zip", "y");
    EXPECT_TRUE(Load().empty());
}

TEST_F(CustomWeaponsTest, LoadingAgainStartsFromUndeclared) {
    m_Tree.File("store/weapons/w150_s4_l20_a.7z", "a");
    Load();
    EXPECT_EQ(GetWeaponSlot(150, &m_Weapons), 4);
    CServerFileList empty(m_Tree.Path("absent").c_str());
    CLogCapture log;
    m_Weapons.Load(&empty);
    EXPECT_EQ(GetWeaponSlot(150, &m_Weapons), 10);
}

TEST(ParseCustomWeaponFileName, GrammarCases) {
    struct Case {
        const char* szPath;
        bool bValid;
        int32_t nId;
        int32_t nSlot;
        int32_t nBase;
    };
    // Missing digits read as 0, which is a valid slot but not a valid id, so "w120_s_" passes and
    // "w_s1_" fails. 4294967416 is 2^32 + 120 and would pass as 120 if it were cut to 32 bits.
    // Spaces and signs before a number are accepted as long as the value is in range.
    const Case cases[] = {
        {"weapons/w120_s5_l22_shorty.7z", true, 120, 5, 22},
        {"weapons/w120_s_l22_x.7z", true, 120, 0, 22},
        {"w100_s9_l33_", true, 100, 9, 33},
        {"a\\b/W249_S0_L80_y", true, 249, 0, 80},
        {"dir/w +120_s +1_l 0_x", true, 120, 1, 0},
        {"w120_s-0_l0_x", true, 120, 0, 0},
        {"w_s1_l0_x", false, 0, 0, 0},
        {"w4294967416_s1_l0_x", false, 0, 0, 0},
        {"x120_s1_l0_x", false, 0, 0, 0},
        {"w120s1_l0_x", false, 0, 0, 0},
        {"w120_s1_l-1_x", false, 0, 0, 0},
        {"w120_s1_l82_x", false, 0, 0, 0},
        {"w120_s1_l0", false, 0, 0, 0},
        {"weapons/", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // -7 is no valid id, slot or base, so an output that was not written fails the comparison.
        int32_t id = -7;
        int32_t slot = -7;
        int32_t base = -7;
        EXPECT_EQ(ParseCustomWeaponFileName(c.szPath, &id, &slot, &base), c.bValid) << c.szPath;
        if (c.bValid) {
            EXPECT_EQ(id, c.nId) << c.szPath;
            EXPECT_EQ(slot, c.nSlot) << c.szPath;
            EXPECT_EQ(base, c.nBase) << c.szPath;
        }
    }
    int32_t id = 0;
    EXPECT_FALSE(ParseCustomWeaponFileName(nullptr, &id, &id, &id));
}

}  // namespace
