/*
 * Forces a stream or a folder to disk with fsync; a stream is flushed first, since fsync cannot
 * see bytes still in the stdio buffer.
 */
#include "platform/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

bool PlatformSyncFile(FILE* file) {
    if (!file || std::fflush(file) != 0) {
        return false;
    }
    return fsync(fileno(file)) == 0;
}

bool PlatformSyncFolder(const char* path) {
    int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool bOk = fsync(fd) == 0;
    close(fd);
    return bOk;
}
