// Explosions and sounds for the players near a point: the player grid's
// cells that overlap a square around it, with no finer distance test. An
// explosion at a vehicle reaches those that have the vehicle as an offset
// from it, since they see it where the vehicle is in their own game; the
// others get the point in the world.
#include "base/quaternion.h"
#include "server/core/server.h"
#include "server/entities/vehicle.h"
#include "server/players/player.h"
#include "server/streaming/sector_grid.h"
#include "server/streaming/streamer.h"

namespace {

// Half the side of the square, in world units: an explosion at x = 1000 covers x from 850 to 1150.
constexpr float kExplosionHalfSide = 150.0f;
constexpr float kSoundHalfSide = 200.0f;

// Passed to the grid as an untyped pointer, so its layout and the cast in ExplosionAreaCallback
// must stay paired.
struct ExplosionArea {
    uint32_t nWorld;
    uint8_t nType;
    float fX, fY, fZ;
    CPlayer* pResponsible;
    uint8_t nFlag;
};

struct SoundArea {
    uint32_t nWorld;
    uint16_t nSound;
    float fX, fY, fZ;
};

// The grid is searched by x and y alone, so players of other worlds turn up here and are dropped
// by the world test.
bool ExplosionAreaCallback(void* owner, void* context) {
    CPlayer* player = static_cast<CPlayer*>(owner);
    const ExplosionArea* area = static_cast<const ExplosionArea*>(context);
    if (player->CanSeeWorld(static_cast<int32_t>(area->nWorld))) {
        player->SendExplosion(area->nType, area->fX, area->fY, area->fZ, area->pResponsible,
                              area->nFlag, 0);
    }
    return true;
}

bool SoundAreaCallback(void* owner, void* context) {
    CPlayer* player = static_cast<CPlayer*>(owner);
    const SoundArea* area = static_cast<const SoundArea*>(context);
    if (player->CanSeeWorld(static_cast<int32_t>(area->nWorld))) {
        player->SendSound(area->nSound, area->fX, area->fY, area->fZ);
    }
    return true;
}

// Holds the point both ways, because the choice between offset and world position is made per
// player.
struct VehicleExplosionArea {
    CStreamer* pStreamer;
    CVehicle* pVehicle;
    uint8_t nType;
    CVector vOffset;
    CVector vWorld;
    CPlayer* pResponsible;
};

bool VehicleExplosionAreaCallback(void* owner, void* context) {
    CPlayer* player = static_cast<CPlayer*>(owner);
    const VehicleExplosionArea* area = static_cast<const VehicleExplosionArea*>(context);
    if (!player->CanSeeWorld(area->pVehicle->GetWorld())) {
        return true;
    }
    uint16_t vehicleId = area->pVehicle->GetId();
    // Asked for each player: one may have the vehicle streamed while another in the same cell does
    // not.
    if (area->pStreamer->Kind<CVehicle>().IsStreamed(player->GetId(), vehicleId)) {
        player->SendExplosion(area->nType, area->vOffset.x, area->vOffset.y, area->vOffset.z,
                              area->pResponsible, 0, vehicleId);
    } else {
        // The last argument is 0 here, as in ExplosionAreaCallback, and the coordinates are those
        // of the world.
        player->SendExplosion(area->nType, area->vWorld.x, area->vWorld.y, area->vWorld.z,
                              area->pResponsible, 0, 0);
    }
    return true;
}

}  // namespace

void CServer::CreateExplosion(uint32_t world, uint32_t type, float x, float y, float z,
                              CPlayer* responsible, uint8_t flag) {
    if (m_pStreamer == nullptr) {
        return;
    }
    // The type is cut to its low 8 bits, so 258 would go out as 2. The area lives on this stack
    // frame and is lent to the callback by address.
    ExplosionArea area = {world, static_cast<uint8_t>(type), x, y, z, responsible, flag};
    m_pStreamer->GetPlayerGrid()->ForEachInArea(x, y, kExplosionHalfSide, &ExplosionAreaCallback,
                                                &area);
}

void CServer::PlaySound(uint32_t world, uint32_t sound, float x, float y, float z) {
    if (m_pStreamer == nullptr) {
        return;
    }
    SoundArea area = {world, static_cast<uint16_t>(sound), x, y, z};
    m_pStreamer->GetPlayerGrid()->ForEachInArea(x, y, kSoundHalfSide, &SoundAreaCallback, &area);
}

// The offset is given in the vehicle's own axes. Players that have the vehicle get it unturned,
// the others get the world point worked out here. Without a vehicle nothing is sent.
void CServer::CreateVehicleExplosion(CVehicle* vehicle, uint32_t type, float dx, float dy, float dz,
                                     CPlayer* responsible) {
    if (m_pStreamer == nullptr || vehicle == nullptr) {
        return;
    }
    CVector turned;
    // Turns the offset into world axes before adding it to a copy of the position, so the vehicle
    // itself does not move. With the vehicle at (100, 200, 10), turned half round about the
    // vertical, an offset of (0, 2, 0) becomes (0, -2, 0) and the point (100, 198, 10).
    vehicle->GetRotation()->Rotate(&turned, dx, dy, dz);
    CVector world = *vehicle->GetPosition();
    world += turned;
    VehicleExplosionArea area = {m_pStreamer,         vehicle, static_cast<uint8_t>(type),
                                 CVector(dx, dy, dz), world,   responsible};
    // The square is centred on the explosion's point, not on the vehicle's position.
    m_pStreamer->GetPlayerGrid()->ForEachInArea(world.x, world.y, kExplosionHalfSide,
                                                &VehicleExplosionAreaCallback, &area);
}
