// Arbitrary command lines and "server.cfg" files through the settings
// readers of one server object, whose settings go back to their starting
// values before every input.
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
#include "tests/bot/free_udp_port.h"
#include "fuzz/scoped_working_folder.h"
#include "tests/bot/temp_folder.h"

namespace {

// Every field the command line and the file can change.
#define SETTINGS_FIELDS(X)                                                                  \
    X(m_nMaxPlayers) X(m_nPort) X(m_szPassword) X(m_szServerName) X(m_szMapName)            \
    X(m_szGameMode) X(m_szAdminPassword) X(m_szPlugins) X(m_szBindHost) X(m_szVersion)      \
    X(m_nMaxPlayersLimit) X(m_nPortOverride) X(m_bBindIpGiven) X(m_bAppendNameGiven)        \
    X(m_szBindIp) X(m_szAppendName) X(m_bNoAnticheatGiven) X(m_bRunAsRootAllowed)           \
    X(m_bAnticheatOff)

struct Settings {
#define DECLARE_FIELD(name) decltype(CServer::name) name;
    SETTINGS_FIELDS(DECLARE_FIELD)
#undef DECLARE_FIELD
};

void SaveSettings(const CServer& server, Settings* out) {
#define SAVE_FIELD(name) std::memcpy(&out->name, &server.name, sizeof(out->name));
    SETTINGS_FIELDS(SAVE_FIELD)
#undef SAVE_FIELD
}

void RestoreSettings(const Settings& saved, CServer* server) {
#define RESTORE_FIELD(name) std::memcpy(&server->name, &saved.name, sizeof(saved.name));
    SETTINGS_FIELDS(RESTORE_FIELD)
#undef RESTORE_FIELD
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
void CheckSettings(const CServer& s) {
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
               s.m_nMaxPlayers >= 1 && s.m_nMaxPlayers <= s.m_nMaxPlayersLimit &&
               s.m_nPort >= 1 && s.m_nPort <= 65535 && s.m_bAnticheatOff <= 1 &&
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
    CServer* pServer = nullptr;
    Settings start;

    Fixture() {
        // The readers' warnings would fill the fuzzer's log.
        if (std::freopen("/dev/null", "w", stdout) == nullptr) {
            __builtin_trap();
        }
        std::string port = std::to_string(FindFreeUdpPort());
        char program[] = "zorv-server";
        char option[] = "-port";
        char* argv[] = {program, option, &port[0], nullptr};
        {
            // The server reads its files in the working folder.
            ScopedWorkingFolder inFolder(folder.Path().c_str());
            pServer = new CServer(3, argv);
        }
        g_pServer = pServer;
        SaveSettings(*pServer, &start);
        // As if the port were the default one, so that "port" lines count.
        start.m_nPortOverride = 0;
    }
    ~Fixture() {
        g_pServer = nullptr;
        delete pServer;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture s_fixture;
    CServer* pServer = s_fixture.pServer;
    RestoreSettings(s_fixture.start, pServer);

    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    size_t argBytes = zero != nullptr ? static_cast<size_t>(zero - data) : 0;
    size_t fileStart = zero != nullptr ? argBytes + 1 : 0;

    std::vector<std::string> args = SplitArguments(data, argBytes);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    pServer->ParseCommandLine(static_cast<int>(args.size()), argv.data());

    FILE* file = std::fopen(s_fixture.configFile.c_str(), "wb");
    if (file == nullptr) {
        __builtin_trap();
    }
    std::fwrite(data + fileStart, 1, size - fileStart, file);
    std::fclose(file);
    pServer->LoadConfig(s_fixture.configFile.c_str());
    pServer->ApplyAppendName();
    CheckSettings(*pServer);
    return 0;
}
