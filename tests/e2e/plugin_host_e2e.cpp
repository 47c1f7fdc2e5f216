// The plugin host in the real server binary: test plugins built as shared
// libraries are loaded from the working folder's "plugins" folder and report
// what they receive to files that the tests read afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/bot/bot.h"
#include "tests/bot/text_count.h"
#include "tests/e2e/plugin_server.h"
#include "tests/e2e/server_process.h"

namespace {

constexpr int kTimeoutMs = PluginServer::kTimeoutMs;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

const std::pair<std::string, std::string> Recorder(const std::string& name) {
    return {name, ZORV_RECORDER_PLUGIN};
}

TEST(PluginHostE2E, PluginsLoadInListOrderAndHearEveryEventUntilShutdown) {
    PluginServer server({Recorder("first"),
                         {"zero", ZORV_ZERO_ENTRY_PLUGIN},
                         {"noentry", ZORV_NO_ENTRY_PLUGIN},
                         {"absent", ""},
                         Recorder("second")});
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.WaitStarted()) << server.m_server.Output();
    // Frames come between the initialise and the shutdown events.
    ASSERT_TRUE(server.WaitForEvents("second 3 ")) << server.Events();
    EXPECT_EQ(server.Stop(), 0);

    std::vector<std::string> events = Lines(server.Events());
    ASSERT_GE(events.size(), 6u) << server.Events();
    EXPECT_EQ(events[0], "first entry 0");
    EXPECT_EQ(events[1], "second entry 1");  // the refused and broken ones took no id
    EXPECT_EQ(events[2], "first 1");
    EXPECT_EQ(events[3], "second 1");
    EXPECT_EQ(events[events.size() - 2], "first 2");
    EXPECT_EQ(events.back(), "second 2");
    EXPECT_FALSE(Contains(server.Events(), " 24")) << "entry 24 is never called";

    std::string output = server.m_server.Output();
    std::string log = server.m_server.ReadLog();
    EXPECT_TRUE(
        Contains(output, "Plugin error >> ZorvPluginInit in 'plugins/zero.dll' returned 0."))
        << output;
    EXPECT_TRUE(
        Contains(output, "Plugin error >> GetProcAddress() 'plugins/noentry.dll' failed: Code 127"))
        << output;
    EXPECT_TRUE(
        Contains(output, "Plugin error >> LoadLibrary() 'plugins/absent.dll' failed: Code 126"))
        << output;
    EXPECT_FALSE(Contains(log, "Plugin error")) << log;
    for (const char* name : {"first", "second"}) {
        EXPECT_TRUE(Contains(log, std::string("Loaded plugin: ") + name)) << log;
    }
    for (const char* name : {"zero", "noentry", "absent"}) {
        EXPECT_TRUE(Contains(log, std::string("Failed to load plugin: ") + name)) << log;
        EXPECT_TRUE(Contains(output, std::string("Failed to load plugin: ") + name)) << output;
    }
}

TEST(PluginHostE2E, RefusedInitialiseEndsTheServerWithExitCodeOne) {
    PluginServer server(
        {Recorder("before"), {"refuser", ZORV_REFUSE_INIT_PLUGIN}, Recorder("after")});
    ASSERT_TRUE(server.Start());
    EXPECT_EQ(server.m_server.WaitForExit(kTimeoutMs), 1);
    const std::string line = "One or more plugins failed to initialise, quitting.";
    EXPECT_TRUE(Contains(server.m_server.Output(), line)) << server.m_server.Output();
    EXPECT_TRUE(Contains(server.m_server.ReadLog(), line)) << server.m_server.ReadLog();
    std::string events = server.Events();
    EXPECT_TRUE(Contains(events, "before 1\n")) << events;
    EXPECT_FALSE(Contains(events, "after 1\n")) << "the first refusal stops the event";
    for (const std::string& line : Lines(events)) {
        EXPECT_NE(line.substr(line.find(' ')), " 2") << "no shutdown event after a refusal";
    }
}

TEST(PluginHostE2E, LongNamesAndTheFiftyPluginLimit) {
    const std::string forty = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    std::vector<std::pair<std::string, std::string>> plugins = {Recorder(forty.substr(0, 31))};
    PluginServer server(plugins);
    // The list names the 40-character form, then one plugin 50 times more.
    std::string list = forty;
    for (int i = 0; i < 50; i++) {
        list += " r";
    }
    server.m_server.WriteFile("plugins/r.dll", ReadBinary(ZORV_RECORDER_PLUGIN));
    server.m_server.WriteFile("server.cfg", "plugins " + list + "\n");
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.WaitStarted()) << server.m_server.Output();
    EXPECT_EQ(server.Stop(), 0);
    std::string log = server.m_server.ReadLog();
    EXPECT_TRUE(Contains(log, "Loaded plugin: " + forty.substr(0, 31))) << log;
    EXPECT_EQ(CountOf(log, "Loaded plugin: r\n"), 49u);
    EXPECT_EQ(CountOf(log, "Failed to load plugin: r\n"), 1u);
    std::string events = server.Events();
    // The record keeps 30 characters of the name.
    EXPECT_TRUE(Contains(events, forty.substr(0, 30) + " entry 0\n")) << events;
    EXPECT_TRUE(Contains(events, "r entry 49\n")) << events;
    EXPECT_EQ(CountOf(events, "r 1\n"), 49u);
}

