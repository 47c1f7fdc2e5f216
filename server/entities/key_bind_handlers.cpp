#include "server/entities/key_bind_handlers.h"

#include <cstdint>

#include "server/entities/key_bind_table.h"
#include "server/net/network.h"
#include "transport/bit_stream.h"

namespace {

// u8 binding slot; u8 down (1 a press, anything else a release). A field
// the payload does not hold reads as 0.
void HandleKeyBindEvent(CKeyBindTable& table, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t slot = 0;
    uint8_t down = 0;
    payload.Read(slot);
    payload.Read(down);
    table.OnPlayerKeyEvent(&sender, slot, down);
}

}  // namespace

void RegisterKeyBindHandlers(CNetwork& network, CKeyBindTable& table) {
    network.RegisterHandler(ClientMessage::KeyBindEvent, table, HandleKeyBindEvent);
}
