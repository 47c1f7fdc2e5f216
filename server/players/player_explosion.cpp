// The explosion message to one player, which the hit records own, in the
// form the vehicle explosion needs until they are here.
#include "base/position_clamp.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_server_hooks.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

constexpr uint32_t kNoResponsibleKey = 0xFFFFFFFF;

}  // namespace

void CPlayer::SendExplosion(uint8_t type, float x, float y, float z, CPlayer* responsible,
                            uint8_t flag, uint16_t vehicleId) {
    if (IsMarkedForDeletion()) {
        return;
    }
    COutgoingMessage message(ServerMessage::Explosion);
    message.Write(type);
    message.Write(x);
    message.Write(y);
    message.Write(z);
    message.Write(responsible != nullptr ? responsible->GetKey() : kNoResponsibleKey);
    message.Write(flag);
    message.Write(vehicleId);
    g_pNetwork->SendToPlayer(m_nId, message);
}
