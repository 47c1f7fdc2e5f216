/*
 * Keeps one name in a fixed buffer, cutting it after 127 characters.
 */
#include "shared/net_file_slot_instance.h"

#include "shared/text_routines.h"

CNetFileSlotInstance::CNetFileSlotInstance(const char* name) {
    SetName(name);
}

void CNetFileSlotInstance::SetName(const char* name) {
    SafeStrCopy(m_szName, name, sizeof(m_szName));
}
