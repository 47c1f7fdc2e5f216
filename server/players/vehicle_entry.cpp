#include "server/players/vehicle_entry.h"

namespace {

bool IsSamePoint(const CVector& a, const CVector& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The unsigned difference, read signed, keeps the comparison right across
// the tick's wrap.
bool IsPast(uint32_t now, uint32_t deadline) {
    return static_cast<int32_t>(now - deadline) > 0;
}

}  // namespace

uint8_t CVehicleEntry::GetSeatNumber() const {
    return m_nPassengerSeat == NO_PASSENGER_SEAT ? 0 : static_cast<uint8_t>(m_nPassengerSeat + 1);
}

bool CVehicleEntry::IsEntering(uint16_t vehicleId) const {
    return m_nVehicleId == vehicleId && m_nState == VEHICLE_ENTRY_ENTERING;
}

bool CVehicleEntry::IsSeatedIn(uint16_t vehicleId) const {
    return m_nVehicleId == vehicleId && m_nState == VEHICLE_ENTRY_SEATED;
}

void CVehicleEntry::Begin(uint16_t vehicleId, uint8_t passengerSeat, uint8_t claim,
                          uint32_t deadline) {
    m_nPassengerSeat = passengerSeat;
    m_nClaim = claim;
    m_nVehicleId = vehicleId;
    m_nDeadline = deadline;
    m_nState = VEHICLE_ENTRY_ENTERING;
}

void CVehicleEntry::Seat() {
    m_nState = VEHICLE_ENTRY_SEATED;
    m_nClaim = NO_ENTRY_CLAIM;
    m_nDeadline = 0;
    m_nSeatedVehicleId = m_nVehicleId;
}

void CVehicleEntry::Clear() {
    m_nClaim = NO_ENTRY_CLAIM;
    m_nSeatedVehicleId = 0;
    m_nState = VEHICLE_ENTRY_NONE;
    m_nVehicleId = 0;
    m_nDeadline = 0;
    // Also when the seat bookkeeping did not match: a stale seat number
    // would name a seat of the next vehicle.
    m_nPassengerSeat = NO_PASSENGER_SEAT;
}

bool CVehicleEntry::IsOverdue(uint32_t now) const {
    return m_nState == VEHICLE_ENTRY_ENTERING && m_nDeadline != 0 && IsPast(now, m_nDeadline);
}

void CVehicleEntry::Grant(uint32_t now) {
    m_bGranted = true;
    m_nGrantDeadline = now + kEntryGrantMs;
}

void CVehicleEntry::ExpireGrant(uint32_t now) {
    if (m_bGranted && IsPast(now, m_nGrantDeadline)) {
        m_bGranted = false;
    }
}

bool CVehicleEntry::FindResetStart(const CVector& position, CVector* start) const {
    if (!m_bSeatReset || !IsSamePoint(position, m_vSeatResetTo)) {
        return false;
    }
    *start = m_vSeatResetFrom;
    return true;
}

void CVehicleEntry::RememberReset(const CVector& from, const CVector& to) {
    m_vSeatResetFrom = from;
    m_vSeatResetTo = to;
    m_bSeatReset = true;
}
