// The sync records on the wire, byte for byte, and the intake rule that
// turns every float a client sends as NaN or infinity into 0.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "server/net/wire.h"
#include "server/players/far_position_entry.h"
#include "server/players/sync_records.h"
#include "transport/bit_stream.h"

namespace {

// Gives exactly the bytes written so far, in sending order, so that a test can compare a whole
// message at once.
std::vector<unsigned char> WireBytes(const RakNet::BitStream& bs) {
    return std::vector<unsigned char>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
}

// The block is written from its last byte to its first. That reverses the order of the fields and
// also puts the high byte of each little-endian value first: 300 is 0x012C and travels as 01 2C.
TEST(SyncRecordsTest, OnFootRecordTravelsWithItsFieldsReversed) {
    OnFootSyncRecord record = MakeEmptyOnFootRecord();
    record.vPosition = CVector(1.0f, 2.0f, 3.0f);
    record.nKeys = 0x0102;
    record.nStandingOn = 1006;
    record.nAmmo = 300;
    record.nHealth = 90;
    record.nArmour = 40;
    record.nAction = 7;
    record.nExtra = 0xEE;
    record.nWeapon = 24;
    record.nStatusBits = 3;
    RakNet::BitStream bs;
    WriteBlock(&bs, record);
    std::vector<unsigned char> bytes = WireBytes(bs);
    // Stops the test here on a wrong size, since the two slices of 12 bytes below must lie inside
    // the vector.
    ASSERT_EQ(bytes.size(), 40u);
    // Status bits, weapon, extra byte, action, armour, health, ammunition,
    // standing on, keys come first; the position's x last.
    const std::vector<unsigned char> head = {3,    24,   0xEE, 7,    40,   90,
                                             0x01, 0x2C, 0x03, 0xEE, 0x01, 0x02};
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12), head);
    // The position from its end: z 3.0f is 0x40400000, y 2.0f is 0x40000000 and x 1.0f is
    // 0x3F800000, each with its high byte first.
    const std::vector<unsigned char> tail = {0x40, 0x40, 0, 0, 0x40, 0, 0, 0, 0x3F, 0x80, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 12, bytes.end()), tail);

    // With false the stream reads the vector's own memory instead of a copy, so bytes has to
    // outlive in.
    RakNet::BitStream in(bytes.data(), static_cast<unsigned int>(bytes.size()), false);
    OnFootSyncRecord back = MakeEmptyOnFootRecord();
    ASSERT_TRUE(ReadBlock(&in, &back));
    EXPECT_EQ(back.nStandingOn, 1006);
    EXPECT_EQ(back.vPosition.z, 3.0f);
}

TEST(SyncRecordsTest, ARecordThePayloadDoesNotHoldWholeStaysZero) {
    // One byte short of the 40 a record takes. The 0xFF filling would show a partial copy: health
    // would then read 255 instead of 0.
    std::vector<unsigned char> bytes(39, 0xFF);
    RakNet::BitStream in(bytes.data(), static_cast<unsigned int>(bytes.size()), false);
    OnFootSyncRecord record = MakeEmptyOnFootRecord();
    EXPECT_FALSE(ReadBlock(&in, &record));
    EXPECT_EQ(record.nHealth, 0);
    EXPECT_EQ(record.vPosition.x, 0.0f);
}

TEST(SyncRecordsTest, AnEmptyVehicleRecordHasTheIdentityRotation) {
    VehicleSyncRecord record = EmptyVehicleSyncRecord();
    // Fields of a packed record are read into values first: a reference to
    // one may be misaligned.
    float x = record.afRotation[0];
    // Element 3 is the quaternion's w. Four zeros would describe no rotation at all, so an empty
    // record cannot simply be zeroed memory.
    float w = record.afRotation[3];
    uint16_t tail = record.nTail;
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(w, 1.0f);
    EXPECT_EQ(tail, 0);
}

// The accessor takes both records and returns a pointer into one of them, so a single loop can
// cover fields of either type.
struct FloatField {
    const char* szName;
    std::function<float*(OnFootSyncRecord*, AimSyncRecord*)> field;
};

