/*
 * Walks a directory tree and groups its files by content: each file is hashed with SHA-1, and
 * files with equal digests share one slot that carries all their names. Scan goes down through
 * ScanDirectory and ScanEntry, which call each other for subfolders, then ScanFile, HashFile and
 * AddFile for each file. What cannot be taken is logged and left out, and the walk goes on.
 * BuildNameIndex must run after the slots are filled, since ListFilesWithPrefix reads only the
 * index it builds, while FindSlot searches the slots directly.
 */
#include "shared/net_file_list.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared/dir_iterator.h"
#include "shared/text_routines.h"
#include "transport/sha1.h"

namespace {

// Files are hashed in pieces of this size, so the scan's memory stays the
// same whatever the size of a file.
constexpr size_t kHashChunkSize = 64 * 1024;

// Room for a directory that fits the search pattern, "/", and an entry name.
constexpr size_t kDiskPathSize = 1024;

// Sizes are 32-bit on the wire and in the slots.
constexpr int64_t kMaxStoreFileSize = 0xFFFFFFFFll;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Closes the file at whichever return leaves HashFile, so the failure paths need no fclose of
// their own.
class CFileCloser {
public:
    explicit CFileCloser(FILE* file) : m_pFile(file) {}
    ~CFileCloser() {
        if (m_pFile != nullptr) {
            fclose(m_pFile);
        }
    }

private:
    FILE* m_pFile;
};

}  // namespace

// The strict "less than" matters to the set: two slots of which neither comes before the other
// count as the same content.
bool CompareSlotHash(const CNetFileSlot* a, const CNetFileSlot* b) {
    return memcmp(a->GetHash(), b->GetHash(), SHA1_DIGEST_SIZE) < 0;
}

bool SlotHashLess::operator()(const CNetFileSlot* a, const CNetFileSlot* b) const {
    return CompareSlotHash(a, b);
}

// This overload and the next let the set be searched with a bare digest, without building a slot
// for the search.
bool SlotHashLess::operator()(const CNetFileSlot* a, const uint8_t* digest) const {
    return memcmp(a->GetHash(), digest, SHA1_DIGEST_SIZE) < 0;
}

bool SlotHashLess::operator()(const uint8_t* digest, const CNetFileSlot* b) const {
    return memcmp(digest, b->GetHash(), SHA1_DIGEST_SIZE) < 0;
}

void ComputeSHA1(uint8_t out[SHA1_DIGEST_SIZE], const void* data, uint32_t length) {
    RakNet::CSHA1 sha1;
    sha1.Reset();
    sha1.Update(static_cast<const unsigned char*>(data), length);
    sha1.Final();
    sha1.GetHash(out);
}

CNetFileList::CNetFileList(const char* basePath, StoreLogFunction pfnLog)
    : m_bScanned(0), m_bKeepData(0), m_pfnLog(pfnLog) {
    SafeStrCopy(m_szBasePath, basePath, sizeof(m_szBasePath));
    size_t length = strlen(m_szBasePath);
    // Paths are joined with a "/" of their own, so "./store/" is kept as "./store". A base of "/"
    // alone becomes empty, and joined paths still begin with "/".
    while (length > 0 && IsSeparator(m_szBasePath[length - 1])) {
        m_szBasePath[--length] = '\0';
    }
}

// The index only borrows its slot pointers; the set's pointers are the ones that own. Clearing the
// set does not compare elements, so the deleted slots are not read again.
CNetFileList::~CNetFileList() {
    for (CNetFileSlot* slot : m_Slots) {
        delete slot;
    }
    m_NameIndex.clear();
    m_Slots.clear();
}

void CNetFileList::Log(const char* format, ...) {
    if (m_pfnLog == nullptr) {
        return;
    }
    char line[512];
    va_list args;
    va_start(args, format);
    // A longer line is cut to 511 characters and still terminated.
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    m_pfnLog(line);
}

void CNetFileList::Scan() {
    // A second walk would add every name to its slot once more.
    if (m_bScanned) {
        return;
    }
    ScanDirectory(m_szBasePath, "");
    m_bScanned = 1;
}

void CNetFileList::ScanDirectory(const char* diskPath, const char* relPrefix) {
    // Tested here although the iterator copes with it, because the iterator would just yield
    // nothing and the folder would vanish from the store without a log line.
    if (!CDirIterator::FitsPattern(diskPath)) {
        Log("[STORE] Left out folder '%s': its path is too long to search.", diskPath);
        return;
    }
    // The search stays open while subfolders are scanned, so one iterator is alive for each level
    // of depth.
    CDirIterator entries(diskPath);
    while (entries.Next()) {
        ScanEntry(diskPath, relPrefix, entries);
    }
}

