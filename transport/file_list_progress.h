// Observer of the sending side of file pushes. Every default does nothing.
// OnFilePush and OnFilePushesComplete run on the push worker thread when one
// is started (except for a set that has nothing to push, which completes
// inside Send); OnSendAborted runs in the thread that calls Receive.
#pragma once

#include "transport/rak_net_types.h"

namespace RakNet {

class FileList;

class FileListProgress {
public:
    FileListProgress() = default;
    virtual ~FileListProgress() = default;

    // Directory scans only.
    virtual void OnAddFilesFromDirectoryStarted(FileList* /*fileList*/, char* /*dir*/) {}
    virtual void OnDirectory(FileList* /*fileList*/, char* /*dir*/,
                             unsigned int /*directoriesRemaining*/) {}
    virtual void OnFile(FileList* /*fileList*/, char* /*dir*/, char* /*fileName*/,
                        unsigned int /*fileSize*/) {}

    // One part of a file is about to go out.
    virtual void OnFilePush(const char* /*fileName*/, unsigned int /*fileLengthBytes*/,
                            unsigned int /*offset*/, unsigned int /*bytesBeingSent*/, bool /*done*/,
                            SystemAddress /*targetSystem*/, unsigned short /*setId*/) {}
    // The recipient's connection has acknowledged the last part of the set.
    virtual void OnFilePushesComplete(SystemAddress /*systemAddress*/, unsigned short /*setId*/) {}
    // The recipient's connection ended while parts of its sets were still
    // due; once for all of them.
    virtual void OnSendAborted(SystemAddress /*systemAddress*/) {}
};

}  // namespace RakNet
