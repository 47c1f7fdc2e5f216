// Random bytes, as any client or stranger may send them, through the packet
// parser, the dispatch and the query responder: nothing may crash, read
// outside its input or answer a non-query.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "server/net/network.h"
#include "server/net/query_responder.h"
#include "server/net/wire.h"
#include "transport/bit_stream.h"

namespace {

// Counts handler runs, so that the check at the end of the dispatch test can tell that some random
// packets got as far as a handler; without it the loop could pass with nothing dispatched.
int g_nCalls = 0;

void ReadFields(CNetwork&, int, int, RakNet::BitStream& bs) {
    g_nCalls++;
    char text[32];
    unsigned char block[40];
    for (int i = 0; i < 4; i++) {
        bool bit;
        bs.Read(bit);
        ReadText8(&bs, text, sizeof(text));
        ASSERT_LT(std::strlen(text), sizeof(text));
        ReadText32(&bs, text, sizeof(text));
        ASSERT_LT(std::strlen(text), sizeof(text));
        ReadBlock(&bs, block, sizeof(block));
    }
}

// Length 0 is possible, and both tests pass that case on as a null pointer with length 0.
std::vector<unsigned char> RandomBytes(std::mt19937* rng, size_t maxLength) {
    std::uniform_int_distribution<size_t> lengthDist(0, maxLength);
    std::uniform_int_distribution<int> byteDist(0, 255);
    std::vector<unsigned char> bytes(lengthDist(*rng));
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(byteDist(*rng));
    }
    // Bias towards the interesting prefixes.
    if (!bytes.empty() && (*rng)() % 4 == 0) {
        const unsigned char prefixes[] = {27, 0x86, 19, 21, 22, 145, 146, 161};
        bytes[0] = prefixes[(*rng)() % sizeof(prefixes)];
    }
    return bytes;
}

TEST(RandomInputTest, PacketsOfRandomBytesNeverCrashTheDispatch) {
    CNetwork network;
    // Every message passes its guard, so that every handler reads.
    network.SetGuard(network, [](CNetwork&, int, MessageGuard) { return true; });
#define ZORV_READ_FIELDS(id, name, guard, internal) \
    network.RegisterHandler(ClientMessage::name, network, ReadFields);
    ZORV_CLIENT_MESSAGES(ZORV_READ_FIELDS)
#undef ZORV_READ_FIELDS
    std::mt19937 rng(20261218);
    for (int i = 0; i < 20000; i++) {
        std::vector<unsigned char> bytes = RandomBytes(&rng, 64);
        RakNet::Packet packet;
        packet.data = bytes.empty() ? nullptr : bytes.data();
        packet.length = static_cast<unsigned int>(bytes.size());
        packet.wasGeneratedLocally = rng() % 2 == 0;
        int id = -1;
        const unsigned char* payload = nullptr;
        unsigned int length = 0;
        if (CNetwork::ParsePacket(&packet, &id, &payload, &length)) {
            ASSERT_LE(payload + length, bytes.data() + bytes.size());
            ASSERT_GE(payload, bytes.data());
            network.Dispatch(static_cast<int>(rng() % 102) - 1, id, payload, length);
        }
    }
    EXPECT_GT(g_nCalls, 0);
}

TEST(RandomInputTest, RandomDatagramsGetNoReplyUnlessTheyAreQueries) {
    std::mt19937 rng(7);
    uint8_t reply[QUERY_MAX_REPLY_LENGTH];
    QueryInfoSnapshot snapshot = {};
    CQueryResponder responder;
    for (int i = 0; i < 20000; i++) {
        std::vector<unsigned char> bytes = RandomBytes(&rng, 40);
        if (rng() % 2 == 0 && bytes.size() >= 4) {
            std::memcpy(bytes.data(), "ZORV", 4);
        }
        const uint8_t* p = bytes.empty() ? nullptr : bytes.data();
        uint32_t n = BuildQueryReply(snapshot, p, static_cast<uint32_t>(bytes.size()), reply);
        bool bQuery = bytes.size() >= 11 && std::memcmp(bytes.data(), "ZORV", 4) == 0;
        if (!bQuery) {
            ASSERT_EQ(n, 0u);
        }
        ASSERT_LE(n, QUERY_MAX_REPLY_LENGTH);
        if (n > 0) {
            ASSERT_EQ(std::memcmp(reply, "RV04", 4), 0);
        }
        int nAnswered = responder.ProcessDatagram(nullptr, 0x0100007F, 9, p,
                                                  static_cast<uint32_t>(bytes.size()));
        ASSERT_EQ(nAnswered, n > 0 ? 1 : 0);
    }
}

}  // namespace
