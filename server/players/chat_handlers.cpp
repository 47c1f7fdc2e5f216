/*
 * Decodes what a joined client says and fires, and passes it to the sending player. A handler
 * reads its fields in wire order into locals, then calls one method of the sender, with a relay
 * budget for chat, private messages and launches. Most read results are ignored, so a short
 * payload goes on with zeros or an empty text. Client data instead goes straight to the plugins,
 * and only when it could be read.
 */
#include "server/players/chat_handlers.h"

#include <memory>

#include "server/net/client_data_reader.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player_pool.h"
#include "server/players/sender_operations.h"
#include "server/plugins/plugin_manager.h"
#include "transport/bit_stream.h"

namespace {

// Chat lines, private messages and commands keep at most 511 bytes.
constexpr unsigned int kTextBufferSize = 512;

// The buffer belongs to this handler and is freed when it returns, so the pointer the event gets
// is good only during the call.
void HandleClientData(CPlayerPool& players, CPlayer& sender, RakNet::BitStream& payload) {
    std::unique_ptr<char[]> data;
    if (ReadClientData(&payload, &data) && players.GetPlugins() != nullptr) {
        players.GetPlugins()->OnClientData(EventOf(&sender), data.get());
    }
}

void HandleScoreListRequest(CPlayerPool&, CPlayer& sender, RakNet::BitStream&) {
    WithLocked(sender, [](CPlayer* player) { player->SendScoreList(); });
}

void HandleChat(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    char text[kTextBufferSize];
    // A 600-byte line keeps its first 511 bytes; the other 89 stay unread, which no later read
    // notices, as the text is the last field.
    ReadText16(&payload, text, sizeof(text));
    WithBudget(sender, RelayKind::Chat, [&](CPlayer* player) { player->SendChat(text); });
}

void HandlePrivateMessage(CPlayerPool& players, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t target = 0;
    payload.Read(target);
    char text[kTextBufferSize];
    ReadText16(&payload, text, sizeof(text));
    // A null target is passed on rather than dropped, because the sender then gets a notice.
    WithBudget(sender, RelayKind::PrivateMessage,
               [&](CPlayer* player) { player->SendPrivateMessage(players.Get(target), text); });
}

void HandleCommand(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    char text[kTextBufferSize];
    ReadText16(&payload, text, sizeof(text));
    WithLocked(sender, [&](CPlayer* player) { player->HandleCommand(text); });
}

void HandleProjectileLaunch(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t weapon = 0;
    CVector origin;
    CVector vector;
    CQuaternion block;
    payload.Read(weapon);
    // Origin and vector have the same type, so swapping these two reads would still succeed and
    // hand over the wrong values.
    ReadBlock(&payload, &origin);
    ReadBlock(&payload, &vector);
    ReadBlock(&payload, &block);
    WithBudget(sender, RelayKind::ProjectileLaunch,
               [&](CPlayer* player) { player->OpenHitRecord(weapon, origin, vector, block); });
}

void HandleProjectileHit(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint16_t serial = 0;
    CVector position;
    uint16_t vehicleId = 0;
    payload.Read(serial);
    ReadBlock(&payload, &position);
    payload.Read(vehicleId);
    // The serial must name a live record that a launch opened, and it is the launch that took the
    // relay budget.
    WithLocked(sender, [&](CPlayer* player) { player->ResolveHit(serial, position, vehicleId); });
}

}  // namespace

void RegisterChatHandlers(CNetwork& network, CPlayerPool& players) {
    network.RegisterHandler(ClientMessage::ClientData, players, HandleClientData);
    network.RegisterHandler(ClientMessage::ScoreListRequest, players, HandleScoreListRequest);
    network.RegisterHandler(ClientMessage::ChatMessage, players, HandleChat);
    network.RegisterHandler(ClientMessage::PrivateMessage, players, HandlePrivateMessage);
    network.RegisterHandler(ClientMessage::CommandMessage, players, HandleCommand);
    network.RegisterHandler(ClientMessage::ProjectileLaunch, players, HandleProjectileLaunch);
    network.RegisterHandler(ClientMessage::ProjectileHit, players, HandleProjectileHit);
}
