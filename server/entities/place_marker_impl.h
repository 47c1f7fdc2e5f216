// Definitions of CPlaceMarker, included by the sources of its two kinds.
#pragma once

#include "base/position_clamp.h"
#include "server/entities/entity_viewers.h"
#include "server/entities/place_marker.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/streaming/streamer.h"

template <class TSelf, class TTraits>
CPlaceMarker<TSelf, TTraits>::CPlaceMarker(TSelf* self, Pool& pool, int32_t id, uint32_t ownerKey,
                                           int32_t world, float x, float y, float z,
                                           const PlaceColour& colour, float radius)
    : m_PoolEntry(pool, self, id),
      m_nId(static_cast<uint16_t>(id)),
      m_nWorld(static_cast<uint16_t>(world)),
      m_vPosition(x, y, z),
      m_fRadius(radius),
      m_Colour(colour),
      m_nOwnerKey(ownerKey) {
    m_pGrid = GetStreamer()->template Kind<TSelf>().GetGrid();
    ClampPosition(&m_vPosition);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::Enter() {
    m_pGrid->Insert(Self(), &m_GridLink, m_vPosition.x, m_vPosition.y);
    GetStreamer()->template Kind<TSelf>().Update(Self());
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::Leave() {
    GetStreamer()->template Kind<TSelf>().StreamOutForAll(Self());
    m_PoolEntry.Leave([this] { m_pGrid->Remove(&m_GridLink); });
}

template <class TSelf, class TTraits>
int32_t CPlaceMarker<TSelf, TTraits>::GetOwnerId() const {
    const EntityServerHooks* pHooks = m_PoolEntry.GetPool()->State().pHooks;
    uint32_t nSlot = m_nOwnerKey & 0xFF;
    if (m_nOwnerKey == NO_OWNER_KEY || pHooks == nullptr ||
        pHooks->pfnGetPlayerKey(pHooks->pServer, nSlot) != m_nOwnerKey) {
        return -1;
    }
    return static_cast<int32_t>(nSlot);
}

// An owner who left gives -1, which equals no slot from 0 to 255, so the place closes to everyone
// instead of opening.
template <class TSelf, class TTraits>
bool CPlaceMarker<TSelf, TTraits>::IsOpenTo(uint32_t playerId) const {
    return m_nOwnerKey == NO_OWNER_KEY || GetOwnerId() == static_cast<int32_t>(playerId);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SetColour(const PlaceColour& colour) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_Colour = colour;
    SendMessageToViewers(Message::Colour);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SetPosition(float x, float y, float z) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vPosition = CVector(x, y, z);
    ClampPosition(&m_vPosition);
    m_pGrid->Move(Self(), &m_GridLink, m_vPosition.x, m_vPosition.y);
    GetStreamer()->template Kind<TSelf>().Update(Self());
    SendMessageToViewers(Message::Position);
}

// The grid cell depends on the centre alone, so neither grid nor streamer is touched. No enter or
// leave event is raised here; CheckEnterExit uses the new radius at the next report.
template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SetRadius(float radius) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_fRadius = radius;
    SendMessageToViewers(Message::Radius);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SetWorld(uint16_t world) {
    if (IsMarkedForDeletion() || world == m_nWorld) {
        return;
    }
    m_nWorld = world;
    GetStreamer()->template Kind<TSelf>().Update(Self());
}

template <class TSelf, class TTraits>
ServerMessage CPlaceMarker<TSelf, TTraits>::IdOf(Message what) {
    switch (what) {
        case Message::Create:
            return TTraits::kCreateMessage;
        case Message::Destroy:
            return TTraits::kDestroyMessage;
        case Message::Colour:
            return TTraits::kColourMessage;
        // Position and Radius land here. A new Message value without its own case would also go
        // out as an update.
        default:
            return TTraits::kUpdateMessage;
    }
}

// The id leads every payload. Position adds three floats and Radius one, and that difference is
// all that separates them under their common message id, so neither can grow to the other's
// length.
template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::WritePayload(Message what, COutgoingMessage* message) const {
    message->Write(m_nId);
    switch (what) {
        case Message::Create:
            WriteBlock(message->Stream(), m_vPosition);
            WriteColourBytes(message);
            message->Write(m_fRadius);
            return;
        case Message::Position:
            message->Write(m_vPosition.x);
            message->Write(m_vPosition.y);
            message->Write(m_vPosition.z);
            return;
        case Message::Radius:
            message->Write(m_fRadius);
            return;
        case Message::Colour:
            WriteColourBytes(message);
            return;
        case Message::Destroy:
            return;
    }
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::WriteColourBytes(COutgoingMessage* message) const {
    message->Write(m_Colour.r);
    message->Write(m_Colour.g);
    message->Write(m_Colour.b);
    // A kind without alpha sends three bytes, so in a create message its radius starts one byte
    // earlier.
    if (TTraits::kHasAlpha) {
        message->Write(m_Colour.a);
    }
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendMessageTo(int32_t playerId, Message what) {
    CNetwork* network = m_PoolEntry.GetPool()->State().pNetwork;
    if (network == nullptr) {
        return;
    }
    COutgoingMessage message(IdOf(what));
    WritePayload(what, &message);
    network->SendToPlayer(playerId, message);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendMessageToViewers(Message what) {
    CNetwork* network = m_PoolEntry.GetPool()->State().pNetwork;
    if (network == nullptr) {
        return;
    }
    COutgoingMessage message(IdOf(what));
    WritePayload(what, &message);
    network->SendToViewers(message, &ForEachViewerOf<TSelf>, Self());
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendCreate(int32_t playerId) {
    if (!IsMarkedForDeletion()) {
        SendMessageTo(playerId, Message::Create);
    }
}

// Leaves out SendCreate's mark test, since viewers must still be told when a marked place goes.
template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendDestroy(int32_t playerId) {
    SendMessageTo(playerId, Message::Destroy);
}

// Sends the stored, clamped position without changing it; like SendRadius and SendColour, it does
// not test here whether the player has the place streamed in.
template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendPosition(int32_t playerId) {
    SendMessageTo(playerId, Message::Position);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendRadius(int32_t playerId) {
    SendMessageTo(playerId, Message::Radius);
}

template <class TSelf, class TTraits>
void CPlaceMarker<TSelf, TTraits>::SendColour(int32_t playerId) {
    SendMessageTo(playerId, Message::Colour);
}