// Every float of both records, each given NaN, +inf and -inf in turn.
TEST(SyncRecordsTest, EveryNonFiniteFloatBecomesZeroAndFiniteOnesStay) {
    // A float added to either record is tested only once it has a row here.
    const FloatField fields[] = {
        {"position x", [](OnFootSyncRecord* f, AimSyncRecord*) { return &f->vPosition.x; }},
        {"position y", [](OnFootSyncRecord* f, AimSyncRecord*) { return &f->vPosition.y; }},
        {"position z", [](OnFootSyncRecord* f, AimSyncRecord*) { return &f->vPosition.z; }},
        {"heading", [](OnFootSyncRecord* f, AimSyncRecord*) { return &f->fHeading; }},
        {"speed x", [](OnFootSyncRecord* f, AimSyncRecord*) { return &f->vSpeed.x; }},
        {"speed y", [](OnFootSyncRecord* f, AimSyncRecord*) { return &f->vSpeed.y; }},
        {"speed z", [](OnFootSyncRecord* f, AimSyncRecord*) { return &f->vSpeed.z; }},
        {"aim direction x", [](OnFootSyncRecord*, AimSyncRecord* a) { return &a->vDirection.x; }},
        {"aim direction y", [](OnFootSyncRecord*, AimSyncRecord* a) { return &a->vDirection.y; }},
        {"aim direction z", [](OnFootSyncRecord*, AimSyncRecord* a) { return &a->vDirection.z; }},
        {"aim point x", [](OnFootSyncRecord*, AimSyncRecord* a) { return &a->vPoint.x; }},
        {"aim point y", [](OnFootSyncRecord*, AimSyncRecord* a) { return &a->vPoint.y; }},
        {"aim point z", [](OnFootSyncRecord*, AimSyncRecord* a) { return &a->vPoint.z; }},
    };
    // NaN is the one value unequal to itself, while the infinities pass such a test, so a check
    // for NaN alone would fail here.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (const FloatField& f : fields) {
        for (float value : bad) {
            OnFootSyncRecord onFoot = MakeEmptyOnFootRecord();
            AimSyncRecord aim = MakeEmptyAimRecord();
            // One finite, nonzero marker in each record shows that cleaning leaves the other
            // fields alone. They are set before the bad value, which may overwrite one of them.
            onFoot.fHeading = 1.5f;
            aim.vPoint.x = -2.5f;
            *f.field(&onFoot, &aim) = value;
            ClearNonFinite(&onFoot);
            ClearNonFinite(&aim);
            EXPECT_EQ(*f.field(&onFoot, &aim), 0.0f) << f.szName << " " << value;
            // In the row that tests the heading itself the marker is gone and 0 is right, so the
            // addresses are compared to skip it.
            if (f.field(&onFoot, &aim) != &onFoot.fHeading) {
                EXPECT_EQ(onFoot.fHeading, 1.5f) << f.szName;
            }
            if (f.field(&onFoot, &aim) != &aim.vPoint.x) {
                EXPECT_EQ(aim.vPoint.x, -2.5f) << f.szName;
            }
        }
    }
}

// Ten times the coordinate is cut toward zero, so -100.25 gives -1002 and not -1003. Only the low
// 16 bits are kept: 50000 - 65536 = -15536.
TEST(FarPositionEntryTest, CoordinatesTravelAsTruncatedTenthsInSixteenBits) {
    const struct {
        float fCoordinate;
        int16_t nExpected;
    } cases[] = {
        {100.25f, 1002},    {-100.25f, -1002}, {0.09f, 0},
        {3276.7f, 32767},   {5000.0f, -15536},  // 50000 wraps in 16 bits
        {-2350.0f, -23500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToFarTenths(c.fCoordinate), c.nExpected) << c.fCoordinate;
    }
    // Converting NaN to an integer is undefined in C++, so it needs an answer of its own.
    EXPECT_EQ(ToFarTenths(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(FarPositionEntryTest, AnEntryTravelsAsZYXThenTheId) {
    FarPositionEntry entry = MakeFarPositionEntry(7, CVector(100.25f, -0.5f, 5000.0f));
    RakNet::BitStream bs;
    WriteBlock(&bs, entry);
    // z is 50000 or 0xC350, y is -5 or 0xFFFB, x is 1002 or 0x03EA, and the id takes one byte.
    const std::vector<unsigned char> expected = {0xC3, 0x50, 0xFF, 0xFB, 0x03, 0xEA, 7};
    EXPECT_EQ(WireBytes(bs), expected);
}

}  // namespace
