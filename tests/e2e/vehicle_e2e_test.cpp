// The vehicle road in the real server binary: bots spawn at the default
// class's place beside cars that the script plugin creates, ask to enter,
// drive, wreck a car and see it respawn; the plugin refuses an entry or acts
// inside the vehicle events as a game mode would.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/bot/seat_payloads.h"
#include "tests/e2e/script_server.h"

namespace {

constexpr int kTimeoutMs = 5000;
constexpr int kQuietMs = 300;

// Client messages.
constexpr int kDriverSync = ClientMessageId(ClientMessage::DriverSync);
constexpr int kUnoccupiedSync = ClientMessageId(ClientMessage::UnoccupiedVehicleSync);
constexpr int kEnterRequest = ClientMessageId(ClientMessage::EnterVehicleRequest);
constexpr int kVehicleExploded = ClientMessageId(ClientMessage::VehicleExploded);

// Server messages.
constexpr int kDriverSyncRelay = 149;
constexpr int kNotice = 162;
constexpr int kReply = 163;
constexpr int kPlayerPosition = 184;
constexpr int kVehicleCreate = 238;
constexpr int kVehicleDestroy = 239;
constexpr int kSyncGiven = 253;
constexpr int kVehicleKilled = 254;

// Where the default class spawns everybody.
constexpr float kSpawnX = -657.786f;
// Cars are placed relative to this point, so that the freshly spawned bots are close enough to
// have them streamed in.
constexpr float kSpawnY = 762.576f;

// Starts from an empty record and fills in position and health alone. The height 11.6 is the one
// AddCar uses, so a report moves the car in the plane only.
VehicleSyncRecord VehicleAt(float x, float y) {
    VehicleSyncRecord record = EmptyVehicleSyncRecord();
    record.afPosition[0] = x;
    record.afPosition[1] = y;
    record.afPosition[2] = 11.6f;
    record.fHealth = 1000.0f;
    return record;
}

// One report of a driver: the health is the player's own, while the car's stays at the 1000 set by
// VehicleAt. Only x varies between calls, which is enough to tell one report from another.
Bytes DriverSync(uint16_t vehicleId, uint8_t health, float x) {
    DriverSyncRecord driver = {0, vehicleId, 0, health, 0, 0};
    return DriverSyncPayload(driver, VehicleAt(x, kSpawnY));
}

struct Player {
    Bot bot;
    int nId = -1;
};

class VehicleE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Server.Start());
        const char* names[] = {"Alpha", "Bravo", "Charlie"};
        for (int i = 0; i < 3; i++) {
            ASSERT_TRUE(JoinAndSpawn(&m_Players[i], names[i], i));
        }
    }
    bool JoinAndSpawn(Player* player, const std::string& name, int id) {
        if (!player->bot.Connect(m_Server.Port())) {
            return false;
        }
        player->bot.Join(name);
        player->nId = id;
        if (!m_Server.WaitForLine("event 4 " + std::to_string(id))) {
            return false;
        }
        return m_Server.Spawn(&player->bot, id);
    }
    // A car of the model beside the spawn place; answers its id.
    int AddCar(int model, float dx) {
        char command[128];
        snprintf(command, sizeof(command), "CreateVehicle %d 1 %g %g 11.6 0 1 2", model,
                 static_cast<double>(kSpawnX + dx), static_cast<double>(kSpawnY));
        return std::stoi(m_Server.Run(command));
    }
    // The reply code the bot receives for a request; -1 when none came.
    int ReplyTo(Player* player, const Bytes& request) {
        player->bot.ClearMessages();
        player->bot.Send(kEnterRequest, request);
        std::optional<BotMessage> reply = player->bot.WaitFor(kReply, kTimeoutMs);
        return reply ? reply->payload.back() : -1;
    }
    bool Granted(Player* player, const Bytes& request) {
        player->bot.ClearMessages();
        player->bot.Send(kEnterRequest, request);
        return player->bot.WaitFor(kNotice, kTimeoutMs).has_value();
    }

    ScriptServer m_Server;
    Player m_Players[3];
};

