#include "base/str_copy_n.h"

#include <cstring>

char* StrCopyN(char* dst, const char* src, uint32_t size) {
    if (size == 0) {
        return dst;
    }
    // strncpy zero-fills the rest, so no stale bytes of an earlier value stay.
    strncpy(dst, src != nullptr ? src : "", size - 1);
    dst[size - 1] = '\0';
    return dst;
}
