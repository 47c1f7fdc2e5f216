// Console control events. The server was written for a console that reports
// the interrupt key, the break key, window close, log-off and shutdown as
// numbered events; here POSIX signals stand in for them.
#pragma once

#include <cstdint>

enum ConsoleEvent : uint32_t {
    CONSOLE_EVENT_INTERRUPT = 0,  // SIGINT
    CONSOLE_EVENT_BREAK = 1,      // SIGQUIT
    CONSOLE_EVENT_CLOSE = 2,      // SIGHUP
    CONSOLE_EVENT_LOGOFF = 5,     // no signal
    CONSOLE_EVENT_SHUTDOWN = 6,   // SIGTERM
};

// Answers non-zero when it handled the event. It runs inside a signal
// handler, so it may only do async-signal-safe work (store a lock-free flag).
typedef int (*ConsoleEventHandler)(uint32_t event);

// Installs handler for SIGINT, SIGQUIT, SIGHUP and SIGTERM. When the handler
// answers 0 for an event, the signal's default action (ending the process)
// follows, as an unhandled console event would. Answers false when a signal
// handler could not be installed.
bool PlatformInstallConsoleEventHandler(ConsoleEventHandler handler);

// The event a signal stands for, or -1 for a signal that stands for none.
int PlatformConsoleEventForSignal(int signalNumber);
