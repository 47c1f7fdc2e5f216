// Slots 233 to 295, 347 and 348 of the plugin function
// table: creating, deleting, reading and changing vehicles. Each finds its
// vehicle by id and answers its missing value when there is none; a vehicle
// marked for deletion is still found, and its own setters then do nothing.
#include "base/quaternion.h"
#include "server/core/server.h"
#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/players/player_pool.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugin_table/slot_lookup.h"
#include "server/streaming/streamer.h"

namespace {

// All slots in this namespace except CreateVehicle and DeleteVehicle reach their vehicle through
// this lookup. The pool is asked again on each call, so no vehicle pointer is kept from one plugin
// call to the next. The result can be null, and a caller must test it before use, as ValueOf and
// the getters written out by hand do.
CVehicle* Find(int32_t vehicleId) {
    return FindInPool(PoolOf(&CServer::GetVehiclePool), vehicleId);
}

// ToEuler fills one CVector while a plugin passes three separate pointers, hence the local in
// between. The live rotation and the spawn rotation are both read through here, so their angles
// come out in the same unit and axis order.
void PutEuler(const CQuaternion& value, float* x, float* y, float* z) {
    CVector angles;
    value.ToEuler(&angles);
    PutVector(angles, x, y, z);
}

// Plugins pass switches as 32-bit integers. Only 0 is off: 1, 2 and -1 all count as on.
bool IsOn(int32_t on) {
    return on != 0;
}

// What read answers of the vehicle, or missing when there is none.
template <class T, class F>
T ValueOf(int32_t vehicleId, T missing, F&& read) {
    // T is the slot's own return type and is named by the caller, so the value read and the
    // missing value end up as the same type. Where the missing value is also a possible reading,
    // such as a health of 0.0, the plugin cannot tell the two apart from the answer alone.
    CVehicle* vehicle = Find(vehicleId);
    return vehicle != nullptr ? static_cast<T>(read(vehicle)) : missing;
}

// Runs act on the vehicle and answers 1, or answers 0 when there is none.
template <class F>
int32_t OnVehicle(int32_t vehicleId, F&& act) {
    // The 1 says only that the vehicle was found. The operations passed in return nothing, so a
    // setter that ignores its call, as on a vehicle marked for deletion, still answers 1.
    return ActOn(Find(vehicleId), act);
}

// ---------------------------------------------------------------------------
// Pool, respawn and wreck, syncer, world, model, seats

int32_t ZORV_CDECL CreateVehicle(int32_t model, int32_t world, float x, float y, float z,
                                 float angle, int32_t colour1, int32_t colour2) {
    // There is no id to look up yet, so this slot talks to the pool directly and must test it for
    // null itself. A missing pool answers 0; otherwise the answer is whatever New returns.
    CVehiclePool* pool = PoolOf(&CServer::GetVehiclePool);
    return pool != nullptr ? pool->New(model, world, x, y, z, angle, colour1, colour2) : 0;
}

int32_t ZORV_CDECL RespawnVehicle(int32_t vehicleId) {
    return OnVehicle(vehicleId, [](CVehicle* vehicle) { vehicle->Respawn(); });
}

// No reporting player: a wreck only unless wrecked already.
int32_t ZORV_CDECL ExplodeVehicle(int32_t vehicleId) {
    return OnVehicle(vehicleId, [](CVehicle* vehicle) { vehicle->Kill(-1, true); });
}

int32_t ZORV_CDECL DeleteVehicle(int32_t vehicleId) {
    // The pool is asked instead of going through OnVehicle, so the answer follows the result of
    // Delete and not merely whether the id was found. The && stops at a null pool before Delete is
    // called on it.
    CVehiclePool* pool = PoolOf(&CServer::GetVehiclePool);
    return pool != nullptr && pool->Delete(vehicleId) ? 1 : 0;
}

int32_t ZORV_CDECL GetVehicleSyncer(int32_t vehicleId) {
    CVehicle* vehicle = Find(vehicleId);
    // The vehicle's own marker for having no syncer is turned into -1 here, so a plugin gets one
    // answer for a missing vehicle and for one that nobody syncs. GetVehicleOccupant differs: it
    // passes the marker of a free seat on unchanged.
    if (vehicle == nullptr || vehicle->GetSyncer() == kNoVehiclePlayer) {
        return -1;
    }
    return vehicle->GetSyncer();
}

int32_t ZORV_CDECL GetVehicleSyncKind(int32_t vehicleId) {
    return ValueOf<int32_t>(vehicleId, -1,
                            [&](CVehicle* v) { return static_cast<int32_t>(v->GetSyncKind()); });
}

int32_t ZORV_CDECL IsVehicleStreamedForPlayer(int32_t vehicleId, int32_t playerId) {
    CVehicle* vehicle = Find(vehicleId);
    // The streamer is reached through the vehicle, so a missing vehicle simply yields a null
    // streamer and the single test below covers both cases.
    CStreamer* streamer = vehicle != nullptr ? vehicle->GetStreamer() : nullptr;
    // The order matters: the streamer is tested before it is used, and a negative id is refused
    // before the player lookup and before the cast to unsigned below, where -1 would become
    // 4294967295. An id without a player in the streamer answers 0, the same as a vehicle that is
    // not streamed.
    if (streamer == nullptr || playerId < 0 || streamer->GetPlayer(playerId) == nullptr) {
        return 0;
    }
    bool streamed =
        streamer->Kind<CVehicle>().IsStreamed(static_cast<uint32_t>(playerId), vehicle->GetId());
    return streamed ? 1 : 0;
}

int32_t ZORV_CDECL SetVehicleWorld(int32_t vehicleId, int32_t world) {
    // Only the low 16 bits of the world are kept: 65536 arrives as world 0 and -1 as world 65535.
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetWorld(static_cast<uint16_t>(world)); });
}

