// Bounded text routines of the content store, the channel table and the
// custom-weapon loader. Every copy fits its buffer and is terminated.
#pragma once

#include <cstdint>

// Copies at most size - 1 characters and zero-fills the rest of the buffer;
// dst[size - 1] is always 0. With size 0 nothing is written. Answers dst.
char* SafeStrCopy(char* dst, const char* src, uint32_t size);

// Like SafeStrCopy, with A to Z lowered (other bytes unchanged); only the
// copied characters and one terminator are written.
void StrToLowerCopy(char* dst, const char* src, uint32_t size);

// Comparison that ignores the case of A to Z: negative, 0 or positive.
int StrCaseCmp(const char* a, const char* b);

// False for an empty suffix or one longer than str.
bool EndsWithNoCase(const char* str, const char* suffix);

// True for an empty prefix; a str shorter than the prefix does not match.
bool StartsWithNoCase(const char* str, const char* prefix);

// The text after the last "/" or backslash, or null when there is neither.
const char* GetFileNamePart(const char* path);
