/*
 * Pushes sets of files to a connected system and rebuilds them at the other end, where
 * SetupReceive first hands out the set id the sender must use. Send puts out a header and the
 * in-memory files at once and queues references as a job. RunStep reads and sends one part, and
 * the acknowledgement from OnFilePart makes OnPushAck schedule the next. Received parts gather
 * until FileArrived passes the file on and CheckSetComplete closes the set. Jobs, step queue,
 * observers and peer flag have a lock each; the receiver list has none, so everything touching it
 * must run in one thread.
 */
#include "transport/file_list_transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "transport/bit_stream.h"
#include "transport/rak_peer_interface.h"
#include "transport/string_compressor.h"

namespace RakNet {

namespace {

// Limit given to both the encoding and the decoding of names, so a buffer passed to DecodeString
// must have room for this many characters.
const int kMaxNameChars = 512;

// The field order is part of the message format and must match ReadContext. One byte and three
// 32-bit values make the 13 bytes; dataPtr and dataLength stay behind because a pointer means
// nothing to another process.
void WriteContext(BitStream& out, const FileListNodeContext& context) {
    out.Write(context.op);
    out.Write(context.flnc_extraData1);
    out.Write(context.flnc_extraData2);
    out.Write(context.flnc_extraData3);
}

// Stops at the first field that cannot be read and leaves the later ones as they were, so after a
// false answer the context must not be used.
bool ReadContext(BitStream& in, FileListNodeContext& context) {
    return in.Read(context.op) && in.Read(context.flnc_extraData1) &&
           in.Read(context.flnc_extraData2) && in.Read(context.flnc_extraData3);
}

// Buffers handed to the application come from the C heap so that it can
// free them without knowing this library; never 0 bytes, so null means
// failure. Zeroed, so parts that never arrive read as zeros.
char* AllocateFile(unsigned int length) {
    return static_cast<char*>(std::calloc(length == 0 ? 1 : length, 1));
}

}  // namespace

FileListTransfer::FileListTransfer()
    : m_nNextSerial(1), m_bPeerUsable(true), m_bStopWorkers(false), m_nNextSetId(0) {}

// Workers are joined first because a running step still uses the jobs, the observers and the
// default reader. Removing the receivers calls their handlers, so a handler that is still
// registered must be alive at this point.
FileListTransfer::~FileListTransfer() {
    // The peer may already be gone (it is often destroyed first): touch
    // nothing of it here.
    StopWorkers();
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        m_aJobs.clear();
    }
    RemoveAllReceivers();
}

// --- Sending -----------------------------------------------------------------------

void FileListTransfer::StartIncrementalReadThreads(int numThreads, int /*threadPriority*/) {
    // Threads that already run are kept as they are, so a second call cannot change their number.
    // Without any threads, steps run in whichever thread calls ScheduleStep.
    if (!m_aWorkers.empty() || numThreads <= 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        // An earlier StopWorkers leaves the flag set, and new threads would then return from
        // WorkerLoop at once.
        m_bStopWorkers = false;
    }
    for (int i = 0; i < numThreads; ++i) {
        m_aWorkers.emplace_back(&FileListTransfer::WorkerLoop, this);
    }
}

void FileListTransfer::StopWorkers() {
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        // Set under the lock so that a worker cannot check the flag, miss the change and then go
        // to sleep after the notification has passed. A step already running is not interrupted;
        // the join below waits for it.
        m_bStopWorkers = true;
        m_aStepQueue.clear();
    }
    m_QueueSignal.notify_all();
    for (std::thread& worker : m_aWorkers) {
        if (worker.joinable()) {
            worker.join();
        }
    }
    m_aWorkers.clear();
}

void FileListTransfer::WorkerLoop() {
    for (;;) {
        uint64_t serial;
        {
            std::unique_lock<std::mutex> lock(m_QueueLock);
            // The condition is tested again after each wakeup, so a spurious one, or a step that
            // another worker took first, just means more waiting. The stop flag is looked at
            // before the queue, so stopping wins over queued steps.
            m_QueueSignal.wait(lock, [this] { return m_bStopWorkers || !m_aStepQueue.empty(); });
            if (m_bStopWorkers) {
                return;
            }
            serial = m_aStepQueue.front();
            m_aStepQueue.pop_front();
        }
        // Runs after the queue lock is released, since a step reads from disk and sends. Other
        // workers can take steps of other jobs meanwhile.
        RunStep(serial);
    }
}

