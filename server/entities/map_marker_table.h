// Map markers: up to 100 icons on the players' maps, each shown to every
// player whose worlds include the marker's world, sent at once when created
// or removed and to each player whose worlds change.
#pragma once

#include <cstdint>

#include "base/vector.h"
#include "server/entities/display_record_slots.h"

constexpr uint32_t kMapMarkerCount = 100;

struct MapMarker {
    // Compared whole with the player's worlds: 0 is seen in every world,
    // and one above 65535 by nobody.
    uint32_t nWorld = 0;
    CVector vPosition;     // stored unclamped
    uint32_t nScale = 0;   // sent as its low byte
    uint32_t nColour = 0;  // sent whole
    uint32_t nIcon = 0;    // sent as its low byte
};

// Message 223: u8 index; the position as one reversed block; u8 scale;
// u32 colour; u8 icon.
void WriteMapMarkerCreate(COutgoingMessage* out, uint32_t index, const MapMarker& marker);
// Message 224: u8 index.
void WriteMapMarkerDelete(COutgoingMessage* out, uint32_t index);

class CMapMarkerTable {
public:
    explicit CMapMarkerTable(const DisplayHooks* pHooks) : m_Slots(pHooks, POOL_KIND_MAP_MARKER) {}

    // index -1 takes the lowest free index. A marker already at the index is
    // destroyed first. Sent to every player that can see the world, then
    // reported (7, index, 0). Answers the index, or -1 for an index outside
    // -1 to 99 or a full table.
    int32_t Create(int32_t index, int32_t world, float x, float y, float z, int32_t scale,
                   uint32_t colour, int32_t icon);
    // 224 to the players that see it, then (7, index, 1), then unset.
    void Destroy(uint32_t index);
    MapMarker* Get(uint32_t index) { return m_Slots.Get(index); }

    void SendTo(uint32_t index, const MapMarker* pMarker, CPlayer* pPlayer);
    void SendToWorld(uint32_t index, const MapMarker* pMarker);
    void SendRemoveTo(uint8_t index, CPlayer* pPlayer);
    void SendRemoveToWorld(uint32_t index, const MapMarker* pMarker);
    // 223, or 224, for every marker the player can see, in index order: a
    // joiner gets SendAllTo; a change of its worlds is wrapped in
    // RemoveAllFrom before and SendAllTo after.
    void SendAllTo(CPlayer* pPlayer);
    void RemoveAllFrom(CPlayer* pPlayer);

private:
    bool CanSee(CPlayer* pPlayer, const MapMarker* pMarker) const;

    CDisplayRecordSlots<MapMarker, kMapMarkerCount> m_Slots;
};
