#include "shared/server_file_list.h"

#include <cstdint>
#include <cstdio>

CServerFileList::CServerFileList(const char* basePath, StoreLogFunction pfnLog)
    : CNetFileList(basePath, pfnLog) {
    SetKeepData(false);
    // Virtual calls made here stop at this class: a class derived from it would not see its own
    // overrides used.
    Scan();
    BuildNameIndex(true);
    uint32_t names = GetNameCount();
    if (names > MAX_WELCOME_FILE_ENTRIES) {
        Log("[STORE] Warning: the store holds %u names; players are offered only the first %u.",
            names, MAX_WELCOME_FILE_ENTRIES);
    }
}

bool CServerFileList::FindFile(const uint8_t* digest, char* path, uint32_t pathSize,
                               const char** name, uint32_t* size) const {
    const CNetFileSlot* slot = FindSlot(digest);
    if (slot == nullptr || slot->m_Instances.empty()) {
        return false;
    }
    // All names of a slot have the same content, so the first one will do.
    const char* first = slot->m_Instances.front()->GetName();
    if (pathSize > 0) {
        snprintf(path, pathSize, "%s/%s", GetBasePath(), first);
    }
    *name = first;
    *size = slot->GetSize();
    return true;
}

void CServerFileList::ListFiles(std::vector<FileListEntry>& out) const {
    AppendEntries(out, UINT32_MAX);
}

void CServerFileList::ListWelcomeFiles(std::vector<FileListEntry>& out) const {
    AppendEntries(out, MAX_WELCOME_FILE_ENTRIES);
}

void CServerFileList::AppendEntries(std::vector<FileListEntry>& out, uint32_t limit) const {
    uint32_t taken = 0;
    for (const CNetFileSlot* slot : GetSlots()) {
        for (const CNetFileSlotInstance* instance : slot->m_Instances) {
            // Tested before each addition, so exactly limit entries fit.
            if (taken == limit) {
                return;
            }
            out.push_back(FileListEntry{slot->GetHash(), instance->GetName()});
            ++taken;
        }
    }
}
