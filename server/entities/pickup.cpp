#include "server/entities/pickup.h"

#include "base/position_clamp.h"
#include "server/entities/entity_viewers.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"

namespace {

constexpr uint8_t kShown = 255;
constexpr uint8_t kHidden = 0;

}  // namespace

void CPickupPool::Process() {
    ForEachNewestFirst([](CPickup* pPickup) { pPickup->Process(); });
}

// The constructor and Refresh both draw from this count, so it runs on across the pickups that use
// the slot in turn.
uint32_t CPickupPool::NextGeneration(uint32_t slot) {
    if (slot >= static_cast<uint32_t>(MAX_PICKUPS)) {
        return 0;
    }
    return ++State().generations.anGeneration[slot];
}

CPickup::CPickup(CPickupPoolBase& pool, int32_t id, int32_t model, int32_t world, int32_t quantity,
                 float x, float y, float z, int32_t alpha, bool automatic)
    : m_PoolEntry(pool, this, id),
      m_nWorld(static_cast<uint16_t>(world)),
      m_nId(static_cast<uint32_t>(id)),
      m_nModel(model),
      m_nQuantity(quantity),
      m_vPosition(x, y, z),
      m_nAlpha(static_cast<uint8_t>(alpha)),
      m_nAutomatic(automatic ? 1 : 0) {
    // The pool that creates pickups is always the pickup pool.
    m_nKey = Pool()->NextGeneration(m_nId) << kPickupSlotBits | m_nId;
    ClampPosition(&m_vPosition);
    m_pGrid = GetStreamer()->Kind<CPickup>().GetGrid();
    m_pGrid->Insert(this, &m_GridLink, m_vPosition.x, m_vPosition.y);
    GetStreamer()->Kind<CPickup>().Update(this);
}

// A pickup leaves its grid cell first, so that no search finds it while its
// viewers are told it is gone.
CPickup::~CPickup() {
    m_pGrid->Remove(&m_GridLink);
    GetStreamer()->Kind<CPickup>().StreamOutForAll(this);
    m_PoolEntry.Leave();
}

uint32_t CPickup::Now() const {
    const EntityServerHooks* pHooks = m_PoolEntry.GetPool()->State().pHooks;
    return pHooks != nullptr ? pHooks->pfnGetTickTime(pHooks->pServer) : 0;
}

void CPickup::SetAlpha(uint8_t alpha) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nAlpha = alpha;
    COutgoingMessage message(ServerMessage::PickupAlpha);
    WriteAlpha(&message);
    SendToViewers(message);
}

void CPickup::SetAutomatic(uint8_t automatic) {
    if (!IsMarkedForDeletion()) {
        m_nAutomatic = automatic;
    }
}

// Zero clears the flag, so later collections leave the pickup shown. During a wait already
// running, Process then ends it once more than 0 ms have passed.
void CPickup::SetRespawnTime(uint32_t ms) {
    if (!IsMarkedForDeletion()) {
        m_nRespawnTime = ms;
        m_bRespawnSet = ms != 0 ? 1 : 0;
    }
}

void CPickup::SetPosition(float x, float y, float z) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vPosition = CVector(x, y, z);
    ClampPosition(&m_vPosition);
    m_pGrid->Move(this, &m_GridLink, m_vPosition.x, m_vPosition.y);
    GetStreamer()->Kind<CPickup>().Update(this);
    COutgoingMessage message(ServerMessage::PickupPosition);
    WritePosition(&message);
    SendToViewers(message);
}

void CPickup::SetWorld(uint16_t world) {
    if (IsMarkedForDeletion() || world == m_nWorld) {
        return;
    }
    m_nWorld = world;
    GetStreamer()->Kind<CPickup>().Update(this);
}

void CPickup::Refresh() {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nKey = Pool()->NextGeneration(m_nId) << kPickupSlotBits | m_nId;
    COutgoingMessage message(ServerMessage::PickupRefreshNotice);
    WriteKey(&message);
    SendToViewers(message);
}

bool CPickup::IsCollectableBy(uint32_t playerId, const CVector& position) const {
    if (IsMarkedForDeletion() || m_bWaitingToRespawn ||
        !GetStreamer()->Kind<CPickup>().IsStreamed(playerId, m_nId)) {
        return false;
    }
    return GetDistanceSquared(&m_vPosition, &position) <= kPickupReachSquared;
}

void CPickup::OnCollected() {
    if (m_bRespawnSet != 0) {
        StartRespawn();
    }
}

// PickUp calls this after OnPickupPicked, in which a plugin may have marked the pickup, hence the
// test.
void CPickup::StartRespawn() {
    if (IsMarkedForDeletion()) {
        return;
    }
    // Refresh comes before SetAlpha because the alpha message names the pickup by its new key,
    // which the viewers must have been told.
    Refresh();
    SetAlpha(kHidden);
    m_bWaitingToRespawn = true;
    m_nHiddenSince = Now();
}

void CPickup::Process() {
    if (IsMarkedForDeletion() || !m_bWaitingToRespawn) {
        return;
    }
    // Unsigned subtraction survives the tick's wrap: hidden at 4294967000 and read at 704 gives
    // 1000 ms. The test is strict, so a 1000 ms wait ends at 705 or later.
    if (Now() - m_nHiddenSince > m_nRespawnTime) {
        m_bWaitingToRespawn = false;
        SetAlpha(kShown);
    }
}

void CPickup::WriteCreate(COutgoingMessage* message) const {
    message->Write(m_nKey);
    message->Write(static_cast<uint16_t>(m_nModel));
    message->Write(m_nQuantity);
    WriteBlock(message->Stream(), m_vPosition);
    message->Write(m_nAlpha);
}

void CPickup::WriteAlpha(COutgoingMessage* message) const {
    message->Write(m_nKey);
    message->Write(m_nAlpha);
}

void CPickup::WritePosition(COutgoingMessage* message) const {
    message->Write(m_nKey);
    message->Write(m_vPosition.x);
    message->Write(m_vPosition.y);
    message->Write(m_vPosition.z);
}

void CPickup::WriteKey(COutgoingMessage* message) const {
    message->Write(m_nKey);
}

void CPickup::SendTo(int32_t playerId, const COutgoingMessage& message) {
    if (CNetwork* network = Pool()->State().pNetwork) {
        network->SendToPlayer(playerId, message);
    }
}

void CPickup::SendToViewers(const COutgoingMessage& message) {
    if (CNetwork* network = Pool()->State().pNetwork) {
        network->SendToViewers(message, &ForEachViewerOf<CPickup>, this);
    }
}

void CPickup::SendCreate(int32_t playerId) {
    if (IsMarkedForDeletion()) {
        return;
    }
    COutgoingMessage message(ServerMessage::PickupCreate);
    WriteCreate(&message);
    SendTo(playerId, message);
}

// Has no mark test, unlike SendCreate: a pickup already marked must still be taken off its
// viewers' screens.
void CPickup::SendDestroy(int32_t playerId) {
    COutgoingMessage message(ServerMessage::PickupDestroy);
    WriteKey(&message);
    SendTo(playerId, message);
}
