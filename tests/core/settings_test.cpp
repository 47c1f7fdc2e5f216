// Settings precedence: defaults, then the command line, then "server.cfg",
// then the -appendname suffix, with the warning of every value that does not
// parse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/core/server_fixture.h"

namespace {

// {PORT} and {PORT2} stand for two free ports chosen when the case runs.
struct SettingsCase {
    // Shown through SCOPED_TRACE with every failure, since all cases share one test body.
    const char* name;
    std::vector<std::string> args;
    std::string config;                 // "" writes no server.cfg
    std::vector<std::string> warnings;  // config keys and command-line options, in order
    // Runs on the constructed server with the same two numbers that replaced the port tokens in
    // args and config.
    std::function<void(const CServer&, int port, int port2)> check;
};

// Replaces every occurrence of both tokens, so "port {PORT2}" with port2 40001 becomes "port
// 40001". The search restarts from the front each time and still ends, because the inserted digits
// never form a token. The closing brace keeps {PORT} from matching inside {PORT2}.
std::string Substitute(std::string text, int port, int port2) {
    const std::pair<std::string, int> tokens[] = {{"{PORT}", port}, {"{PORT2}", port2}};
    for (const auto& token : tokens) {
        size_t at;
        while ((at = text.find(token.first)) != std::string::npos) {
            text.replace(at, token.first.size(), std::to_string(token.second));
        }
    }
    return text;
}

// Tells the main test whether the case sets a port itself, in which case the fixture must not add
// its own -port. The config text is searched without regard to case because its keys ignore case;
// the option is compared exactly because options do not.
bool MentionsPort(const SettingsCase& c) {
    std::string config = c.config;
    for (char& ch : config) {
        // tolower is defined only for unsigned char values and EOF, so a negative char has to be
        // converted first.
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    }
    if (config.find("port") != std::string::npos) {
        return true;
    }
    for (const std::string& arg : c.args) {
        if (arg == "-port") {
            return true;
        }
    }
    return false;
}

// The keys and options named by the warning lines of the log, in order. A
// config key's line says "in config", an option's line names the command
// line.
std::vector<std::string> WarningKeys(const std::string& log) {
    std::vector<std::string> keys;
    const std::string prefix = "Warning: parameters for '";
    const std::string configSuffix = "' in config were not as expected\n\n";
    const std::string optionSuffix = "' on the command line were not as expected\n\n";
    size_t at = 0;
    while ((at = log.find(prefix, at)) != std::string::npos) {
        size_t keyStart = at + prefix.size();
        size_t keyEnd = log.find('\'', keyStart);
        // A leading dash tells the two kinds apart: "-port" must carry the command-line wording,
        // "port" the config wording.
        bool isOption = log.compare(keyStart, 1, "-") == 0;
        const std::string& suffix = isOption ? optionSuffix : configSuffix;
        // Both suffixes begin with the closing quote, so the comparison starts at keyEnd. Wrong
        // wording fails the test here, yet the key is still collected for the comparison of the
        // whole list.
        EXPECT_EQ(log.compare(keyEnd, suffix.size(), suffix), 0) << log;
        keys.push_back(log.substr(keyStart, keyEnd - keyStart));
        // Continues behind the key just read. Repeated keys are kept, so five bad port lines give
        // five entries.
        at = keyEnd;
    }
    return keys;
}

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// The table is built on the first call and lives until the process ends, so the reference stays
// valid. Each entry gives name, arguments, config text, expected warnings and check, in that
// order.
const std::vector<SettingsCase>& Cases() {
    static const std::vector<SettingsCase> cases = {
        {"Defaults",
         {},
         "",
         {},
         [](const CServer& s, int, int) {
             // The count and its limit are separate settings: -maxplayers changes the limit, the
             // maxplayers line the count, and the count is then held within 1 and the limit.
             EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 50);
             EXPECT_EQ(s.GetSettings().m_nMaxPlayersLimit, 100);
             EXPECT_STREQ(s.GetSettings().m_szServerName, "ZORV Server");
             EXPECT_STREQ(s.GetSettings().m_szMapName, "Palmara");
             EXPECT_STREQ(s.GetSettings().m_szGameMode, "Default");
             EXPECT_STREQ(s.GetSettings().m_szPassword, "");
             EXPECT_STREQ(s.GetSettings().m_szAdminPassword, "");
             EXPECT_STREQ(s.GetSettings().m_szPlugins, "");
             EXPECT_STREQ(s.GetSettings().m_szBindHost, "");
             EXPECT_STREQ(s.GetSettings().m_szVersion, "04rel002");
             EXPECT_EQ(s.GetSettings().m_bAnticheatOff, 0);
             EXPECT_EQ(s.GetSettings().m_bRunAsRootAllowed, 0);
             EXPECT_FALSE(s.HasPassword());
             // World, clock, class and announcement fields.
             EXPECT_EQ(s.GetWorldState().m_WorldSettings.m_nWorldFlags, 0x2620u);
             EXPECT_FLOAT_EQ(s.GetWorldState().m_WorldSettings.m_fWorldFloat0, 0.008f);
             EXPECT_FLOAT_EQ(s.GetWorldState().m_WorldSettings.m_fWorldFloat3, 10000.0f);
             EXPECT_EQ(s.GetWorldState().m_Clock.m_nHour, 12);
             EXPECT_EQ(s.GetWorldState().m_Clock.m_nMinute, 0);
             EXPECT_EQ(s.GetWorldState().m_nTimeRate, 0u);
             EXPECT_EQ(s.GetWorldState().m_aExtraSettings.value0, 4096u);
             EXPECT_EQ(s.GetWorldState().m_aExtraSettings.colour, 0xC8C8C8u);
             EXPECT_EQ(s.GetWorldState().m_aExtraSettings.value6, 2000u);
             EXPECT_FLOAT_EQ(s.GetWorldState().m_fBounds[0], 1550.0f);
             EXPECT_FLOAT_EQ(s.GetWorldState().m_fBounds[3], -1950.0f);
             EXPECT_FLOAT_EQ(s.GetWorldState().m_fVehicleRespawnHeight, 200.0f);
             EXPECT_EQ(s.m_Classes.GetClassesEnabled(), 1);
             EXPECT_EQ(s.m_Classes.GetClassCount(), 0);
             EXPECT_EQ(s.GetSettings().m_bDeathMessages, 1);
             EXPECT_EQ(s.GetSettings().m_bConnectMessages, 1);
             EXPECT_EQ(s.GetDefaultPlayerFlag0100(), 0);
             EXPECT_FLOAT_EQ(s.m_Classes.GetSpawnCameraPosition().x, 477.508f);
             EXPECT_FLOAT_EQ(s.m_Classes.GetSpawnCameraLookAt().y, -1717.149f);
             EXPECT_FLOAT_EQ(s.m_Classes.GetSpawnPlayerPosition().z, 63.102f);
             // The full table size is passed as the bound, so slots beyond the default 50 players
             // are looked at as well.
             for (int slot = 0; slot < kMaxConnectionSlots; slot++) {
                 EXPECT_EQ(s.m_JoinTable.GetState(slot, kMaxConnectionSlots), 0);
                 EXPECT_EQ(s.m_JoinTable.GetDeadline(slot), 0u);
             }
         }},
        {"PortKeyIgnoresCase",
         {},
         "PORT {PORT2}\n",
         {},
         [](const CServer& s, int, int port2) {
             EXPECT_EQ(s.GetSettings().m_nPort, port2);
             // Only the -port option fills the override; a port line in the config leaves it at 0.
             EXPECT_EQ(s.GetSettings().m_nPortOverride, 0);
         }},
        {"PortOptionIsCaseSensitive",
         {"-PORT", "{PORT}"},
         "port {PORT2}\n",
         {},
         [](const CServer& s, int, int port2) { EXPECT_EQ(s.GetSettings().m_nPort, port2); }},
        {"PortOptionWinsOverPortLine",
         {"-port", "{PORT}"},
         "port {PORT2}\n",
         {},
         [](const CServer& s, int port, int) {
             // The command line is read before server.cfg, so the port line would replace the
             // value if the option left no trace. The nonzero override is that trace.
             EXPECT_EQ(s.GetSettings().m_nPort, port);
             EXPECT_EQ(s.GetSettings().m_nPortOverride, port);
         }},
        // -port 0 sets no override, so the line applies; 0 is no port, hence the warning.
        {"PortOptionZeroLeavesPortLine",
         {"-port", "0"},
         "port {PORT2}\n",
         {"-port"},
         [](const CServer& s, int, int port2) {
             EXPECT_EQ(s.GetSettings().m_nPort, port2);
             // Zero doubles as "no override", which is why an option value of 0 cannot hold off
             // the config line.
             EXPECT_EQ(s.GetSettings().m_nPortOverride, 0);
         }},
        // A bad -port printed the config file's warning ("... in config ..."),
        // which sent an admin to look in server.cfg.
        {"PortOptionOutOfRangeKeepsPrevious",
         {"-port", "70000"},
         "port {PORT2}\n",
         {"-port"},
         [](const CServer& s, int, int port2) {
             EXPECT_EQ(s.GetSettings().m_nPort, port2);
             // 70000 is refused as a whole. Cut to 16 bits it would have become 4464 and counted
             // as a valid override.
             EXPECT_EQ(s.GetSettings().m_nPortOverride, 0);
         }},
        {"PortLineOutOfRangeKeepsPrevious",
         {},
         "port {PORT2}\nport 0\nport 65536\nport -5\nport\nport abc\n",
         {"port", "port", "port", "port", "port"},
         [](const CServer& s, int, int port2) { EXPECT_EQ(s.GetSettings().m_nPort, port2); }},
        {"MaxPlayersOptionCapsLine",
         {"-maxplayers", "10"},
         "maxplayers 40\n",
         {},
         [](const CServer& s, int, int) {
             // The option lowers the limit to 10, and the 40 from the config is then cut to it
             // without a warning.
             EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 10);
             EXPECT_EQ(s.GetSettings().m_nMaxPlayersLimit, 10);
         }},
        {"MaxPlayersOptionAboveDefault",
         {"-maxplayers", "80"},
         "",
         {},
         [](const CServer& s, int, int) {
             // The option sets only the limit, so a value above the default does not raise the
             // count: it stays 50 until a line or SetMaxPlayers asks for more.
             EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 50);
             EXPECT_EQ(s.GetSettings().m_nMaxPlayersLimit, 80);
         }},
        {"MaxPlayersOptionCapsDefault",
         {"-maxplayers", "20"},
         "",
         {},
         [](const CServer& s, int, int) { EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 20); }},
        {"MaxPlayersLineZeroBecomesOne",
         {},
         "maxplayers 0\n",
         {},
         [](const CServer& s, int, int) { EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 1); }},
        {"MaxPlayersLineAboveLimit",
         {},
         "maxplayers 500\n",
         {},
         [](const CServer& s, int, int) { EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 100); }},
        {"MaxPlayersOptionAbove100",
         {"-maxplayers", "500"},
         "maxplayers 90\n",
         {},
         [](const CServer& s, int, int) {
             // The option itself is capped at 100, silently; the 90 from the config fits under
             // that and is kept.
             EXPECT_EQ(s.GetSettings().m_nMaxPlayersLimit, 100);
             EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 90);
         }},
        {"MaxPlayersOptionNotANumber",
         {"-maxplayers", "abc"},
         "maxplayers 100\n",
         {},
         [](const CServer& s, int, int) {
             // A value that is no number leaves the limit at 100. Unlike -port, this option gives
             // no warning, as the empty list above demands.
             EXPECT_EQ(s.GetSettings().m_nMaxPlayersLimit, 100);
             EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 100);
         }},
        {"MaxPlayersLineNotANumberStillClamped",
         {"-maxplayers", "30"},
         "maxplayers many\n",
         {"maxplayers"},
         [](const CServer& s, int, int) { EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 30); }},
        {"AnticheatLineWithoutValueTurnsChecksOff",
         {},
         "anticheat\n",
         {"anticheat"},
         [](const CServer& s, int, int) { EXPECT_EQ(s.GetSettings().m_bAnticheatOff, 1); }},
        {"AnticheatLineNotANumberTurnsChecksOff",
         {},
         "anticheat yes\n",
         {"anticheat"},
         [](const CServer& s, int, int) { EXPECT_EQ(s.GetSettings().m_bAnticheatOff, 1); }},
        {"AnticheatLineZeroAndOne",
         {},
         "anticheat 0\nanticheat 1\n",
         {},
         [](const CServer& s, int, int) { EXPECT_EQ(s.GetSettings().m_bAnticheatOff, 0); }},
        {"NoAnticheatOptionWinsOverLine",
         {"-noanticheat"},
         "anticheat 1\nanticheat x\n",
         {},
         [](const CServer& s, int, int) {
             // The field is inverted: "anticheat 1" alone would set it to 0. After the option
             // neither line has an effect, and the unparsable "x" does not even warn.
             EXPECT_EQ(s.GetSettings().m_bAnticheatOff, 1);
             EXPECT_EQ(s.GetSettings().m_bNoAnticheatGiven, 1);
         }},
        {"PasswordLineWithoutValueKeepsPassword",
         {},
         "password secret\npassword   \n",
         {"password"},
         [](const CServer& s, int, int) {
             // A value made only of spaces counts as missing, so the second line warns and leaves
             // the first password in place.
             EXPECT_STREQ(s.GetSettings().m_szPassword, "secret");
             EXPECT_TRUE(s.HasPassword());
         }},
        {"ServerNameKeepsInnerAndTrailingSpaces",
         {},
         "servername   My  Server  \n",
         {},
         [](const CServer& s, int, int) {
             // The three spaces between key and value are skipped; everything after the first
             // character of the value is kept up to the line break.
             EXPECT_STREQ(s.GetSettings().m_szServerName, "My  Server  ");
         }},
        {"AppendNameCutsLongName",
         {"-appendname", "XY"},
         "servername " + Repeat('n', 127) + "\n",
         {},
         [](const CServer& s, int, int) {
             EXPECT_EQ(strlen(s.GetSettings().m_szServerName), 127u);
             // A name holds at most 127 characters. The configured name gives way, not the suffix:
             // 125 + 2 = 127.
             EXPECT_EQ(std::string(s.GetSettings().m_szServerName), Repeat('n', 125) + "XY");
         }},
        {"AppendNameOnceAfterConfiguredName",
         {"-appendname", " [EU]"},
         "servername Cfg\n",
         {},
         [](const CServer& s, int, int) {
             // The suffix has to wait until server.cfg is read. Added while the command line is
             // parsed, it would end up on the default name and be lost when the servername line
             // replaces that.
             EXPECT_STREQ(s.GetSettings().m_szServerName, "Cfg [EU]");
         }},
        {"AppendNameValueIsAlsoAnOption",
         {"-appendname", "-noanticheat"},
         "",
         {},
         [](const CServer& s, int, int) {
             // The argument after -appendname is used as its value but not skipped, so it is
             // looked at again as an option. One "-noanticheat" therefore both extends the name
             // and turns the checks off.
             EXPECT_STREQ(s.GetSettings().m_szServerName, "ZORV Server-noanticheat");
             EXPECT_EQ(s.GetSettings().m_bAppendNameGiven, 1);
             EXPECT_EQ(s.GetSettings().m_bAnticheatOff, 1);
         }},
        {"BindIpLastIsIgnored",
         {"-bindip"},
         "bindhost 127.0.0.1\n",
         {},
         [](const CServer& s, int, int) {
             // An option in last place has no value to take. It is dropped without a warning and
             // its flag stays 0, so the bindhost line still applies.
             EXPECT_STREQ(s.GetSettings().m_szBindHost, "127.0.0.1");
             EXPECT_EQ(s.GetSettings().m_bBindIpGiven, 0);
         }},
        {"BindIpWinsOverBindHost",
         {"-bindip", "127.0.0.1"},
         "bindhost 0.0.0.0\n",
         {},
         [](const CServer& s, int, int) {
             EXPECT_STREQ(s.GetSettings().m_szBindHost, "127.0.0.1");
             EXPECT_STREQ(s.GetSettings().m_szBindIp, "127.0.0.1");
             EXPECT_EQ(s.GetSettings().m_bBindIpGiven, 1);
         }},
        {"RunAsRootRecorded",
         {"-allow-server-runas-root"},
         "",
         {},
         [](const CServer& s, int, int) { EXPECT_EQ(s.GetSettings().m_bRunAsRootAllowed, 1); }},
        {"TextValuesCutToTheirWidth",
         {},
         "version 04rel002-extended\nmapname " + Repeat('m', 100) + "\nplugins " +
             Repeat('p', 300) + "\n",
         {},
         [](const CServer& s, int, int) {
             // Over-long values are cut silently, each to its own width: 11 characters for the
             // version, 63 for the map name and 255 for the plugins.
             EXPECT_STREQ(s.GetSettings().m_szVersion, "04rel002-ex");
             EXPECT_EQ(std::string(s.GetSettings().m_szMapName), Repeat('m', 63));
             EXPECT_EQ(std::string(s.GetSettings().m_szPlugins), Repeat('p', 255));
         }},
        {"EveryTextKeyWithoutValueWarns",
         {},
         "servername\nmapname\ngamemode \npassword\nplugins\nbindhost\nadminpass\nversion\n"
         "maxplayers\n",
         {"servername", "mapname", "gamemode", "password", "plugins", "bindhost", "adminpass",
          "version", "maxplayers"},
         [](const CServer& s, int, int) {
             // A key without a value warns and leaves the setting as it was; it does not empty it.
             // The space after "gamemode" makes no difference.
             EXPECT_STREQ(s.GetSettings().m_szServerName, "ZORV Server");
             EXPECT_STREQ(s.GetSettings().m_szVersion, "04rel002");
             // Stays at the default; a missing value read as 0 would have been raised to 1.
             EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 50);
         }},
        {"OtherLinesAreIgnored",
         {},
         "\n   \n# port 1\n// mapname X\nhostname foo\nmap Other\n",
         {},
         [](const CServer& s, int, int) { EXPECT_STREQ(s.GetSettings().m_szMapName, "Palmara"); }},
        {"EveryLineIsReadToTheEnd",
         {},
         "gamemode Race\nadminpass  s3cret\nplugins a b c\nmapname Town",
         {},
         [](const CServer& s, int, int) {
             EXPECT_STREQ(s.GetSettings().m_szGameMode, "Race");
             EXPECT_STREQ(s.GetSettings().m_szAdminPassword, "s3cret");
             // The value is the whole rest of the line, so a list separated by spaces arrives in
             // one piece.
             EXPECT_STREQ(s.GetSettings().m_szPlugins, "a b c");
             // The last line has no line break and must still be applied.
             EXPECT_STREQ(s.GetSettings().m_szMapName, "Town");
         }},
        {"WindowsLineBreaks",
         {},
         "servername Win\r\nmaxplayers 12\r\n",
         {},
         [](const CServer& s, int, int) {
             // The carriage return must go along with the line feed, or it would become the last
             // character of the name.
             EXPECT_STREQ(s.GetSettings().m_szServerName, "Win");
             EXPECT_EQ(s.GetSettings().m_nMaxPlayers, 12);
         }},
        // A line of 511 characters is whole; the reader must not take its line
        // break for an empty line or warn about it.
        {"LineOf511CharactersIsWhole",
         {},
         "gamemode " + Repeat('g', 502) + "\nmapname Town\n",
         {},
         [](const CServer& s, int, int) {
             // The key and its space take 9 characters, and 9 + 502 = 511. The value is then cut
             // to 63 without a warning.
             EXPECT_EQ(std::string(s.GetSettings().m_szGameMode), Repeat('g', 63));
             EXPECT_STREQ(s.GetSettings().m_szMapName, "Town");
         }},
        // The tail past 511 characters of an over-long line used to be read as
        // a line of its own, so text inside a value could set another key.
        {"OverlongLineTailIsNotParsedAsALine",
         {},
         "gamemode " + Repeat('g', 502) + "mapname Evil\nversion 1.0\n",
         {"gamemode"},
         [](const CServer& s, int, int) {
             // The first 511 characters are still used, so the game mode is set, but the length of
             // the line earns a warning for its key.
             EXPECT_EQ(std::string(s.GetSettings().m_szGameMode), Repeat('g', 63));
             EXPECT_STREQ(s.GetSettings().m_szMapName, "Palmara");
             // Reading picks up again at the next real line break, so the line after the over-long
             // one counts as usual.
             EXPECT_STREQ(s.GetSettings().m_szVersion, "1.0");
         }},
        // A zero byte ends a line's text, not the line: the reader once took
        // it for the end of what it had read, and the tail of an over-long
        // line after it became a line of its own.
        {"ZeroByteInAnOverlongLineStartsNoLine",
         {},
         std::string("gamemode abc") + '\0' + Repeat('y', 499) + "mapname Evil\nversion 1.0\n",
         {"gamemode"},
         [](const CServer& s, int, int) {
             // 12 characters, the zero byte and 499 more make 512 bytes before "mapname Evil". The
             // line is thus over-long and warns, although its text ends after "abc".
             EXPECT_STREQ(s.GetSettings().m_szGameMode, "abc");
             EXPECT_STREQ(s.GetSettings().m_szMapName, "Palmara");
             EXPECT_STREQ(s.GetSettings().m_szVersion, "1.0");
         }},
    };
    return cases;
}

}  // namespace

