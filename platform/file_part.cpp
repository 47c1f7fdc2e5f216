/*
 * Reads a slice of a file through one descriptor: open, check type and size with fstat, then
 * pread. Because the check and the read use the same descriptor, replacing the path in between
 * cannot change which file is read.
 */
#include "platform/file_part.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool IsExpectedFile(int fd, uint64_t expectedSize) {
    struct stat info;
    if (fstat(fd, &info) != 0) {
        return false;
    }
    return S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) == expectedSize;
}

uint32_t ReadAt(int fd, uint32_t offset, uint32_t count, void* dest) {
    uint32_t done = 0;
    char* out = static_cast<char*>(dest);
    while (done < count) {
        // pread may deliver less than asked, so each round continues behind the bytes already
        // held: with count 1000 and a first read of 600, the next asks for 400 at offset + 600.
        ssize_t got = pread(fd, out + done, count - done, static_cast<off_t>(offset) + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // At the end of the file pread answers 0, and the caller gets the shorter count.
        if (got <= 0) {
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    return done;
}

}  // namespace

uint32_t ReadRegularFilePart(const char* path, uint64_t expectedSize, uint32_t offset,
                             uint32_t count, void* dest) {
    if (path == nullptr || dest == nullptr || count == 0) {
        return 0;
    }
    // Non-blocking, so that a path swapped for a pipe cannot stall the
    // reading thread in open.
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return 0;
    }
    uint32_t got = IsExpectedFile(fd, expectedSize) ? ReadAt(fd, offset, count, dest) : 0;
    close(fd);
    return got;
}
