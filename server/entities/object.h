// A placed model that plugins create and move. A move or a turn is kept as
// its start, its target and its time span; viewers are told once, and the
// current position or rotation is worked out whenever it is read.
#pragma once

#include <cstdint>

#include "base/quaternion.h"
#include "base/vector.h"
#include "server/entities/entity_pool_state.h"
#include "server/entities/motion_timer.h"
#include "server/net/server_messages.h"
#include "server/plugins/event_entity.h"
#include "server/refcounter/entity_pool.h"
#include "server/refcounter/ref_counter.h"
#include "server/streaming/sector_grid.h"

class CObject;
class CPlayer;
class COutgoingMessage;
class CStreamer;

constexpr int32_t ENTITY_KIND_OBJECT = 2;
constexpr int32_t MAX_OBJECTS = 3000;

// Report flags: which events the clients report about the object.
constexpr uint8_t OBJECT_REPORT_SHOTS = 0x01;
constexpr uint8_t OBJECT_REPORT_TOUCHES = 0x02;

using CObjectPoolBase = CEntityPool<CObject, MAX_OBJECTS, 0, ENTITY_KIND_OBJECT, EntityPoolState>;

class CObjectPool : public CObjectPoolBase {
public:
    // The per-frame step of every object, newest first.
    void Process();
};

class CObject : public IRefCounter {
public:
    // Only the pool constructs objects. The creation position is kept as
    // given, outside the world box too, until the object is moved.
    CObject(CObjectPoolBase& pool, int32_t id, int32_t model, int32_t world, float x, float y,
            float z, int32_t alpha);
    ~CObject() override;

    uint16_t GetId() const { return m_nId; }
    uint16_t GetModel() const { return m_nModel; }
    uint16_t GetWorld() const { return m_nWorld; }
    uint8_t GetAlpha() const { return m_nAlpha; }
    uint8_t GetReportFlags() const { return m_nReportFlags; }
    SectorLink* GetGridLink() { return &m_GridLink; }
    PoolListLink<CObject>* GetPoolLink() { return m_PoolEntry.GetLink(); }

    // The readers advance a running move or turn to the frame's tick first.
    const CVector* GetPosition();
    const CQuaternion* GetRotation();
    void CopyRotation(CQuaternion* out);
    void GetRotationEuler(CVector* out);
    bool IsMoving() const { return m_Move.IsRunning(); }
    bool IsRotating() const { return m_Rotate.IsRunning(); }

    void SetPosition(float x, float y, float z);
    void MoveTo(float x, float y, float z, int32_t ms);
    void MoveBy(float dx, float dy, float dz, int32_t ms);
    // The rotation is kept as given, not normalised.
    void SetRotation(float x, float y, float z, float w);
    void RotateTo(float x, float y, float z, float w, int32_t ms);
    void RotateBy(float x, float y, float z, float w, int32_t ms);
    void RotateToEuler(float x, float y, float z, int32_t ms);
    void RotateByEuler(float x, float y, float z, int32_t ms);
    // The fade time goes to the viewers only.
    void SetAlpha(uint8_t alpha, int32_t ms);
    void SetReportFlags(uint8_t flags);
    void SetWorld(uint16_t world);

    // A client's report of a shot at the object or a touch of it counts
    // only while the object is not marked and is streamed in for the
    // reporting player.
    bool IsReportable(uint32_t playerId) const;

    // Per frame: keeps a moving object's grid cell current at least every
    // 300 ms and closes a move or a turn in the frame in which it ends.
    void Process();

    // The messages to the player with that id.
    void SendCreate(int32_t playerId);
    void SendDestroy(int32_t playerId);
    void SendAlpha(int32_t playerId, int32_t ms);
    void SendReportFlags(int32_t playerId);
    void SendRotate(int32_t playerId);
    void SendMove(int32_t playerId);
    void SendRotation(int32_t playerId);
    void SendPosition(int32_t playerId);

    CStreamer* GetStreamer() const { return m_PoolEntry.GetPool()->State().pStreamer; }

private:
    void AdvanceMove();
    void AdvanceRotation();
    // Starts the move from the current position to m_vMoveTarget.
    void StartMove(int32_t ms);
    void StartRotation(int32_t ms);
    uint32_t Now() const;
    // The payload of the object's message id; fadeMs only for the alpha.
    void WritePayload(COutgoingMessage* message, int32_t fadeMs);
    void WriteCreate(COutgoingMessage* message);
    void WriteMove(COutgoingMessage* message) const;
    void WriteRotate(COutgoingMessage* message) const;
    // The message with that id to one player, or to every viewer.
    void SendMessageTo(int32_t playerId, ServerMessage id, int32_t fadeMs = 0);
    void SendMessageToViewers(ServerMessage id, int32_t fadeMs = 0);

    CPoolEntry<CObject, CObjectPoolBase> m_PoolEntry;
    uint16_t m_nId;
    uint16_t m_nWorld;
    uint16_t m_nModel;
    uint8_t m_nAlpha;
    uint8_t m_nReportFlags = 0;
    CSectorGrid* m_pGrid = nullptr;
    SectorLink m_GridLink;
    CVector m_vPosition;
    CQuaternion m_qRotation;
    CMotionTimer m_Move;
    CVector m_vMoveStart;
    CVector m_vMoveTarget;
    CMotionTimer m_Rotate;
    CQuaternion m_qRotateFrom;
    CQuaternion m_qRotateTo;
};

// The object as a plugin event names it.
inline EventEntity EventOf(CObject* object) {
    return {object, object->GetId()};
}
