// Store downloads as the game makes them: a bot joins an in-process server
// with a store, asks for files by digest with the transport's own file-list
// client, and gets them pushed; the player leaves the download state when
// its last set has gone out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "server/net/client_messages.h"
#include "server/net/network.h"
#include "server/net/push_completion_queue.h"
#include "tests/bot/bot.h"
#include "tests/bot/bot_file_receiver.h"
#include "tests/bot/file_request_flood.h"
#include "tests/core/new_server.h"
#include "tests/players/player_server.h"

namespace {

constexpr int kFileRequestId = ClientMessageId(ClientMessage::FileRequest);
constexpr unsigned int kPartBytes = 1048576;

std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    }
    return s;
}

const StoreFiles kStore = {
    {"small.txt", "a small file\n"},
    {"maps/big.bin", Pattern(2 * kPartBytes + 300000, 7)},
    {"sounds/c.dat", Pattern(5000, 11)},
};

class DownloadTest : public testing::Test {
protected:
    // The end of a push as the network hands it to handler 256.
    void Notify(const RakNet::SystemAddress& address, uint16_t setId, PushNoticeKind kind) {
        PushNotice notice;
        notice.address = address;
        notice.nSetId = setId;
        notice.kind = kind;
        unsigned char payload[PUSH_NOTICE_PAYLOAD_LENGTH];
        WritePushNoticePayload(notice, payload);
        DeliverToHandler(ClientMessage::FilePushesComplete, -1,
                         Bytes(payload, payload + sizeof(payload)));
    }
    // Frames until the bot's receiver holds the set, or a few seconds passed.
    bool FramesUntilComplete(Bot* bot, BotFileReceiver* receiver, uint16_t setId) {
        for (int i = 0; i < 2000 && !receiver->IsComplete(setId); i++) {
            m_Server.Server()->Process();
            bot->Pump(2);
        }
        return receiver->IsComplete(setId);
    }
    // Hands a request to the network's dispatch as if it had come from the slot.
    void Request(int slot, const Bytes& payload) {
        g_pTestServer->GetNetwork()->Dispatch(slot, kFileRequestId, payload.data(),
                                              static_cast<unsigned int>(payload.size()));
    }

    PlayerServer m_Server{kStore};
};

TEST_F(DownloadTest, GameClientGetsThreeFilesWholeAndTheStateEnds) {
    Bot bot;
    BotFileReceiver receiver(bot.GetPeer());
    CPlayer* player = m_Server.Join(&bot, "Downloader");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsDownloading());
    uint16_t setId = receiver.Expect(m_Server.Server()->GetPort());
    ASSERT_NE(setId, 65535);
    std::vector<Bytes> digests;
    for (const auto& file : kStore) {
        digests.push_back(StoreDigestOf(file.second));
    }
    bot.Send(kFileRequestId, FileRequestPayload(setId, digests));
    ASSERT_TRUE(FramesUntilComplete(&bot, &receiver, setId));

    ASSERT_EQ(receiver.Files().size(), kStore.size());
    for (const auto& file : kStore) {
        auto it = receiver.Files().find(file.first);
        ASSERT_NE(it, receiver.Files().end()) << file.first;
        EXPECT_TRUE(it->second == file.second) << file.first;
    }
    // The big file came in three parts of at most 1 MiB.
    EXPECT_EQ(receiver.GetLargestPart(), kPartBytes);
    EXPECT_GE(receiver.GetPartCount(), 3);
    for (int i = 0; i < 200 && player->IsDownloading(); i++) {
        m_Server.Server()->Process();
        bot.Pump(2);
    }
    EXPECT_FALSE(player->IsDownloading());
}

// A store file swapped for a link after the scan is not read through the
// link: it is left out of the push, the player's sets count as done and the
// log says why, once.
TEST_F(DownloadTest, FileSwappedForALinkIsLeftOutAndTheStateEnds) {
    ASSERT_EQ(unlink("store/sounds/c.dat"), 0);
    ASSERT_EQ(symlink("../maps/big.bin", "store/sounds/c.dat"), 0);
    Bot bot;
    BotFileReceiver receiver(bot.GetPeer());
    CPlayer* player = m_Server.Join(&bot, "Linked");
    ASSERT_NE(player, nullptr);
    uint16_t setId = receiver.Expect(m_Server.Server()->GetPort());
    bot.Send(kFileRequestId, FileRequestPayload(setId, {StoreDigestOf(kStore[2].second)}));
    for (int i = 0; i < 400 && player->IsDownloading(); i++) {
        m_Server.Server()->Process();
        bot.Pump(2);
    }
    EXPECT_FALSE(player->IsDownloading());
    auto it = receiver.Files().find("sounds/c.dat");
    EXPECT_TRUE(it == receiver.Files().end() || it->second.empty());
    std::string line = "File download to player " + std::to_string(player->GetId()) +
                       " ended early: a file could not be read.";
    std::string log = m_Server.Log();
    size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find(line, at + 1), std::string::npos);
}

