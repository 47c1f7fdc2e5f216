// The lookup every player slot starts with: the player of the id, or none
// when the id is out of range or free, or there is no pool (a plugin's entry
// point, the server's destruction). A player being deleted is still found;
// its own operations decide what they do then (its setters do nothing, its
// getters answer what it holds).
#pragma once

#include <cstdint>

#include "base/vector.h"
#include "server/players/player.h"
#include "server/plugin_table/slot_lookup.h"

CPlayer* FindPlayer(int32_t playerId);

// fn(player), or missing when no player has the id.
template <class R, class Fn>
R OnPlayer(int32_t playerId, R missing, Fn fn) {
    CPlayer* player = FindPlayer(playerId);
    return player != nullptr ? static_cast<R>(fn(player)) : missing;
}

// Runs fn on the player and answers 1, or 0 when no player has the id.
template <class Fn>
int32_t ActOnPlayer(int32_t playerId, Fn fn) {
    return ActOn(FindPlayer(playerId), fn);
}

// The player pool, or null while there is none.
CPlayerPool* FindPlayerPool();

// A text out-buffer is emptied before the lookup, so that a missing player
// leaves an empty text; a buffer without room is not touched.
void ClearTextBuffer(char* buf, int32_t size);
// The bounded copy of a text getter: nothing for a size of 0 or less.
void CopyText(char* buf, int32_t size, const char* text);
