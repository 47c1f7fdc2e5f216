// The player's side of vehicle seats: the entry request with its seat and
// entry-point claim, the seat confirmation by the first driver or passenger
// record, the deadlines that give an unconfirmed seat back, and the leave
// that gives up whatever the player holds. Every write of a vehicle's seat
// fields is made here.
//
// Plugin events run inside these operations (request, enter, exit) and may
// delete the vehicle or take the player out again. The vehicle is held
// across each of them, and the player's state is read again after every
// event: what a plugin did there is not undone.
#include <algorithm>
#include <iterator>

#include "server/entities/vehicle.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/network.h"
#include "server/net/outgoing_message.h"
#include "server/players/player.h"
#include "server/players/player_pool.h"
#include "server/players/player_server_hooks.h"
#include "server/plugins/plugin_calls.h"
#include "server/plugins/plugin_manager.h"
#include "server/streaming/streamer.h"

namespace {

constexpr uint8_t ROLE_DRIVER = 18;
constexpr uint8_t ROLE_PASSENGER = 17;
constexpr uint8_t DIRECT_CODE_B = 255;
constexpr uint8_t ENTRY_POINT_FREE = 0;
constexpr uint8_t ENTRY_POINT_CLAIMED = 2;
constexpr uint32_t kCategory1EntryMs = 2500;
constexpr uint32_t kCategory2EntryMs = 2000;
constexpr uint32_t kBrokenSeatColour = 0xFFFFFFFF;
// Lets passenger seats count from 0 here. Plugin events and PutInVehicle use this number plus one,
// so there the driver is 0 and passengers start at 1.
constexpr int32_t kDriverSeat = -1;

bool IsOneOf(uint32_t value, std::initializer_list<uint32_t> list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool IsFreePoint(const CVehicle* vehicle, uint8_t point) {
    return vehicle->GetEntryClaimState(point) == ENTRY_POINT_FREE;
}

}  // namespace

// What a granted request takes: the seat (kDriverSeat or a passenger seat),
// the entry point (ENTRY_CLAIM_NO_POINT for none) and the deadline.
struct CPlayer::EntryClaim {
    // The defaults matter. Category 2 writes neither seat nor point and category 1 writes no
    // point, so what they leave untouched must already mean the driver seat without an entry
    // point.
    int32_t nSeat = kDriverSeat;
    uint8_t nPoint = ENTRY_CLAIM_NO_POINT;
    uint32_t nTimeout = 0;
};

namespace {

// Category 0: entry points, one per seat, and the entry codes that walk to
// them. Answers the refusal code, 0 when the codes are accepted.
uint8_t MatchCategory0(const CVehicle* vehicle, uint8_t a, uint8_t b, uint8_t role,
                       bool serverInitiated, int32_t* seat, uint8_t* point, bool* direct) {
    *direct = b == DIRECT_CODE_B;
    if (role == ROLE_DRIVER) {
        *seat = kDriverSeat;
        *point = 0;
        if (a == 0 && b == DIRECT_CODE_B) {
            return 0;
        }
        if (a == 15) {
            // With a = 15, b = 1 is accepted for every model and b = 3 for models 155 and 171
            // alone; other values of b are refused with 6.
            bool twoDoor = IsOneOf(vehicle->GetModel(), {155, 171});
            return b == 1 || (b == 3 && twoDoor) ? 0 : 6;
        }
        // The driver gets in through point 2 here, which is the point of passenger seat 0 in
        // kPoints below. That seat must therefore be empty as well, or the request ends with 7.
        if (a == 11) {
            if (b != 4) {
                return 6;
            }
            *point = 2;
            return vehicle->GetPassengerSeatState(0) != VEHICLE_SEAT_EMPTY ? 7 : 0;
        }
        return 4;
    }
    if (role != ROLE_PASSENGER) {
        return 3;
    }
    // Indexed by passenger seat. Point 0 is missing because the driver uses it.
    static const uint8_t kPoints[3] = {2, 1, 3};
    // In the direct form a is the seat counted from 1: a = 2 gives seat 1 and point 1. A request
    // that does not come from the server falls through to the entry codes, none of which has b =
    // 255.
    if (serverInitiated && b == DIRECT_CODE_B && a >= 1 && a <= 3) {
        *seat = a - 1;
        *point = kPoints[a - 1];
        return 0;
    }
    *direct = false;
    static const uint8_t kCodeA[3] = {11, 16, 12};
    static const uint8_t kCodeB[3] = {4, 2, 8};
    // a alone selects the seat and b must then agree with it. For example 16 with 2 is seat 1 at
    // point 1, 16 with 4 is refused with 6, and an a found nowhere in the table ends in 5.
    for (int32_t s = 0; s < 3; s++) {
        if (a == kCodeA[s]) {
            *seat = s;
            *point = kPoints[s];
            return b == kCodeB[s] ? 0 : 6;
        }
    }
    return 5;
}

// Category 1: a driver seat and one passenger seat, no entry points.
uint8_t MatchCategory1(const CVehicle* vehicle, uint8_t a, uint8_t b, uint8_t role,
                       bool serverInitiated, int32_t* seat) {
    if (role == ROLE_DRIVER) {
        *seat = kDriverSeat;
        bool accepted = (b == DIRECT_CODE_B && a == 0) || (b == 5 && IsOneOf(a, {11, 15, 19}));
        if (!accepted) {
            return b == 5 ? 14 : 13;
        }
        return vehicle->GetDriverSeatState() != VEHICLE_SEAT_EMPTY ? 15 : 0;
    }
    if (role == ROLE_PASSENGER) {
        *seat = 0;
        bool accepted =
            (b == DIRECT_CODE_B && a == 1 && serverInitiated) || (b == 10 && IsOneOf(a, {12, 16}));
        if (!accepted) {
            return b == 10 ? 17 : 16;
        }
        return vehicle->GetPassengerSeatState(0) != VEHICLE_SEAT_EMPTY ? 18 : 0;
    }
    return 12;
}

}  // namespace

uint32_t CPlayer::GetVehicleEntryTimeout(uint32_t model, uint32_t claim, bool driver, bool direct) {
    if (direct) {
        return 2000;
    }
    if (model == 167) {
        return 7000;
    }
    if (driver) {
        return claim == 2 ? 5000 : 4000;
    }
    bool farDoor = claim == 1 || claim == 3;
    return farDoor && IsOneOf(model, {143, 146, 157, 158, 170, 179, 189, 212}) ? 6000 : 4000;
}

CVehicle* CPlayer::FindVehicle(uint16_t vehicleId) const {
    const PlayerServerHooks* server = Server();
    return server != nullptr && vehicleId != 0 ? server->pfnGetVehicle(server->pServer, vehicleId)
                                               : nullptr;
}

CVehicle* CPlayer::GetVehicle() const {
    return FindVehicle(m_Entry.GetVehicleId());
}

uint8_t CPlayer::GetSeatedModel() const {
    CVehicle* vehicle = FindVehicle(m_Entry.GetSeatedVehicleId());
    return vehicle != nullptr ? vehicle->GetModel() : 0;
}

// The first failing test gives the code; a grant fills the claim.
uint8_t CPlayer::ClaimSeat(CVehicle* vehicle, uint8_t a, uint8_t b, uint8_t role,
                           bool serverInitiated, EntryClaim* claim) const {
    uint32_t category = vehicle->GetCategory();
    if (category == 2) {
        if (a != 0 || b != 0 || role != 0) {
            return 19;
        }
        claim->nTimeout = kCategory2EntryMs;
        return vehicle->GetDriverSeatState() != VEHICLE_SEAT_EMPTY ? 20 : 0;
    }
    if (category == 1) {
        claim->nTimeout = kCategory1EntryMs;
        return MatchCategory1(vehicle, a, b, role, serverInitiated, &claim->nSeat);
    }
    bool direct = false;
    uint8_t code = MatchCategory0(vehicle, a, b, role, serverInitiated, &claim->nSeat,
                                  &claim->nPoint, &direct);
    if (code != 0) {
        return code;
    }
    bool driver = claim->nSeat == kDriverSeat;
    if (!IsFreePoint(vehicle, claim->nPoint)) {
        return driver ? 8 : 10;
    }
    uint8_t seatState =
        driver ? vehicle->GetDriverSeatState() : vehicle->GetPassengerSeatState(claim->nSeat);
    if (seatState != VEHICLE_SEAT_EMPTY) {
        return driver ? 9 : 11;
    }
    if (vehicle->IsLocked()) {
        return 50;
    }
    claim->nTimeout = GetVehicleEntryTimeout(vehicle->GetModel(), claim->nPoint, driver, direct);
    return 0;
}

void CPlayer::TakeClaim(CVehicle* vehicle, const EntryClaim& claim) {
    if (claim.nPoint != ENTRY_CLAIM_NO_POINT) {
        vehicle->SetEntryClaim(claim.nPoint, ENTRY_POINT_CLAIMED, m_nId);
    }
    // The request left any vehicle held before, so no seat is held here.
    uint8_t passengerSeat = NO_PASSENGER_SEAT;
    if (claim.nSeat == kDriverSeat) {
        vehicle->SetDriverSeat(m_nId, VEHICLE_SEAT_ENTERING);
    } else {
        vehicle->SetPassengerSeat(claim.nSeat, m_nId, VEHICLE_SEAT_ENTERING);
        passengerSeat = static_cast<uint8_t>(claim.nSeat);
    }
    m_Entry.Begin(vehicle->GetId(), passengerSeat, claim.nPoint, Now() + claim.nTimeout);
    vehicle->MarkUsed();
}

uint8_t CPlayer::RequestEnterVehicle(uint16_t vehicleId, uint8_t a, uint8_t b, uint8_t role,
                                     bool serverInitiated) {
    if (IsMarkedForDeletion()) {
        return ENTRY_PLAYER_MARKED;
    }
    uint8_t code = 1;
    if (m_bSpawned != 0) {
        // Whatever the outcome, a vehicle held before is left first.
        LeaveVehicle(true);
        if (IsMarkedForDeletion()) {
            return ENTRY_PLAYER_MARKED;
        }
        code = RequestSeat(vehicleId, a, b, role, serverInitiated);
    }
    if (code >= 1 && code <= ENTRY_REFUSED_BY_PLUGIN && !IsMarkedForDeletion()) {
        SendEnterVehicleReply(vehicleId, a, b, role, code);
    }
    return code;
}

// The request once the player holds no vehicle. A plugin may have seated
// the player elsewhere from the exit event of the vehicle just left: that
// seat stands, and the request ends as a plugin's refusal does, since
// claiming a second seat over it would leave one of the two held for good.
uint8_t CPlayer::RequestSeat(uint16_t vehicleId, uint8_t a, uint8_t b, uint8_t role,
                             bool serverInitiated) {
    if (m_Entry.GetState() != VEHICLE_ENTRY_NONE) {
        return ENTRY_REFUSED_BY_PLUGIN;
    }
    CVehicle* vehicle = FindVehicle(vehicleId);
    CStreamer* streamer = GetStreamer();
    // A client may ask only for a vehicle its game has: one streamed in
    // for it, so in its world and in range.
    bool reachable = vehicle != nullptr && vehicle->IsEnterable() &&
                     (serverInitiated || (streamer != nullptr &&
                                          streamer->Kind<CVehicle>().IsStreamed(m_nId, vehicleId)));
    if (!reachable) {
        return 2;
    }
    EntryClaim claim;
    uint8_t code = ClaimSeat(vehicle, a, b, role, serverInitiated, &claim);
    if (code != ENTRY_GRANTED) {
        return code;
    }
    TakeClaim(vehicle, claim);
    return GrantEntry(vehicle, a, b, role);
}

// The plugins may refuse, delete the vehicle or move the player elsewhere
// in the request event; any of these ends the request with code 70, and
// nothing the plugin set up is undone.
uint8_t CPlayer::GrantEntry(CVehicle* vehicle, uint8_t a, uint8_t b, uint8_t role) {
    uint16_t vehicleId = vehicle->GetId();
    vehicle->Lock();
    int32_t seat = m_Entry.GetSeatNumber();
    int32_t allowed = GetPlugins() != nullptr ? GetPlugins()->OnPlayerRequestEnterVehicle(
                                                    EventOf(this), EventOf(vehicle), seat)
                                              : 1;
    bool stillEntering =
        !IsMarkedForDeletion() && vehicle->IsEnterable() && m_Entry.IsEntering(vehicleId);
    if (allowed == 0 || !stillEntering) {
        if (stillEntering) {
            LeaveVehicle(false);
        }
        vehicle->Release();
        return ENTRY_REFUSED_BY_PLUGIN;
    }
    m_Entry.Grant(Now());
    CStreamer* streamer = GetStreamer();
    if (streamer != nullptr && !streamer->Kind<CVehicle>().IsStreamed(m_nId, vehicleId)) {
        streamer->Kind<CVehicle>().StreamInFor(this, vehicle);
    }
    if (streamer != nullptr) {
        struct Notice {
            CPlayer* pPlayer;
            uint16_t nVehicleId;
            uint8_t a, b, role;
        } notice = {this, vehicleId, a, b, role};
        streamer->ForEachViewerOfPlayer(
            this,
            [](CPlayer* viewer, CPlayer*, void* context) {
                Notice* n = static_cast<Notice*>(context);
                n->pPlayer->SendEnterVehicle(viewer, n->nVehicleId, n->a, n->b, n->role);
                return true;
            },
            &notice);
    }
    SendEnterVehicle(this, vehicleId, a, b, role);
    vehicle->Release();
    return ENTRY_GRANTED;
}

// The notice and the refusal both start with the player and the request.
void CPlayer::WriteEntryRequest(COutgoingMessage* message, uint16_t vehicleId, uint8_t a, uint8_t b,
                                uint8_t role) const {
    message->Write(m_nKey);
    message->Write(vehicleId);
    message->Write(a);
    message->Write(b);
    message->Write(role);
}

void CPlayer::SendEnterVehicle(CPlayer* recipient, uint16_t vehicleId, uint8_t a, uint8_t b,
                               uint8_t role) {
    if (recipient == nullptr) {
        return;
    }
    COutgoingMessage message(ServerMessage::EnterVehicleNotice);
    WriteEntryRequest(&message, vehicleId, a, b, role);
    if (recipient == this) {
        CVehicle* vehicle = FindVehicle(vehicleId);
        message.Write(vehicle != nullptr ? vehicle->GetChannel() : static_cast<uint8_t>(0));
        message.Stream()->Write(vehicle != nullptr && vehicle->IsChannelLocked());
    }
    Network().SendToPlayer(recipient->GetId(), message);
}

void CPlayer::SendEnterVehicleReply(uint16_t vehicleId, uint8_t a, uint8_t b, uint8_t role,
                                    uint8_t code) {
    COutgoingMessage message(ServerMessage::EnterVehicleReply);
    WriteEntryRequest(&message, vehicleId, a, b, role);
    message.Write(code);
    Network().SendToPlayer(m_nId, message);
}

// Builds the codes a request would carry and runs them through RequestEnterVehicle as
// server-initiated. Seat 0 is the driver and 1 to 3 are passengers. A refusal comes back negated,
// such as -9 for an occupied driver seat; 0 is returned for a grant and also when no request was
// made.
int32_t CPlayer::PutInVehicle(CVehicle* vehicle, int32_t seat, int32_t makeRoom, int32_t warp) {
    if (IsMarkedForDeletion() || vehicle == nullptr || seat < 0 || seat > 3) {
        return 0;
    }
    uint32_t category = vehicle->GetCategory();
    uint8_t a = 0, b = 0, role = 0;
    if (seat == 0) {
        role = category == 2 ? 0 : ROLE_DRIVER;
        // Without warp the driver codes are 15 and 1 for category 0, and 11 and 5 for category 1.
        // With warp both use 0 and 255. Category 2 gets all zeros, as ClaimSeat demands.
        a = category == 2 || warp != 0 ? 0 : (category == 1 ? 11 : 15);
        b = category == 2 ? 0 : (warp != 0 ? DIRECT_CODE_B : (category == 1 ? 5 : 1));
    } else if (category == 0) {
        // These tables must stay equal to the ones in MatchCategory0, or the request built here is
        // refused. Seat 2 becomes 16 and 2 when walking, or 2 and 255 with warp; both end up as
        // passenger seat 1.
        static const uint8_t kCodeA[3] = {11, 16, 12};
        static const uint8_t kCodeB[3] = {4, 2, 8};
        role = ROLE_PASSENGER;
        a = warp != 0 ? static_cast<uint8_t>(seat) : kCodeA[seat - 1];
        b = warp != 0 ? DIRECT_CODE_B : kCodeB[seat - 1];
    } else if (category == 1 && seat == 1) {
        role = ROLE_PASSENGER;
        a = warp != 0 ? 1 : 12;
        b = warp != 0 ? DIRECT_CODE_B : 10;
    } else {
        return 0;
    }
    // Held for the whole operation: leaving the old vehicle, and the
    // driver taken out, raise exit events in which it may be deleted.
    vehicle->Lock();
    int32_t result = 0;
    // Room is made for the driver seat only. An occupied passenger seat is left to ClaimSeat,
    // which refuses it.
    if (seat != 0 || MakeRoomInDriverSeat(vehicle, makeRoom)) {
        result = -static_cast<int32_t>(RequestEnterVehicle(vehicle->GetId(), a, b, role, true));
    }
    vehicle->Release();
    return result;
}

// An occupied seat is cleared only when makeRoom is exactly 1. The occupant may be seated or still
// entering, and LeaveVehicle handles both.
bool CPlayer::MakeRoomInDriverSeat(CVehicle* vehicle, int32_t makeRoom) {
    if (vehicle->GetDriverSeatState() == VEHICLE_SEAT_EMPTY) {
        return true;
    }
    if (makeRoom != 1) {
        return false;
    }
    CPlayer* driver = Pool()->Get(vehicle->GetDriver());
    if (driver != nullptr) {
        driver->LeaveVehicle(true);
    }
    // True does not promise an empty seat: the driver may not have been found, or a plugin may
    // have filled the seat again in the exit event. ClaimSeat tests the seat once more for that
    // reason.
    return !vehicle->IsMarkedForDeletion();
}

// ---------------------------------------------------------------------------
// Seat confirmation

bool CPlayer::HoldsEntryPoint(const CVehicle* vehicle) const {
    uint8_t claim = m_Entry.GetClaim();
    return claim == ENTRY_CLAIM_NO_POINT ||
           (vehicle->GetEntryClaimState(claim) == ENTRY_POINT_CLAIMED &&
            vehicle->GetEntryClaimant(claim) == m_nId);
}

void CPlayer::ReleaseEntryPoint(CVehicle* vehicle) {
    if (m_Entry.GetClaim() != ENTRY_CLAIM_NO_POINT) {
        vehicle->SetEntryClaim(m_Entry.GetClaim(), ENTRY_POINT_FREE, kNoVehiclePlayer);
    }
}

// The entering player becomes seated; the caller has set the seat's state
// and checked that the player is entering this vehicle.
bool CPlayer::TakeSeatedState(CVehicle* vehicle) {
    ReleaseEntryPoint(vehicle);
    m_Entry.Seat();
    return true;
}

bool CPlayer::IsSeatedIn(const CVehicle* vehicle) const {
    return !IsMarkedForDeletion() && !vehicle->IsMarkedForDeletion() &&
           m_Entry.IsSeatedIn(vehicle->GetId());
}

// A seat that does not hold: on foot, then the position resent zOffset
// higher still, from where the last such reset started while the player is
// still where it was put.
void CPlayer::FailSeat(float zOffset) {
    CVector start;
    if (m_Entry.FindResetStart(m_vPosition, &start)) {
        StorePosition(start.x, start.y, start.z);
    }
    CVector from = m_vPosition;
    ResetToOnFoot(zOffset);
    SetPosition(m_vPosition.x, m_vPosition.y, m_vPosition.z + zOffset, true);
    m_Entry.RememberReset(from, m_vPosition);
}

bool CPlayer::ConfirmDriverSeat(CVehicle* vehicle) {
    if (IsMarkedForDeletion()) {
        return false;
    }
    if (vehicle == nullptr) {
        FailSeat(0.0f);
        return false;
    }
    if (vehicle->GetDriver() != m_nId) {
        FailSeat(1.0f);
        return false;
    }
    if (vehicle->GetDriverSeatState() == VEHICLE_SEAT_SEATED) {
        return true;
    }
    bool entering = m_Entry.IsEntering(vehicle->GetId()) &&
                    vehicle->GetDriverSeatState() == VEHICLE_SEAT_ENTERING &&
                    HoldsEntryPoint(vehicle);
    if (!entering) {
        FailSeat(2.0f);
        return false;
    }
    vehicle->SetDriverSeat(m_nId, VEHICLE_SEAT_SEATED);
    TakeSeatedState(vehicle);
    vehicle->Lock();
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerEnterVehicle(EventOf(this), EventOf(vehicle), 0);
    }
    // A plugin that took the player out or deleted the vehicle in the
    // event has the last word: the seat is not taken up again.
    bool seated = IsSeatedIn(vehicle) && vehicle->GetDriver() == m_nId;
    if (seated) {
        vehicle->SetSyncKind(VEHICLE_SYNC_DRIVER);
        vehicle->SetSyncer(m_nId);
    }
    vehicle->Release();
    return seated;
}

