// A set of files to push: each entry is either a reference (a name the
// receiver sees, a disk path its bytes are read from, and a length) or holds
// its bytes in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace RakNet {

// Per-file user data that travels with every file message (13 bytes).
struct FileListNodeContext {
    unsigned char op = 0;
    uint32_t flnc_extraData1 = 0;
    uint32_t flnc_extraData2 = 0;
    uint32_t flnc_extraData3 = 0;
    // Local only, never sent.
    void* dataPtr = nullptr;
    unsigned int dataLength = 0;

    FileListNodeContext() = default;
    FileListNodeContext(unsigned char o, uint32_t e1, uint32_t e2, uint32_t e3)
        : op(o), flnc_extraData1(e1), flnc_extraData2(e2), flnc_extraData3(e3) {}
};

struct FileListNode {
    std::string filename;        // as the receiver will see it
    std::string fullPathToFile;  // where a reference's bytes are read from
    std::vector<char> data;      // bytes of an in-memory entry
    unsigned int dataLengthBytes = 0;
    unsigned int fileLengthBytes = 0;
    FileListNodeContext context;
    bool isAReference = false;
};

class FileList {
public:
    // Longest name an entry may have.
    static const unsigned int kMaxFileNameLength = 512;

    FileList() = default;
    ~FileList() = default;
    static FileList* GetInstance() { return new FileList; }
    static void DestroyInstance(FileList* list) { delete list; }

    // Adds an entry; a reference holds no data (data may be null). An entry
    // with the name of an existing one replaces it, unless both lengths are
    // the same, in which case the new one is ignored. Names that are empty
    // or longer than kMaxFileNameLength are refused. Answers whether the
    // entry was taken.
    bool AddFile(const char* filename, const char* fullPathToFile, const char* data,
                 unsigned int dataLength, unsigned int fileLength, FileListNodeContext context,
                 bool isAReference = false);
    void Clear() { fileList.clear(); }

    std::vector<FileListNode> fileList;
};

}  // namespace RakNet
