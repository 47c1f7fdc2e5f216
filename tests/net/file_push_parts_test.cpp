// The pieces of file pushes that work without a connection: the request
// reader, the per-player set bookkeeping, the notices the transport's
// threads queue, and the reader of store files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "server/net/download_tracker.h"
#include "server/net/file_request.h"
#include "server/net/net_file_send_list.h"
#include "server/net/push_completion_queue.h"
#include "server/net/server_file_list_cb.h"
#include "server/net/store_file_reader.h"
#include "tests/bot/temp_folder.h"
#include "transport/file_list.h"

namespace {

std::vector<unsigned char> RequestBytes(uint8_t count, uint16_t setId,
                                        const std::vector<uint8_t>& firstBytes) {
    std::vector<unsigned char> out = {count, static_cast<unsigned char>(setId >> 8),
                                      static_cast<unsigned char>(setId & 0xFF)};
    for (uint8_t b : firstBytes) {
        std::vector<unsigned char> digest(20, 0x11);
        digest[0] = b;
        out.insert(out.end(), digest.begin(), digest.end());
    }
    return out;
}

TEST(FileRequestTest, ReadsCountSetIdAndEachDigestOnce) {
    std::vector<unsigned char> bytes = RequestBytes(4, 0x0102, {1, 2, 1, 3});
    FileRequest request = ReadFileRequest(bytes.data(), static_cast<unsigned int>(bytes.size()));
    EXPECT_EQ(request.nCount, 4);
    EXPECT_EQ(request.nSetId, 0x0102);
    ASSERT_EQ(request.aDigests.size(), 3u);
    EXPECT_EQ(request.aDigests[0][0], 1);
    EXPECT_EQ(request.aDigests[1][0], 2);
    EXPECT_EQ(request.aDigests[2][0], 3);
}

TEST(FileRequestTest, ShortPayloadsReadAsFarAsTheyGo) {
    std::vector<unsigned char> bytes = RequestBytes(3, 7, {1, 2});
    bytes.resize(bytes.size() - 1);  // the second digest is cut
    FileRequest request = ReadFileRequest(bytes.data(), static_cast<unsigned int>(bytes.size()));
    EXPECT_EQ(request.nCount, 3);
    EXPECT_EQ(request.aDigests.size(), 1u);

    FileRequest empty = ReadFileRequest(bytes.data(), 0);
    EXPECT_EQ(empty.nCount, 0);
    EXPECT_EQ(empty.nSetId, 0);
    EXPECT_TRUE(empty.aDigests.empty());
}

RakNet::SystemAddress Address(uint16_t port) {
    return RakNet::SystemAddress("127.0.0.1", port);
}

// Complete, answering the key only when the set was the player's last.
uint32_t CompleteLast(CDownloadTracker* tracker, uint16_t port, uint16_t setId) {
    bool last = false;
    uint32_t key = tracker->Complete(Address(port), setId, &last);
    return last ? key : 0;
}

TEST(DownloadTrackerTest, StateEndsWithTheLastOutstandingSet) {
    CDownloadTracker tracker;
    const uint32_t key = 0x0305;
    EXPECT_TRUE(tracker.Begin(key, 10, Address(1)));
    EXPECT_TRUE(tracker.Begin(key, 11, Address(1)));
    bool last = true;
    EXPECT_EQ(tracker.Complete(Address(1), 10, &last), key);
    EXPECT_FALSE(last);
    EXPECT_EQ(tracker.Complete(Address(1), 10, &last), 0u);  // a repeated notice
    EXPECT_EQ(CompleteLast(&tracker, 1, 11), key);
    EXPECT_EQ(tracker.GetOutstanding(key), 0);
}

TEST(DownloadTrackerTest, AtMostFourSetsPerPlayer) {
    CDownloadTracker tracker;
    for (uint16_t set = 0; set < CDownloadTracker::MAX_OUTSTANDING_SETS; set++) {
        EXPECT_TRUE(tracker.Begin(0x0101, set, Address(1)));
    }
    EXPECT_FALSE(tracker.Begin(0x0101, 99, Address(1)));
    EXPECT_EQ(tracker.GetOutstanding(0x0101), CDownloadTracker::MAX_OUTSTANDING_SETS);
    EXPECT_TRUE(tracker.Begin(0x0102, 99, Address(2)));  // another player is not limited by it
}

TEST(DownloadTrackerTest, ReusedSetIdNeedsOneNoticePerSet) {
    CDownloadTracker tracker;
    EXPECT_TRUE(tracker.Begin(0x0101, 5, Address(1)));
    EXPECT_TRUE(tracker.Begin(0x0101, 5, Address(1)));
    EXPECT_EQ(CompleteLast(&tracker, 1, 5), 0u);
    EXPECT_EQ(CompleteLast(&tracker, 1, 5), 0x0101u);
}

// A player left with a set on its way, and the next player of the slot
// came from the same address and asked for a set of the same id. The
// transport reports the end of the first push by address and set id only:
// it must end the record of the player who left, not the new player's.
TEST(DownloadTrackerTest, LateNoticeNeverTouchesTheNextPlayerOfTheSlot) {
    CDownloadTracker tracker;
    const uint32_t oldKey = 0x0107;
    const uint32_t newKey = 0x0207;
    EXPECT_TRUE(tracker.Begin(oldKey, 1, Address(9)));
    EXPECT_TRUE(tracker.Begin(newKey, 1, Address(9)));
    EXPECT_EQ(CompleteLast(&tracker, 9, 1), oldKey);
    EXPECT_EQ(tracker.GetOutstanding(newKey), 1);
    EXPECT_EQ(CompleteLast(&tracker, 9, 1), newKey);
}

TEST(DownloadTrackerTest, EndingEarlyEndsEverySetOfThePlayerServed) {
    CDownloadTracker tracker;
    EXPECT_EQ(tracker.EndAllAt(Address(1)), 0u);
    EXPECT_FALSE(tracker.EndAll(0x0101));
    tracker.Begin(0x0101, 1, Address(1));
    tracker.Begin(0x0101, 2, Address(1));
    tracker.Begin(0x0102, 1, Address(2));
    EXPECT_EQ(tracker.EndAllAt(Address(1), 2), 0x0101u);  // a file of set 2 was unreadable
    EXPECT_EQ(tracker.GetOutstanding(0x0101), 0);
    EXPECT_EQ(tracker.GetOutstanding(0x0102), 1);
    EXPECT_EQ(tracker.EndAllAt(Address(2)), 0x0102u);  // the transport aborted
    EXPECT_EQ(tracker.GetOutstanding(0x0102), 0);
    tracker.Begin(0x0103, 4, Address(3));
    EXPECT_TRUE(tracker.EndAll(0x0103));  // a request with count 0
    EXPECT_EQ(CompleteLast(&tracker, 3, 4), 0u);
}

TEST(ServerFileListCBTest, QueuesCompletionsAbortsAndShortFiles) {
    CPushCompletionQueue queue;
    ServerFileListCB observer(&queue);
    observer.OnFilePush("a", 100, 0, 60, false, Address(1), 3);  // a first part
    observer.OnFilePush("a", 100, 60, 40, true, Address(1), 3);  // the file's end
    observer.OnFilePush("b", 0, 0, 0, true, Address(1), 3);      // an empty file
    observer.OnFilePush("c", 100, 60, 0, true, Address(1), 3);   // cut short
    observer.OnFilePushesComplete(Address(1), 3);
    observer.OnSendAborted(Address(2));

    std::vector<PushNotice> notices = queue.TakeAll();
    for (const PushNotice& notice : notices) {
        unsigned char payload[PUSH_NOTICE_PAYLOAD_LENGTH];
        WritePushNoticePayload(notice, payload);
        PushNotice read;
        ASSERT_TRUE(ReadPushNoticePayload(payload, sizeof(payload), &read));
        EXPECT_TRUE(read.address == notice.address);
        EXPECT_EQ(read.nSetId, notice.nSetId);
        EXPECT_EQ(read.kind, notice.kind);
    }
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].kind, PUSH_NOTICE_UNREADABLE);
    EXPECT_EQ(notices[0].nSetId, 3);
    EXPECT_EQ(notices[1].kind, PUSH_NOTICE_COMPLETE);
    EXPECT_TRUE(notices[1].address == Address(1));
    EXPECT_EQ(notices[2].kind, PUSH_NOTICE_ABORTED);
    EXPECT_TRUE(notices[2].address == Address(2));
    EXPECT_TRUE(queue.TakeAll().empty());
}

