/*
 * Finds players by id in the server's current pool and writes text into a plugin's buffer only
 * when that buffer is non-null and has room.
 */
#include "server/plugin_table/player_slot_lookup.h"

#include "base/str_copy_n.h"
#include "server/plugin_table/slot_lookup.h"

CPlayerPool* FindPlayerPool() {
    return PoolOf(&CServer::GetPlayerPool);
}

CPlayer* FindPlayer(int32_t playerId) {
    return FindInPool(FindPlayerPool(), playerId);
}

void ClearTextBuffer(char* buf, int32_t size) {
    if (buf != nullptr && size > 0) {
        buf[0] = '\0';
    }
}

void CopyText(char* buf, int32_t size, const char* text) {
    // The size is tested before the cast, since -1 would become 4294967295.
    if (buf != nullptr && size > 0) {
        StrCopyN(buf, text, static_cast<uint32_t>(size));
    }
}
