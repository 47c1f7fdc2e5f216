// Reads one part of a file for a push. The default reads the byte range
// from the file on disk; a subclass may read from anywhere else.
#pragma once

#include "transport/file_list.h"

namespace RakNet {

class IncrementalReadInterface {
public:
    IncrementalReadInterface() = default;
    virtual ~IncrementalReadInterface() = default;

    // Copies up to numBytesToRead bytes from offset startReadBytes of the
    // file into preallocatedDestination; answers the number of bytes read,
    // 0 when the file cannot be opened or ends before the offset. Runs on
    // the push worker thread.
    virtual unsigned int GetFilePart(const char* filename, unsigned int startReadBytes,
                                     unsigned int numBytesToRead, void* preallocatedDestination,
                                     FileListNodeContext context);
};

}  // namespace RakNet
