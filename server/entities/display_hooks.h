// How the display tables (map markers, key bindings, on-screen images and
// texts, channel entries) reach the players, the network and the plugins:
// through one table of plain functions that the server installs, so that
// the tables sit below the players and their tests run on a fake world.
#pragma once

#include <cstdint>

#include "transport/bit_stream.h"

class CPlayer;
// Player slots the for-all operations walk, in slot order.
constexpr int32_t kDisplayPlayerSlots = 100;

struct DisplayHooks {
    // The player pool's lookup: null for a free slot or an id outside 0 to 99.
    CPlayer* (*pfnGetPlayer)(int32_t nId);
    bool (*pfnCanSeeWorld)(CPlayer* pPlayer, int32_t nWorld);
    // One message with its id already written; pPlayer null sends it to
    // every connection. Only sends: never runs plugin code.
    void (*pfnSend)(CPlayer* pPlayer, RakNet::BitStream* pMessage, int nMessageId);
    // The plugins' events; any player or record may be gone when they return.
    void (*pfnPoolChange)(int32_t nKind, int32_t nId, int32_t bDeleted);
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

// One message that write(out) builds, to one player.
template <class Write>
void SendDisplayMessage(const DisplayHooks* pHooks, CPlayer* pPlayer, int nMessageId,
                        Write write) {
    RakNet::BitStream message;
    write(&message);
    pHooks->pfnSend(pPlayer, &message, nMessageId);
}

// One copy of the message to every player, in slot order.
template <class Write>
void SendDisplayMessageToEach(const DisplayHooks* pHooks, int nMessageId, Write write) {
    RakNet::BitStream message;
    write(&message);
    ForEachDisplayPlayer(pHooks, [&](CPlayer* pPlayer) {
        pHooks->pfnSend(pPlayer, &message, nMessageId);
    });
}
