// The world settings, extra settings, world bounds and the welcome message of
// the server object, and its chat-line and game-text messages.
#include <cstring>
#include <vector>

#include "server/core/server.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "shared/server_file_list.h"

namespace {

// A welcome file entry names its file by its SHA-1 digest.
constexpr unsigned int kWelcomeDigestSize = 20;

}  // namespace

// A null player means everyone, a convention that the senders built on this method pass straight
// through. The setters rely on it to broadcast a change, while a joining player is sent the same
// message alone.
void CServer::SendWorldMessage(CPlayer* player, const COutgoingMessage& message) {
    if (player == nullptr) {
        m_pNetwork->SendToAll(message);
    } else {
        m_pNetwork->SendToPlayer(player->GetId(), message);
    }
}

void CServer::SetWorldFlag(uint32_t mask, uint8_t on) {
    // SetWorldFlag reports whether to send, so a call for which it returns false causes no
    // traffic. The float and byte setters below have no such test and broadcast on each call, even
    // for an equal value.
    if (m_World.SetWorldFlag(mask, on)) {
        SendWorldSettings(nullptr);
    }
}

void CServer::SetWorldFloat0(float value) {
    m_World.m_WorldSettings.m_fWorldFloat0 = value;
    SendWorldSettings(nullptr);
}

void CServer::SetWorldFloat1(float value) {
    m_World.m_WorldSettings.m_fWorldFloat1 = value;
    SendWorldSettings(nullptr);
}

void CServer::SetWorldFloat2(float value) {
    m_World.m_WorldSettings.m_fWorldFloat2 = value;
    SendWorldSettings(nullptr);
}

void CServer::SetWorldFloat3(float value) {
    m_World.m_WorldSettings.m_fWorldFloat3 = value;
    SendWorldSettings(nullptr);
}

void CServer::SetWorldSettingsByte(uint8_t value) {
    m_World.m_WorldSettings.m_nWorldSettingsByte = value;
    SendWorldSettings(nullptr);
}

void CServer::SendWorldSettings(CPlayer* player) {
    COutgoingMessage message(ServerMessage::WorldSettingsUpdate);
    // The whole settings block goes out, not just the field that changed, so changing one float
    // also resends the other settings.
    WriteBlock(message.Stream(), m_World.m_WorldSettings);
    SendWorldMessage(player, message);
}

void CServer::GetExtraSettings(ExtraSettings* out) const {
    if (out != nullptr) {
        *out = m_World.m_aExtraSettings;
    }
}

void CServer::SetExtraSettings(const ExtraSettings* in) {
    // Null leaves the stored settings as they are and sends nothing. Otherwise the whole block is
    // replaced, so a caller that wants to change one field starts from GetExtraSettings.
    if (in == nullptr) {
        return;
    }
    m_World.m_aExtraSettings = *in;
    SendExtraSettings(nullptr);
}

void CServer::SendExtraSettings(CPlayer* player) {
    COutgoingMessage message(ServerMessage::ExtraSettingsUpdate);
    WriteBlock(message.Stream(), m_World.m_aExtraSettings);
    SendWorldMessage(player, message);
}

void CServer::SetWorldBounds(float maxX, float minX, float maxY, float minY) {
    // Sent only in the welcome: players who join later see the new bounds.
    m_World.SetWorldBounds(maxX, minX, maxY, minY);
}

void CServer::SendWelcome(CPlayer* player) {
    // The message is built from the player's own key and name, so null cannot stand for everyone
    // here.
    if (player == nullptr) {
        return;
    }
    COutgoingMessage message(ServerMessage::ServerWelcome);
    message.Write(player->GetKey());
    for (float bound : m_World.m_fBounds) {
        message.Write(bound);
    }
    WriteText8(message.Stream(), m_Settings.m_szServerName);
    WriteText8(message.Stream(), player->GetName());
    // At most 255 entries, so that the count byte matches what follows.
    std::vector<FileListEntry> files;
    if (m_pStore != nullptr) {
        m_pStore->ListWelcomeFiles(files);
    }
    // The count tells the reader how many digest and name pairs follow. With three files the byte
    // is 3, followed by three times a 20-byte digest and a name; without a store the list stays
    // empty and the message ends after a 0.
    message.Write(static_cast<uint8_t>(files.size()));
    for (const FileListEntry& entry : files) {
        WriteBytes(message.Stream(), entry.digest, kWelcomeDigestSize);
        WriteText8(message.Stream(), entry.name);
    }
    // Only a non-empty list marks the player as downloading, and the mark is set before the
    // welcome goes out.
    if (!files.empty()) {
        player->SetDownloading(1);
    }
    SendWorldMessage(player, message);
}

void CServer::SendServerName() {
    COutgoingMessage message(ServerMessage::ServerNameUpdate);
    WriteText8(message.Stream(), m_Settings.m_szServerName);
    SendWorldMessage(nullptr, message);
}

void CServer::SendClientMessagePacket(CPlayer* player, uint32_t colour, const char* text) {
    COutgoingMessage message(ServerMessage::ClientMessage);
    message.Write(colour);
    // Null text is sent as an empty text, so the message still goes out with its colour.
    WriteText32(message.Stream(), text != nullptr ? text : "");
    SendWorldMessage(player, message);
}

void CServer::SendGameMessagePacket(CPlayer* player, uint32_t type, const char* text) {
    COutgoingMessage message(ServerMessage::GameMessage);
    message.Write(type);
    WriteText32(message.Stream(), text != nullptr ? text : "");
    SendWorldMessage(player, message);
}
