// The sending side of the file-list transfer: pushes, their pace, their
// observers.
//
// Threads: Send, CancelPushesTo, OnPushAck and the plugin's connection
// events run on the application's thread; parts are read and sent by the
// workers (or, without them, inside Send and Receive). Every part waits
// for its connection: a worker that has pushes going looks again every
// kPollMs for what the connections have acknowledged.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "transport/bit_stream.h"
#include "transport/file_list_transfer.h"
#include "transport/rak_peer_interface.h"
#include "transport/string_compressor.h"

namespace RakNet {

namespace {

void WriteContext(BitStream& out, const FileListNodeContext& context) {
    out.Write(context.op);
    out.Write(context.flnc_extraData1);
    out.Write(context.flnc_extraData2);
    out.Write(context.flnc_extraData3);
}

}  // namespace

void FileListTransfer::StartIncrementalReadThreads(int numThreads, int /*threadPriority*/) {
    if (!m_aWorkers.empty() || numThreads <= 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_bStopWorkers = false;
    }
    for (int i = 0; i < numThreads; ++i) {
        m_aWorkers.emplace_back(&FileListTransfer::WorkerLoop, this);
    }
}

void FileListTransfer::StopWorkers() {
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_bStopWorkers = true;
    }
    m_QueueSignal.notify_all();
    for (std::thread& worker : m_aWorkers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    m_aWorkers.clear();
}

// Sleeps until woken, or, while pushes are going on, for kPollMs at most.
void FileListTransfer::WorkerLoop() {
    bool watching = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_QueueLock);
            auto woken = [this] { return m_bStopWorkers || m_bWake; };
            if (watching) {
                m_QueueSignal.wait_for(lock, std::chrono::milliseconds(kPollMs), woken);
            } else {
                m_QueueSignal.wait(lock, woken);
            }
            if (m_bStopWorkers) {
                return;
            }
            m_bWake = false;
        }
        watching = Pump();
    }
}

void FileListTransfer::Wake() {
    if (m_aWorkers.empty()) {
        Pump();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_bWake = true;
    }
    m_QueueSignal.notify_one();
}

void FileListTransfer::Send(FileList* fileList, RakPeerInterface* rakPeer, SystemAddress recipient,
                            unsigned short setId, PacketPriority priority, char orderingChannel,
                            IncrementalReadInterface* reader, unsigned int chunkSize) {
    if (fileList == nullptr || rakPeer == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_SendLock);
        m_bPeerUsable = true;
    }
    if (chunkSize == 0) {
        chunkSize = kDefaultChunkSize;  // a part of 0 bytes would never advance
    }
    const std::vector<FileListNode>& nodes = fileList->fileList;
    PinOutflow(rakPeer, recipient, orderingChannel);
    if (nodes.empty()) {
        NotifyComplete(recipient, setId);
    }
    unsigned int total = 0;
    for (const FileListNode& node : nodes) {
        total += node.dataLengthBytes;
    }
    Push(rakPeer, recipient, orderingChannel, priority,
         MakeHeader(setId, static_cast<unsigned int>(nodes.size()), total));

    PushJob job;
    job.recipient = recipient;
    job.setId = setId;
    job.peer = rakPeer;
    job.priority = priority;
    job.channel = orderingChannel;
    job.reader = reader != nullptr ? reader : &m_DefaultReader;
    job.chunkSize = chunkSize;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const FileListNode& node = nodes[i];
        if (!node.isAReference) {
            Push(rakPeer, recipient, orderingChannel, priority,
                 MakeWholeFile(setId, node, static_cast<unsigned int>(i)));
            continue;
        }
        PendingFile file;
        file.name = node.filename;
        file.path = node.fullPathToFile;
        file.dataLength = node.dataLengthBytes;
        file.context = node.context;
        file.setIndex = static_cast<unsigned int>(i);
        job.files.push_back(std::move(file));
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        // Pinned, so still there: only a reported close takes it, and that
        // comes on this thread.
        Outflow* outflow = FindOutflow(recipient, orderingChannel);
        if (outflow != nullptr) {
            outflow->pins--;
        }
        if (!job.files.empty()) {
            job.serial = m_nNextSerial++;
            m_aJobs.push_back(std::move(job));
            queued = true;
        }
    }
    if (queued) {
        Wake();
    } else if (!nodes.empty()) {
        NotifyComplete(recipient, setId);  // only in-memory files, gone already
    }
}

