// What the pools of the world's placed entities keep beside their slots:
// the streamer their entities tell of every change, the network their
// messages go to, and what they need of the server above them. The server
// installs them as it creates its subsystems; entities are created only
// after that (by plugins).
#pragma once

#include <cstdint>

class CNetwork;
class CServer;
class CStreamer;

struct EntityServerHooks {
    // The server the hooks act for: the first argument of each.
    CServer* pServer = nullptr;
    // The frame tick.
    uint32_t (*pfnGetTickTime)(CServer* pServer) = nullptr;
    // The key of the player in the slot, 0 for a free slot: an entity that
    // belongs to a player holds its key and asks whether it still names
    // the player in that slot.
    uint32_t (*pfnGetPlayerKey)(CServer* pServer, uint32_t nPlayerId) = nullptr;
};

struct EntityPoolState {
    CStreamer* pStreamer = nullptr;
    CNetwork* pNetwork = nullptr;
    const EntityServerHooks* pHooks = nullptr;
};
