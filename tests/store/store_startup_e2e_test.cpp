// The real server builds its store over "./store" at start-up and declares
// the custom weapons found in it, with its lines on the console and in the
// log, before the network starts.
#include <signal.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/server_process.h"

namespace {

constexpr int kTimeoutMs = 10000;
const char kStarted[] = "** Started ZORV 0.4 Server **";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(StoreStartup, WeaponsAndLeftOutFilesAreLoggedBeforeTheStart) {
    ServerProcess server;
    // The folders differ in case and are two separate ones on a case-sensitive file system. Both
    // file names carry w120 but differ in their s and l numbers, and the second file is the one
    // expected to be refused.
    ASSERT_TRUE(server.WriteFile("store/Weapons/W120_S1_L22_a.7z", "first"));
    ASSERT_TRUE(server.WriteFile("store/weapons/w120_s2_l23_b.7z", "second"));
    ASSERT_TRUE(server.WriteFile("outside.txt", "not for players"));
    // The link's target exists, so the expected refusal comes from it being a link, not from it
    // being broken.
    std::filesystem::create_symlink(server.Folder() + "/outside.txt",
                                    server.Folder() + "/store/link.txt");
    int port = ServerProcess::FindFreeUdpPort();
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    ASSERT_TRUE(server.WaitForOutput(kStarted, kTimeoutMs)) << server.Output();
    ASSERT_TRUE(server.SendSignal(SIGTERM));
    // Waiting for the exit before reading means the output and the log are compared after the
    // process has finished writing.
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 0);

    const std::string inUse =
        "[WEAPONS] Error loading 'weapons/w120_s2_l23_b.7z' as weapon - slot already in use.\n";
    const std::string link = "[STORE] Left out 'link.txt': symbolic links are not followed.\n";
    std::string output = server.Output();
    EXPECT_TRUE(Contains(output, inUse)) << output;
    EXPECT_TRUE(Contains(output, link)) << output;
    // A missing weapon line gives npos, the largest position, so this fails as well when the line
    // is absent.
    EXPECT_LT(output.find(inUse), output.find(kStarted)) << output;
    std::string log = server.ReadLog();
    EXPECT_TRUE(Contains(log, inUse)) << log;
    EXPECT_TRUE(Contains(log, link)) << log;
}

// Nothing is written into the server's folder here, and the server still has to start, stop with
// code 0 and log that there was nothing to load.
TEST(StoreStartup, NoStoreFolderMeansNoCustomWeapons) {
    ServerProcess server;
    int port = ServerProcess::FindFreeUdpPort();
    ASSERT_TRUE(server.Start({"-port", std::to_string(port)}));
    ASSERT_TRUE(server.WaitForOutput(kStarted, kTimeoutMs)) << server.Output();
    ASSERT_TRUE(server.SendSignal(SIGTERM));
    EXPECT_EQ(server.WaitForExit(kTimeoutMs), 0);
    EXPECT_TRUE(Contains(server.ReadLog(), "[WEAPONS] No custom weapons to load.\n"))
        << server.ReadLog();
}

}  // namespace