bool CPlayer::ConfirmPassengerSeat(CVehicle* vehicle, uint32_t seat) {
    if (IsMarkedForDeletion()) {
        return false;
    }
    if (vehicle == nullptr) {
        FailSeat(0.0f);
        return false;
    }
    int32_t index = static_cast<int32_t>(seat);
    if (seat < static_cast<uint32_t>(kVehiclePassengerSeats) &&
        vehicle->GetPassenger(index) == m_nId) {
        StorePosition(vehicle->GetPosition()->x, vehicle->GetPosition()->y,
                      vehicle->GetPosition()->z);
        if (vehicle->GetPassengerSeatState(index) == VEHICLE_SEAT_SEATED) {
            return true;
        }
        if (m_Entry.IsEntering(vehicle->GetId()) &&
            vehicle->GetPassengerSeatState(index) == VEHICLE_SEAT_ENTERING &&
            HoldsEntryPoint(vehicle)) {
            vehicle->SetPassengerSeat(index, m_nId, VEHICLE_SEAT_SEATED);
            TakeSeatedState(vehicle);
            uint32_t kind = vehicle->GetSyncKind();
            if (kind != VEHICLE_SYNC_DRIVER && kind != VEHICLE_SYNC_PASSENGER) {
                vehicle->SetSyncKind(VEHICLE_SYNC_PASSENGER);
                vehicle->SetSyncer(m_nId);
            }
            vehicle->Lock();
            if (CPluginManager* plugins = GetPlugins()) {
                plugins->OnPlayerEnterVehicle(EventOf(this), EventOf(vehicle), index + 1);
            }
            bool seated = IsSeatedIn(vehicle) && vehicle->GetPassenger(index) == m_nId;
            vehicle->Release();
            return seated;
        }
    }
    FailSeat(2.0f);
    return false;
}

