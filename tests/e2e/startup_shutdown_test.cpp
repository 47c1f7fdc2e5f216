// The real server starts with its banner, writes its log, and ends cleanly on
// every console event.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/server_process.h"

namespace {

// Upper bound for each single wait, not a delay: a wait ends as soon as its text or the exit
// arrives, so a generous value only slows a failing run.
constexpr int kTimeoutMs = 10000;

// Compared with rfind(kBanner, 0) == 0, which can match at position 0 alone, so the banner must be
// the very first bytes of the console or the log.
const std::string kBanner =
    "\n Zorv Server\n"
    " -------------------------------\n";

// Builds the exact block printed at start-up; port 7000 with 50 players ends in " Port: 7000\n Max
// players: 50\n\n". Waiting for all of it, closing blank line included, means that later checks
// never see half a block.
std::string StartedLines(int port, int maxPlayers) {
    return "** Started ZORV 0.4 Server **\n Port: " + std::to_string(port) +
           "\n Max players: " + std::to_string(maxPlayers) + "\n\n";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class ConsoleEventTest : public testing::TestWithParam<int> {};

}  // namespace

// Waits for the started lines before it sends the signal, so the signal meets a server that has
// finished starting rather than one still setting up.
TEST_P(ConsoleEventTest, EndsWithShutdownLineAndExitCodeZero) {
    ServerProcess server;
    int port = ServerProcess::FindFreeUdpPort();
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    ASSERT_TRUE(server.WaitForOutput(StartedLines(port, 50), kTimeoutMs)) << server.Output();
    EXPECT_EQ(server.Output().rfind(kBanner, 0), 0u) << server.Output();

    ASSERT_TRUE(server.SendSignal(GetParam()));
    // An exit code of 0 also shows that the signal was handled: left to its default action, each
    // of the four signals would end the process and give 128 + n, for example 130 for SIGINT.
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 0);
    std::string output = server.Output();
    // The two texts are joined before the search, so the shutdown line must follow the started
    // block directly; anything printed between them fails the test.
    EXPECT_TRUE(Contains(output, StartedLines(port, 50) + "** Shutting down server **\n"))
        << output;

    // The log holds the banner and none of the console-only lines.
    std::string log = server.ReadLog();
    EXPECT_EQ(log.rfind(kBanner, 0), 0u) << log;
    EXPECT_FALSE(Contains(log, "** Started")) << log;
    EXPECT_FALSE(Contains(log, " Port: ")) << log;
    EXPECT_FALSE(Contains(log, "Shutting down")) << log;
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleEventTest,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                             // The returned text becomes part of the test's name, so it must be
                             // unique and made of letters, digits or underscores. A fifth signal
                             // needs its own case, since it would otherwise share "Quit" with
                             // SIGQUIT.
                             switch (info.param) {
                                 case SIGINT:
                                     return std::string("Interrupt");
                                 case SIGTERM:
                                     return std::string("Terminate");
                                 case SIGHUP:
                                     return std::string("HangUp");
                                 default:
                                     return std::string("Quit");
                             }
                         });

TEST(Startup, ConfigWarningsReachConsoleAndLog) {
    ServerProcess server;
    int port = ServerProcess::FindFreeUdpPort();
    // The second port line is out of range (above 65535) and password lacks its value. The started
    // lines must still show the first port, so a rejected line leaves the earlier setting alone.
    // The valid maxplayers line between them prints nothing, which is why the two warnings are
    // expected back to back.
    ASSERT_TRUE(server.WriteFile(
        "server.cfg", "port " + std::to_string(port) + "\nport 99999\nmaxplayers 12\npassword\n"));
    ASSERT_TRUE(server.Start({}));
    ASSERT_TRUE(server.WaitForOutput(StartedLines(port, 12), kTimeoutMs)) << server.Output();
    const std::string warnings =
        "Warning: parameters for 'port' in config were not as expected\n\n"
        "Warning: parameters for 'password' in config were not as expected\n\n";
    EXPECT_TRUE(Contains(server.Output(), warnings)) << server.Output();
    // Already in the file while the server runs.
    EXPECT_TRUE(Contains(server.ReadLog(), warnings)) << server.ReadLog();
    ASSERT_TRUE(server.SendSignal(SIGTERM));
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 0);
}

