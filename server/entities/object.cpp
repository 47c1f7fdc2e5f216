/*
 * Implements the world's objects: their place, turn, alpha and glides, and the messages that show
 * them to players. A glide is not stepped every frame; its state is worked out from the tick when
 * something reads it, and Process catches up the objects nobody reads. Setters change the state
 * first and then send one message to the viewers, whose payload is written from that state. The
 * streaming grid follows the position, so code that changes the position must also move the grid
 * link. Once an object is marked for deletion its setters do nothing.
 */
#include "server/entities/object.h"

#include "base/position_clamp.h"
#include "server/entities/entity_viewers.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/net/wire.h"
#include "server/streaming/streamer.h"

namespace {

// Bits of the motion byte in ObjectCreate. With both set, 0x03, the move's data follows first and
// then the turn's.
constexpr uint8_t MOTION_MOVING = 0x01;
constexpr uint8_t MOTION_ROTATING = 0x02;

// A moving object's grid cell is brought up to date at least this often.
constexpr uint32_t MOVE_REFRESH_MS = 300;

}  // namespace

void CObjectPool::Process() {
    ForEachNewestFirst([](CObject* pObject) { pObject->Process(); });
}

// The int arguments are cut to the width of their fields, so a model of 65537 is kept as 1.
CObject::CObject(CObjectPoolBase& pool, int32_t id, int32_t model, int32_t world, float x, float y,
                 float z, int32_t alpha)
    : m_PoolEntry(pool, this, id),
      m_nId(static_cast<uint16_t>(id)),
      m_nWorld(static_cast<uint16_t>(world)),
      m_nModel(static_cast<uint16_t>(model)),
      m_nAlpha(static_cast<uint8_t>(alpha)),
      m_vPosition(x, y, z) {
    m_pGrid = GetStreamer()->Kind<CObject>().GetGrid();
    m_pGrid->Insert(this, &m_GridLink, x, y);
    // Comes last, once the position, world and grid link are in place for the streamer to use.
    GetStreamer()->Kind<CObject>().Update(this);
}

uint32_t CObject::Now() const {
    // Without hooks the time stands at 0.
    const EntityServerHooks* pHooks = m_PoolEntry.GetPool()->State().pHooks;
    return pHooks != nullptr ? pHooks->pfnGetTickTime(pHooks->pServer) : 0;
}

CObject::~CObject() {
    // Streaming out comes first, while the object still has its pool entry and grid link; the grid
    // removal is handed to Leave.
    GetStreamer()->Kind<CObject>().StreamOutForAll(this);
    m_PoolEntry.Leave([this] { m_pGrid->Remove(&m_GridLink); });
}

// Brings the position up to the current tick. It may also end the move, so callers that test
// m_Move.IsRunning() should do so after this call.
void CObject::AdvanceMove() {
    if (IsMarkedForDeletion() || !m_Move.IsRunning()) {
        return;
    }
    uint32_t now = Now();
    if (m_Move.HasEnded(now)) {
        // The target is copied rather than interpolated, so the object comes to rest on it
        // exactly.
        m_vPosition = m_vMoveTarget;
        m_Move.Stop();
    } else {
        float t = m_Move.Fraction(now);
        // Linear between the two ends: from x 10 to x 30 with t at 0.25, x is 20 * 0.25 + 10 = 15.
        m_vPosition = (m_vMoveTarget - m_vMoveStart) * t + m_vMoveStart;
        // Restarts the staleness count, so a move that is read often is not refreshed again by
        // Process.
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

// Not const, because reading settles the move first. The pointer is to the live member, whose
// value changes with later calls.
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
    // Must precede the message: writing ObjectPosition calls GetPosition, and a move still running
    // would overwrite the new position.
    m_Move.Stop();
    // Clamped before the grid, the streamer and the viewers get it, so that all of them work with
    // the same point.
    ClampPosition(&m_vPosition);
    m_pGrid->Move(this, &m_GridLink, m_vPosition.x, m_vPosition.y);
    GetStreamer()->Kind<CObject>().Update(this);
    SendMessageToViewers(ServerMessage::ObjectPosition);
}

void CObject::StartMove(int32_t ms) {
    m_Move.Start(Now(), ms);
    ClampPosition(&m_vMoveTarget);
    // A timer that is not running after Start leaves nothing to glide through, so the object is
    // placed at its target and viewers get ObjectPosition instead of ObjectMoveTo.
    if (!m_Move.IsRunning()) {
        CVector target = m_vMoveTarget;
        SetPosition(target.x, target.y, target.z);
        return;
    }
    SendMessageToViewers(ServerMessage::ObjectMoveTo);
}

void CObject::MoveTo(float x, float y, float z, int32_t ms) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // GetPosition settles a move in progress, so a new move given halfway begins where the object
    // is now and not at the old start.
    m_vMoveStart = *GetPosition();
    m_vMoveTarget = CVector(x, y, z);
    StartMove(ms);
}

