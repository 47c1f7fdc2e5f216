// The server's one content store, over "./store": the welcome listing, the
// file of a digest for players' requests, and the names by prefix.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/net_file_list.h"

// One entry of the welcome listing; both point into the store.
struct FileListEntry {
    const uint8_t* digest;
    const char* name;
};

// The welcome message counts its entries in one byte.
constexpr uint32_t MAX_WELCOME_FILE_ENTRIES = 255;

class CServerFileList : public CNetFileList {
public:
    // Scans the tree and builds the name index with duplicates removed.
    explicit CServerFileList(const char* basePath, StoreLogFunction pfnLog = nullptr);

    // Answers false, changing nothing, when no stored content has the digest.
    // Otherwise path = base path "/" first name (bounded, terminated), name =
    // the first name and size = the content's size.
    bool FindFile(const uint8_t* digest, char* path, uint32_t pathSize, const char** name,
                  uint32_t* size) const;
    // Every stored name with its digest, in digest order, names in scan order.
    void ListFiles(std::vector<FileListEntry>& out) const;
    // The listing one welcome message carries: its first 255 entries, so
    // that the message's count byte always matches what follows it.
    void ListWelcomeFiles(std::vector<FileListEntry>& out) const;

private:
    // The listing in digest order, names in scan order, at most limit entries.
    void AppendEntries(std::vector<FileListEntry>& out, uint32_t limit) const;
};