TEST(PushCompletionQueueTest, KeepsEveryNoticeFromAnotherThreadInOrder) {
    CPushCompletionQueue queue;
    const int kNotices = 2000;
    std::thread worker([&queue] {
        for (int i = 0; i < kNotices; i++) {
            PushNotice notice;
            notice.nSetId = static_cast<uint16_t>(i);
            queue.Append(notice);
        }
    });
    std::vector<PushNotice> all;
    while (all.size() < static_cast<size_t>(kNotices)) {
        std::vector<PushNotice> some = queue.TakeAll();
        all.insert(all.end(), some.begin(), some.end());
    }
    worker.join();
    for (int i = 0; i < kNotices; i++) {
        ASSERT_EQ(all[i].nSetId, i);
    }
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class StoreFileReaderTest : public ::testing::Test {
protected:
    std::string Read(const std::string& path, unsigned int offset, unsigned int count) {
        std::string out(count, '\0');
        unsigned int got = m_Reader.GetFilePart(path.c_str(), offset, count, &out[0],
                                                RakNet::FileListNodeContext());
        out.resize(got);
        return out;
    }

    TempFolder m_Folder{"file-push"};
    CStoreFileReader m_Reader;
};

TEST_F(StoreFileReaderTest, ReadsTheRangeOfAnExpectedFile) {
    std::string path = m_Folder.Path() + "/a.bin";
    WriteFile(path, "0123456789");
    m_Reader.Expect(path.c_str(), 10);
    EXPECT_EQ(Read(path, 0, 4), "0123");
    EXPECT_EQ(Read(path, 8, 4), "89");
    EXPECT_EQ(Read(path, 10, 4), "");
}

TEST_F(StoreFileReaderTest, ReadsNothingOfFilesNotAsListed) {
    std::string listed = m_Folder.Path() + "/listed.bin";
    std::string secret = m_Folder.Path() + "/secret.bin";
    std::string unknown = m_Folder.Path() + "/unknown.bin";
    WriteFile(secret, "top secret");
    WriteFile(unknown, "0123456789");
    // A file that changed size since the store listed it.
    WriteFile(listed, "0123456789");
    m_Reader.Expect(listed.c_str(), 12);
    EXPECT_EQ(Read(listed, 0, 4), "");
    // A file replaced by a link to another file of the same size.
    ASSERT_EQ(unlink(listed.c_str()), 0);
    ASSERT_EQ(symlink(secret.c_str(), listed.c_str()), 0);
    m_Reader.Expect(listed.c_str(), 10);
    EXPECT_EQ(Read(listed, 0, 4), "");
    // A file replaced by a directory, and one the reader was never told of.
    ASSERT_EQ(unlink(listed.c_str()), 0);
    ASSERT_EQ(mkdir(listed.c_str(), 0700), 0);
    EXPECT_EQ(Read(listed, 0, 4), "");
    EXPECT_EQ(Read(unknown, 0, 4), "");
    rmdir(listed.c_str());
}

TEST(NetFileSendListTest, EntriesReferToDiskWithTheStoreName) {
    CNetFileSendList set;
    set.AddFileReference("./store/weapons/w100.7z", "weapons/w100.7z", 3000000);
    ASSERT_EQ(set.GetFileCount(), 1u);
    const RakNet::FileListNode& node = set.GetFileList()->fileList[0];
    EXPECT_EQ(node.filename, "weapons/w100.7z");
    EXPECT_EQ(node.fullPathToFile, "./store/weapons/w100.7z");
    EXPECT_TRUE(node.isAReference);
    EXPECT_TRUE(node.data.empty());
    EXPECT_EQ(node.dataLengthBytes, 3000000u);
    EXPECT_EQ(node.fileLengthBytes, 3000000u);
    EXPECT_EQ(node.context.op, 0);
    EXPECT_EQ(node.context.flnc_extraData1, 0u);
}

}  // namespace
