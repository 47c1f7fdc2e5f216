// The server object's announcements about players: they read the player's
// name, slot and 24-bit colour and hand them to the text forms.
#include "server/core/server.h"
#include "server/players/player.h"

namespace {
constexpr uint32_t kColourMask = 0xFFFFFF;
}

void CServer::SendDeathMessage(CPlayer* victim, CPlayer* killer, int32_t reason, int32_t bodyPart) {
    if (victim == nullptr) {
        return;
    }
    AnnounceDeath(victim->GetName(), victim->GetColour() & kColourMask,
                  killer != nullptr ? killer->GetName() : nullptr,
                  killer != nullptr ? killer->GetColour() & kColourMask : 0, reason, bodyPart);
}

void CServer::SendConnectMessage(CPlayer* player) {
    if (player != nullptr) {
        AnnounceConnect(player->GetName(), player->GetId());
    }
}

void CServer::SendDisconnectMessage(CPlayer* player, uint8_t reason) {
    if (player != nullptr) {
        AnnounceDisconnect(player->GetName(), player->GetId(), reason);
    }
}
