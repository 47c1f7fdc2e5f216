/*
 * Holds the digest, names and optional data of one content, and frees names and data with the
 * slot.
 */
#include "shared/net_file_slot.h"

#include <cstdlib>
#include <cstring>

CNetFileSlot::CNetFileSlot(const uint8_t* digest) : m_pData(nullptr), m_uSize(0) {
    memcpy(m_Hash, digest, sizeof(m_Hash));
}

CNetFileSlot::~CNetFileSlot() {
    for (CNetFileSlotInstance* instance : m_Instances) {
        delete instance;
    }
    m_Instances.clear();
    FreeData();
}

void CNetFileSlot::SetData(void* data, uint32_t size) {
    m_pData = data;
    m_uSize = size;
}

// The size is left as it was, and a repeated call is harmless.
void CNetFileSlot::FreeData() {
    free(m_pData);
    m_pData = nullptr;
}
