/*
 * Drives FileListTransfer through fake peers and checks what goes over the wire, which callbacks
 * fire and how fast parts are pushed. A receiver hands out a set id, the sender pushes a list
 * under that id, and Receive on the fake peers moves messages and acknowledgements between them.
 * Some tests link two real transfers; others run a sender or a receiver alone and play the missing
 * side with hand-made messages. The parameterised suites run once with a read worker and once
 * without, so observers reached from the worker lock their records. The last tests hold back the
 * connection's acknowledgements to show that a part waits both for these and for the receiver's
 * own.
 */
#include "transport/file_list_transfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/transport/fake_peer.h"
#include "transport/bit_stream.h"
#include "transport/string_compressor.h"

using RakNet::FileList;
using RakNet::FileListTransfer;
using RakNet::SystemAddress;
using zorv_test::FakePeer;
using zorv_test::SentMessage;

namespace {

// Records the sending side's notices and the thread they came from.
class RecordingProgress : public RakNet::FileListProgress {
public:
    // One OnFilePush call, that is one part of a file. The members stand in the order in which
    // OnFilePush lists its values, because it fills them by position.
    struct Push {
        std::string name;
        unsigned int length, offset, bytes;
        bool done;
    };
    void OnFilePush(const char* fileName, unsigned int fileLengthBytes, unsigned int offset,
                    unsigned int bytesBeingSent, bool done, SystemAddress,
                    unsigned short) override {
        // With a read worker this runs on the worker's thread while the test thread may be asking
        // for Completions.
        std::lock_guard<std::mutex> guard(lock);
        pushes.push_back({fileName, fileLengthBytes, offset, bytesBeingSent, done});
    }
    void OnFilePushesComplete(SystemAddress address, unsigned short setId) override {
        std::lock_guard<std::mutex> guard(lock);
        completions.push_back({address, setId});
        // Remembers the thread of the latest completion, which shows whether a set was finished by
        // the worker or inside a call made by the test.
        completionThread = std::this_thread::get_id();
    }
    void OnSendAborted(SystemAddress address) override {
        std::lock_guard<std::mutex> guard(lock);
        aborted.push_back(address);
    }
    // The locked way to poll while a worker may still be adding entries.
    size_t Completions() {
        std::lock_guard<std::mutex> guard(lock);
        return completions.size();
    }

    std::mutex lock;
    std::vector<Push> pushes;
    std::vector<std::pair<SystemAddress, unsigned short>> completions;
    std::vector<SystemAddress> aborted;
    std::thread::id completionThread;
};

// Records the receiving side's callbacks in order.
class RecordingHandler : public RakNet::FileListTransferCBInterface {
public:
    bool OnFile(RakNet::OnFileStruct* ofs) override {
        // Needs no lock, unlike RecordingProgress, because these callbacks come from Receive,
        // which the test thread calls.
        events.push_back("file " + std::string(ofs->fileName));
        // Built with an explicit length, since the test patterns contain zero bytes that would end
        // a C string early.
        files[ofs->fileName] = std::string(ofs->fileData, ofs->byteLengthOfThisFile);
        indexes[ofs->fileName] = ofs->fileIndex;
        return true;
    }
    void OnFileProgress(RakNet::FileProgressStruct* fps) override {
        // The offset goes into the text, as in "progress files/a.bin 1000", so one comparison of
        // the event list checks the order of parts and files together.
        events.push_back("progress " + std::string(fps->onFileStruct->fileName) + " " +
                         std::to_string(fps->iriWriteOffset));
    }
    bool OnDownloadComplete(RakNet::DownloadCompleteStruct* dcs) override {
        events.push_back("complete " + std::to_string(dcs->numberOfFilesInThisSet) + " " +
                         std::to_string(dcs->byteLengthOfThisSet));
        completeSet = dcs->setID;
        // With this answer the transfer lets go of the handler once the set is complete, which the
        // three-file test checks through IsHandlerActive and the dereference count.
        return false;
    }
    void OnDereference() override { ++dereferenced; }

    std::vector<std::string> events;
    std::map<std::string, std::string> files;
    std::map<std::string, unsigned int> indexes;
    // Set ids are unsigned and start at 0, so -1 cannot be mistaken for a completed set.
    int completeSet = -1;
    int dereferenced = 0;
};

// Named after the running test, so that tests running side by side in
// separate processes never share a file.
std::string TempPath(const std::string& leaf) {
    // There is no current test outside a running one and the pointer would be null, so call this
    // from a test body and not from a static initialiser.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : test) {
        // Names of parameterised tests contain slashes, as in
        // "WorkerOrInline/FileListTransferPush", which would otherwise be taken for directories.
        if (c == '/') {
            c = '_';
        }
    }
    return std::string(::testing::TempDir()) + "zorv_flt_" + test + "_" + leaf;
}

std::string WriteFile(const std::string& leaf, const std::string& content) {
    std::string path = TempPath(leaf);
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the path is used. A second call with the same leaf overwrites the file.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        // Repeats after 256 bytes, which does not divide a 1000-byte part: with seed 1, byte 0 is
        // 7 and byte 1000 is 191. Parts that were swapped or repeated therefore change the result.
        s[i] = static_cast<char>((i * 131 + seed * 7) & 0xFF);
    }
    return s;
}

// A sender and a receiver, each a fake peer with its own transfer, linked
// so that what one sends arrives in the other's inbox.
struct Link {
    // The peers stand before the transfers, so they are destroyed after the plugins attached to
    // them.
    FakePeer serverPeer{"127.0.0.1", 7777};
    FakePeer clientPeer{"127.0.0.1", 50000};
    FileListTransfer server;
    FileListTransfer client;
    RecordingProgress progress;