// The set header leaves first and all files follow on the same ordered channel, so the receiver
// knows the file count before the first file arrives. The list is copied from during the call and
// not needed afterwards, but the peer and a reader passed in are kept as pointers and must outlive
// the job.
void FileListTransfer::Send(FileList* fileList, RakPeerInterface* rakPeer, SystemAddress recipient,
                            unsigned short setId, PacketPriority priority, char orderingChannel,
                            IncrementalReadInterface* reader, unsigned int chunkSize) {
    if (fileList == nullptr || rakPeer == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_SendLock);
        // A shutdown clears this flag; pushing again through a peer makes it usable once more.
        m_bPeerUsable = true;
    }
    if (chunkSize == 0) {
        chunkSize = kDefaultChunkSize;  // a part of 0 bytes would never advance
    }
    const std::vector<FileListNode>& nodes = fileList->fileList;
    if (nodes.empty()) {
        // No file will follow to trigger completion, so it is reported here. The header with a
        // count of 0 lets the receiver finish its set as well.
        NotifyComplete(recipient, setId);
        SendHeader(rakPeer, recipient, setId, priority, orderingChannel, 0, 0);
        return;
    }
    unsigned int total = 0;
    for (const FileListNode& node : nodes) {
        total += node.dataLengthBytes;
    }
    SendHeader(rakPeer, recipient, setId, priority, orderingChannel,
               static_cast<unsigned int>(nodes.size()), total);

    PushJob job;
    job.recipient = recipient;
    job.setId = setId;
    job.peer = rakPeer;
    job.priority = priority;
    job.channel = orderingChannel;
    job.reader = reader != nullptr ? reader : &m_DefaultReader;
    job.chunkSize = chunkSize;
    // The index runs over both kinds of entry. With an in-memory file, a reference and another
    // in-memory file, files 0 and 2 leave in this loop while the reference waits in the job as
    // number 1.
    for (size_t i = 0; i < nodes.size(); ++i) {
        const FileListNode& node = nodes[i];
        if (!node.isAReference) {
            SendWholeFile(rakPeer, recipient, setId, priority, orderingChannel, node,
                          static_cast<unsigned int>(i));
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
    // With in-memory entries alone, everything has been sent by now and no acknowledgement is due,
    // so no job is needed.
    if (job.files.empty()) {
        NotifyComplete(recipient, setId);
        return;
    }
    uint64_t serial;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        // The queue carries this number rather than a pointer to the job, so a step for a job that
        // has been dropped in the meantime finds nothing and ends quietly.
        serial = m_nNextSerial++;
        job.serial = serial;
        m_aJobs.push_back(std::move(job));
    }
    // Called after the jobs lock is released: without workers it enters RunStep directly, which
    // takes the same non-recursive lock.
    ScheduleStep(serial);
}

void FileListTransfer::ScheduleStep(uint64_t serial) {
    if (m_aWorkers.empty()) {
        RunStep(serial);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_aStepQueue.push_back(serial);
    }
    m_QueueSignal.notify_one();
}

