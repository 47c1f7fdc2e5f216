/*
 * Receives sets of files, reports them to each set's handler, and ends jobs and receivers when a
 * connection or the peer goes away. SetupReceive registers a Receiver under a set id, and
 * OnReceive dispatches packets on their first byte. Whole files and files assembled from parts
 * both end in FileArrived, which counts them and lets CheckSetComplete finish the set. A handler
 * callback may remove its own receiver, so the code asks StillRegistered before it touches the
 * receiver again.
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
    : m_nNextSerial(1),
      m_nNextOutflow(0),
      m_bPeerUsable(true),
      m_bWake(false),
      m_bStopWorkers(false),
      m_nNextSetId(0) {}

FileListTransfer::~FileListTransfer() {
    // The peer may already be gone (it is often destroyed first): touch
    // nothing of it here.
    StopWorkers();
    DropAllJobs();
    RemoveAllReceivers();
}

// --- Plugin --------------------------------------------------------------------------------

PluginReceiveResult FileListTransfer::OnReceive(Packet* packet) {
    if (packet == nullptr || packet->data == nullptr || packet->length == 0) {
        return RR_CONTINUE_PROCESSING;
    }
    // A packet with one of these four ids is consumed even if its handler method refuses it: those
    // methods return nothing, so a malformed one ends here too.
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
    if (m_aWorkers.empty()) {
        Pump();  // no worker watches the pushes' connections
    }
    // The index moves on only if the same receiver still sits there. With A and B listed, if A's
    // Update cancels A, B slides to index 0 and i stays 0, so B gets its turn.
    for (size_t i = 0; i < m_aReceivers.size();) {
        Receiver* receiver = m_aReceivers[i];
        if (!receiver->handler->Update() && StillRegistered(receiver)) {
            RemoveReceiver(receiver);
            continue;
        }
        if (i < m_aReceivers.size() && m_aReceivers[i] == receiver) {
            ++i;
        }
    }
}

void FileListTransfer::OnClosedConnection(const SystemAddress& address, RakNetGUID /*guid*/,
                                          PI2_LostConnectionReason /*reason*/) {
    bool dropped = DropJobsTo(address) > 0;
    {
        // Scoped so that the lock is released before NotifyAborted and the receivers' handlers
        // run.
        std::lock_guard<std::mutex> guard(m_JobsLock);
        m_aOutflows.erase(
            std::remove_if(m_aOutflows.begin(), m_aOutflows.end(),
                           [&address](const Outflow& o) { return o.recipient == address; }),
            m_aOutflows.end());
    }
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
    DropAllJobs();
    RemoveAllReceivers();
}

void FileListTransfer::OnDetach() {
    OnRakPeerShutdown();
}

// --- Receiving ------------------------------------------------------------------------------

unsigned short FileListTransfer::SetupReceive(FileListTransferCBInterface* handler,
                                              bool deleteHandler, SystemAddress allowedSender) {
    // Only a connected sender is accepted; its disconnect later removes the receiver through
    // OnClosedConnection.
    if (handler == nullptr || rakPeerInterface == nullptr ||
        rakPeerInterface->GetConnectionState(AddressOrGUID(allowedSender)) != IS_CONNECTED) {
        return kInvalidSetId;
    }
    // The id wraps from 65535 to 0, and the limit on tries ends the search after one round when
    // every id is taken; the check after the loop catches that case.
    unsigned short setId = m_nNextSetId;
    // Skip the invalid id and ids still waiting for their set.
    for (int tries = 0; tries < 65536 && (setId == kInvalidSetId || IsHandlerActive(setId));
         ++tries) {
        ++setId;
    }
    if (setId == kInvalidSetId || IsHandlerActive(setId)) {
        return kInvalidSetId;
    }
    // The next search starts past this id, so a cancelled set's id is not reused at once and late
    // packets for it find no receiver.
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
            // The removal invalidates the loop's iterators, so return at once; ids are unique
            // among receivers, so there is no second match.
            RemoveReceiver(receiver);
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
    // The id alone is not enough: a packet that names this set but comes from another address must
    // not add to it.
    for (Receiver* receiver : m_aReceivers) {
        if (receiver->setId == setId && receiver->allowedSender == sender) {
            return receiver;
        }
    }
    return nullptr;
}

