// File pushes between two real peers over 127.0.0.1, set up the way the
// server uses them: one read worker, parts of 1 MiB on channel 1.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "transport/file_list_transfer.h"
#include "transport/rak_peer_interface.h"

using namespace RakNet;

namespace {

// Lets unique_ptr give a peer back through DestroyInstance, the counterpart of GetInstance,
// instead of calling delete on it.
struct PeerDeleter {
    void operator()(RakPeerInterface* p) const { RakPeerInterface::DestroyInstance(p); }
};
typedef std::unique_ptr<RakPeerInterface, PeerDeleter> PeerPtr;

// The read worker can deliver these notices while the test thread polls, so each access from a
// callback or from Completed() takes the lock.
class Progress : public FileListProgress {
public:
    void OnFilePushesComplete(SystemAddress address, unsigned short setId) override {
        std::lock_guard<std::mutex> guard(lock);
        completed.push_back({address, setId});
    }
    void OnSendAborted(SystemAddress address) override {
        std::lock_guard<std::mutex> guard(lock);
        aborted.push_back(address);
    }
    // Takes the lock itself, so call it without holding the lock: std::mutex is not recursive and
    // the thread would block on itself.
    size_t Completed() {
        std::lock_guard<std::mutex> guard(lock);
        return completed.size();
    }
    std::mutex lock;
    std::vector<std::pair<SystemAddress, unsigned short>> completed;
    std::vector<SystemAddress> aborted;
};

class Handler : public FileListTransferCBInterface {
public:
    bool OnFile(OnFileStruct* ofs) override {
        // The length is passed explicitly because the content is binary; building the string from
        // the pointer alone would stop at the first zero byte.
        files[ofs->fileName] = std::string(ofs->fileData, ofs->byteLengthOfThisFile);
        return true;
    }
    void OnFileProgress(FileProgressStruct*) override { ++progress; }
    bool OnDownloadComplete(DownloadCompleteStruct* dcs) override {
        completeFiles = static_cast<int>(dcs->numberOfFilesInThisSet);
        return false;
    }
    std::map<std::string, std::string> files;
    int progress = 0;
    // Stays -1 until the set completes, which keeps "not finished" apart from a finished set of 0
    // files.
    int completeFiles = -1;
};

// The byte is bits 13 to 20 of the product, so the content repeats only after 2^21 bytes (2 MiB).
// Two neighbouring 1 MiB parts therefore differ, and a swapped or doubled part shows up in the
// comparison.
std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    }
    return s;
}

std::string WriteFile(const std::string& leaf, const std::string& content) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(::testing::TempDir()) + "zorv_flt_" + info->name() + "_" + leaf;
    // The unnamed stream is destroyed at the end of this statement, so the content is flushed and
    // closed before anyone opens the returned path.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

PeerPtr StartPeer(unsigned int slots) {
    PeerPtr peer(RakPeerInterface::GetInstance());
    // Port 0 lets the system pick a free port, so tests can run side by side. The chosen port has
    // to be read back with GetBoundAddress().
    SocketDescriptor sd(0, "127.0.0.1");
    EXPECT_EQ(peer->Startup(slots, &sd, 1), RAKNET_STARTED);
    peer->SetMaximumIncomingConnections(static_cast<unsigned short>(slots));
    return peer;
}

