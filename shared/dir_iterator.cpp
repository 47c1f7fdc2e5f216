/*
 * Walks the entries of one directory, skipping "." and "..". The constructor starts the search,
 * which fills the find data the getters later read. Next must return true first; before that and
 * after the end, the getters give null, false or zero.
 */
#include "shared/dir_iterator.h"

#include <cstring>

#include "shared/text_routines.h"

namespace {

const char kPatternSuffix[] = "/*";

bool IsDotEntry(const char* name) {
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

}  // namespace

CDirIterator::CDirIterator(const char* dir)
    : m_bStarted(false), m_bCurrent(false), m_bValid(false), m_szPath{}, m_FindData{} {
    // A rejected path leaves m_bValid false, so Next reports an empty directory.
    if (dir == nullptr || !FitsPattern(dir)) {
        return;
    }
    SafeStrCopy(m_szPath, dir, sizeof(m_szPath));
    strcat(m_szPath, kPatternSuffix);
    m_bValid = m_hFind.First(m_szPath, &m_FindData);
}

CDirIterator::~CDirIterator() {
    m_hFind.Close();
}

bool CDirIterator::FitsPattern(const char* dir) {
    // Strictly less, to leave a byte for the terminator: "logs" needs 4 + 2 + 1 = 7 bytes.
    return strlen(dir) + strlen(kPatternSuffix) < sizeof(m_szPath);
}

bool CDirIterator::Next() {
    bool first = !m_bStarted;
    m_bStarted = true;
    m_bCurrent = TakeEntry(first);
    return m_bCurrent;
}

bool CDirIterator::TakeEntry(bool first) {
    if (!m_bValid) {
        return false;
    }
    // The search already holds the first entry; every later call fetches.
    if (!first && !m_hFind.Next(&m_FindData)) {
        return false;
    }
    // Loops because both dot entries can come in a row; a directory holding only these ends here
    // with false.
    while (IsDotEntry(m_FindData.m_szName)) {
        if (!m_hFind.Next(&m_FindData)) {
            return false;
        }
    }
    return true;
}

const char* CDirIterator::GetName() const {
    return m_bCurrent ? m_FindData.m_szName : nullptr;
}

bool CDirIterator::IsDirectory() const {
    return m_bCurrent && (m_FindData.m_uAttributes & DIRECTORY_ENTRY_DIRECTORY) != 0;
}

bool CDirIterator::IsLink() const {
    return m_bCurrent && (m_FindData.m_uAttributes & DIRECTORY_ENTRY_LINK) != 0;
}

bool CDirIterator::IsSpecial() const {
    return m_bCurrent && (m_FindData.m_uAttributes & DIRECTORY_ENTRY_SPECIAL) != 0;
}

uint64_t CDirIterator::GetSize() const {
    return m_bCurrent ? m_FindData.m_uSize : 0;
}
