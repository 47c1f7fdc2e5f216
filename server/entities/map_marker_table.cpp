/*
 * Keeps the map markers in numbered slots and tells players of them as they come and go. The slot
 * container drives creation and removal and calls back into this class to send the messages. Who
 * receives one is decided by CanSee, which asks the server's hook about the marker's world;
 * nothing is remembered about who was sent what.
 */
#include "server/entities/map_marker_table.h"

#include "server/net/wire.h"

void WriteMapMarkerCreate(COutgoingMessage* out, uint32_t index, const MapMarker& marker) {
    out->Write(static_cast<uint8_t>(index));
    WriteBlock(out->Stream(), marker.vPosition);
    // Only the low byte travels: a scale of 300 would arrive as 44.
    out->Write(static_cast<uint8_t>(marker.nScale));
    out->Write(marker.nColour);
    out->Write(static_cast<uint8_t>(marker.nIcon));
}

void WriteMapMarkerDelete(COutgoingMessage* out, uint32_t index) {
    out->Write(static_cast<uint8_t>(index));
}

int32_t CMapMarkerTable::Create(int32_t index, int32_t world, float x, float y, float z,
                                int32_t scale, uint32_t colour, int32_t icon) {
    MapMarker marker;
    marker.nWorld = static_cast<uint32_t>(world);
    marker.vPosition = CVector(x, y, z);
    marker.nScale = static_cast<uint32_t>(scale);
    marker.nColour = colour;
    marker.nIcon = static_cast<uint32_t>(icon);
    // Each callback is given its own marker, so the removal follows the old marker's world and the
    // creation the new one's. If index 5 held a marker in world 1 and gets one in world 2, players
    // who see world 1 are sent the delete and players who see world 2 the create.
    return m_Slots.Create(
        index, std::move(marker),
        [this](uint32_t at, const MapMarker* pOld) { SendRemoveToWorld(at, pOld); },
        [this](uint32_t at, const MapMarker* pNew) { SendToWorld(at, pNew); });
}

void CMapMarkerTable::Destroy(uint32_t index) {
    m_Slots.Destroy(index,
                    [this](uint32_t at, const MapMarker* pOld) { SendRemoveToWorld(at, pOld); });
}

bool CMapMarkerTable::CanSee(CPlayer* pPlayer, const MapMarker* pMarker) const {
    return m_Slots.Hooks()->pfnCanSeeWorld(pPlayer, static_cast<int32_t>(pMarker->nWorld));
}

// Does not ask CanSee itself; SendToWorld and SendAllTo do so before calling.
void CMapMarkerTable::SendTo(uint32_t index, const MapMarker* pMarker, CPlayer* pPlayer) {
    SendDisplayMessage(m_Slots.Hooks(), pPlayer, ServerMessage::MapMarkerCreate,
                       [&](COutgoingMessage* out) { WriteMapMarkerCreate(out, index, *pMarker); });
}

void CMapMarkerTable::SendToWorld(uint32_t index, const MapMarker* pMarker) {
    ForEachDisplayPlayer(m_Slots.Hooks(), [&](CPlayer* pPlayer) {
        if (CanSee(pPlayer, pMarker)) {
            SendTo(index, pMarker, pPlayer);
        }
    });
}

void CMapMarkerTable::SendRemoveTo(uint8_t index, CPlayer* pPlayer) {
    SendDisplayMessage(m_Slots.Hooks(), pPlayer, ServerMessage::MapMarkerDelete,
                       [&](COutgoingMessage* out) { WriteMapMarkerDelete(out, index); });
}

void CMapMarkerTable::SendRemoveToWorld(uint32_t index, const MapMarker* pMarker) {
    ForEachDisplayPlayer(m_Slots.Hooks(), [&](CPlayer* pPlayer) {
        if (CanSee(pPlayer, pMarker)) {
            SendRemoveTo(static_cast<uint8_t>(index), pPlayer);
        }
    });
}

void CMapMarkerTable::SendAllTo(CPlayer* pPlayer) {
    if (pPlayer == nullptr) {
        return;
    }
    m_Slots.ForEach([&](uint32_t index, const MapMarker* pMarker) {
        if (CanSee(pPlayer, pMarker)) {
            SendTo(index, pMarker, pPlayer);
        }
    });
}

// Has to run while the player still has its old worlds, because CanSee is asked afresh. Called
// after a change from world 1 to world 2, it would pass over the markers of world 1 and leave them
// on the player's map.
void CMapMarkerTable::RemoveAllFrom(CPlayer* pPlayer) {
    if (pPlayer == nullptr) {
        return;
    }
    m_Slots.ForEach([&](uint32_t index, const MapMarker* pMarker) {
        if (CanSee(pPlayer, pMarker)) {
            SendRemoveTo(static_cast<uint8_t>(index), pPlayer);
        }
    });
}
