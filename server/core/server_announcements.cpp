// The death, connect and disconnect announcements of CServer.
#include <cstdio>

#include "server/core/announcements.h"
#include "server/core/plugin_calls.h"
#include "server/core/server.h"

void CServer::AnnounceDeath(const char* victimName, uint32_t victimColour, const char* killerName,
                            uint32_t killerColour, int32_t reason, int32_t bodyPart) {
    if (m_bDeathMessages == 0) {
        return;
    }
    char text[512];
    FormatDeathMessage(text, sizeof(text), victimName, victimColour, killerName, killerColour,
                       reason, bodyPart);
    // Names come from clients: pass the text as an argument, never as a format.
    CallSendClientMessage(-1, kAnnouncementColour, "%s", text);
}

void CServer::AnnounceConnect(const char* name, int32_t playerId) {
    CallLogMessage("Player '%s' ID %d connected.", name, playerId);
    if (m_bConnectMessages == 1) {
        CallSendClientMessage(-1, kAnnouncementColour, "*> %s connected. <*", name);
    }
}

void CServer::AnnounceDisconnect(const char* name, int32_t playerId, uint8_t reason) {
    const char* suffix = GetDisconnectSuffix(reason);
    CallLogMessage("Player '%s' ID %d disconnected%s.", name, playerId, suffix);
    if (m_bConnectMessages == 1) {
        CallSendClientMessage(-1, kAnnouncementColour, "*> %s disconnected%s. <*", name, suffix);
    }
}
