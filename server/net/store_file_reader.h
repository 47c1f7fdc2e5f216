// Reads the parts of pushed store files on the transport's worker thread.
// Only files that a push announced are read, and each only while it is
// still the regular file of the size the store listed (see
// ReadRegularFilePart); anything else reads as nothing, which makes the
// transport leave the file out.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "transport/incremental_read_interface.h"

class CStoreFileReader : public RakNet::IncrementalReadInterface {
public:
    CStoreFileReader() = default;
    CStoreFileReader(const CStoreFileReader&) = delete;
    CStoreFileReader& operator=(const CStoreFileReader&) = delete;

    // Main thread, before the push of the file starts. The store never
    // changes during a run, so an entry stays valid once made.
    void Expect(const char* path, uint32_t size);

    unsigned int GetFilePart(const char* filename, unsigned int startReadBytes,
                             unsigned int numBytesToRead, void* preallocatedDestination,
                             RakNet::FileListNodeContext context) override;

private:
    bool FindExpectedSize(const char* path, uint32_t* size);

    std::mutex m_Lock;  // guards m_Expected: the main thread adds, the worker reads
    std::map<std::string, uint32_t> m_Expected;
};
