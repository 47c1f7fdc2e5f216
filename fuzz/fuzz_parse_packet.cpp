// Arbitrary bytes as a received packet: parsed and dispatched as the receive
// loop does, to handlers that read their payload field by field.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/net/network.h"
#include "server/net/wire.h"
#include "transport/bit_stream.h"

namespace {

// Reads every kind of field the handlers read, until the payload runs out.
void ReadEverything(CNetwork&, int /*playerIndex*/, int /*messageId*/, RakNet::BitStream& bs) {
    char text[64];
    unsigned char block[59];
    uint32_t value = 0;
    bool bit = false;
    for (int i = 0; i < 8; i++) {
        bs.Read(bit);
        ReadText8(&bs, text, sizeof(text));
        ReadText16(&bs, text, sizeof(text));
        ReadText32(&bs, text, sizeof(text));
        ReadBlock(&bs, block, sizeof(block));
        bs.Read(value);
    }
}

CNetwork* MakeNetwork() {
    CNetwork* pNetwork = new CNetwork();
    // Every message passes its guard, so that every handler reads.
    pNetwork->SetGuard(*pNetwork, [](CNetwork&, int, MessageGuard) { return true; });
#define ZORV_READ_EVERYTHING(id, name, guard, internal) \
    pNetwork->RegisterHandler(ClientMessage::name, *pNetwork, ReadEverything);
    ZORV_CLIENT_MESSAGES(ZORV_READ_EVERYTHING)
#undef ZORV_READ_EVERYTHING
    return pNetwork;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CNetwork* s_pNetwork = MakeNetwork();
    if (size == 0) {
        return 0;
    }
    // The first byte chooses who made the packet and the sender's slot.
    std::vector<unsigned char> bytes(data + 1, data + size);
    RakNet::Packet packet;
    packet.data = bytes.empty() ? nullptr : bytes.data();
    packet.length = static_cast<unsigned int>(bytes.size());
    packet.wasGeneratedLocally = (data[0] & 0x80) != 0;
    int id = -1;
    const unsigned char* payload = nullptr;
    unsigned int length = 0;
    if (CNetwork::ParsePacket(&packet, &id, &payload, &length)) {
        s_pNetwork->Dispatch(static_cast<int>(data[0] & 0x7F) - 1, id, payload, length);
    }
    return 0;
}
