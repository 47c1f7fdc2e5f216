// Explosions and sounds for the players near a point: the player grid's
// cells that overlap a square around it, with no finer distance test.
#include "server/core/server.h"
#include "server/players/player.h"
#include "server/streaming/sector_grid.h"
#include "server/streaming/streamer.h"

namespace {

constexpr float kExplosionHalfSide = 150.0f;
constexpr float kSoundHalfSide = 200.0f;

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

}  // namespace

void CServer::CreateExplosion(uint32_t world, uint32_t type, float x, float y, float z,
                              CPlayer* responsible, uint8_t flag) {
    if (m_pStreamer == nullptr) {
        return;
    }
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
