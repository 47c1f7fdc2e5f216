// The ban list file and the address texts it accepts.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/print.h"
#include "server/core/ban_list.h"
#include "server/net/ban_address.h"
#include "server/net/network.h"
#include "tests/bot/temp_folder.h"

namespace {

TEST(BanAddressTest, AcceptsOnlyDottedIPv4Texts) {
    const struct {
        const char* szText;
        bool bValid;
    } cases[] = {
        {"1.2.3.4", true},     {"255.255.255.255", true},
        {"0.0.0.0", true},     {"10.0.0.*", true},
        {"10.*", true},        {"*", true},
        {"10.*.0.1", true},    {"1.2.3", false},
        {"1.2.3.4.5", false},  {"256.1.1.1", false},
        {"01.2.3.4", false},   {"1.2.3.4 ", false},
        {" 1.2.3.4", false},   {"1.2.3.4\n", false},
        {"1..3.4", false},     {"1.2.3.", false},
        {"1.2.3.4x", false},   {"**", false},
        {"1.2.3.*4", false},   {"", false},
        {"abc", false},        {"../../etc/passwd", false},
        {"1234.1.1.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsBanAddressText(c.szText), c.bValid) << "'" << c.szText << "'";
    }
    EXPECT_FALSE(IsBanAddressText(nullptr));
}

TEST(BanAddressTest, LogCopyReplacesControlCharactersAndCuts) {
    char out[6];
    CopyForLog(out, sizeof(out),
               "a\nb\x1b"
               "cdef");
    EXPECT_STREQ(out, "a?b?c");
}

// Each test works in a folder of its own, which holds the ban list files.
class BanListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_folder.Path().empty()); }
    void TearDown() override {
        m_pNetwork.reset();
        g_pLogFile = nullptr;
        if (m_pLog != nullptr) {
            fclose(m_pLog);
        }
    }

    // A started network, whose ban list the server fills.
    void StartNetwork() {
        m_pNetwork = std::make_unique<CNetwork>();
        ASSERT_TRUE(m_pNetwork->StartServer(1, 0, "", "127.0.0.1", 1));
    }
    // The server's ban list over the network, if one was started.
    CBanList Bans() { return CBanList(m_pNetwork.get()); }
    // What Print writes from here on, until CapturedLog.
    void CaptureLog() {
        m_pLog = tmpfile();
        ASSERT_NE(m_pLog, nullptr);
        g_pLogFile = m_pLog;
    }
    std::string CapturedLog() {
        g_pLogFile = nullptr;
        rewind(m_pLog);
        std::string text;
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), m_pLog)) > 0) {
            text.append(buffer, n);
        }
        return text;
    }

    static std::string ReadFile(const char* name) {
        std::ifstream in(name, std::ios::binary);
        if (!in) {
            return "<missing>";
        }
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void WriteFile(const char* name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }

    TempFolder m_folder{"banlist", true};
    FILE* m_pLog = nullptr;
    std::unique_ptr<CNetwork> m_pNetwork;
};

TEST_F(BanListTest, BanAppendsOneLineEachTime) {
    Bans().Ban("1.2.3.4");
    Bans().Ban("1.2.3.4");
    Bans().Ban("10.0.*");
    EXPECT_EQ(ReadFile("zorv-svr.banlist"), "1.2.3.4\n1.2.3.4\n10.0.*\n");
}

TEST_F(BanListTest, UnbanRemovesEveryEqualLineAndKeepsTheOldList) {
    WriteFile("zorv-svr.banlist", "1.2.3.4\n5.6.7.8\n1.2.3.4\n");
    Bans().Unban("1.2.3.4");
    EXPECT_EQ(ReadFile("zorv-svr.banlist"), "5.6.7.8\n");
    EXPECT_EQ(ReadFile("zorv-svr.banlist.old"), "1.2.3.4\n5.6.7.8\n1.2.3.4\n");
    EXPECT_EQ(ReadFile("zorv-svr.banlist.tmp"), "<missing>");
}

TEST_F(BanListTest, UnbanOfAnUnlistedAddressRewritesOnePerLine) {
    WriteFile("zorv-svr.banlist", "1.1.1.1 2.2.2.2\t3.3.3.3\n\n");
    Bans().Unban("9.9.9.9");
    EXPECT_EQ(ReadFile("zorv-svr.banlist"), "1.1.1.1\n2.2.2.2\n3.3.3.3\n");
}

TEST_F(BanListTest, UnbanWithoutAListWritesNothing) {
    Bans().Unban("1.2.3.4");
    EXPECT_EQ(ReadFile("zorv-svr.banlist"), "<missing>");
    EXPECT_EQ(ReadFile("zorv-svr.banlist.old"), "<missing>");
}