    explicit Link(bool worker) {
        serverPeer.Link(&clientPeer);
        // The way back is needed too: without it the receiver's acknowledgements would not arrive
        // and the push would stop after its first part.
        clientPeer.Link(&serverPeer);
        serverPeer.AttachPlugin(&server);
        clientPeer.AttachPlugin(&client);
        server.AddCallback(&progress);
        server.AddCallback(&progress);  // a duplicate is ignored
        if (worker) {
            server.StartIncrementalReadThreads(1);
        }
    }
    // Lets both sides process their inboxes until the set completed (or the
    // bounded time is up). Only the main thread calls Receive, as in use.
    bool PumpUntil(const std::function<bool()>& done, int maxMs = 5000) {
        // One round drains the client and then the server, so a part and the acknowledgement it
        // causes are handled together. The condition is tested after each round, and running out
        // of time yields false.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (std::chrono::steady_clock::now() < end) {
            while (RakNet::Packet* p = clientPeer.Receive()) {
                clientPeer.DeallocatePacket(p);
            }
            while (RakNet::Packet* p = serverPeer.Receive()) {
                serverPeer.DeallocatePacket(p);
            }
            if (done()) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }
};

// The parameter says whether the sender has a read worker. Without one, parts are read and sent
// inside Send and Receive on the test thread.
class FileListTransferPush : public ::testing::TestWithParam<bool> {};

// With parts of 1000 bytes the files give three, one and one parts: 2500 bytes go out as 1000,
// 1000 and 500, and an empty file still takes one part to announce its end.
TEST_P(FileListTransferPush, ThreeFilesArriveWholeInOrderWithOneCompletion) {
    RecordingHandler handler;
    Link link(GetParam());
    const std::string big = Pattern(2500, 1), small = Pattern(10, 2), empty;
    FileList list;
    // A null data pointer with the last argument true puts just the path into the list; the bytes
    // are read when their part is due.
    list.AddFile("files/a.bin", WriteFile("a.bin", big).c_str(), nullptr, 2500, 2500,
                 RakNet::FileListNodeContext(), true);
    list.AddFile("b.txt", WriteFile("b.txt", small).c_str(), nullptr, 10, 10,
                 RakNet::FileListNodeContext(), true);
    list.AddFile("c.dat", WriteFile("c.dat", empty).c_str(), nullptr, 0, 0,
                 RakNet::FileListNodeContext(), true);

    // The receiver chooses the set id and the sender has to be told it, so this comes before Send.
    unsigned short setId = link.client.SetupReceive(&handler, false, link.serverPeer.Address());
    ASSERT_EQ(setId, 0);
    link.server.Send(&list, &link.serverPeer, link.clientPeer.Address(), setId,
                     RakNet::HIGH_PRIORITY, 1, nullptr, 1000);
    list.Clear();  // the transfer keeps what it needs

    ASSERT_TRUE(link.PumpUntil([&] { return handler.completeSet == setId; }));
    EXPECT_EQ(handler.files["files/a.bin"], big);
    EXPECT_EQ(handler.files["b.txt"], small);
    EXPECT_EQ(handler.files["c.dat"], empty);
    // The index is the file's position in the list, counted from 0.
    EXPECT_EQ(handler.indexes["c.dat"], 2u);
    // Each part reports progress first, and the file event follows the file's last part. The
    // closing entry has three files and 2500 + 10 + 0 = 2510 bytes.
    const std::vector<std::string> expected = {"progress files/a.bin 0",
                                               "progress files/a.bin 1000",
                                               "progress files/a.bin 2000",
                                               "file files/a.bin",
                                               "progress b.txt 0",
                                               "file b.txt",
                                               "progress c.dat 0",
                                               "file c.dat",
                                               "complete 3 2510"};
    EXPECT_EQ(handler.events, expected);
    EXPECT_FALSE(link.client.IsHandlerActive(setId));
    EXPECT_EQ(handler.dereferenced, 1);

    // The receiver can finish while the sender still has work to do, so the sender's completion
    // gets a wait of its own.
    ASSERT_TRUE(link.PumpUntil([&] { return link.progress.Completions() == 1; }));
    EXPECT_EQ(link.progress.completions[0].first, link.clientPeer.Address());
    EXPECT_EQ(link.progress.completions[0].second, setId);
    ASSERT_EQ(link.progress.pushes.size(), 5u);
    // The third push is the last 500 bytes of files/a.bin, so it starts at 2000 and is marked
    // done.
    EXPECT_EQ(link.progress.pushes[2].offset, 2000u);
    EXPECT_TRUE(link.progress.pushes[2].done);
    EXPECT_EQ(link.server.GetPendingFilesToAddress(link.clientPeer.Address()), 0u);

    // Parts travel reliable-ordered on the push's channel; acks on channel 0.
    for (const SentMessage& m : link.serverPeer.Sent()) {
        EXPECT_EQ(m.reliability, RakNet::RELIABLE_ORDERED);
        EXPECT_EQ(m.channel, 1);
        EXPECT_EQ(m.priority, RakNet::HIGH_PRIORITY);
    }
    for (const SentMessage& m : link.clientPeer.Sent()) {
        // An acknowledgement is the message id followed by the set id, high byte first. It names
        // no file or part, so those for set 0 are all alike.
        EXPECT_EQ(m.bytes, (std::vector<unsigned char>{0x24, 0x00, 0x00}));
        EXPECT_EQ(m.reliability, RakNet::RELIABLE);
        EXPECT_EQ(m.channel, 0);
    }
    if (GetParam()) {
        // With a worker the observer is called on that thread, so real observers have to be ready
        // for calls from outside the main thread.
        EXPECT_NE(link.progress.completionThread, std::this_thread::get_id());
    }
}