int32_t ZORV_CDECL GetVehicleWorld(int32_t vehicleId) {
    return ValueOf<int32_t>(vehicleId, -1, [&](CVehicle* v) { return v->GetWorld(); });
}

int32_t ZORV_CDECL GetVehicleModel(int32_t vehicleId) {
    return ValueOf<int32_t>(vehicleId, 0, [&](CVehicle* v) { return v->GetModel(); });
}

// Seat 0 is the driver's, 1 to 8 the passengers'; a free seat answers 255.
int32_t ZORV_CDECL GetVehicleOccupant(int32_t vehicleId, int32_t seat) {
    CVehicle* vehicle = Find(vehicleId);
    // The upper test is > and not >= because the driver takes number 0, which moves the passengers
    // up by one. With 8 passenger seats, seat 8 is the last valid one and seat 9 answers -1.
    if (vehicle == nullptr || seat < 0 || seat > kVehiclePassengerSeats) {
        return -1;
    }
    // Passengers are counted from 0 inside the vehicle, so the plugin's seat 1 reads passenger 0
    // and seat 8 reads passenger 7.
    return seat == 0 ? vehicle->GetDriver() : vehicle->GetPassenger(seat - 1);
}

// ---------------------------------------------------------------------------
// Flags and stored bytes

int32_t ZORV_CDECL SetVehicleExtraFlags(int32_t vehicleId, int32_t flags) {
    // The flags are cut to their low 8 bits: 0x1FF is set as 0xFF, and 256 clears them all.
    return OnVehicle(vehicleId,
                     [&](CVehicle* v) { v->SetExtraFlags(static_cast<uint8_t>(flags)); });
}

int32_t ZORV_CDECL GetVehicleExtraFlags(int32_t vehicleId) {
    return ValueOf<int32_t>(vehicleId, 0, [&](CVehicle* v) { return v->GetExtraFlags(); });
}

int32_t ZORV_CDECL IsVehicleWrecked(int32_t vehicleId) {
    CVehicle* vehicle = Find(vehicleId);
    // A missing vehicle and an intact one both answer 0, so a 0 does not prove that the vehicle
    // exists.
    return vehicle != nullptr && vehicle->IsWrecked() ? 1 : 0;
}

// One slot per flag bit: SetFlagSlot<&CVehicle::SetFlag2> and its getter.
template <void (CVehicle::*Setter)(bool)>
int32_t ZORV_CDECL SetFlagSlot(int32_t vehicleId, int32_t on) {
    // The setter is a template argument and not a captured value, so each instantiation is a plain
    // function whose address fits a table field. The parentheses around v->*Setter are required,
    // because a call binds tighter than ->*.
    return OnVehicle(vehicleId, [&](CVehicle* v) { (v->*Setter)(IsOn(on)); });
}

// With the default Missing of 0, a flag that is off and a vehicle that is missing look the same to
// the plugin. A slot that must keep them apart names another value as its second argument.
template <bool (CVehicle::*Getter)() const, int32_t Missing = 0>
int32_t ZORV_CDECL GetFlagSlot(int32_t vehicleId) {
    CVehicle* vehicle = Find(vehicleId);
    if (vehicle == nullptr) {
        return Missing;
    }
    return (vehicle->*Getter)() ? 1 : 0;
}

