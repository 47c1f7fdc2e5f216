// The joined players: one slot per connection slot (ids 0 to 99), a
// generation counter per slot from which every player's key is formed, the
// list of live players and their count.
#pragma once

#include <cstdint>

#include "server/refcounter/entity_pool.h"

class CPlayer;

constexpr int32_t kMaxPlayers = 100;

// The name rule of joins and renames: length 2 to 23, else false and the name
// is untouched; otherwise every byte outside A-Z, a-z, 0-9 and -.+[]^=()*!
// becomes '_' in place, and the answer is true.
bool IsValidPlayerName(char* name);

class CPlayerPool {
public:
    using Link_t = PoolListLink<CPlayer>;

    CPlayerPool();
    ~CPlayerPool();
    CPlayerPool(const CPlayerPool&) = delete;
    CPlayerPool& operator=(const CPlayerPool&) = delete;

    // Creates the player of a connection slot and raises the connect event.
    // False for a slot outside 0 to 99 or taken, a refused or taken name,
    // or a player that a plugin deleted during its connect event. name is
    // cleaned in place by the name rule.
    bool New(int32_t slot, char* name, const char* uniqueId1, const char* uniqueId2);
    CPlayer* Get(int32_t id) const;
    // Marks the player with the reason (the first reason given wins) and
    // destroys it at once unless it is locked. True when destroyed now.
    bool Delete(int32_t id, uint8_t reason);
    void DeleteAll();

    // For the player's constructor and destructor only.
    void Remove(int32_t id);
    void Link(CPlayer* player, Link_t* link);
    void Unlink(Link_t* link);

    // The sentinel: its prev is the newest player.
    const Link_t* GetList() const { return &m_ListHead; }
    uint32_t GetCount() const { return m_nCount; }
    uint32_t GetGeneration(int32_t slot) const;

    // Message 152 of every other player, in slot order, to the new player.
    void SendAllInfoTo(CPlayer* newPlayer);
    // Letter case of ASCII letters aside.
    bool IsNameFree(const char* name) const;
    // The frame pass: pending kicks, else each player's own process.
    void Process();
    // Every other player that spectates target stops spectating, newest
    // first; with onlyOtherWorlds, only those not in target's world (a world
    // change). A spectate event may delete any player: the spectators are
    // taken as (slot, key) first and each is looked up again.
    void StopSpectatorsOf(CPlayer* target, bool onlyOtherWorlds);

private:
    static bool IsValidSlot(int32_t slot) { return slot >= 0 && slot < kMaxPlayers; }

    CPlayer* m_apPlayers[kMaxPlayers] = {};
    uint32_t m_anGeneration[kMaxPlayers] = {};
    Link_t m_ListHead;
    uint32_t m_nCount = 0;
};
