#include "server/entities/object.h"

#include "server/core/position_clamp.h"
#include "server/core/server.h"
#include "server/entities/entity_messages.h"
#include "server/net/network.h"
#include "server/net/wire.h"
#include "server/players/player.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"
#include "transport/bit_stream.h"

namespace {

constexpr int MSG_OBJECT_CREATE = 206;
constexpr int MSG_OBJECT_DESTROY = 207;
constexpr int MSG_OBJECT_ALPHA = 208;
constexpr int MSG_OBJECT_REPORT_FLAGS = 209;
constexpr int MSG_OBJECT_ROTATE_TO = 210;
constexpr int MSG_OBJECT_MOVE_TO = 211;
constexpr int MSG_OBJECT_ROTATION = 212;
constexpr int MSG_OBJECT_POSITION = 213;

constexpr uint8_t MOTION_MOVING = 0x01;
constexpr uint8_t MOTION_ROTATING = 0x02;

// A moving object's grid cell is brought up to date at least this often.
constexpr uint32_t MOVE_REFRESH_MS = 300;

uint32_t Now() {
    return g_pServer->GetTickTime();
}

CStreamer* Streamer() {
    return g_pServer->GetStreamer();
}

void Begin(RakNet::BitStream* bs, int id, uint16_t objectId) {
    CNetwork::WriteMessageId(bs, id);
    bs->Write(objectId);
}

}  // namespace

void CObjectPool::Process() {
    ForEachNewestFirst([](CObject* pObject) { pObject->Process(); });
}

CObject::CObject(CObjectPoolBase& pool, int32_t id, int32_t model, int32_t world, float x, float y,
                 float z, int32_t alpha)
    : m_pPool(&pool),
      m_nId(static_cast<uint16_t>(id)),
      m_nWorld(static_cast<uint16_t>(world)),
      m_nModel(static_cast<uint16_t>(model)),
      m_nAlpha(static_cast<uint8_t>(alpha)),
      m_vPosition(x, y, z) {
    pool.Link(this, &m_PoolLink);
    m_pGrid = Streamer()->GetObjectGrid();
    m_pGrid->Insert(this, &m_GridLink, x, y);
    Streamer()->UpdateObject(this);
}

CObject::~CObject() {
    Streamer()->StreamOutObject(this);
    m_pPool->NotifyDeleted(m_nId);
    m_pGrid->Remove(&m_GridLink);
    m_pPool->Unlink(&m_PoolLink);
    m_pPool->Remove(m_nId);
}

void CObject::AdvanceMove() {
    if (IsMarkedForDeletion() || !m_Move.IsRunning()) {
        return;
    }
    uint32_t now = Now();
    if (m_Move.HasEnded(now)) {
        m_vPosition = m_vMoveTarget;
        m_Move.Stop();
    } else {
        float t = m_Move.Fraction(now);
        m_vPosition = (m_vMoveTarget - m_vMoveStart) * t + m_vMoveStart;
        m_Move.Touch(now);
    }
    m_pGrid->Move(this, &m_GridLink, m_vPosition.x, m_vPosition.y);
}

void CObject::AdvanceRotation() {
    if (IsMarkedForDeletion() || !m_Rotate.IsRunning()) {
        return;
    }
    uint32_t now = Now();
    if (m_Rotate.HasEnded(now)) {
        m_qRotation = m_qRotateTo;
        m_Rotate.Stop();
    } else {
        m_qRotation.Slerp(&m_qRotateFrom, &m_qRotateTo, m_Rotate.Fraction(now));
        m_Rotate.Touch(now);
    }
}

const CVector* CObject::GetPosition() {
    AdvanceMove();
    return &m_vPosition;
}

const CQuaternion* CObject::GetRotation() {
    AdvanceRotation();
    return &m_qRotation;
}

void CObject::CopyRotation(CQuaternion* out) {
    AdvanceRotation();
    if (out != nullptr) {
        *out = m_qRotation;
    }
}

void CObject::GetRotationEuler(CVector* out) {
    AdvanceRotation();
    if (out != nullptr) {
        m_qRotation.GetEuler(out);
    }
}

void CObject::SetPosition(float x, float y, float z) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vPosition = CVector(x, y, z);
    m_Move.Stop();
    ClampPosition(&m_vPosition);
    m_pGrid->Move(this, &m_GridLink, m_vPosition.x, m_vPosition.y);
    Streamer()->UpdateObject(this);
    RakNet::BitStream bs;
    Begin(&bs, MSG_OBJECT_POSITION, m_nId);
    WriteBlock(&bs, m_vPosition);
    SendToViewers(&bs, MSG_OBJECT_POSITION);
}

