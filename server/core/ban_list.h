// The ban list: addresses held in the network's ban list, kept across
// restarts in "zorv-svr.banlist", one address per line. Only dotted IPv4
// texts (octets or "*") are banned or unbanned.
#pragma once

class CNetwork;

class CBanList {
public:
    // The network whose ban list the file's addresses go to; null keeps the
    // file only.
    explicit CBanList(CNetwork* network) : m_pNetwork(network) {}

    // Bans every address of the file, skipping (with a line) what is none.
    void Load();
    // Appends the address to the file and bans it.
    void Ban(const char* ip);
    // Rewrites the file without the address and lifts the ban.
    void Unban(const char* ip);
    bool IsBanned(const char* ip) const;

private:
    CNetwork* m_pNetwork;
};
