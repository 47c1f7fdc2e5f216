// Definitions of CPlaceMarker, included by the sources of its two kinds.
#pragma once

#include "server/core/position_clamp.h"
#include "server/core/server.h"
#include "server/entities/entity_messages.h"
#include "server/entities/place_marker.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/streaming/distance.h"
#include "server/streaming/streamer.h"
#include "transport/bit_stream.h"

template <class TSelf, class TTraits>
CPlaceMarker<TSelf, TTraits>::CPlaceMarker(Pool& pool, int32_t id, CPlayer* owner, int32_t world,
                                           float x, float y, float z, const PlaceColour& colour,
                                           float radius)
    : m_pPool(&pool),
      m_nId(static_cast<uint16_t>(id)),
      m_nWorld(static_cast<uint16_t>(world)),
      m_vPosition(x, y, z),
      m_fRadius(radius),
      m_Colour(colour),
      m_bHasOwner(owner != nullptr),
      m_nOwnerKey(owner != nullptr ? owner->GetKey() : 0) {
    pool.Link(Self(), &m_PoolLink);
    CStreamer* pStreamer = g_pServer->GetStreamer();
    m_pGrid = TTraits::Grid(pStreamer);
    ClampPosition(&m_vPosition);
    m_pGrid->Insert(Self(), &m_GridLink, m_vPosition.x, m_vPosition.y);
    TTraits::Update(pStreamer, Self());
}

template <class TSelf, class TTraits>
CPlaceMarker<TSelf, TTraits>::~CPlaceMarker() {
    TTraits::StreamOut(g_pServer->GetStreamer(), Self());
    m_pPool->NotifyDeleted(m_nId);
    m_pGrid->Remove(&m_GridLink);
    m_pPool->Unlink(&m_PoolLink);
    m_pPool->Remove(m_nId);
}

template <class TSelf, class TTraits>
CPlayer* CPlaceMarker<TSelf, TTraits>::GetOwner() const {
    CPlayerPool* pPlayers = g_pServer != nullptr ? g_pServer->GetPlayerPool() : nullptr;
    if (!m_bHasOwner || pPlayers == nullptr) {
        return nullptr;
    }
    CPlayer* pPlayer = pPlayers->Get(static_cast<int32_t>(m_nOwnerKey & 0xFF));
    return pPlayer != nullptr && pPlayer->GetKey() == m_nOwnerKey ? pPlayer : nullptr;
}

template <class TSelf, class TTraits>
bool CPlaceMarker<TSelf, TTraits>::IsOpenTo(const CPlayer* player) const {
    return !m_bHasOwner || (player != nullptr && player->GetKey() == m_nOwnerKey);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SetColour(const PlaceColour& colour) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_Colour = colour;
    RakNet::BitStream bs;
    WriteColour(&bs);
    SendToViewers(&bs, TTraits::kColourMessage);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SetPosition(float x, float y, float z) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vPosition = CVector(x, y, z);
    ClampPosition(&m_vPosition);
    m_pGrid->Move(Self(), &m_GridLink, m_vPosition.x, m_vPosition.y);
    TTraits::Update(g_pServer->GetStreamer(), Self());
    RakNet::BitStream bs;
    WritePosition(&bs);
    SendToViewers(&bs, TTraits::kUpdateMessage);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SetRadius(float radius) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_fRadius = radius;
    RakNet::BitStream bs;
    WriteRadius(&bs);
    SendToViewers(&bs, TTraits::kUpdateMessage);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SetWorld(uint16_t world) {
    if (IsMarkedForDeletion() || world == m_nWorld) {
        return;
    }
    m_nWorld = world;
    TTraits::Update(g_pServer->GetStreamer(), Self());
}

template <class TSelf, class TTraits>
bool CPlaceMarker<TSelf, TTraits>::CheckEnterExit(CPlayer* player, bool entered) {
    // A player may report only a place it can see: another player's own
    // place, or one in a world the player does not see, is not its to enter.
    if (IsMarkedForDeletion() || player == nullptr || !player->CanSeeWorld(m_nWorld) ||
        !IsOpenTo(player)) {
        return false;
    }
    float fDistance = GetDistance(&m_vPosition, player->GetPosition());
    bool bInside = !(fDistance > m_fRadius);
    if (entered != bInside) {
        return false;
    }
    player->Lock();
    TTraits::RaiseEvent(Self(), player, entered);
    if (player->Release()) {
        return false;
    }
    return !player->IsMarkedForDeletion();
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::WriteCreate(RakNet::BitStream* bs) const {
    CNetwork::WriteMessageId(bs, TTraits::kCreateMessage);
    bs->Write(m_nId);
    WriteBlock(bs, m_vPosition);
    bs->Write(m_Colour.r);
    bs->Write(m_Colour.g);
    bs->Write(m_Colour.b);
    if (TTraits::kHasAlpha) {
        bs->Write(m_Colour.a);
    }
    bs->Write(m_fRadius);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::WritePosition(RakNet::BitStream* bs) const {
    CNetwork::WriteMessageId(bs, TTraits::kUpdateMessage);
    bs->Write(m_nId);
    bs->Write(m_vPosition.x);
    bs->Write(m_vPosition.y);
    bs->Write(m_vPosition.z);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::WriteRadius(RakNet::BitStream* bs) const {
    CNetwork::WriteMessageId(bs, TTraits::kUpdateMessage);
    bs->Write(m_nId);
    bs->Write(m_fRadius);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::WriteColour(RakNet::BitStream* bs) const {
    CNetwork::WriteMessageId(bs, TTraits::kColourMessage);
    bs->Write(m_nId);
    bs->Write(m_Colour.r);
    bs->Write(m_Colour.g);
    bs->Write(m_Colour.b);
    if (TTraits::kHasAlpha) {
        bs->Write(m_Colour.a);
    }
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendToViewers(RakNet::BitStream* bs, int id) {
    ViewerMessage message = {bs, id};
    TTraits::ForEachViewer(g_pServer->GetStreamer(), Self(), &SendViewerMessage<TSelf>, &message);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendCreate(CPlayer* player) {
    if (IsMarkedForDeletion()) {
        return;
    }
    RakNet::BitStream bs;
    WriteCreate(&bs);
    SendEntityMessage(player, &bs, TTraits::kCreateMessage);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendDestroy(CPlayer* player) {
    RakNet::BitStream bs;
    CNetwork::WriteMessageId(&bs, TTraits::kDestroyMessage);
    bs.Write(m_nId);
    SendEntityMessage(player, &bs, TTraits::kDestroyMessage);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendPosition(CPlayer* player) {
    RakNet::BitStream bs;
    WritePosition(&bs);
    SendEntityMessage(player, &bs, TTraits::kUpdateMessage);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendRadius(CPlayer* player) {
    RakNet::BitStream bs;
    WriteRadius(&bs);
    SendEntityMessage(player, &bs, TTraits::kUpdateMessage);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendColour(CPlayer* player) {
    RakNet::BitStream bs;
    WriteColour(&bs);
    SendEntityMessage(player, &bs, TTraits::kColourMessage);
}