TEST_F(VehicleE2eTest, EntryGrantedThenTheFirstRecordSeatsAndRelaysToViewersOnly) {
    Player& driver = m_Players[0];
    Player& near = m_Players[1];
    Player& far = m_Players[2];
    // Charlie goes far away before the car is made: it sees neither.
    ASSERT_EQ("1", m_Server.Run("SetPlayerPosition 2 1000 0 10"));
    int car = AddCar(130, 3.0f);
    ASSERT_GT(car, 0);
    ASSERT_EQ("0", m_Server.Run("IsVehicleStreamedForPlayer " + std::to_string(car) + " 2"));

    ASSERT_TRUE(Granted(&driver, EnterRequestPayload(static_cast<uint16_t>(car), 15, 1, 18)));
    std::optional<BotMessage> seen = near.bot.WaitFor(kNotice, kTimeoutMs);
    ASSERT_TRUE(seen);
    EXPECT_EQ(9u, seen->payload.size());
    EXPECT_TRUE(m_Server.WaitForLine("event 13 0 " + std::to_string(car) + " 0"));

    driver.bot.Send(kDriverSync, DriverSync(static_cast<uint16_t>(car), 90, kSpawnX + 3.0f));
    EXPECT_TRUE(driver.bot.WaitFor(kSyncGiven, kTimeoutMs));
    EXPECT_TRUE(m_Server.WaitForLine("event 14 0 " + std::to_string(car) + " 0"));
    EXPECT_EQ("0", m_Server.Run("GetVehicleSyncer " + std::to_string(car)));

    near.bot.ClearMessages();
    far.bot.ClearMessages();
    driver.bot.Send(kDriverSync, DriverSync(static_cast<uint16_t>(car), 90, kSpawnX + 4.0f));
    std::optional<BotMessage> relay = near.bot.WaitFor(kDriverSyncRelay, kTimeoutMs);
    ASSERT_TRUE(relay);
    EXPECT_EQ(1u + 9u + 59u, relay->payload.size());
    far.bot.Collect(kQuietMs);
    EXPECT_EQ(0, far.bot.Count(kDriverSyncRelay));
}

// Both requests are built with vehicle id 0, because the car does not exist yet when the table is
// written; the loop fills in the real id.
struct RefusalCase {
    int model;
    Bytes first;   // the request that takes the seat or the entry point
    Bytes second;  // the request refused
    int code;
};

// Alpha takes its seat, Bravo asks and is refused; each case on a car of
// its own.
TEST_F(VehicleE2eTest, RefusalCodes) {
    const RefusalCase cases[] = {
        {130, EnterRequestPayload(0, 11, 4, 18), EnterRequestPayload(0, 15, 1, 18), 9},
        {130, EnterRequestPayload(0, 11, 4, 17), EnterRequestPayload(0, 11, 4, 18), 7},
        {130, EnterRequestPayload(0, 15, 1, 18), EnterRequestPayload(0, 15, 1, 18), 8},
        {166, EnterRequestPayload(0, 0, 255, 18), EnterRequestPayload(0, 0, 255, 18), 15},
        {136, EnterRequestPayload(0, 0, 0, 0), EnterRequestPayload(0, 0, 0, 0), 20},
    };
    float dx = 2.0f;
    for (RefusalCase c : cases) {
        SCOPED_TRACE(c.code);
        int car = AddCar(c.model, dx);
        dx += 1.0f;
        ASSERT_GT(car, 0);
        ASSERT_TRUE(
            m_Server.WaitUntil("IsVehicleStreamedForPlayer " + std::to_string(car) + " 1", "1"));
        c.first[1] = static_cast<uint8_t>(car);
        c.second[1] = static_cast<uint8_t>(car);
        ASSERT_TRUE(Granted(&m_Players[0], c.first));
        EXPECT_EQ(c.code, ReplyTo(&m_Players[1], c.second));
    }
    // The game mode refuses in the request event.
    int car = AddCar(130, dx);
    ASSERT_EQ("ok", m_Server.Run("react 13 0"));
    EXPECT_EQ(70,
              ReplyTo(&m_Players[2], EnterRequestPayload(static_cast<uint16_t>(car), 15, 1, 18)));
}

TEST_F(VehicleE2eTest, OnFootDriverRecordWithHealth255ChangesNothing) {
    int car = AddCar(130, 3.0f);
    m_Players[0].bot.ClearMessages();
    m_Players[0].bot.Send(kDriverSync, DriverSync(static_cast<uint16_t>(car), 255, kSpawnX + 50));
    // The position message doubles as the sign that the record has been processed, so the state
    // read below is the state after it. Health stays 100 rather than 255, and the player is not
    // put in the car.
    EXPECT_TRUE(m_Players[0].bot.WaitFor(kPlayerPosition, kTimeoutMs));
    EXPECT_EQ("100", m_Server.Run("GetPlayerHealth 0"));
    EXPECT_EQ("0", m_Server.Run("GetPlayerInVehicleStatus 0"));
    EXPECT_NE("1", m_Server.Run("GetVehicleSyncKind " + std::to_string(car)));
}

