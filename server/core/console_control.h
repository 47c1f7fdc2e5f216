// The quit flag and the console control handler that sets it.
#pragma once

#include <atomic>
#include <cstdint>

// Set to 1 by a console event or by a plugin asking the server to shut down;
// the main loop ends when it is set. A signal handler writes it while the main
// thread reads it, hence a lock-free atomic.
extern std::atomic<int> g_bQuit;
static_assert(std::atomic<int>::is_always_lock_free, "the quit flag is set from a signal handler");

// Sets g_bQuit for the interrupt key (0), the break key (1), window close (2),
// log-off (5) and system shutdown (6) and answers 1; answers 0 for any other
// event and leaves the flag alone.
int ConsoleCtrlHandler(uint32_t event);
