#include "server/core/ban_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "platform/file_sync.h"
#include "server/net/ban_address.h"
#include "server/net/network.h"
#include "server/plugins/plugin_calls.h"

namespace {

const char BAN_LIST_FILE[] = "zorv-svr.banlist";
const char BAN_LIST_BACKUP[] = "zorv-svr.banlist.old";
const char BAN_LIST_NEW[] = "zorv-svr.banlist.tmp";
const char BAN_LIST_BACKUP_NEW[] = "zorv-svr.banlist.old.tmp";

// Tokens of the file are runs of at most 19 characters between white space;
// a longer run reads as several tokens. A damaged file can hold zero bytes
// inside a token, so a token is its bytes and their count, not a C string:
// cut at its first zero byte, "1.2.3.4<zero>junk" would read as an address.
const int BAN_TOKEN_SIZE = 20;

struct BanToken {
    char szText[BAN_TOKEN_SIZE];
    size_t nLength;
    int nLine;  // the line it begins on, counted from 1
};

bool ReadBanToken(FILE* file, BanToken* pToken) {
    int c;
    while ((c = std::fgetc(file)) != EOF && std::isspace(c)) {
        pToken->nLine += c == '\n' ? 1 : 0;
    }
    size_t n = 0;
    for (; c != EOF && !std::isspace(c); c = n < BAN_TOKEN_SIZE - 1 ? std::fgetc(file) : EOF) {
        pToken->szText[n++] = static_cast<char>(c);
    }
    if (c != EOF) {
        std::ungetc(c, file);
    }
    pToken->szText[n] = '\0';
    pToken->nLength = n;
    return n > 0;
}

// An address only when no zero byte cuts the token short.
bool IsBanAddressToken(const BanToken& token) {
    return std::strlen(token.szText) == token.nLength && IsBanAddressText(token.szText);
}

// The token fit for a log line: every byte that is not printable, a zero
// byte included, shown as '?'.
void ShowToken(const BanToken& token, char (&szShown)[BAN_TOKEN_SIZE]) {
    for (size_t i = 0; i < token.nLength; i++) {
        unsigned char c = static_cast<unsigned char>(token.szText[i]);
        szShown[i] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    szShown[token.nLength] = '\0';
}

bool IsToken(const BanToken& token, const char* ip) {
    return token.nLength == std::strlen(ip) && std::memcmp(token.szText, ip, token.nLength) == 0;
}

// Reports, without echoing control characters, an address text that the
// ban list cannot hold.
bool CheckBanAddress(const char* ip, const char* action) {
    if (IsBanAddressText(ip)) {
        return true;
    }
    char szShown[32];
    CopyForLog(szShown, sizeof(szShown), ip);
    CallLogMessage("Refused to %s '%s': not a dotted IPv4 address.", action, szShown);
    return false;
}

// Closes the file and answers whether everything written reached the
// disk, so that a rename after it never puts an empty file in place.
bool CloseWritten(FILE* file) {
    bool bOk = PlatformSyncFile(file) && !std::ferror(file);
    return std::fclose(file) == 0 && bOk;
}

// Writes every token of the current list but ip to the new list file.
bool WriteListWithout(FILE* current, const char* ip) {
    FILE* out = std::fopen(BAN_LIST_NEW, "w");
    if (!out) {
        return false;
    }
    // Every other token is kept byte for byte, a damaged one included: a
    // token cut at a zero byte could come back as an address at the next
    // start.
    BanToken token = {};
    while (ReadBanToken(current, &token)) {
        if (!IsToken(token, ip)) {
            std::fwrite(token.szText, 1, token.nLength, out);
            std::fputc('\n', out);
        }
    }
    return CloseWritten(out);
}

// The previous list, byte for byte, becomes the backup.
bool WriteBackup(FILE* current) {
    std::rewind(current);
    FILE* out = std::fopen(BAN_LIST_BACKUP_NEW, "wb");
    if (!out) {
        return false;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), current)) > 0) {
        if (std::fwrite(buffer, 1, n, out) != n) {
            break;
        }
    }
    bool bOk = !std::ferror(current);
    return CloseWritten(out) && bOk && std::rename(BAN_LIST_BACKUP_NEW, BAN_LIST_BACKUP) == 0;
}

// The new list replaces the old one in one rename, after it and the backup
// are complete on disk, so the list is never missing or half-written.
bool ReplaceListWithout(const char* ip) {
    FILE* current = std::fopen(BAN_LIST_FILE, "rb");
    if (!current) {
        return false;
    }
    bool bOk = WriteListWithout(current, ip) && WriteBackup(current);
    std::fclose(current);
    if (bOk && std::rename(BAN_LIST_NEW, BAN_LIST_FILE) == 0) {
        // The renames themselves are entries of the folder.
        PlatformSyncFolder(".");
        return true;
    }
    std::remove(BAN_LIST_NEW);
    std::remove(BAN_LIST_BACKUP_NEW);
    return false;
}

}  // namespace

void CBanList::Load() {
    FILE* file = std::fopen(BAN_LIST_FILE, "r");
    if (!file) {
        return;
    }
    BanToken token = {};
    token.nLine = 1;
    while (ReadBanToken(file, &token)) {
        // A stray token must not reach the network's list, where one that
        // begins with '*' would ban every address.
        if (!IsBanAddressToken(token)) {
            char szShown[BAN_TOKEN_SIZE];
            ShowToken(token, szShown);
            CallLogMessage("Warning: skipped '%s' on line %d of %s: not a dotted IPv4 address.",
                           szShown, token.nLine, BAN_LIST_FILE);
            continue;
        }
        if (m_pNetwork != nullptr) {
            m_pNetwork->BanIP(token.szText);
        }
    }
    std::fclose(file);
}

void CBanList::Ban(const char* ip) {
    if (!CheckBanAddress(ip, "ban")) {
        return;
    }
    if (m_pNetwork != nullptr) {
        m_pNetwork->BanIP(ip);
    }
    FILE* file = std::fopen(BAN_LIST_FILE, "a");
    if (!file) {
        return;
    }
    std::fprintf(file, "%s\n", ip);
    // A ban just given must survive a power cut, also when the file was
    // created for it.
    if (CloseWritten(file)) {
        PlatformSyncFolder(".");
    }
}

void CBanList::Unban(const char* ip) {
    if (!CheckBanAddress(ip, "unban")) {
        return;
    }
    if (m_pNetwork != nullptr) {
        m_pNetwork->UnbanIP(ip);
    }
    if (!ReplaceListWithout(ip)) {
        Print("Failed to unban address %s due to failure to rename banlist.\n", ip);
    }
}

bool CBanList::IsBanned(const char* ip) const {
    return m_pNetwork != nullptr && m_pNetwork->IsBanned(ip);
}
