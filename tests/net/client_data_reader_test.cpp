// The client data payload: the 15000-byte limit, and a declared length that
// the payload does not hold, which reads as empty without a buffer of that
// size being taken.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/net/client_data_reader.h"
#include "transport/bit_stream.h"

namespace {

struct ClientDataCase {
    const char* szName;
    uint32_t declared;
    uint32_t present;
    bool read;
    size_t length;  // of the text handed on
};

TEST(ClientDataReaderTest, LimitAndShortPayloads) {
    const ClientDataCase cases[] = {
        {"small", 5, 5, true, 5},
        {"exactly the limit", 15000, 15000, true, 15000},
        {"above the limit", 15001, 15001, false, 0},
        {"declared 15000, one byte sent", 15000, 1, true, 0},
        {"declared 10, nine sent", 10, 9, true, 0},
        {"bytes beyond the declared length", 3, 10, true, 3},
        {"empty", 0, 0, true, 0},
    };
    for (const ClientDataCase& c : cases) {
        RakNet::BitStream bs;
        bs.Write(static_cast<uint16_t>(c.declared));
        std::vector<char> bytes(c.present, 'd');
        if (!bytes.empty()) {
            bs.Write(bytes.data(), static_cast<unsigned int>(bytes.size()));
        }
        std::unique_ptr<char[]> data;
        EXPECT_EQ(ReadClientData(&bs, &data), c.read) << c.szName;
        if (c.read) {
            ASSERT_NE(data, nullptr) << c.szName;
            EXPECT_EQ(std::string(data.get()).size(), c.length) << c.szName;
        }
    }
}

TEST(ClientDataReaderTest, AMissingLengthReadsAsEmpty) {
    RakNet::BitStream bs;
    bs.Write(static_cast<uint8_t>(7));  // half a length
    std::unique_ptr<char[]> data;
    ASSERT_TRUE(ReadClientData(&bs, &data));
    EXPECT_STREQ(data.get(), "");
}

}  // namespace
