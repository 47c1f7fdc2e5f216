/*
 * Checks the messages a streamer sends when its key set changes: adding, removing, clearing and
 * handing the whole set to one player. SetUp installs the server's real sender with a network
 * object as its context, and the recorder on that network captures target and bytes. The tests
 * compare those bytes exactly, so they pin layout, batching and sort order together.
 */
#include "server/streaming/stream_key_set.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/net/network.h"
#include "server/players/player_stream_hooks.h"
#include "server/streaming/streamer.h"
#include "tests/net/send_recorder.h"
#include "tests/streaming/fake_world.h"

namespace {

// The key messages take the server's own way out, to a network object that
// drops them unstarted; the recorder sees each with its target.
class StreamKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.Streamer()->SetKeyMessageSender(&SendStreamKeySetUpdate, &m_Network);
    }
    const std::vector<RecordedSend>& Sent() const { return m_Recorder.Sent(); }

    // Declaration order matters: the recorder takes the network's address, and the world,
    // destroyed first, holds a sender that points at it.
    CNetwork m_Network;
    SendRecorder m_Recorder{&m_Network};
    CFakeWorld world;
};

TEST_F(StreamKeysTest, KeyTravelsMostSignificantPartFirst) {
    world.Streamer()->AddKey(1, 2, 3, 4);
    ASSERT_EQ(Sent().size(), 1u);
    // After 219, the operation and the count come the four parts, last argument first and high
    // byte first, so (1, 2, 3, 4) travels as 4, 3, 2, 1.
    EXPECT_EQ(Sent()[0].bytes,
              (std::vector<uint8_t>{219, 0, 1, 0x00, 0x04, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01}));
}

TEST_F(StreamKeysTest, AddingTwiceSendsOnceAndRemovingAnAbsentKeySendsNothing) {
    CStreamer* pStreamer = world.Streamer();
    pStreamer->AddKey(1, 2, 3, 4);
    pStreamer->AddKey(1, 2, 3, 4);
    pStreamer->RemoveKey(9, 9, 9, 9);
    ASSERT_EQ(Sent().size(), 1u);
    // Index -1 stands where a message to one player carries that player's id.
    EXPECT_EQ(Sent()[0].nPlayerIndex, -1);
    EXPECT_EQ(pStreamer->GetKeySet().GetCount(), 1);

    pStreamer->RemoveKey(1, 2, 3, 4);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1].nPlayerIndex, -1);
    EXPECT_EQ(Sent()[1].bytes,
              (std::vector<uint8_t>{219, 1, 1, 0x00, 0x04, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01}));
    EXPECT_EQ(pStreamer->GetKeySet().GetCount(), 0);
}

TEST_F(StreamKeysTest, ClearingTwentyFiveKeysSendsBatchesOfTenTenFiveInAscendingOrder) {
    CStreamer* pStreamer = world.Streamer();
    // Added in descending order so that the batches must sort them.
    for (int i = 24; i >= 0; i--) {
        pStreamer->AddKey(static_cast<uint16_t>(i), 0, 0, 0);
    }
    m_Recorder.Clear();
    pStreamer->ClearKeys();
    ASSERT_EQ(Sent().size(), 3u);
    const uint8_t anCounts[] = {10, 10, 5};
    int nExpectedKey = 0;
    for (size_t m = 0; m < 3; m++) {
        const std::vector<uint8_t>& bytes = Sent()[m].bytes;
        EXPECT_EQ(Sent()[m].nPlayerIndex, -1);
        // Three leading bytes plus eight per key gives 83, 83 and 43 bytes.
        ASSERT_EQ(bytes.size(), 3u + 8u * anCounts[m]);
        EXPECT_EQ(bytes[0], 219);
        EXPECT_EQ(bytes[1], STREAM_KEY_OP_REMOVE);
        EXPECT_EQ(bytes[2], anCounts[m]);
        for (uint8_t k = 0; k < anCounts[m]; k++) {
            const uint8_t* pKey = &bytes[3 + 8 * k];
            // The first AddKey argument is the least significant part, so key i shows up in the
            // last byte alone.
            std::vector<uint8_t> want = {0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(nExpectedKey)};
            EXPECT_EQ(std::vector<uint8_t>(pKey, pKey + 8), want);
            nExpectedKey++;
        }
    }
    EXPECT_EQ(pStreamer->GetKeySet().GetCount(), 0);

    m_Recorder.Clear();
    world.AddPlayer(5, 0.0f, 0.0f);
    // An empty set sends no message at all, not one with a count of zero.
    pStreamer->SendKeySetTo(AsPlayer(world.Player(5)));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(StreamKeysTest, JoiningPlayerGetsTheWholeSetInOneAddMessage) {
    CStreamer* pStreamer = world.Streamer();
    pStreamer->AddKey(3, 0, 0, 0);
    pStreamer->AddKey(1, 0, 0, 0);
    // The top bit is set in the most significant part, so this key sorts last only if keys compare
    // as unsigned.
    pStreamer->AddKey(0, 0, 0, 0x8000);
    m_Recorder.Clear();
    world.AddPlayer(7, 0.0f, 0.0f);
    pStreamer->SendKeySetTo(AsPlayer(world.Player(7)));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].nPlayerIndex, 7);
    EXPECT_EQ(Sent()[0].bytes, (std::vector<uint8_t>{219, 0, 3, 0, 0, 0,    0, 0, 0, 0, 1, 0, 0, 0,
                                                     0,   0, 0, 0, 3, 0x80, 0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
