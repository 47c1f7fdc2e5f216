// How the display tables (map markers, key bindings, on-screen images and
// texts, channel entries) reach the players: through one table of plain
// functions that the players install, since the players sit above the
// tables. Their messages go to the network object, their pool changes to the
// plugin host's pool-change event.
#pragma once

#include <cstdint>

#include "server/net/network.h"
#include "server/net/outgoing_message.h"

class CPlayer;

// Player slots the for-all operations walk, in slot order.
constexpr int32_t kDisplayPlayerSlots = 100;

struct DisplayHooks {
    // The player pool's lookup: null for a free slot or an id outside 0 to 99.
    CPlayer* (*pfnGetPlayer)(int32_t nId);
    uint8_t (*pfnGetId)(CPlayer* pPlayer);
    bool (*pfnCanSeeWorld)(CPlayer* pPlayer, int32_t nWorld);
    // The plugins' key-binding events; any player may be gone when they return.
    void (*pfnKeyBindDown)(CPlayer* pPlayer, int32_t nSlot);
    void (*pfnKeyBindUp)(CPlayer* pPlayer, int32_t nSlot);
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
        if (CPlayer* pPlayer = pHooks->pfnGetPlayer(nId)) {
            fn(pPlayer);
        }
    }
}

inline void SendDisplayMessage(const DisplayHooks* pHooks, CPlayer* pPlayer,
                               const COutgoingMessage& message) {
    g_pNetwork->SendToPlayer(pHooks->pfnGetId(pPlayer), message);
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
