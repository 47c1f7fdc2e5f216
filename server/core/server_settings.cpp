// The server's settings: the command line, "server.cfg", the name suffix and
// the getters and setters of the fields.
#include <strings.h>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/print.h"
#include "base/str_copy_n.h"
#include "server/core/server.h"
#include "server/core/server_settings.h"

namespace {

// Longest configuration line the reader takes, without its line break.
constexpr int kMaxConfigLine = 511;
constexpr int kMinPort = 1;
constexpr int kMaxPort = 65535;

// Standard string-to-long reading, cut to the range of an int.
int ToInt(long value) {
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

// A command-line number; one that does not parse counts as 0.
int ParseArgumentNumber(const char* text) {
    return ToInt(strtol(text, nullptr, 10));
}

// An integer value of a configuration line; false when there is no number.
bool ParseIntegerValue(const char* text, int* out) {
    char* end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text) {
        return false;
    }
    *out = ToInt(value);
    return true;
}

bool IsValidPort(int port) {
    return port >= kMinPort && port <= kMaxPort;
}

void PrintConfigWarning(const char* key) {
    Print("Warning: parameters for '%s' in config were not as expected\n", key);
}

// Names the command line, so that an admin does not look for the fault in
// the config file.
void PrintOptionWarning(const char* option) {
    Print("Warning: parameters for '%s' on the command line were not as expected\n", option);
}

void CopyOut(char* buf, int size, const char* field) {
    if (buf == nullptr || size <= 0) {
        return;
    }
    StrCopyN(buf, field, static_cast<uint32_t>(size));
}

enum ConfigKey {
    KEY_SERVERNAME,
    KEY_MAPNAME,
    KEY_GAMEMODE,
    KEY_PASSWORD,
    KEY_PLUGINS,
    KEY_BINDHOST,
    KEY_ADMINPASS,
    KEY_VERSION,
    KEY_MAXPLAYERS,
    KEY_PORT,
    KEY_ANTICHEAT,
    KEY_COUNT,
};

// In the order in which a line is tested.
const char* const kConfigKeys[KEY_COUNT] = {
    "servername", "mapname", "gamemode",   "password", "plugins",   "bindhost",
    "adminpass",  "version", "maxplayers", "port",     "anticheat",
};

// The key of a line (its first word, at most 63 characters) and where the
// value begins: the first character after the white space that follows it.
// Answers KEY_COUNT for a line whose first word is no key.
int SplitConfigLine(const char* line, const char** value) {
    char word[64];
    if (sscanf(line, "%63s", word) != 1) {
        return KEY_COUNT;
    }
    const char* p = line;
    while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) {
        p++;
    }
    p += strlen(word);
    while (*p != '\0' && isspace(static_cast<unsigned char>(*p))) {
        p++;
    }
    *value = p;
    for (int key = 0; key < KEY_COUNT; key++) {
        if (strcasecmp(word, kConfigKeys[key]) == 0) {
            return key;
        }
    }
    return KEY_COUNT;
}

// Reads one line of at most kMaxConfigLine characters into line, without its
// line break (a "\r\n" break counts as one, as in a file written on Windows).
// *tooLong is set when the line held more; the rest of it is skipped, so it is
// never taken for a line of its own. Only a line break ends a line: a zero
// byte ends the line's text, not the line. False at the end of the file.
bool ReadConfigLine(FILE* file, char (&line)[kMaxConfigLine + 2], bool* tooLong) {
    *tooLong = false;
    int c = fgetc(file);
    if (c == EOF) {
        return false;
    }
    // One character past the limit is kept: it may be the '\r' of a "\r\n"
    // break.
    size_t length = 0;
    for (; c != EOF && c != '\n'; c = fgetc(file)) {
        if (length <= static_cast<size_t>(kMaxConfigLine)) {
            line[length++] = static_cast<char>(c);
        } else {
            *tooLong = true;
        }
    }
    if (length > static_cast<size_t>(kMaxConfigLine)) {
        *tooLong = *tooLong || line[kMaxConfigLine] != '\r';
        length = kMaxConfigLine;
    }
    line[length] = '\0';
    length = strlen(line);
    if (length > 0 && line[length - 1] == '\r') {
        line[--length] = '\0';
    }
    return true;
}

}  // namespace

