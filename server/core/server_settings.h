// The server's settings: every value with its default, then what the command
// line gives, then "server.cfg" (which does not override an option that was
// given), then the -appendname suffix. It only keeps the values; the server
// object hands a changed one on to the network and the players.
#pragma once

#include <cstdint>

class CServerSettings {
public:
    void ParseCommandLine(int argc, char** argv);
    // A missing file keeps the values, silently.
    void LoadConfig(const char* fileName);
    void ParseConfigLine(const char* line);
    // Appends the -appendname suffix to the server name, shortening the name
    // so that the whole suffix fits.
    void ApplyAppendName();

    // Text getters copy into the caller's buffer (nothing when buf is null or
    // size <= 0) and always terminate.
    void GetServerName(char* buf, int size) const;
    void GetPassword(char* buf, int size) const;
    void GetGameMode(char* buf, int size) const;
    void GetMapName(char* buf, int size) const;
    void GetAdminPassword(char* buf, int size) const;
    void GetBindHost(char* buf, int size) const;

    // Setters cut texts to their fields; the server name gets the suffix.
    void SetServerName(const char* text);
    void SetPassword(const char* text);
    void SetGameMode(const char* text);
    void SetMapName(const char* text);
    void SetVersion(const char* text);
    void SetAdminPassword(const char* text);
    // Kept between 1 and the limit of the command line.
    void SetMaxPlayers(int n);

    int32_t m_nMaxPlayers = 50;
    int32_t m_nPort = 8192;
    char m_szPassword[64] = "";
    char m_szServerName[128] = "ZORV Server";
    char m_szMapName[64] = "Palmara";
    char m_szGameMode[64] = "Default";
    char m_szAdminPassword[64] = "";  // no built-in value: empty refuses every admin login
    char m_szPlugins[256] = "";
    char m_szBindHost[64] = "";  // empty: any local address
    char m_szVersion[12] = "04rel002";
    int32_t m_nMaxPlayersLimit = 100;
    int32_t m_nPortOverride = 0;
    uint8_t m_bBindIpGiven = 0;
    uint8_t m_bAppendNameGiven = 0;
    char m_szBindIp[64] = "";
    char m_szAppendName[64] = "";
    uint8_t m_bNoAnticheatGiven = 0;
    uint8_t m_bRunAsRootAllowed = 0;  // recorded only
    uint8_t m_bAnticheatOff = 0;
    uint8_t m_bDeathMessages = 1;
    uint8_t m_bConnectMessages = 1;

private:
    void ClampMaxPlayers();
    // A config line longer than the reader takes: its key's warning.
    void WarnLineTooLong(const char* line);
};
