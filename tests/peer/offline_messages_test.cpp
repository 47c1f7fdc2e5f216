/*
 * Checks the messages exchanged outside a connection: which datagrams count as such, and the exact
 * bytes and lengths of those the library writes. Recognition is driven by a table in which id,
 * place of the magic bytes and total length vary together. The other tests write a message into a
 * buffer of the maximum size, then inspect its bytes or read it back.
 */
#include "transport/offline_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using RakNet::OfflineMessages;

namespace {

// The length must be at least magicOffset + 16, or the copy would run past the vector. All other
// bytes stay zero.
std::vector<unsigned char> WithMagic(unsigned char id, int magicOffset, int length) {
    std::vector<unsigned char> d(length, 0);
    d[0] = id;
    memcpy(d.data() + magicOffset, OfflineMessages::kMagic, 16);
    return d;
}

}  // namespace

struct RecognitionCase {
    int id;
    int magicOffset;
    int length;
    bool offline;
};

class OfflineRecognitionTest : public ::testing::TestWithParam<RecognitionCase> {};

TEST_P(OfflineRecognitionTest, IdLengthAndMagicOffsetDecide) {
    const RecognitionCase& c = GetParam();
    std::vector<unsigned char> d =
        WithMagic(static_cast<unsigned char>(c.id), c.magicOffset, c.length);
    EXPECT_EQ(OfflineMessages::IsOffline(d.data(), static_cast<int>(d.size())), c.offline)
        << "id " << c.id << " length " << c.length;
}

// The rows probe both sides of a limit: id 5 passes with 25 bytes but not 24, and id 25 passes
// with 26 but not 27. Ids 9 and 0x84 are refused even with the magic in place.
INSTANTIATE_TEST_SUITE_P(
    Table, OfflineRecognitionTest,
    ::testing::Values(RecognitionCase{5, 1, 1464, true}, RecognitionCase{5, 1, 25, true},
                      RecognitionCase{5, 1, 24, false}, RecognitionCase{5, 2, 40, false},
                      RecognitionCase{7, 1, 34, true}, RecognitionCase{8, 1, 35, true},
                      RecognitionCase{23, 1, 25, true}, RecognitionCase{25, 2, 26, true},
                      RecognitionCase{25, 2, 27, false}, RecognitionCase{25, 1, 26, false},
                      RecognitionCase{1, 9, 33, true}, RecognitionCase{28, 17, 33, true},
                      RecognitionCase{13, 9, 25, true}, RecognitionCase{9, 1, 40, false},
                      RecognitionCase{0x84, 1, 40, false}));

TEST(OfflineMessages, RejectionIsIdMagicAndGuid) {
    unsigned char out[RakNet::MAXIMUM_MTU_SIZE];
    int n = OfflineMessages::WriteRejection(out, RakNet::ID_NO_FREE_INCOMING_CONNECTIONS,
                                            RakNet::RakNetGUID(0x0102030405060708ull));
    // One id byte, 16 of magic and 8 of GUID.
    ASSERT_EQ(n, 25);
    EXPECT_EQ(out[0], 0x14);
    EXPECT_EQ(0, memcmp(out + 1, OfflineMessages::kMagic, 16));
    // The GUID goes out with its highest byte first, whatever the order in memory.
    const unsigned char guid[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, memcmp(out + 17, guid, 8));
}

TEST(OfflineMessages, Request1IsPaddedToTheProbeLessHeaders) {
    unsigned char out[RakNet::MAXIMUM_MTU_SIZE];
    // The size on the wire includes 20 bytes of IP header and 8 of UDP header, so 1492 leaves 1464
    // to write.
    EXPECT_EQ(OfflineMessages::WriteRequest1(out, 1492), 1464);
    EXPECT_EQ(OfflineMessages::WriteRequest1(out, 1200), 1172);
    EXPECT_EQ(OfflineMessages::WriteRequest1(out, 576), 548);
    EXPECT_EQ(out[17], 6);
    // The last of the 548 bytes, which belongs to the padding.
    EXPECT_EQ(out[547], 0);
}

TEST(OfflineMessages, ShortRepliesAreRefused) {
    unsigned char out[RakNet::MAXIMUM_MTU_SIZE];
    int n = OfflineMessages::WriteReply2(out, RakNet::RakNetGUID(9), RakNet::SystemAddress(), 1200);
    RakNet::RakNetGUID guid;
    int mtu = 0;
    ASSERT_TRUE(OfflineMessages::ReadReply2(out, n, &guid, &mtu));
    EXPECT_EQ(mtu, 1200);
    EXPECT_EQ(guid.g, 9u);
    // The same bytes that were accepted above, now declared shorter, must be refused.
    EXPECT_FALSE(OfflineMessages::ReadReply2(out, 33, &guid, &mtu));
    EXPECT_FALSE(OfflineMessages::ReadRequest2(out, 30, &mtu, &guid));
}