void CServerSettings::ParseCommandLine(int argc, char** argv) {
    if (argc < 2 || argv == nullptr) {
        return;
    }
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        bool hasValue = i + 1 < argc;
        // A value is not consumed: it is examined as an option in its turn.
        const char* value = hasValue ? argv[i + 1] : nullptr;
        if (strcmp(arg, "-maxplayers") == 0) {
            if (!hasValue) {
                return;
            }
            int n = ParseArgumentNumber(value);
            m_nMaxPlayersLimit = (n >= 1 && n <= kMaxConnectionSlots) ? n : kMaxConnectionSlots;
            if (m_nMaxPlayers > m_nMaxPlayersLimit) {
                m_nMaxPlayers = m_nMaxPlayersLimit;
            }
        } else if (strcmp(arg, "-port") == 0) {
            if (!hasValue) {
                return;
            }
            int port = ParseArgumentNumber(value);
            if (IsValidPort(port)) {
                m_nPort = port;
                m_nPortOverride = port;
            } else {
                // A port the socket cannot take: keep the previous one.
                PrintOptionWarning(arg);
            }
        } else if (strcmp(arg, "-bindip") == 0) {
            if (!hasValue) {
                return;
            }
            m_bBindIpGiven = 1;
            StrCopyN(m_szBindIp, value, sizeof(m_szBindIp));
            StrCopyN(m_szBindHost, m_szBindIp, sizeof(m_szBindHost));
        } else if (strcmp(arg, "-noanticheat") == 0) {
            m_bNoAnticheatGiven = 1;
            m_bAnticheatOff = 1;
        } else if (strcmp(arg, "-allow-server-runas-root") == 0) {
            m_bRunAsRootAllowed = 1;
        } else if (strcmp(arg, "-appendname") == 0) {
            if (!hasValue) {
                return;
            }
            m_bAppendNameGiven = 1;
            StrCopyN(m_szAppendName, value, sizeof(m_szAppendName));
        }
    }
}

void CServerSettings::LoadConfig(const char* fileName) {
    FILE* file = fopen(fileName, "r");
    if (file == nullptr) {
        return;
    }
    char line[kMaxConfigLine + 2];
    bool tooLong = false;
    while (ReadConfigLine(file, line, &tooLong)) {
        ParseConfigLine(line);
        if (tooLong) {
            WarnLineTooLong(line);
        }
    }
    fclose(file);
}

void CServerSettings::WarnLineTooLong(const char* line) {
    const char* value = nullptr;
    int key = SplitConfigLine(line, &value);
    if (key != KEY_COUNT) {
        PrintConfigWarning(kConfigKeys[key]);
    }
}

