// The admin login, kick and ban as a joined player's messages reach them:
// the outcomes of the login table, the refusal after repeated failures and
// its end across the tick's wrap points, the shared budget and the address
// that logged in before, and the log lines that name the player but never
// the text it gave, bounded where a client could repeat them.
#include <string>

#include "base/line_limiter.h"
#include "server/net/admin_login_guard.h"
#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/bot/text_count.h"
#include "tests/players/chat_fixture.h"

namespace {

constexpr int kAdminLogin = ClientMessageId(ClientMessage::AdminLogin);
constexpr int kAdminKick = ClientMessageId(ClientMessage::AdminKick);
constexpr int kAdminBan = ClientMessageId(ClientMessage::AdminBan);
const std::string kLoggedIn = "*> Logged in as an admin. <*";
const std::string kFailed = "*> Failed to log in as an admin. <*";

Bytes Login(const std::string& text) {
    Bytes out;
    PutText32(&out, text);
    return out;
}

// Each test gets a server of its own; the password has to be set before the first Attempt, since
// the outcome depends on it.
class AdminLoginTest : public ChatFixture {
protected:
    void SetPassword(const char* password) { m_Server.Server()->SetAdminPassword(password); }
    // The chat line the attempt brought the sender, and its colour.
    std::string Attempt(int32_t slot, const std::string& text, uint32_t* colour = nullptr) {
        m_Sends.Clear();
        Dispatch(slot, kAdminLogin, Login(text));
        std::vector<RecordedSend> lines = m_Sends.Of(202);
        // Anything but exactly one chat line to the sender gives an empty string, which matches
        // neither expected text, so a missing, doubled or misdirected reply fails the comparison.
        if (lines.size() != 1 || lines[0].nPlayerIndex != slot) {
            return "";
        }
        Bytes payload(lines[0].bytes.begin() + 1, lines[0].bytes.end());
        PayloadReader reader(payload);
        uint32_t c = reader.U32();
        if (colour != nullptr) {
            *colour = c;
        }
        // The text is taken from offset 8: the colour fills bytes 0 to 3, and bytes 4 to 7 are
        // skipped unchecked.
        return std::string(payload.begin() + 8, payload.end());
    }
};

struct LoginCase {
    const char* szSetting;
    const char* szText;
    bool admin;
};

// An empty setting admits nobody, not even a player who sends an empty text that equals it. Each
// case takes a new slot because an admin flag survives later failures and would spoil the next
// case.
TEST_F(AdminLoginTest, RightWrongAndEmpty) {
    const LoginCase cases[] = {
        {"secret", "secret", true}, {"secret", "Secret", false},
        {"secret", "", false},      {"", "", false},
        {"", "secret", false},
    };
    int32_t slot = 0;
    for (const LoginCase& c : cases) {
        CPlayer* player = AddJoined(slot, ("Player" + std::to_string(slot)).c_str());
        SetPassword(c.szSetting);
        uint32_t colour = 0;
        EXPECT_EQ(Attempt(slot, c.szText, &colour), c.admin ? kLoggedIn : kFailed) << slot;
        EXPECT_EQ(colour, c.admin ? 0xFFFFFFFFu : 0xFFFFFF00u) << slot;
        EXPECT_EQ(player->IsAdmin(), c.admin) << slot;
        slot++;
    }
}

TEST_F(AdminLoginTest, AFailureIsLoggedWithoutTheTextAndKeepsAnEarlierLogin) {
    CPlayer* player = AddJoined(6, "Guesser");
    SetPassword("secret");
    EXPECT_EQ(Attempt(6, "secret"), kLoggedIn);
    EXPECT_EQ(Attempt(6, "hunter2"), kFailed);
    EXPECT_TRUE(player->IsAdmin());
    std::string log = m_Server.Log();
    EXPECT_NE(log.find("Admin login failed for player 'Guesser' (6) from 0.0.0.0."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

// The base already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class AdminLoginLimitTest : public AdminLoginTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(AdminLoginLimitTest, FiveFailuresRefuseEvenTheRightPasswordForAMinute) {
    CPlayer* player = AddJoined(2, "Guesser");
    SetPassword("secret");
    const uint32_t start = GetParam();
    // A reference, so each assignment below sets the server's own clock.
    uint32_t& tick = m_Server.Server()->m_nTick;
    for (int i = 0; i < 5; ++i) {
        tick = start + static_cast<uint32_t>(i) * 1000;
        EXPECT_EQ(Attempt(2, "wrong"), kFailed);
    }
    std::string log = m_Server.Log();
    EXPECT_NE(log.find("Admin logins from player 'Guesser' (2) at 0.0.0.0 are refused for 60 "
                       "seconds after 5 failures."),
              std::string::npos)
        << log;
    // The failures fall at start + 0 to start + 4000, and the minute counts from the last. The
    // refused try at 59999 ms does not extend it: one millisecond later the password works.
    const uint32_t fifth = start + 4000;
    tick = fifth + 59999;
    EXPECT_EQ(Attempt(2, "secret"), kFailed);
    EXPECT_FALSE(player->IsAdmin());
    tick = fifth + 60000;
    EXPECT_EQ(Attempt(2, "secret"), kLoggedIn);
    EXPECT_TRUE(player->IsAdmin());
}

// The last start puts the fifth failure 26000 ms before 0xFFFFFFFF, so the refusal ends at tick
// 33999, after the wrap. The middle one crosses 2^31 in the same way.
INSTANTIATE_TEST_SUITE_P(Ticks, AdminLoginLimitTest,
                         testing::Values(5000u, 0x7FFFFFFFu - 30000u, 0xFFFFFFFFu - 30000u));

// Other addresses use up the shared budget, the last failure through the
// handler: the right password is then refused from an address that never
// logged in, and accepted from one that did, the next time others use the
// budget up. Every player here is at 0.0.0.0.
TEST_F(AdminLoginTest, OnlyAnAddressThatLoggedInBeforeGetsInWhileOthersUseUpTheBudget) {
    CPlayer* boss = AddJoined(0, "Boss");
    SetPassword("secret");
    CAdminLoginGuard* guard = m_Server.Server()->GetAdminLoginGuard();
    uint32_t& tick = m_Server.Server()->m_nTick;
    tick = 5000;
    uint32_t other = 0x0A000001u;
    for (uint32_t i = 0; i + 1 < kAdminLoginSharedFailureLimit; ++i) {
        guard->RecordFailure(-1, 0, other++, tick);
    }
    EXPECT_EQ(Attempt(0, "wrong"), kFailed);
    EXPECT_NE(m_Server.Log().find("Admin logins from addresses that have not logged in as admin "
                                  "before are refused for 60 seconds after 100 failures from all "
                                  "of them."),
              std::string::npos)
        << m_Server.Log();
    EXPECT_EQ(Attempt(0, "secret"), kFailed);
    EXPECT_FALSE(boss->IsAdmin());
    tick += kAdminLoginRefusalMs;
    EXPECT_EQ(Attempt(0, "secret"), kLoggedIn);
    tick++;
    for (uint32_t i = 0; i < kAdminLoginSharedFailureLimit; ++i) {
        guard->RecordFailure(-1, 0, other++, tick);
    }
    CPlayer* deputy = AddJoined(1, "Deputy");
    EXPECT_EQ(Attempt(1, "secret"), kLoggedIn);
    EXPECT_TRUE(deputy->IsAdmin());
    EXPECT_EQ(m_Server.Log().find("secret"), std::string::npos);
    EXPECT_EQ(m_Server.Log().find("wrong"), std::string::npos);
}

TEST_F(AdminLoginTest, KickAndBanComeOnlyFromAnAdminAndNameBoth) {
    CPlayer* admin = AddJoined(0, "Boss");
    AddJoined(1, "Target");
    AddJoined(2, "Other");
    Dispatch(0, kAdminKick, {1});
    EXPECT_NE(m_Server.Pool()->Get(1), nullptr);
    EXPECT_EQ(m_Server.Log().find("kicked"), std::string::npos);
    admin->SetAdmin(true);
    Dispatch(0, kAdminKick, {1});
    EXPECT_EQ(m_Server.Pool()->Get(1), nullptr);
    Dispatch(0, kAdminBan, {2});
    EXPECT_EQ(m_Server.Pool()->Get(2), nullptr);
    // Slot 40 holds no player, so the log can only name the connection number.
    Dispatch(0, kAdminKick, {40});
    std::string log = m_Server.Log();
    EXPECT_NE(log.find("Admin 'Boss' (0) kicked player 'Target' (1)."), std::string::npos) << log;
    EXPECT_NE(log.find("Admin 'Boss' (0) banned player 'Other' (2)."), std::string::npos) << log;
    EXPECT_NE(log.find("Admin 'Boss' (0) kicked connection 40."), std::string::npos) << log;
}

// An admin may send kicks as fast as it likes: the one that removes the
// player is written, the many that remove nobody only up to the burst.
TEST_F(AdminLoginTest, KicksThatRemoveNobodyAreBoundedPerAdmin) {
    CPlayer* admin = AddJoined(0, "Boss");
    AddJoined(1, "Target");
    admin->SetAdmin(true);
    for (int i = 0; i < 200; ++i) {
        Dispatch(0, kAdminKick, {1});
        Dispatch(0, kAdminBan, {2});
    }
    std::string log = m_Server.Log();
    EXPECT_EQ(CountOf(log, "Admin 'Boss' (0) kicked player 'Target' (1)."), 1u) << log;
    EXPECT_EQ(CountOf(log, "Admin 'Boss' (0) kicked connection 1.") +
                  CountOf(log, "Admin 'Boss' (0) banned connection 2."),
              CLineLimiter::kBurst)
        << log;
}

// The sender's own player is the target here, so the slot is checked once Dispatch has returned.
TEST_F(AdminLoginTest, AnAdminThatKicksItselfIsRemovedAfterTheHandler) {
    CPlayer* admin = AddJoined(5, "Boss");
    admin->SetAdmin(true);
    Dispatch(5, kAdminKick, {5});
    EXPECT_EQ(m_Server.Pool()->Get(5), nullptr);
}

}  // namespace