// The list was once renamed away before the new one was written, so a
// failure (or a crash) in between left no ban list at all.
TEST_F(BanListTest, UnbanThatCannotWriteLeavesTheListWhole) {
    WriteFile("zorv-svr.banlist", "1.2.3.4\n5.6.7.8\n");
    // A folder where the new list would go makes its creation fail.
    ASSERT_EQ(mkdir("zorv-svr.banlist.tmp", 0700), 0);
    Bans().Unban("1.2.3.4");
    rmdir("zorv-svr.banlist.tmp");
    EXPECT_EQ(ReadFile("zorv-svr.banlist"), "1.2.3.4\n5.6.7.8\n");
}

// An address text with a line break or a path in it once went into the file
// as it stood, adding lines the admin never banned.
TEST_F(BanListTest, MalformedAddressesBanAndUnbanNothing) {
    WriteFile("zorv-svr.banlist", "1.2.3.4\n");
    Bans().Ban("5.6.7.8\n9.9.9.9");
    Bans().Ban("not an address");
    Bans().Ban("");
    Bans().Ban(nullptr);
    Bans().Unban("1.2.3.4 ");
    Bans().Unban(nullptr);
    EXPECT_EQ(ReadFile("zorv-svr.banlist"), "1.2.3.4\n");
    EXPECT_EQ(ReadFile("zorv-svr.banlist.old"), "<missing>");
}

// Tokens are runs of at most 19 characters between white space: a longer
// run reads as several, so the address after 19 characters is banned too.
TEST_F(BanListTest, LoadBansEveryTokenOfAtMost19Characters) {
    WriteFile("zorv-svr.banlist", "1.2.3.4\n  5.6.7.*\t\n\naaaaaaaaaaaaaaaaaaa9.8.7.6\n");
    StartNetwork();
    Bans().Load();
    EXPECT_TRUE(Bans().IsBanned("1.2.3.4"));
    EXPECT_TRUE(Bans().IsBanned("5.6.7.8"));
    EXPECT_TRUE(Bans().IsBanned("9.8.7.6"));
    EXPECT_FALSE(Bans().IsBanned("4.3.2.1"));
    // Loading reads the file and never writes it.
    EXPECT_EQ(ReadFile("zorv-svr.banlist"), "1.2.3.4\n  5.6.7.*\t\n\naaaaaaaaaaaaaaaaaaa9.8.7.6\n");
}

// A token beginning with '*' once reached the network's list as it was and
// banned every address. Tokens that are not dotted IPv4 texts are skipped,
// each with a warning that names its line; the others still load.
TEST_F(BanListTest, LoadSkipsTokensThatAreNoAddressAndNamesTheirLines) {
    WriteFile("zorv-svr.banlist", "1.2.3.4\n*x\n\n5.6.7.8 **\n10.20.*\nhello\n");
    CaptureLog();
    StartNetwork();
    Bans().Load();
    std::string lines = CapturedLog();
    EXPECT_TRUE(Bans().IsBanned("1.2.3.4"));
    EXPECT_TRUE(Bans().IsBanned("5.6.7.8"));
    EXPECT_TRUE(Bans().IsBanned("10.20.30.40"));
    EXPECT_FALSE(Bans().IsBanned("4.3.2.1"));
    EXPECT_FALSE(Bans().IsBanned("127.0.0.1"));
    for (const char* expected : {"skipped '*x' on line 2 of zorv-svr.banlist",
                                 "skipped '**' on line 4 of", "skipped 'hello' on line 6 of"}) {
        EXPECT_NE(lines.find(expected), std::string::npos) << lines;
    }
    EXPECT_EQ(lines.find("1.2.3.4"), std::string::npos) << lines;
}

// A zero byte in a damaged file once cut its token short: "1.2.3.4<zero>x"
// loaded as a ban of 1.2.3.4, and an unban wrote it back as that address.
TEST_F(BanListTest, TokenWithAZeroByteIsNoAddressAndSurvivesAnUnbanWhole) {
    const std::string damaged("1.2.3.4\0x\n5.6.7.8\n", 18);
    WriteFile("zorv-svr.banlist", damaged);
    CaptureLog();
    StartNetwork();
    Bans().Load();
    EXPECT_FALSE(Bans().IsBanned("1.2.3.4"));
    EXPECT_TRUE(Bans().IsBanned("5.6.7.8"));
    Bans().Unban("5.6.7.8");
    EXPECT_EQ(ReadFile("zorv-svr.banlist"), std::string("1.2.3.4\0x\n", 10));
    EXPECT_EQ(ReadFile("zorv-svr.banlist.old"), damaged);
    EXPECT_NE(CapturedLog().find("skipped '1.2.3.4?x' on line 1 of"), std::string::npos);
}

TEST_F(BanListTest, UnbanWithoutAListSaysSoThroughTheLog) {
    CaptureLog();
    Bans().Unban("1.2.3.4");
    EXPECT_EQ(CapturedLog(),
              "Failed to unban address 1.2.3.4 due to failure to rename banlist.\n\n");
}

TEST_F(BanListTest, MissingListLoadsNothing) {
    Bans().Load();
    EXPECT_FALSE(Bans().IsBanned("1.2.3.4"));
}

}  // namespace
