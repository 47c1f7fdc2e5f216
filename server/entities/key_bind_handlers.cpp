#include "server/entities/key_bind_handlers.h"

#include <cstdint>

#include "server/entities/key_bind_table.h"
#include "server/net/network.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kKeyBindEventId = 183;

// u8 binding slot; u8 down (1 a press, anything else a release).
void HandleKeyBindEvent(int playerIndex, int /*messageId*/, const unsigned char* payload,
                        unsigned int length) {
    RakNet::BitStream bs(const_cast<unsigned char*>(payload), length, false);
    // A field the payload does not hold reads as 0.
    uint8_t slot = 0;
    uint8_t down = 0;
    if (!bs.Read(slot)) {
        slot = 0;
    }
    if (!bs.Read(down)) {
        down = 0;
    }
    if (g_pKeyBindTable != nullptr && playerIndex >= 0) {
        g_pKeyBindTable->OnKeyEvent(static_cast<uint8_t>(playerIndex), slot, down);
    }
}

}  // namespace

void RegisterKeyBindHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kKeyBindEventId, HandleKeyBindEvent);
}
