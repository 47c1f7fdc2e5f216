// Players for the vehicle tests and benchmarks, reached by the streamer
// through the same hook table the real player code installs: placed,
// spawned and moved directly, so that a vehicle sees viewers and syncers
// without a joined and spawned client behind each.
#pragma once

#include <cstdint>
#include <memory>

#include "server/entities/vehicle_player_hooks.h"
#include "server/streaming/streamer.h"

struct StandInPlayer {
    uint8_t nId = 0;
    uint16_t nWorld = 1;
    // The vehicle the player counts as sitting in; 0 for none.
    uint16_t nVehicleId = 0;
    // The vehicle its last on-foot record stood on; 0 for none.
    uint16_t nStandingOn = 0;
    // Speed samples the vehicles handed it.
    int nSpeedSamples = 0;
    CVector vPosition;
    SectorLink link;
};

class StandInPlayers {
public:
    // Installs its table in the streamer; one set at a time.
    explicit StandInPlayers(CStreamer* pStreamer);
    ~StandInPlayers();
    StandInPlayers(const StandInPlayers&) = delete;
    StandInPlayers& operator=(const StandInPlayers&) = delete;

    // A spawned player in the slot at (x, y, 0), in the players' grid.
    StandInPlayer* Add(uint8_t id, float x, float y, uint16_t world = 1);
    void Move(uint8_t id, float x, float y);
    CPlayer* Player(uint8_t id) const;
    StandInPlayer* Get(uint8_t id) const { return m_apPlayers[id].get(); }
    // What the vehicles have these players do, for the vehicle pool.
    static const VehiclePlayerHooks* VehicleHooks();

private:
    CStreamer* m_pStreamer;
    std::unique_ptr<StandInPlayer> m_apPlayers[STREAM_MAX_PLAYERS];
};
