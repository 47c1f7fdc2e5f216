// Console and log output, the bounded copy, the quit flag and the fatal exit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/fatal_exit.h"
#include "base/print.h"
#include "base/str_copy_n.h"
#include "server/core/console_control.h"
#include "server/plugins/plugin_calls.h"
#include "tests/core/server_fixture.h"

namespace {

// A file that can't be opened reads as the empty string, so a comparison with the expected text
// fails just as it does for an empty file.
std::string ReadWholeFile(const std::string& path) {
    std::string text;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), file)) > 0) {
        text.append(chunk, got);
    }
    fclose(file);
    return text;
}

}  // namespace

// The 600 characters come out as 511 plus the newline that Print adds itself. The second, short
// line shows that the cut leaves nothing behind for the next call.
TEST(Print, CutsAt511Characters) {
    ServerFixture fixture;
    std::string longText(600, 'a');
    Print("%s", longText.c_str());
    Print("%s%d", "tail", 7);
    EXPECT_EQ(fixture.LogText(), std::string(511, 'a') + "\n" + "tail7\n");
}

TEST(Print, WithoutLogFilePrintsToConsoleOnly) {
    // The stream is global to the process, so it is put back before the check for whatever test
    // runs next.
    FILE* saved = g_pLogFile;
    g_pLogFile = nullptr;
    testing::internal::CaptureStdout();
    Print("console %s", "only");
    std::string out = testing::internal::GetCapturedStdout();
    g_pLogFile = saved;
    EXPECT_EQ(out, "console only\n");
}

TEST(Print, ConsolePrintSkipsTheLog) {
    ServerFixture fixture;
    testing::internal::CaptureStdout();
    // The newline is in the format here because ConsolePrint, unlike Print, adds none.
    ConsolePrint(" Port: %d\n", 1234);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, " Port: 1234\n");
    EXPECT_EQ(fixture.LogText(), "");
}

// The log used to be flushed only when its buffer filled, so a killed server
// lost the lines it had already printed.
TEST(Print, LogLineReachesTheFileAtOnce) {
    ServerFixture fixture;
    FILE* saved = g_pLogFile;
    // The fixture's folder is the working folder, so this relative name lands there. The file is
    // read back through a second handle while this one is still open, so a line held only in the
    // stream's buffer would not be seen.
    g_pLogFile = fopen("server_log.txt", "a");
    ASSERT_NE(g_pLogFile, nullptr);
    Print("first line");
    EXPECT_EQ(ReadWholeFile("server_log.txt"), "first line\n");
    fclose(g_pLogFile);
    g_pLogFile = saved;
}

TEST(Print, LogMessageDoesNotFormatTwice) {
    ServerFixture fixture;
    // The text still holds percent signs after it has replaced "%s". A second formatting pass
    // would look for arguments that were never given.
    CallLogMessage("%s", "100%s done %d");
    EXPECT_EQ(fixture.LogText(), "100%s done %d\n");
}

TEST(StrCopyN, SizesZeroOneAndN) {
    struct Case {
        const char* src;
        uint32_t size;
        const char* expected;  // the first size bytes; null: untouched
    };
    // With size 3, "ab" and its terminator fill the room; with size 8, "abc" is followed by five
    // zero bytes. A null source gives the same result as an empty one.
    const Case cases[] = {
        {"abc", 0, nullptr}, {"abc", 1, ""}, {"abc", 3, "ab"}, {"abc", 4, "abc"},
        {"abc", 8, "abc"},   {"", 4, ""},    {nullptr, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char buf[8];
        // Filled with a letter, so that a byte never written differs from a zero that was.
        memset(buf, 'x', sizeof(buf));
        EXPECT_EQ(StrCopyN(buf, c.src, c.size), buf);
        if (c.expected == nullptr) {
            EXPECT_EQ(buf[0], 'x');
            continue;
        }
        size_t length = strlen(c.expected);
        EXPECT_EQ(std::string(buf, length), c.expected);
        // The rest of the buffer's first size bytes is zero, and nothing past them is touched.
        for (uint32_t i = static_cast<uint32_t>(length); i < c.size; i++) {
            EXPECT_EQ(buf[i], '\0') << i;
        }
        for (uint32_t i = c.size; i < sizeof(buf); i++) {
            EXPECT_EQ(buf[i], 'x') << i;
        }
    }
}

TEST(ConsoleControl, QuitEventsSetTheFlag) {
    const struct {
        uint32_t event;
        int handled;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Cleared for each case, so that a flag set by one event can't pass for the work of the
        // next.
        g_bQuit = 0;
        EXPECT_EQ(ConsoleCtrlHandler(c.event), c.handled);
        EXPECT_EQ(g_bQuit.load(), c.handled);
    }
    g_bQuit = 0;
}

TEST(FatalExitDeathTest, FlushesStreamsAndExitsWithOne) {
    ServerFixture fixture;
    std::string path = fixture.Folder() + "/server_log.txt";
    // The block runs in a child process, so the parent's g_pLogFile keeps its value and only the
    // file carries the result back. The 64 KB buffer holds the short line in memory, so it reaches
    // the file only if the exit flushes it.
    EXPECT_EXIT(
        {
            g_pLogFile = fopen(path.c_str(), "a");
            setvbuf(g_pLogFile, nullptr, _IOFBF, 1 << 16);
            fputs("pending line\n", g_pLogFile);
            FatalExit();
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(ReadWholeFile(path), "pending line\n");
}
