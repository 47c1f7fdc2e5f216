// The vehicle's construction and destruction and its setters. Each setter
// stores the value, then tells the players concerned, then raises its
// plugin event last, since plugin code may delete the vehicle.
#include "server/entities/vehicle.h"

#include <algorithm>
#include <iterator>

#include "base/position_clamp.h"
#include "server/entities/vehicle_pool.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

// Bit position of the first upper part in the damage word. Upper part 0 is therefore the same two
// bits as part 11, and upper part 4 takes the top two, 30 and 31.
constexpr uint32_t kUpperPartShift = 22;

}  // namespace

// A world below 1 is stored as 1, and the id and the world keep only their low 16 bits. The pool
// entry has to be set before the body runs, because the streamer, the tick and the channel are all
// reached through it.
CVehicle::CVehicle(CVehiclePoolBase& pool, int32_t id, uint8_t model, int32_t world, float x,
                   float y, float z, float angle, uint8_t colour1, uint8_t colour2)
    // The pool that creates vehicles is always the vehicle pool.
    : m_PoolEntry(static_cast<CVehiclePool&>(pool), this, id),
      m_nId(static_cast<uint16_t>(id)),
      m_nModel(model),
      m_nWorld(static_cast<uint16_t>(world < 1 ? 1 : world)),
      m_nCategory(GetCategory(model)),
      m_nColour1(colour1),
      m_nColour2(colour2),
      m_vSpawnPosition(x, y, z) {
    // Fetched before the position is set below, because SetPosition updates the grid only when
    // m_pGrid is set.
    if (CStreamer* streamer = GetStreamer()) {
        m_pGrid = streamer->Kind<CVehicle>().GetGrid();
    }
    ClampPosition(&m_vSpawnPosition);
    m_nChannel = Pool()->DrawChannel();
    m_qSpawnRotation.SetFromEuler(0.0f, 0.0f, angle);
    MarkUsed();
    // A lock of tick 0 would hold for half of the tick's range once the
    // server has run 24.8 days; the lock starts out run out instead.
    ResetDamageLock();
    SetRotationQuaternion(m_qSpawnRotation, false);
    // With send false nothing goes to players and no event is raised while the object is still
    // being built. The true for removeOccupants has no effect here, as SetPosition returns before
    // the ejection.
    SetPositionVector(&m_vSpawnPosition, true, false);
    // SetPosition skips its own streamer update without send, so it is asked for here, once the
    // position, rotation and world are in place.
    if (CStreamer* streamer = GetStreamer()) {
        streamer->UpdateVehicle(this);
    }
}

CVehicle::~CVehicle() {
    // Out of the grid before anything else, so that no search meets the
    // vehicle while it is being taken apart.
    if (m_pGrid != nullptr) {
        m_pGrid->Remove(&m_GridLink);
    }
    // The syncer is cleared (and told), the occupants leave and every viewer
    // gets the removal, before the plugins hear of the deletion.
    if (CStreamer* streamer = GetStreamer()) {
        m_bTakingOccupantsOut = 1;
        streamer->StreamOutVehicle(this);
    }
    m_PoolEntry.Leave();
}

// Looks the model up in two fixed lists: 176 gives 2, 191 gives 1 and a model in neither, such as
// 0, gives 0. No model is in both lists, so the order of the searches does not matter.
uint32_t CVehicle::GetCategory(uint8_t model) {
    static const uint8_t kCategory2[] = {136, 160, 176, 182, 183, 184, 190, 202, 203, 214, 223};
    static const uint8_t kCategory1[] = {166, 178, 191, 192, 193, 198};
    if (std::find(std::begin(kCategory2), std::end(kCategory2), model) != std::end(kCategory2)) {
        return 2;
    }
    if (std::find(std::begin(kCategory1), std::end(kCategory1), model) != std::end(kCategory1)) {
        return 1;
    }
    return 0;
}

CVehiclePool* CVehicle::Pool() const {
    return m_PoolEntry.GetPool();
}

CNetwork& CVehicle::Network() const {
    // Dereferenced without a test: the pool must have a network before this is called.
    return *Pool()->GetNetwork();
}

CStreamer* CVehicle::GetStreamer() const {
    return Pool()->GetStreamer();
}

uint32_t CVehicle::Now() const {
    return Pool()->GetTickTime();
}

CPlayer* CVehicle::FindPlayer(uint8_t playerId) const {
    CStreamer* streamer = GetStreamer();
    // An empty seat and a missing streamer both give null, so callers need a single test.
    return streamer != nullptr && playerId != kNoVehiclePlayer ? streamer->GetPlayer(playerId)
                                                               : nullptr;
}

