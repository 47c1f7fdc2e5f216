// Projectiles and their hits as a spawned player's messages reach them: the
// launch radius, the weapon rule, the four records, vectors that are not
// finite, hit positions held to the world box, and records across the
// tick's wrap points; and the explosions and sounds for the players near a
// point.
#include <cmath>
#include <limits>
#include <string>

#include "base/quaternion.h"
#include "server/core/server.h"
#include "server/entities/vehicle_pool.h"
#include "server/net/client_messages.h"
#include "server/net/wire.h"
#include "server/streaming/streamer.h"
#include "tests/bot/bot.h"
#include "tests/players/chat_fixture.h"
#include "transport/bit_stream.h"

namespace {

constexpr int kLaunch = ClientMessageId(ClientMessage::ProjectileLaunch);
constexpr int kHit = ClientMessageId(ClientMessage::ProjectileHit);
constexpr int kRelay = 199;
constexpr int kExplosion = 200;
constexpr int kSound = 201;
constexpr uint8_t kRocket = 16;  // base weapon 16: six seconds, explosion type 2
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint8_t> LaunchPayload(uint8_t weapon, const CVector& origin, const CVector& vector) {
    RakNet::BitStream bs;
    bs.Write(weapon);
    WriteBlock(&bs, origin);
    WriteBlock(&bs, vector);
    WriteBlock(&bs, CQuaternion(0.5f, 0.5f, 0.5f, 0.5f));
    return std::vector<uint8_t>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
}

// Vehicle id 0 means that the hit names no vehicle and the position is a place in the world; with
// another id it is an offset from that vehicle.
std::vector<uint8_t> HitPayload(uint16_t serial, const CVector& at, uint16_t vehicleId) {
    RakNet::BitStream bs;
    bs.Write(serial);
    WriteBlock(&bs, at);
    bs.Write(vehicleId);
    return std::vector<uint8_t>(bs.GetData(), bs.GetData() + bs.GetNumberOfBytesUsed());
}

class PlayerHitsTest : public ChatFixture {
protected:
    // The player holds the weapon from the start, since a launch with one it does not hold is
    // dropped.
    CPlayer* Spawned(int32_t slot, float x, float y, uint8_t weapon = kRocket) {
        return AddSpawned(slot, x, y, weapon);
    }
    // The serial of the relayed launch, -1 when none was relayed.
    int Launch(int32_t slot, const CVector& origin, uint8_t weapon = kRocket,
               const CVector& vector = CVector(1, 0, 0)) {
        m_Sends.Clear();
        Dispatch(slot, kLaunch, LaunchPayload(weapon, origin, vector));
        std::vector<RecordedSend> relays = m_Sends.Of(kRelay);
        if (relays.empty()) {
            return -1;
        }
        // After the id byte the relay holds the u32 key, the u8 weapon and the u16 serial. With
        // several players near there may be several relays of one launch; the last will do, as the
        // serial is the record's.
        Bytes payload(relays.back().bytes.begin() + 1, relays.back().bytes.end());
        PayloadReader reader(payload);
        reader.U32();
        reader.U8();
        return reader.U16();
    }
    // Returns the explosion sends to all players, so the size tells how many were reached. The
    // serial is cut to 16 bits: a -1 from Launch would go out as 65535, so a test that may get one
    // has to catch it first.
    std::vector<RecordedSend> Hit(int32_t slot, int serial, const CVector& at,
                                  uint16_t vehicleId = 0) {
        m_Sends.Clear();
        Dispatch(slot, kHit, HitPayload(static_cast<uint16_t>(serial), at, vehicleId));
        return m_Sends.Of(kExplosion);
    }
    uint32_t& Tick() { return m_Server.Server()->m_nTick; }
};

TEST_F(PlayerHitsTest, ALaunchIsRelayedWithItsRecordsSerial) {
    CPlayer* player = Spawned(0, 100, 100);
    m_Sends.Clear();
    // The origin is 6 and 8 units from the player along the axes, so 10 away, right at the launch
    // radius.
    Dispatch(0, kLaunch, LaunchPayload(kRocket, CVector(106, 108, 10), CVector(1, 2, 3)));
    std::vector<RecordedSend> relays = m_Sends.Of(kRelay);
    ASSERT_EQ(relays.size(), 1u);
    // The thrower is itself sent the relay, and learns from it the serial to name in its hit
    // report.
    EXPECT_EQ(relays[0].nPlayerIndex, 0);
    RakNet::BitStream expected;
    expected.Write(static_cast<uint8_t>(kRelay));
    expected.Write(player->GetKey());
    expected.Write(kRocket);
    expected.Write(static_cast<uint16_t>(1));
    WriteBlock(&expected, CVector(106, 108, 10));
    WriteBlock(&expected, CVector(1, 2, 3));
    WriteBlock(&expected, CQuaternion(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(relays[0].bytes,
              std::vector<uint8_t>(expected.GetData(),
                                   expected.GetData() + expected.GetNumberOfBytesUsed()));
}

struct LaunchCase {
    const char* szName;
    CVector origin;
    CVector vector;
    uint8_t weapon;
    bool relayed;
};

// A launch passes when its origin is at most 10 units from the player, the player is spawned and
// holds the weapon, and both vectors are finite. Each case has its own player, so a record taken
// in one does not count against the next.
TEST_F(PlayerHitsTest, LaunchesThatAreDropped) {
    const LaunchCase cases[] = {
        {"exactly 10 units", CVector(110, 100, 10), CVector(1, 0, 0), kRocket, true},
        {"10.5 units", CVector(110.5f, 100, 10), CVector(1, 0, 0), kRocket, false},
        {"a weapon not held", CVector(100, 100, 10), CVector(1, 0, 0), 30, false},
        {"a weapon without projectiles", CVector(100, 100, 10), CVector(1, 0, 0), 22, false},
        {"an origin that is not finite", CVector(kNaN, 100, 10), CVector(1, 0, 0), kRocket, false},
        {"a vector that is not finite", CVector(100, 100, 10),
         CVector(0, std::numeric_limits<float>::infinity(), 0), kRocket, false},
    };
    int32_t slot = 0;
    for (const LaunchCase& c : cases) {
        Spawned(slot, 100, 100);
        EXPECT_EQ(Launch(slot, c.origin, c.weapon, c.vector) >= 0, c.relayed) << c.szName;
        slot++;
    }
    CPlayer* unspawned = Spawned(slot, 100, 100);
    unspawned->ClearSpawned();
    EXPECT_LT(Launch(slot, CVector(100, 100, 10)), 0);
}

// A player has four records for projectiles in flight. The serials here are 1 to 4, the fifth
// launch is dropped without using one up, and once the hit on 3 has freed a record the next launch
// gets 5. As 3 is not given again, a late report of it does not match the new launch.
TEST_F(PlayerHitsTest, AFifthLaunchWaitsForAFreeRecord) {
    Spawned(0, 100, 100);
    int serials[4];
    for (int& serial : serials) {
        serial = Launch(0, CVector(100, 100, 10));
        ASSERT_GE(serial, 0);
    }
    EXPECT_LT(Launch(0, CVector(100, 100, 10)), 0);
    EXPECT_EQ(Hit(0, serials[2], CVector(100, 120, 10)).size(), 1u);
    EXPECT_EQ(Launch(0, CVector(100, 100, 10)), serials[3] + 1);
}

// The position is held to the box before players are sought: x 5000 becomes 1550, which is 50 from
// the thrower and 10 and 100 along the axes from slot 1, while slot 2 is 450 away. Measured from
// 5000, nobody would be near.
TEST_F(PlayerHitsTest, AHitExplodesForThePlayersAroundOnceAndClampsItsPosition) {
    CPlayer* thrower = Spawned(0, 1500, 100);
    Spawned(1, 1540, 200);  // within 150 of the clamped point
    Spawned(2, 1100, 100);  // beyond 150
    int serial = Launch(0, CVector(1500, 100, 10));
    std::vector<RecordedSend> explosions = Hit(0, serial, CVector(5000, 100, 12));
    ASSERT_EQ(explosions.size(), 2u);
    Bytes expected = {kExplosion, 2};
    PutF32(&expected, 1550.0f);  // held to the world box
    PutF32(&expected, 100.0f);
    PutF32(&expected, 12.0f);
    PutU32(&expected, thrower->GetKey());
    expected.push_back(0);
    PutU16(&expected, 0);
    for (const RecordedSend& explosion : explosions) {
        EXPECT_EQ(explosion.bytes, expected);
        EXPECT_NE(explosion.nPlayerIndex, 2);
    }
    EXPECT_TRUE(Hit(0, serial, CVector(1500, 100, 12)).empty());  // freed
}

// A hit that explodes nothing still uses its record up: a later report of
// the same serial finds none. (A position that was not finite left the
// record live, to explode at a second report.)
TEST_F(PlayerHitsTest, RefusedHitsExplodeNothingAndFreeTheRecord) {
    const struct {
        const char* label;
        CVector at;
        uint16_t vehicleId;
    } cases[] = {
        {"position not finite", CVector(100, kNaN, 10), 0},
        {"vehicle 7, not streamed for the reporter", CVector(100, 100, 10), 7},
    };
    Spawned(0, 100, 100);
    for (const auto& c : cases) {
        int serial = Launch(0, CVector(100, 100, 10));
        ASSERT_GE(serial, 0) << c.label;
        EXPECT_TRUE(Hit(0, serial, c.at, c.vehicleId).empty()) << c.label;
        // This second report is a valid one in itself, so an empty result means that the first one
        // used the record up.
        EXPECT_TRUE(Hit(0, serial, CVector(100, 100, 10)).empty()) << c.label << ": freed";
    }
}

// A hit naming a vehicle the reporter streams explodes at that vehicle, its
// position taken as an offset from it; the record is freed either way.
TEST_F(PlayerHitsTest, AHitOnAStreamedVehicleExplodesAtTheVehicle) {
    CPlayer* thrower = Spawned(0, 100, 100);
    CVehiclePool* vehicles = m_Server.Server()->GetVehiclePool();
    int32_t id = vehicles->New(130, 1, 105.0f, 100.0f, 10.0f, 0.0f, 1, 1);
    ASSERT_GT(id, 0);
    // Streams the vehicle in directly, without waiting for a streaming pass; a hit on a vehicle
    // the reporter does not stream is refused.
    m_Server.Server()->GetStreamer()->Kind<CVehicle>().StreamInFor(thrower, vehicles->Get(id));
    int serial = Launch(0, CVector(100, 100, 10));
    std::vector<RecordedSend> explosions =
        Hit(0, serial, CVector(1, 2, 3), static_cast<uint16_t>(id));
    ASSERT_FALSE(explosions.empty());
    Bytes payload(explosions[0].bytes.begin() + 1, explosions[0].bytes.end());
    PayloadReader reader(payload);
    EXPECT_EQ(reader.U8(), 2);  // the rocket's explosion type
    // The offset goes out as it came, not added to the vehicle's place as 106, 102, 13; the
    // vehicle id at the end says what it is relative to.
    EXPECT_EQ(reader.F32(), 1.0f);
    EXPECT_EQ(reader.F32(), 2.0f);
    EXPECT_EQ(reader.F32(), 3.0f);
    EXPECT_EQ(reader.U32(), thrower->GetKey());
    reader.U8();
    EXPECT_EQ(reader.U16(), id);
    EXPECT_TRUE(Hit(0, serial, CVector(1, 2, 3), static_cast<uint16_t>(id)).empty()) << "freed";
}

class PlayerHitsAtTick : public PlayerHitsTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(PlayerHitsAtTick, ARecordLivesItsLifetimeAcrossTheWrap) {
    Spawned(0, 100, 100);
    Tick() = GetParam() - 3000;
    // Two records from the same tick: one is used at the last moment it lives, the other a tick
    // later.
    int late = Launch(0, CVector(100, 100, 10));
    int onTime = Launch(0, CVector(100, 100, 10));
    // With 0 as the parameter the launches are at tick 0xFFFFF448 and this is tick 3000. An age of
    // 6000 is the rocket's full lifetime and still counts as alive; at 6001 the record has lapsed.
    Tick() += 6000;
    EXPECT_EQ(Hit(0, onTime, CVector(100, 100, 10)).size(), 1u);
    Tick() += 1;
    EXPECT_TRUE(Hit(0, late, CVector(100, 100, 10)).empty());  // lapsed 1 ms ago
    // With every record free again, four launches are taken.
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(Launch(0, CVector(100, 100, 10)), 0) << i;
    }
}

// The tick passes 2^31, where a signed reading turns negative, and 0, where the counter starts
// over.
INSTANTIATE_TEST_SUITE_P(WrapPoints, PlayerHitsAtTick, testing::Values(0x80000000u, 0u));

TEST_F(PlayerHitsTest, ExplosionsAndSoundsReachThePlayersNearThatSeeTheWorld) {
    Spawned(0, 0, 0);
    CPlayer* far = Spawned(1, 180, 0);  // beyond the explosion's square, in the sound's
    CPlayer* elsewhere = Spawned(2, 10, 10);
    // Slot 2 is nearer than slot 1 but in world 4, while both calls below are for world 1, so it
    // gets neither message.
    elsewhere->SetWorld(4);
    m_Sends.Clear();
    m_Server.Server()->CreateExplosion(1, 3, 0, 0, 5, nullptr, 7);
    m_Server.Server()->PlaySound(1, 0x1234, 0, 0, 5);
    std::vector<RecordedSend> explosions = m_Sends.Of(kExplosion);
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0].nPlayerIndex, 0);
    Bytes expected = {kExplosion, 3};
    PutF32(&expected, 0);
    PutF32(&expected, 0);
    PutF32(&expected, 5);
    // No thrower was given, so the key field holds 0xFFFFFFFF. The 7 after it is the last argument
    // of CreateExplosion, as passed.
    PutU32(&expected, 0xFFFFFFFF);
    expected.push_back(7);
    PutU16(&expected, 0);
    EXPECT_EQ(explosions[0].bytes, expected);
    std::vector<RecordedSend> sounds = m_Sends.Of(kSound);
    ASSERT_EQ(sounds.size(), 2u);
    Bytes sound = {kSound};
    PutU16(&sound, 0x1234);
    PutF32(&sound, 0);
    PutF32(&sound, 0);
    PutF32(&sound, 5);
    for (const RecordedSend& send : sounds) {
        EXPECT_TRUE(send.nPlayerIndex == 0 || send.nPlayerIndex == far->GetId());
        EXPECT_EQ(send.bytes, sound);
    }
}

}  // namespace
