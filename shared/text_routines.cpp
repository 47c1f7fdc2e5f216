/*
 * Copies, compares and splits C strings, changing case for the letters A to Z alone, whatever the
 * locale.
 */
#include "shared/text_routines.h"

#include <cstring>

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

char* SafeStrCopy(char* dst, const char* src, uint32_t size) {
    if (size == 0) {
        return dst;
    }
    uint32_t i = 0;
    // One byte is held back for the terminator: with size 4, "store" becomes "sto".
    for (; i + 1 < size && src[i] != '\0'; ++i) {
        dst[i] = src[i];
    }
    memset(dst + i, 0, size - i);
    return dst;
}

void StrToLowerCopy(char* dst, const char* src, uint32_t size) {
    if (size == 0) {
        return;
    }
    uint32_t i = 0;
    for (; i + 1 < size && src[i] != '\0'; ++i) {
        dst[i] = LowerAscii(src[i]);
    }
    dst[i] = '\0';
}

int StrCaseCmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // Compared as unsigned, so bytes above 127 sort after ASCII on every platform.
        unsigned char ca = static_cast<unsigned char>(LowerAscii(*a));
        unsigned char cb = static_cast<unsigned char>(LowerAscii(*b));
        if (ca != cb || ca == 0) {
            return static_cast<int>(ca) - static_cast<int>(cb);
        }
    }
}

bool EndsWithNoCase(const char* str, const char* suffix) {
    size_t strLength = strlen(str);
    size_t suffixLength = strlen(suffix);
    if (suffixLength == 0 || suffixLength > strLength) {
        return false;
    }
    return StrCaseCmp(str + strLength - suffixLength, suffix) == 0;
}

bool StartsWithNoCase(const char* str, const char* prefix) {
    for (; *prefix != '\0'; ++str, ++prefix) {
        // The end of str is tested too, so the walk cannot run past a string shorter than the
        // prefix.
        if (*str == '\0' || LowerAscii(*str) != LowerAscii(*prefix)) {
            return false;
        }
    }
    return true;
}

const char* GetFileNamePart(const char* path) {
    const char* slash = strrchr(path, '/');
    const char* backslash = strrchr(path, '\\');
    const char* last = slash;
    // The later separator wins: "a/b\c" gives "c". A path that ends in one gives an empty string,
    // not null.
    if (backslash != nullptr && (last == nullptr || backslash > last)) {
        last = backslash;
    }
    return last != nullptr ? last + 1 : nullptr;
}
