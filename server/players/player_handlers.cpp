// The client messages of a joined player's life and state: the client flag,
// class selection, spawning, death, a dropped weapon and the client stat.
// The dispatch has applied each message's guard before these run.
#include "server/players/player_handlers.h"

#include "server/net/network.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kClientFlagSet = 155;
constexpr int kClientFlagClear = 156;
constexpr int kClassRequest = 164;
constexpr int kSpawnRequest = 165;
constexpr int kSpawnDone = 166;
constexpr int kDeathReport = 167;
constexpr int kWeaponDropped = 176;
constexpr int kClientStatReport = 185;

PlayerPoolSource g_pfnPlayers = nullptr;

CPlayer* Sender(int playerIndex) {
    CPlayerPool* players = g_pfnPlayers != nullptr ? g_pfnPlayers() : nullptr;
    return players != nullptr ? players->Get(playerIndex) : nullptr;
}

// A payload's fields in order; a field the payload does not hold whole
// stays 0.
class PayloadFields {
public:
    PayloadFields(const unsigned char* payload, unsigned int length)
        : m_Stream(const_cast<unsigned char*>(payload), length, false) {}
    template <class T>
    T Next() {
        T value = 0;
        m_Stream.Read(value);
        return value;
    }

private:
    RakNet::BitStream m_Stream;
};

// Runs the operation on the sender with the sender locked, so that a plugin
// event inside it cannot destroy the player under the handler.
template <class Fn>
void WithLockedSender(int playerIndex, Fn operation) {
    CPlayer* player = Sender(playerIndex);
    if (player == nullptr) {
        return;
    }
    player->Lock();
    operation(player);
    player->Release();
}

// The same for a message whose outcome other players are sent: past the
// sender's budget for its kind it is dropped whole.
template <class Fn>
void WithBudgetedSender(int playerIndex, RelayKind kind, Fn operation) {
    CPlayer* player = Sender(playerIndex);
    if (player != nullptr && player->TakeRelayBudget(kind)) {
        WithLockedSender(playerIndex, operation);
    }
}

void HandleClientFlagSet(int playerIndex, int, const unsigned char*, unsigned int) {
    if (CPlayer* player = Sender(playerIndex)) {
        player->SetClientFlag(true);
    }
}

void HandleClientFlagClear(int playerIndex, int, const unsigned char*, unsigned int) {
    if (CPlayer* player = Sender(playerIndex)) {
        player->SetClientFlag(false);
    }
}

int32_t ClassDirection(uint8_t value) {
    if (value == 1) {
        return 1;
    }
    return value == 255 ? -1 : 0;
}

void HandleClassRequest(int playerIndex, int, const unsigned char* payload, unsigned int length) {
    uint8_t value = PayloadFields(payload, length).Next<uint8_t>();
    // A class shown sends its colour to every connection.
    WithBudgetedSender(playerIndex, RelayKind::ClassRequest,
                       [&](CPlayer* player) { player->RequestClass(ClassDirection(value)); });
}

void HandleSpawnRequest(int playerIndex, int, const unsigned char*, unsigned int) {
    WithLockedSender(playerIndex, [](CPlayer* player) { player->RequestSpawn(); });
}

void HandleSpawnDone(int playerIndex, int, const unsigned char*, unsigned int) {
    WithLockedSender(playerIndex, [](CPlayer* player) { player->Spawn(); });
}

void HandleDeathReport(int playerIndex, int, const unsigned char* payload, unsigned int length) {
    PayloadFields fields(payload, length);
    uint8_t reason = fields.Next<uint8_t>();
    uint8_t killer = fields.Next<uint8_t>();
    uint8_t bodyPart = fields.Next<uint8_t>();
    // A death is announced to every connection.
    WithBudgetedSender(playerIndex, RelayKind::DeathReport,
                       [&](CPlayer* player) { player->OnDeath(killer, reason, bodyPart); });
}

void HandleWeaponDropped(int playerIndex, int, const unsigned char* payload, unsigned int length) {
    uint8_t weapon = PayloadFields(payload, length).Next<uint8_t>();
    // The client dropped it already: nothing goes back.
    WithLockedSender(playerIndex, [&](CPlayer* player) { player->RemoveWeapon(weapon, false); });
}

void HandleClientStatReport(int playerIndex, int, const unsigned char* payload,
                            unsigned int length) {
    // The f64 is carried as its bit pattern: the server does not interpret it.
    uint64_t bits = PayloadFields(payload, length).Next<uint64_t>();
    if (CPlayer* player = Sender(playerIndex)) {
        player->SetClientStat(bits);
    }
}

}  // namespace

void RegisterPlayerHandlers(CNetwork* pNetwork, PlayerPoolSource pfnPlayers) {
    g_pfnPlayers = pfnPlayers;
    pNetwork->RegisterHandler(kClientFlagSet, HandleClientFlagSet);
    pNetwork->RegisterHandler(kClientFlagClear, HandleClientFlagClear);
    pNetwork->RegisterHandler(kClassRequest, HandleClassRequest);
    pNetwork->RegisterHandler(kSpawnRequest, HandleSpawnRequest);
    pNetwork->RegisterHandler(kSpawnDone, HandleSpawnDone);
    pNetwork->RegisterHandler(kDeathReport, HandleDeathReport);
    pNetwork->RegisterHandler(kWeaponDropped, HandleWeaponDropped);
    pNetwork->RegisterHandler(kClientStatReport, HandleClientStatReport);
}
