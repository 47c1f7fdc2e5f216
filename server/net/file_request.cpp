/*
 * Turns the payload of a file request into a FileRequest, with the raw-bytes overload wrapping its
 * input in a stream for the other.
 */
#include "server/net/file_request.h"

#include <algorithm>

#include "server/net/wire.h"
#include "transport/bit_stream.h"

FileRequest ReadFileRequest(RakNet::BitStream* in) {
    FileRequest request;
    in->Read(request.nCount);
    in->Read(request.nSetId);
    for (int i = 0; i < request.nCount; i++) {
        FileDigest digest;
        // The count is only what the client claims: with nCount 3 and 45 bytes left, two digests
        // are read and the third ends the loop, so nCount can exceed the size of aDigests.
        if (!ReadBytes(in, digest.data(), static_cast<unsigned int>(digest.size()))) {
            break;
        }
        if (std::find(request.aDigests.begin(), request.aDigests.end(), digest) ==
            request.aDigests.end()) {
            request.aDigests.push_back(digest);
        }
    }
    return request;
}

FileRequest ReadFileRequest(const unsigned char* payload, unsigned int length) {
    if (payload == nullptr) {
        return FileRequest();
    }
    RakNet::BitStream in(const_cast<unsigned char*>(payload), length, false);
    return ReadFileRequest(&in);
}