TEST_F(DownloadTest, CountZeroClearsTheStateAtOnce) {
    Bot bot;
    CPlayer* player = m_Server.Join(&bot, "HasAll");
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->IsDownloading());
    Request(player->GetId(), FileRequestPayload(3, {}));
    EXPECT_FALSE(player->IsDownloading());
}

TEST_F(DownloadTest, RequestForNoStoredFileClearsTheStateAtTheNextReceiveLoop) {
    Bot bot;
    CPlayer* player = m_Server.Join(&bot, "Unknown");
    ASSERT_NE(player, nullptr);
    Bytes unknown(20, 0x5A);
    Request(player->GetId(), FileRequestPayload(4, {unknown, unknown}));
    EXPECT_TRUE(player->IsDownloading());
    g_pTestServer->GetNetwork()->Process();
    EXPECT_FALSE(player->IsDownloading());
}

// Every set of the player must have gone out, not just the first.
TEST_F(DownloadTest, StateEndsWithTheLastOfSeveralSets) {
    Bot bot;
    CPlayer* player = m_Server.Join(&bot, "TwoSets");
    ASSERT_NE(player, nullptr);
    Bytes unknown(20, 0x5A);
    Request(player->GetId(), FileRequestPayload(1, {unknown}));
    Request(player->GetId(), FileRequestPayload(2, {unknown}));
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetDownloads()->GetOutstanding(player->GetKey()), 2);
    Notify(g_pTestServer->GetNetwork()->GetPlayerAddress(player->GetId()), 1, PUSH_NOTICE_COMPLETE);
    EXPECT_TRUE(player->IsDownloading());
    g_pTestServer->GetNetwork()->Process();  // the second set's own notice
    EXPECT_FALSE(player->IsDownloading());
}

TEST_F(DownloadTest, AFifthOutstandingSetIsDroppedWithALine) {
    Bot bot;
    CPlayer* player = m_Server.Join(&bot, "Greedy");
    ASSERT_NE(player, nullptr);
    Bytes unknown(20, 0x5A);
    for (uint16_t set = 1; set <= 5; set++) {
        Request(player->GetId(), FileRequestPayload(set, {unknown}));
    }
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetDownloads()->GetOutstanding(player->GetKey()), 4);
    EXPECT_NE(m_Server.Log().find("Dropping a file request from player " +
                                  std::to_string(player->GetId()) +
                                  ": 4 file sets are already on their way."),
              std::string::npos);
}

// The first player of a slot asked for a set and left before its end was
// reported; the next player of the slot, from the same address, asked for
// a set of the same id. The late report must leave the new player's set
// outstanding.
TEST_F(DownloadTest, LateCompletionDoesNotTouchTheNextPlayerOfTheSlot) {
    Bot bot;
    CPlayer* first = m_Server.Join(&bot, "First");
    ASSERT_NE(first, nullptr);
    int slot = first->GetId();
    RakNet::SystemAddress address = g_pTestServer->GetNetwork()->GetPlayerAddress(slot);
    uint32_t firstKey = first->GetKey();
    ASSERT_TRUE(g_pTestServer->GetNetwork()->GetDownloads()->Begin(firstKey, 9, address));
    ASSERT_TRUE(m_Server.Pool()->Delete(slot, 0));
    CPlayer* second = m_Server.Add(slot, "Second");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->GetKey(), firstKey);
    second->SetDownloading(1);
    ASSERT_TRUE(g_pTestServer->GetNetwork()->GetDownloads()->Begin(second->GetKey(), 9, address));

    Notify(address, 9, PUSH_NOTICE_COMPLETE);
    EXPECT_TRUE(second->IsDownloading());
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetDownloads()->GetOutstanding(second->GetKey()), 1);
    Notify(address, 9, PUSH_NOTICE_COMPLETE);
    EXPECT_FALSE(second->IsDownloading());
}