// ---------------------------------------------------------------------------
// Leaving

void CPlayer::ReportBrokenSeat(const char* code) const {
    CallSendClientMessage(GetPlugins(), -1, kBrokenSeatColour, "%u (%s) %u Broken %s",
                          static_cast<unsigned>(m_nId), m_szName,
                          static_cast<unsigned>(m_Entry.GetSeatedVehicleId()), code);
}

void CPlayer::ReleaseClaimAt(CVehicle* vehicle) {
    uint8_t claim = m_Entry.GetClaim();
    if (claim >= kVehicleEntryPoints) {
        return;
    }
    if (vehicle->GetEntryClaimant(claim) == m_nId &&
        vehicle->GetEntryClaimState(claim) == ENTRY_POINT_CLAIMED) {
        vehicle->SetEntryClaim(claim, ENTRY_POINT_FREE, kNoVehiclePlayer);
    } else {
        ReportBrokenSeat("A9514D");
    }
}

void CPlayer::ReleaseSeatAt(CVehicle* vehicle) {
    if (m_Entry.GetPassengerSeat() != NO_PASSENGER_SEAT) {
        int32_t seat = m_Entry.GetPassengerSeat();
        if (vehicle->GetPassenger(seat) == m_nId &&
            vehicle->GetPassengerSeatState(seat) != VEHICLE_SEAT_EMPTY) {
            vehicle->SetPassengerSeat(seat, kNoVehiclePlayer, VEHICLE_SEAT_EMPTY);
        } else {
            ReportBrokenSeat("U5970H");
        }
    } else if (vehicle->GetDriver() == m_nId &&
               vehicle->GetDriverSeatState() != VEHICLE_SEAT_EMPTY) {
        vehicle->SetDriverSeat(kNoVehiclePlayer, VEHICLE_SEAT_EMPTY);
    } else {
        ReportBrokenSeat("Z1502Q");
    }
}

