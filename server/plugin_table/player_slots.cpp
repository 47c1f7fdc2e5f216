// Slots 125 to 165 and 349 of the plugin function table: administration and
// bans, identity and names, worlds, class and spawning, money, score, ping,
// the client flag and the client's stat.
#include <cstring>

#include "server/core/server.h"
#include "server/net/network.h"
#include "server/plugin_table/player_slot_lookup.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/table_context.h"
#include "server/plugins/plugin_calls.h"
#include "server/streaming/streamer.h"

namespace {

int32_t ZORV_CDECL IsPlayerAdmin(int32_t playerId) {
    // The type of the missing value sets the type of the answer: with the int 0, the getter's
    // result is cast to int. The other slots built on OnPlayer work the same way.
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->IsAdmin(); });
}

int32_t ZORV_CDECL SetPlayerAdmin(int32_t playerId, int32_t on) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetAdmin(on != 0); });
}

int32_t ZORV_CDECL GetPlayerIP(int32_t playerId, char* buf, int32_t size) {
    ClearTextBuffer(buf, size);
    // The player writes the address into the buffer itself, while the name and unique id getters
    // go through CopyText.
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->GetIPString(buf, size); });
}

// The kick and the ban answer 1 for every id, a missing one included, and so
// also while there is no server to act on.
int32_t ZORV_CDECL KickPlayer(int32_t playerId) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 1;
    }
    if (CPlayer* player = FindPlayer(playerId)) {
        CallLogMessage("Kicking player '%s' at ID %d through scripts.\n", player->GetName(),
                       playerId);
    }
    // A connection that has not joined yet is closed the same way.
    server->KickPlayer(playerId, false);
    return 1;
}

int32_t ZORV_CDECL BanPlayer(int32_t playerId) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 1;
    }
    server->BanPlayer(playerId);
    return 1;
}

// A null address names no address: nothing is banned, unbanned or found.
int32_t ZORV_CDECL BanIP(const char* address) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    if (address != nullptr) {
        server->BanIP(address);
    }
    return 1;
}

int32_t ZORV_CDECL UnbanIP(const char* address) {
    CServer* server = TableServer();
    if (server == nullptr) {
        return 0;
    }
    if (address != nullptr) {
        server->UnbanIP(address);
    }
    return 1;
}

int32_t ZORV_CDECL IsIPBanned(const char* address) {
    CServer* server = TableServer();
    return server != nullptr && address != nullptr && server->IsIPBanned(address) ? 1 : 0;
}

int32_t ZORV_CDECL GetPlayerIdFromName(const char* name) {
    // strcmp must not be given a null pointer, so a null name is answered before the loop.
    if (name == nullptr) {
        return -1;
    }
    // Ids are tried from 0 upwards and the first match wins, so the lowest id is answered if two
    // players share a name. The comparison covers the whole name and is case-sensitive: "Bob" does
    // not find "bob".
    for (int32_t id = 0; id < kMaxPlayers; id++) {
        CPlayer* player = FindPlayer(id);
        if (player != nullptr && std::strcmp(player->GetName(), name) == 0) {
            return id;
        }
    }
    return -1;
}

int32_t ZORV_CDECL IsPlayerConnected(int32_t playerId) {
    // A player who is being deleted is still found, so this answers 1 until the pool lets go of
    // the id.
    return FindPlayer(playerId) != nullptr ? 1 : 0;
}

int32_t ZORV_CDECL IsPlayerSpawned(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->IsSpawned(); });
}

int32_t ZORV_CDECL IsPlayerStreamedForPlayer(int32_t targetPlayerId, int32_t playerId) {
    // The first parameter is the player who may be seen and the second the one who sees; swapping
    // them asks a different question.
    CPlayer* target = FindPlayer(targetPlayerId);
    CPlayer* viewer = FindPlayer(playerId);
    if (target == nullptr || viewer == nullptr) {
        return 0;
    }
    CStreamer* streamer = viewer->GetStreamer();
    // The viewer's id goes first, the reverse of the slot's own parameters. Without a streamer the
    // && stops early and the false becomes 0.
    return streamer != nullptr && streamer->IsPlayerStreamed(viewer->GetId(), target->GetId());
}

uint32_t ZORV_CDECL GetPlayerKey(int32_t playerId) {
    // The 0u makes the answer unsigned, so a key above 2147483647 comes through unchanged.
    return OnPlayer(playerId, 0u, [](CPlayer* p) { return p->GetKey(); });
}