// With no files there is nothing to read or wait for, so the notice comes on the calling thread
// even when a worker exists. The receiver still gets a header, without which its handler would
// wait on.
TEST_P(FileListTransferPush, EmptySetCompletesInsideSendAndTellsTheReceiver) {
    RecordingHandler first, handler;  // outlive the transfer, which lets go of them
    Link link(GetParam());
    // Takes id 0, so that the set under test has id 1. This shows that the id really travels in
    // the header and picks the right handler.
    ASSERT_EQ(link.client.SetupReceive(&first, false, link.serverPeer.Address()), 0);
    unsigned short setId = link.client.SetupReceive(&handler, false, link.serverPeer.Address());
    ASSERT_EQ(setId, 1);
    FileList list;
    link.server.Send(&list, &link.serverPeer, link.clientPeer.Address(), setId,
                     RakNet::HIGH_PRIORITY, 1, nullptr, 1000);
    // Checked without pumping, since the completion must have happened before Send returned.
    ASSERT_EQ(link.progress.completions.size(), 1u);
    EXPECT_EQ(link.progress.completions[0].second, 1);
    EXPECT_EQ(link.progress.completionThread, std::this_thread::get_id());
    ASSERT_EQ(link.serverPeer.Sent().size(), 1u);
    EXPECT_EQ(link.serverPeer.Sent()[0].bytes,
              (std::vector<unsigned char>{0x22, 0x00, 0x01, 0x00}));

    ASSERT_TRUE(link.PumpUntil([&] { return handler.completeSet == setId; }));
    // One event with zero files and zero bytes; no progress or file event comes before it.
    EXPECT_EQ(handler.events, std::vector<std::string>{"complete 0 0"});
    EXPECT_TRUE(first.events.empty());
}

// A file that cannot be read once its part is due used to be pushed as
// empty parts forever, one round trip each, so the set never completed.
TEST_P(FileListTransferPush, UnreadableFileEndsAndTheSetStillCompletes) {
    RecordingHandler handler;
    Link link(GetParam());
    const std::string shrinking = Pattern(3000, 3), after = Pattern(20, 4);
    std::string shrinkPath = WriteFile("shrink.bin", shrinking);
    FileList list;
    // This path was not created, so the first read gives 0 bytes. The file ends with one empty
    // part although 500 bytes were announced.
    list.AddFile("gone.bin", TempPath("does-not-exist").c_str(), nullptr, 500, 500,
                 RakNet::FileListNodeContext(), true);
    // Announced with 3000 bytes but cut to 1500 before the push. The reads give 1000 bytes, then
    // 500, then 0 at offset 1500, and that last empty part ends the file.
    list.AddFile("shrink.bin", shrinkPath.c_str(), nullptr, 3000, 3000,
                 RakNet::FileListNodeContext(), true);
    list.AddFile("after.bin", WriteFile("after.bin", after).c_str(), nullptr, 20, 20,
                 RakNet::FileListNodeContext(), true);
    // The file loses its tail after the list was built.
    std::ofstream(shrinkPath, std::ios::binary | std::ios::trunc) << shrinking.substr(0, 1500);

    unsigned short setId = link.client.SetupReceive(&handler, false, link.serverPeer.Address());
    link.server.Send(&list, &link.serverPeer, link.clientPeer.Address(), setId,
                     RakNet::HIGH_PRIORITY, 1, nullptr, 1000);
    ASSERT_TRUE(link.PumpUntil([&] { return handler.completeSet == setId; }));
    EXPECT_EQ(handler.files["after.bin"], after);
    // Files the sender had to end early arrive with the bytes it had.
    EXPECT_EQ(handler.files["shrink.bin"], shrinking.substr(0, 1500));
    // The entry is checked before the lookup below, because operator[] would create an empty one
    // and hide a missing file.
    ASSERT_EQ(handler.files.count("gone.bin"), 1u);
    EXPECT_EQ(handler.files["gone.bin"], "");
    ASSERT_TRUE(link.PumpUntil([&] { return link.progress.Completions() == 1; }));
    // Header, one part of gone.bin, two parts and the end of shrink.bin, after.bin.
    EXPECT_EQ(link.serverPeer.Sent().size(), 6u);
}

// Bool() gives false and true, so each test of the suite runs without and with the worker.
INSTANTIATE_TEST_SUITE_P(WorkerOrInline, FileListTransferPush, ::testing::Bool());

// A sender alone: its peer records what it sends and nothing acknowledges.
// The transfer is declared last so that it goes first: its worker, while it
// stops, may still call the observer.
struct Sender {
    // Not linked and not holding: bytes count as acknowledged by the connection at once, so a push
    // here waits solely for the receiver's message, which Ack supplies.
    FakePeer peer{"127.0.0.1", 7777};
    RecordingProgress progress;
    SystemAddress client{"10.0.0.5", 40000};
    FileListTransfer transfer;
    Sender() {
        peer.AttachPlugin(&transfer);
        transfer.AddCallback(&progress);
    }
    // Plays the receiver and then pumps the inbox, so without a worker the next part has already
    // been sent when this returns.
    void Ack(unsigned short setId, const SystemAddress& from) {
        unsigned char ack[3] = {0x24, static_cast<unsigned char>(setId >> 8),
                                static_cast<unsigned char>(setId)};
        peer.Deliver(ack, 3, from);
        while (RakNet::Packet* p = peer.Receive()) {
            peer.DeallocatePacket(p);
        }
    }
};

