/*
 * Creates the folder, enters it on request, and on destruction goes back before deleting the tree.
 * The two members stay empty for steps that failed or were not asked for, so the destructor undoes
 * only what was done.
 */
#include "tests/bot/temp_folder.h"

#include <ftw.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

}  // namespace

TempFolder::TempFolder(const char* prefix, bool enter) {
    std::string pattern = std::string("/tmp/zorv-") + prefix + "-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real path.
    if (mkdtemp(&pattern[0]) == nullptr) {
        return;
    }
    if (enter) {
        char previous[PATH_MAX];
        if (getcwd(previous, sizeof(previous)) == nullptr || chdir(pattern.c_str()) != 0) {
            rmdir(pattern.c_str());
            return;
        }
        m_previousFolder = previous;
    }
    m_path = pattern;
}

TempFolder::~TempFolder() {
    if (!m_previousFolder.empty() && chdir(m_previousFolder.c_str()) != 0) {
        perror("chdir");
    }
    // Links are removed, never followed.
    if (!m_path.empty()) {
        // Depth first, since remove() cannot delete a folder that still has entries.
        nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
}
