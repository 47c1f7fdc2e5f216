// The two operations of the plugin function table that the server's own code
// calls as a plugin would: its log lines and its chat lines go through them.
#pragma once

#include <cstdint>

// Formats the line and prints it through Print without formatting it again.
void CallLogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A chat line to a player, or to every player with playerId -1.
void CallSendClientMessage(int playerId, uint32_t colour, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
