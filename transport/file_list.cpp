/*
 * Checks a file entry, copies its strings and bytes into a node and stores it, so the caller may
 * release its buffers once AddFile returns. A linear search by name finds the entry that a new one
 * would duplicate.
 */
#include "transport/file_list.h"

#include <cstring>

namespace RakNet {

bool FileList::AddFile(const char* filename, const char* fullPathToFile, const char* data,
                       unsigned int dataLength, unsigned int fileLength,
                       FileListNodeContext context, bool isAReference) {
    if (filename == nullptr) {
        return false;
    }
    size_t nameLength = std::strlen(filename);
    if (nameLength == 0 || nameLength > kMaxFileNameLength) {
        return false;
    }
    if (!isAReference && data == nullptr && dataLength > 0) {
        return false;  // an in-memory entry must bring its bytes
    }
    FileListNode node;
    node.filename = filename;
    node.fullPathToFile = fullPathToFile != nullptr ? fullPathToFile : "";
    node.dataLengthBytes = dataLength;
    node.fileLengthBytes = fileLength;
    node.context = context;
    node.isAReference = isAReference;
    if (!isAReference && dataLength > 0) {
        node.data.assign(data, data + dataLength);
    }
    for (FileListNode& existing : fileList) {
        if (existing.filename == node.filename) {
            if (existing.dataLengthBytes == dataLength && existing.fileLengthBytes == fileLength) {
                return false;
            }
            // The new entry takes over the old one's position. The position is what a transfer
            // sends as the file's index, so the entries around it keep theirs too.
            existing = std::move(node);
            return true;
        }
    }
    fileList.push_back(std::move(node));
    return true;
}

}  // namespace RakNet
