#include "platform/directory_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// Longest directory path a pattern may name, with room for the terminator.
constexpr size_t kMaxPatternDirectory = 4096;

// Fills the entry from the directory record. The kind comes from the entry
// itself, never from what a link points to, so links are seen as links.
bool FillEntry(DIR* dir, const dirent* record, DirectoryEntry* entry) {
    size_t length = strlen(record->d_name);
    if (length >= sizeof(entry->m_szName)) {
        return false;
    }
    memcpy(entry->m_szName, record->d_name, length + 1);
    entry->m_uAttributes = 0;
    entry->m_uSize = 0;

    struct stat info;
    if (fstatat(dirfd(dir), record->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        entry->m_uAttributes = DIRECTORY_ENTRY_SPECIAL;
        return true;
    }
    if (S_ISLNK(info.st_mode)) {
        entry->m_uAttributes = DIRECTORY_ENTRY_LINK;
    } else if (S_ISDIR(info.st_mode)) {
        entry->m_uAttributes = DIRECTORY_ENTRY_DIRECTORY;
    } else if (S_ISREG(info.st_mode)) {
        entry->m_uSize = static_cast<uint64_t>(info.st_size);
    } else {
        entry->m_uAttributes = DIRECTORY_ENTRY_SPECIAL;
    }
    return true;
}

}  // namespace

CDirectorySearch::CDirectorySearch() : m_pDir(nullptr) {}

CDirectorySearch::~CDirectorySearch() {
    Close();
}

bool CDirectorySearch::First(const char* pattern, DirectoryEntry* entry) {
    Close();
    if (pattern == nullptr || entry == nullptr) {
        return false;
    }
    size_t length = strlen(pattern);
    if (length < 2 || strcmp(pattern + length - 2, "/*") != 0) {
        return false;
    }
    size_t dirLength = length - 2;
    if (dirLength + 1 >= kMaxPatternDirectory) {
        return false;
    }
    char directory[kMaxPatternDirectory];
    memcpy(directory, pattern, dirLength);
    directory[dirLength] = '\0';
    // "/*" alone names the root directory.
    const char* path = dirLength == 0 ? "/" : directory;

    m_pDir = opendir(path);
    if (m_pDir == nullptr) {
        return false;
    }
    if (!Next(entry)) {
        Close();
        return false;
    }
    return true;
}

bool CDirectorySearch::Next(DirectoryEntry* entry) {
    if (m_pDir == nullptr || entry == nullptr) {
        return false;
    }
    DIR* dir = static_cast<DIR*>(m_pDir);
    for (;;) {
        const dirent* record = readdir(dir);
        if (record == nullptr) {
            return false;
        }
        // A name that does not fit the entry cannot be opened by its callers
        // either; pass over it rather than hand out a cut name.
        if (FillEntry(dir, record, entry)) {
            return true;
        }
    }
}

void CDirectorySearch::Close() {
    if (m_pDir != nullptr) {
        closedir(static_cast<DIR*>(m_pDir));
        m_pDir = nullptr;
    }
}
