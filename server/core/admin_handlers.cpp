/*
 * Decodes the admin messages and hands them to the functions that act on them.
 * RegisterAdminHandlers ties each message to its handler, which reads the payload first and then
 * acts on the sender inside WithLocked. No handler checks for admin rights: AdminKick and AdminBan
 * do that themselves.
 */
#include "server/core/admin_handlers.h"

#include <cstdint>

#include "server/core/admin_login.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/sender_operations.h"
#include "transport/bit_stream.h"

namespace {

void HandleAdminLogin(CServer& server, CPlayer& sender, RakNet::BitStream& payload) {
    char text[kAdminLoginTextSize];
    ReadText32(&payload, text, sizeof(text));
    WithLocked(sender, [&](CPlayer* player) { TryAdminLogin(server, player, text); });
}

// The target stays a slot number, since the slot may hold a connection without a player.
void HandleAdminKick(CServer& server, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t target = 0;
    payload.Read(target);
    WithLocked(sender, [&](CPlayer* player) { AdminKick(server, player, target); });
}

void HandleAdminBan(CServer& server, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t target = 0;
    payload.Read(target);
    WithLocked(sender, [&](CPlayer* player) { AdminBan(server, player, target); });
}

}  // namespace

void RegisterAdminHandlers(CNetwork& network, CServer& server) {
    network.RegisterHandler(ClientMessage::AdminLogin, server, HandleAdminLogin);
    network.RegisterHandler(ClientMessage::AdminKick, server, HandleAdminKick);
    network.RegisterHandler(ClientMessage::AdminBan, server, HandleAdminBan);
}