void CNetFileList::ScanEntry(const char* diskPath, const char* relPrefix,
                             const CDirIterator& entry) {
    char name[kDiskPathSize];
    char path[kDiskPathSize];
    // Two paths grow side by side: name is relative to the store's root and is what gets stored,
    // path is what the disk is asked for.
    snprintf(name, sizeof(name), "%s%s", relPrefix, entry.GetName());
    snprintf(path, sizeof(path), "%s/%s", diskPath, entry.GetName());

    // Links are never followed: they could lead back into the tree without
    // end, or out of it to files that were never meant to be served.
    if (entry.IsLink()) {
        Log("[STORE] Left out '%s': symbolic links are not followed.", name);
        return;
    }
    // A pipe or device would block or never end when read.
    if (entry.IsSpecial()) {
        Log("[STORE] Left out '%s': not a regular file or folder.", name);
        return;
    }
    if (entry.IsDirectory()) {
        // Every name below would be at least one character longer than this
        // prefix with its "/".
        if (strlen(name) + 1 >= MAX_STORE_NAME_LENGTH) {
            Log("[STORE] Left out folder '%s': the names in it would be longer than %u "
                "characters.",
                name, MAX_STORE_NAME_LENGTH);
            return;
        }
        strcat(name, "/");
        ScanDirectory(path, name);
        return;
    }
    ScanFile(path, name);
}

void CNetFileList::ScanFile(const char* diskPath, const char* name) {
    // Checked before hashing, so a file that cannot be listed is not read. A name of exactly 127
    // characters still fits the instance's 128-byte buffer with its terminator.
    if (strlen(name) > MAX_STORE_NAME_LENGTH) {
        Log("[STORE] Left out '%s': the name is longer than %u characters.", name,
            MAX_STORE_NAME_LENGTH);
        return;
    }
    uint8_t digest[SHA1_DIGEST_SIZE];
    void* data = nullptr;
    uint32_t size = 0;
    if (!HashFile(diskPath, name, digest, &data, &size)) {
        return;
    }
    AddFile(digest, name, data, size);
}

// Reads the file piece by piece into the digest. With m_bKeepData the
// pieces land in one buffer of the file's size, which the caller then owns.
bool CNetFileList::HashFile(const char* diskPath, const char* name,
                            uint8_t digest[SHA1_DIGEST_SIZE], void** data, uint32_t* size) {
    FILE* file = fopen(diskPath, "rb");
    if (file == nullptr) {
        Log("[STORE] Left out '%s': the file cannot be opened.", name);
        return false;
    }
    CFileCloser closer(file);

    // A failed seek leaves -1 and a failed ftello answers -1, so one test below catches both.
    int64_t length = -1;
    if (fseeko(file, 0, SEEK_END) == 0) {
        length = static_cast<int64_t>(ftello(file));
    }
    if (length < 0 || fseeko(file, 0, SEEK_SET) != 0) {
        Log("[STORE] Left out '%s': the file size cannot be read.", name);
        return false;
    }
    // Guards the cast below: 4294967295 bytes still fit in 32 bits, while 4294967296 would become
    // 0.
    if (length > kMaxStoreFileSize) {
        Log("[STORE] Left out '%s': the file is 4 GiB or larger.", name);
        return false;
    }
    uint32_t total = static_cast<uint32_t>(length);

    unsigned char* kept = nullptr;
    // An empty file keeps a null pointer; malloc(0) may answer null, which would look like a lack
    // of memory.
    if (m_bKeepData && total > 0) {
        kept = static_cast<unsigned char*>(malloc(total));
        if (kept == nullptr) {
            Log("[STORE] Left out '%s': no memory to keep the file.", name);
            return false;
        }
    }

    RakNet::CSHA1 sha1;
    sha1.Reset();
    unsigned char chunk[kHashChunkSize];
    uint32_t done = 0;
    while (done < total) {
        // A file of 150000 bytes is read as 65536, 65536 and 18928 bytes.
        size_t want = total - done < kHashChunkSize ? total - done : kHashChunkSize;
        unsigned char* target = kept != nullptr ? kept + done : chunk;
        size_t got = fread(target, 1, want, file);
        // A short read just goes round again; zero means end of file or an error, and asking again
        // could loop forever.
        if (got == 0) {
            break;
        }
        sha1.Update(target, static_cast<unsigned int>(got));
        done += static_cast<uint32_t>(got);
    }
    // Reached when the file shrank or failed during reading. The digest would then belong to a
    // part of it, so the buffer is released and the outputs stay untouched.
    if (done != total) {
        free(kept);
        Log("[STORE] Left out '%s': the file cannot be read whole.", name);
        return false;
    }
    sha1.Final();
    sha1.GetHash(digest);
    *data = kept;
    *size = total;
    return true;
}