// Pins the exact bytes of a header and a part. Any change to the order, width or packing of a
// field shows up here, and it would also break receivers that expect the present form.
TEST(FileListTransferWire, HeaderAndPartBytesMatchTheCapturedForm) {
    Sender s;
    std::string a = WriteFile("wire_a.bin", Pattern(2500, 5));
    std::string b = WriteFile("wire_b.txt", std::string(10, 'B'));
    FileList list;
    list.AddFile("files/a.bin", a.c_str(), nullptr, 2500, 2500, RakNet::FileListNodeContext(),
                 true);
    list.AddFile("b.txt", b.c_str(), nullptr, 10, 10, RakNet::FileListNodeContext(), true);
    // The part size equals the first file's length, so files/a.bin goes as one part and the next
    // acknowledgement releases b.txt.
    s.transfer.Send(&list, &s.peer, s.client, 0, RakNet::HIGH_PRIORITY, 1, nullptr, 2500);
    ASSERT_EQ(s.peer.Sent().size(), 2u);
    EXPECT_EQ(s.peer.Sent()[0].bytes,
              (std::vector<unsigned char>{0x22, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x80, 0x00,
                                          0x01, 0x39, 0xC0}));
    s.Ack(0, s.client);
    ASSERT_EQ(s.peer.Sent().size(), 3u);
    std::vector<unsigned char> expected = {0x4B};
    // The id and these 13 zeros make up the 14 bytes to which MakePart pads as well. Then come 24
    // bytes of fields and the 10 bytes of data, starting on a byte boundary.
    expected.insert(expected.end(), 13, 0x00);
    for (unsigned char c :
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x1E, 0xF5, 0xD4, 0xED, 0x00, 0x00,
          0x00, 0x00, 0x40, 0x00, 0x00, 0x01, 0x5E, 0x00, 0x00, 0x00, 0x00, 0xA8}) {
        expected.push_back(c);
    }
    expected.insert(expected.end(), 10, 'B');
    EXPECT_EQ(s.peer.Sent()[2].bytes, expected);
    // The receiver has not acknowledged b.txt here. The set is complete because the connection has
    // its last part, which this peer reports at once.
    EXPECT_EQ(s.progress.completions.size(), 1u);
}

TEST(FileListTransferWire, InMemoryFileGoesWholeAtOnce) {
    Sender s;
    FileList list;
    std::string data(10, 'B');
    // Given a data pointer and no path, the file travels inside Send under the id 0x23, so the
    // reader and the part size play no role.
    list.AddFile("b.txt", "", data.data(), 10, 10, RakNet::FileListNodeContext());
    s.transfer.Send(&list, &s.peer, s.client, 0, RakNet::HIGH_PRIORITY, 1, nullptr, 1000);
    ASSERT_EQ(s.peer.Sent().size(), 2u);
    std::vector<unsigned char> expected = {0x23};
    expected.insert(expected.end(), 13, 0x00);
    for (unsigned char c : {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x1E, 0xF5, 0xD4, 0xED, 0x78, 0x00,
                            0x00, 0x00, 0x02, 0x80}) {
        expected.push_back(c);
    }
    expected.insert(expected.end(), 10, 'B');
    EXPECT_EQ(s.peer.Sent()[1].bytes, expected);
    EXPECT_EQ(s.progress.completions.size(), 1u);  // nothing left to push
}

// A file of 5000 bytes makes five parts of 1000. The set id and the sender's address must both
// match before an acknowledgement lets the next part go.
TEST(FileListTransferFlow, OnePartOutstandingAndStrayAcksMoveNothing) {
    Sender s;
    std::string path = WriteFile("flow.bin", Pattern(5000, 6));
    FileList list;
    list.AddFile("flow.bin", path.c_str(), nullptr, 5000, 5000, RakNet::FileListNodeContext(),
                 true);
    s.transfer.Send(&list, &s.peer, s.client, 3, RakNet::HIGH_PRIORITY, 1, nullptr, 1000);
    EXPECT_EQ(s.peer.Sent().size(), 2u);         // header and the first part only
    s.Ack(4, s.client);                          // another set
    s.Ack(3, SystemAddress("10.0.0.6", 40000));  // another system
    EXPECT_EQ(s.peer.Sent().size(), 2u);
    s.Ack(3, s.client);
    EXPECT_EQ(s.peer.Sent().size(), 3u);
    s.Ack(3, s.client);  // acknowledges the part just sent
    s.Ack(3, s.client);  // a duplicate: nothing is outstanding for it
    // The header and four of the five parts. Each matching acknowledgement let one more part go,
    // and with the fifth still to come the file stays pending.
    EXPECT_EQ(s.peer.Sent().size(), 5u);
    EXPECT_EQ(s.transfer.GetPendingFilesToAddress(s.client), 1u);
}

TEST(FileListTransferFlow, DisconnectDropsThePushWithoutCompletion) {
    Sender s;
    s.transfer.StartIncrementalReadThreads(1);
    std::string path = WriteFile("drop.bin", Pattern(5000, 7));
    FileList list;
    list.AddFile("drop.bin", path.c_str(), nullptr, 5000, 5000, RakNet::FileListNodeContext(),
                 true);
    list.AddFile("drop2.bin", path.c_str(), nullptr, 5000, 5000, RakNet::FileListNodeContext(),
                 true);
    s.transfer.Send(&list, &s.peer, s.client, 0, RakNet::HIGH_PRIORITY, 1, nullptr, 1000);
    // The worker sends the first part on its own thread; without this wait the close could come
    // before the push had begun.
    ASSERT_TRUE(s.peer.WaitForSent(2));
    // Counts files and not parts: the first one is under way and still counts, and so does the
    // second.
    EXPECT_EQ(s.transfer.GetPendingFilesToAddress(s.client), 2u);
    s.peer.NotifyClosed(s.client);
    EXPECT_EQ(s.transfer.GetPendingFilesToAddress(s.client), 0u);
    // The observer hears of the abort once for the set, not once for each of its two files.
    ASSERT_EQ(s.progress.aborted.size(), 1u);
    EXPECT_EQ(s.progress.aborted[0], s.client);
    // A late acknowledgement finds no push to move and must not bring the set back or complete it.
    s.Ack(0, s.client);
    EXPECT_EQ(s.progress.Completions(), 0u);
}