// One part of the file at the head of the job: read it, report it, put the
// file back unless it is finished, then send the part. The receiver's
// acknowledgement of this part schedules the next step.
void FileListTransfer::RunStep(uint64_t serial) {
    // Everything the step needs is copied out under the lock, so that the slow read and the
    // observers run without it and the job may disappear in between.
    PendingFile file;
    RakPeerInterface* peer;
    SystemAddress recipient;
    unsigned short setId;
    PacketPriority priority;
    char channel;
    IncrementalReadInterface* reader;
    unsigned int chunkSize;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        auto it = std::find_if(m_aJobs.begin(), m_aJobs.end(),
                               [serial](const PushJob& j) { return j.serial == serial; });
        if (it == m_aJobs.end() || it->files.empty()) {
            return;
        }
        // The file stays queued (and counted as pending) until its last
        // part is out; only one step of a job runs at a time.
        file = it->files.front();
        peer = it->peer;
        recipient = it->recipient;
        setId = it->setId;
        priority = it->priority;
        channel = it->channel;
        reader = it->reader;
        chunkSize = it->chunkSize;
    }

    // The comparison keeps the unsigned subtraction from wrapping. A file of 100000 bytes with
    // parts of 40000 gives wanted values of 40000, 40000 and 20000.
    unsigned int remaining = file.dataLength > file.offset ? file.dataLength - file.offset : 0;
    unsigned int wanted = std::min(remaining, chunkSize);
    char* part = wanted > 0 ? static_cast<char*>(std::malloc(wanted)) : nullptr;
    unsigned int got = 0;
    if (part != nullptr) {
        got = reader->GetFilePart(file.path.c_str(), file.offset, wanted, part, file.context);
        // Caps what the reader claims to have read, because the part buffer holds only wanted
        // bytes.
        got = std::min(got, wanted);
    }
    // An empty file satisfies this at once, 0 + 0 == 0, and so goes out as a single part without
    // data. A short read that got something is not the end: the next step continues from where it
    // stopped.
    bool done = file.offset + got == file.dataLength;
    if (!done && got == 0) {
        // The file cannot be read (gone, or shorter than announced): end it
        // here rather than send empty parts forever, so the rest of the set
        // and its completion still follow.
        done = true;
    }

    // OnFilePart reads these fields in this same order, so a change here has to be made there too.
    // The context and set id come first because the receiver acknowledges as soon as it has those
    // two.
    BitStream header;
    header.Write(static_cast<unsigned char>(ID_FILE_LIST_REFERENCE_PUSH));
    WriteContext(header, file.context);
    header.Write(setId);
    StringCompressor::Instance()->EncodeString(file.name.c_str(), kMaxNameChars, &header);
    header.WriteCompressed(file.setIndex);
    header.WriteCompressed(file.dataLength);
    header.WriteCompressed(file.offset);
    header.WriteCompressed(got);
    header.Write(done);
    NotifyPush(file, got, done, recipient, setId);

    bool alive = false;
    bool complete = false;
    {
        // The job is looked up again because it may have been dropped during the read, for
        // instance by a closed connection, and the earlier iterator would be stale.
        std::lock_guard<std::mutex> guard(m_JobsLock);
        auto it = std::find_if(m_aJobs.begin(), m_aJobs.end(),
                               [serial](const PushJob& j) { return j.serial == serial; });
        if (it != m_aJobs.end()) {
            alive = true;
            if (done) {
                it->files.pop_front();
            } else {
                // The head is still the file this step copied, since no second step of the job can
                // start before the acknowledgement. A part that began at 40000 and got 40000 bytes
                // moves it on to 80000.
                it->files.front().offset = file.offset + got;
            }
            if (it->files.empty()) {
                complete = true;
                m_aJobs.erase(it);
            } else {
                // Set before the part is sent: the acknowledgement can be handled in another
                // thread right after sending, and OnPushAck would ignore it if the flag were not
                // up yet. It is also needed between files, as the last part of one file triggers
                // the first part of the next.
                it->awaitingAck = true;
            }
        }
    }
    // If the job vanished while the part was being read, the part is thrown away instead of being
    // sent to a closed connection.
    if (alive) {
        if (complete) {
            NotifyComplete(recipient, setId);
        }
        SendFileMessage(peer, header, part, got, priority, RELIABLE_ORDERED, channel, recipient);
    }
    std::free(part);
}

void FileListTransfer::SendHeader(RakPeerInterface* peer, SystemAddress recipient,
                                  unsigned short setId, PacketPriority priority, char channel,
                                  unsigned int count, unsigned int total) {
    BitStream header;
    header.Write(static_cast<unsigned char>(ID_FILE_LIST_TRANSFER_HEADER));
    header.Write(setId);
    // One bit tells whether the counts follow; OnSetHeader reads them only when it is set and
    // otherwise takes both as 0.
    header.Write(count > 0);
    if (count > 0) {
        header.WriteCompressed(count);
        header.WriteCompressed(total);
    }
    SendFileMessage(peer, header, nullptr, 0, priority, RELIABLE_ORDERED, channel, recipient);
}

void FileListTransfer::SendWholeFile(RakPeerInterface* peer, SystemAddress recipient,
                                     unsigned short setId, PacketPriority priority, char channel,
                                     const FileListNode& node, unsigned int index) {
    BitStream header;
    header.Write(static_cast<unsigned char>(ID_FILE_LIST_TRANSFER_FILE));
    WriteContext(header, node.context);
    header.Write(setId);
    StringCompressor::Instance()->EncodeString(node.filename.c_str(), kMaxNameChars, &header);
    header.WriteCompressed(index);
    // The node's fields are public, so the stated length may differ from the bytes held. With 100
    // stated and 60 held, 60 are announced and sent, and nothing past the vector is read.
    unsigned int length =
        static_cast<unsigned int>(std::min<size_t>(node.dataLengthBytes, node.data.size()));
    header.WriteCompressed(length);
    SendFileMessage(peer, header, node.data.data(), length, priority, RELIABLE_ORDERED, channel,
                    recipient);
}

