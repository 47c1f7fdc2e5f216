// The client messages of a joined player's life and state: the client flag,
// class selection, spawning, death, a dropped weapon and the client stat.
// The dispatch has applied each message's guard before these run.
#include "server/players/player_handlers.h"

#include "server/net/network.h"
#include "server/players/player_pool.h"
#include "server/players/sender_operations.h"
#include "transport/bit_stream.h"

namespace {

// The next field of a payload; a field the payload does not hold whole
// stays 0.
template <class T>
T Next(RakNet::BitStream& payload) {
    T value = 0;
    payload.Read(value);
    return value;
}

void HandleClientFlagSet(CPlayerPool&, CPlayer& sender, RakNet::BitStream&) {
    sender.SetClientFlag(true);
}

void HandleClientFlagClear(CPlayerPool&, CPlayer& sender, RakNet::BitStream&) {
    sender.SetClientFlag(false);
}

int32_t ClassDirection(uint8_t value) {
    if (value == 1) {
        return 1;
    }
    return value == 255 ? -1 : 0;
}

void HandleClassRequest(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t value = Next<uint8_t>(payload);
    // A class shown sends its colour to every connection.
    WithBudget(sender, RelayKind::ClassRequest,
               [&](CPlayer* player) { player->RequestClass(ClassDirection(value)); });
}

void HandleSpawnRequest(CPlayerPool&, CPlayer& sender, RakNet::BitStream&) {
    WithLocked(sender, [](CPlayer* player) { player->RequestSpawn(); });
}

void HandleSpawnDone(CPlayerPool&, CPlayer& sender, RakNet::BitStream&) {
    WithLocked(sender, [](CPlayer* player) { player->Spawn(); });
}

void HandleDeathReport(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t reason = Next<uint8_t>(payload);
    uint8_t killer = Next<uint8_t>(payload);
    uint8_t bodyPart = Next<uint8_t>(payload);
    // A death is announced to every connection.
    WithBudget(sender, RelayKind::DeathReport,
               [&](CPlayer* player) { player->OnDeath(killer, reason, bodyPart); });
}

void HandleWeaponDropped(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    uint8_t weapon = Next<uint8_t>(payload);
    // The client dropped it already: nothing goes back.
    WithLocked(sender, [&](CPlayer* player) { player->RemoveWeapon(weapon, false); });
}

// Accepted from any slot, but only a player keeps it.
void HandleClientStatReport(CPlayerPool&, CPlayer& sender, RakNet::BitStream& payload) {
    // The f64 is carried as its bit pattern: the server does not interpret it.
    sender.SetClientStat(Next<uint64_t>(payload));
}

}  // namespace

void RegisterPlayerHandlers(CNetwork& network, CPlayerPool& players) {
    network.RegisterHandler(ClientMessage::ClientFlagSet, players, HandleClientFlagSet);
    network.RegisterHandler(ClientMessage::ClientFlagClear, players, HandleClientFlagClear);
    network.RegisterHandler(ClientMessage::ClassRequest, players, HandleClassRequest);
    network.RegisterHandler(ClientMessage::SpawnRequest, players, HandleSpawnRequest);
    network.RegisterHandler(ClientMessage::SpawnDone, players, HandleSpawnDone);
    network.RegisterHandler(ClientMessage::DeathReport, players, HandleDeathReport);
    network.RegisterHandler(ClientMessage::WeaponDropped, players, HandleWeaponDropped);
    network.RegisterHandler(ClientMessage::ClientStatReport, players, HandleClientStatReport);
}
