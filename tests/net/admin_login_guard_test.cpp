// The admin login's comparison and its refusal after repeated failures, per
// connection slot and per address, including a refusal that spans the tick's
// wrap.
#include <gtest/gtest.h>

#include <cstdint>

#include "server/net/admin_login_guard.h"

namespace {

struct MatchCase {
    const char* given;
    const char* password;
    bool match;
};

TEST(AdminPasswordTest, MatchesOnlyASetPasswordExactly) {
    const MatchCase cases[] = {
        {"secret", "secret", true},
        {"Secret", "secret", false},
        {"secre", "secret", false},
        {"secret!", "secret", false},
        {"", "", false},
        {"x", "", false},
        {"", "secret", false},
    };
    for (const MatchCase& c : cases) {
        EXPECT_EQ(AdminPasswordMatches(c.given, c.password), c.match)
            << "'" << c.given << "' against '" << c.password << "'";
    }
}

constexpr uint32_t kAddress = 0x0100007F;
constexpr uint32_t kOtherAddress = 0x0200007F;

// The key of the first connection in a slot.
uint32_t Key(int slot) {
    return 1u << 8 | static_cast<uint32_t>(slot);
}

class AdminLoginGuardAtTick : public testing::TestWithParam<uint32_t> {
protected:
    // Fails n times from slot at address, one second apart; answers the tick
    // of the last failure.
    uint32_t Fail(int slot, uint32_t address, int n, uint32_t start) {
        uint32_t now = start;
        for (int i = 0; i < n; ++i, now += 1000) {
            EXPECT_FALSE(guard.IsRefused(slot, Key(slot), address, now));
            bool started = guard.RecordFailure(slot, Key(slot), address, now);
            EXPECT_EQ(started, i == n - 1 && n == 5) << i;
        }
        return now - 1000;
    }
    CAdminLoginGuard guard;
};

TEST_P(AdminLoginGuardAtTick, FiveFailuresRefuseForAMinute) {
    uint32_t last = Fail(3, kAddress, 5, GetParam());
    EXPECT_TRUE(guard.IsRefused(3, Key(3), kAddress, last));
    EXPECT_TRUE(guard.IsRefused(3, Key(3), kAddress, last + 59999));
    EXPECT_FALSE(guard.IsRefused(4, Key(4), kOtherAddress, last + 1));
    EXPECT_FALSE(guard.IsRefused(3, Key(3), kAddress, last + 60000));
    // The count starts over once the refusal is over.
    Fail(3, kAddress, 4, last + 60000);
}

TEST_P(AdminLoginGuardAtTick, TheAddressCountsAcrossReconnections) {
    uint32_t now = Fail(7, kAddress, 3, GetParam()) + 1000;
    EXPECT_FALSE(guard.IsRefused(8, Key(8), kAddress, now));
    guard.RecordFailure(8, Key(8), kAddress, now);
    EXPECT_TRUE(guard.RecordFailure(8, Key(8), kAddress, now + 1));
    EXPECT_TRUE(guard.IsRefused(9, Key(9), kAddress, now + 2));  // a new slot, the same address
    EXPECT_FALSE(guard.IsRefused(9, Key(9), kOtherAddress, now + 2));
}

TEST_P(AdminLoginGuardAtTick, ANewConnectionInTheSlotStartsClean) {
    uint32_t last = Fail(5, kAddress, 5, GetParam());
    const uint32_t nextKey = 2u << 8 | 5u;
    EXPECT_TRUE(guard.IsRefused(5, Key(5), kOtherAddress, last + 1));
    EXPECT_FALSE(guard.IsRefused(5, nextKey, kOtherAddress, last + 1));
    EXPECT_TRUE(guard.IsRefused(5, nextKey, kAddress, last + 1));  // its address still refused
}

TEST_P(AdminLoginGuardAtTick, FailuresMoreThanAMinuteApartDoNotAddUp) {
    uint32_t last = Fail(1, kAddress, 4, GetParam());
    Fail(1, kAddress, 4, last + 60001 - 3000);  // the window of the first began at start
    EXPECT_FALSE(guard.IsRefused(1, Key(1), kAddress, last + 60001));
}

INSTANTIATE_TEST_SUITE_P(Ticks, AdminLoginGuardAtTick,
                         testing::Values(1000u, 0x7FFFFFFFu - 30000u, 0xFFFFFFFFu - 30000u));

// Guessing from more addresses than the table holds cannot end a running
// refusal while entries that only count failures can give way instead.
TEST(AdminLoginGuardTest, ManyAddressesKeepTheTableBounded) {
    CAdminLoginGuard guard;
    uint32_t now = 5000;
    for (int i = 0; i < 5; ++i) {
        guard.RecordFailure(-1, 0, kAddress, now);
    }
    for (uint32_t a = 1; a <= 2 * CAdminLoginGuard::kAddressCount; ++a) {
        guard.RecordFailure(-1, 0, 0x0A000000u + a, now + a);
    }
    EXPECT_TRUE(guard.IsRefused(-1, 0, kAddress, now + 1000));
}

}  // namespace