void CObject::MoveBy(float dx, float dy, float dz, int32_t ms) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // Read before the test below, since it ends a move whose time is up. A move still running
    // towards x 100 that is given dx 10 then heads for 110, and ms counts from now for the whole
    // remaining way.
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
    // Stopped before the send for the same reason as in SetPosition: the payload reads
    // GetRotation, which would carry on with the old turn.
    m_Rotate.Stop();
    m_qRotation.Set(x, y, z, w);
    SendMessageToViewers(ServerMessage::ObjectRotation);
}

void CObject::StartRotation(int32_t ms) {
    m_Rotate.Start(Now(), ms);
    if (!m_Rotate.IsRunning()) {
        CQuaternion to = m_qRotateTo;
        SetRotation(to.x, to.y, to.z, to.w);
        return;
    }
    SendMessageToViewers(ServerMessage::ObjectRotateTo);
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
        // With no turn running, m_qRotateTo may be left from an earlier one, so the added turn has
        // to build on the current rotation.
        m_qRotateTo = m_qRotateFrom;
    }
    CQuaternion by(x, y, z, w);
    m_qRotateTo.Multiply(&by);
    StartRotation(ms);
}

// The angles become a quaternion first, so the glide is the same slerp as RotateTo's and not a
// separate run of each angle.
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
    // Sent even when the alpha is unchanged, unlike the report flags and the world, whose setters
    // return early on an equal value.
    SendMessageToViewers(ServerMessage::ObjectAlpha, ms);
}

void CObject::SetReportFlags(uint8_t flags) {
    if (IsMarkedForDeletion() || flags == m_nReportFlags) {
        return;
    }
    m_nReportFlags = flags;
    SendMessageToViewers(ServerMessage::ObjectReportFlags);
}

void CObject::SetWorld(uint16_t world) {
    if (IsMarkedForDeletion() || world == m_nWorld) {
        return;
    }
    m_nWorld = world;
    GetStreamer()->Kind<CObject>().Update(this);
}

bool CObject::IsReportable(uint32_t playerId) const {
    return !IsMarkedForDeletion() && GetStreamer()->Kind<CObject>().IsStreamed(playerId, m_nId);
}

void CObject::Process() {
    if (IsMarkedForDeletion()) {
        return;
    }
    uint32_t now = Now();
    // A running move is settled once more than 300 ms have passed since it was last worked out, to
    // keep the grid current, or at its end. A turn does not touch the grid, so it is settled only
    // at its end.
    if (m_Move.IsRunning() && (m_Move.IsStale(now, MOVE_REFRESH_MS) || m_Move.HasEnded(now))) {
        AdvanceMove();
    }
    if (m_Rotate.IsRunning() && m_Rotate.HasEnded(now)) {
        AdvanceRotation();
    }
}

// fadeMs is used by ObjectAlpha alone, which sends its low 16 bits. A new message id needs its own
// case, or it goes out with nothing but the object id.
void CObject::WritePayload(COutgoingMessage* message, int32_t fadeMs) {
    switch (message->GetId()) {
        case ServerMessage::ObjectCreate:
            WriteCreate(message);
            return;
        case ServerMessage::ObjectAlpha:
            message->Write(m_nId);
            message->Write(m_nAlpha);
            message->Write(static_cast<uint16_t>(fadeMs));
            return;
        case ServerMessage::ObjectReportFlags:
            message->Write(m_nId);
            message->Write(m_nReportFlags);
            return;
        case ServerMessage::ObjectRotateTo:
            WriteRotate(message);
            return;
        case ServerMessage::ObjectMoveTo:
            WriteMove(message);
            return;
        case ServerMessage::ObjectRotation:
            message->Write(m_nId);
            WriteBlock(message->Stream(), *GetRotation());
            return;
        case ServerMessage::ObjectPosition:
            message->Write(m_nId);
            WriteBlock(message->Stream(), *GetPosition());
            return;
        default:  // ObjectDestroy
            message->Write(m_nId);
            return;
    }
}

