// One distinct content of the store, keyed by its SHA-1 digest, with every
// name under which it exists.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/net_file_slot_instance.h"

constexpr uint32_t SHA1_DIGEST_SIZE = 20;

class CNetFileSlot {
public:
    explicit CNetFileSlot(const uint8_t* digest);
    virtual ~CNetFileSlot();
    CNetFileSlot(const CNetFileSlot&) = delete;
    CNetFileSlot& operator=(const CNetFileSlot&) = delete;

    const uint8_t* GetHash() const { return m_Hash; }
    uint32_t GetSize() const { return m_uSize; }
    void* GetData() const { return m_pData; }
    // The slot owns data from here on (allocated with malloc).
    void SetData(void* data, uint32_t size);
    void FreeData();

    // The names in the order they were added; the slot owns them.
    std::vector<CNetFileSlotInstance*> m_Instances;

private:
    uint8_t m_Hash[SHA1_DIGEST_SIZE];
    void* m_pData;
    uint32_t m_uSize;
};
