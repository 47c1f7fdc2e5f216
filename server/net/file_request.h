// A client's request for store files (message 184): a count, the client's
// id for the set, and the SHA-1 digests of the files it lacks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace RakNet {
class BitStream;
}

typedef std::array<uint8_t, 20> FileDigest;

struct FileRequest {
    uint8_t nCount = 0;
    uint16_t nSetId = 0;
    // The digests in the order asked, each once: a repeated digest would
    // push the same file twice. A digest the payload does not hold whole is
    // left out; it could name no stored file.
    std::vector<FileDigest> aDigests;
};

// Reads the payload as the wire gives it; fields it does not hold whole stay 0.
FileRequest ReadFileRequest(RakNet::BitStream* in);
FileRequest ReadFileRequest(const unsigned char* payload, unsigned int length);
