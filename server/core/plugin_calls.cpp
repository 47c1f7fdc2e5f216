#include "server/core/plugin_calls.h"

#include <cstdarg>
#include <cstdio>

#include "server/core/print.h"

void CallLogMessage(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    Print("%s", line);
}

void CallSendClientMessage(int playerId, uint32_t colour, const char* format, ...) {
    // Chat lines reach players through the plugin function table; until it
    // exists there is no player to receive them.
    (void)playerId;
    (void)colour;
    (void)format;
}
