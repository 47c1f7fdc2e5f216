// The vehicle entry's own rules: an unconfirmed entry is overdue only past
// its deadline and only while it is still unconfirmed, the grant ends past
// its 2000 ms, both across the tick's wrap, and a seat reset starts again
// from the last one's start only while the player is where it was put.
#include <gtest/gtest.h>

#include "server/players/vehicle_entry.h"

namespace {

const uint32_t kStarts[] = {1000u, 0x7FFFFFF0u, 0xFFFFFFF0u};

TEST(VehicleEntryUnitTest, AnUnconfirmedEntryIsOverdueOnlyPastItsDeadline) {
    for (uint32_t start : kStarts) {
        CVehicleEntry entry;
        EXPECT_FALSE(entry.IsOverdue(start + 1)) << "nothing held";
        uint32_t deadline = start + 4000;
        entry.Begin(3, NO_PASSENGER_SEAT, 0, deadline);
        EXPECT_FALSE(entry.IsOverdue(start)) << start;
        EXPECT_FALSE(entry.IsOverdue(deadline)) << start;
        EXPECT_TRUE(entry.IsOverdue(deadline + 1)) << start;
        entry.Seat();
        EXPECT_FALSE(entry.IsOverdue(deadline + 1)) << "a confirmed seat has no deadline";
        EXPECT_EQ(3, entry.GetSeatedVehicleId());
    }
    CVehicleEntry entry;
    entry.Begin(3, 1, ENTRY_CLAIM_NO_POINT, 0);
    EXPECT_FALSE(entry.IsOverdue(5)) << "a deadline of 0 never passes";
}

TEST(VehicleEntryUnitTest, TheGrantEndsPastItsTimeAndOutlivesALeave) {
    for (uint32_t start : kStarts) {
        CVehicleEntry entry;
        entry.Begin(3, NO_PASSENGER_SEAT, 0, start + 4000);
        entry.Grant(start);
        entry.Clear();
        entry.ExpireGrant(start + kEntryGrantMs);
        EXPECT_TRUE(entry.IsGranted()) << start;
        entry.ExpireGrant(start + kEntryGrantMs + 1);
        EXPECT_FALSE(entry.IsGranted()) << start;
    }
}

TEST(VehicleEntryUnitTest, AResetStartsFromTheLastStartOnlyWhereThatOnePutThePlayer) {
    CVehicleEntry entry;
    CVector start;
    EXPECT_FALSE(entry.FindResetStart(CVector(0, 0, 0), &start)) << "no reset yet";
    entry.RememberReset(CVector(1, 2, 3), CVector(1, 2, 5));
    ASSERT_TRUE(entry.FindResetStart(CVector(1, 2, 5), &start));
    EXPECT_EQ(3.0f, start.z);
    EXPECT_FALSE(entry.FindResetStart(CVector(1, 2, 6), &start)) << "the player moved since";
}

}  // namespace