CPlayer* CVehicle::GetOccupant(int32_t index) const {
    // Index 0 is the driver and index 1 onwards the passengers, so index 3 reads
    // m_anPassengers[2]. The index is not checked; callers must stay within 0 to
    // kVehiclePassengerSeats.
    return FindPlayer(index == 0 ? m_nDriver : m_anPassengers[index - 1]);
}

void CVehicle::GetColours(uint8_t* colour1, uint8_t* colour2) const {
    if (colour1 != nullptr) {
        *colour1 = m_nColour1;
    }
    if (colour2 != nullptr) {
        *colour2 = m_nColour2;
    }
}

uint32_t CVehicle::GetPartStatus(uint32_t part) const {
    // Each part has two bits, so the answer is 0 to 3: part 3 reads bits 6 and 7, and a word of
    // 0xC0 gives 3. The remainder keeps the shift below 32, since a wider one is undefined; part
    // 16 reads part 0 again.
    return (m_nDamage >> ((2 * part) % 32)) & 3;
}

uint32_t CVehicle::GetUpperPartStatus(uint32_t index) const {
    return (m_nDamage >> ((kUpperPartShift + 2 * index) % 32)) & 3;
}

uint8_t CVehicle::GetPassenger(int32_t seat) const {
    return seat >= 0 && seat < kVehiclePassengerSeats ? m_anPassengers[seat] : kNoVehiclePlayer;
}

uint8_t CVehicle::GetPassengerSeatState(int32_t seat) const {
    return seat >= 0 && seat < kVehiclePassengerSeats ? m_anPassengerSeatStates[seat]
                                                      : VEHICLE_SEAT_EMPTY;
}

// A null player passes, which lets SetChannel accept calls that name no requester. Any other
// player must both be in this vehicle and be its syncer, and is refused without a streamer, whose
// hooks supply the two ids.
bool CVehicle::IsSyncingOccupant(CPlayer* player) const {
    if (player == nullptr) {
        return true;
    }
    CStreamer* streamer = GetStreamer();
    if (streamer == nullptr) {
        return false;
    }
    const StreamPlayerHooks& players = streamer->GetPlayerHooks();
    return players.pfnGetVehicleId(player) == m_nId && players.pfnGetId(player) == m_nSyncer;
}

bool CVehicle::HasDamageLockEnded(uint32_t now) const {
    // The signed difference keeps this right when the tick counter wraps: with now 5 and a lock
    // tick of 4294967290 the difference is 11, so the lock has ended. It holds while the two ticks
    // are less than 2^31 apart.
    return static_cast<int32_t>(now - m_nDamageLockTick) >= 0;
}

void CVehicle::ResetDamageLock() {
    // Equal ticks count as ended, so the lock is over at once.
    m_nDamageLockTick = Now();
}

// Plugin code runs inside this call, so a caller must either touch no member afterwards or hold
// the vehicle with Lock, as SetPosition does.
void CVehicle::RaiseUpdate(int32_t updateType) {
    if (CPluginManager* plugins = Pool()->GetPlugins()) {
        plugins->OnVehicleUpdate(EventOf(this), updateType);
    }
}

// ---------------------------------------------------------------------------
// Seats

uint8_t CVehicle::GetEntryClaimState(int32_t point) const {
    return point >= 0 && point < kVehicleEntryPoints ? m_anEntryClaimStates[point] : 0;
}

uint8_t CVehicle::GetEntryClaimant(int32_t point) const {
    return point >= 0 && point < kVehicleEntryPoints ? m_anEntryClaimants[point] : kNoVehiclePlayer;
}

void CVehicle::SetEntryClaim(int32_t point, uint8_t state, uint8_t playerId) {
    // A point out of range is ignored, matching the getters, which answer 0 and kNoVehiclePlayer
    // for it. State and claimant are written together so that the two arrays stay paired.
    if (point >= 0 && point < kVehicleEntryPoints) {
        m_anEntryClaimStates[point] = state;
        m_anEntryClaimants[point] = playerId;
    }
}

// Only records who sits there and the seat's state; no message is sent and no event raised.
void CVehicle::SetDriverSeat(uint8_t playerId, uint8_t state) {
    m_nDriver = playerId;
    m_nDriverSeatState = state;
}

void CVehicle::SetPassengerSeat(int32_t seat, uint8_t playerId, uint8_t state) {
    if (seat >= 0 && seat < kVehiclePassengerSeats) {
        m_anPassengers[seat] = playerId;
        m_anPassengerSeatStates[seat] = state;
    }
}

