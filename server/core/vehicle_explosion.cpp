// Explosions at a vehicle, for the players near it: those that have the
// vehicle see it where the vehicle is in their own game, so they get the
// offset and the vehicle; the others get the point in the world.
#include "base/quaternion.h"
#include "server/core/server.h"
#include "server/entities/vehicle.h"
#include "server/players/player.h"
#include "server/streaming/sector_grid.h"
#include "server/streaming/streamer.h"

namespace {

constexpr float kExplosionHalfSide = 150.0f;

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
    if (area->pStreamer->IsVehicleStreamed(player->GetId(), vehicleId)) {
        player->SendExplosion(area->nType, area->vOffset.x, area->vOffset.y, area->vOffset.z,
                              area->pResponsible, 0, vehicleId);
    } else {
        player->SendExplosion(area->nType, area->vWorld.x, area->vWorld.y, area->vWorld.z,
                              area->pResponsible, 0, 0);
    }
    return true;
}

}  // namespace

void CServer::CreateVehicleExplosion(CVehicle* vehicle, uint32_t type, float dx, float dy,
                                     float dz, CPlayer* responsible) {
    if (m_pStreamer == nullptr || vehicle == nullptr) {
        return;
    }
    CVector turned;
    vehicle->GetRotation()->Rotate(&turned, dx, dy, dz);
    CVector world = *vehicle->GetPosition();
    world += turned;
    VehicleExplosionArea area = {m_pStreamer, vehicle,    static_cast<uint8_t>(type),
                                 CVector(dx, dy, dz), world, responsible};
    m_pStreamer->GetPlayerGrid()->ForEachInArea(world.x, world.y, kExplosionHalfSide,
                                                &VehicleExplosionAreaCallback, &area);
}
