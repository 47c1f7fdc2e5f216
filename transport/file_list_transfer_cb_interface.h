// What the receiving side of a file push reports to the application.
#pragma once

#include "transport/bit_stream.h"
#include "transport/file_list.h"
#include "transport/rak_net_types.h"

namespace RakNet {

struct OnFileStruct {
    unsigned int fileIndex = 0;  // position in the set, from 0
    char fileName[512] = {0};
    // The whole file, allocated with malloc. When OnFile answers false the
    // application owns it and frees it with free().
    char* fileData = nullptr;
    BitSize_t byteLengthOfThisFile = 0;
    BitSize_t bytesDownloadedForThisFile = 0;
    unsigned short setID = 0;
    unsigned int numberOfFilesInThisSet = 0;
    unsigned int byteLengthOfThisSet = 0;
    unsigned int bytesDownloadedForThisSet = 0;
    FileListNodeContext context;
    SystemAddress senderSystemAddress;
    RakNetGUID senderGuid;
};

struct FileProgressStruct {
    OnFileStruct* onFileStruct = nullptr;
    // Approximate part numbers of the chunk just received.
    unsigned int partCount = 0;
    unsigned int partTotal = 0;
    unsigned int dataChunkLength = 0;
    char* firstDataChunk = nullptr;  // the chunk's bytes (valid during the call)
    char* iriDataChunk = nullptr;
    unsigned int iriWriteOffset = 0;  // offset of the chunk in the file
    SystemAddress senderSystemAddress;
    RakNetGUID senderGuid;
    bool allocateIrIDataChunkAutomatically = true;
};

struct DownloadCompleteStruct {
    unsigned short setID = 0;
    unsigned int numberOfFilesInThisSet = 0;
    unsigned int byteLengthOfThisSet = 0;
    SystemAddress senderSystemAddress;
    RakNetGUID senderGuid;
};

class FileListTransferCBInterface {
public:
    virtual ~FileListTransferCBInterface() = default;

    // A whole file arrived. Answer true to let the transfer free fileData.
    virtual bool OnFile(OnFileStruct* onFileStruct) = 0;
    // A part of a file arrived (also once for a file that came whole).
    virtual void OnFileProgress(FileProgressStruct* fps) = 0;
    // Once per frame; answer false to drop the set.
    virtual bool Update() { return true; }
    // Every file of the set arrived. Answer true to keep the set
    // registered, false to drop it.
    virtual bool OnDownloadComplete(DownloadCompleteStruct* /*dcs*/) { return false; }
    // The transfer lets go of this handler.
    virtual void OnDereference() {}
};

}  // namespace RakNet
