// The two operations of the plugin function table that the server's own code
// calls as a plugin would: its log lines and its chat lines go through them.
#pragma once

#include <cstdint>

class CLineLimiter;
enum class LimitedLine : uint8_t;

// Formats the line and prints it through Print without formatting it again.
void CallLogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line that a client's messages cause, written through CallLogMessage as
// the limiter allows (see base/line_limiter.h): a left-out count that is due
// comes first, then the line when its sender's budget holds it. A null
// limiter writes every line.
void CallLogMessageFrom(CLineLimiter* limiter, int sender, LimitedLine kind, uint32_t now,
                        const char* format, ...) __attribute__((format(printf, 5, 6)));
// Writes the left-out count of every window that is over.
void FlushLimitedLines(CLineLimiter* limiter, uint32_t now);

// A chat line to a player, or to every player with playerId -1.
void CallSendClientMessage(int playerId, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
