// Reading one part of a file that is about to be sent to a client. The
// only place that opens such files with the system's calls.
#pragma once

#include <cstdint>

// Copies up to count bytes from offset of the file at path into dest and
// answers how many were copied. The file is opened without following a
// symbolic link and must still be a regular file of expectedSize bytes, so
// that a file swapped for a link or for something else after it was listed
// is never read; any failure answers 0.
uint32_t ReadRegularFilePart(const char* path, uint64_t expectedSize, uint32_t offset,
                             uint32_t count, void* dest);