// Both peers receive (as their applications would) until done() or the time is up.
bool Pump(RakPeerInterface* a, RakPeerInterface* b, const std::function<bool()>& done,
          int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        for (RakPeerInterface* peer : {a, b}) {
            while (Packet* p = peer->Receive()) {
                peer->DeallocatePacket(p);
            }
        }
        // Checked after both queues are drained, so the condition sees the effect of every packet
        // handled in this round.
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Holds a connected pair once the constructor returns. The peers belong to their unique_ptr, but
// the transfers are plain pointers which the destructor must give back.
struct Loopback {
    PeerPtr server = StartPeer(4);
    PeerPtr client = StartPeer(1);
    FileListTransfer* serverTransfer = FileListTransfer::GetInstance();
    FileListTransfer* clientTransfer = FileListTransfer::GetInstance();
    Progress progress;

    Loopback() {
        server->AttachPlugin(serverTransfer);
        serverTransfer->AddCallback(&progress);
        serverTransfer->StartIncrementalReadThreads(1);
        client->AttachPlugin(clientTransfer);
        EXPECT_EQ(client->Connect("127.0.0.1", ServerAddress().GetPort(), nullptr, 0),
                  CONNECTION_ATTEMPT_STARTED);
        // Connect only starts the attempt. Both ends must report the connection before a test goes
        // on, since SetupReceive depends on the client's view and Send on the server's.
        EXPECT_TRUE(Pump(server.get(), client.get(), [this] {
            return client->GetConnectionState(ServerAddress()) == IS_CONNECTED &&
                   server->GetConnectionState(ClientAddress()) == IS_CONNECTED;
        }));
    }
    ~Loopback() {
        // The server's order: the peer goes first, then the transfer.
        server.reset();
        client.reset();
        FileListTransfer::DestroyInstance(serverTransfer);
        FileListTransfer::DestroyInstance(clientTransfer);
    }
    SystemAddress ServerAddress() const {
        return SystemAddress("127.0.0.1", server->GetBoundAddress().GetPort());
    }
    SystemAddress ClientAddress() const {
        return SystemAddress("127.0.0.1", client->GetBoundAddress().GetPort());
    }
};

TEST(FileListTransferLoopback, SetOfThreeWithMegabyteParts) {
    // Declared before the Loopback, so it is destroyed after the transfer that holds a pointer to
    // it.
    Handler handler;
    Loopback net;
    // The big file is 2101473 bytes and splits into parts of 1048576, 1048576 and 4321 bytes; the
    // other two fit in one part each.
    const std::string big = Pattern(2 * 1048576 + 4321, 1), small = Pattern(700, 2),
                      mid = Pattern(60000, 3);
    FileList list;
    list.AddFile("weapons/big.dat", WriteFile("big", big).c_str(), nullptr, big.size(), big.size(),
                 FileListNodeContext(), true);
    list.AddFile("small.txt", WriteFile("small", small).c_str(), nullptr, small.size(),
                 small.size(), FileListNodeContext(), true);
    list.AddFile("mid.bin", WriteFile("mid", mid).c_str(), nullptr, mid.size(), mid.size(),
                 FileListNodeContext(), true);
    // The receiving side opens the set first, because Send needs the id that this returns.
    unsigned short setId = net.clientTransfer->SetupReceive(&handler, false, net.ServerAddress());
    ASSERT_NE(setId, FileListTransfer::kInvalidSetId);
    IncrementalReadInterface reader;
    net.serverTransfer->Send(&list, net.server.get(), net.ClientAddress(), setId, HIGH_PRIORITY, 1,
                             &reader, 1048576);
    // The two ends finish independently, the server's notice possibly on its worker thread, so one
    // being done says nothing about the other.
    ASSERT_TRUE(Pump(net.server.get(), net.client.get(),
                     [&] { return handler.completeFiles >= 0 && net.progress.Completed() == 1; }));
    EXPECT_EQ(handler.completeFiles, 3);
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
    EXPECT_TRUE(handler.files["weapons/big.dat"] == big);
    EXPECT_TRUE(handler.files["small.txt"] == small);
    EXPECT_TRUE(handler.files["mid.bin"] == mid);
    EXPECT_EQ(handler.progress, 5);  // three parts of the big file, one each for the others
    EXPECT_EQ(net.progress.completed[0].first, net.ClientAddress());
    EXPECT_EQ(net.progress.completed[0].second, setId);
}

TEST(FileListTransferLoopback, ClientLeavingMidPushAbortsIt) {
    Handler handler;
    Loopback net;
    const std::string big = Pattern(3 * 1048576, 4);
    FileList list;
    list.AddFile("big.dat", WriteFile("leave", big).c_str(), nullptr, big.size(), big.size(),
                 FileListNodeContext(), true);
    unsigned short setId = net.clientTransfer->SetupReceive(&handler, false, net.ServerAddress());
    net.serverTransfer->Send(&list, net.server.get(), net.ClientAddress(), setId, HIGH_PRIORITY, 1,
                             nullptr, 1048576);
    // Nothing has called Receive since Send, so the client has acknowledged no part. With three
    // parts to go and one outstanding at a time, the push cannot have finished before the
    // connection closes.
    net.client->CloseConnection(net.ServerAddress(), true);
    ASSERT_TRUE(Pump(net.server.get(), net.client.get(), [&] {
        std::lock_guard<std::mutex> guard(net.progress.lock);
        return !net.progress.aborted.empty();
    }));
    EXPECT_EQ(net.serverTransfer->GetPendingFilesToAddress(net.ClientAddress()), 0u);
    EXPECT_EQ(net.progress.Completed(), 0u);
    EXPECT_EQ(handler.completeFiles, -1);
}

}  // namespace
