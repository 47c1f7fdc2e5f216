// What a player says: chat lines, private messages and commands, each put
// to the plugins first, and the score list it asks for.
#include <cstring>

#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_manager.h"

namespace {

constexpr uint16_t FLAG_SHOWN_WITH_CHAT = 0x0100;
constexpr uint32_t kNoticeColour = 0xB0B0B0FF;
const char* const kNoRecipientNotice = "*> Private message recipient does not exist. <*";

// Messages 204 and 205 share their payload: sender key, one flag bit, text.
void WriteChatLine(COutgoingMessage* message, const CPlayer* sender, const char* text) {
    message->Write(sender->GetKey());
    message->Write(sender->TestFlag(FLAG_SHOWN_WITH_CHAT));
    WriteText16(message->Stream(), text);
}

}  // namespace

void CPlayer::SendChat(const char* text) {
    if (GetPlugins() != nullptr && GetPlugins()->OnPlayerChat(EventOf(this), text) == 0) {
        return;
    }
    COutgoingMessage message(ServerMessage::ChatRelay);
    WriteChatLine(&message, this, text);
    Network().SendToAll(message);
}

void CPlayer::SendPrivateMessage(CPlayer* recipient, const char* text) {
    if (recipient == nullptr) {
        const PlayerServerHooks* server = Pool()->GetServerHooks();
        if (server != nullptr) {
            server->pfnSendClientMessage(server->pServer, this, kNoticeColour, kNoRecipientNotice);
        }
        return;
    }
    // The event may delete the recipient (a kick, say): held, it is only
    // marked, and then gets nothing.
    recipient->Lock();
    int32_t allowed = 1;
    if (GetPlugins() != nullptr) {
        allowed = GetPlugins()->OnPlayerPrivateMessage(EventOf(this), recipient->GetId(), text);
    }
    bool gone = recipient->IsMarkedForDeletion();
    if (recipient->Release() || gone || allowed == 0) {
        return;
    }
    COutgoingMessage message(ServerMessage::PrivateMessageRelay);
    WriteChatLine(&message, this, text);
    Network().SendToPlayer(recipient->GetId(), message);
}

void CPlayer::HandleCommand(const char* text) {
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerCommand(EventOf(this), text);
    }
}

void CPlayer::SendScoreList() {
    CPlayerPool* pool = Pool();
    COutgoingMessage message(ServerMessage::ScoreList);
    message.Write(static_cast<uint8_t>(pool->GetCount()));
    message.Write(static_cast<uint8_t>(IsAdmin() ? 1 : 0));
    for (int32_t slot = 0; slot < kMaxPlayers; slot++) {
        CPlayer* player = pool->Get(slot);
        if (player == nullptr) {
            continue;
        }
        message.Write(player->GetId());
        message.Write(static_cast<uint32_t>(player->m_nScore));
        message.Write(static_cast<uint32_t>(Network().GetPlayerPing(slot)));
        // The address as the network holds it, first octet lowest: written
        // big-endian, its last octet travels first.
        if (IsAdmin()) {
            message.Write(Network().GetPlayerIP(slot));
        }
    }
    Network().SendToPlayer(GetId(), message);
}
