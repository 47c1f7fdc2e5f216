// A marked place in the world, a centre, a radius and a colour, that
// players see when they come near and whose entering and leaving a player's
// client reports (the players' handlers raise the events): the shared body
// of checkpoints and spheres, which differ only in their alpha byte and
// their messages (given by TTraits). Either may belong to one player, who is then the only
// one it is shown to. The owner is held by its key and looked up when
// needed, so an owner who left is nobody's: the place is shown to nobody
// and has no owner to report.
#pragma once

#include <cstdint>

#include "base/vector.h"
#include "server/entities/entity_pool_state.h"
#include "server/net/server_messages.h"
#include "server/refcounter/entity_pool.h"
#include "server/refcounter/ref_counter.h"
#include "server/streaming/distance.h"
#include "server/streaming/sector_grid.h"

class COutgoingMessage;
class CStreamer;

struct PlaceColour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
};

constexpr int32_t MAX_PLACE_MARKERS = 2000;
// The owner key of a place shown to every player; no player has key 0.
constexpr uint32_t NO_OWNER_KEY = 0;

template <class TSelf, class TTraits>
class CPlaceMarker : public IRefCounter {
public:
    using Pool = CEntityPool<TSelf, MAX_PLACE_MARKERS, 0, TTraits::kKind, EntityPoolState>;

    uint16_t GetId() const { return m_nId; }
    uint16_t GetWorld() const { return m_nWorld; }
    const CVector* GetPosition() const { return &m_vPosition; }
    float GetRadius() const { return m_fRadius; }
    const PlaceColour& GetColour() const { return m_Colour; }
    // The owner's player id while it is still on the server; -1 for none.
    int32_t GetOwnerId() const;
    // True when the place has no owner or the player with that id owns it.
    bool IsOpenTo(uint32_t playerId) const;
    CStreamer* GetStreamer() const { return m_PoolEntry.GetPool()->State().pStreamer; }
    SectorLink* GetGridLink() { return &m_GridLink; }
    PoolListLink<TSelf>* GetPoolLink() { return m_PoolEntry.GetLink(); }

    void SetColour(const PlaceColour& colour);
    void SetPosition(float x, float y, float z);
    void SetRadius(float radius);
    void SetWorld(uint16_t world);

    // Whether the point is inside the place, a point on its surface
    // counting as inside.
    bool Contains(const CVector* point) const {
        return !(GetDistance(&m_vPosition, point) > m_fRadius);
    }

    // The messages to the player with that id.
    void SendCreate(int32_t playerId);
    void SendDestroy(int32_t playerId);
    void SendPosition(int32_t playerId);
    void SendRadius(int32_t playerId);
    void SendColour(int32_t playerId);

protected:
    // The kind's constructor passes itself, then runs Enter in its body and
    // Leave in its destructor's, so that the grid, the streamer and the
    // plugins only ever meet a whole checkpoint or sphere.
    CPlaceMarker(TSelf* self, Pool& pool, int32_t id, uint32_t ownerKey, int32_t world, float x,
                 float y, float z, const PlaceColour& colour, float radius);
    ~CPlaceMarker() override = default;
    // Into the grid cell of the clamped position; players in range are sent it.
    void Enter();
    // Streamed out for its viewers, then the pool's half of the destruction
    // with the grid cell left between the deletion event and the unlink.
    void Leave();

private:
    // The position and the radius share one message, told apart by length.
    enum class Message { Create, Destroy, Position, Radius, Colour };

    TSelf* Self() { return static_cast<TSelf*>(this); }
    static ServerMessage IdOf(Message what);
    void WritePayload(Message what, COutgoingMessage* message) const;
    void WriteColourBytes(COutgoingMessage* message) const;
    void SendMessageTo(int32_t playerId, Message what);
    void SendMessageToViewers(Message what);

    CPoolEntry<TSelf, Pool> m_PoolEntry;
    CSectorGrid* m_pGrid = nullptr;
    SectorLink m_GridLink;
    uint16_t m_nId;
    uint16_t m_nWorld;
    CVector m_vPosition;
    float m_fRadius;
    PlaceColour m_Colour;
    uint32_t m_nOwnerKey;
};
