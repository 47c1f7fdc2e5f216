// The platform layer: console events from signals, clocks, sleep and the
// dynamic-library loader.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>

#include "platform/console_events.h"
#include "platform/dynamic_library.h"
#include "platform/sleep.h"
#include "platform/ticks.h"

namespace {

// Starts at -1, which none of the signal cases expects, so a signal that never reaches the handler
// cannot pass for an event.
std::atomic<int> g_nLastEvent{-1};

// Returning 1 reports the event as handled, which lets the process outlive each raise; RefuseEvent
// returns 0, and the death test expects that to end it.
int RecordEvent(uint32_t event) {
    g_nLastEvent = static_cast<int>(event);
    return 1;
}

int RefuseEvent(uint32_t) {
    return 0;
}

uint32_t FixedTick() {
    return 0xFFFFFFF0u;
}

}  // namespace

TEST(ConsoleEvents, SignalsBecomeEvents) {
    ASSERT_TRUE(PlatformInstallConsoleEventHandler(RecordEvent));
    const struct {
        int signalNumber;
        int event;
    } cases[] = {{SIGINT, 0}, {SIGQUIT, 1}, {SIGHUP, 2}, {SIGTERM, 6}};
    for (const auto& c : cases) {
        // Without this reset a signal that delivered nothing could be judged by the event of the
        // case before it.
        g_nLastEvent = -1;
        raise(c.signalNumber);
        EXPECT_EQ(g_nLastEvent.load(), c.event) << c.signalNumber;
        EXPECT_EQ(PlatformConsoleEventForSignal(c.signalNumber), c.event);
    }
    EXPECT_EQ(PlatformConsoleEventForSignal(SIGUSR1), -1);
}

TEST(ConsoleEventsDeathTest, UnhandledEventEndsTheProcess) {
    // The statement runs in a child process, so RefuseEvent is installed only there.
    // KilledBySignal demands death by SIGTERM itself; a plain exit with some code would not match.
    EXPECT_EXIT(
        {
            PlatformInstallConsoleEventHandler(RefuseEvent);
            raise(SIGTERM);
        },
        testing::KilledBySignal(SIGTERM), "");
}

TEST(Ticks, InjectedSourceReplacesTheClock) {
    PlatformSetTickSourceForTest(FixedTick);
    EXPECT_EQ(PlatformGetTickCount(), 0xFFFFFFF0u);
    // Null brings the real clock back. With FixedTick still in place b - a would be 0, and later
    // tests would see a frozen clock.
    PlatformSetTickSourceForTest(nullptr);
    uint32_t a = PlatformGetTickCount();
    PlatformSleepMs(20);
    uint32_t b = PlatformGetTickCount();
    // Unsigned subtraction stays right across the 32-bit wrap: from 0xFFFFFFF8 to 0x10 is 24 ms.
    // The upper limit is wide to allow for a busy machine.
    EXPECT_GE(b - a, 20u);
    EXPECT_LT(b - a, 5000u);
}

TEST(Ticks, CounterAndMicroseconds) {
    uint64_t frequency = PlatformGetPerformanceFrequency();
    ASSERT_GT(frequency, 0u);
    uint64_t c0 = PlatformGetPerformanceCounter();
    uint64_t u0 = PlatformGetTimeUS();
    PlatformSleepMs(10);
    uint64_t c1 = PlatformGetPerformanceCounter();
    uint64_t u1 = PlatformGetTimeUS();
    double seconds = static_cast<double>(c1 - c0) / static_cast<double>(frequency);
    EXPECT_GE(seconds, 0.010);
    EXPECT_LT(seconds, 5.0);
    EXPECT_GE(u1 - u0, 10000u);
}

TEST(DynamicLibrary, LoadFindAndFree) {
    LibraryHandle library = PlatformLoadLibrary(ZORV_TEST_LIBRARY);
    ASSERT_NE(library, nullptr) << PlatformGetLastErrorText();
    EXPECT_EQ(PlatformGetLastError(), LIBRARY_ERROR_NONE);
    auto answer =
        reinterpret_cast<int (*)()>(PlatformGetProcAddress(library, "ZorvTestLibraryAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    // The failed lookup leaves an error behind on purpose, so that the check after
    // PlatformFreeLibrary shows a success resetting it.
    EXPECT_EQ(PlatformGetProcAddress(library, "ZorvPluginInit"), nullptr);
    EXPECT_EQ(PlatformGetLastError(), LIBRARY_ERROR_SYMBOL_NOT_FOUND);
    EXPECT_STRNE(PlatformGetLastErrorText(), "");
    EXPECT_TRUE(PlatformFreeLibrary(library));
    EXPECT_EQ(PlatformGetLastError(), LIBRARY_ERROR_NONE);
}

TEST(DynamicLibrary, MissingLibraryReportsError) {
    EXPECT_EQ(PlatformLoadLibrary("plugins/no-such-plugin.dll"), nullptr);
    EXPECT_EQ(PlatformGetLastError(), LIBRARY_ERROR_LOAD_FAILED);
    EXPECT_NE(std::string(PlatformGetLastErrorText()).find("no-such-plugin.dll"),
              std::string::npos);
    EXPECT_EQ(PlatformLoadLibrary(nullptr), nullptr);
    EXPECT_FALSE(PlatformFreeLibrary(nullptr));
}