// The header's stream is padded to whole bytes and the data follows it, so
// the data always starts on a byte boundary.
void FileListTransfer::SendFileMessage(RakPeerInterface* peer, const BitStream& header,
                                       const char* data, unsigned int dataLength,
                                       PacketPriority priority, PacketReliability reliability,
                                       char channel, SystemAddress recipient) {
    // Counts a partly filled last byte as whole: 17 bits of header take 3 bytes, and the data
    // begins at byte 3. The receiving side skips the same padding with AlignReadToByteBoundary.
    unsigned int headerBytes = header.GetNumberOfBytesUsed();
    size_t total = static_cast<size_t>(headerBytes) + dataLength;
    char* message = static_cast<char*>(std::malloc(total));
    if (message == nullptr) {
        return;
    }
    std::memcpy(message, header.GetData(), headerBytes);
    // Messages without data pass a null pointer, which memcpy must not be given even for 0 bytes.
    if (dataLength > 0) {
        std::memcpy(message + headerBytes, data, dataLength);
    }
    {
        // Held throughout the peer's Send, so that OnRakPeerShutdown, which takes the same lock,
        // cannot return while a worker is still inside the peer.
        std::lock_guard<std::mutex> guard(m_SendLock);
        if (m_bPeerUsable) {
            peer->Send(message, static_cast<int>(total), priority, reliability, channel,
                       AddressOrGUID(recipient), false);
        }
    }
    std::free(message);
}

// Counts references that are not finished, including the one being sent: three references with the
// first halfway through give 3. In-memory files do not appear, because Send passes them on without
// a job.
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

void FileListTransfer::OnPushAck(Packet* packet) {
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    unsigned short setId;
    if (!in.Read(setId)) {
        return;
    }
    // Serials start at 1, so 0 can stand for no matching job.
    uint64_t serial = 0;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        for (PushJob& job : m_aJobs) {
            // Only one part is ever outstanding; a second acknowledgement of
            // it (or one for a set never pushed) moves nothing.
            if (job.recipient == packet->systemAddress && job.setId == setId && job.awaitingAck) {
                // Cleared under the lock, so a repeated acknowledgement finds no waiting job and
                // cannot start a second step beside the first.
                job.awaitingAck = false;
                serial = job.serial;
                break;
            }
        }
    }
    if (serial != 0) {
        ScheduleStep(serial);
    }
}

void FileListTransfer::DropAllJobs() {
    {
        // The two locks are taken one after the other, not nested. A worker that has already taken
        // a serial from the queue finds no job for it and returns.
        std::lock_guard<std::mutex> guard(m_QueueLock);
        m_aStepQueue.clear();
    }
    std::lock_guard<std::mutex> guard(m_JobsLock);
    m_aJobs.clear();
}

// --- Observers ---------------------------------------------------------------------------

