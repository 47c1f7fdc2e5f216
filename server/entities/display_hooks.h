// How the display tables (map markers, key bindings, on-screen images and
// texts, channel entries) reach the players: through one table of plain
// functions that the players fill, since the players sit above the tables,
// and that the server object keeps for its tables. Their messages go to the
// network object, their pool changes to the plugin host's pool-change event
// that the table names.
#pragma once

#include <cstdint>

#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/refcounter/entity_pool.h"

class CPlayer;
class CPlayerPool;

// Player slots the for-all operations walk, in slot order.
constexpr int32_t kDisplayPlayerSlots = 100;

struct DisplayHooks {
    // The owner of the players, handed to the lookup; null while there is
    // none (before the player pool exists and after it is gone).
    CPlayerPool* pPlayers = nullptr;
    // The player pool's lookup: null for a free slot or an id outside 0 to 99.
    CPlayer* (*pfnGetPlayer)(CPlayerPool* pPlayers, int32_t nId) = nullptr;
    uint8_t (*pfnGetId)(CPlayer* pPlayer) = nullptr;
    bool (*pfnCanSeeWorld)(CPlayer* pPlayer, int32_t nWorld) = nullptr;
    // The plugins' key-binding events; any player may be gone when they return.
    void (*pfnKeyBindDown)(CPlayer* pPlayer, int32_t nSlot) = nullptr;
    void (*pfnKeyBindUp)(CPlayer* pPlayer, int32_t nSlot) = nullptr;
    // The network the tables' messages go to, and the plugin host's event
    // for their records (none when unset).
    CNetwork* pNetwork = nullptr;
    EntityPoolChangeSink poolChange;

    CPlayer* GetPlayer(int32_t nId) const { return pfnGetPlayer(pPlayers, nId); }
};

// Pool-change kinds of the display records.
constexpr int32_t POOL_KIND_CHANNEL_ENTRY = 4;
constexpr int32_t POOL_KIND_SCREEN_IMAGE = 5;
constexpr int32_t POOL_KIND_SCREEN_TEXT = 6;
constexpr int32_t POOL_KIND_MAP_MARKER = 7;

// Calls fn(player) for every player, in slot order. fn must not run plugin
// code (a send), so the walk needs no locks.
template <class Fn>
void ForEachDisplayPlayer(const DisplayHooks* pHooks, Fn fn) {
    for (int32_t nId = 0; nId < kDisplayPlayerSlots; ++nId) {
        if (CPlayer* pPlayer = pHooks->GetPlayer(nId)) {
            fn(pPlayer);
        }
    }
}

inline void SendDisplayMessage(const DisplayHooks* pHooks, CPlayer* pPlayer,
                               const COutgoingMessage& message) {
    pHooks->pNetwork->SendToPlayer(pHooks->pfnGetId(pPlayer), message);
}

// One message that write(out) builds, to one player.
template <class Write>
void SendDisplayMessage(const DisplayHooks* pHooks, CPlayer* pPlayer, ServerMessage id,
                        Write write) {
    COutgoingMessage message(id);
    write(&message);
    SendDisplayMessage(pHooks, pPlayer, message);
}

// One copy of the message to every player, in slot order.
template <class Write>
void SendDisplayMessageToEach(const DisplayHooks* pHooks, ServerMessage id, Write write) {
    COutgoingMessage message(id);
    write(&message);
    ForEachDisplayPlayer(pHooks,
                         [&](CPlayer* pPlayer) { SendDisplayMessage(pHooks, pPlayer, message); });
}