// The first file with a given content supplies the slot's data and size; later ones add just their
// name. The spare slot is deleted before it is given data, so its destructor cannot free a buffer
// the caller passed in.
CNetFileSlot* CNetFileList::AddFile(const uint8_t* digest, const char* name, void* data,
                                    uint32_t size) {
    CNetFileSlot* created = CreateSlot(digest);
    CNetFileSlot* slot = created;
    NetFileSlotSet::iterator found = m_Slots.find(digest);
    if (found != m_Slots.end()) {
        slot = *found;
        // The pointer comparison protects a caller that hands back the very buffer the slot
        // already owns.
        if (data != nullptr && data != slot->GetData()) {
            free(data);
        }
        delete created;
    } else {
        slot->SetData(data, size);
        m_Slots.insert(slot);
    }
    slot->m_Instances.push_back(CreateSlotInstance(name));
    return slot;
}

// Slots are visited in digest order, so of two names that differ only in case, such as "Map.txt"
// and "map.txt", the one whose content has the lower digest wins.
void CNetFileList::BuildNameIndex(bool removeDuplicates) {
    // A second build starts over, so that names are not all taken for
    // duplicates of themselves.
    m_NameIndex.clear();
    NetFileSlotSet::iterator it = m_Slots.begin();
    while (it != m_Slots.end()) {
        CNetFileSlot* slot = *it;
        std::vector<CNetFileSlotInstance*>& names = slot->m_Instances;
        size_t i = 0;
        while (i < names.size()) {
            char key[MAX_STORE_NAME_LENGTH + 1];
            StrToLowerCopy(key, names[i]->GetName(), sizeof(key));
            // With removeDuplicates false a repeated name stays in its slot, but the index goes on
            // pointing to the first slot that had it.
            if (m_NameIndex.emplace(key, slot).second || !removeDuplicates) {
                ++i;
                continue;
            }
            // Reported before the delete, because the text belongs to the instance.
            OnDuplicateName(names[i]->GetName());
            delete names[i];
            // The next name moves into position i, so i is not advanced here.
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // A slot that lost all its names has no index entry pointing to it, so it can go. Pointers
        // to it obtained earlier become invalid.
        if (removeDuplicates && names.empty()) {
            delete slot;
            it = m_Slots.erase(it);
        } else {
            ++it;
        }
    }
}

void CNetFileList::ListFilesWithPrefix(std::vector<const char*>& out, const char* prefix) const {
    // Sorted keys with a common prefix lie next to each other, so the walk starts at the first
    // candidate and stops at the first mismatch. The pointers handed out last until the index is
    // rebuilt.
    for (auto it = m_NameIndex.lower_bound(prefix); it != m_NameIndex.end(); ++it) {
        if (!StartsWithNoCase(it->first.c_str(), prefix)) {
            break;
        }
        out.push_back(it->first.c_str());
    }
}

CNetFileSlot* CNetFileList::FindSlot(const uint8_t* digest) const {
    NetFileSlotSet::const_iterator found = m_Slots.find(digest);
    return found != m_Slots.end() ? *found : nullptr;
}

uint32_t CNetFileList::GetNameCount() const {
    uint32_t count = 0;
    for (const CNetFileSlot* slot : m_Slots) {
        count += static_cast<uint32_t>(slot->m_Instances.size());
    }
    return count;
}

CNetFileSlot* CNetFileList::CreateSlot(const uint8_t* digest) {
    return new CNetFileSlot(digest);
}

CNetFileSlotInstance* CNetFileList::CreateSlotInstance(const char* name) {
    return new CNetFileSlotInstance(name);
}

// Does nothing by default; an override must copy the name if it needs it later, since the instance
// is deleted right after the call.
void CNetFileList::OnDuplicateName(const char*) {}