int32_t ZORV_CDECL SetVehicleLocked(int32_t vehicleId, int32_t on) {
    // The switch is reduced to 1 or 0 before it reaches the vehicle. Passing the plugin's number
    // straight on could lose it in a narrower type: 256 cut to a byte would read as off.
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetLocked(IsOn(on) ? 1 : 0); });
}

// ---------------------------------------------------------------------------
// Position and rotation

int32_t ZORV_CDECL SetVehiclePosition(int32_t vehicleId, float x, float y, float z,
                                      int32_t removeOccupants) {
    return OnVehicle(vehicleId,
                     [&](CVehicle* v) { v->SetPosition(x, y, z, IsOn(removeOccupants), true); });
}

int32_t ZORV_CDECL GetVehiclePosition(int32_t vehicleId, float* x, float* y, float* z) {
    // The pointer from GetPosition is read at once and its three floats are copied out, so the
    // plugin never holds an address inside the vehicle. When there is no vehicle nothing is
    // written, so the answer has to be checked before the floats are used. The other getters with
    // out-pointers follow the same pattern.
    return OnVehicle(vehicleId, [&](CVehicle* v) { PutVector(*v->GetPosition(), x, y, z); });
}

int32_t ZORV_CDECL SetVehicleRotation(int32_t vehicleId, float x, float y, float z, float w) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetRotation(x, y, z, w, true); });
}

int32_t ZORV_CDECL SetVehicleRotationEuler(int32_t vehicleId, float x, float y, float z) {
    // The three-argument CQuaternion constructor takes angles, whereas the four-argument one takes
    // the components themselves. The vehicle is given a quaternion either way, so angles read back
    // later are worked out anew and can differ from those set while describing the same
    // orientation.
    return OnVehicle(vehicleId,
                     [&](CVehicle* v) { v->SetRotationQuaternion(CQuaternion(x, y, z), true); });
}

int32_t ZORV_CDECL GetVehicleRotation(int32_t vehicleId, float* x, float* y, float* z, float* w) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { PutQuaternion(*v->GetRotation(), x, y, z, w); });
}

int32_t ZORV_CDECL GetVehicleRotationEuler(int32_t vehicleId, float* x, float* y, float* z) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { PutEuler(*v->GetRotation(), x, y, z); });
}

// ---------------------------------------------------------------------------
// Speed and turn speed: one slot form per operation of the vehicle

using MotionSetter = void (CVehicle::*)(float x, float y, float z, bool send);
using MotionGetter = const CVector* (CVehicle::*)() const;

template <MotionSetter Setter>
int32_t ZORV_CDECL SetMotionSlot(int32_t vehicleId, float x, float y, float z) {
    // The final true is the send argument of MotionSetter, so a change made by a plugin is always
    // passed with sending on. The same form serves setting and adding, since those members share
    // one signature.
    return OnVehicle(vehicleId, [&](CVehicle* v) { (v->*Setter)(x, y, z, true); });
}

template <MotionGetter Getter>
int32_t ZORV_CDECL GetMotionSlot(int32_t vehicleId, float* x, float* y, float* z) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { PutVector(*(v->*Getter)(), x, y, z); });
}

// The vector is given in the vehicle's own frame and set turned into the
// world's.
template <MotionSetter Setter>
int32_t ZORV_CDECL SetRelativeMotionSlot(int32_t vehicleId, float x, float y, float z) {
    return OnVehicle(vehicleId, [&](CVehicle* v) {
        CVector turned;
        // The rotated vector goes into a local, and only that is given to the setter. For a
        // vehicle turned half way round the z axis, an own-frame (0, 1, 0) is set as (0, -1, 0);
        // with no rotation it stays as it is.
        v->GetRotation()->Rotate(&turned, x, y, z);
        (v->*Setter)(turned.x, turned.y, turned.z, true);
    });
}

template <MotionGetter Getter>
int32_t ZORV_CDECL GetRelativeMotionSlot(int32_t vehicleId, float* x, float* y, float* z) {
    return OnVehicle(vehicleId, [&](CVehicle* v) {
        const CVector* value = (v->*Getter)();
        CVector own;
        // This undoes the turn made by SetRelativeMotionSlot: the stored vector is in the world's
        // frame and comes back in the vehicle's. On the vehicle turned half way round z, a stored
        // (0, -1, 0) reads as (0, 1, 0). The stored value itself is const and stays unchanged.
        v->GetRotation()->InverseRotate(&own, value->x, value->y, value->z);
        PutVector(own, x, y, z);
    });
}

