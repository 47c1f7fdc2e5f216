// Directory search: the entries of one directory, one at a time, each with
// its name, attribute bits and size. The only place that talks to the
// system's directory calls.
#pragma once

#include <cstdint>

// Attribute bits of an entry. The directory bit has the value the store's
// callers know from the original platform; the link bit marks an entry that
// is a symbolic link (never followed), the special bit anything that is
// neither a regular file nor a directory (pipes, sockets, devices) or whose
// kind could not be read.
constexpr uint32_t DIRECTORY_ENTRY_DIRECTORY = 0x10;
constexpr uint32_t DIRECTORY_ENTRY_SPECIAL = 0x40;
constexpr uint32_t DIRECTORY_ENTRY_LINK = 0x400;

struct DirectoryEntry {
    uint32_t m_uAttributes;
    uint64_t m_uSize;  // bytes of a regular file, 0 for everything else
    char m_szName[256];
};

class CDirectorySearch {
public:
    CDirectorySearch();
    ~CDirectorySearch();
    CDirectorySearch(const CDirectorySearch&) = delete;
    CDirectorySearch& operator=(const CDirectorySearch&) = delete;

    // Starts a search. The pattern is a directory followed by "/*" (every
    // entry); no other pattern is supported. Answers false, with the search
    // closed, when the pattern is not of that form, the directory cannot be
    // read, or it holds no entry at all. "." and ".." are handed out like any
    // other entry.
    bool First(const char* pattern, DirectoryEntry* entry);
    // The next entry of the search; false at the end or when not started.
    bool Next(DirectoryEntry* entry);
    void Close();
    bool IsOpen() const { return m_pDir != nullptr; }

private:
    void* m_pDir;
};
