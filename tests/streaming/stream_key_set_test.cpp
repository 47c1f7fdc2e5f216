#include "server/streaming/stream_key_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/streaming/streamer.h"
#include "tests/streaming/fake_world.h"

namespace {

struct Sent {
    int32_t nTo;
    std::vector<uint8_t> bytes;
};

std::vector<Sent> g_Sent;

void Capture(int32_t nPlayerId, const uint8_t* pData, uint32_t nLength) {
    g_Sent.push_back({nPlayerId, std::vector<uint8_t>(pData, pData + nLength)});
}

class StreamKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Sent.clear();
        world.Streamer()->SetKeyMessageSender(&Capture);
    }
    CFakeWorld world;
};

TEST(StreamKeySetMessage, KeyTravelsMostSignificantPartFirst) {
    uint64_t nKey = StreamKeySet::MakeKey(1, 2, 3, 4);
    uint8_t abMessage[STREAM_KEY_MESSAGE_MAX_LENGTH];
    uint32_t nLength = WriteStreamKeySetUpdate(abMessage, STREAM_KEY_OP_ADD, &nKey, 1);
    EXPECT_EQ(std::vector<uint8_t>(abMessage, abMessage + nLength),
              (std::vector<uint8_t>{219, 0, 1, 0x00, 0x04, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01}));
}

TEST_F(StreamKeysTest, AddingTwiceSendsOnceAndRemovingAnAbsentKeySendsNothing) {
    CStreamer* pStreamer = world.Streamer();
    pStreamer->AddKey(1, 2, 3, 4);
    pStreamer->AddKey(1, 2, 3, 4);
    pStreamer->RemoveKey(9, 9, 9, 9);
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].nTo, -1);
    EXPECT_EQ(pStreamer->GetKeySet().GetCount(), 1);

    pStreamer->RemoveKey(1, 2, 3, 4);
    ASSERT_EQ(g_Sent.size(), 2u);
    EXPECT_EQ(g_Sent[1].nTo, -1);
    EXPECT_EQ(g_Sent[1].bytes,
              (std::vector<uint8_t>{219, 1, 1, 0x00, 0x04, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01}));
    EXPECT_EQ(pStreamer->GetKeySet().GetCount(), 0);
}

TEST_F(StreamKeysTest, ClearingTwentyFiveKeysSendsBatchesOfTenTenFiveInAscendingOrder) {
    CStreamer* pStreamer = world.Streamer();
    // Added in descending order so that the batches must sort them.
    for (int i = 24; i >= 0; i--) {
        pStreamer->AddKey(static_cast<uint16_t>(i), 0, 0, 0);
    }
    g_Sent.clear();
    pStreamer->ClearKeys();
    ASSERT_EQ(g_Sent.size(), 3u);
    const uint8_t anCounts[] = {10, 10, 5};
    int nExpectedKey = 0;
    for (size_t m = 0; m < 3; m++) {
        const std::vector<uint8_t>& bytes = g_Sent[m].bytes;
        EXPECT_EQ(g_Sent[m].nTo, -1);
        ASSERT_EQ(bytes.size(), 3u + 8u * anCounts[m]);
        EXPECT_EQ(bytes[0], 219);
        EXPECT_EQ(bytes[1], STREAM_KEY_OP_REMOVE);
        EXPECT_EQ(bytes[2], anCounts[m]);
        for (uint8_t k = 0; k < anCounts[m]; k++) {
            const uint8_t* pKey = &bytes[3 + 8 * k];
            std::vector<uint8_t> want = {0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(nExpectedKey)};
            EXPECT_EQ(std::vector<uint8_t>(pKey, pKey + 8), want);
            nExpectedKey++;
        }
    }
    EXPECT_EQ(pStreamer->GetKeySet().GetCount(), 0);

    g_Sent.clear();
    world.AddPlayer(5, 0.0f, 0.0f);
    pStreamer->SendKeySetTo(AsPlayer(world.Player(5)));
    EXPECT_TRUE(g_Sent.empty());
}

TEST_F(StreamKeysTest, JoiningPlayerGetsTheWholeSetInOneAddMessage) {
    CStreamer* pStreamer = world.Streamer();
    pStreamer->AddKey(3, 0, 0, 0);
    pStreamer->AddKey(1, 0, 0, 0);
    pStreamer->AddKey(0, 0, 0, 0x8000);
    g_Sent.clear();
    world.AddPlayer(7, 0.0f, 0.0f);
    pStreamer->SendKeySetTo(AsPlayer(world.Player(7)));
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(g_Sent[0].nTo, 7);
    EXPECT_EQ(g_Sent[0].bytes, (std::vector<uint8_t>{219, 0, 3, 0, 0, 0,    0, 0, 0, 0, 1, 0, 0, 0,
                                                     0,   0, 0, 0, 3, 0x80, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
