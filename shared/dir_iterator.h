// One walk over the entries of one directory, "." and ".." passed over.
#pragma once

#include "platform/directory_search.h"

class CDirIterator {
public:
    // Starts the search at once; a directory that cannot be searched, or
    // whose search pattern does not fit, simply yields no entries.
    explicit CDirIterator(const char* dir);
    ~CDirIterator();
    CDirIterator(const CDirIterator&) = delete;
    CDirIterator& operator=(const CDirIterator&) = delete;

    // Moves to the next entry; false once no entry is current.
    bool Next();
    // Null before the first Next and after the end.
    const char* GetName() const;
    bool IsDirectory() const;
    // A symbolic link, which the store never follows.
    bool IsLink() const;
    // Neither a regular file nor a directory, or of a kind that could not be
    // read.
    bool IsSpecial() const;
    uint64_t GetSize() const;

    // Whether dir + "/*" fits the pattern buffer; a longer one is refused
    // rather than cut, since a cut pattern names another directory.
    static bool FitsPattern(const char* dir);

private:
    bool TakeEntry(bool first);

    bool m_bStarted;
    bool m_bCurrent;
    bool m_bValid;
    char m_szPath[260];
    CDirectorySearch m_hFind;
    DirectoryEntry m_FindData;
};
