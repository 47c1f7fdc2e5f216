// Arbitrary "zorv-svr.banlist" files through the loader and an unban, on a
// started network. Checked: every address text of the file is banned and
// nothing else reaches the network's list; an unban writes back every other
// token of the file, one per line, and keeps the file as it was in the
// backup.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/scoped_working_folder.h"
#include "server/core/ban_list.h"
#include "server/net/ban_address.h"
#include "server/net/network.h"
#include "tests/bot/free_udp_port.h"
#include "tests/bot/temp_folder.h"
#include "transport/ban_list.h"

namespace {

const char kListFile[] = "zorv-svr.banlist";
const char kBackupFile[] = "zorv-svr.banlist.old";

// The file's tokens as the format defines them: runs of bytes between white
// space, each run cut into pieces of at most 19 bytes. A zero byte is a byte
// like any other here, so a token that holds one is no address.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!current.empty()) {
                tokens.push_back(current);
            }
            current.clear();
            continue;
        }
        current += c;
        if (current.size() == 19) {
            tokens.push_back(current);
            current.clear();
        }
    }
    if (!current.empty()) {
        tokens.push_back(current);
    }
    return tokens;
}

bool IsAddress(const std::string& token) {
    return token.find('\0') == std::string::npos && IsBanAddressText(token.c_str());
}

bool MatchesAny(const std::vector<std::string>& entries, const std::string& ip) {
    for (const std::string& entry : entries) {
        if (RakNet::BanList::Matches(entry.c_str(), ip.c_str())) {
            return true;
        }
    }
    return false;
}

std::string ReadFile(const char* name) {
    std::string text;
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        return "<missing>";
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

void WriteFile(const char* name, const std::string& text) {
    FILE* file = std::fopen(name, "wb");
    if (file == nullptr) {
        __builtin_trap();
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

void Require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

struct Fixture {
    TempFolder folder{"fuzz-banlist"};

    Fixture() {
        // The loader's warnings would fill the fuzzer's log.
        Require(std::freopen("/dev/null", "w", stdout) != nullptr);
        Require(network.StartServer(1, static_cast<unsigned short>(FindFreeUdpPort()), "",
                                    "127.0.0.1", 1));
    }

    CNetwork network;
    CBanList bans{&network};
};

// Every address of the file is banned; every other token is banned only
// where an address of the file covers it.
void CheckLoaded(const CBanList& list, const std::vector<std::string>& tokens,
                 const std::vector<std::string>& bans) {
    for (const std::string& token : tokens) {
        if (token.find('\0') != std::string::npos) {
            continue;  // cannot be asked about as a text
        }
        Require(list.IsBanned(token.c_str()) == MatchesAny(bans, token));
    }
}

// An unban of the file's first address (or of one it does not hold).
void CheckUnban(CBanList& list, const std::string& original, const std::vector<std::string>& tokens,
                const std::vector<std::string>& bans) {
    std::string ip = bans.empty() ? "9.9.9.9" : bans.front();
    list.Unban(ip.c_str());
    std::string expected;
    for (const std::string& token : tokens) {
        if (token != ip) {
            expected += token + "\n";
        }
    }
    Require(ReadFile(kListFile) == expected);
    Require(ReadFile(kBackupFile) == original);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture s_fixture;
    // The ban list lives in the working folder.
    ScopedWorkingFolder inFolder(s_fixture.folder.Path().c_str());
    std::string original(reinterpret_cast<const char*>(data), size);
    WriteFile(kListFile, original);
    std::vector<std::string> tokens = Tokens(original);
    std::vector<std::string> bans;
    for (const std::string& token : tokens) {
        if (IsAddress(token)) {
            bans.push_back(token);
        }
    }

    s_fixture.bans.Load();
    CheckLoaded(s_fixture.bans, tokens, bans);
    CheckUnban(s_fixture.bans, original, tokens, bans);

    // Back to an empty list for the next input.
    for (const std::string& ban : bans) {
        s_fixture.network.UnbanIP(ban.c_str());
    }
    for (const std::string& ban : bans) {
        Require(!s_fixture.bans.IsBanned(ban.c_str()));
    }
    return 0;
}
