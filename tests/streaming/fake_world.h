// A stand-in world for the streamer's tests: players and entities placed
// directly, reached by the streamer through the same hook tables that the
// real player and entity code installs, with every message recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/streaming/streamer.h"

struct FakePlayer {
    uint8_t nId = 0;
    bool bSpawned = true;
    uint16_t nWorld = 1;
    uint16_t nSecondaryWorld = 0;
    CVector vPosition;
    CVector vAverageSpeed;
    uint8_t nSpectateTarget = 255;
    uint16_t nVehicleId = 0;
    SectorLink link;
};

struct FakeEntity {
    uint32_t nId = 0;
    int32_t nWorld = 1;
    CVector vPosition;
    // -1 no owner; else the owning player's id.
    int32_t nOwner = -1;
    SectorLink link;
};

struct FakeVehicle : FakeEntity {
    uint8_t nDriver = 255;
    uint8_t anPassengers[STREAM_PASSENGER_SEATS] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t nSyncKind = 0;
    uint8_t nSyncer = 255;
    int32_t nLocks = 0;
    bool bMarked = false;
    bool bDestroying = false;
};

// One sent message: its id, the entity (or player) it is about, the receiver.
struct SentMessage {
    int32_t nMessage;
    int32_t nAbout;
    int32_t nTo;
    bool operator==(const SentMessage& other) const {
        return nMessage == other.nMessage && nAbout == other.nAbout && nTo == other.nTo;
    }
};

// Recorded in the message log where a player's vehicle-exit event ran.
const int32_t kExitEvent = -1;

enum FakeKind { FAKE_PICKUP, FAKE_OBJECT, FAKE_CHECKPOINT, FAKE_SPHERE, FAKE_KIND_COUNT };

class CFakeWorld {
public:
    CFakeWorld();
    ~CFakeWorld();

    CStreamer* Streamer() { return m_pStreamer; }

    FakePlayer* AddPlayer(uint8_t nId, float fX, float fY, uint16_t nWorld = 1);
    void MovePlayer(uint8_t nId, float fX, float fY);
    // As the player's destructor does: out of the grid, then everything out.
    void RemovePlayer(uint8_t nId);
    FakePlayer* Player(uint8_t nId) { return m_apPlayers[nId]; }

    FakeEntity* AddEntity(FakeKind kind, uint32_t nId, float fX, float fY, int32_t nWorld = 1,
                          int32_t nOwner = -1);
    void MoveEntity(FakeKind kind, uint32_t nId, float fX, float fY);
    void RemoveEntity(FakeKind kind, uint32_t nId);
    FakeEntity* Entity(FakeKind kind, uint32_t nId);

    FakeVehicle* AddVehicle(uint32_t nId, float fX, float fY, int32_t nWorld = 1);
    FakeVehicle* Vehicle(uint32_t nId) { return m_apVehicles[nId]; }
    // As the pool's Delete: only marks a held vehicle.
    void DeleteVehicle(uint32_t nId);
    void SeatDriver(uint32_t nVehicleId, uint8_t nPlayerId);

    void UpdateEntity(FakeKind kind, FakeEntity* pEntity);

    std::vector<SentMessage> m_Sent;
    std::vector<std::pair<int32_t, float>> m_Elections;  // (player or 255, distance)
    std::vector<uint8_t> m_Exits;                        // players that left a vehicle
    std::vector<uint32_t> m_Reassigned;                  // vehicles whose syncer was reassigned
    // Runs inside every vehicle-exit event, as a plugin would.
    std::function<void(uint8_t)> m_OnExit;

    static CFakeWorld* s_pWorld;

    FakePlayer* m_apPlayers[STREAM_MAX_PLAYERS] = {};
    FakeVehicle* m_apVehicles[StreamTraits<CVehicle>::kLastId + 1] = {};
    FakeEntity* m_aapEntities[FAKE_KIND_COUNT][3000] = {};

    void DestroyVehicle(FakeVehicle* pVehicle);

private:
    CSectorGrid* GridOf(FakeKind kind);
    CStreamer* m_pStreamer;
};

CPlayer* AsPlayer(FakePlayer* p);
FakePlayer* AsFake(CPlayer* p);