// ---------------------------------------------------------------------------
// Spawn place and idle timer

int32_t ZORV_CDECL SetVehicleSpawnPosition(int32_t vehicleId, float x, float y, float z) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetSpawnPosition(x, y, z); });
}

// A fourth pointer always receives 0.
int32_t ZORV_CDECL GetVehicleSpawnPosition(int32_t vehicleId, float* x, float* y, float* z,
                                           float* w) {
    return OnVehicle(vehicleId, [&](CVehicle* v) {
        PutVector(*v->GetSpawnPosition(), x, y, z);
        Put(w, 0.0f);
    });
}

int32_t ZORV_CDECL SetVehicleSpawnRotation(int32_t vehicleId, float x, float y, float z, float w) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetSpawnRotation(CQuaternion(x, y, z, w)); });
}

int32_t ZORV_CDECL SetVehicleSpawnRotationEuler(int32_t vehicleId, float x, float y, float z) {
    // The number of arguments alone picks the meaning here: three are angles, while the four in
    // SetVehicleSpawnRotation are quaternion components. Dropping or adding one would still
    // compile and give a different rotation.
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetSpawnRotation(CQuaternion(x, y, z)); });
}

int32_t ZORV_CDECL GetVehicleSpawnRotation(int32_t vehicleId, float* x, float* y, float* z,
                                           float* w) {
    return OnVehicle(vehicleId,
                     [&](CVehicle* v) { PutQuaternion(*v->GetSpawnRotation(), x, y, z, w); });
}

int32_t ZORV_CDECL GetVehicleSpawnRotationEuler(int32_t vehicleId, float* x, float* y, float* z) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { PutEuler(*v->GetSpawnRotation(), x, y, z); });
}

int32_t ZORV_CDECL SetVehicleIdleRespawnTimer(int32_t vehicleId, uint32_t ms) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetIdleRespawnTimeout(ms); });
}

uint32_t ZORV_CDECL GetVehicleIdleRespawnTimer(int32_t vehicleId) {
    // A missing vehicle answers 0, which is also what a stored timeout of 0 reads as.
    return ValueOf<uint32_t>(vehicleId, 0, [&](CVehicle* v) { return v->GetIdleRespawnTimeout(); });
}

// ---------------------------------------------------------------------------
// Health, colours, damage

int32_t ZORV_CDECL SetVehicleHealth(int32_t vehicleId, float health) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetHealth(health, true); });
}

float ZORV_CDECL GetVehicleHealth(int32_t vehicleId) {
    return ValueOf<float>(vehicleId, 0.0f, [&](CVehicle* v) { return v->GetHealth(); });
}

int32_t ZORV_CDECL SetVehicleColour(int32_t vehicleId, int32_t colour1, int32_t colour2) {
    return OnVehicle(vehicleId, [&](CVehicle* v) {
        // Each colour keeps its low 8 bits, so 256 becomes 0 and -1 becomes 255.
        v->SetColours(static_cast<uint8_t>(colour1), static_cast<uint8_t>(colour2));
    });
}

int32_t ZORV_CDECL GetVehicleColour(int32_t vehicleId, int32_t* colour1, int32_t* colour2) {
    return OnVehicle(vehicleId, [&](CVehicle* v) {
        // GetColours writes single bytes while the plugin's pointers are to 32-bit integers.
        // Reading into bytes first and widening afterwards fills the whole integer, so a colour of
        // 255 arrives as 255 with no stale upper bytes.
        uint8_t first = 0;
        uint8_t second = 0;
        v->GetColours(&first, &second);
        Put(colour1, static_cast<int32_t>(first));
        Put(colour2, static_cast<int32_t>(second));
    });
}

// The part setters take the part's index and the status; the getters the index.
template <void (CVehicle::*Setter)(uint32_t, int32_t)>
int32_t ZORV_CDECL SetPartSlot(int32_t vehicleId, int32_t index, int32_t status) {
    // The index becomes unsigned on the way in, so -1 arrives as 4294967295, while the status
    // stays signed. GetPartSlot converts its index the same way, which keeps both addressing the
    // same part.
    return OnVehicle(vehicleId,
                     [&](CVehicle* v) { (v->*Setter)(static_cast<uint32_t>(index), status); });
}

