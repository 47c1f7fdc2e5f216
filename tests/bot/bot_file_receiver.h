// The game's side of store downloads: the transport's file-list client,
// attached to a bot's peer, receives the sets the server pushes and keeps
// every file whole, by the name the server gave it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace RakNet {
class FileListTransfer;
class RakPeerInterface;
}  // namespace RakNet

class BotFileReceiver {
public:
    // The peer must outlive the receiver; its packets reach the receiver
    // while the bot pumps them.
    explicit BotFileReceiver(RakNet::RakPeerInterface* peer);
    ~BotFileReceiver();
    BotFileReceiver(const BotFileReceiver&) = delete;
    BotFileReceiver& operator=(const BotFileReceiver&) = delete;

    // Registers for the next set the server on 127.0.0.1:port pushes;
    // answers the set id to name in the file request, 65535 when the bot
    // is not connected to it.
    uint16_t Expect(int port);

    bool IsComplete(uint16_t setId) const { return m_Complete.count(setId) != 0; }
    const std::map<std::string, std::string>& Files() const { return m_Files; }
    // Parts that arrived for files sent in parts (one for each part).
    int GetPartCount() const { return m_nParts; }
    // The largest part that arrived, in bytes.
    unsigned int GetLargestPart() const { return m_nLargestPart; }

private:
    class Handler;

    RakNet::RakPeerInterface* m_pPeer;
    RakNet::FileListTransfer* m_pTransfer;
    std::map<std::string, std::string> m_Files;
    std::set<uint16_t> m_Complete;
    int m_nParts = 0;
    unsigned int m_nLargestPart = 0;
};
