#pragma once

#include <cstddef>

// The form of address text that the transport's ban list takes: dotted IPv4
// octets (0 to 255, written without leading zeros), where any octet may be
// "*"; fewer than four parts only when the last one is "*" ("10.*" bans
// every address that starts with "10."). At most 15 characters, no white
// space.
bool IsBanAddressText(const char* text);

// A copy of outside text fit for a log line: at most outSize - 1 characters,
// each one that is not printable replaced by '?', always terminated.
void CopyForLog(char* out, size_t outSize, const char* text);
