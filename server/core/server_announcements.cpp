// The death, connect and disconnect announcements of CServer; the forms that
// take players read the player's name, slot and 24-bit colour and hand them to
// the text forms.
#include <cstdio>

#include "server/core/announcements.h"
#include "server/core/server.h"
#include "server/players/player.h"
#include "server/plugins/plugin_calls.h"

// Writes a line of text for a death, a connect or a disconnect and sends it through the plugin
// calls in kAnnouncementColour. Connects and disconnects are also logged, whatever the settings
// say; m_bConnectMessages governs just their chat line. A death is not logged here, and nothing is
// formatted for it when m_bDeathMessages is 0. The forms that take a CPlayer ignore a null player,
// so callers need not test first.
void CServer::AnnounceDeath(const char* victimName, uint32_t victimColour, const char* killerName,
                            uint32_t killerColour, int32_t reason, int32_t bodyPart) {
    if (m_Settings.m_bDeathMessages == 0) {
        return;
    }
    char text[512];
    FormatDeathMessage(text, sizeof(text), victimName, victimColour, killerName, killerColour,
                       reason, bodyPart);
    // Names come from clients: pass the text as an argument, never as a format.
    CallSendClientMessage(m_pPlugins, -1, kAnnouncementColour, "%s", text);
}

void CServer::AnnounceConnect(const char* name, int32_t playerId) {
    CallLogMessage("Player '%s' ID %d connected.", name, playerId);
    if (m_Settings.m_bConnectMessages == 1) {
        CallSendClientMessage(m_pPlugins, -1, kAnnouncementColour, "*> %s connected. <*", name);
    }
}

void CServer::AnnounceDisconnect(const char* name, int32_t playerId, uint8_t reason) {
    // The formats put the suffix straight after "disconnected", so a space between the two has to
    // come from the suffix itself.
    const char* suffix = GetDisconnectSuffix(reason);
    CallLogMessage("Player '%s' ID %d disconnected%s.", name, playerId, suffix);
    if (m_Settings.m_bConnectMessages == 1) {
        CallSendClientMessage(m_pPlugins, -1, kAnnouncementColour, "*> %s disconnected%s. <*", name,
                              suffix);
    }
}

namespace {
// Clears the top byte: 0x80FF3366 becomes 0xFF3366.
constexpr uint32_t kColourMask = 0xFFFFFF;
}

void CServer::SendDeathMessage(CPlayer* victim, CPlayer* killer, int32_t reason, int32_t bodyPart) {
    if (victim == nullptr) {
        return;
    }
    // A death without a killer is still announced, with a null name and colour 0 in the killer's
    // place.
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