template <uint32_t (CVehicle::*Getter)(uint32_t) const>
int32_t ZORV_CDECL GetPartSlot(int32_t vehicleId, int32_t index) {
    // The members return an unsigned word and the slot a signed one, so a status with its top bit
    // set would reach the plugin as a negative number. A missing vehicle answers 0.
    CVehicle* vehicle = Find(vehicleId);
    return vehicle != nullptr
               ? static_cast<int32_t>((vehicle->*Getter)(static_cast<uint32_t>(index)))
               : 0;
}

int32_t ZORV_CDECL SetVehicleDamageWord(int32_t vehicleId, uint32_t damage) {
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetDamage(damage); });
}

uint32_t ZORV_CDECL GetVehicleDamageWord(int32_t vehicleId) {
    return ValueOf<uint32_t>(vehicleId, 0, [&](CVehicle* v) { return v->GetDamage(); });
}

// ---------------------------------------------------------------------------
// Channel and sync values

int32_t ZORV_CDECL SetVehicleChannel(int32_t vehicleId, int32_t channel) {
    // The channel is cut to 8 bits: 256 is passed as channel 0 and -1 as 255. The getter's -1
    // therefore stands for a missing vehicle and is not a value this slot can pass in.
    return OnVehicle(vehicleId,
                     [&](CVehicle* v) { v->SetChannel(static_cast<uint8_t>(channel), nullptr); });
}

int32_t ZORV_CDECL GetVehicleChannel(int32_t vehicleId) {
    return ValueOf<int32_t>(vehicleId, -1, [&](CVehicle* v) { return v->GetChannel(); });
}

int32_t ZORV_CDECL SetVehicleChannelLocked(int32_t vehicleId, int32_t on) {
    // Reduced to 1 or 0 for the same reason as in SetVehicleLocked.
    return OnVehicle(vehicleId, [&](CVehicle* v) { v->SetChannelLocked(IsOn(on) ? 1 : 0); });
}

int32_t ZORV_CDECL GetVehicleSyncValues(int32_t vehicleId, uint32_t* value1, uint32_t* value2) {
    return OnVehicle(vehicleId, [&](CVehicle* v) {
        Put(value1, v->GetSyncValue1());
        Put(value2, v->GetSyncValue2());
    });
}

}  // namespace

