// The example plugin of examples/ in the real server binary: it loads,
// hears the server start, greets a joining player and sees it leave. Also
// in the 32-bit build, where it is compiled against the binary layout.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/bot/bot.h"
#include "tests/e2e/server_process.h"

namespace {

constexpr int kTimeoutMs = 15000;
constexpr int kClientMessage = 202;

std::string ReadBinary(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Chat lines come as message 202; the server's own connect announcement is
// one of them, so the greeting is looked for among all.
bool WaitForChatLine(Bot& bot, const std::string& text) {
    for (int waited = 0; waited < kTimeoutMs; waited += 50) {
        for (const BotMessage& message : bot.All(kClientMessage)) {
            if (std::string(message.payload.begin(), message.payload.end()).find(text) !=
                std::string::npos) {
                return true;
            }
        }
        bot.Pump(50);
    }
    return false;
}

TEST(ExamplePluginE2E, LoadsGreetsAJoiningPlayerAndLogsItsLeaving) {
    ServerProcess server;
    int port = ServerProcess::FindFreeUdpPort();
    ASSERT_TRUE(server.WriteFile("plugins/welcome.dll", ReadBinary(ZORV_WELCOME_PLUGIN)));
    ASSERT_TRUE(server.WriteFile("server.cfg", "plugins welcome\nservername Example Test\n"));
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    ASSERT_TRUE(server.WaitForOutput(
        "[welcome] ready: 'Example Test' on port " + std::to_string(port), kTimeoutMs))
        << server.Output();

    Bot bot;
    ASSERT_TRUE(bot.Connect(port));
    bot.Join("Visitor");
    EXPECT_TRUE(WaitForChatLine(bot, "Welcome, player 0!"));
    ASSERT_TRUE(server.WaitForOutput("[welcome] greeted player 0", kTimeoutMs)) << server.Output();

    bot.Disconnect();
    ASSERT_TRUE(server.WaitForOutput("[welcome] player 0 left (quit)", kTimeoutMs))
        << server.Output();
    server.SendSignal(SIGINT);
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 0);

    std::string log = server.ReadLog();
    for (const char* line :
         {"Loaded plugin: welcome\n", "[welcome] loaded as plugin 0 for server version 66215\n",
          "[welcome] greeted player 0\n", "[welcome] goodbye\n"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " in:\n" << log;
    }
}

}  // namespace