void FileListTransfer::AddCallback(FileListProgress* callback) {
    if (callback == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_CallbacksLock);
    // An observer added twice is kept once, so it hears of each event a single time.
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
    // An observer removed while a round of calls is under way can still be called from that
    // round's copy, so it has to stay alive until the round is over.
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

// --- Plugin --------------------------------------------------------------------------------

PluginReceiveResult FileListTransfer::OnReceive(Packet* packet) {
    if (packet == nullptr || packet->data == nullptr || packet->length == 0) {
        return RR_CONTINUE_PROCESSING;
    }
    // The four message types used here are consumed even when they turn out to be malformed or
    // belong to no known set, so the application does not see them. The packet is released
    // afterwards, so pointers into it are valid during the handler call only.
    switch (packet->data[0]) {
        case ID_FILE_LIST_TRANSFER_HEADER:
            OnSetHeader(packet);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        case ID_FILE_LIST_TRANSFER_FILE:
            OnWholeFile(packet);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        case ID_FILE_LIST_REFERENCE_PUSH:
            OnFilePart(packet);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        case ID_FILE_LIST_REFERENCE_PUSH_ACK:
            OnPushAck(packet);
            return RR_STOP_PROCESSING_AND_DEALLOCATE;
        default:
            return RR_CONTINUE_PROCESSING;
    }
}

void FileListTransfer::Update() {
    for (size_t i = 0; i < m_aReceivers.size();) {
        Receiver* receiver = m_aReceivers[i];
        // The handler may cancel its own set inside Update, which deletes the receiver.
        // StillRegistered compares addresses without following the pointer, so it can be asked
        // about a deleted one.
        if (!receiver->handler->Update() && StillRegistered(receiver)) {
            RemoveReceiver(receiver);
            continue;
        }
        // Moves on only if this receiver is still in its place. After a removal the next one has
        // slid into slot i and must not be skipped.
        if (i < m_aReceivers.size() && m_aReceivers[i] == receiver) {
            ++i;
        }
    }
}

void FileListTransfer::OnClosedConnection(const SystemAddress& address, RakNetGUID /*guid*/,
                                          PI2_LostConnectionReason /*reason*/) {
    bool dropped = false;
    {
        std::lock_guard<std::mutex> guard(m_JobsLock);
        // Drops the jobs to this address under the lock. A step in progress notices on its second
        // lookup that its job is gone.
        auto end = std::remove_if(m_aJobs.begin(), m_aJobs.end(),
                                  [&address](const PushJob& j) { return j.recipient == address; });
        dropped = end != m_aJobs.end();
        m_aJobs.erase(end, m_aJobs.end());
    }
    // Observers are told after the lock is released, so they may ask for the pending files without
    // blocking on it. One call is made per connection, however many sets were cut off.
    if (dropped) {
        NotifyAborted(address);
    }
    RemoveReceiversFrom(address);
}

void FileListTransfer::OnRakPeerShutdown() {
    // Wait for a part being sent right now, then let no other one through.
    {
        std::lock_guard<std::mutex> guard(m_SendLock);
        m_bPeerUsable = false;
    }
    // Jobs end here without OnSendAborted; that call is made for closed connections.
    DropAllJobs();
    RemoveAllReceivers();
}

void FileListTransfer::OnDetach() {
    OnRakPeerShutdown();
}

// --- Receiving ------------------------------------------------------------------------------

unsigned short FileListTransfer::SetupReceive(FileListTransferCBInterface* handler,
                                              bool deleteHandler, SystemAddress allowedSender) {
    // The sender has to be connected already, because the set is tied to its address and is
    // removed when that connection closes.
    if (handler == nullptr || rakPeerInterface == nullptr ||
        rakPeerInterface->GetConnectionState(AddressOrGUID(allowedSender)) != IS_CONNECTED) {
        return kInvalidSetId;
    }
    unsigned short setId = m_nNextSetId;
    // Skip the invalid id and ids still waiting for their set.
    for (int tries = 0; tries < 65536 && (setId == kInvalidSetId || IsHandlerActive(setId));
         ++tries) {
        ++setId;
    }
    if (setId == kInvalidSetId || IsHandlerActive(setId)) {
        return kInvalidSetId;
    }
    // Starting the next search behind this id delays its reuse, so late messages of a finished set
    // are less likely to meet a new one.
    m_nNextSetId = static_cast<unsigned short>(setId + 1);
    Receiver* receiver = new Receiver;
    receiver->setId = setId;
    receiver->handler = handler;
    receiver->deleteHandler = deleteHandler;
    receiver->allowedSender = allowedSender;
    m_aReceivers.push_back(receiver);
    return setId;
}

void FileListTransfer::CancelReceive(unsigned short setId) {
    for (Receiver* receiver : m_aReceivers) {
        if (receiver->setId == setId) {
            RemoveReceiver(receiver);
            // Has to return at once, since the removal has invalidated the loop's iterators.
            return;
        }
    }
}

bool FileListTransfer::IsHandlerActive(unsigned short setId) const {
    for (const Receiver* receiver : m_aReceivers) {
        if (receiver->setId == setId) {
            return true;
        }
    }
    return false;
}

FileListTransfer::Receiver* FileListTransfer::FindReceiver(unsigned short setId,
                                                           SystemAddress sender) {
    for (Receiver* receiver : m_aReceivers) {
        // The id alone is not enough: a set takes files only from the system it was set up for,
        // and a message from elsewhere is treated as one for an unknown set.
        if (receiver->setId == setId && receiver->allowedSender == sender) {
            return receiver;
        }
    }
    return nullptr;
}

bool FileListTransfer::StillRegistered(const Receiver* receiver) const {
    return std::find(m_aReceivers.begin(), m_aReceivers.end(), receiver) != m_aReceivers.end();
}

void FileListTransfer::RemoveReceiver(Receiver* receiver) {
    auto it = std::find(m_aReceivers.begin(), m_aReceivers.end(), receiver);
    if (it == m_aReceivers.end()) {
        return;
    }
    // Taken off the list before the handler is called, so a handler that cancels the set from
    // OnDereference finds nothing and the receiver is not deleted twice.
    m_aReceivers.erase(it);
    // Buffers of unfinished files still belong to the receiver. Those of finished files have left
    // this map already, so they are not freed here.
    for (auto& entry : receiver->partial) {
        std::free(entry.second.data);
    }
    receiver->handler->OnDereference();
    if (receiver->deleteHandler) {
        delete receiver->handler;
    }
    delete receiver;
}

void FileListTransfer::RemoveReceiversFrom(SystemAddress sender) {
    for (size_t i = 0; i < m_aReceivers.size();) {
        if (m_aReceivers[i]->allowedSender == sender) {
            // The index stays put after a removal, as the following receiver moves into the gap.
            RemoveReceiver(m_aReceivers[i]);
        } else {
            ++i;
        }
    }
}

void FileListTransfer::RemoveAllReceivers() {
    while (!m_aReceivers.empty()) {
        RemoveReceiver(m_aReceivers.back());
    }
}

void FileListTransfer::OnSetHeader(Packet* packet) {
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    unsigned short setId;
    bool anyFiles;
    if (!in.Read(setId) || !in.Read(anyFiles)) {
        return;
    }
    Receiver* receiver = FindReceiver(setId, packet->systemAddress);
    if (receiver == nullptr) {
        return;
    }
    unsigned int count = 0;
    unsigned int total = 0;
    if (anyFiles && (!in.ReadCompressed(count) || !in.ReadCompressed(total))) {
        return;
    }
    receiver->gotHeader = true;
    receiver->filesInSet = count;
    receiver->bytesInSet = total;
    // An empty set completes right here, because 0 files received already equals the 0 announced.
    CheckSetComplete(receiver, packet);
}

bool FileListTransfer::ReadFileHeader(BitStream& in, FileHeader& header) {
    return ReadContext(in, header.context) && in.Read(header.setId) &&
           StringCompressor::Instance()->DecodeString(header.name, kMaxNameChars, &in) &&
           in.ReadCompressed(header.index) && in.ReadCompressed(header.length);
}

void FileListTransfer::OnWholeFile(Packet* packet) {
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    FileHeader header;
    if (!ReadFileHeader(in, header)) {
        return;
    }
    Receiver* receiver = FindReceiver(header.setId, packet->systemAddress);
    if (receiver == nullptr) {
        return;
    }
    in.AlignReadToByteBoundary();
    // The announced length must be covered by the bytes that really came, or the copy below would
    // run past the packet.
    if (in.GetNumberOfUnreadBits() / 8 < header.length) {
        return;
    }
    char* data = AllocateFile(header.length);
    if (data == nullptr) {
        return;
    }
    // The handler may keep the file, while the packet's memory goes away after this call, so the
    // bytes need a buffer of their own.
    std::memcpy(data, packet->data + in.GetReadOffset() / 8, header.length);

    OnFileStruct ofs;
    FileProgressStruct fps;
    fps.onFileStruct = &ofs;
    fps.partCount = 1;
    fps.partTotal = 1;
    fps.dataChunkLength = header.length;
    fps.firstDataChunk = data;
    fps.iriWriteOffset = 0;
    fps.senderSystemAddress = packet->systemAddress;
    fps.senderGuid = packet->guid;
    ofs.fileIndex = header.index;
    std::memcpy(ofs.fileName, header.name, sizeof(ofs.fileName));
    ofs.byteLengthOfThisFile = header.length;
    ofs.bytesDownloadedForThisFile = header.length;
    receiver->bytesReceived += header.length;
    ofs.setID = header.setId;
    ofs.numberOfFilesInThisSet = receiver->filesInSet;
    ofs.byteLengthOfThisSet = receiver->bytesInSet;
    ofs.bytesDownloadedForThisSet = receiver->bytesReceived;
    ofs.context = header.context;
    ofs.senderSystemAddress = packet->systemAddress;
    ofs.senderGuid = packet->guid;
    ofs.fileData = data;
    receiver->handler->OnFileProgress(&fps);
    // The handler may have cancelled the set during the progress call. The buffer has not been
    // given to anyone yet, so it is freed here.
    if (!StillRegistered(receiver)) {
        std::free(data);
        return;
    }
    FileArrived(receiver, header, data, packet);
}

void FileListTransfer::SendPushAck(SystemAddress sender, unsigned short setId) {
    if (rakPeerInterface == nullptr) {
        return;
    }
    // The set id goes high byte first: 258 is sent as 1, 2.
    unsigned char ack[3] = {ID_FILE_LIST_REFERENCE_PUSH_ACK, static_cast<unsigned char>(setId >> 8),
                            static_cast<unsigned char>(setId & 0xFF)};
    rakPeerInterface->Send(reinterpret_cast<const char*>(ack), 3, HIGH_PRIORITY, RELIABLE, 0,
                           AddressOrGUID(sender), false);
}

void FileListTransfer::OnFilePart(Packet* packet) {
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    FileHeader header;
    // Only the fields up to the set id are read before acknowledging. A part that is refused
    // further down therefore still lets the sender go on.
    if (!ReadContext(in, header.context) || !in.Read(header.setId)) {
        return;
    }
    // The sender waits for this before its next part, whether or not the
    // set is known here.
    SendPushAck(packet->systemAddress, header.setId);
    Receiver* receiver = FindReceiver(header.setId, packet->systemAddress);
    if (receiver == nullptr) {
        return;
    }
    unsigned int offset;
    unsigned int chunk;
    bool done;
    if (!StringCompressor::Instance()->DecodeString(header.name, kMaxNameChars, &in) ||
        !in.ReadCompressed(header.index) || !in.ReadCompressed(header.length) ||
        !in.ReadCompressed(offset) || !in.ReadCompressed(chunk) || !in.Read(done)) {
        return;
    }
    in.AlignReadToByteBoundary();
    // The sum is taken in 64 bits because it could wrap in 32: offset 4294967290 plus 10 would
    // come out as 4 and pass as inside the file.
    if (in.GetNumberOfUnreadBits() / 8 < chunk ||
        static_cast<uint64_t>(offset) + chunk > header.length) {
        return;
    }
    const unsigned char* bytes = packet->data + in.GetReadOffset() / 8;
    // Must be found out before the next line, where the map's operator[] creates a missing entry.
    bool first = receiver->partial.find(header.index) == receiver->partial.end();
    PartialFile& part = receiver->partial[header.index];
    if (first) {
        part.length = header.length;
    }
    // The first part fixes the file's length and later ones must repeat it. If the first part is
    // refused, its new entry is removed again; a refused later part leaves the bytes gathered so
    // far untouched.
    if (part.length != header.length || !StorePart(part, bytes, offset, chunk)) {
        if (first) {
            receiver->partial.erase(header.index);
        }
        return;
    }
    receiver->bytesReceived += chunk;

    OnFileStruct ofs;
    FileProgressStruct fps;
    fps.onFileStruct = &ofs;
    fps.partCount = chunk > 0 ? offset / chunk : 0;
    fps.partTotal = (chunk == header.length || chunk == 0) ? 1 : header.length / chunk + 1;
    fps.dataChunkLength = chunk;
    // Points into the packet rather than the file buffer, so a handler that wants to keep this
    // chunk has to copy it.
    fps.firstDataChunk = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    fps.iriWriteOffset = offset;
    fps.senderSystemAddress = packet->systemAddress;
    fps.senderGuid = packet->guid;
    DescribeFile(ofs, *receiver, header, *packet);
    ofs.bytesDownloadedForThisFile = part.received;
    ofs.fileData = part.data;
    receiver->handler->OnFileProgress(&fps);
    // Asked before part is touched again, because a set cancelled by the handler has taken its
    // partial files with it.
    if (!done || !StillRegistered(receiver)) {
        return;
    }
    // A file the sender had to end early is handed over with the bytes that
    // came, so its length tells that it is short.
    char* data = part.data != nullptr ? part.data : AllocateFile(0);
    // Read from part before the erase below, which ends the life of that reference. If 60000 of
    // 100000 bytes came before the sender gave up, the file is delivered with length 60000.
    header.length = part.received;
    // Erasing the entry passes the buffer on to data, so that RemoveReceiver cannot free it a
    // second time.
    receiver->partial.erase(header.index);
    if (data != nullptr) {
        FileArrived(receiver, header, data, packet);
    }
}

// Parts of a file come in order on one ordered channel; one that does not
// continue where the last one ended is refused, which also keeps a forged
// offset from making the buffer huge.
bool FileListTransfer::StorePart(PartialFile& part, const unsigned char* bytes, unsigned int offset,
                                 unsigned int chunk) {
    // Offset 80000 is taken only when exactly 80000 bytes are stored; a repeated part or a gap
    // changes nothing.
    if (offset != part.received) {
        return false;
    }
    unsigned int needed = offset + chunk;  // checked against the file length
    if (needed > part.capacity) {
        // Doubling saves a copy for each part, and the file length caps it. For 100000 bytes in
        // parts of 40000, the capacity goes 40000, 80000, and then 100000 instead of 160000.
        uint64_t grown = std::max<uint64_t>(needed, static_cast<uint64_t>(part.capacity) * 2);
        unsigned int capacity = static_cast<unsigned int>(std::min<uint64_t>(grown, part.length));
        char* data = static_cast<char*>(std::realloc(part.data, capacity == 0 ? 1 : capacity));
        if (data == nullptr) {
            return false;
        }
        // Stored only once realloc has succeeded; on failure the old block stays valid and remains
        // owned by part.
        part.data = data;
        part.capacity = capacity;
    }
    if (chunk > 0) {
        std::memcpy(part.data + offset, bytes, chunk);
    }
    part.received = needed;
    return true;
}

// Hands a complete file to the handler and counts it towards the set.
void FileListTransfer::FileArrived(Receiver* receiver, const FileHeader& header, char* data,
                                   Packet* packet) {
    OnFileStruct ofs;
    DescribeFile(ofs, *receiver, header, *packet);
    ofs.bytesDownloadedForThisFile = header.length;
    ofs.fileData = data;
    // True means the handler is done with the bytes and they are freed here. After false the
    // buffer is the handler's, to be released with free.
    if (receiver->handler->OnFile(&ofs)) {
        std::free(data);
    }
    // The handler may have cancelled the set from OnFile, and the receiver must not be counted on
    // then.
    if (!StillRegistered(receiver)) {
        return;
    }
    ++receiver->filesReceived;
    CheckSetComplete(receiver, packet);
}

// What the handler is told of a file and its set, the file's own bytes
// aside: those differ between a part and a whole file.
void FileListTransfer::DescribeFile(OnFileStruct& ofs, const Receiver& receiver,
                                    const FileHeader& header, const Packet& packet) {
    ofs.fileIndex = header.index;
    std::memcpy(ofs.fileName, header.name, sizeof(ofs.fileName));
    ofs.byteLengthOfThisFile = header.length;
    ofs.setID = header.setId;
    ofs.numberOfFilesInThisSet = receiver.filesInSet;
    ofs.byteLengthOfThisSet = receiver.bytesInSet;
    ofs.bytesDownloadedForThisSet = receiver.bytesReceived;
    ofs.context = header.context;
    ofs.senderSystemAddress = packet.systemAddress;
    ofs.senderGuid = packet.guid;
}

void FileListTransfer::CheckSetComplete(Receiver* receiver, Packet* packet) {
    // Until the header has come the number of files is unknown, so the count alone cannot show
    // that the set is complete.
    if (!receiver->gotHeader || receiver->filesReceived < receiver->filesInSet) {
        return;
    }
    DownloadCompleteStruct dcs;
    dcs.setID = receiver->setId;
    dcs.numberOfFilesInThisSet = receiver->filesInSet;
    dcs.byteLengthOfThisSet = receiver->bytesInSet;
    dcs.senderSystemAddress = packet->systemAddress;
    dcs.senderGuid = packet->guid;
    // A handler that answers true stays registered and keeps its set id in use until it is removed
    // some other way, such as by CancelReceive or a false answer from its Update.
    if (!receiver->handler->OnDownloadComplete(&dcs) && StillRegistered(receiver)) {
        RemoveReceiver(receiver);
    }
}

}  // namespace RakNet