TEST_F(DownloadTest, AbortedPushEndsEverySetOfThePlayerWithOneLine) {
    Bot bot;
    CPlayer* player = m_Server.Join(&bot, "Aborted");
    ASSERT_NE(player, nullptr);
    RakNet::SystemAddress address = g_pTestServer->GetNetwork()->GetPlayerAddress(player->GetId());
    ASSERT_TRUE(g_pTestServer->GetNetwork()->GetDownloads()->Begin(player->GetKey(), 1, address));
    ASSERT_TRUE(g_pTestServer->GetNetwork()->GetDownloads()->Begin(player->GetKey(), 2, address));
    PushNotice aborted;
    aborted.address = address;
    aborted.kind = PUSH_NOTICE_ABORTED;
    unsigned char payload[PUSH_NOTICE_PAYLOAD_LENGTH];
    WritePushNoticePayload(aborted, payload);
    DeliverToHandler(ClientMessage::FilePushesComplete, -1,
                     Bytes(payload, payload + sizeof(payload)));
    EXPECT_FALSE(player->IsDownloading());
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetDownloads()->GetOutstanding(player->GetKey()), 0);
    std::string line = "File download to player " + std::to_string(player->GetId()) +
                       " ended early: the transfer was aborted.";
    std::string log = m_Server.Log();
    size_t at = log.find(line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find(line, at + 1), std::string::npos);
}

// A request of count 0 used to forget the player's sets while the transfer
// went on pushing them, so a client could start four more as often as it
// liked. The bot here has no file client, so every set waits for the
// receiver's acknowledgement of its first part and stays in flight.
TEST_F(DownloadTest, CountZeroEndsThePushesInTheTransferAndTheCapStillHolds) {
    Bot bot;
    CPlayer* player = m_Server.Join(&bot, "Flooder");
    ASSERT_NE(player, nullptr);
    int slot = player->GetId();
    Bytes big = StoreDigestOf(kStore[1].second);
    for (uint16_t set = 1; set <= 4; set++) {
        Request(slot, FileRequestPayload(set, {big}));
    }
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetFileListsInFlight(slot), 4);

    Request(slot, FileRequestPayload(5, {}));
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetFileListsInFlight(slot), 0);
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetDownloads()->GetOutstanding(player->GetKey()), 0);
    EXPECT_FALSE(player->IsDownloading());

    for (uint16_t set = 6; set <= 10; set++) {
        Request(slot, FileRequestPayload(set, {big}));
    }
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetFileListsInFlight(slot), 4);
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetDownloads()->GetOutstanding(player->GetKey()), 4);
    for (int i = 0; i < 20; i++) {
        m_Server.Server()->Process();
        bot.Pump(2);
    }
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetFileListsInFlight(slot), 4);
    std::string log = m_Server.Log();
    EXPECT_NE(log.find("Dropping a file request from player " + std::to_string(slot) +
                       ": 4 file sets are already on their way."),
              std::string::npos);
    EXPECT_EQ(log.find("ended early"), std::string::npos);  // cancelled sets tell nothing
}

// The records here hear of a set's end by address and set id only; a
// notice they take for a set still on its way (a client may name two sets
// alike) must not open room for a fifth set in the transfer.
TEST_F(DownloadTest, TheTransfersOwnCountKeepsTheCapWhateverTheRecordsHear) {
    Bot bot;
    CPlayer* player = m_Server.Join(&bot, "Twice");
    ASSERT_NE(player, nullptr);
    int slot = player->GetId();
    Bytes big = StoreDigestOf(kStore[1].second);
    for (uint16_t set = 1; set <= 4; set++) {
        Request(slot, FileRequestPayload(set, {big}));
    }
    Notify(g_pTestServer->GetNetwork()->GetPlayerAddress(slot), 1, PUSH_NOTICE_COMPLETE);
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetDownloads()->GetOutstanding(player->GetKey()), 3);
    Request(slot, FileRequestPayload(5, {big}));
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetFileListsInFlight(slot), 4);
    EXPECT_EQ(g_pTestServer->GetNetwork()->GetDownloads()->GetOutstanding(player->GetKey()), 3);
}

}  // namespace
