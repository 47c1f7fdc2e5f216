#include <cstring>

#include "server/core/server.h"
#include "server/core/str_copy_n.h"
#include "server/net/network.h"
#include "server/net/query_info_snapshot.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"

namespace {

// The network gives the octets from the lowest byte up; the responder sees
// senders in network byte order.
uint32_t PlayerAddress(int32_t slot) {
    uint32_t nPacked = g_pNetwork != nullptr ? g_pNetwork->GetPlayerIP(slot) : 0;
    unsigned char octets[4];
    for (int i = 0; i < 4; i++) {
        octets[i] = static_cast<unsigned char>(nPacked >> (8 * i));
    }
    uint32_t nAddress;
    std::memcpy(&nAddress, octets, sizeof(nAddress));
    return nAddress;
}

}  // namespace

// The player pool's part of the snapshot: for each slot 0 to 99 that holds a
// player, its presence flag and name, and the pool's count. Runs on the main
// thread into a copy of its own, which then replaces the snapshot under its
// mutex.
void FillQueryPlayers(QueryInfoSnapshot* pSnapshot) {
    CPlayerPool* pPool = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    if (pSnapshot == nullptr || pPool == nullptr) {
        return;
    }
    for (int32_t i = 0; i < QueryInfoSnapshot::MAX_PLAYERS && i < kMaxPlayers; i++) {
        CPlayer* pPlayer = pPool->Get(i);
        pSnapshot->abPlayerPresent[i] = pPlayer != nullptr ? 1 : 0;
        StrCopyN(pSnapshot->aszPlayerNames[i], pPlayer != nullptr ? pPlayer->GetName() : "",
                 QueryInfoSnapshot::PLAYER_NAME_SIZE);
        pSnapshot->anPlayerAddress[i] = pPlayer != nullptr ? PlayerAddress(i) : 0;
    }
    pSnapshot->nPlayerCount = static_cast<uint16_t>(pPool->GetCount());
}