unsigned int FileListTransfer::CancelPushesTo(SystemAddress recipient) {
    unsigned int ended = DropJobsTo(recipient);
    if (ended > 0) {
        // Its outflow goes once the connection holds nothing of it.
        Wake();
    }
    return ended;
}

unsigned int FileListTransfer::DropJobsTo(SystemAddress recipient) {
    std::lock_guard<std::mutex> guard(m_JobsLock);
    auto end = std::remove_if(m_aJobs.begin(), m_aJobs.end(),
                              [&recipient](const PushJob& j) { return j.recipient == recipient; });
    unsigned int ended = static_cast<unsigned int>(m_aJobs.end() - end);
    m_aJobs.erase(end, m_aJobs.end());
    return ended;
}

// --- Pace ---------------------------------------------------------------------------

FileListTransfer::PeerAnswer FileListTransfer::AskPeer(RakPeerInterface* peer,
                                                       SystemAddress recipient, char channel,
                                                       uint64_t* bytes, uint64_t* connection) {
    std::lock_guard<std::mutex> guard(m_SendLock);
    if (!m_bPeerUsable) {
        return PeerAnswer::Unusable;
    }
    return peer->GetAcknowledgedBytes(recipient, static_cast<unsigned char>(channel), bytes,
                                      connection)
               ? PeerAnswer::Connected
               : PeerAnswer::Gone;
}

FileListTransfer::Outflow* FileListTransfer::FindOutflow(SystemAddress recipient, char channel) {
    for (Outflow& outflow : m_aOutflows) {
        if (outflow.Matches(recipient, channel)) {
            return &outflow;
        }
    }
    return nullptr;
}

// Makes sure the recipient has its outflow and keeps it there until Send
// has put the set on it. A new outflow starts from what the connection has
// acknowledged so far (an old one only went when everything pushed before
// had been acknowledged); without a connection it is not live.
void FileListTransfer::PinOutflow(RakPeerInterface* peer, SystemAddress recipient, char channel) {
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        if (Outflow* outflow = FindOutflow(recipient, channel)) {
            outflow->pins++;
            return;
        }
    }
    uint64_t bytes = 0;
    uint64_t connection = 0;
    bool live = AskPeer(peer, recipient, channel, &bytes, &connection) == PeerAnswer::Connected;
    std::lock_guard<std::mutex> guard(m_JobsLock);
    Outflow* outflow = FindOutflow(recipient, channel);
    if (outflow == nullptr) {
        Outflow fresh;
        fresh.recipient = recipient;
        fresh.channel = channel;
        fresh.peer = peer;
        fresh.live = live;
        fresh.connection = connection;
        fresh.sent = fresh.acknowledged = bytes;
        m_aOutflows.push_back(fresh);
        outflow = &m_aOutflows.back();
    }
    outflow->pins++;
}

// Counts the message against the connection's outflow, then hands it over.
void FileListTransfer::Push(RakPeerInterface* peer, SystemAddress recipient, char channel,
                            PacketPriority priority, const Message& message) {
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        if (Outflow* outflow = FindOutflow(recipient, channel)) {
            outflow->sent += message.Size();
        }
    }
    SendMessage(peer, message, priority, channel, recipient);
}

// Asks the connections, then sends every part that is due, until nothing
// more can go now. Answers whether any push still waits for a connection.
bool FileListTransfer::Pump() {
    for (;;) {
        Refresh();
        bool stepped = false;
        Step step;
        while (TakeStep(&step)) {
            RunStep(step);
            stepped = true;
        }
        if (!stepped) {
            break;
        }
    }
    std::lock_guard<std::mutex> guard(m_JobsLock);
    return std::any_of(m_aOutflows.begin(), m_aOutflows.end(),
                       [](const Outflow& o) { return o.live; });
}

