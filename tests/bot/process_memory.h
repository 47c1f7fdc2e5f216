// The resident memory of a process, as its /proc status gives it, for the
// tests and drivers that watch a server's memory from outside.
#pragma once

#include <sys/types.h>

// VmRSS of the process in kB; -1 when it cannot be read (the process is
// gone, or has no such line).
long ResidentKbOf(pid_t pid);