// Ejects the driver first, then the passengers by seat. Answers false as soon as an ejection has
// got the vehicle marked for deletion, leaving the remaining occupants to its destruction; true
// otherwise, also when there are no player hooks.
bool CVehicle::EjectOccupants() {
    const VehiclePlayerHooks* players = Pool()->GetPlayerHooks();
    if (players == nullptr) {
        return true;
    }
    for (int32_t index = 0; index < 1 + kVehiclePassengerSeats; index++) {
        CPlayer* occupant = GetOccupant(index);
        if (occupant == nullptr) {
            continue;
        }
        players->pfnEject(occupant);
        // Reads the vehicle after plugin code may have deleted it, so the caller must hold Lock,
        // under which a deletion only marks it.
        if (IsMarkedForDeletion()) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Place and motion

void CVehicle::SetPosition(float x, float y, float z, bool removeOccupants, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_vPosition = CVector(x, y, z);
    ClampPosition(&m_vPosition);
    // Done after the clamp and even without send, so the grid follows the stored position in every
    // case.
    if (m_pGrid != nullptr) {
        m_pGrid->Move(this, &m_GridLink, m_vPosition.x, m_vPosition.y);
    }
    // Without send: the constructor, the respawn and the sync intake.
    if (!send) {
        return;
    }
    // The exits raise plugin events that may delete the vehicle: held, a
    // deletion only marks it, and the release at the end destroys it.
    Lock();
    if (removeOccupants) {
        EjectOccupants();
    }
    // The mark is tested again after each step that can run other code; once the vehicle is
    // marked, no update, message or event follows.
    if (CStreamer* streamer = GetStreamer(); streamer != nullptr && !IsMarkedForDeletion()) {
        streamer->UpdateVehicle(this);
    }
    if (!IsMarkedForDeletion()) {
        SendToViewers(ServerMessage::VehiclePosition, &CVehicle::WritePosition);
        RaiseUpdate(VEHICLE_UPDATE_POSITION);
    }
    // This may destroy the vehicle, so nothing after it may touch a member.
    Release();
}

void CVehicle::SetPositionVector(const CVector* position, bool removeOccupants, bool send) {
    SetPosition(position->x, position->y, position->z, removeOccupants, send);
}

void CVehicle::SetRotation(float x, float y, float z, float w, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_qRotation.Set(x, y, z, w);
    if (send) {
        SendToViewers(ServerMessage::VehicleRotation, &CVehicle::WriteRotation);
        RaiseUpdate(VEHICLE_UPDATE_ROTATION);
    }
}

void CVehicle::SetRotationQuaternion(CQuaternion value, bool send) {
    SetRotation(value.x, value.y, value.z, value.w, send);
}

// The syncer's client is sent the vector as given; a relative one it turns
// by the rotation itself, as the server does here.
void CVehicle::ChangeMotion(CVector* field, MotionChange change, const CVector& given,
                            ServerMessage id, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    if (change == MOTION_SET) {
        *field = given;
    } else if (change == MOTION_ADD) {
        *field += given;
    } else {
        CVector turned;
        *field += *m_qRotation.Rotate(&turned, given.x, given.y, given.z);
    }
    // The message carries the given vector and not the resulting motion, so the id must match the
    // change: an addition sent under the id of a set would replace the client's speed with the
    // increment.
    if (send) {
        SendSpeedToSyncer(id, given);
    }
}

void CVehicle::SetSpeed(float x, float y, float z, bool send) {
    ChangeMotion(&m_vSpeed, MOTION_SET, CVector(x, y, z), ServerMessage::VehicleSpeed, send);
}

void CVehicle::AddSpeed(float x, float y, float z, bool send) {
    ChangeMotion(&m_vSpeed, MOTION_ADD, CVector(x, y, z), ServerMessage::VehicleSpeedAdd, send);
}

void CVehicle::AddRelativeSpeed(float x, float y, float z, bool send) {
    ChangeMotion(&m_vSpeed, MOTION_ADD_TURNED, CVector(x, y, z),
                 ServerMessage::VehicleRelativeSpeedAdd, send);
}

void CVehicle::SetTurnSpeed(float x, float y, float z, bool send) {
    ChangeMotion(&m_vTurnSpeed, MOTION_SET, CVector(x, y, z), ServerMessage::VehicleTurnSpeed,
                 send);
}

void CVehicle::AddTurnSpeed(float x, float y, float z, bool send) {
    ChangeMotion(&m_vTurnSpeed, MOTION_ADD, CVector(x, y, z), ServerMessage::VehicleTurnSpeedAdd,
                 send);
}

void CVehicle::AddRelativeTurnSpeed(float x, float y, float z, bool send) {
    ChangeMotion(&m_vTurnSpeed, MOTION_ADD_TURNED, CVector(x, y, z),
                 ServerMessage::VehicleRelativeTurnSpeedAdd, send);
}

// ---------------------------------------------------------------------------
// Health, colours, damage and flags

void CVehicle::SetHealth(float health, bool send) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_fHealth = health;
    if (send) {
        SendToViewers(ServerMessage::VehicleHealth, &CVehicle::WriteHealth);
        RaiseUpdate(VEHICLE_UPDATE_HEALTH);
    }
}

void CVehicle::SetColours(uint8_t colour1, uint8_t colour2) {
    if (IsMarkedForDeletion()) {
        return;
    }
    m_nColour1 = colour1;
    m_nColour2 = colour2;
    SendToViewers(ServerMessage::VehicleColours, &CVehicle::WriteColours);
    RaiseUpdate(VEHICLE_UPDATE_COLOUR);
}

void CVehicle::SetDamage(uint32_t word) {
    // An unchanged word sends nothing here, unlike in SetDamageBits.
    if (IsMarkedForDeletion() || word == m_nDamage) {
        return;
    }
    m_nDamage = word;
    SendDamageToSyncer();
}

void CVehicle::SetDamageBits(uint32_t shift, int32_t status) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // Both callers pass an even shift, so the remainder is at most 30 and the two bits stay inside
    // the word.
    shift %= 32;
    // Clears the part's two bits, then puts in the new ones: word 0xFF with shift 2 and status 1
    // is masked to 0xF3 and becomes 0xF7. Only the status's low two bits count, so 5 acts as 1 and
    // -1 as 3.
    m_nDamage = (m_nDamage & ~(3u << shift)) | ((static_cast<uint32_t>(status) & 3u) << shift);
    // Sent also when unchanged: the syncer's client may have drifted.
    SendDamageToSyncer();
}

