/*
 * Keeps a table from path to announced size that Expect fills and GetFilePart consults before any
 * disk access. Both sides take the same lock, but only around the table itself. A path has to be
 * announced before its first part is requested, or that request yields 0 bytes.
 */
#include "server/net/store_file_reader.h"

#include "platform/file_part.h"

void CStoreFileReader::Expect(const char* path, uint32_t size) {
    if (path == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_Lock);
    // The map keeps its own copy of the path, so the caller's string may go away afterwards.
    // Announcing the same path again replaces the size.
    m_Expected[path] = size;
}

// Copies the size out while the lock is held, so the caller never keeps a reference into the map.
// The path must not be null, since it is turned into a std::string for the lookup, and it has to
// equal the announced one byte for byte.
bool CStoreFileReader::FindExpectedSize(const char* path, uint32_t* size) {
    std::lock_guard<std::mutex> guard(m_Lock);
    auto it = m_Expected.find(path);
    if (it == m_Expected.end()) {
        return false;
    }
    *size = it->second;
    return true;
}

unsigned int CStoreFileReader::GetFilePart(const char* filename, unsigned int startReadBytes,
                                           unsigned int numBytesToRead,
                                           void* preallocatedDestination,
                                           RakNet::FileListNodeContext /*context*/) {
    uint32_t size = 0;
    // The null test comes first because the lookup cannot take a null path.
    if (filename == nullptr || !FindExpectedSize(filename, &size)) {
        return 0;
    }
    // The lock is already released here, so a slow disk read does not hold up the main thread in
    // Expect.
    return ReadRegularFilePart(filename, size, startReadBytes, numBytesToRead,
                               preallocatedDestination);
}
