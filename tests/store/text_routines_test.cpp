/*
 * Pins down the edge cases of the text helpers: how many bytes the copies touch, which characters
 * count as letters, and what the matchers do with empty or short input. Buffers are filled with
 * 'x' beforehand so that a byte written past the given size shows up. Each test stands alone and
 * shares no state.
 */
#include "shared/text_routines.h"

#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(SafeStrCopy, SizeZeroWritesNothing) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(SafeStrCopy(buffer, "abc", 0), buffer);
    EXPECT_EQ(memcmp(buffer, "xxxx", 4), 0);
}

TEST(SafeStrCopy, SizeOneWritesEmptyText) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    SafeStrCopy(buffer, "abc", 1);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');
}

// Size 5 leaves room for "abcd" and the terminator, so the last three bytes stay 'x'. With size 6,
// "ab" is followed by four zeros and two bytes stay. memcmp is used because a string compare would
// stop at the first zero.
TEST(SafeStrCopy, CutsToSizeMinusOneAndZeroFillsTheRest) {
    char buffer[8];
    memset(buffer, 'x', sizeof(buffer));
    SafeStrCopy(buffer, "abcdefghij", 5);
    EXPECT_EQ(memcmp(buffer, "abcd\0xxx", 8), 0);

    memset(buffer, 'x', sizeof(buffer));
    SafeStrCopy(buffer, "ab", 6);
    EXPECT_EQ(memcmp(buffer, "ab\0\0\0\0xx", 8), 0);
}

// '@' and '[' are the direct neighbours of 'A' and 'Z', so a range check off by one would change
// them. The byte 0xC4 lies outside ASCII and must pass through unchanged.
TEST(StrToLowerCopy, LowersOnlyAsciiLettersAndTerminates) {
    char buffer[16];
    memset(buffer, 'x', sizeof(buffer));
    StrToLowerCopy(buffer, "AbZ@[\xC4z", sizeof(buffer));
    EXPECT_STREQ(buffer, "abz@[\xC4z");

    memset(buffer, 'x', sizeof(buffer));
    StrToLowerCopy(buffer, "ABCDEF", 4);
    EXPECT_STREQ(buffer, "abc");

    memset(buffer, 'x', sizeof(buffer));
    StrToLowerCopy(buffer, "ABC", 1);
    EXPECT_EQ(buffer[0], '\0');
    StrToLowerCopy(buffer + 1, "ABC", 0);
    EXPECT_EQ(buffer[1], 'x');
}

TEST(StrCaseCmp, IgnoresCaseOfLettersOnly) {
    EXPECT_EQ(StrCaseCmp("Weapons/A.7Z", "weapons/a.7z"), 0);
    EXPECT_LT(StrCaseCmp("abc", "ABD"), 0);
    EXPECT_GT(StrCaseCmp("abcd", "ABC"), 0);
    // These two differ only in bit 0x20, as 'A' and 'a' do, so folding case by that bit alone
    // would make them equal.
    EXPECT_NE(StrCaseCmp("[", "{"), 0);
}

TEST(TextMatching, SuffixPrefixAndFileNameCases) {
    struct Case {
        const char* szText;
        const char* szAffix;
        bool bEnds;
        bool bStarts;
    };
    // An empty affix counts as a prefix but not as a suffix, and a text shorter than the affix
    // matches neither way.
    const Case cases[] = {
        {"file.7z", "", false, true},
        {"file.7Z", ".7z", true, false},
        {".7z", ".7z", true, true},
        {"7z", ".7z", false, false},
        {"Weapons/x", "weapons/", false, true},
        {"weapon", "weapons/", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EndsWithNoCase(c.szText, c.szAffix), c.bEnds) << c.szText << " " << c.szAffix;
        EXPECT_EQ(StartsWithNoCase(c.szText, c.szAffix), c.bStarts) << c.szText << " " << c.szAffix;
    }
}

TEST(GetFileNamePart, TakesTheTextAfterTheLaterSeparator) {
    // No separator gives null rather than the whole text, while a trailing separator gives an
    // empty string.
    EXPECT_EQ(GetFileNamePart("plain"), nullptr);
    EXPECT_STREQ(GetFileNamePart("dir/"), "");
    EXPECT_STREQ(GetFileNamePart("a/b\\c"), "c");
    EXPECT_STREQ(GetFileNamePart("a\\b/c"), "c");
    EXPECT_STREQ(GetFileNamePart("weapons/w120_s5_l22_a.7z"), "w120_s5_l22_a.7z");
}

}  // namespace
