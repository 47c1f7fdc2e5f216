// The admin login's comparison and its refusal after repeated failures, per
// connection slot, per address and for all addresses together, including a
// refusal that spans the tick's wrap; the table of addresses when it is
// full, and the addresses that logged in before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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

// One wrong guess from the address, as the handler makes it: compared only
// when not refused, and then counted. Answers whether it was compared.
bool Guess(CAdminLoginGuard* guard, uint32_t address, uint32_t now) {
    if (guard->IsRefused(-1, 0, address, now)) {
        return false;
    }
    guard->RecordFailure(-1, 0, address, now);
    return true;
}

constexpr uint32_t kManyAddresses = 0x0A000000u;
constexpr uint32_t kFreshA = 0x0B000001u;
constexpr uint32_t kFreshB = 0x0B000002u;

// More addresses guess than the table holds, then two fresh ones take
// turns: neither gets a budget of its own by taking the other's entry, and
// the right password after their failures is not compared either.
TEST(AdminLoginGuardTest, AFullTableGivesNoFreshAddressAFreshBudget) {
    CAdminLoginGuard guard;
    uint32_t now = 5000;
    for (uint32_t a = 0; a < 160; ++a) {
        for (int i = 0; i < 6; ++i) {
            Guess(&guard, kManyAddresses + a, now);
        }
    }
    int compared[2] = {};
    for (int i = 0; i < 100; ++i) {
        now += 500;
        compared[i % 2] += Guess(&guard, i % 2 == 0 ? kFreshA : kFreshB, now) ? 1 : 0;
    }
    EXPECT_LE(compared[0], 5);
    EXPECT_LE(compared[1], 5);
    EXPECT_TRUE(guard.IsRefused(-1, 0, kFreshA, now));
    // Once every refusal is over, each of the two has its own five, no more.
    now += kAdminLoginRefusalMs;
    compared[0] = compared[1] = 0;
    for (int i = 0; i < 100; ++i) {
        now += 500;
        compared[i % 2] += Guess(&guard, i % 2 == 0 ? kFreshA : kFreshB, now) ? 1 : 0;
    }
    EXPECT_EQ(compared[0], 5);
    EXPECT_EQ(compared[1], 5);
    EXPECT_TRUE(guard.IsRefused(-1, 0, kFreshA, now));
}

struct SharedCase {
    const char* szName;
    uint32_t nAddresses;
    int nRounds;  // guesses from each address, one round after the other
    uint32_t nStepMs;
};

// However the guessing is spread over addresses, at most 100 failures are
// compared before every address that has not logged in is refused for a
// minute, and no address has more than its own five of them.
TEST(AdminLoginGuardTest, TheSharedBudgetHoldsAcrossAddresses) {
    const SharedCase cases[] = {
        {"one guess each from 1000 addresses", 1000, 1, 10},
        {"five each from 40 addresses", 40, 5, 50},
        {"six each from 300 addresses", 300, 6, 1},
        {"ten each from 21 addresses, slowly", 21, 10, 250},
    };
    for (const SharedCase& c : cases) {
        CAdminLoginGuard guard;
        const uint32_t start = 0xFFFFFFFFu - 20000u;  // the refusal spans the tick's wrap
        uint32_t now = start;
        uint32_t total = 0;
        uint32_t hundredth = 0;
        std::vector<int> perAddress(c.nAddresses);
        for (int round = 0; round < c.nRounds; ++round) {
            for (uint32_t a = 0; a < c.nAddresses; ++a, now += c.nStepMs) {
                if (Guess(&guard, kManyAddresses + a, now)) {
                    perAddress[a]++;
                    hundredth = ++total == kAdminLoginSharedFailureLimit ? now : hundredth;
                }
            }
        }
        EXPECT_EQ(total, kAdminLoginSharedFailureLimit) << c.szName;
        EXPECT_LE(*std::max_element(perAddress.begin(), perAddress.end()), 5) << c.szName;
        EXPECT_TRUE(guard.IsRefused(-1, 0, kFreshA, hundredth + kAdminLoginRefusalMs - 1))
            << c.szName;
        EXPECT_FALSE(guard.IsRefused(-1, 0, kFreshA, hundredth + kAdminLoginRefusalMs)) << c.szName;
    }
}