TEST(PluginHostE2E, ServerSlotsAnswerAsSpecifiedBeforeAndAfterTheServerExists) {
    PluginServer server({{"slots", ZORV_SLOTS_PLUGIN}},
                        "servername Slot Test\nmaxplayers 20\npassword secret\n");
    ASSERT_TRUE(server.Start());
    // The plugin shuts the server down itself once its checks have run.
    EXPECT_EQ(server.m_server.WaitForExit(kTimeoutMs), 0) << server.m_server.Output();
    std::string results = server.m_server.ReadFile("slots.txt");
    EXPECT_FALSE(Contains(results, "FAIL")) << results;
    EXPECT_TRUE(Contains(results, "entry done\n")) << results;
    EXPECT_TRUE(Contains(results, "init done\n")) << results;
    EXPECT_TRUE(Contains(results, "port " + std::to_string(server.m_port) + "\n")) << results;
    EXPECT_TRUE(Contains(results, "shutdown\n")) << results;
    // Formatted text reaches the log as it stands, percent signs included.
    std::string log = server.m_server.ReadLog();
    EXPECT_TRUE(Contains(log, "slots entry %s%n%x\n")) << log;
    EXPECT_TRUE(Contains(log, "slots init 100%\n")) << log;
}

// A refusal by one plugin refuses the join, and every plugin is still asked.
TEST(PluginHostE2E, OneRefusalAmongThreePluginsRefusesTheJoin) {
    PluginServer server({Recorder("first"), Recorder("deny"), Recorder("second")});
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.WaitStarted()) << server.m_server.Output();
    Bot bot;
    ASSERT_TRUE(bot.Connect(server.m_port));
    bot.Join("Refused");
    EXPECT_TRUE(bot.WaitFor(175, kTimeoutMs).has_value()) << "join rejection";
    ASSERT_TRUE(server.WaitForEvents("second 34 ")) << server.Events();
    EXPECT_EQ(server.Stop(), 0);
    std::string events = server.Events();
    EXPECT_TRUE(Contains(events, "first 34 Refused ")) << events;
    EXPECT_TRUE(Contains(events, "deny 34 Refused ")) << events;
    EXPECT_FALSE(Contains(events, " 4 0\n")) << "no connect event for a refused join";
}

// The shutdown event comes first; the server's destruction then removes the
// players, whose disconnect events follow it.
TEST(PluginHostE2E, ShutdownEventComesBeforeThePlayersAreRemoved) {
    PluginServer server({Recorder("rec")});
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.WaitStarted()) << server.m_server.Output();
    Bot bot;
    ASSERT_TRUE(bot.Connect(server.m_port));
    bot.Join("%s%n%x");
    ASSERT_TRUE(server.WaitForEvents("rec 4 0\n")) << server.Events();
    EXPECT_EQ(server.Stop(), 0);

    std::vector<std::string> events = Lines(server.Events());
    auto at = [&events](const std::string& line) {
        for (size_t i = 0; i < events.size(); i++) {
            if (events[i].rfind(line, 0) == 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    };
    int incoming = at("rec 34 ");
    int connect = at("rec 4 0");
    int shutdown = at("rec 2");
    int disconnect = at("rec 5 0 ");
    ASSERT_GE(incoming, 0) << server.Events();
    EXPECT_LT(incoming, connect);
    EXPECT_LT(connect, shutdown);
    EXPECT_LT(shutdown, disconnect) << server.Events();
    // The name reached the plugin as text, never as a format.
    EXPECT_NE(events[incoming].find("_s_n_x"), std::string::npos) << events[incoming];
}

// The 220 entries (model, field, field + 0.5) for fields first to last, as
// a client receives them: fields 12, 15 and 16 hold whole numbers, the
// others f32 bits.
Bytes ModelRuleBatch(uint16_t model, uint8_t first, uint8_t last) {
    Bytes out = {static_cast<uint8_t>(last - first + 1)};
    for (uint8_t field = first; field <= last; field++) {
        PutU16(&out, model);
        out.push_back(field);
        if (field == 12 || field == 15 || field == 16) {
            PutU32(&out, field);
        } else {
            PutF32(&out, field + 0.5f);
        }
    }
    return out;
}

// A game mode sets a weapon rule and 25 model rules as the server starts: a
// player who joins later receives the weapon rule, then the model rules as
// two batches, 20 and 5 entries in key order, before the connect line; the
// player already there is not sent them again.
TEST(PluginHostE2E, ModelRulesReachALaterJoinerAsTwoBatchesInItsWelcome) {
    PluginServer server({{"rules", ZORV_VEHICLE_RULES_PLUGIN}}, "");
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(server.WaitStarted()) << server.m_server.Output();
    Bot first;
    ASSERT_TRUE(first.Connect(server.m_port));
    first.Join("First");
    ASSERT_TRUE(first.WaitFor(202, kTimeoutMs).has_value());
    first.Collect(200);
    first.ClearMessages();

    Bot second;
    ASSERT_TRUE(second.Connect(server.m_port));
    second.Join("Second");
    ASSERT_TRUE(second.WaitFor(202, kTimeoutMs).has_value());
    second.Collect(200);
    std::vector<int> ids;
    for (const BotMessage& message : second.Messages()) {
        ids.push_back(message.id);
    }
    ASSERT_EQ(ids, (std::vector<int>{174, 193, 170, 171, 172, 152, 222, 220, 220, 202}));
    EXPECT_EQ(second.Messages()[6].payload, (Bytes{1, 22, 25, 0, 0, 0, 7}));
    EXPECT_EQ(second.Messages()[7].payload, ModelRuleBatch(130, 1, 20));
    EXPECT_EQ(second.Messages()[8].payload, ModelRuleBatch(236, 1, 5));

    first.Collect(200);
    EXPECT_EQ(first.Count(220), 0);
    EXPECT_EQ(first.Count(222), 0);
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_EQ(server.m_server.ReadFile("rules.txt"), "rules set\n");
}

}  // namespace