// Each field is assigned by name, so the order of these lines has no effect. A function whose
// signature differs from its field's does not compile, but two functions of the same signature can
// be swapped unnoticed. The table pointer must not be null.
void FillVehiclePluginSlots(PluginFunctionTable* pTable) {
    pTable->CreateVehicle = CreateVehicle;
    pTable->DeleteVehicle = DeleteVehicle;
    pTable->RespawnVehicle = RespawnVehicle;
    pTable->ExplodeVehicle = ExplodeVehicle;
    pTable->GetVehicleSyncer = GetVehicleSyncer;
    pTable->GetVehicleSyncKind = GetVehicleSyncKind;
    pTable->IsVehicleStreamedForPlayer = IsVehicleStreamedForPlayer;
    pTable->SetVehicleWorld = SetVehicleWorld;
    pTable->GetVehicleWorld = GetVehicleWorld;
    pTable->GetVehicleModel = GetVehicleModel;
    pTable->GetVehicleOccupant = GetVehicleOccupant;
    pTable->SetVehicleExtraFlags = SetVehicleExtraFlags;
    pTable->GetVehicleExtraFlags = GetVehicleExtraFlags;
    pTable->IsVehicleWrecked = IsVehicleWrecked;
    pTable->SetVehiclePosition = SetVehiclePosition;
    pTable->GetVehiclePosition = GetVehiclePosition;
    pTable->SetVehicleRotation = SetVehicleRotation;
    pTable->SetVehicleRotationEuler = SetVehicleRotationEuler;
    pTable->GetVehicleRotation = GetVehicleRotation;
    pTable->GetVehicleRotationEuler = GetVehicleRotationEuler;
    // Setting and adding, for speed and for turn speed, all share the MotionSetter type, so the
    // compiler cannot catch a wrong member named here. The member in the angle brackets has to be
    // matched to the field by eye.
    pTable->SetVehicleSpeed = SetMotionSlot<&CVehicle::SetSpeed>;
    pTable->GetVehicleSpeed = GetMotionSlot<&CVehicle::GetSpeed>;
    pTable->AddVehicleSpeed = SetMotionSlot<&CVehicle::AddSpeed>;
    pTable->SetVehicleRelSpeed = SetRelativeMotionSlot<&CVehicle::SetSpeed>;
    pTable->GetVehicleRelSpeed = GetRelativeMotionSlot<&CVehicle::GetSpeed>;
    // Adding hands the plugin's vector to AddRelativeSpeed unturned, whereas the relative setter
    // above turns it first and then calls the plain SetSpeed. The relative turn speed slots are
    // split the same way.
    pTable->AddVehicleRelSpeed = SetMotionSlot<&CVehicle::AddRelativeSpeed>;
    pTable->SetVehicleTurnSpeed = SetMotionSlot<&CVehicle::SetTurnSpeed>;
    pTable->GetVehicleTurnSpeed = GetMotionSlot<&CVehicle::GetTurnSpeed>;
    pTable->AddVehicleTurnSpeed = SetMotionSlot<&CVehicle::AddTurnSpeed>;
    pTable->SetVehicleRelTurnSpeed = SetRelativeMotionSlot<&CVehicle::SetTurnSpeed>;
    pTable->GetVehicleRelTurnSpeed = GetRelativeMotionSlot<&CVehicle::GetTurnSpeed>;
    pTable->AddVehicleRelTurnSpeed = SetMotionSlot<&CVehicle::AddRelativeTurnSpeed>;
    pTable->SetVehicleSpawnPosition = SetVehicleSpawnPosition;
    pTable->GetVehicleSpawnPosition = GetVehicleSpawnPosition;
    pTable->SetVehicleSpawnRotation = SetVehicleSpawnRotation;
    pTable->SetVehicleSpawnRotationEuler = SetVehicleSpawnRotationEuler;
    pTable->GetVehicleSpawnRotation = GetVehicleSpawnRotation;
    pTable->GetVehicleSpawnRotationEuler = GetVehicleSpawnRotationEuler;
    pTable->SetVehicleIdleRespawnTimer = SetVehicleIdleRespawnTimer;
    pTable->GetVehicleIdleRespawnTimer = GetVehicleIdleRespawnTimer;
    pTable->SetVehicleHealth = SetVehicleHealth;
    pTable->GetVehicleHealth = GetVehicleHealth;
    pTable->SetVehicleColour = SetVehicleColour;
    pTable->GetVehicleColour = GetVehicleColour;
    pTable->SetVehicleLocked = SetVehicleLocked;
    // The getter can use the shared flag form because IsLocked returns a bool; the setter has a
    // function of its own because it passes 1 or 0.
    pTable->IsVehicleLocked = GetFlagSlot<&CVehicle::IsLocked>;
    pTable->SetVehiclePartStatus = SetPartSlot<&CVehicle::SetPartStatus>;
    pTable->GetVehiclePartStatus = GetPartSlot<&CVehicle::GetPartStatus>;
    pTable->SetVehicleUpperPartStatus = SetPartSlot<&CVehicle::SetUpperPartStatus>;
    pTable->GetVehicleUpperPartStatus = GetPartSlot<&CVehicle::GetUpperPartStatus>;
    pTable->SetVehicleDamageWord = SetVehicleDamageWord;
    pTable->GetVehicleDamageWord = GetVehicleDamageWord;
    // A flag's setter and getter must name the same flag. All flag members share one signature, so
    // a mixed pair would compile and then read a different flag from the one written.
    pTable->SetVehicleFlag02 = SetFlagSlot<&CVehicle::SetFlag2>;
    pTable->GetVehicleFlag02 = GetFlagSlot<&CVehicle::GetFlag2>;
    pTable->SetVehicleFlag01 = SetFlagSlot<&CVehicle::SetFlag1>;
    pTable->GetVehicleFlag01 = GetFlagSlot<&CVehicle::GetFlag1>;
    pTable->SetVehicleChannel = SetVehicleChannel;
    pTable->GetVehicleChannel = GetVehicleChannel;
    pTable->SetVehicleChannelLocked = SetVehicleChannelLocked;
    pTable->IsVehicleChannelLocked = GetFlagSlot<&CVehicle::IsChannelLocked>;
    // The one getter whose missing value is -1 among its sisters' 0.
    pTable->GetVehicleFlag04 = GetFlagSlot<&CVehicle::GetFlag4, -1>;
    pTable->SetVehicleFlag04 = SetFlagSlot<&CVehicle::SetFlag4>;
    pTable->GetVehicleSyncValues = GetVehicleSyncValues;
    pTable->SetVehicleFlag08 = SetFlagSlot<&CVehicle::SetFlag8>;
    pTable->GetVehicleFlag08 = GetFlagSlot<&CVehicle::GetFlag8>;
}