void CObject::StartMove(int32_t ms) {
    m_Move.Start(Now(), ms);
    ClampPosition(&m_vMoveTarget);
    if (!m_Move.IsRunning()) {
        CVector target = m_vMoveTarget;
        SetPosition(target.x, target.y, target.z);
        return;
    }
    RakNet::BitStream bs;
    WriteMove(&bs);
    SendToViewers(&bs, MSG_OBJECT_MOVE_TO);
}

void CObject::MoveTo(float x, float y, float z, int32_t ms) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vMoveStart = *GetPosition();
    m_vMoveTarget = CVector(x, y, z);
    StartMove(ms);
}

void CObject::MoveBy(float dx, float dy, float dz, int32_t ms) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vMoveStart = *GetPosition();
    // An offset given during a move adds to that move's target.
    if (!m_Move.IsRunning()) {
        m_vMoveTarget = m_vMoveStart;
    }
    m_vMoveTarget += CVector(dx, dy, dz);
    StartMove(ms);
}

void CObject::SetRotation(float x, float y, float z, float w) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_Rotate.Stop();
    m_qRotation.Set(x, y, z, w);
    RakNet::BitStream bs;
    Begin(&bs, MSG_OBJECT_ROTATION, m_nId);
    WriteBlock(&bs, m_qRotation);
    SendToViewers(&bs, MSG_OBJECT_ROTATION);
}

void CObject::StartRotation(int32_t ms) {
    m_Rotate.Start(Now(), ms);
    if (!m_Rotate.IsRunning()) {
        CQuaternion to = m_qRotateTo;
        SetRotation(to.x, to.y, to.z, to.w);
        return;
    }
    RakNet::BitStream bs;
    WriteRotate(&bs);
    SendToViewers(&bs, MSG_OBJECT_ROTATE_TO);
}

void CObject::RotateTo(float x, float y, float z, float w, int32_t ms) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_qRotateFrom = *GetRotation();
    m_qRotateTo.Set(x, y, z, w);
    StartRotation(ms);
}

void CObject::RotateBy(float x, float y, float z, float w, int32_t ms) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_qRotateFrom = *GetRotation();
    if (!m_Rotate.IsRunning()) {
        m_qRotateTo = m_qRotateFrom;
    }
    CQuaternion by(x, y, z, w);
    m_qRotateTo.Multiply(&by);
    StartRotation(ms);
}

void CObject::RotateToEuler(float x, float y, float z, int32_t ms) {
    CQuaternion q(x, y, z);
    RotateTo(q.x, q.y, q.z, q.w, ms);
}

void CObject::RotateByEuler(float x, float y, float z, int32_t ms) {
    CQuaternion q(x, y, z);
    RotateBy(q.x, q.y, q.z, q.w, ms);
}

void CObject::SetAlpha(uint8_t alpha, int32_t ms) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nAlpha = alpha;
    RakNet::BitStream bs;
    WriteAlpha(&bs, ms);
    SendToViewers(&bs, MSG_OBJECT_ALPHA);
}

void CObject::SetReportFlags(uint8_t flags) {
    if (IsMarkedForDeletion() || flags == m_nReportFlags) {
        return;
    }
    m_nReportFlags = flags;
    RakNet::BitStream bs;
    WriteReportFlags(&bs);
    SendToViewers(&bs, MSG_OBJECT_REPORT_FLAGS);
}

void CObject::SetWorld(uint16_t world) {
    if (IsMarkedForDeletion() || world == m_nWorld) {
        return;
    }
    m_nWorld = world;
    Streamer()->UpdateObject(this);
}

bool CObject::IsStreamedFor(CPlayer* player) const {
    return player != nullptr && Streamer()->IsObjectStreamed(player->GetId(), m_nId);
}

void CObject::OnShot(CPlayer* player, int32_t weapon) {
    if (IsMarkedForDeletion() || !IsStreamedFor(player) || g_pPluginManager == nullptr) {
        return;
    }
    g_pPluginManager->OnObjectShot(this, player, weapon);
}

void CObject::OnTouched(CPlayer* player) {
    if (IsMarkedForDeletion() || !IsStreamedFor(player) || g_pPluginManager == nullptr) {
        return;
    }
    g_pPluginManager->OnObjectTouched(this, player);
}

