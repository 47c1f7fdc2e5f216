// What a player fires: projectiles that open hit records, hit reports that
// resolve them into explosions, and the explosion and sound messages the
// server sends to a player near a point.
#include <cmath>

#include "base/position_clamp.h"
#include "server/entities/weapon_table.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/streaming/distance.h"

namespace {

// A projectile leaves from within this squared distance of its thrower.
constexpr float kMaxLaunchDistanceSquared = 100.0f;
constexpr uint32_t kNoResponsibleKey = 0xFFFFFFFF;

bool IsFinite(const CVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

int32_t CPlayer::FindHitRecord(uint16_t serial) const {
    return m_HitRecords.Find(serial, Now());
}

void CPlayer::OpenHitRecord(uint8_t weapon, const CVector& origin, const CVector& vector,
                            const CQuaternion& block) {
    uint32_t now = Now();
    int free = m_HitRecords.FindFree(now);
    if (!IsSpawned() || free < 0 || !IsFinite(origin) || !IsFinite(vector)) {
        return;
    }
    CVector from = origin;
    ClampPosition(&from);
    if (GetDistanceSquared(&from, &m_vPosition) > kMaxLaunchDistanceSquared) {
        return;
    }
    // On foot the player must hold the weapon; from a seat only the model
    // that carries its own launcher may fire.
    bool onFootHolding = m_Entry.GetSeatedVehicleId() == 0 && m_Weapons.GetWeapon() == weapon;
    uint32_t lifetime = GetHitLifetime(GetBaseWeapon(weapon, Pool()->GetCustomWeapons()),
                                       onFootHolding, GetSeatedModel());
    if (lifetime == 0) {
        return;
    }
    uint16_t serial = m_HitRecords.Open(free, weapon, lifetime, now);
    COutgoingMessage message(ServerMessage::ProjectileRelay);
    message.Write(m_nKey);
    message.Write(weapon);
    message.Write(serial);
    WriteBlock(message.Stream(), from);
    WriteBlock(message.Stream(), vector);
    WriteBlock(message.Stream(), block);
    SendToViewersAndSelf(message);
}

void CPlayer::ResolveHit(uint16_t serial, const CVector& position, int32_t vehicleId) {
    int index = FindHitRecord(serial);
    if (!IsSpawned() || index < 0) {
        return;
    }
    uint8_t type = GetHitExplosionType(
        GetBaseWeapon(m_HitRecords.GetWeapon(index), Pool()->GetCustomWeapons()));
    // Every report of a live record uses it up, one that explodes nothing
    // too: a position that is not finite explodes nowhere.
    m_HitRecords.Free(index);
    if (!IsFinite(position)) {
        return;
    }
    // A hit on a vehicle explodes at the vehicle, the position being an
    // offset from it, and only when the reporter streams that vehicle.
    if (vehicleId != 0) {
        if (vehicleId > 0 && vehicleId <= 0xFFFF) {
            ExplodeAtVehicle(static_cast<uint16_t>(vehicleId), type, position.x, position.y,
                             position.z);
        }
        return;
    }
    CVector at = position;
    ClampPosition(&at);
    const PlayerServerHooks* server = Pool()->GetServerHooks();
    if (server != nullptr) {
        server->pfnCreateExplosion(server->pServer, m_nWorld, type, at.x, at.y, at.z, this, 0);
    }
}

void CPlayer::SendExplosion(uint8_t type, float x, float y, float z, CPlayer* responsible,
                            uint8_t flag, uint16_t vehicleId) {
    if (IsMarkedForDeletion()) {
        return;
    }
    COutgoingMessage message(ServerMessage::Explosion);
    message.Write(type);
    message.Write(x);
    message.Write(y);
    message.Write(z);
    message.Write(responsible != nullptr ? responsible->GetKey() : kNoResponsibleKey);
    message.Write(flag);
    message.Write(vehicleId);
    Network().SendToPlayer(GetId(), message);
}

void CPlayer::SendSound(uint16_t sound, float x, float y, float z) {
    if (IsMarkedForDeletion()) {
        return;
    }
    COutgoingMessage message(ServerMessage::SoundAtPosition);
    message.Write(sound);
    message.Write(x);
    message.Write(y);
    message.Write(z);
    Network().SendToPlayer(GetId(), message);
}
