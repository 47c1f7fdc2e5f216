/*
 * Checks the text of an address ban and prepares outside text for log lines. IsBanAddressText
 * bounds the length first, then walks the text part by part with ReadPart, where a length of 0
 * means a malformed part.
 */
#include "server/net/ban_address.h"

namespace {

const size_t MAX_BAN_TEXT = 15;
const int MAX_PARTS = 4;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// One part from p up to the next '.' or the end; answers its length, 0 when
// it is neither an octet nor "*". *pbWildcard tells which.
size_t ReadPart(const char* p, bool* pbWildcard) {
    if (p[0] == '*') {
        *pbWildcard = true;
        return (p[1] == '.' || p[1] == '\0') ? 1 : 0;
    }
    *pbWildcard = false;
    size_t n = 0;
    int value = 0;
    while (IsDigit(p[n])) {
        value = value * 10 + (p[n] - '0');
        n++;
        // A fourth digit ends the scan, which also keeps value small however long the run of
        // digits is.
        if (n > 3) {
            return 0;
        }
    }
    // Refuses an empty part, 256 and above, and leading zeros: "0" passes, "01" does not.
    if (n == 0 || value > 255 || (n > 1 && p[0] == '0')) {
        return 0;
    }
    return (p[n] == '.' || p[n] == '\0') ? n : 0;
}

}  // namespace

bool IsBanAddressText(const char* text) {
    if (!text) {
        return false;
    }
    size_t nLength = 0;
    while (text[nLength] != '\0') {
        if (++nLength > MAX_BAN_TEXT) {
            return false;
        }
    }
    const char* p = text;
    for (int nPart = 1; nPart <= MAX_PARTS; nPart++) {
        bool bWildcard = false;
        size_t n = ReadPart(p, &bWildcard);
        if (n == 0) {
            return false;
        }
        p += n;
        if (*p == '\0') {
            // "10.*" ends at part 2 on a wildcard and passes; "10.1" ends there on a number and
            // fails.
            return nPart == MAX_PARTS || bWildcard;
        }
        p++;  // the '.'
    }
    // Reached when a '.' follows the fourth part, as in "1.2.3.4.5".
    return false;
}

void CopyForLog(char* out, size_t outSize, const char* text) {
    if (!out || outSize == 0) {
        return;
    }
    size_t n = 0;
    // The bound n + 1 leaves room for the terminator; a null text gives an empty string.
    for (; text && text[n] != '\0' && n + 1 < outSize; n++) {
        unsigned char c = static_cast<unsigned char>(text[n]);
        out[n] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    out[n] = '\0';
}
