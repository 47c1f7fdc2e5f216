// A content-addressed view of one directory tree: every distinct content is
// one slot keyed by its SHA-1 digest and carries every name it has; a second
// index maps the lower-cased names to their slots.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared/net_file_slot.h"

class CDirIterator;

// Receives the store's log lines, already formatted.
typedef void (*StoreLogFunction)(const char* line);

// Longest name the store keeps; a longer one is left out, not cut, since a
// cut name can equal another file's name and serve the wrong content.
constexpr uint32_t MAX_STORE_NAME_LENGTH = 127;

// True when a's digest comes before b's, byte by byte as unsigned values.
bool CompareSlotHash(const CNetFileSlot* a, const CNetFileSlot* b);

// SHA-1 of one buffer.
void ComputeSHA1(uint8_t out[SHA1_DIGEST_SIZE], const void* data, uint32_t length);

struct SlotHashLess {
    using is_transparent = void;
    bool operator()(const CNetFileSlot* a, const CNetFileSlot* b) const;
    bool operator()(const CNetFileSlot* a, const uint8_t* digest) const;
    bool operator()(const uint8_t* digest, const CNetFileSlot* b) const;
};

typedef std::set<CNetFileSlot*, SlotHashLess> NetFileSlotSet;

class CNetFileList {
public:
    explicit CNetFileList(const char* basePath, StoreLogFunction pfnLog = nullptr);
    virtual ~CNetFileList();
    CNetFileList(const CNetFileList&) = delete;
    CNetFileList& operator=(const CNetFileList&) = delete;

    // Walks the tree once; later calls do nothing.
    void Scan();
    // Adds one name of one content and answers its slot. data (malloc'd or
    // null) passes to the store, which frees it when the content is known.
    CNetFileSlot* AddFile(const uint8_t* digest, const char* name, void* data, uint32_t size);
    void BuildNameIndex(bool removeDuplicates);
    // Appends the index keys (lower-cased names) that begin with the prefix,
    // in byte order. The prefix is given in lower case.
    void ListFilesWithPrefix(std::vector<const char*>& out, const char* prefix) const;
    // The slot with exactly this digest, or null.
    CNetFileSlot* FindSlot(const uint8_t* digest) const;

    const char* GetBasePath() const { return m_szBasePath; }
    const NetFileSlotSet& GetSlots() const { return m_Slots; }
    uint32_t GetNameCount() const;
    void SetKeepData(bool keep) { m_bKeepData = keep ? 1 : 0; }

protected:
    virtual CNetFileSlot* CreateSlot(const uint8_t* digest);
    virtual CNetFileSlotInstance* CreateSlotInstance(const char* name);
    virtual void OnDuplicateName(const char* name);

    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    void ScanDirectory(const char* diskPath, const char* relPrefix);
    void ScanEntry(const char* diskPath, const char* relPrefix, const CDirIterator& entry);
    void ScanFile(const char* diskPath, const char* name);
    bool HashFile(const char* diskPath, const char* name, uint8_t digest[SHA1_DIGEST_SIZE],
                  void** data, uint32_t* size);

    char m_szBasePath[260];
    uint8_t m_bScanned;
    uint8_t m_bKeepData;
    NetFileSlotSet m_Slots;
    std::map<std::string, CNetFileSlot*> m_NameIndex;
    StoreLogFunction m_pfnLog;
};