void CObject::Process() {
    if (IsMarkedForDeletion()) {
        return;
    }
    uint32_t now = Now();
    if (m_Move.IsRunning() && (m_Move.IsStale(now, MOVE_REFRESH_MS) || m_Move.HasEnded(now))) {
        AdvanceMove();
    }
    if (m_Rotate.IsRunning() && m_Rotate.HasEnded(now)) {
        AdvanceRotation();
    }
}

void CObject::WriteCreate(RakNet::BitStream* bs) {
    AdvanceMove();
    AdvanceRotation();
    uint32_t now = Now();
    Begin(bs, MSG_OBJECT_CREATE, m_nId);
    bs->Write(m_nModel);
    bs->Write(m_nAlpha);
    WriteBlock(bs, m_vPosition);
    WriteBlock(bs, m_qRotation);
    bs->Write(m_nReportFlags);
    uint8_t motion =
        (m_Move.IsRunning() ? MOTION_MOVING : 0) | (m_Rotate.IsRunning() ? MOTION_ROTATING : 0);
    bs->Write(motion);
    if (m_Move.IsRunning()) {
        bs->Write(m_Move.Remaining(now));
        WriteBlock(bs, m_vMoveTarget);
    }
    if (m_Rotate.IsRunning()) {
        bs->Write(m_Rotate.Remaining(now));
        WriteBlock(bs, m_qRotateTo);
    }
}

void CObject::WriteAlpha(RakNet::BitStream* bs, int32_t ms) {
    Begin(bs, MSG_OBJECT_ALPHA, m_nId);
    bs->Write(m_nAlpha);
    bs->Write(static_cast<uint16_t>(ms));
}

void CObject::WriteReportFlags(RakNet::BitStream* bs) {
    Begin(bs, MSG_OBJECT_REPORT_FLAGS, m_nId);
    bs->Write(m_nReportFlags);
}

void CObject::WriteRotate(RakNet::BitStream* bs) {
    Begin(bs, MSG_OBJECT_ROTATE_TO, m_nId);
    bs->Write(m_Rotate.GetDuration16());
    WriteBlock(bs, m_qRotateFrom);
    WriteBlock(bs, m_qRotateTo);
}

void CObject::WriteMove(RakNet::BitStream* bs) {
    Begin(bs, MSG_OBJECT_MOVE_TO, m_nId);
    bs->Write(m_Move.GetDuration16());
    WriteBlock(bs, m_vMoveStart);
    WriteBlock(bs, m_vMoveTarget);
}

void CObject::SendToViewers(RakNet::BitStream* bs, int id) {
    ViewerMessage message = {bs, id};
    Streamer()->ForEachViewerOfObject(this, &SendViewerMessage<CObject>, &message);
}

void CObject::SendCreate(CPlayer* player) {
    if (IsMarkedForDeletion()) {
        return;
    }
    RakNet::BitStream bs;
    WriteCreate(&bs);
    SendEntityMessage(player, &bs, MSG_OBJECT_CREATE);
}

void CObject::SendDestroy(CPlayer* player) {
    RakNet::BitStream bs;
    Begin(&bs, MSG_OBJECT_DESTROY, m_nId);
    SendEntityMessage(player, &bs, MSG_OBJECT_DESTROY);
}

void CObject::SendAlpha(CPlayer* player, int32_t ms) {
    RakNet::BitStream bs;
    WriteAlpha(&bs, ms);
    SendEntityMessage(player, &bs, MSG_OBJECT_ALPHA);
}

void CObject::SendReportFlags(CPlayer* player) {
    RakNet::BitStream bs;
    WriteReportFlags(&bs);
    SendEntityMessage(player, &bs, MSG_OBJECT_REPORT_FLAGS);
}

void CObject::SendRotate(CPlayer* player) {
    RakNet::BitStream bs;
    WriteRotate(&bs);
    SendEntityMessage(player, &bs, MSG_OBJECT_ROTATE_TO);
}

void CObject::SendMove(CPlayer* player) {
    RakNet::BitStream bs;
    WriteMove(&bs);
    SendEntityMessage(player, &bs, MSG_OBJECT_MOVE_TO);
}

void CObject::SendRotation(CPlayer* player) {
    RakNet::BitStream bs;
    Begin(&bs, MSG_OBJECT_ROTATION, m_nId);
    WriteBlock(&bs, *GetRotation());
    SendEntityMessage(player, &bs, MSG_OBJECT_ROTATION);
}

void CObject::SendPosition(CPlayer* player) {
    RakNet::BitStream bs;
    Begin(&bs, MSG_OBJECT_POSITION, m_nId);
    WriteBlock(&bs, *GetPosition());
    SendEntityMessage(player, &bs, MSG_OBJECT_POSITION);
}
