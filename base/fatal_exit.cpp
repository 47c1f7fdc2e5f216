/*
 * Flushes the streams by hand, because _Exit does not promise to.
 */
#include "base/fatal_exit.h"

#include <cstdio>
#include <cstdlib>

#include "base/print.h"

void FatalExit() {
    if (g_pLogFile != nullptr) {
        fclose(g_pLogFile);
        g_pLogFile = nullptr;
    }
    fflush(nullptr);
    std::_Exit(1);
}