// Learns what each live connection has acknowledged and completes the sets
// whose last part it has; a connection the peer no longer knows sends no
// more (its close, reported on the receiving thread, ends the jobs). Lets
// go of outflows that serve nothing any more.
void FileListTransfer::Refresh() {
    struct Asked {
        SystemAddress recipient;
        char channel;
        RakPeerInterface* peer;
        PeerAnswer answer;
        uint64_t bytes;
        uint64_t connection;
    };
    std::vector<Asked> asked;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        for (const Outflow& outflow : m_aOutflows) {
            if (outflow.live) {
                asked.push_back(
                    {outflow.recipient, outflow.channel, outflow.peer, PeerAnswer::Gone, 0, 0});
            }
        }
    }
    for (Asked& a : asked) {
        a.answer = AskPeer(a.peer, a.recipient, a.channel, &a.bytes, &a.connection);
    }
    std::vector<std::pair<SystemAddress, unsigned short>> completed;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        for (const Asked& a : asked) {
            Outflow* outflow = FindOutflow(a.recipient, a.channel);
            if (outflow == nullptr || a.answer == PeerAnswer::Unusable) {
                continue;
            }
            if (a.answer == PeerAnswer::Gone || a.connection != outflow->connection) {
                outflow->live = false;
                continue;
            }
            outflow->acknowledged = a.bytes;
        }
        for (size_t i = 0; i < m_aJobs.size();) {
            const PushJob& job = m_aJobs[i];
            const Outflow* outflow = FindOutflow(job.recipient, job.channel);
            if (job.files.empty() && outflow != nullptr && outflow->live &&
                outflow->acknowledged >= job.completeAt) {
                completed.push_back({job.recipient, job.setId});
                m_aJobs.erase(m_aJobs.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        m_aOutflows.erase(
            std::remove_if(m_aOutflows.begin(), m_aOutflows.end(),
                           [this](const Outflow& o) {
                               return !o.busy && o.pins == 0 && (!o.live || o.InFlight() == 0) &&
                                      std::none_of(m_aJobs.begin(), m_aJobs.end(),
                                                   [&o](const PushJob& j) {
                                                       return o.Matches(j.recipient, j.channel);
                                                   });
                           }),
            m_aOutflows.end());
    }
    for (const auto& set : completed) {
        NotifyComplete(set.first, set.second);
    }
}

// The next part that may go: of a connection that holds nothing of its
// pushes, from its oldest set whose receiver is not still to acknowledge a
// part, while the parts in flight leave room for it. Connections take
// turns. Marks the connection busy with the part until RunStep is done.
bool FileListTransfer::TakeStep(Step* step) {
    std::lock_guard<std::mutex> guard(m_JobsLock);
    uint64_t inFlight = BytesInFlightLocked();
    size_t count = m_aOutflows.size();
    for (size_t k = 0; k < count; ++k) {
        size_t index = (m_nNextOutflow + k) % count;
        Outflow& outflow = m_aOutflows[index];
        if (!outflow.live || outflow.busy || outflow.InFlight() > 0) {
            continue;
        }
        auto job = std::find_if(m_aJobs.begin(), m_aJobs.end(), [&outflow](const PushJob& j) {
            return outflow.Matches(j.recipient, j.channel) && !j.files.empty() && !j.awaitingAck;
        });
        if (job == m_aJobs.end()) {
            continue;
        }
        const PendingFile& file = job->files.front();
        unsigned int remaining = file.dataLength > file.offset ? file.dataLength - file.offset : 0;
        unsigned int wanted = std::min(remaining, job->chunkSize);
        if (inFlight > 0 && inFlight + wanted > kMaxBytesInFlight) {
            return false;
        }
        outflow.busy = true;
        outflow.reserved = wanted;
        m_nNextOutflow = index + 1;
        step->serial = job->serial;
        step->file = file;
        step->peer = job->peer;
        step->recipient = job->recipient;
        step->setId = job->setId;
        step->priority = job->priority;
        step->channel = job->channel;
        step->reader = job->reader;
        step->wanted = wanted;
        return true;
    }
    return false;
}

// One part of the file at the head of the set: read it, report it, count
// it against the connection and hand it over, unless the set ended
// meanwhile.
void FileListTransfer::RunStep(const Step& step) {
    const PendingFile& file = step.file;
    char* part = step.wanted > 0 ? static_cast<char*>(std::malloc(step.wanted)) : nullptr;
    unsigned int got = 0;
    if (part != nullptr) {
        got = step.reader->GetFilePart(file.path.c_str(), file.offset, step.wanted, part,
                                       file.context);
        got = std::min(got, step.wanted);
    }
    bool done = file.offset + got == file.dataLength;
    if (!done && got == 0) {
        // The file cannot be read (gone, or shorter than announced): end it
        // here rather than send empty parts forever, so the rest of the set
        // and its completion still follow.
        done = true;
    }

    BitStream header;
    header.Write(static_cast<unsigned char>(ID_FILE_LIST_REFERENCE_PUSH));
    WriteContext(header, file.context);
    header.Write(step.setId);
    StringCompressor::Instance()->EncodeString(file.name.c_str(), kMaxNameChars, &header);
    header.WriteCompressed(file.setIndex);
    header.WriteCompressed(file.dataLength);
    header.WriteCompressed(file.offset);
    header.WriteCompressed(got);
    header.Write(done);
    Message message = MakeMessage(header, part, got);
    std::free(part);
    NotifyPush(file, got, done, step.recipient, step.setId);

    bool alive = false;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        Outflow* outflow = FindOutflow(step.recipient, step.channel);
        if (outflow != nullptr) {
            outflow->busy = false;
            outflow->reserved = 0;
        }
        auto job = std::find_if(m_aJobs.begin(), m_aJobs.end(),
                                [&step](const PushJob& j) { return j.serial == step.serial; });
        if (outflow != nullptr && outflow->live && job != m_aJobs.end() && !message.Empty()) {
            alive = true;
            if (done) {
                job->files.pop_front();
            } else {
                job->files.front().offset = file.offset + got;
            }
            outflow->sent += message.Size();
            job->awaitingAck = !job->files.empty();
            if (job->files.empty()) {
                job->completeAt = outflow->sent;
            }
        }
    }
    if (alive) {
        SendMessage(step.peer, message, step.priority, step.channel, step.recipient);
    }
}