// Compares addresses without following the pointer, because a callback may already have deleted
// the receiver.
bool FileListTransfer::StillRegistered(const Receiver* receiver) const {
    return std::find(m_aReceivers.begin(), m_aReceivers.end(), receiver) != m_aReceivers.end();
}

void FileListTransfer::RemoveReceiver(Receiver* receiver) {
    auto it = std::find(m_aReceivers.begin(), m_aReceivers.end(), receiver);
    if (it == m_aReceivers.end()) {
        return;
    }
    // Unlisted before OnDereference runs: if the handler cancels the same set from there, the
    // search finds nothing and the receiver is not deleted twice.
    m_aReceivers.erase(it);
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
    // Removal shifts later entries down, so the index advances only past those that stay.
    for (size_t i = 0; i < m_aReceivers.size();) {
        if (m_aReceivers[i]->allowedSender == sender) {
            RemoveReceiver(m_aReceivers[i]);
        } else {
            ++i;
        }
    }
}

void FileListTransfer::RemoveAllReceivers() {
    // The list is read afresh on each pass, so an OnDereference that removes further receivers
    // does no harm to the loop.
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
    // A set without files carries no counts; both stay 0, and CheckSetComplete then finishes it
    // immediately.
    unsigned int count = 0;
    unsigned int total = 0;
    if (anyFiles && (!in.ReadCompressed(count) || !in.ReadCompressed(total))) {
        return;
    }
    // Until this is set, a filesInSet of 0 means "not known yet". Files that arrive ahead of the
    // header are counted all the same, hence the check below.
    receiver->gotHeader = true;
    receiver->filesInSet = count;
    receiver->bytesInSet = total;
    CheckSetComplete(receiver, packet);
}

// The && chain reads the fields in wire order and stops at the first that fails, so a truncated
// header is refused as a whole.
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
    // The stated length must be backed by bytes in the packet before anything is allocated or
    // copied. The bits are divided because length * 8 could wrap: 536870912 * 8 is 0 in 32 bits.
    if (in.GetNumberOfUnreadBits() / 8 < header.length) {
        return;
    }
    char* data = AllocateFile(header.length);
    if (data == nullptr) {
        return;
    }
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
    // Added before the totals are filled in, so the handler sees a set count that includes this
    // file.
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
    // The buffer has not been handed over yet, so it is freed here if the handler dropped the
    // receiver.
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
    // The set id goes high byte first: set 258 is sent as 1, 2.
    unsigned char ack[3] = {ID_FILE_LIST_REFERENCE_PUSH_ACK, static_cast<unsigned char>(setId >> 8),
                            static_cast<unsigned char>(setId & 0xFF)};
    rakPeerInterface->Send(reinterpret_cast<const char*>(ack), 3, HIGH_PRIORITY, RELIABLE, 0,
                           AddressOrGUID(sender), false);
}

