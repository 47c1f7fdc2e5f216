/*
 * Decodes the messages with which a player talks, shoots and administers, and hands the decoded
 * values to the sender's CPlayer, to the plugin manager or to the admin login functions. The
 * network calls a handler with a slot number and raw bytes; the handler reads the fields in wire
 * order through PayloadStream and then looks the slot up. An empty slot ends the matter without a
 * reply. Chat, private messages and projectile launches also have to pass the sender's relay
 * budget first. The server and its pool are reached through the global g_pServer.
 */
#include "server/core/chat_handlers.h"

#include <memory>

#include "server/core/admin_login.h"
#include "server/core/server.h"
#include "server/net/client_data_reader.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/plugins/plugin_manager.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kClientDataId = 154;
constexpr int kScoreListRequestId = 157;
constexpr int kAdminLoginId = 158;
constexpr int kAdminKickId = 159;
constexpr int kAdminBanId = 160;
constexpr int kChatId = 161;
constexpr int kPrivateMessageId = 162;
constexpr int kCommandId = 163;
constexpr int kProjectileLaunchId = 174;
constexpr int kProjectileHitId = 175;

// Chat lines, private messages and commands keep at most 511 bytes.
constexpr unsigned int kTextBufferSize = 512;

// Answers null for an empty slot and also when the server or its pool does not exist, so callers
// need a single test.
CPlayer* PlayerIn(int slot) {
    CPlayerPool* pool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    return pool != nullptr ? pool->Get(slot) : nullptr;
}

// Runs f(sender) with the sender held, so that a plugin event inside it can
// delete the player without the handler losing it underneath.
template <class F>
void WithSender(int slot, F&& f) {
    CPlayer* sender = PlayerIn(slot);
    if (sender == nullptr) {
        return;
    }
    sender->Lock();
    f(sender);
    // The hold may be the last thing keeping the player alive, so sender must not be used after
    // this line.
    sender->Release();
}

// The same for a message that is passed on to other players: past the
// sender's budget for its kind it is dropped whole, before any plugin sees
// it, as if it had not come.
template <class F>
void WithBudgetedSender(int slot, RelayKind kind, F&& f) {
    CPlayer* sender = PlayerIn(slot);
    // The budget is charged here, before f runs. WithSender then looks the slot up again and takes
    // the hold.
    if (sender != nullptr && sender->TakeRelayBudget(kind)) {
        WithSender(slot, f);
    }
}

// A read-only view of a payload. The last constructor argument tells BitStream not to copy the
// bytes, so the stream must not outlive the handler call, and nothing may be written through it:
// the const_cast only satisfies the constructor's signature.
class PayloadStream {
public:
    PayloadStream(const unsigned char* payload, unsigned int length)
        : m_Stream(const_cast<unsigned char*>(payload), length, false) {}
    RakNet::BitStream* operator->() { return &m_Stream; }
    RakNet::BitStream* Get() { return &m_Stream; }

private:
    RakNet::BitStream m_Stream;
};

void HandleClientData(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    // Owns the decoded text until the handler returns; the plugins get a bare pointer that is good
    // only during OnClientData.
    std::unique_ptr<char[]> data;
    if (!ReadClientData(bs.Get(), &data)) {
        return;
    }
    CPlayer* player = PlayerIn(slot);
    if (player != nullptr && g_pPluginManager != nullptr) {
        g_pPluginManager->OnClientData(player, data.get());
    }
}

void HandleScoreListRequest(int slot, int, const unsigned char*, unsigned int) {
    WithSender(slot, [](CPlayer* sender) { sender->SendScoreList(); });
}

void HandleChat(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    char text[kTextBufferSize];
    ReadText16(bs.Get(), text, sizeof(text));
    WithBudgetedSender(slot, RelayKind::Chat, [&](CPlayer* sender) { sender->SendChat(text); });
}

void HandlePrivateMessage(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    uint8_t target = 0;
    bs->Read(target);
    char text[kTextBufferSize];
    ReadText16(bs.Get(), text, sizeof(text));
    WithBudgetedSender(slot, RelayKind::PrivateMessage, [&](CPlayer* sender) {
        // The recipient is looked up only once the budget has been granted. SendPrivateMessage
        // gets null when the target slot is empty.
        sender->SendPrivateMessage(PlayerIn(target), text);
    });
}

void HandleCommand(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    char text[kTextBufferSize];
    ReadText16(bs.Get(), text, sizeof(text));
    // A command takes no relay budget, unlike chat, because it is not in itself a message to other
    // players.
    WithSender(slot, [&](CPlayer* sender) { sender->HandleCommand(text); });
}

void HandleProjectileLaunch(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    uint8_t weapon = 0;
    CVector origin;
    CVector vector;
    CQuaternion block;
    // The reads follow the wire order: one weapon byte, then origin, vector and block. Swapping
    // two of them would shift every later field.
    bs->Read(weapon);
    ReadBlock(bs.Get(), &origin);
    ReadBlock(bs.Get(), &vector);
    ReadBlock(bs.Get(), &block);
    WithBudgetedSender(slot, RelayKind::ProjectileLaunch, [&](CPlayer* sender) {
        sender->OpenHitRecord(weapon, origin, vector, block);
    });
}

void HandleProjectileHit(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    uint16_t serial = 0;
    CVector position;
    uint16_t vehicleId = 0;
    bs->Read(serial);
    ReadBlock(bs.Get(), &position);
    bs->Read(vehicleId);
    // Only the launch is charged to a budget; the hit that refers to it by serial is not.
    WithSender(slot, [&](CPlayer* sender) { sender->ResolveHit(serial, position, vehicleId); });
}

void HandleAdminLogin(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    char text[kAdminLoginTextSize];
    ReadText32(bs.Get(), text, sizeof(text));
    WithSender(slot, [&](CPlayer* sender) { TryAdminLogin(sender, text); });
}

void HandleAdminKick(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    uint8_t target = 0;
    bs->Read(target);
    // The target is passed on as a slot number, not as a player, so it may name an empty slot.
    WithSender(slot, [&](CPlayer* sender) { AdminKick(sender, target); });
}

void HandleAdminBan(int slot, int, const unsigned char* payload, unsigned int length) {
    PayloadStream bs(payload, length);
    uint8_t target = 0;
    bs->Read(target);
    WithSender(slot, [&](CPlayer* sender) { AdminBan(sender, target); });
}

}  // namespace

// Ties each message number to its handler. A new message needs its constant above, a handler with
// this four-argument signature and a line here.
void RegisterChatHandlers(CNetwork* pNetwork) {
    pNetwork->RegisterHandler(kClientDataId, HandleClientData);
    pNetwork->RegisterHandler(kScoreListRequestId, HandleScoreListRequest);
    pNetwork->RegisterHandler(kAdminLoginId, HandleAdminLogin);
    pNetwork->RegisterHandler(kAdminKickId, HandleAdminKick);
    pNetwork->RegisterHandler(kAdminBanId, HandleAdminBan);
    pNetwork->RegisterHandler(kChatId, HandleChat);
    pNetwork->RegisterHandler(kPrivateMessageId, HandlePrivateMessage);
    pNetwork->RegisterHandler(kCommandId, HandleCommand);
    pNetwork->RegisterHandler(kProjectileLaunchId, HandleProjectileLaunch);
    pNetwork->RegisterHandler(kProjectileHitId, HandleProjectileHit);
}
