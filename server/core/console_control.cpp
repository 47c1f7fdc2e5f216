#include "server/core/console_control.h"

std::atomic<int> g_bQuit{0};

int ConsoleCtrlHandler(uint32_t event) {
    switch (event) {
        case 0:  // interrupt key
        case 1:  // break key
        case 2:  // console closed
        case 5:  // log-off
        case 6:  // system shutdown
            g_bQuit.store(1);
            return 1;
        default:
            return 0;
    }
}