void FileListTransfer::OnFilePart(Packet* packet) {
    BitStream in(packet->data, packet->length, false);
    in.IgnoreBytes(1);
    FileHeader header;
    // Only the context and set id are needed for the acknowledgement; a part refused for its later
    // fields has already been acknowledged.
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
    // The sum is taken in 64 bits: offset 4294967290 plus chunk 10 would wrap to 4 in 32 bits and
    // pass. StorePart relies on this check for its own 32-bit sum.
    if (in.GetNumberOfUnreadBits() / 8 < chunk ||
        static_cast<uint64_t>(offset) + chunk > header.length) {
        return;
    }
    const unsigned char* bytes = packet->data + in.GetReadOffset() / 8;
    // Looked up before operator[] creates the entry. The first part fixes the file's length, and
    // later parts must state the same one.
    bool first = receiver->partial.find(header.index) == receiver->partial.end();
    PartialFile& part = receiver->partial[header.index];
    if (first) {
        part.length = header.length;
    }
    if (part.length != header.length || !StorePart(part, bytes, offset, chunk)) {
        // A refused first part must not leave an entry behind, or its length would bind the parts
        // that follow. No buffer is lost, since StorePart sets one only when it succeeds.
        if (first) {
            receiver->partial.erase(header.index);
        }
        return;
    }
    receiver->bytesReceived += chunk;

    OnFileStruct ofs;
    FileProgressStruct fps;
    fps.onFileStruct = &ofs;
    // An empty part has chunk 0, which neither division may see.
    fps.partCount = chunk > 0 ? offset / chunk : 0;
    fps.partTotal = (chunk == header.length || chunk == 0) ? 1 : header.length / chunk + 1;
    fps.dataChunkLength = chunk;
    fps.firstDataChunk = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    fps.iriWriteOffset = offset;
    fps.senderSystemAddress = packet->systemAddress;
    fps.senderGuid = packet->guid;
    DescribeFile(ofs, *receiver, header, *packet);
    ofs.bytesDownloadedForThisFile = part.received;
    // Good only during the callback: the next part may make StorePart move the buffer.
    ofs.fileData = part.data;
    receiver->handler->OnFileProgress(&fps);
    // If the handler dropped the receiver, RemoveReceiver has freed this buffer with the other
    // partial files and `part` is dangling, so there is nothing to free here.
    if (!done || !StillRegistered(receiver)) {
        return;
    }
    // A file the sender had to end early is handed over with the bytes that
    // came, so its length tells that it is short.
    char* data = part.data != nullptr ? part.data : AllocateFile(0);
    // Read before the erase destroys `part`. A file announced as 5000 bytes but ended after 3000
    // is handed over with length 3000.
    header.length = part.received;
    // Erasing the entry does not free its buffer, which now belongs to `data`; if the entry
    // stayed, RemoveReceiver would free it again.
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
    if (offset != part.received) {
        return false;
    }
    unsigned int needed = offset + chunk;  // checked against the file length
    if (needed > part.capacity) {
        // Doubling keeps reallocations few, and the cap stops at the file length. For 10000 bytes
        // in parts of 1000 the capacity goes 1000, 2000, 4000, 8000, 10000, so memory follows the
        // bytes that came, not the length announced.
        uint64_t grown = std::max<uint64_t>(needed, static_cast<uint64_t>(part.capacity) * 2);
        unsigned int capacity = static_cast<unsigned int>(std::min<uint64_t>(grown, part.length));
        // Kept apart from part.data: when realloc fails the old block is still valid, and
        // RemoveReceiver frees it later.
        char* data = static_cast<char*>(std::realloc(part.data, capacity == 0 ? 1 : capacity));
        if (data == nullptr) {
            return false;
        }
        part.data = data;
        part.capacity = capacity;
    }
    // The buffer of an empty file is still null here, and memcpy must not be given a null pointer
    // even for 0 bytes.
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
    // True means the handler is done with the bytes; on false it keeps the buffer and must free()
    // it. This holds even if OnFile removed the receiver.
    if (receiver->handler->OnFile(&ofs)) {
        std::free(data);
    }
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
    // The running total is copied as it stands, so callers add the new bytes to bytesReceived
    // first.
    ofs.bytesDownloadedForThisSet = receiver.bytesReceived;
    ofs.context = header.context;
    ofs.senderSystemAddress = packet.systemAddress;
    ofs.senderGuid = packet.guid;
}

void FileListTransfer::CheckSetComplete(Receiver* receiver, Packet* packet) {
    if (!receiver->gotHeader || receiver->filesReceived < receiver->filesInSet) {
        return;
    }
    DownloadCompleteStruct dcs;
    dcs.setID = receiver->setId;
    dcs.numberOfFilesInThisSet = receiver->filesInSet;
    dcs.byteLengthOfThisSet = receiver->bytesInSet;
    dcs.senderSystemAddress = packet->systemAddress;
    dcs.senderGuid = packet->guid;
    // False ends the receiver, and the handler too if it was given with deleteHandler; true leaves
    // the set registered.
    if (!receiver->handler->OnDownloadComplete(&dcs) && StillRegistered(receiver)) {
        RemoveReceiver(receiver);
    }
}

}  // namespace RakNet
