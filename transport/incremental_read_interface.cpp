/*
 * Serves each part of a file with its own open, seek, read and close, keeping no state between
 * calls.
 */
#include "transport/incremental_read_interface.h"

#include <cstdio>

namespace RakNet {

unsigned int IncrementalReadInterface::GetFilePart(const char* filename,
                                                   unsigned int startReadBytes,
                                                   unsigned int numBytesToRead,
                                                   void* preallocatedDestination,
                                                   FileListNodeContext /*context*/) {
    if (filename == nullptr || preallocatedDestination == nullptr || numBytesToRead == 0) {
        return 0;
    }
    // Opened per part, so a push holds no file open between its parts.
    std::FILE* file = std::fopen(filename, "rb");
    if (file == nullptr) {
        return 0;
    }
    unsigned int got = 0;
    // Seeking past the end succeeds and the read then yields 0. A last part may be short: 4 bytes
    // asked at offset 8 of a 10-byte file give 2.
    if (std::fseek(file, static_cast<long>(startReadBytes), SEEK_SET) == 0) {
        got =
            static_cast<unsigned int>(std::fread(preallocatedDestination, 1, numBytesToRead, file));
    }
    std::fclose(file);
    return got;
}

}  // namespace RakNet
