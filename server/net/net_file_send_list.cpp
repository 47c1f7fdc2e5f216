/*
 * Owns one transport file list, so a pointer from GetFileList must not outlive this object.
 */
#include "server/net/net_file_send_list.h"

#include "transport/file_list.h"

CNetFileSendList::CNetFileSendList() : m_pFileList(RakNet::FileList::GetInstance()) {}

CNetFileSendList::~CNetFileSendList() {
    RakNet::FileList::DestroyInstance(m_pFileList);
}

void CNetFileSendList::AddFileReference(const char* fullPath, const char* name, uint32_t size) {
    // The transport takes the name before the path, the reverse of this method's own order.
    m_pFileList->AddFile(name, fullPath, nullptr, size, size, RakNet::FileListNodeContext(), true);
}

uint32_t CNetFileSendList::GetFileCount() const {
    return static_cast<uint32_t>(m_pFileList->fileList.size());
}
