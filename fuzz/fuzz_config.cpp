// Arbitrary command lines and "server.cfg" files through the readers of one
// settings object, which goes back to its starting values before every
// input. Checked: what holds after any input, and that reading the file
// gives the settings that its lines give one by one (a line ends at a line
// break; its text at 511 characters, at a zero byte and before a final
// carriage return).
//
// Input: the command line, one argument per line, up to the first zero byte;
// everything after it is the file, byte for byte. Without a zero byte the
// whole input is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/server.h"
#include "server/core/server_settings.h"
#include "tests/bot/temp_folder.h"

namespace {

// Every field the command line and the file can change.
#define SETTINGS_FIELDS(X) \
    X(m_nMaxPlayers)       \
    X(m_nPort)             \
    X(m_szPassword)        \
    X(m_szServerName)      \
    X(m_szMapName)         \
    X(m_szGameMode)        \
    X(m_szAdminPassword)   \
    X(m_szPlugins)         \
    X(m_szBindHost)        \
    X(m_szVersion)         \
    X(m_nMaxPlayersLimit)  \
    X(m_nPortOverride)     \
    X(m_bBindIpGiven)      \
    X(m_bAppendNameGiven)  \
    X(m_szBindIp)          \
    X(m_szAppendName)      \
    X(m_bNoAnticheatGiven) \
    X(m_bRunAsRootAllowed) \
    X(m_bAnticheatOff)

struct Settings {
#define DECLARE_FIELD(name) decltype(CServerSettings::name) name;
    SETTINGS_FIELDS(DECLARE_FIELD)
#undef DECLARE_FIELD
};

void SaveSettings(const CServerSettings& settings, Settings* out) {
#define SAVE_FIELD(name) std::memcpy(&out->name, &settings.name, sizeof(out->name));
    SETTINGS_FIELDS(SAVE_FIELD)
#undef SAVE_FIELD
}

void RestoreSettings(const Settings& saved, CServerSettings* settings) {
#define RESTORE_FIELD(name) std::memcpy(&settings->name, &saved.name, sizeof(saved.name));
    SETTINGS_FIELDS(RESTORE_FIELD)
#undef RESTORE_FIELD
}

bool SameSettings(const Settings& a, const Settings& b) {
    bool same = true;
#define COMPARE_FIELD(name) same = same && std::memcmp(&a.name, &b.name, sizeof(a.name)) == 0;
    SETTINGS_FIELDS(COMPARE_FIELD)
#undef COMPARE_FIELD
    return same;
}

template <size_t N>
void CheckTerminated(const char (&text)[N]) {
    if (std::memchr(text, '\0', N) == nullptr) {
        __builtin_trap();
    }
}

bool EndsWith(const char* text, const char* suffix) {
    size_t n = std::strlen(text);
    size_t m = std::strlen(suffix);
    return m <= n && std::memcmp(text + n - m, suffix, m) == 0;
}

// What holds after any command line and any file.
void CheckSettings(const CServerSettings& s) {
    CheckTerminated(s.m_szPassword);
    CheckTerminated(s.m_szServerName);
    CheckTerminated(s.m_szMapName);
    CheckTerminated(s.m_szGameMode);
    CheckTerminated(s.m_szAdminPassword);
    CheckTerminated(s.m_szPlugins);
    CheckTerminated(s.m_szBindHost);
    CheckTerminated(s.m_szVersion);
    CheckTerminated(s.m_szBindIp);
    CheckTerminated(s.m_szAppendName);
    bool bOk = s.m_nMaxPlayersLimit >= 1 && s.m_nMaxPlayersLimit <= kMaxConnectionSlots &&
               s.m_nMaxPlayers >= 1 && s.m_nMaxPlayers <= s.m_nMaxPlayersLimit && s.m_nPort >= 1 &&
               s.m_nPort <= 65535 && s.m_bAnticheatOff <= 1 &&
               (!s.m_bNoAnticheatGiven || s.m_bAnticheatOff == 1) &&
               (!s.m_bBindIpGiven || std::strcmp(s.m_szBindHost, s.m_szBindIp) == 0) &&
               (s.m_nPortOverride == 0 || s.m_nPort == s.m_nPortOverride) &&
               EndsWith(s.m_szServerName, s.m_szAppendName);
    if (!bOk) {
        __builtin_trap();
    }
}

struct Fixture {
    TempFolder folder{"fuzz-config"};
    std::string configFile = folder.Path() + "/server.cfg";
    CServerSettings settings;
    Settings start;

    Fixture() {
        // The readers' warnings would fill the fuzzer's log.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) {
            __builtin_trap();
        }
        // The defaults: no option given, so that "port" lines count.
        SaveSettings(settings, &start);
    }
};

std::vector<std::string> SplitArguments(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"zorv-server"};
    std::string current;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n') {
            args.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    if (size > 0) {
        args.push_back(current);
    }
    return args;
}

// The file's lines as the reader must hand them on.
std::vector<std::string> ModelLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < size) {
        const uint8_t* end =
            static_cast<const uint8_t*>(std::memchr(data + start, '\n', size - start));
        size_t length = end != nullptr ? static_cast<size_t>(end - (data + start)) : size - start;
        std::string line(reinterpret_cast<const char*>(data + start), length);
        line = line.substr(0, 511);
        line = line.substr(0, std::strlen(line.c_str()));
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
        start += length + 1;
    }
    return lines;
}

void ParseArguments(CServerSettings* pSettings, std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    pSettings->ParseCommandLine(static_cast<int>(args.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture s_fixture;
    CServerSettings* pSettings = &s_fixture.settings;
    RestoreSettings(s_fixture.start, pSettings);

    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t argBytes = zero != nullptr ? static_cast<size_t>(zero - data) : 0;
    size_t fileStart = zero != nullptr ? argBytes + 1 : 0;

    std::vector<std::string> args = SplitArguments(data, argBytes);

    // The file's lines one by one.
    ParseArguments(pSettings, args);
    for (const std::string& line : ModelLines(data + fileStart, size - fileStart)) {
        pSettings->ParseConfigLine(line.c_str());
    }
    pSettings->ApplyAppendName();
    Settings expected;
    SaveSettings(*pSettings, &expected);

    // The file as the server reads it.
    RestoreSettings(s_fixture.start, pSettings);
    ParseArguments(pSettings, args);
    FILE* file = std::fopen(s_fixture.configFile.c_str(), "wb");
    if (file == nullptr) {
        __builtin_trap();
    }
    std::fwrite(data + fileStart, 1, size - fileStart, file);
    std::fclose(file);
    pSettings->LoadConfig(s_fixture.configFile.c_str());
    pSettings->ApplyAppendName();
    CheckSettings(*pSettings);
    Settings read;
    SaveSettings(*pSettings, &read);
    if (!SameSettings(read, expected)) {
        __builtin_trap();
    }
    return 0;
}