int32_t ZORV_CDECL SetPlayerWorld(int32_t playerId, int32_t world) {
    // The world is passed on as a full int32_t, while the secondary world below is cut to 16 bits.
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetWorld(world); });
}
int32_t ZORV_CDECL GetPlayerWorld(int32_t playerId) {
    // A missing player answers 0 here, where objects, pickups and places use -1, so a plugin
    // cannot tell it from world 0 by this slot alone.
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetWorld(); });
}
int32_t ZORV_CDECL SetPlayerSecondaryWorld(int32_t playerId, int32_t world) {
    return ActOnPlayer(playerId,
                       [&](CPlayer* p) { p->SetSecondaryWorld(static_cast<uint16_t>(world)); });
}
int32_t ZORV_CDECL GetPlayerSecondaryWorld(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetSecondaryWorld(); });
}
int32_t ZORV_CDECL GetPlayerPrivateWorld(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetPrivateWorld(); });
}
int32_t ZORV_CDECL CanPlayerSeeWorld(int32_t playerId, int32_t world) {
    return OnPlayer(playerId, 0, [&](CPlayer* p) { return p->CanSeeWorld(world); });
}
int32_t ZORV_CDECL GetPlayerState(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetState(); });
}

int32_t ZORV_CDECL GetPlayerName(int32_t playerId, char* buf, int32_t size) {
    ClearTextBuffer(buf, size);
    // The 1 means that the player was found. With a null buffer or a size of 0 nothing is copied
    // and the answer is still 1.
    return ActOnPlayer(playerId, [&](CPlayer* p) { CopyText(buf, size, p->GetName()); });
}

int32_t ZORV_CDECL SetPlayerName(int32_t playerId, const char* name) {
    // Uses OnPlayer and not ActOnPlayer because SetName has a result of its own, which becomes the
    // answer. A null name is replaced by an empty one, so SetName always gets a valid pointer.
    return OnPlayer(playerId, 0,
                    [&](CPlayer* p) { return p->SetName(name != nullptr ? name : ""); });
}

int32_t ZORV_CDECL SetPlayerClassByte0(int32_t playerId, int32_t value) {
    return ActOnPlayer(playerId,
                       [&](CPlayer* p) { p->SetClassByte0(static_cast<uint8_t>(value), true); });
}
int32_t ZORV_CDECL GetPlayerClassByte0(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetClassByte0(); });
}
int32_t ZORV_CDECL SetPlayerClassByte1(int32_t playerId, int32_t value) {
    return ActOnPlayer(playerId,
                       [&](CPlayer* p) { p->SetClassByte1(static_cast<uint8_t>(value), true); });
}
int32_t ZORV_CDECL GetPlayerClassByte1(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetClassByte1(); });
}
int32_t ZORV_CDECL SetPlayerColour(int32_t playerId, uint32_t colour) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetColour(colour, true); });
}
uint32_t ZORV_CDECL GetPlayerColour(int32_t playerId) {
    // The missing value has all 32 bits set, so a player whose colour is 0xFFFFFFFF cannot be told
    // from a missing one.
    return OnPlayer(playerId, 0xFFFFFFFFu, [](CPlayer* p) { return p->GetColour(); });
}

int32_t ZORV_CDECL ForcePlayerSpawn(int32_t playerId) {
    return ActOnPlayer(playerId, [](CPlayer* p) { p->ForceSpawn(); });
}
int32_t ZORV_CDECL ForcePlayerClassSelection(int32_t playerId) {
    return ActOnPlayer(playerId, [](CPlayer* p) { p->ForceUnspawn(); });
}
int32_t ZORV_CDECL ForceAllPlayersClassSelection() {
    if (TableServer() == nullptr) {
        return 0;
    }
    for (int32_t id = 0; id < kMaxPlayers; id++) {
        ActOnPlayer(id, [](CPlayer* p) { p->ForceUnspawn(); });
    }
    return 1;
}