// Every entry holds a failure of about the last minute while the shared
// budget is not used up: a new address waits instead of taking an entry
// that still counts, and gets its turn once an entry is free.
TEST(AdminLoginGuardTest, ANewAddressWaitsWhileEveryEntryIsBusy) {
    CAdminLoginGuard guard;
    const uint32_t start = 1000;
    Guess(&guard, kManyAddresses, start);  // the shared window begins here
    uint32_t a = 1;
    for (; a < kAdminLoginSharedFailureLimit - 1; ++a) {
        ASSERT_TRUE(Guess(&guard, kManyAddresses + a, start + kAdminLoginWindowMs - 1));
    }
    // The shared window is over, and with it the entry of the first guess.
    const uint32_t full = start + kAdminLoginWindowMs + 1;
    for (; a < CAdminLoginGuard::kAddressCount + 1; ++a) {
        ASSERT_TRUE(Guess(&guard, kManyAddresses + a, full)) << a;
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(Guess(&guard, kFreshA, full + static_cast<uint32_t>(i))) << i;
    }
    EXPECT_TRUE(Guess(&guard, kManyAddresses + a - 1, full));  // a counted address goes on
    // The entries of the guesses just before the first window's end free up.
    EXPECT_TRUE(Guess(&guard, kFreshA, start + 2 * kAdminLoginWindowMs));
}

// An admin's address is compared while others have used up the shared
// budget; its own count still holds, as it would for a guesser behind the
// same address.
TEST(AdminLoginGuardTest, AnAddressThatLoggedInIsNotShutOutByOthers) {
    CAdminLoginGuard guard;
    uint32_t now = 5000;
    guard.RecordLogin(kFreshA, now);
    for (uint32_t a = 0; a < 300; ++a) {
        Guess(&guard, kManyAddresses + a, ++now);
    }
    EXPECT_TRUE(guard.IsRefused(-1, 0, kFreshB, now));
    EXPECT_FALSE(guard.IsRefused(-1, 0, kFreshA, now));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Guess(&guard, kFreshA, ++now)) << i;
    }
    EXPECT_TRUE(guard.IsRefused(-1, 0, kFreshA, now));
}

// The failures before a login go on counting against the address.
TEST(AdminLoginGuardTest, ALoginKeepsTheFailuresBeforeIt) {
    CAdminLoginGuard guard;
    for (uint32_t i = 0; i < 3; ++i) {
        Guess(&guard, kFreshA, 1000 + i);
    }
    guard.RecordLogin(kFreshA, 2000);
    EXPECT_TRUE(Guess(&guard, kFreshA, 2001));
    EXPECT_TRUE(Guess(&guard, kFreshA, 2002));
    EXPECT_TRUE(guard.IsRefused(-1, 0, kFreshA, 2003));
}

// The remembered addresses are bounded: a new login forgets the address
// whose last login is the oldest, and a login again keeps one remembered.
TEST(AdminLoginGuardTest, TheAddressLoggedInLongestAgoIsForgottenFirst) {
    CAdminLoginGuard guard;
    const uint32_t admins = 0x0C000000u;
    uint32_t now = 1000;
    for (uint32_t i = 0; i < CAdminLoginGuard::kAdminAddressCount; ++i) {
        guard.RecordLogin(admins + i, ++now);
    }
    guard.RecordLogin(admins, ++now);  // the first again: the second is now the oldest
    guard.RecordLogin(admins + CAdminLoginGuard::kAdminAddressCount, ++now);
    for (uint32_t a = 0; a < kAdminLoginSharedFailureLimit; ++a) {
        Guess(&guard, kManyAddresses + a, ++now);
    }
    EXPECT_FALSE(guard.IsRefused(-1, 0, admins, now));
    EXPECT_TRUE(guard.IsRefused(-1, 0, admins + 1, now));
    EXPECT_FALSE(guard.IsRefused(-1, 0, admins + 2, now));
    EXPECT_FALSE(guard.IsRefused(-1, 0, admins + CAdminLoginGuard::kAdminAddressCount, now));
}

}  // namespace
