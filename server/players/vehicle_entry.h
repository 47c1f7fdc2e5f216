// The player's hold on a vehicle: none, an entry under way (the vehicle,
// the seat, the entry point claimed and the tick by which the seat must be
// confirmed), or a confirmed seat. Beside it, two things that outlive a
// leave: the grant of the last accepted request, during which the client is
// getting in and its other records are stale, and the last reset of a seat
// that did not hold.
//
// Pure state: no clock, no vehicle, no output. The caller passes the tick,
// and writes the vehicle's own seat and entry-point fields itself.
#pragma once

#include <cstdint>

#include "base/vector.h"

constexpr uint8_t NO_PASSENGER_SEAT = 255;
constexpr uint8_t NO_ENTRY_CLAIM = 255;
// The claim of an entry that needs no entry point.
constexpr uint8_t ENTRY_CLAIM_NO_POINT = 100;

// VehicleEntryState values.
constexpr uint8_t VEHICLE_ENTRY_NONE = 0;
constexpr uint8_t VEHICLE_ENTRY_ENTERING = 1;
constexpr uint8_t VEHICLE_ENTRY_SEATED = 3;

// How long a grant holds unless the client aborts it first.
constexpr uint32_t kEntryGrantMs = 2000;

class CVehicleEntry {
public:
    uint8_t GetState() const { return m_nState; }
    uint16_t GetVehicleId() const { return m_nVehicleId; }
    uint16_t GetSeatedVehicleId() const { return m_nSeatedVehicleId; }
    uint8_t GetPassengerSeat() const { return m_nPassengerSeat; }
    // The seat as the messages and the plugin events number it: 0 for the
    // driver's seat (or none), 1 to 3 for the passenger seats.
    uint8_t GetSeatNumber() const;
    uint8_t GetClaim() const { return m_nClaim; }
    uint32_t GetDeadline() const { return m_nDeadline; }
    bool IsEntering(uint16_t vehicleId) const;
    bool IsSeatedIn(uint16_t vehicleId) const;

    // An entry begins: the seat (NO_PASSENGER_SEAT for the driver's), the
    // entry point (ENTRY_CLAIM_NO_POINT for none) and the deadline.
    void Begin(uint16_t vehicleId, uint8_t passengerSeat, uint8_t claim, uint32_t deadline);
    // The entry's seat is confirmed: its claim and deadline end.
    void Seat();
    // Nothing held any more; the grant and the reset memory stay.
    void Clear();
    // An entry whose seat was not confirmed by its deadline is given back;
    // the tick's wrap is counted across, and a deadline of 0 never passes.
    bool IsOverdue(uint32_t now) const;

    bool IsGranted() const { return m_bGranted; }
    void Grant(uint32_t now);
    // The client's abort ends the grant; the flag alone, the deadline stays.
    void SetGranted(bool granted) { m_bGranted = granted; }
    // Ends the grant once kEntryGrantMs have passed since it was given.
    void ExpireGrant(uint32_t now);

    // A client may keep sending records for a seat it does not hold. While
    // the player is still where the last reset put it, the next reset
    // starts again from where that one started, so that the player is put
    // back at the same height each time instead of ever higher. Answers
    // true and that start when it applies.
    bool FindResetStart(const CVector& position, CVector* start) const;
    void RememberReset(const CVector& from, const CVector& to);

private:
    uint16_t m_nSeatedVehicleId = 0;
    uint8_t m_nState = VEHICLE_ENTRY_NONE;
    uint16_t m_nVehicleId = 0;
    uint32_t m_nDeadline = 0;
    uint8_t m_nClaim = NO_ENTRY_CLAIM;
    uint8_t m_nPassengerSeat = NO_PASSENGER_SEAT;
    bool m_bGranted = false;
    uint32_t m_nGrantDeadline = 0;
    bool m_bSeatReset = false;
    CVector m_vSeatResetFrom;
    CVector m_vSeatResetTo;
};
