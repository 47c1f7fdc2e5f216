#include "server/net/query_info_snapshot.h"

// The player pool fills this in: for each slot 0 to 99 that holds a player,
// its presence flag and name, and the pool's count. Until the pool exists
// there are no players to report, and the cleared fields say so.
void FillQueryPlayers(QueryInfoSnapshot* /*pSnapshot*/) {}
