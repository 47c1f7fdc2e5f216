// The end of a start-up that cannot go on (the network cannot start, a plugin
// refused to initialise).
#pragma once

// Flushes the console, closes the log and every other open stream, and ends
// the process with exit code 1 at once: no destructor runs, so nothing that
// another thread still uses is torn down under it.
[[noreturn]] void FatalExit();
