// Pushes sets of files to a connected system and receives sets pushed to
// this one. The receiving side reassembles the parts of every set it was
// told to expect (SetupReceive).
//
// The sending side reads each file part by part through an
// IncrementalReadInterface, on a worker thread when one is started, and
// reads a part only when its connection can take it: the receiver has
// acknowledged the last part (its own acknowledgement message), the
// connection has acknowledged at the transport level every byte pushed to
// it before, and the parts that connections have not yet acknowledged stay
// within kMaxBytesInFlight over all of them. So, whatever a receiver sends,
// what one connection holds of its pushes is at most one part, and all
// connections together at most kMaxBytesInFlight (one part, when a part is
// larger), besides the set headers and the in-memory entries, which Send
// pushes whole. A set completes when its connection has acknowledged its
// last part. The transfer learns what a connection has acknowledged from
// the peer, by the bytes on the push's ordering channel, so pushes need an
// ordering channel that nothing else uses.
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
    // Parts handed to peers and not yet acknowledged by their connections,
    // over all pushes, past which no further part is read.
    static constexpr unsigned int kMaxBytesInFlight = 8u * 1024u * 1024u;
    // While a push waits for its connection, the worker asks again this often.
    static constexpr int kPollMs = 2;

    // Starts numThreads workers that read and send the parts of pushes
    // (once; later calls are ignored). Without them parts are read and sent
    // inside Send and Receive. The priority is accepted and ignored.
    void StartIncrementalReadThreads(int numThreads, int threadPriority = 0);
    // Pushes the list to recipient under setId. References are read through
    // reader (the default disk reader when null) in parts of chunkSize bytes;
    // in-memory entries go whole at once. The list may be destroyed when
    // this returns. Parts go only while the peer knows a connection to the
    // recipient; the push ends, with OnSendAborted, when the peer reports
    // the connection closed.
    void Send(FileList* fileList, RakPeerInterface* rakPeer, SystemAddress recipient,
              unsigned short setId, PacketPriority priority, char orderingChannel,
              IncrementalReadInterface* reader = nullptr,
              unsigned int chunkSize = kDefaultChunkSize);
    // Files still queued for pushing to that address (the one being pushed
    // counts until its last part is out).
    unsigned int GetPendingFilesToAddress(SystemAddress recipient);
    // Sets pushed to that address that have not completed: each counts until
    // its connection has acknowledged its last part.
    unsigned int GetPendingSetsToAddress(SystemAddress recipient);
    // Bytes of pushed parts that their connections had not acknowledged when
    // last asked, and parts being read, over all connections.
    uint64_t GetBytesInFlight();
    // Ends every push to the address without a notice; answers how many
    // sets it ended. What was already handed to the peer still goes out, and
    // a later push to the address waits for it like for any earlier part.
    unsigned int CancelPushesTo(SystemAddress recipient);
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
    static constexpr int kMaxNameChars = 512;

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
        // The receiver has yet to acknowledge the last part sent.
        bool awaitingAck = false;
        // Once files is empty every part has been handed to the peer, and the
        // set is complete when the connection has acknowledged completeAt
        // bytes of its outflow.
        uint64_t completeAt = 0;
    };
    // What one connection holds of its pushes on one ordering channel. The
    // counts run as the peer counts what the connection acknowledged, from
    // the connection's start. Every job has its outflow; an outflow goes
    // when its connection's close is reported, or when it has no job and
    // holds nothing.
    struct Outflow {
        SystemAddress recipient;
        char channel = 0;
        RakPeerInterface* peer = nullptr;
        // False once the peer knew no connection to the recipient, or a
        // later one: no part goes, and the peer's report of the close ends
        // the jobs.
        bool live = false;
        uint64_t connection = 0;    // the peer's number for the connection
        uint64_t sent = 0;          // bytes handed to the peer
        uint64_t acknowledged = 0;  // as last asked
        unsigned int reserved = 0;  // the part being read for it
        bool busy = false;          // one of its parts is being read and sent
        int pins = 0;               // Send is putting a set on it
        uint64_t InFlight() const { return sent > acknowledged ? sent - acknowledged : 0; }
        bool Matches(SystemAddress address, char ch) const {
            return recipient == address && channel == ch;
        }
    };
    // A part that is due, with what reading and sending it needs.
    struct Step {
        uint64_t serial = 0;
        PendingFile file;
        RakPeerInterface* peer = nullptr;
        SystemAddress recipient;
        unsigned short setId = 0;
        PacketPriority priority = HIGH_PRIORITY;
        char channel = 0;
        IncrementalReadInterface* reader = nullptr;
        unsigned int wanted = 0;
    };
    enum class PeerAnswer { Connected, Gone, Unusable };
    // A message built for sending. Its bytes come from the C heap, so that
    // running out of memory makes an empty message, not an exception.
    class Message {
    public:
        Message() = default;
        explicit Message(size_t size);
        ~Message();
        Message(Message&& other) noexcept;
        Message& operator=(Message&& other) noexcept;
        Message(const Message&) = delete;
        Message& operator=(const Message&) = delete;
        char* Data() const { return m_pData; }
        size_t Size() const { return m_nSize; }
        bool Empty() const { return m_nSize == 0; }

    private:
        char* m_pData = nullptr;
        size_t m_nSize = 0;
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
    static Message MakeHeader(unsigned short setId, unsigned int count, unsigned int total);
    static Message MakeWholeFile(unsigned short setId, const FileListNode& node,
                                 unsigned int index);
    static Message MakeMessage(const BitStream& header, const char* data, unsigned int dataLength);
    void SendMessage(RakPeerInterface* peer, const Message& message, PacketPriority priority,
                     char channel, SystemAddress recipient);
    PeerAnswer AskPeer(RakPeerInterface* peer, SystemAddress recipient, char channel,
                       uint64_t* bytes, uint64_t* connection);
    Outflow* FindOutflow(SystemAddress recipient, char channel);
    void PinOutflow(RakPeerInterface* peer, SystemAddress recipient, char channel);
    void Push(RakPeerInterface* peer, SystemAddress recipient, char channel,
              PacketPriority priority, const Message& message);
    void Wake();
    bool Pump();
    void Refresh();
    bool TakeStep(Step* step);
    // Parts pushed and not yet acknowledged, and parts being read, over the
    // live outflows; the caller holds m_JobsLock.
    uint64_t BytesInFlightLocked() const;
    void RunStep(const Step& step);
    void WorkerLoop();
    void StopWorkers();
    void DropAllJobs();
    unsigned int DropJobsTo(SystemAddress recipient);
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

    // Guards m_aJobs, m_aOutflows, m_nNextSerial and m_nNextOutflow. Never
    // held while m_SendLock is taken.
    std::mutex m_JobsLock;
    std::vector<PushJob> m_aJobs;  // oldest first
    std::vector<Outflow> m_aOutflows;
    uint64_t m_nNextSerial;
    size_t m_nNextOutflow;  // where the next search for a due part begins

    // Held around every call into the peer from the sending side and by
    // shutdown, so that the transfer never touches a peer that has shut down.
    std::mutex m_SendLock;
    bool m_bPeerUsable;

    std::mutex m_QueueLock;  // guards the wake and stop flags
    std::condition_variable m_QueueSignal;
    bool m_bWake;
    bool m_bStopWorkers;
    std::vector<std::thread> m_aWorkers;

    std::mutex m_CallbacksLock;
    std::vector<FileListProgress*> m_aCallbacks;

    // Receiving side: only touched on the thread that calls Receive.
    std::vector<Receiver*> m_aReceivers;
    unsigned short m_nNextSetId;
};

}  // namespace RakNet