void CObject::WriteCreate(COutgoingMessage* message) {
    // Both glides are settled before anything is written, so the position, the rotation and the
    // motion bits describe the same moment and an ended glide is not announced as running.
    AdvanceMove();
    AdvanceRotation();
    uint32_t now = Now();
    message->Write(m_nId);
    message->Write(m_nModel);
    message->Write(m_nAlpha);
    WriteBlock(message->Stream(), m_vPosition);
    WriteBlock(message->Stream(), m_qRotation);
    message->Write(m_nReportFlags);
    uint8_t motion =
        (m_Move.IsRunning() ? MOTION_MOVING : 0) | (m_Rotate.IsRunning() ? MOTION_ROTATING : 0);
    message->Write(motion);
    // A player who streams the object in mid-glide continues it from here.
    if (m_Move.IsRunning()) {
        message->Write(m_Move.Remaining(now));
        WriteBlock(message->Stream(), m_vMoveTarget);
    }
    if (m_Rotate.IsRunning()) {
        message->Write(m_Rotate.Remaining(now));
        WriteBlock(message->Stream(), m_qRotateTo);
    }
}

void CObject::WriteRotate(COutgoingMessage* message) const {
    message->Write(m_nId);
    message->Write(m_Rotate.GetDuration16());
    WriteBlock(message->Stream(), m_qRotateFrom);
    WriteBlock(message->Stream(), m_qRotateTo);
}

// Sends the move's start and length as stored, whereas WriteCreate sends the current position and
// the time left.
void CObject::WriteMove(COutgoingMessage* message) const {
    message->Write(m_nId);
    message->Write(m_Move.GetDuration16());
    WriteBlock(message->Stream(), m_vMoveStart);
    WriteBlock(message->Stream(), m_vMoveTarget);
}

void CObject::SendMessageTo(int32_t playerId, ServerMessage id, int32_t fadeMs) {
    CNetwork* network = m_PoolEntry.GetPool()->State().pNetwork;
    if (network == nullptr) {
        return;
    }
    COutgoingMessage message(id);
    WritePayload(&message, fadeMs);
    network->SendToPlayer(playerId, message);
}

void CObject::SendMessageToViewers(ServerMessage id, int32_t fadeMs) {
    CNetwork* network = m_PoolEntry.GetPool()->State().pNetwork;
    if (network == nullptr) {
        return;
    }
    COutgoingMessage message(id);
    WritePayload(&message, fadeMs);
    // The payload is written once, and ForEachViewerOf then hands the network the index of each
    // viewer to send it to.
    network->SendToViewers(message, &ForEachViewerOf<CObject>, this);
}

void CObject::SendCreate(int32_t playerId) {
    if (!IsMarkedForDeletion()) {
        SendMessageTo(playerId, ServerMessage::ObjectCreate);
    }
}

// Has no deletion check, unlike SendCreate: an object marked for deletion must still be taken away
// from the players who have it.
void CObject::SendDestroy(int32_t playerId) {
    SendMessageTo(playerId, ServerMessage::ObjectDestroy);
}

void CObject::SendAlpha(int32_t playerId, int32_t ms) {
    SendMessageTo(playerId, ServerMessage::ObjectAlpha, ms);
}

void CObject::SendReportFlags(int32_t playerId) {
    SendMessageTo(playerId, ServerMessage::ObjectReportFlags);
}

void CObject::SendRotate(int32_t playerId) {
    SendMessageTo(playerId, ServerMessage::ObjectRotateTo);
}

void CObject::SendMove(int32_t playerId) {
    SendMessageTo(playerId, ServerMessage::ObjectMoveTo);
}

void CObject::SendRotation(int32_t playerId) {
    SendMessageTo(playerId, ServerMessage::ObjectRotation);
}

void CObject::SendPosition(int32_t playerId) {
    SendMessageTo(playerId, ServerMessage::ObjectPosition);
}