TEST(FileListTransferFlow, ShutdownStopsPushesAndDestructionNeedsNoPeer) {
    // Both objects are on the heap so that the test can choose the order in which they go.
    auto* peer = new FakePeer("127.0.0.1", 7777);
    auto* transfer = FileListTransfer::GetInstance();
    peer->AttachPlugin(transfer);
    transfer->StartIncrementalReadThreads(1);
    std::string path = WriteFile("shut.bin", Pattern(5000, 8));
    FileList list;
    list.AddFile("shut.bin", path.c_str(), nullptr, 5000, 5000, RakNet::FileListNodeContext(),
                 true);
    SystemAddress client("10.0.0.5", 40000);
    transfer->Send(&list, peer, client, 0, RakNet::HIGH_PRIORITY, 1, nullptr, 1000);
    ASSERT_TRUE(peer->WaitForSent(2));
    peer->Shutdown(0);
    EXPECT_EQ(transfer->GetPendingFilesToAddress(client), 0u);
    // There is no DetachPlugin before this, so the transfer still has a worker and must be able to
    // stop it without calling the peer.
    delete peer;  // the server destroys its peer before the transfer
    FileListTransfer::DestroyInstance(transfer);
}

TEST(FileListTransferReceive, SetIdsNeedAConnectionAndCountUp) {
    RecordingHandler a, b, c;
    FakePeer peer("127.0.0.1", 50000);
    FileListTransfer transfer;
    peer.AttachPlugin(&transfer);
    SystemAddress server("127.0.0.1", 7777);
    peer.SetConnected(false);
    // A refused request uses up no number: the next successful one still gets 0.
    EXPECT_EQ(transfer.SetupReceive(&a, false, server), FileListTransfer::kInvalidSetId);
    peer.SetConnected(true);
    EXPECT_EQ(transfer.SetupReceive(&a, false, server), 0);
    EXPECT_EQ(transfer.SetupReceive(&b, false, server), 1);
    transfer.CancelReceive(0);
    EXPECT_FALSE(transfer.IsHandlerActive(0));
    EXPECT_EQ(a.dereferenced, 1);
    // Id 0 is free again after the cancel but is not handed out at once. Counting on keeps
    // messages that are still under way for the old set from reaching a new handler.
    EXPECT_EQ(transfer.SetupReceive(&c, false, server), 2);
}

// Builds a part by hand, with length, offset and chunk set independently so that a test can make
// them contradict each other. The order of the writes is the wire order; the file is "x" with
// index 0.
std::vector<unsigned char> MakePart(unsigned short setId, unsigned int length, unsigned int offset,
                                    const std::string& chunk, bool done) {
    RakNet::BitStream part;
    part.Write(static_cast<unsigned char>(0x4B));
    part.PadWithZeroToByteLength(14);
    part.Write(setId);
    RakNet::StringCompressor::Instance()->EncodeString("x", 512, &part);
    part.WriteCompressed(0u);
    part.WriteCompressed(length);
    part.WriteCompressed(offset);
    part.WriteCompressed(static_cast<unsigned int>(chunk.size()));
    part.Write(done);
    // The chunk has to start on a whole byte, while the compressed fields before it can end
    // anywhere within one.
    part.AlignWriteToByteBoundary();
    part.Write(chunk.data(), static_cast<unsigned int>(chunk.size()));
    return std::vector<unsigned char>(part.GetData(), part.GetData() + part.GetNumberOfBytesUsed());
}

// The sender waits for an acknowledgement before it goes on, so a refused part is answered like a
// good one. The handler must stay active and see no event.
TEST(FileListTransferReceive, BadPartsAreAcknowledgedButChangeNothing) {
    SystemAddress server("127.0.0.1", 7777);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        SystemAddress from;
    };
    std::vector<unsigned char> good = MakePart(0, 4, 0, "abcd", true);
    // The first case differs from the expected sender in its port alone. The second announces 4
    // bytes and carries 2. The third would end at 2 + 4 = 6 in a file of 4. The last one fits, but
    // bytes 0 and 1 were not received.
    const std::vector<Case> cases = {
        {"from another sender", good, SystemAddress("127.0.0.1", 7778)},
        {"cut short", std::vector<unsigned char>(good.begin(), good.end() - 2), server},
        {"chunk beyond the file", MakePart(0, 4, 2, "abcd", true), server},
        {"first part not at offset 0", MakePart(0, 4, 2, "cd", true), server},
    };
    for (const Case& c : cases) {
        // Each case has its own transfer, so the set id is 0 again and matches the one built into
        // the parts.
        RecordingHandler handler;
        FakePeer peer("127.0.0.1", 50000);
        FileListTransfer transfer;
        peer.AttachPlugin(&transfer);
        unsigned short setId = transfer.SetupReceive(&handler, false, server);
        ASSERT_EQ(setId, 0);
        peer.Deliver(c.bytes.data(), c.bytes.size(), c.from);
        // Null means that the transfer took the packet instead of passing it on to the
        // application.
        EXPECT_EQ(peer.Receive(), nullptr) << c.name;  // consumed
        EXPECT_TRUE(handler.events.empty()) << c.name;
        ASSERT_EQ(peer.Sent().size(), 1u) << c.name;
        EXPECT_EQ(peer.Sent()[0].bytes, (std::vector<unsigned char>{0x24, 0x00, 0x00})) << c.name;
        EXPECT_TRUE(transfer.IsHandlerActive(setId)) << c.name;
        peer.DetachPlugin(&transfer);
    }
}