TEST(Startup, LogIsAppended) {
    ServerProcess server;
    // Written before Start, so the server finds a log that already has content.
    ASSERT_TRUE(server.WriteFile("server_log.txt", "line of an earlier run\n"));
    int port = ServerProcess::FindFreeUdpPort();
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    ASSERT_TRUE(server.WaitForOutput(StartedLines(port, 50), kTimeoutMs)) << server.Output();
    ASSERT_TRUE(server.SendSignal(SIGINT));
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 0);
    // The old line must come first with the banner right behind it: truncating the file would lose
    // the line, and writing from its beginning would overwrite it.
    EXPECT_EQ(server.ReadLog().rfind("line of an earlier run\n" + kBanner, 0), 0u)
        << server.ReadLog();
}

// The log was flushed only when its buffer filled or at a clean exit, so a
// killed server lost every line it had printed.
TEST(Startup, LogKeepsLinesWhenKilled) {
    ServerProcess server;
    int port = ServerProcess::FindFreeUdpPort();
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    ASSERT_TRUE(server.WaitForOutput(StartedLines(port, 50), kTimeoutMs)) << server.Output();
    // SIGKILL cannot be caught, so no shutdown code of the server runs and the log holds just what
    // had reached the file by then. The expected code is 128 + 9 = 137.
    ASSERT_TRUE(server.SendSignal(SIGKILL));
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 128 + SIGKILL);
    EXPECT_EQ(server.ReadLog().rfind(kBanner, 0), 0u) << server.ReadLog();
}

TEST(Startup, RunsWithoutLogFile) {
    ServerProcess server;
    // A folder in the log's place cannot be opened for appending.
    ASSERT_TRUE(server.MakeFolder("server_log.txt"));
    int port = ServerProcess::FindFreeUdpPort();
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    ASSERT_TRUE(server.WaitForOutput(StartedLines(port, 50), kTimeoutMs)) << server.Output();
    // The failure message comes before the banner on the console, and the server goes on to start
    // and shut down normally without its log.
    EXPECT_EQ(server.Output().rfind("Failed to open server_log.txt in append mode.\n" + kBanner, 0),
              0u)
        << server.Output();
    ASSERT_TRUE(server.SendSignal(SIGINT));
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 0);
}

TEST(Startup, SampleConfigStartsWithoutWarnings) {
    std::ifstream sample(ZORV_SAMPLE_CONFIG);
    std::stringstream text;
    text << sample.rdbuf();
    // A sample file that cannot be opened yields an empty text; without this check the test would
    // pass on an empty config.
    ASSERT_FALSE(text.str().empty());
    ServerProcess server;
    ASSERT_TRUE(server.WriteFile("server.cfg", text.str()));
    int port = ServerProcess::FindFreeUdpPort();
    // The port is given as an argument so that the test does not depend on a fixed port being
    // free; should the sample name one too, the argument has to win for the started lines to
    // match.
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    ASSERT_TRUE(server.WaitForOutput(StartedLines(port, 50), kTimeoutMs)) << server.Output();
    ASSERT_TRUE(server.SendSignal(SIGINT));
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 0);
    // Looked up after the exit, so that warnings printed at any point of the run count.
    EXPECT_FALSE(Contains(server.Output(), "Warning")) << server.Output();
    EXPECT_EQ(server.ReadLog().rfind(kBanner, 0), 0u) << server.ReadLog();
    EXPECT_FALSE(Contains(server.ReadLog(), "Warning")) << server.ReadLog();
}
