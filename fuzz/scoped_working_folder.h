// Runs one scope in another working folder and goes back at its end, so that
// libFuzzer, which names its corpus folders relative to the folder it
// started in, still finds them.
#pragma once

#include <limits.h>
#include <unistd.h>

class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const char* path) {
        if (getcwd(m_szPrevious, sizeof(m_szPrevious)) == nullptr || chdir(path) != 0) {
            __builtin_trap();
        }
    }
    ~ScopedWorkingFolder() {
        if (chdir(m_szPrevious) != 0) {
            __builtin_trap();
        }
    }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    char m_szPrevious[PATH_MAX];
};
