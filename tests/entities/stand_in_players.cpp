#include "tests/entities/stand_in_players.h"

namespace {

// The hooks are plain functions without a context argument, so GetPlayer finds the current set
// through this pointer.
StandInPlayers* g_pPlayers = nullptr;

// Such a CPlayer pointer is really a StandInPlayer, so only code that goes through these hooks may
// use it.
StandInPlayer* AsStandIn(CPlayer* player) {
    return reinterpret_cast<StandInPlayer*>(player);
}

CPlayer* GetPlayer(CPlayerPool*, uint32_t id) {
    // The range check must come before the cast: 256 would otherwise become slot 0.
    return id < STREAM_MAX_PLAYERS && g_pPlayers != nullptr
               ? g_pPlayers->Player(static_cast<uint8_t>(id))
               : nullptr;
}
uint8_t GetId(CPlayer* player) {
    return AsStandIn(player)->nId;
}
bool IsSpawned(CPlayer*) {
    return true;
}
uint16_t GetWorld(CPlayer* player) {
    return AsStandIn(player)->nWorld;
}
bool CanSeeWorld(CPlayer* player, int32_t world) {
    return world == 0 || world == AsStandIn(player)->nWorld;
}
CVector GetPosition(CPlayer* player) {
    return AsStandIn(player)->vPosition;
}
CVector GetStill(CPlayer*) {
    return CVector();
}
uint8_t GetNoTarget(CPlayer*) {
    return 255;
}
uint16_t GetVehicleId(CPlayer* player) {
    return AsStandIn(player)->nVehicleId;
}
// Players streaming to players are the players' own business.
void SendNothing(CPlayer*, CPlayer*) {}
void LeaveNothing(CPlayer*) {}

// Entries match the fields by position. GetWorld and GetVehicleId share a signature, so swapping
// them would still compile.
const StreamPlayerHooks kStandInHooks = {
    nullptr,   &GetPlayer,   &GetId,        &IsSpawned,   &GetWorld,    &CanSeeWorld,  &GetPosition,
    &GetStill, &GetNoTarget, &GetVehicleId, &SendNothing, &SendNothing, &LeaveNothing,
};

void CountSpeedSample(CPlayer* player, CVector) {
    AsStandIn(player)->nSpeedSamples++;
}
bool IsStandingOn(CPlayer* player, uint16_t vehicleId) {
    return AsStandIn(player)->nStandingOn == vehicleId;
}
void EjectNobody(CPlayer*) {}
bool NoBudget(CPlayer*, int32_t) {
    return true;
}

const VehiclePlayerHooks kStandInVehicleHooks = {&CountSpeedSample, &IsStandingOn, &EjectNobody,
                                                 &NoBudget};

}  // namespace

const VehiclePlayerHooks* StandInPlayers::VehicleHooks() {
    return &kStandInVehicleHooks;
}

StandInPlayers::StandInPlayers(CStreamer* pStreamer) : m_pStreamer(pStreamer) {
    g_pPlayers = this;
    m_pStreamer->SetPlayerHooks(&kStandInHooks);
}

StandInPlayers::~StandInPlayers() {
    // A set created later may own the pointer by now and must keep it.
    if (g_pPlayers == this) {
        g_pPlayers = nullptr;
    }
}

StandInPlayer* StandInPlayers::Add(uint8_t id, float x, float y, uint16_t world) {
    m_apPlayers[id] = std::make_unique<StandInPlayer>();
    StandInPlayer* player = m_apPlayers[id].get();
    player->nId = id;
    player->nWorld = world;
    player->vPosition = CVector(x, y, 0.0f);
    // The grid gets the address of the link inside the record; the heap allocation keeps that
    // address fixed.
    m_pStreamer->GetPlayerGrid()->Insert(player, &player->link, x, y);
    return player;
}

// The slot must have been filled by Add, as the pointer is used unchecked.
void StandInPlayers::Move(uint8_t id, float x, float y) {
    StandInPlayer* player = m_apPlayers[id].get();
    player->vPosition = CVector(x, y, 0.0f);
    m_pStreamer->GetPlayerGrid()->Move(player, &player->link, x, y);
}

CPlayer* StandInPlayers::Player(uint8_t id) const {
    return reinterpret_cast<CPlayer*>(m_apPlayers[id].get());
}
