// A joined client that asks for store files far faster than any game does
// (message 184), with requests of count 0 ("I have every file") mixed in
// and, if wanted, acknowledgements of parts it never received, so that a
// test can watch what the server holds meanwhile. The file parts pushed to
// it are taken in and acknowledged as the game's own file-list client does,
// and thrown away.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/bot/bot.h"

namespace RakNet {
class FileListTransfer;
}

// The SHA-1 digest by which a file request names a store file.
Bytes StoreDigestOf(const std::string& content);
// A file request (message 184) of set setId for the store files of these
// digests: their count, the set id, then the digests in order.
Bytes FileRequestPayload(uint16_t setId, const std::vector<Bytes>& digests);

struct FileFloodPlan {
    // The SHA-1 digest of the store file to ask for.
    Bytes digest;
    int requestsPerSecond = 2000;
    // Requests of count 0, sent besides the others.
    int countZeroPerSecond = 0;
    // Every batch also acknowledges a part of each of the latest sets asked
    // for, whether or not one arrived.
    bool forgeAcks = false;
    int runMs = 1000;
};

struct FileFloodReport {
    long requests = 0;
    long countZero = 0;
};

class FileRequestFlood {
public:
    // The bot must be joined; the flood attaches its file-list client to
    // the bot's peer, and only the thread that runs it may use the bot.
    explicit FileRequestFlood(Bot* bot);
    ~FileRequestFlood();
    FileRequestFlood(const FileRequestFlood&) = delete;
    FileRequestFlood& operator=(const FileRequestFlood&) = delete;

    // Sends at the plan's rates for its time, in batches every few ms,
    // taking in what arrives in between. Blocks.
    FileFloodReport Run(const FileFloodPlan& plan);

private:
    Bot* m_pBot;
    RakNet::FileListTransfer* m_pTransfer;
    uint16_t m_nNextSetId = 0;
};
