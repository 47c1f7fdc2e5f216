// The world settings, extra settings, world bounds and the welcome message of
// the server object, and its chat-line and game-text messages.
#include <cstring>
#include <vector>

#include "server/core/server.h"
#include "server/core/world_messages.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "shared/server_file_list.h"
#include "transport/bit_stream.h"

void SendWorldMessage(CPlayer* player, RakNet::BitStream* bs, int id) {
    if (g_pNetwork == nullptr) {
        return;
    }
    if (player == nullptr) {
        g_pNetwork->BroadcastMessage(bs, id);
    } else {
        g_pNetwork->SendMessage(player->GetId(), bs, id);
    }
}

void CServer::SetWorldFlag(uint32_t mask, uint8_t on) {
    if (TestWorldFlag(mask) == (on != 0)) {
        return;
    }
    if (on != 0) {
        m_WorldSettings.m_nWorldFlags |= mask;
    } else {
        m_WorldSettings.m_nWorldFlags &= ~mask;
    }
    SendWorldSettings(nullptr);
}

void CServer::SetWorldFloat0(float value) {
    m_WorldSettings.m_fWorldFloat0 = value;
    SendWorldSettings(nullptr);
}

void CServer::SetWorldFloat1(float value) {
    m_WorldSettings.m_fWorldFloat1 = value;
    SendWorldSettings(nullptr);
}

void CServer::SetWorldFloat2(float value) {
    m_WorldSettings.m_fWorldFloat2 = value;
    SendWorldSettings(nullptr);
}

void CServer::SetWorldFloat3(float value) {
    m_WorldSettings.m_fWorldFloat3 = value;
    SendWorldSettings(nullptr);
}

void CServer::SetWorldSettingsByte(uint8_t value) {
    m_WorldSettings.m_nWorldSettingsByte = value;
    SendWorldSettings(nullptr);
}

void CServer::SendWorldSettings(CPlayer* player) {
    RakNet::BitStream bs;
    CNetwork::WriteMessageId(&bs, MSG_WORLD_SETTINGS_UPDATE);
    WriteBlock(&bs, m_WorldSettings);
    SendWorldMessage(player, &bs, MSG_WORLD_SETTINGS_UPDATE);
}

void CServer::GetExtraSettings(ExtraSettings* out) const {
    if (out != nullptr) {
        *out = m_aExtraSettings;
    }
}

void CServer::SetExtraSettings(const ExtraSettings* in) {
    if (in == nullptr) {
        return;
    }
    m_aExtraSettings = *in;
    SendExtraSettings(nullptr);
}

void CServer::SendExtraSettings(CPlayer* player) {
    RakNet::BitStream bs;
    CNetwork::WriteMessageId(&bs, MSG_EXTRA_SETTINGS_UPDATE);
    WriteBlock(&bs, m_aExtraSettings);
    SendWorldMessage(player, &bs, MSG_EXTRA_SETTINGS_UPDATE);
}

void CServer::SetWorldBounds(float maxX, float minX, float maxY, float minY) {
    // Sent only in the welcome: players who join later see the new bounds.
    m_fBounds[0] = maxX;
    m_fBounds[1] = minX;
    m_fBounds[2] = maxY;
    m_fBounds[3] = minY;
}

void CServer::SendWelcome(CPlayer* player) {
    if (player == nullptr) {
        return;
    }
    RakNet::BitStream bs;
    CNetwork::WriteMessageId(&bs, MSG_SERVER_WELCOME);
    bs.Write(player->GetKey());
    for (float bound : m_fBounds) {
        bs.Write(bound);
    }
    WriteText8(&bs, m_szServerName);
    WriteText8(&bs, player->GetName());
    // At most 255 entries, so that the count byte matches what follows.
    std::vector<FileListEntry> files;
    if (g_pServerFileList != nullptr) {
        g_pServerFileList->ListWelcomeFiles(files);
    }
    bs.Write(static_cast<uint8_t>(files.size()));
    for (const FileListEntry& entry : files) {
        WriteBytes(&bs, entry.digest, kWelcomeDigestSize);
        WriteText8(&bs, entry.name);
    }
    if (!files.empty()) {
        player->SetDownloading(1);
    }
    SendWorldMessage(player, &bs, MSG_SERVER_WELCOME);
}

void CServer::SendServerName() {
    RakNet::BitStream bs;
    CNetwork::WriteMessageId(&bs, MSG_SERVER_NAME_UPDATE);
    WriteText8(&bs, m_szServerName);
    SendWorldMessage(nullptr, &bs, MSG_SERVER_NAME_UPDATE);
}

void CServer::SendClientMessagePacket(CPlayer* player, uint32_t colour, const char* text) {
    RakNet::BitStream bs;
    CNetwork::WriteMessageId(&bs, MSG_CLIENT_MESSAGE);
    bs.Write(colour);
    WriteText32(&bs, text != nullptr ? text : "");
    SendWorldMessage(player, &bs, MSG_CLIENT_MESSAGE);
}

void CServer::SendGameMessagePacket(CPlayer* player, uint32_t type, const char* text) {
    RakNet::BitStream bs;
    CNetwork::WriteMessageId(&bs, MSG_GAME_MESSAGE);
    bs.Write(type);
    WriteText32(&bs, text != nullptr ? text : "");
    SendWorldMessage(player, &bs, MSG_GAME_MESSAGE);
}
