// The joined players: one slot per connection slot (ids 0 to 99), a
// generation counter per slot from which every player's key is formed, the
// list of live players and their count.
#pragma once

#include <cstdint>

#include "server/players/player_server_hooks.h"
#include "server/refcounter/entity_pool.h"

class CCustomWeapons;
class CMapMarkerTable;
class CNetwork;
class CPluginManager;
class CPlayer;
class CStreamer;
struct QueryInfoSnapshot;

// One player slot per connection slot: the one constant of the count, which
// the network and the server's join bookkeeping are checked against.
constexpr int32_t kMaxPlayers = 100;

using CPlayerPoolBase = CEntityPool<CPlayer, kMaxPlayers, 0, 0, SlotGenerations<kMaxPlayers>>;

// The name rule of joins and renames: length 2 to 23, else false and the name
// is untouched; otherwise every byte outside A-Z, a-z, 0-9 and -.+[]^=()*!
// becomes '_' in place, and the answer is true.
bool IsValidPlayerName(char* name);

class CPlayerPool : public CPlayerPoolBase {
public:
    CPlayerPool() = default;
    ~CPlayerPool();
    CPlayerPool(const CPlayerPool&) = delete;
    CPlayerPool& operator=(const CPlayerPool&) = delete;

    // What the players need of the server above them, and the streamer;
    // both are installed by the server as it creates its subsystems.
    void SetServerHooks(const PlayerServerHooks* pHooks) { m_pServerHooks = pHooks; }
    const PlayerServerHooks* GetServerHooks() const { return m_pServerHooks; }
    void SetStreamer(CStreamer* pStreamer) { m_pStreamer = pStreamer; }
    CStreamer* GetStreamer() const { return m_pStreamer; }
    // The server's custom weapons, which the players' weapon slots follow;
    // given before the first player is created (null: none).
    void SetCustomWeapons(const CCustomWeapons* pWeapons) { m_pCustomWeapons = pWeapons; }
    const CCustomWeapons* GetCustomWeapons() const { return m_pCustomWeapons; }
    // The map markers, which go with the worlds a player sees; given before
    // the first player is created (null: none).
    void SetMapMarkers(CMapMarkerTable* pMarkers) { m_pMapMarkers = pMarkers; }
    CMapMarkerTable* GetMapMarkers() const { return m_pMapMarkers; }
    // The network the players' messages go to; given before the first
    // player is created.
    void SetNetwork(CNetwork* pNetwork) { m_pNetwork = pNetwork; }
    CNetwork* GetNetwork() const { return m_pNetwork; }
    // The plugin host the players raise their events in; none without one.
    void SetPlugins(CPluginManager* pPlugins) { m_pPlugins = pPlugins; }
    CPluginManager* GetPlugins() const { return m_pPlugins; }

    // Creates the player of a connection slot, has the server welcome it, and
    // raises the connect event.
    // False for a slot outside 0 to 99 or taken, a refused or taken name,
    // or a player that a plugin deleted during its connect event. name is
    // cleaned in place by the name rule.
    bool New(int32_t slot, char* name, const char* uniqueId1, const char* uniqueId2);
    // Marks the player with the reason (the first reason given wins) and
    // destroys it at once unless it is locked. True when destroyed now.
    bool Delete(int32_t id, uint8_t reason);
    // Delete with reason 0 of every player: a locked one goes at its release.
    void DeleteAll();

    // For the player's destructor only: the slot cleared, the count lowered.
    void Remove(int32_t id);

    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetGeneration(int32_t slot) const { return State().Get(slot); }

    // The players' part of the query snapshot: the count, and per slot
    // whether it holds a player and that player's name. The snapshot arrives
    // with every player field cleared.
    void FillQuerySnapshot(QueryInfoSnapshot* pSnapshot) const;

    // Message 152 of every other player, in slot order, to the new player.
    void SendAllInfoTo(CPlayer* newPlayer);
    // Letter case of ASCII letters aside.
    bool IsNameFree(const char* name) const;
    // The frame pass, newest first: pending kicks, else each player's own
    // process.
    void Process();
    // Every other player that spectates target stops spectating, newest
    // first; with onlyOtherWorlds, only those not in target's world (a world
    // change). A spectate event may delete any player: the spectators are
    // taken as (slot, key) first and each is looked up again.
    void StopSpectatorsOf(CPlayer* target, bool onlyOtherWorlds);

private:
    const PlayerServerHooks* m_pServerHooks = nullptr;
    CStreamer* m_pStreamer = nullptr;
    const CCustomWeapons* m_pCustomWeapons = nullptr;
    CNetwork* m_pNetwork = nullptr;
    CMapMarkerTable* m_pMapMarkers = nullptr;
    CPluginManager* m_pPlugins = nullptr;
    uint32_t m_nCount = 0;
};