int32_t ZORV_CDECL GivePlayerMoney(int32_t playerId, int32_t amount) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->GiveMoney(amount); });
}
int32_t ZORV_CDECL SetPlayerMoney(int32_t playerId, int32_t amount) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetMoney(amount, true); });
}
int32_t ZORV_CDECL GetPlayerMoney(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetMoney(); });
}
int32_t ZORV_CDECL SetPlayerScore(int32_t playerId, int32_t score) {
    return ActOnPlayer(playerId, [&](CPlayer* p) { p->SetScore(score, true); });
}
int32_t ZORV_CDECL GetPlayerScore(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetScore(); });
}
int32_t ZORV_CDECL GetPlayerPing(int32_t playerId) {
    return OnPlayer(playerId, -1, [](CPlayer* p) {
        return TableServer()->GetNetwork()->GetPlayerPing(p->GetId());
    });
}
int32_t ZORV_CDECL IsPlayerClientFlagSet(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->HasClientFlag(); });
}
double ZORV_CDECL GetPlayerClientStat(int32_t playerId) {
    return OnPlayer(playerId, 0.0, [](CPlayer* p) { return p->GetClientStat(); });
}
int32_t ZORV_CDECL GetPlayerUniqueId(int32_t playerId, char* buf, int32_t size) {
    ClearTextBuffer(buf, size);
    return ActOnPlayer(playerId, [&](CPlayer* p) { CopyText(buf, size, p->GetUniqueId1()); });
}
int32_t ZORV_CDECL GetPlayerUniqueId2(int32_t playerId, char* buf, int32_t size) {
    ClearTextBuffer(buf, size);
    return ActOnPlayer(playerId, [&](CPlayer* p) { CopyText(buf, size, p->GetUniqueId2()); });
}
int32_t ZORV_CDECL GetPlayerLevel(int32_t playerId) {
    return OnPlayer(playerId, 0, [](CPlayer* p) { return p->GetLevel(); });
}

}  // namespace

// Sets 42 members: 41 for slots 125 to 165 and one for slot 349. Assigning by name lets the
// compiler check each function's signature against its member, so a changed parameter list has to
// be changed in the table's type as well.
void FillPlayerPluginSlots(PluginFunctionTable* pTable) {
    pTable->IsPlayerAdmin = IsPlayerAdmin;
    pTable->SetPlayerAdmin = SetPlayerAdmin;
    pTable->GetPlayerIP = GetPlayerIP;
    pTable->KickPlayer = KickPlayer;
    pTable->BanPlayer = BanPlayer;
    pTable->BanIP = BanIP;
    pTable->UnbanIP = UnbanIP;
    pTable->IsIPBanned = IsIPBanned;
    pTable->GetPlayerIdFromName = GetPlayerIdFromName;
    pTable->IsPlayerConnected = IsPlayerConnected;
    pTable->IsPlayerSpawned = IsPlayerSpawned;
    pTable->IsPlayerStreamedForPlayer = IsPlayerStreamedForPlayer;
    pTable->GetPlayerKey = GetPlayerKey;
    pTable->SetPlayerWorld = SetPlayerWorld;
    pTable->GetPlayerWorld = GetPlayerWorld;
    pTable->SetPlayerSecondaryWorld = SetPlayerSecondaryWorld;
    pTable->GetPlayerSecondaryWorld = GetPlayerSecondaryWorld;
    pTable->GetPlayerPrivateWorld = GetPlayerPrivateWorld;
    pTable->CanPlayerSeeWorld = CanPlayerSeeWorld;
    pTable->GetPlayerState = GetPlayerState;
    pTable->GetPlayerName = GetPlayerName;
    pTable->SetPlayerName = SetPlayerName;
    pTable->SetPlayerClassByte0 = SetPlayerClassByte0;
    pTable->GetPlayerClassByte0 = GetPlayerClassByte0;
    pTable->SetPlayerClassByte1 = SetPlayerClassByte1;
    pTable->GetPlayerClassByte1 = GetPlayerClassByte1;
    pTable->SetPlayerColour = SetPlayerColour;
    pTable->GetPlayerColour = GetPlayerColour;
    pTable->ForcePlayerSpawn = ForcePlayerSpawn;
    pTable->ForcePlayerClassSelection = ForcePlayerClassSelection;
    pTable->ForceAllPlayersClassSelection = ForceAllPlayersClassSelection;
    pTable->GivePlayerMoney = GivePlayerMoney;
    pTable->SetPlayerMoney = SetPlayerMoney;
    pTable->GetPlayerMoney = GetPlayerMoney;
    pTable->SetPlayerScore = SetPlayerScore;
    pTable->GetPlayerScore = GetPlayerScore;
    pTable->GetPlayerPing = GetPlayerPing;
    pTable->IsPlayerClientFlagSet = IsPlayerClientFlagSet;
    pTable->GetPlayerClientStat = GetPlayerClientStat;
    pTable->GetPlayerUniqueId = GetPlayerUniqueId;
    pTable->GetPlayerLevel = GetPlayerLevel;
    pTable->GetPlayerUniqueId2 = GetPlayerUniqueId2;
}