TEST(FileListTransferReceive, HugeAnnouncedLengthCostsOnlyWhatArrives) {
    SystemAddress server("127.0.0.1", 7777);
    RecordingHandler handler;
    FakePeer peer("127.0.0.1", 50000);
    FileListTransfer transfer;
    peer.AttachPlugin(&transfer);
    transfer.SetupReceive(&handler, false, server);
    // Announces 4294967280 bytes and brings 4. A receiver that reserved the announced size would
    // need almost 4 GiB for this one message.
    std::vector<unsigned char> part = MakePart(0, 0xFFFFFFF0u, 0, "abcd", false);
    peer.Deliver(part.data(), part.size(), server);
    part = MakePart(0, 0xFFFFFFF0u, 4, "ef", true);
    peer.Deliver(part.data(), part.size(), server);
    // One call handles both parts, because Receive goes on until the inbox is empty. The second is
    // marked done at offset 6, so the file ends with the six bytes that came.
    EXPECT_EQ(peer.Receive(), nullptr);
    EXPECT_EQ(handler.files["x"], "abcdef");
    peer.DetachPlugin(&transfer);
}

TEST(FileListTransferReceive, OtherMessagesPassThroughUntouched) {
    FakePeer peer("127.0.0.1", 50000);
    FileListTransfer transfer;
    peer.AttachPlugin(&transfer);
    unsigned char other[2] = {0x86, 0x00};
    peer.Deliver(other, 2, SystemAddress("127.0.0.1", 7777));
    // A message with a foreign id comes back to the caller, who now owns the packet and has to
    // free it.
    RakNet::Packet* p = peer.Receive();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->data[0], 0x86);
    peer.DeallocatePacket(p);
}

TEST(FileListTest, DuplicateNamesAndOverlongNames) {
    FileList list;
    RakNet::FileListNodeContext ctx;
    EXPECT_TRUE(list.AddFile("a", "/p1", nullptr, 5, 5, ctx, true));
    // The same name with the same lengths is refused and the first path stays. With length 6
    // below, the entry is replaced in place, so the list still holds one file.
    EXPECT_FALSE(list.AddFile("a", "/p2", nullptr, 5, 5, ctx, true));
    EXPECT_EQ(list.fileList[0].fullPathToFile, "/p1");
    EXPECT_TRUE(list.AddFile("a", "/p3", nullptr, 6, 6, ctx, true));
    ASSERT_EQ(list.fileList.size(), 1u);
    EXPECT_EQ(list.fileList[0].fullPathToFile, "/p3");
    // 512 characters is the longest name accepted; one more is refused and adds nothing.
    EXPECT_TRUE(list.AddFile(std::string(512, 'n').c_str(), "/p", nullptr, 1, 1, ctx, true));
    EXPECT_FALSE(list.AddFile(std::string(513, 'n').c_str(), "/p", nullptr, 1, 1, ctx, true));
    EXPECT_EQ(list.fileList.size(), 2u);
}

TEST(IncrementalReadTest, DefaultReaderReadsTheRangeAndZeroForMissingFiles) {
    std::string path = WriteFile("range.bin", "0123456789");
    RakNet::IncrementalReadInterface reader;
    char buf[8];
    EXPECT_EQ(reader.GetFilePart(path.c_str(), 3, 4, buf, RakNet::FileListNodeContext()), 4u);
    EXPECT_EQ(std::string(buf, 4), "3456");
    // Eight bytes are asked for at offset 8 of a ten-byte file, so just "89" is read. A start
    // behind the end and a missing file both give 0, which the transfer takes as the end of the
    // file.
    EXPECT_EQ(reader.GetFilePart(path.c_str(), 8, 8, buf, RakNet::FileListNodeContext()), 2u);
    EXPECT_EQ(reader.GetFilePart(path.c_str(), 20, 8, buf, RakNet::FileListNodeContext()), 0u);
    EXPECT_EQ(
        reader.GetFilePart(TempPath("nope").c_str(), 0, 8, buf, RakNet::FileListNodeContext()), 0u);
}

// --- The pace of pushes: what a connection and all of them hold ------------------------

// Counts the parts read, so that a test sees whether the transfer reads ahead.
class CountingReader : public RakNet::IncrementalReadInterface {
public:
    // Counts calls and not bytes, and a read that yields nothing counts too; the work itself is
    // left to the default reader.
    unsigned int GetFilePart(const char* filename, unsigned int start, unsigned int bytes,
                             void* out, RakNet::FileListNodeContext context) override {
        ++reads;
        return RakNet::IncrementalReadInterface::GetFilePart(filename, start, bytes, out, context);
    }
    // Atomic because the worker calls GetFilePart while the test thread reads the count.
    std::atomic<int> reads{0};
};

