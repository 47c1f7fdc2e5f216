// A marked place in the world, a centre, a radius and a colour, that
// players see when they come near and that reports to the plugins when a
// player enters or leaves it: the shared body of checkpoints and spheres,
// which differ only in their alpha byte, their messages and their events
// (given by TTraits). Either may belong to one player, who is then the only
// one it is shown to. The owner is held by its key and looked up when
// needed, so an owner who left is nobody's: the place is shown to nobody
// and has no owner to report.
#pragma once

#include <cstdint>

#include "server/core/vector.h"
#include "server/refcounter/entity_pool.h"
#include "server/refcounter/ref_counter.h"
#include "server/streaming/sector_grid.h"

class CPlayer;
namespace RakNet {
class BitStream;
}

struct PlaceColour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

constexpr int32_t MAX_PLACE_MARKERS = 2000;

template <class TSelf, class TTraits>
class CPlaceMarker : public IRefCounter {
public:
    typedef CEntityPool<TSelf, MAX_PLACE_MARKERS, 0, TTraits::kKind> Pool;

    uint16_t GetId() const { return m_nId; }
    uint16_t GetWorld() const { return m_nWorld; }
    const CVector* GetPosition() const { return &m_vPosition; }
    float GetRadius() const { return m_fRadius; }
    const PlaceColour& GetColour() const { return m_Colour; }
    // The owner while it is still on the server; null for none.
    CPlayer* GetOwner() const;
    // True when the place has no owner or player owns it.
    bool IsOpenTo(const CPlayer* player) const;
    SectorLink* GetGridLink() { return &m_GridLink; }
    PoolListLink<TSelf>* GetPoolLink() { return &m_PoolLink; }

    void SetColour(const PlaceColour& colour);
    void SetPosition(float x, float y, float z);
    void SetRadius(float radius);
    void SetWorld(uint16_t world);

    // A client's report that its player entered (or left) the place: raises
    // the event when the player can see the place and the distance agrees,
    // a player on the surface counting as inside. Answers false when the
    // report was refused or the player is gone or marked afterwards.
    bool CheckEnterExit(CPlayer* player, bool entered);

    void SendCreate(CPlayer* player);
    void SendDestroy(CPlayer* player);
    void SendPosition(CPlayer* player);
    void SendRadius(CPlayer* player);
    void SendColour(CPlayer* player);

protected:
    CPlaceMarker(Pool& pool, int32_t id, CPlayer* owner, int32_t world, float x, float y, float z,
                 const PlaceColour& colour, float radius);
    ~CPlaceMarker() override;

private:
    TSelf* Self() { return static_cast<TSelf*>(this); }
    void WriteCreate(RakNet::BitStream* bs) const;
    void WritePosition(RakNet::BitStream* bs) const;
    void WriteRadius(RakNet::BitStream* bs) const;
    void WriteColour(RakNet::BitStream* bs) const;
    void SendToViewers(RakNet::BitStream* bs, int id);

    Pool* m_pPool;
    CSectorGrid* m_pGrid = nullptr;
    SectorLink m_GridLink;
    PoolListLink<TSelf> m_PoolLink;
    uint16_t m_nId;
    uint16_t m_nWorld;
    CVector m_vPosition;
    float m_fRadius;
    PlaceColour m_Colour;
    bool m_bHasOwner;
    uint32_t m_nOwnerKey;
};