void CPlayer::LeaveVehicle(bool raiseExit) {
    CVehicle* vehicle = GetVehicle();
    bool seated = false;
    if (vehicle != nullptr) {
        uint8_t state = m_Entry.GetState();
        uint8_t claim = m_Entry.GetClaim();
        if (state == VEHICLE_ENTRY_ENTERING && claim < kVehicleEntryPoints) {
            ReleaseClaimAt(vehicle);
        } else if (state == VEHICLE_ENTRY_SEATED) {
            seated = true;
        } else if (!(state == VEHICLE_ENTRY_ENTERING && claim == ENTRY_CLAIM_NO_POINT)) {
            ReportBrokenSeat("X8454X");
        }
        ReleaseSeatAt(vehicle);
    }
    m_Entry.Clear();
    if (!seated) {
        return;
    }
    vehicle->Lock();
    uint32_t kind = vehicle->GetSyncKind();
    if (vehicle->GetSyncer() == m_nId &&
        (kind == VEHICLE_SYNC_DRIVER || kind == VEHICLE_SYNC_PASSENGER)) {
        vehicle->ReassignSyncer();
    }
    if (raiseExit && GetPlugins() != nullptr) {
        GetPlugins()->OnPlayerExitVehicle(EventOf(this), EventOf(vehicle));
    }
    vehicle->Release();
}