// A sender whose peer holds the connections' acknowledgements back until
// the test releases them, with or without the read worker. The transfer is
// the last member, so that its worker stops before what it calls goes.
struct PacedSender {
    explicit PacedSender(bool worker) : worker(worker) {
        peer.AttachPlugin(&transfer);
        transfer.AddCallback(&progress);
        // Set before anything is sent, so that even a set's header stays unacknowledged until the
        // test releases it.
        peer.HoldAcknowledgements(true);
        if (worker) {
            transfer.StartIncrementalReadThreads(1);
        }
    }
    // The receiver's acknowledgement of a part of the set.
    void Ack(unsigned short setId, const SystemAddress& from) {
        unsigned char ack[3] = {0x24, static_cast<unsigned char>(setId >> 8),
                                static_cast<unsigned char>(setId)};
        peer.Deliver(ack, 3, from);
        while (RakNet::Packet* p = peer.Receive()) {
            peer.DeallocatePacket(p);
        }
    }
    // The transfer looks at its connections again: inside Receive without a
    // worker, every few ms with one. Answers whether done() came true.
    bool Settle(const std::function<bool()>& done) {
        // Without a worker the loop body runs once, since all the work happens inside that
        // Receive. With one it polls for up to two seconds.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        do {
            while (RakNet::Packet* p = peer.Receive()) {
                peer.DeallocatePacket(p);
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (worker && std::chrono::steady_clock::now() < end);
        return done();
    }
    // Lets the transfer do what it may now (and gives a worker time to do
    // what it must not).
    void Idle() {
        // Without a worker the end is reached at once and the body still runs one time. With one
        // it keeps pumping for 30 ms, long enough for a wrongly sent part to show.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(worker ? 30 : 0);
        do {
            while (RakNet::Packet* p = peer.Receive()) {
                peer.DeallocatePacket(p);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
    }
    void SendFile(const std::string& path, unsigned int size, const SystemAddress& to,
                  unsigned short setId, RakNet::IncrementalReadInterface* reader,
                  unsigned int chunk) {
        FileList list;
        list.AddFile("paced.bin", path.c_str(), nullptr, size, size, RakNet::FileListNodeContext(),
                     true);
        transfer.Send(&list, &peer, to, setId, RakNet::HIGH_PRIORITY, 1, reader, chunk);
    }
    // Several addresses share this one peer, so its messages have to be told apart by target; the
    // set's header is counted as well.
    size_t SentTo(const SystemAddress& to) {
        size_t n = 0;
        for (const SentMessage& m : peer.Sent()) {
            n += m.target == to ? 1 : 0;
        }
        return n;
    }

    bool worker;
    SystemAddress client{"10.0.0.5", 40000};
    RecordingProgress progress;
    CountingReader reader;
    FakePeer peer{"127.0.0.1", 7777};
    FileListTransfer transfer;
};

class FileListTransferPace : public ::testing::TestWithParam<bool> {};

// The receiver's own acknowledgements, forged or early, used to move the
// push on, so a client could have every part of a file read and queued at
// once; now a part waits until the connection has the one before.
TEST_P(FileListTransferPace, NoPartIsReadWhileTheConnectionHoldsThePreviousOne) {
    PacedSender s(GetParam());
    CountingReader& reader = s.reader;
    s.SendFile(WriteFile("pace.bin", Pattern(5000, 9)), 5000, s.client, 3, &reader, 1000);
    // At this point the header is the one thing the connection holds, and that alone must keep the
    // first part from being read.
    s.Idle();
    EXPECT_EQ(reader.reads, 0) << "read before the set's header was acknowledged";
    s.peer.Acknowledge();
    // Sent once the transfer waits for the receiver's acknowledgement.
    ASSERT_TRUE(s.Settle([&] { return s.SentTo(s.client) == 2; }));
    EXPECT_EQ(reader.reads, 1);
    // Acknowledges the set five times although a single part has gone out. These satisfy the
    // receiver's side, but the connection still holds that part.
    for (int i = 0; i < 5; i++) {
        s.Ack(3, s.client);
    }
    s.Idle();
    EXPECT_EQ(reader.reads, 1) << "read ahead of the connection";
    // The header was released above, so what remains is one part: 1000 bytes of file data and at
    // most 64 for the fields in front of it.
    EXPECT_LE(s.peer.Unacknowledged(s.client), 1000u + 64u);
    // No further Ack is needed here: the earlier ones counted, and the connection was the one
    // thing still missing.
    s.peer.Acknowledge();
    EXPECT_TRUE(s.Settle([&] { return reader.reads == 2; }));
}

// A set used to complete when its last part was handed to the peer, so the
// cap on a client's sets counted nothing that was still queued.
TEST_P(FileListTransferPace, ASetCompletesWhenItsLastPartIsAcknowledged) {
    PacedSender s(GetParam());
    // 1500 bytes make parts of 1000 and 500. A null reader makes the transfer use its default one.
    s.SendFile(WriteFile("last.bin", Pattern(1500, 10)), 1500, s.client, 5, nullptr, 1000);
    s.peer.Acknowledge();
    ASSERT_TRUE(s.Settle([&] { return s.SentTo(s.client) == 2; }));  // header, first part
    s.Ack(5, s.client);
    s.peer.Acknowledge();
    ASSERT_TRUE(s.Settle([&] { return s.SentTo(s.client) == 3; }));  // the last part
    // The last part is sent but held, so the set has to stay pending and keep counting against its
    // address.
    s.Idle();
    EXPECT_EQ(s.progress.Completions(), 0u);
    EXPECT_EQ(s.transfer.GetPendingSetsToAddress(s.client), 1u);
    s.peer.Acknowledge();
    // The receiver does not acknowledge the last part in this test; the connection's
    // acknowledgement alone completes the set.
    ASSERT_TRUE(s.Settle([&] { return s.progress.Completions() == 1; }));
    EXPECT_EQ(s.transfer.GetPendingSetsToAddress(s.client), 0u);
    EXPECT_EQ(s.transfer.GetBytesInFlight(), 0u);
}

INSTANTIATE_TEST_SUITE_P(WorkerOrInline, FileListTransferPace, ::testing::Bool());

// Every connection taking one part used to mean one part each in memory at
// once, however many connections there were.
TEST(FileListTransferPaceTotal, PartsInFlightOverAllConnectionsStayWithinTheBound) {
    // One part is 1048576 bytes, the size of the whole file, so each client needs exactly one, and
    // all twelve together want 12 MiB at the same time.
    constexpr unsigned int kPart = 1u << 20;
    constexpr int kClients = 12;
    PacedSender s(false);
    std::string path = WriteFile("total.bin", Pattern(kPart, 11));
    std::vector<SystemAddress> clients;
    for (int i = 0; i < kClients; i++) {
        // The addresses differ in the port alone, which is enough to make them separate
        // connections.
        clients.push_back(SystemAddress("10.0.1.1", static_cast<uint16_t>(40000 + i)));
        s.SendFile(path, kPart, clients.back(), 1, nullptr, kPart);
    }
    s.peer.Acknowledge();  // the headers
    // Each round lets waiting clients take a part and then releases it; the completion is seen in
    // the next round. Serving a single client per round would end with 11 completions, so the
    // rounds must overlap.
    for (int round = 0; round < kClients; round++) {
        s.Idle();
        if (s.progress.Completions() == kClients) {
            break;
        }
        uint64_t held = 0;
        int served = 0;
        for (const SystemAddress& client : clients) {
            held += s.peer.Unacknowledged(client);
            served += s.peer.Unacknowledged(client) > 0 ? 1 : 0;
        }
        EXPECT_LE(held, FileListTransfer::kMaxBytesInFlight) << "round " << round;
        // The headers were released before the loop, so the peer's own count of part bytes, fields
        // included, must equal what the transfer believes is under way.
        EXPECT_EQ(s.transfer.GetBytesInFlight(), held) << "round " << round;
        // Keeps the bound from being met by sending nothing at all.
        EXPECT_GT(served, 0) << "round " << round;
        s.peer.Acknowledge();
    }
    EXPECT_EQ(s.progress.Completions(), static_cast<size_t>(kClients));
}

// A request of count 0 used to forget a client's sets while the transfer
// went on pushing them, so the client could start four more at will.
TEST(FileListTransferPaceTotal, CancelEndsThePushesToOneAddressAndTheNextWaitsForWhatIsLeft) {
    PacedSender s(false);
    CountingReader& reader = s.reader;
    std::string path = WriteFile("cancel.bin", Pattern(5000, 12));
    SystemAddress other("10.0.0.6", 40000);
    s.SendFile(path, 5000, s.client, 1, &reader, 1000);
    s.SendFile(path, 5000, s.client, 2, &reader, 1000);
    s.SendFile(path, 5000, other, 7, &reader, 1000);
    s.peer.Acknowledge();
    s.Idle();
    // The first client has two sets but one connection, so its second set waits while the first
    // has a part out.
    ASSERT_EQ(reader.reads, 2);  // one part for each connection
    EXPECT_EQ(s.transfer.GetPendingSetsToAddress(s.client), 2u);

    // Returns the number of sets dropped. A cancel counts as neither an abort nor a completion, so
    // the observer hears nothing, and the other address keeps its set.
    EXPECT_EQ(s.transfer.CancelPushesTo(s.client), 2u);
    EXPECT_EQ(s.transfer.GetPendingSetsToAddress(s.client), 0u);
    EXPECT_EQ(s.transfer.GetPendingFilesToAddress(s.client), 0u);
    EXPECT_EQ(s.transfer.GetPendingSetsToAddress(other), 1u);
    EXPECT_TRUE(s.progress.aborted.empty());
    EXPECT_EQ(s.progress.Completions(), 0u);

    // A new set waits while the connection still holds the cancelled part.
    s.SendFile(path, 5000, s.client, 3, &reader, 1000);
    // Set 1 no longer exists, and set 3 has had no part sent. Neither message may get round the
    // cancelled part that the connection still holds.
    s.Ack(1, s.client);
    s.Ack(3, s.client);
    s.Idle();
    EXPECT_EQ(reader.reads, 2);
    s.peer.Acknowledge();
    s.Idle();
    EXPECT_EQ(reader.reads, 3);  // set 3's first part; set 7 awaits its receiver
    EXPECT_EQ(s.transfer.GetPendingSetsToAddress(s.client), 1u);
}

// A connection the peer no longer knows (closed, or another from the same
// address) gets nothing more; the close, once reported, ends the set.
TEST(FileListTransferPaceTotal, NoPartGoesToAConnectionThatEnded) {
    // In the first case GetAcknowledgedBytes returns false; in the second it succeeds but with a
    // new connection number. Neither tells the plugins anything, so the transfer has to notice by
    // asking.
    const std::vector<std::pair<const char*, std::function<void(FakePeer&)>>> ends = {
        {"closed", [](FakePeer& peer) { peer.SetConnected(false); }},
        {"another connection", [](FakePeer& peer) { peer.NewConnection(); }},
    };
    for (const auto& end : ends) {
        Sender s;
        FileList list;
        std::string path = WriteFile("ended.bin", Pattern(5000, 13));
        list.AddFile("ended.bin", path.c_str(), nullptr, 5000, 5000, RakNet::FileListNodeContext(),
                     true);
        s.transfer.Send(&list, &s.peer, s.client, 4, RakNet::HIGH_PRIORITY, 1, nullptr, 1000);
        ASSERT_EQ(s.peer.Sent().size(), 2u) << end.first;
        end.second(s.peer);
        // Would normally release the second part, as the flow test shows; here the count must stay
        // at the header and one part.
        s.Ack(4, s.client);
        EXPECT_EQ(s.peer.Sent().size(), 2u) << end.first;
        EXPECT_EQ(s.progress.Completions(), 0u) << end.first;
        // Finding the connection gone stops the push but does not drop the set. That happens with
        // the reported close, which also gives the observer its one abort.
        EXPECT_EQ(s.transfer.GetPendingSetsToAddress(s.client), 1u) << end.first;
        s.peer.NotifyClosed(s.client);
        EXPECT_EQ(s.transfer.GetPendingSetsToAddress(s.client), 0u) << end.first;
        EXPECT_EQ(s.progress.aborted.size(), 1u) << end.first;
    }
}

}  // namespace
