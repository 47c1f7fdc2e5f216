// The two operations of the plugin function table that the server's own code
// calls as a plugin would: its log lines and its chat lines go through them.
#pragma once

#include <cstdint>

class CLineLimiter;
class CPluginManager;
struct PluginFunctionTable;
enum class LimitedLine : uint8_t;

// The table whose LogMessage the server's own lines go through, so that a
// plugin that replaced that entry still sees them: the host's table, which
// main (or a test) names for the process; null prints them directly.
void SetLogMessageTable(PluginFunctionTable* pTable);

// Formats the line and hands it to the table's LogMessage (or Print) without
// formatting it again.
void CallLogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line that a client's messages cause, written through CallLogMessage as
// the limiter allows (see base/line_limiter.h): a left-out count that is due
// comes first, then the line when its sender's budget holds it. A null
// limiter writes every line.
void CallLogMessageFrom(CLineLimiter* limiter, int sender, LimitedLine kind, uint32_t now,
                        const char* format, ...) __attribute__((format(printf, 5, 6)));
// Writes the left-out count of every window that is over.
void FlushLimitedLines(CLineLimiter* limiter, uint32_t now);

// A chat line to a player, or to every player with playerId -1, through the
// host's function table; nothing without a host.
void CallSendClientMessage(CPluginManager* plugins, int playerId, uint32_t colour,
                           const char* format, ...) __attribute__((format(printf, 4, 5)));
