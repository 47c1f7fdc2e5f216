// The bounded copy with which every fixed-size text of the server is filled.
#pragma once

#include <cstdint>

// Copies at most size - 1 characters of src into dst, zero-fills the rest of
// the first size - 1 bytes and sets dst[size - 1] to 0; writes nothing when
// size is 0. A null src copies as the empty text. Answers dst.
char* StrCopyN(char* dst, const char* src, uint32_t size);