// Every case gets a fresh fixture, so no folder, server.cfg, log or server carries over to the
// next one.
TEST(Settings, PrecedenceAndWarnings) {
    for (const SettingsCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        ServerFixture fixture;
        int port = FindFreeUdpPort();
        int port2 = FindFreeUdpPort();
        if (!c.config.empty()) {
            // Has to be written before Construct, because the server reads server.cfg from the
            // working folder while it is being constructed.
            fixture.WriteFile("server.cfg", Substitute(c.config, port, port2));
        }
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(Substitute(arg, port, port2));
        }
        // When the case mentions a port, the fixture adds none: its -port would win over the port
        // line under test.
        CServer* server = fixture.Construct(args, !MentionsPort(c));
        // Comparing whole lists checks order and repetition too, and an unexpected warning fails a
        // case that lists none.
        EXPECT_EQ(WarningKeys(fixture.LogText()), c.warnings);
        c.check(*server, port, port2);
    }
}

TEST(Settings, MissingConfigFileKeepsDefaultsSilently) {
    ServerFixture fixture;
    CServer* server = fixture.Construct({"-maxplayers", "7"});
    // Drops what construction printed, so that an empty log afterwards means LoadConfig itself
    // said nothing.
    fixture.ClearLog();
    server->LoadConfig("no-such-file.cfg");
    EXPECT_EQ(server->GetSettings().m_nMaxPlayers, 7);
    EXPECT_EQ(fixture.LogText(), "");
}

