// The server's observer of file pushes. It runs on the transport's threads
// and only appends notices to the completion queue, which the main thread
// drains at the start of each receive loop.
#pragma once

#include "transport/file_list_progress.h"

class CPushCompletionQueue;

class ServerFileListCB : public RakNet::FileListProgress {
public:
    explicit ServerFileListCB(CPushCompletionQueue* pQueue) : m_pQueue(pQueue) {}

    // A part that ends its file short of the file's length means the file
    // could not be read: the transport skips the rest of it.
    void OnFilePush(const char* fileName, unsigned int fileLengthBytes, unsigned int offset,
                    unsigned int bytesBeingSent, bool done, RakNet::SystemAddress targetSystem,
                    unsigned short setId) override;
    void OnFilePushesComplete(RakNet::SystemAddress systemAddress, unsigned short setId) override;
    void OnSendAborted(RakNet::SystemAddress systemAddress) override;

private:
    CPushCompletionQueue* m_pQueue;
};