// --- Messages --------------------------------------------------------------------------

FileListTransfer::Message::Message(size_t size)
    : m_pData(static_cast<char*>(std::malloc(size))), m_nSize(m_pData != nullptr ? size : 0) {}

FileListTransfer::Message::~Message() {
    std::free(m_pData);
}

FileListTransfer::Message::Message(Message&& other) noexcept
    : m_pData(other.m_pData), m_nSize(other.m_nSize) {
    other.m_pData = nullptr;
    other.m_nSize = 0;
}

FileListTransfer::Message& FileListTransfer::Message::operator=(Message&& other) noexcept {
    if (this != &other) {
        std::free(m_pData);
        m_pData = other.m_pData;
        m_nSize = other.m_nSize;
        other.m_pData = nullptr;
        other.m_nSize = 0;
    }
    return *this;
}

FileListTransfer::Message FileListTransfer::MakeHeader(unsigned short setId, unsigned int count,
                                                       unsigned int total) {
    BitStream header;
    header.Write(static_cast<unsigned char>(ID_FILE_LIST_TRANSFER_HEADER));
    header.Write(setId);
    header.Write(count > 0);
    if (count > 0) {
        header.WriteCompressed(count);
        header.WriteCompressed(total);
    }
    return MakeMessage(header, nullptr, 0);
}

FileListTransfer::Message FileListTransfer::MakeWholeFile(unsigned short setId,
                                                          const FileListNode& node,
                                                          unsigned int index) {
    BitStream header;
    header.Write(static_cast<unsigned char>(ID_FILE_LIST_TRANSFER_FILE));
    WriteContext(header, node.context);
    header.Write(setId);
    StringCompressor::Instance()->EncodeString(node.filename.c_str(), kMaxNameChars, &header);
    header.WriteCompressed(index);
    unsigned int length =
        static_cast<unsigned int>(std::min<size_t>(node.dataLengthBytes, node.data.size()));
    header.WriteCompressed(length);
    return MakeMessage(header, node.data.data(), length);
}

// The header's stream is padded to whole bytes and the data follows it, so
// the data always starts on a byte boundary.
FileListTransfer::Message FileListTransfer::MakeMessage(const BitStream& header, const char* data,
                                                        unsigned int dataLength) {
    unsigned int headerBytes = header.GetNumberOfBytesUsed();
    Message message(static_cast<size_t>(headerBytes) + dataLength);
    if (message.Empty()) {
        return message;
    }
    std::memcpy(message.Data(), header.GetData(), headerBytes);
    if (dataLength > 0) {
        std::memcpy(message.Data() + headerBytes, data, dataLength);
    }
    return message;
}