TEST(Settings, GettersCopyBoundedAndTerminated) {
    ServerFixture fixture;
    CServer* server = fixture.Construct({});
    char buf[6];
    // The filler makes a missing terminator or an unwanted write visible.
    memset(buf, 'x', sizeof(buf));
    server->GetServerName(buf, sizeof(buf));
    // Six bytes hold five characters and the terminator, hence "ZORV " with its space.
    EXPECT_STREQ(buf, "ZORV ");
    server->GetMapName(buf, 1);
    // With room for one byte only the terminator fits.
    EXPECT_EQ(buf[0], '\0');
    memset(buf, 'x', sizeof(buf));
    server->GetGameMode(buf, 0);
    server->GetGameMode(nullptr, 6);
    EXPECT_EQ(buf[0], 'x');
    // A negative size must count as no room at all; taken as unsigned it would be a huge one.
    // Sizes of 0 and a null buffer are likewise left alone.
    server->GetGameMode(buf, -1);
    EXPECT_EQ(buf[0], 'x');
}

TEST(Settings, SettersBoundTheirValues) {
    ServerFixture fixture;
    CServer* server = fixture.Construct({"-maxplayers", "40", "-appendname", "!"});
    server->SetMaxPlayers(0);
    // The setter keeps to the same range as the config line: at least 1, at most the limit of 40
    // given by the option.
    EXPECT_EQ(server->GetMaxPlayers(), 1);
    server->SetMaxPlayers(41);
    EXPECT_EQ(server->GetMaxPlayers(), 40);
    server->SetServerName(std::string(200, 'a').c_str());
    // The setter applies the -appendname suffix again and shortens the name for it: 126 + 1 = 127.
    EXPECT_EQ(std::string(server->GetSettings().m_szServerName), std::string(126, 'a') + "!");
    server->SetPassword(std::string(100, 'p').c_str());
    EXPECT_EQ(strlen(server->GetSettings().m_szPassword), 63u);
    server->SetVersion("0123456789abcdef");
    // Eleven characters remain, the same width as for the version line in the config.
    EXPECT_STREQ(server->GetVersion(), "0123456789a");
    server->SetAdminPassword("");
    EXPECT_STREQ(server->GetSettings().m_szAdminPassword, "");
}

TEST(Settings, BindIpValueCutTo63Characters) {
    ServerFixture fixture;
    CServer* server = fixture.Construct({});
    // Parsed on a server already constructed, so the network never binds the long address.
    std::string longAddress(100, '1');
    std::vector<std::string> args = {"zorv-server", "-bindip", longAddress};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away before
    // ParseCommandLine returns.
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    // The first argument takes the place of the program name, so -bindip is the first one that
    // counts.
    server->ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(std::string(server->GetSettings().m_szBindIp), std::string(63, '1'));
    EXPECT_EQ(std::string(server->GetSettings().m_szBindHost), std::string(63, '1'));
    EXPECT_EQ(server->GetSettings().m_bBindIpGiven, 1);
}
