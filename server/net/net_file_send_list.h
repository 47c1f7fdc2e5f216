// One set of store files being prepared for a push. The entries refer to
// files on disk and hold no data: the transport reads them part by part.
#pragma once

#include <cstdint>

namespace RakNet {
class FileList;
}

class CNetFileSendList {
public:
    CNetFileSendList();
    ~CNetFileSendList();
    CNetFileSendList(const CNetFileSendList&) = delete;
    CNetFileSendList& operator=(const CNetFileSendList&) = delete;

    // The client receives the file under name; its bytes are read from
    // fullPath when it is pushed. The context travels all zero.
    void AddFileReference(const char* fullPath, const char* name, uint32_t size);

    RakNet::FileList* GetFileList() const { return m_pFileList; }
    uint32_t GetFileCount() const;

private:
    RakNet::FileList* m_pFileList;
};