void FileListTransfer::SendMessage(RakPeerInterface* peer, const Message& message,
                                   PacketPriority priority, char channel, SystemAddress recipient) {
    if (message.Empty()) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_SendLock);
    if (!m_bPeerUsable) {
        return;
    }
    peer->Send(message.Data(), static_cast<int>(message.Size()), priority, RELIABLE_ORDERED,
               channel, AddressOrGUID(recipient), false);
}

// --- Queries and acknowledgements ---------------------------------------------------------

unsigned int FileListTransfer::GetPendingFilesToAddress(SystemAddress recipient) {
    std::lock_guard<std::mutex> guard(m_JobsLock);
    unsigned int count = 0;
    for (const PushJob& job : m_aJobs) {
        if (job.recipient == recipient) {
            count += static_cast<unsigned int>(job.files.size());
        }
    }
    return count;
}

unsigned int FileListTransfer::GetPendingSetsToAddress(SystemAddress recipient) {
    std::lock_guard<std::mutex> guard(m_JobsLock);
    return static_cast<unsigned int>(
        std::count_if(m_aJobs.begin(), m_aJobs.end(),
                      [&recipient](const PushJob& j) { return j.recipient == recipient; }));
}

uint64_t FileListTransfer::GetBytesInFlight() {
    std::lock_guard<std::mutex> guard(m_JobsLock);
    return BytesInFlightLocked();
}

uint64_t FileListTransfer::BytesInFlightLocked() const {
    uint64_t bytes = 0;
    for (const Outflow& outflow : m_aOutflows) {
        bytes += outflow.live ? outflow.InFlight() + outflow.reserved : 0;
    }
    return bytes;
}

void FileListTransfer::OnPushAck(Packet* packet) {
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    unsigned short setId;
    if (!in.Read(setId)) {
        return;
    }
    bool moved = false;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        for (PushJob& job : m_aJobs) {
            // Only one part of a set is ever outstanding; a second
            // acknowledgement of it (or one for a set never pushed) moves
            // nothing, and none moves a part past what the connection holds.
            if (job.recipient == packet->systemAddress && job.setId == setId && job.awaitingAck) {
                job.awaitingAck = false;
                moved = true;
                break;
            }
        }
    }
    if (moved) {
        Wake();
    }
}

void FileListTransfer::DropAllJobs() {
    std::lock_guard<std::mutex> guard(m_JobsLock);
    m_aJobs.clear();
    m_aOutflows.clear();
}

// --- Observers ---------------------------------------------------------------------------

void FileListTransfer::AddCallback(FileListProgress* callback) {
    if (callback == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_CallbacksLock);
    if (std::find(m_aCallbacks.begin(), m_aCallbacks.end(), callback) == m_aCallbacks.end()) {
        m_aCallbacks.push_back(callback);
    }
}

void FileListTransfer::RemoveCallback(FileListProgress* callback) {
    std::lock_guard<std::mutex> guard(m_CallbacksLock);
    m_aCallbacks.erase(std::remove(m_aCallbacks.begin(), m_aCallbacks.end(), callback),
                       m_aCallbacks.end());
}

void FileListTransfer::ClearCallbacks() {
    std::lock_guard<std::mutex> guard(m_CallbacksLock);
    m_aCallbacks.clear();
}

std::vector<FileListProgress*> FileListTransfer::CallbacksCopy() {
    // Observers run without the lock held, so that one may register another.
    std::lock_guard<std::mutex> guard(m_CallbacksLock);
    return m_aCallbacks;
}

void FileListTransfer::NotifyPush(const PendingFile& file, unsigned int bytes, bool done,
                                  SystemAddress recipient, unsigned short setId) {
    for (FileListProgress* cb : CallbacksCopy()) {
        cb->OnFilePush(file.name.c_str(), file.dataLength, file.offset, bytes, done, recipient,
                       setId);
    }
}

void FileListTransfer::NotifyComplete(SystemAddress recipient, unsigned short setId) {
    for (FileListProgress* cb : CallbacksCopy()) {
        cb->OnFilePushesComplete(recipient, setId);
    }
}

void FileListTransfer::NotifyAborted(SystemAddress recipient) {
    for (FileListProgress* cb : CallbacksCopy()) {
        cb->OnSendAborted(recipient);
    }
}

}  // namespace RakNet