TEST_F(VehicleE2eTest, WreckRespawnsWithTheNextSequenceAndOldRecordsAreIgnored) {
    int car = AddCar(130, 3.0f);
    std::string id = std::to_string(car);
    // The nearest player becomes the car's syncer at the streamer's pass.
    ASSERT_TRUE(m_Server.WaitUntil("GetVehicleSyncKind " + id, "4"));
    int syncer = std::stoi(m_Server.Run("GetVehicleSyncer " + id));
    ASSERT_GE(syncer, 0);
    Player& reporter = m_Players[syncer];
    Player& viewer = m_Players[syncer == 0 ? 1 : 0];
    Bytes exploded;
    PutU16(&exploded, static_cast<uint16_t>(car));
    PutU32(&exploded, 0);
    exploded.push_back(0);
    viewer.bot.ClearMessages();
    reporter.bot.Send(kVehicleExploded, exploded);
    std::optional<BotMessage> killed = viewer.bot.WaitFor(kVehicleKilled, kTimeoutMs);
    ASSERT_TRUE(killed);
    EXPECT_TRUE(m_Server.WaitForLine("event 26 " + id));
    // What came before the kill (the car's creation among it) is gone.
    viewer.bot.ClearMessages();

    std::optional<BotMessage> created = viewer.bot.WaitFor(kVehicleCreate, 5000 + kTimeoutMs);
    ASSERT_TRUE(created);
    EXPECT_EQ(1, viewer.bot.Count(kVehicleDestroy));
    PayloadReader reader(created->payload);
    EXPECT_EQ(car, reader.U16());
    EXPECT_EQ(1, reader.U16());
    EXPECT_TRUE(m_Server.WaitForLine("event 27 " + id));

    ASSERT_TRUE(m_Server.WaitUntil("GetVehicleSyncKind " + id, "4"));
    Player& now = m_Players[std::stoi(m_Server.Run("GetVehicleSyncer " + id))];
    for (uint16_t sequence : {0, 1}) {
        now.bot.Send(kUnoccupiedSync,
                     UnoccupiedSyncPayload(static_cast<uint16_t>(car), sequence,
                                           VehicleAt(kSpawnX + 7.0f + sequence, kSpawnY)));
        now.bot.Collect(kQuietMs);
    }
    std::string position = m_Server.Run("GetVehiclePosition " + id + " x y z");
    EXPECT_EQ(0u, position.find("1 -649.786")) << position;
}

// A game mode acting inside the vehicle events: the server neither crashes
// nor undoes what the plugin did.
TEST_F(VehicleE2eTest, PluginActingInsideTheVehicleEvents) {
    int car = AddCar(130, 3.0f);
    uint16_t id = static_cast<uint16_t>(car);
    ASSERT_EQ("ok", m_Server.Run("react 13 1 DeleteVehicle " + std::to_string(car)));
    EXPECT_EQ(70, ReplyTo(&m_Players[0], EnterRequestPayload(id, 15, 1, 18)));
    EXPECT_EQ("0", m_Server.Run("GetVehicleModel " + std::to_string(car)));

    car = AddCar(130, 3.0f);
    id = static_cast<uint16_t>(car);
    ASSERT_TRUE(
        m_Server.WaitUntil("IsVehicleStreamedForPlayer " + std::to_string(car) + " 0", "1"));
    ASSERT_EQ("ok", m_Server.Run("react 14 1 RemovePlayerFromVehicle 0"));
    ASSERT_TRUE(Granted(&m_Players[0], EnterRequestPayload(id, 15, 1, 18)));
    m_Players[0].bot.Send(kDriverSync, DriverSync(id, 50, kSpawnX + 3.0f));
    EXPECT_TRUE(m_Server.WaitForLine("react 14 1"));
    EXPECT_EQ("100", m_Server.Run("GetPlayerHealth 0"));
    EXPECT_EQ("0", m_Server.Run("GetPlayerInVehicleStatus 0"));

    ASSERT_EQ("ok", m_Server.Run("react 15 1 DeleteVehicle " + std::to_string(car)));
    ASSERT_TRUE(Granted(&m_Players[0], EnterRequestPayload(id, 15, 1, 18)));
    m_Players[0].bot.Send(kDriverSync, DriverSync(id, 50, kSpawnX + 3.0f));
    ASSERT_TRUE(m_Server.WaitUntil("GetPlayerInVehicleStatus 0", "3"));
    EXPECT_EQ("1", m_Server.Run("RemovePlayerFromVehicle 0"));
    // Held across the exit event, the car is only marked there and goes
    // once the leave is done.
    EXPECT_TRUE(m_Server.WaitForLine("react 15 0"));
    EXPECT_EQ("0", m_Server.Run("GetVehicleModel " + std::to_string(car)));
    EXPECT_EQ("1", m_Server.Run("IsPlayerConnected 0"));
}

}  // namespace
