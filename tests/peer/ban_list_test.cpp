/*
 * Pins down how ban entries match addresses, expire and are removed. A table of entry and address
 * pairs drives one parameterised test with a fresh list for each pair, while the other tests take
 * a list through adding, the passing of time and removal. Each add and lookup is given the current
 * tick, so the tests move time at will without waiting.
 */
#include "transport/ban_list.h"

#include <gtest/gtest.h>

using RakNet::BanList;

struct MatchCase {
    const char* entry;
    const char* ip;
    bool banned;
};

class BanMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(BanMatchTest, WildcardStandsForANonEmptyRemainder) {
    BanList list;
    list.Add(GetParam().entry, 0, 1000);
    EXPECT_EQ(list.IsBanned(GetParam().ip, 1000), GetParam().banned)
        << GetParam().entry << " vs " << GetParam().ip;
}

// Nothing after an asterisk is compared, so "10.*.0.1" bans 10.99.99.99. The asterisk needs at
// least one character, so "10.0.0.*" does not match "10.0.0.".
INSTANTIATE_TEST_SUITE_P(Table, BanMatchTest,
                         ::testing::Values(MatchCase{"10.0.0.1", "10.0.0.1", true},
                                           MatchCase{"10.0.0.1", "10.0.0.12", false},
                                           MatchCase{"10.0.0.12", "10.0.0.1", false},
                                           MatchCase{"10.0.0.*", "10.0.0.1", true},
                                           MatchCase{"10.0.0.*", "10.0.0.255", true},
                                           MatchCase{"10.0.0.*", "10.0.0.", false},
                                           MatchCase{"10.0.0.*", "10.0.1.1", false},
                                           MatchCase{"10.*", "10.200.3.4", true},
                                           MatchCase{"10.*.0.1", "10.99.99.99", true},
                                           MatchCase{"*", "1.2.3.4", true},
                                           MatchCase{"192.168.1.1", "10.0.0.1", false}));

TEST(BanList, TextsOverFifteenCharactersOrEmptyAreIgnored) {
    BanList list;
    list.Add("1234567890123456", 0, 0);
    list.Add("", 0, 0);
    list.Add(nullptr, 0, 0);
    EXPECT_TRUE(list.IsEmpty());
    list.Add("255.255.255.255", 0, 0);  // exactly 15
    EXPECT_TRUE(list.IsBanned("255.255.255.255", 0));
}

TEST(BanList, TimedBanExpiresAndZeroIsForever) {
    BanList list;
    list.Add("1.1.1.1", 500, 1000);
    list.Add("2.2.2.2", 0, 1000);
    EXPECT_TRUE(list.IsBanned("1.1.1.1", 1499));
    // 1000 + 500 is 1500, and the ban has already ended at that very tick.
    EXPECT_FALSE(list.IsBanned("1.1.1.1", 1500));
    EXPECT_TRUE(list.IsBanned("2.2.2.2", 0x7FFFFFFF));
}

TEST(BanList, TimedBanExpiresAcrossTheTickWrap) {
    BanList list;
    // The expiry wraps: 0xFFFFFFC0 + 100 is 0x24. The first check comes 48 ticks after the start,
    // the second 112 ticks after it.
    list.Add("1.1.1.1", 100, 0xFFFFFFC0u);
    EXPECT_TRUE(list.IsBanned("1.1.1.1", 0xFFFFFFF0u));
    EXPECT_FALSE(list.IsBanned("1.1.1.1", 0x30u));
}

TEST(BanList, AddingAgainOnlyUpdatesTheExpiry) {
    BanList list;
    list.Add("1.1.1.1", 100, 0);
    list.Add("1.1.1.1", 0, 0);
    EXPECT_TRUE(list.IsBanned("1.1.1.1", 1000));
    list.Remove("1.1.1.1");
    // One removal empties the list, so the second Add made no second entry.
    EXPECT_TRUE(list.IsEmpty());
}

TEST(BanList, RemoveTakesTheExactTextOnly) {
    BanList list;
    list.Add("10.0.0.*", 0, 0);
    list.Remove("10.0.0.1");
    EXPECT_TRUE(list.IsBanned("10.0.0.1", 0));
    list.Clear();
    EXPECT_FALSE(list.IsBanned("10.0.0.1", 0));
}
