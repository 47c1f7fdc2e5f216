// Texts of the death, connect and disconnect announcements.
#include <gtest/gtest.h>

#include <string>

#include "server/core/announcements.h"
#include "server/core/weapon_names.h"
#include "tests/core/server_fixture.h"

namespace {

// Fixes the victim as Vic in 00FF00 and the killer's colour as AB12CD, so that the cases vary only
// the killer, the reason and the body part. A null killer asks for the texts that name the victim
// alone.
std::string Death(const char* killer, int reason, int bodyPart) {
    char text[512];
    FormatDeathMessage(text, sizeof(text), "Vic", 0x00FF00, killer, 0xAB12CD, reason, bodyPart);
    return text;
}

}  // namespace

TEST(Announcements, DeathTexts) {
    struct Case {
        const char* killer;
        int reason;
        int bodyPart;
        const char* expected;
    };
    // With a killer the text names the weapon and, for weapons that have one, the body part: 28
    // with part 6 adds "to head", while 31 ends at "with fire" for the same part. Values without a
    // name read as unknown, as weapon 255 and part 9 do. Without a killer the reason picks the
    // text, and for 39 the part counts too: 7 is a car crash, 3 a fall.
    const Case cases[] = {
        {"Kil", 31, 6, "*> [#AB12CD]Kil[$FF] killed [#00FF00]Vic[$FF] with fire. <*"},
        {"Kil", 28, 6,
         "*> [#AB12CD]Kil[$FF] killed [#00FF00]Vic[$FF] with a sniper rifle to head. <*"},
        {"Kil", 255, 0, "*> [#AB12CD]Kil[$FF] killed [#00FF00]Vic[$FF] with unknown to body. <*"},
        {"Kil", 17, 9, "*> [#AB12CD]Kil[$FF] killed [#00FF00]Vic[$FF] with a Colt 45 unknown. <*"},
        {nullptr, 39, 7, "*> [#00FF00]Vic[$FF] died in a car crash. <*"},
        {nullptr, 39, 3, "*> [#00FF00]Vic[$FF] fell to death. <*"},
        {nullptr, 40, 7, "*> [#00FF00]Vic[$FF] fell to death. <*"},
        {nullptr, 44, 0, "*> [#00FF00]Vic[$FF] fell to death. <*"},
        {nullptr, 43, 0, "*> [#00FF00]Vic[$FF] drowned. <*"},
        {nullptr, 50, 0, "*> [#00FF00]Vic[$FF] drowned. <*"},
        {nullptr, 70, 0, "*> [#00FF00]Vic[$FF] committed suicide. <*"},
        {nullptr, 41, 0, "*> [#00FF00]Vic[$FF] exploded. <*"},
        {nullptr, 51, 0, "*> [#00FF00]Vic[$FF] exploded. <*"},
        {nullptr, 31, 0, "*> [#00FF00]Vic[$FF] burned to death. <*"},
        {nullptr, 14, 0, "*> [#00FF00]Vic[$FF] choked to death. <*"},
        {nullptr, 255, 0, "*> [#00FF00]Vic[$FF] died for some reason. <*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Death(c.killer, c.reason, c.bodyPart), c.expected);
    }
}

// Probes both tables at their edges: weapon 69 still has an entry and 70 has none, body part 7 has
// one and 8 has none, and -1 checks the lower end. Weapon 70 is unknown here although a death with
// that reason and no killer reads as suicide.
TEST(Announcements, WeaponAndBodyPartTables) {
    EXPECT_STREQ(GetWeaponName(0), "fists");
    EXPECT_STREQ(GetWeaponName(33), "a minigun");
    EXPECT_STREQ(GetWeaponName(60), "helicopter blades");
    EXPECT_STREQ(GetWeaponName(69), "nothing");
    EXPECT_STREQ(GetWeaponName(70), "unknown");
    EXPECT_STREQ(GetWeaponName(-1), "unknown");
    for (int id : {14, 31, 39, 40, 41, 44, 51}) {
        EXPECT_FALSE(WeaponHasBodyPart(id)) << id;
    }
    EXPECT_TRUE(WeaponHasBodyPart(28));
    EXPECT_STREQ(GetBodyPartName(7), "hitting his car");
    EXPECT_STREQ(GetBodyPartName(8), "unknown");
    EXPECT_STREQ(GetBodyPartName(-1), "unknown");
}

TEST(Announcements, DisconnectSuffixes) {
    const char* expected[] = {" (timeout)",           "", " (kicked)", " (crashed)",
                              " (probable cheating)", ""};
    // Reasons 1 and 5 give the same empty suffix as the unlisted 255 below.
    for (int reason = 0; reason < 6; reason++) {
        EXPECT_STREQ(GetDisconnectSuffix(static_cast<uint8_t>(reason)), expected[reason]);
    }
    EXPECT_STREQ(GetDisconnectSuffix(255), "");
}

TEST(Announcements, ConnectLogLinesWhateverTheSwitch) {
    ServerFixture fixture;
    CServer* server = fixture.Construct({});
    // Drops whatever construction logged, so that the comparison sees only the announcements.
    fixture.ClearLog();
    // The first two lines are announced with the switch off and must be logged all the same.
    // Reason 9 has no suffix, so Cy's line ends right after "disconnected".
    server->SetConnectMessagesEnabled(0);
    server->AnnounceConnect("Ann", 5);
    server->AnnounceDisconnect("Ann", 5, 2);
    server->SetConnectMessagesEnabled(1);
    server->AnnounceDisconnect("Bob", 6, 1);
    server->AnnounceDisconnect("Cy", 7, 9);
    EXPECT_EQ(fixture.LogText(),
              "Player 'Ann' ID 5 connected.\n"
              "Player 'Ann' ID 5 disconnected (kicked).\n"
              "Player 'Bob' ID 6 disconnected.\n"
              "Player 'Cy' ID 7 disconnected.\n");
}