void CPlayer::ResetToOnFoot(float zOffset) {
    if (IsMarkedForDeletion()) {
        return;
    }
    LeaveVehicle(true);
    m_nAction = 0;
    m_Weapons.SelectSlotZero();
    m_vSpeed.Zero();
    StorePosition(m_vPosition.x, m_vPosition.y, m_vPosition.z + zOffset);
    m_nPendingSync = PENDING_SYNC_ON_FOOT;
    SetState(PLAYER_STATE_ON_FOOT);
    if (CPluginManager* plugins = GetPlugins()) {
        plugins->OnPlayerUpdate(EventOf(this), 0);
    }
}

void CPlayer::ProcessEntryDeadlines() {
    uint32_t now = Now();
    if (m_Entry.IsOverdue(now)) {
        LeaveVehicle(true);
    }
    m_Entry.ExpireGrant(now);
}

// ---------------------------------------------------------------------------
// The vehicle stood on, and hits

int32_t CPlayer::GetStandingVehicle() const {
    // Numbers outside 1 to kMaxVehicles do not name a vehicle and are answered with -1.
    return m_nStandingOn >= 1 && m_nStandingOn <= kMaxVehicles ? m_nStandingOn : -1;
}

void CPlayer::ExplodeAtVehicle(uint16_t vehicleId, uint32_t type, float dx, float dy, float dz) {
    CVehicle* vehicle = FindVehicle(vehicleId);
    CStreamer* streamer = GetStreamer();
    const PlayerServerHooks* server = Pool()->GetServerHooks();
    if (vehicle == nullptr || streamer == nullptr || server == nullptr ||
        !streamer->Kind<CVehicle>().IsStreamed(m_nId, vehicleId)) {
        return;
    }
    server->pfnCreateVehicleExplosion(server->pServer, vehicle, type, dx, dy, dz, this);
}
