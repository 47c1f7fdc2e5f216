// Pushes sets of files to a connected system and receives sets pushed to
// this one. The sending side reads each file part by part through an
// IncrementalReadInterface, one part per acknowledgement of the receiver,
// on a worker thread when one is started. The receiving side reassembles
// the parts of every set it was told to expect (SetupReceive).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/file_list.h"
#include "transport/file_list_progress.h"
#include "transport/file_list_transfer_cb_interface.h"
#include "transport/incremental_read_interface.h"
#include "transport/plugin_interface.h"
#include "transport/rak_net_types.h"

namespace RakNet {

class BitStream;

class FileListTransfer : public PluginInterface2 {
public:
    static constexpr unsigned short kInvalidSetId = 65535;
    static constexpr unsigned int kDefaultChunkSize = 16u * 1024u * 1024u;

    static FileListTransfer* GetInstance() { return new FileListTransfer; }
    static void DestroyInstance(FileListTransfer* transfer) { delete transfer; }

    FileListTransfer();
    ~FileListTransfer() override;
    FileListTransfer(const FileListTransfer&) = delete;
    FileListTransfer& operator=(const FileListTransfer&) = delete;

    // --- Sending ----------------------------------------------------------------
    // Starts numThreads workers that read and send the parts of pushes
    // (once; later calls are ignored). Without them parts are read and sent
    // inside Send and Receive. The priority is accepted and ignored.
    void StartIncrementalReadThreads(int numThreads, int threadPriority = 0);
    // Pushes the list to recipient under setId. References are read through
    // reader (the default disk reader when null) in parts of chunkSize bytes;
    // in-memory entries go whole at once. The list may be destroyed when
    // this returns.
    void Send(FileList* fileList, RakPeerInterface* rakPeer, SystemAddress recipient,
              unsigned short setId, PacketPriority priority, char orderingChannel,
              IncrementalReadInterface* reader = nullptr,
              unsigned int chunkSize = kDefaultChunkSize);
    // Files still queued for pushing to that address (the one being pushed
    // counts until its last part is out).
    unsigned int GetPendingFilesToAddress(SystemAddress recipient);
    // Observers of pushes; a second registration of one observer is ignored.
    void AddCallback(FileListProgress* callback);
    void RemoveCallback(FileListProgress* callback);
    void ClearCallbacks();

    // --- Receiving ------------------------------------------------------------------
    // Registers a handler for the next set that sender pushes; answers the
    // set id to tell the sender, or kInvalidSetId when not connected to it.
    unsigned short SetupReceive(FileListTransferCBInterface* handler, bool deleteHandler,
                                SystemAddress allowedSender);
    void CancelReceive(unsigned short setId);
    bool IsHandlerActive(unsigned short setId) const;

    // --- Plugin --------------------------------------------------------------------
    void Update() override;
    PluginReceiveResult OnReceive(Packet* packet) override;
    void OnClosedConnection(const SystemAddress& address, RakNetGUID guid,
                            PI2_LostConnectionReason reason) override;
    void OnRakPeerShutdown() override;
    void OnDetach() override;

private:
    struct PendingFile {
        std::string name;
        std::string path;
        unsigned int dataLength = 0;
        FileListNodeContext context;
        unsigned int setIndex = 0;
        unsigned int offset = 0;
    };
    struct PushJob {
        uint64_t serial = 0;
        SystemAddress recipient;
        unsigned short setId = 0;
        RakPeerInterface* peer = nullptr;
        PacketPriority priority = HIGH_PRIORITY;
        char channel = 0;
        IncrementalReadInterface* reader = nullptr;
        unsigned int chunkSize = kDefaultChunkSize;
        std::deque<PendingFile> files;
        bool awaitingAck = false;
    };
    // A file arriving in parts. Its buffer grows with the bytes that came,
    // not with the length the sender announced.
    struct PartialFile {
        char* data = nullptr;
        unsigned int capacity = 0;
        unsigned int received = 0;
        unsigned int length = 0;
    };
    struct Receiver {
        unsigned short setId = 0;
        FileListTransferCBInterface* handler = nullptr;
        bool deleteHandler = false;
        SystemAddress allowedSender;
        bool gotHeader = false;
        unsigned int filesInSet = 0;
        unsigned int bytesInSet = 0;
        unsigned int filesReceived = 0;
        unsigned int bytesReceived = 0;
        std::map<unsigned int, PartialFile> partial;
    };
    // The fields before a file's bytes, common to whole files and parts.
    struct FileHeader {
        FileListNodeContext context;
        unsigned short setId = 0;
        char name[512] = {0};
        unsigned int index = 0;
        unsigned int length = 0;
    };

    // Sending.
    void SendHeader(RakPeerInterface* peer, SystemAddress recipient, unsigned short setId,
                    PacketPriority priority, char channel, unsigned int count, unsigned int total);
    void SendWholeFile(RakPeerInterface* peer, SystemAddress recipient, unsigned short setId,
                       PacketPriority priority, char channel, const FileListNode& node,
                       unsigned int index);
    void SendFileMessage(RakPeerInterface* peer, const BitStream& header, const char* data,
                         unsigned int dataLength, PacketPriority priority,
                         PacketReliability reliability, char channel, SystemAddress recipient);
    void ScheduleStep(uint64_t serial);
    void RunStep(uint64_t serial);
    void WorkerLoop();
    void StopWorkers();
    void DropAllJobs();
    void NotifyPush(const PendingFile& file, unsigned int bytes, bool done, SystemAddress recipient,
                    unsigned short setId);
    void NotifyComplete(SystemAddress recipient, unsigned short setId);
    void NotifyAborted(SystemAddress recipient);
    std::vector<FileListProgress*> CallbacksCopy();
    void OnPushAck(Packet* packet);

    // Receiving.
    static bool ReadFileHeader(BitStream& in, FileHeader& header);
    void OnSetHeader(Packet* packet);
    void OnWholeFile(Packet* packet);
    void OnFilePart(Packet* packet);
    static bool StorePart(PartialFile& part, const unsigned char* bytes, unsigned int offset,
                          unsigned int chunk);
    void SendPushAck(SystemAddress sender, unsigned short setId);
    Receiver* FindReceiver(unsigned short setId, SystemAddress sender);
    bool StillRegistered(const Receiver* receiver) const;
    void FileArrived(Receiver* receiver, const FileHeader& header, char* data, Packet* packet);
    void CheckSetComplete(Receiver* receiver, Packet* packet);
    static void DescribeFile(OnFileStruct& ofs, const Receiver& receiver, const FileHeader& header,
                             const Packet& packet);
    void RemoveReceiver(Receiver* receiver);
    void RemoveReceiversFrom(SystemAddress sender);
    void RemoveAllReceivers();

    IncrementalReadInterface m_DefaultReader;

    std::mutex m_JobsLock;  // guards m_aJobs and m_nNextSerial
    std::vector<PushJob> m_aJobs;
    uint64_t m_nNextSerial;

    // Held around every send of a part and by shutdown, so that no part
    // reaches a peer after it has shut down.
    std::mutex m_SendLock;
    bool m_bPeerUsable;

    std::mutex m_QueueLock;  // guards the step queue and the stop flag
    std::condition_variable m_QueueSignal;
    std::deque<uint64_t> m_aStepQueue;
    bool m_bStopWorkers;
    std::vector<std::thread> m_aWorkers;

    std::mutex m_CallbacksLock;
    std::vector<FileListProgress*> m_aCallbacks;

    // Receiving side: only touched on the thread that calls Receive.
    std::vector<Receiver*> m_aReceivers;
    unsigned short m_nNextSetId;
};

}  // namespace RakNet
