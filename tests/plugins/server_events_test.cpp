// Events that the server object raises itself, with the millisecond tick
// driven by the test: the performance report and the frame event.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ticks.h"
#include "server/core/server.h"
#include "server/plugins/plugin_calls.h"
#include "shared/server_file_list.h"
#include "tests/core/new_server.h"
#include "tests/plugins/plugin_folder.h"

namespace {

uint32_t g_nFakeTick = 0;
uint32_t FakeTick() {
    return g_nFakeTick;
}

// A server object built as main builds it, with the hook plugin listed.
class ServerEventsTest : public testing::Test {
protected:
    void SetUp() override {
        PlatformSetTickSourceForTest(FakeTick);
        m_Folder.Install(ZORV_HOOK_PLUGIN, "perf");
        m_Folder.WriteFile("server.cfg", "plugins perf\n");
    }
    void TearDown() override {
        delete g_pTestServer;
        SetTestServer(nullptr);
        PlatformSetTickSourceForTest(nullptr);
    }
    void Construct() {
        SetTestServer(NewServer(FreePortArgs(), &m_Folder.Manager()));
        g_HookCalls.clear();
    }
    // One frame at the given tick; answers the reports it raised.
    std::vector<HookCall> FrameAt(uint32_t tick) {
        g_nFakeTick = tick;
        g_HookCalls.clear();
        g_pTestServer->Process();
        return CallsOf(41);
    }

    PluginFolder m_Folder;
};

TEST_F(ServerEventsTest, PerformanceReportEvery30SecondsWithEightSectionsAcrossTheWrap) {
    // The report window opens 10 s before the 32-bit tick wraps.
    const uint32_t start = 0xFFFFFFFFu - 10000;
    g_nFakeTick = start;
    std::vector<std::string> names;
    g_HookHandler = [&names](const HookCall& call) {
        if (call.event == 41) {
            const char* const* list = reinterpret_cast<const char* const*>(call.b);
            for (intptr_t i = 0; i < call.a; i++) {
                names.push_back(list[i]);
            }
        }
        return 1;
    };
    Construct();
    EXPECT_TRUE(FrameAt(start + 15000).empty());
    EXPECT_TRUE(FrameAt(start + 30000).empty());  // more than 30 s must have passed
    auto reports = FrameAt(start + 30001);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].a, 8);
    EXPECT_EQ(names, (std::vector<std::string>{"Streaming", "Vehicle proximity checks",
                                               "Processing players", "Processing vehicles",
                                               "Processing pickups", "Processing objects",
                                               "Packet processing", "Plugin frame event"}));
    // The next window starts at the report.
    EXPECT_TRUE(FrameAt(start + 60001).empty());
    EXPECT_EQ(FrameAt(start + 60002).size(), 1u);
}

TEST_F(ServerEventsTest, FrameEventReachesThePluginsEveryFrame) {
    g_nFakeTick = 1000;
    Construct();
    for (uint32_t frame = 1; frame <= 3; frame++) {
        FrameAt(1000 + frame * 5);
        ASSERT_EQ(CallsOf(3).size(), 1u) << "frame " << frame;
    }
}

// A player name or chat text that reached a log or chat line as its format
// would have read "%n" as a write through a stray pointer.
TEST(ServerLines, TextFromOutsideIsNeverReadAsAFormat) {
    PluginFolder folder;
    CallLogMessage("Player '%s' ID %d connected.", "%s%n%x", 3);
    CallSendClientMessage(&folder.Manager(), -1, 0xB0B0B0FF, "*> %s connected. <*", "%s%n%x");
    CurrentSlots()->LogMessage("%s", "%s%n%x 100%");
    std::string log = folder.Log();
    EXPECT_NE(log.find("Player '%s%n%x' ID 3 connected.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("%s%n%x 100%\n"), std::string::npos) << log;
}

TEST(ServerLines, LongFormattedTextIsCutAndTheLogLineAt511) {
    PluginFolder folder;
    std::string text(5000, 'x');
    EXPECT_EQ(CurrentSlots()->LogMessage("%s", text.c_str()), 1);
    std::string log = folder.Log();
    EXPECT_EQ(log, std::string(511, 'x') + "\n");
}

}  // namespace