void CVehicle::SetPartStatus(uint32_t part, int32_t status) {
    SetDamageBits(2 * part, status);
}

void CVehicle::SetUpperPartStatus(uint32_t index, int32_t status) {
    SetDamageBits(kUpperPartShift + 2 * index, status);
}

void CVehicle::SetFlagBit(uint8_t bit, bool on) {
    // The test expects a mask with a single bit; with several, one set bit would already count as
    // on.
    if (IsMarkedForDeletion() || ((m_nFlags & bit) != 0) == on) {
        return;
    }
    m_nFlags = static_cast<uint8_t>(on ? m_nFlags | bit : m_nFlags & ~bit);
    SendToViewers(ServerMessage::VehicleFlags, &CVehicle::WriteFlags);
}

void CVehicle::SetExtraFlags(uint8_t value) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // Travels in the same message as the bits of SetFlagBit, but is sent even when the value has
    // not changed.
    m_nExtraFlags = value;
    SendToViewers(ServerMessage::VehicleFlags, &CVehicle::WriteFlags);
}

// ---------------------------------------------------------------------------
// Channel, world and the stored-only fields

// The channel setters act on a marked vehicle too: its occupants are still
// in it until its destruction makes them leave.
void CVehicle::SetChannel(uint8_t channel, CPlayer* requester) {
    // Clamped before the comparison, so a request for 200 on a vehicle already at 30 changes and
    // sends nothing.
    uint8_t clamped = channel > 30 ? 30 : channel;
    if (clamped == m_nChannel || !IsSyncingOccupant(requester)) {
        return;
    }
    m_nChannel = clamped;
    SendChannelToOccupantsExcept(requester);
}

void CVehicle::SetChannelLocked(uint8_t locked) {
    if (locked == m_bChannelLocked) {
        return;
    }
    m_bChannelLocked = locked;
    // No requester is left out here, so the exception is null.
    SendChannelToOccupantsExcept(nullptr);
}

void CVehicle::SetWorld(uint16_t world) {
    if (IsMarkedForDeletion() || world == m_nWorld) {
        return;
    }
    m_nWorld = world;
    // The new world is stored first, so that the streamer's update works from it.
    if (CStreamer* streamer = GetStreamer()) {
        streamer->UpdateVehicle(this);
    }
}

void CVehicle::SetLocked(uint8_t value) {
    if (!IsMarkedForDeletion()) {
        m_bLocked = value;
    }
}

void CVehicle::SetIdleRespawnTimeout(uint32_t ms) {
    if (!IsMarkedForDeletion()) {
        m_nIdleRespawnTimeout = ms;
    }
}

void CVehicle::SetSpawnPosition(float x, float y, float z) {
    if (IsMarkedForDeletion()) {
        return;
    }
    // Changes only the stored spawn place; the vehicle stays where it is. The clamp is the one
    // SetPosition applies.
    m_vSpawnPosition = CVector(x, y, z);
    ClampPosition(&m_vSpawnPosition);
}

void CVehicle::SetSpawnRotation(CQuaternion value) {
    if (!IsMarkedForDeletion()) {
        m_qSpawnRotation = value;
    }
}

void CVehicle::MarkUsed() {
    if (!IsMarkedForDeletion()) {
        m_nLastUseTick = Now();
    }
}
