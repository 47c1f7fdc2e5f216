#include "server/plugins/plugin_calls.h"

#include <cstdarg>
#include <cstdio>

#include "base/line_limiter.h"
#include "base/print.h"
#include "server/plugins/plugin_manager.h"

namespace {

// The same length as the function table's own formatting buffer.
constexpr size_t kLineSize = 4096;

// The log sink: the one table every server line goes through.
PluginFunctionTable* g_pLogTable = nullptr;

void LogLeftOut(void* /*context*/, int sender, LimitedLine kind, uint32_t leftOut) {
    const uint32_t seconds = CLineLimiter::kWindowMs / 1000;
    if (sender < 0) {
        CallLogMessage(
            "Left out %u more lines from senders without a slot in the last %u seconds: %s.",
            leftOut, seconds, GetLimitedLineWords(kind));
        return;
    }
    CallLogMessage("Left out %u more lines from player %d in the last %u seconds: %s.", leftOut,
                   sender, seconds, GetLimitedLineWords(kind));
}

}  // namespace

void SetLogMessageTable(PluginFunctionTable* pTable) {
    g_pLogTable = pTable;
}

// Both calls format here and hand the table the finished text as the argument
// of "%s": a player name or chat text inside the line is never read as a
// format a second time.
void CallLogMessage(const char* format, ...) {
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (g_pLogTable != nullptr) {
        g_pLogTable->LogMessage("%s", line);
    } else {
        Print("%s", line);
    }
}

void CallSendClientMessage(CPluginManager* plugins, int playerId, uint32_t colour,
                           const char* format, ...) {
    if (plugins == nullptr) {
        return;
    }
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    plugins->GetFunctionTable()->SendClientMessage(playerId, colour, "%s", line);
}

void CallLogMessageFrom(CLineLimiter* limiter, int sender, LimitedLine kind, uint32_t now,
                        const char* format, ...) {
    uint32_t leftOut = 0;
    bool allowed = limiter == nullptr || limiter->Allow(sender, kind, now, &leftOut);
    if (leftOut > 0) {
        LogLeftOut(nullptr, sender, kind, leftOut);
    }
    if (!allowed) {
        return;
    }
    char line[kLineSize];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    CallLogMessage("%s", line);
}

void FlushLimitedLines(CLineLimiter* limiter, uint32_t now) {
    if (limiter != nullptr) {
        limiter->Flush(now, LogLeftOut, nullptr);
    }
}