void CServerSettings::ParseConfigLine(const char* line) {
    const char* value = nullptr;
    int key = SplitConfigLine(line, &value);
    if (key == KEY_COUNT) {
        return;
    }
    struct TextField {
        char* field;
        uint32_t size;
    };
    const TextField textFields[] = {
        {m_szServerName, sizeof(m_szServerName)},
        {m_szMapName, sizeof(m_szMapName)},
        {m_szGameMode, sizeof(m_szGameMode)},
        {m_szPassword, sizeof(m_szPassword)},
        {m_szPlugins, sizeof(m_szPlugins)},
        {m_szBindHost, sizeof(m_szBindHost)},
        {m_szAdminPassword, sizeof(m_szAdminPassword)},
        {m_szVersion, sizeof(m_szVersion)},
    };
    if (key == KEY_BINDHOST && m_bBindIpGiven) {
        return;
    }
    if (key == KEY_PORT && m_nPortOverride > 0) {
        return;
    }
    if (key == KEY_ANTICHEAT && m_bNoAnticheatGiven) {
        return;
    }
    if (key <= KEY_VERSION) {
        if (*value == '\0') {
            PrintConfigWarning(kConfigKeys[key]);
            return;
        }
        StrCopyN(textFields[key].field, value, textFields[key].size);
        return;
    }
    int number = 0;
    bool parsed = ParseIntegerValue(value, &number);
    if (!parsed) {
        PrintConfigWarning(kConfigKeys[key]);
    }
    switch (key) {
        case KEY_MAXPLAYERS:
            if (parsed) {
                m_nMaxPlayers = number;
            }
            // Clamped whether or not the value parsed.
            ClampMaxPlayers();
            break;
        case KEY_PORT:
            if (parsed && IsValidPort(number)) {
                m_nPort = number;
            } else if (parsed) {
                PrintConfigWarning(kConfigKeys[key]);
            }
            break;
        case KEY_ANTICHEAT:
            // A value that does not parse counts as 0: the checks go off.
            m_bAnticheatOff = (!parsed || number == 0) ? 1 : 0;
            break;
        default:
            break;
    }
}

void CServerSettings::ApplyAppendName() {
    size_t suffixLength = strlen(m_szAppendName);
    if (suffixLength == 0) {
        return;
    }
    size_t nameLength = strlen(m_szServerName);
    const size_t maxLength = sizeof(m_szServerName) - 1;
    if (nameLength + suffixLength > maxLength) {
        nameLength = maxLength - suffixLength;
    }
    memcpy(m_szServerName + nameLength, m_szAppendName, suffixLength + 1);
}

void CServerSettings::GetServerName(char* buf, int size) const {
    if (buf == nullptr || size <= 0) {
        return;
    }
    buf[0] = '\0';
    buf[size - 1] = '\0';
    StrCopyN(buf, m_szServerName, static_cast<uint32_t>(size));
}

void CServerSettings::GetPassword(char* buf, int size) const {
    CopyOut(buf, size, m_szPassword);
}

void CServerSettings::GetGameMode(char* buf, int size) const {
    CopyOut(buf, size, m_szGameMode);
}

void CServerSettings::GetMapName(char* buf, int size) const {
    CopyOut(buf, size, m_szMapName);
}

void CServerSettings::GetAdminPassword(char* buf, int size) const {
    CopyOut(buf, size, m_szAdminPassword);
}

void CServerSettings::GetBindHost(char* buf, int size) const {
    CopyOut(buf, size, m_szBindHost);
}

void CServerSettings::SetServerName(const char* text) {
    StrCopyN(m_szServerName, text, sizeof(m_szServerName));
    ApplyAppendName();
}

void CServerSettings::SetPassword(const char* text) {
    StrCopyN(m_szPassword, text, sizeof(m_szPassword));
}

void CServerSettings::SetGameMode(const char* text) {
    StrCopyN(m_szGameMode, text, sizeof(m_szGameMode));
}

void CServerSettings::SetMaxPlayers(int n) {
    m_nMaxPlayers = n;
    ClampMaxPlayers();
}

void CServerSettings::ClampMaxPlayers() {
    if (m_nMaxPlayers < 1) {
        m_nMaxPlayers = 1;
    }
    if (m_nMaxPlayers > m_nMaxPlayersLimit) {
        m_nMaxPlayers = m_nMaxPlayersLimit;
    }
}

void CServerSettings::SetMapName(const char* text) {
    StrCopyN(m_szMapName, text, sizeof(m_szMapName));
}

void CServerSettings::SetVersion(const char* text) {
    StrCopyN(m_szVersion, text, sizeof(m_szVersion));
}

void CServerSettings::SetAdminPassword(const char* text) {
    StrCopyN(m_szAdminPassword, text, sizeof(m_szAdminPassword));
}
