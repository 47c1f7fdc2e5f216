// What every slot that takes the id of a player, an entity or a table entry
// answers when the id names nothing, written out here slot by slot. Each row
// is checked three ways: the header's last column (the missing-value slots
// built from it, which are also what an unbuilt slot answers), and the real
// table on a real server, once for ids that were never used or are out of
// range and once for an id that was used and freed. A slot that gains an id
// without a row here fails the second test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "server/entities/channel_table.h"
#include "server/plugins/plugin_slots.h"
#include "tests/core/new_server.h"
#include "tests/players/player_server.h"
#include "tests/plugins/slot_parameters.h"

namespace {

enum Kind {
    PLAYER,
    VEHICLE,
    OBJECT,
    PICKUP,
    CHECKPOINT,
    SPHERE,
    MAP_MARKER,
    SCREEN_IMAGE,
    SCREEN_TEXT,
    CHANNEL_ENTRY,
    PLUGIN,
    KEY_BIND
};

// The parameter that carries an id of the kind, unless the row names another.
const char* ParamOf(Kind kind) {
    switch (kind) {
        case PLAYER:
            return "playerId";
        case VEHICLE:
            return "vehicleId";
        case OBJECT:
            return "objectId";
        case PICKUP:
            return "pickupId";
        case CHECKPOINT:
            return "checkpointId";
        case SPHERE:
            return "sphereId";
        case MAP_MARKER:
        case SCREEN_IMAGE:
        case SCREEN_TEXT:
            return "index";
        case CHANNEL_ENTRY:
            return "id";
        case PLUGIN:
            return "pluginId";
        case KEY_BIND:
            return "slot";
    }
    return "";
}

// What a slot answers for a missing id: its result as text ("void" for
// none, "null" for a null pointer, "0.0" for a float zero) and what it
// writes through its out-pointers: "nothing", or "zeros" (a zero of the
// pointed-to type through every pointer; for a text, the terminator).
struct Row {
    int slot;
    Kind kind;
    const char* answer;
    const char* writes = "nothing";
    const char* param = nullptr;
};

constexpr const char* Z = "zeros";

// Every slot whose answer a missing id decides, with that answer.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // Plugins, by load index.
        {2, PLUGIN, "0"},
        {4, PLUGIN, "0"},
        {6, PLUGIN, "null", Z},
        // Chat and game texts; -1 and 255 mean every player.
        {10, PLAYER, "0"},
        {11, PLAYER, "0"},
        // Key bindings, map markers, on-screen images and texts, channels.
        {93, KEY_BIND, "0", Z},
        {94, KEY_BIND, "0"},
        {95, KEY_BIND, "0"},
        {98, MAP_MARKER, "void"},
        {99, MAP_MARKER, "0"},
        {101, SCREEN_IMAGE, "void"},
        {102, PLAYER, "0"},
        {103, PLAYER, "0"},
        {104, PLAYER, "0"},
        {105, PLAYER, "0"},
        {106, PLAYER, "0"},
        {107, PLAYER, "0"},
        {108, PLAYER, "0"},
        {110, SCREEN_TEXT, "void"},
        {111, PLAYER, "0"},
        {112, PLAYER, "0"},
        {113, PLAYER, "0"},
        {114, PLAYER, "0"},
        {115, PLAYER, "0"},
        {116, CHANNEL_ENTRY, "1"},
        {117, CHANNEL_ENTRY, "1"},
        {120, PLAYER, "0"},
        // Players.
        {125, PLAYER, "0"},
        {126, PLAYER, "0"},
        {127, PLAYER, "0", Z},
        {128, PLAYER, "1"},
        {129, PLAYER, "1"},
        {134, PLAYER, "0"},
        {135, PLAYER, "0"},
        {136, PLAYER, "0", "nothing", "targetPlayerId"},
        {136, PLAYER, "0"},
        {137, PLAYER, "0"},
        {138, PLAYER, "0"},
        {139, PLAYER, "0"},
        {140, PLAYER, "0"},
        {141, PLAYER, "0"},
        {142, PLAYER, "0"},
        {143, PLAYER, "0"},
        {144, PLAYER, "0"},
        {145, PLAYER, "0", Z},
        {146, PLAYER, "0"},
        {147, PLAYER, "0"},
        {148, PLAYER, "0"},
        {149, PLAYER, "0"},
        {150, PLAYER, "0"},
        {151, PLAYER, "0"},
        {152, PLAYER, "4294967295"},
        {153, PLAYER, "0"},
        {154, PLAYER, "0"},
        {156, PLAYER, "0"},
        {157, PLAYER, "0"},
        {158, PLAYER, "0"},
        {159, PLAYER, "0"},
        {160, PLAYER, "0"},
        {161, PLAYER, "-1"},
        {162, PLAYER, "0"},
        {163, PLAYER, "0.0"},
        {164, PLAYER, "0", Z},
        {165, PLAYER, "0"},
        {166, PLAYER, "0"},
        {167, PLAYER, "0.0"},
        {168, PLAYER, "0"},
        {169, PLAYER, "0.0"},
        {170, PLAYER, "0"},
        {171, PLAYER, "0"},
        {172, PLAYER, "0"},
        {173, PLAYER, "0", Z},
        {174, PLAYER, "0"},
        {175, PLAYER, "0", Z},
        {176, PLAYER, "0"},
        {177, PLAYER, "0"},
        {178, PLAYER, "0.0"},
        {179, PLAYER, "0"},
        {180, PLAYER, "0"},
        {181, PLAYER, "0"},
        {182, PLAYER, "0"},
        {183, PLAYER, "-1"},
        {184, PLAYER, "-1"},
        {185, PLAYER, "0"},
        {186, PLAYER, "0"},
        {187, PLAYER, "0"},
        {187, VEHICLE, "0"},
        {188, PLAYER, "0"},
        {189, PLAYER, "0"},
        {190, PLAYER, "-1"},
        {191, PLAYER, "0"},
        // The player option word: setters and getters alike.
        {192, PLAYER, "0"},
        {193, PLAYER, "0"},
        {194, PLAYER, "0"},
        {195, PLAYER, "0"},
        {196, PLAYER, "0"},
        {197, PLAYER, "0"},
        {198, PLAYER, "0"},
        {199, PLAYER, "0"},
        {200, PLAYER, "0"},
        {201, PLAYER, "0"},
        {202, PLAYER, "0"},
        {203, PLAYER, "0"},
        {204, PLAYER, "0"},
        {205, PLAYER, "0"},
        {206, PLAYER, "0"},
        {207, PLAYER, "0"},
        {208, PLAYER, "0"},
        {209, PLAYER, "0"},
        {210, PLAYER, "0"},
        {211, PLAYER, "0"},
        {212, PLAYER, "0"},
        {213, PLAYER, "0"},
        {214, PLAYER, "0"},
        {215, PLAYER, "0"},
        {216, PLAYER, "0"},
        {217, PLAYER, "0"},
        {218, PLAYER, "0"},
        {219, PLAYER, "0"},
        {220, PLAYER, "0"},
        {221, PLAYER, "0"},
        {222, PLAYER, "0"},
        {223, PLAYER, "0"},
        {224, PLAYER, "0"},
        {225, PLAYER, "0"},
        {226, PLAYER, "0"},
        {227, PLAYER, "-1"},
        {228, PLAYER, "-1"},
        {229, PLAYER, "0"},
        {230, PLAYER, "0"},
        {231, PLAYER, "0"},
        {232, PLAYER, "0"},
        {349, PLAYER, "0", Z},
        // Vehicles.
        {234, VEHICLE, "0"},
        {235, VEHICLE, "-1"},
        {236, VEHICLE, "-1"},
        {237, VEHICLE, "0"},
        {237, PLAYER, "0"},
        {238, VEHICLE, "0"},
        {239, VEHICLE, "-1"},
        {240, VEHICLE, "0"},
        {241, VEHICLE, "-1"},
        {242, VEHICLE, "0"},
        {243, VEHICLE, "0"},
        {244, VEHICLE, "0"},
        {245, VEHICLE, "0"},
        {246, VEHICLE, "0"},
        {247, VEHICLE, "0"},
        {248, VEHICLE, "0"},
        {249, VEHICLE, "0"},
        {250, VEHICLE, "0"},
        {251, VEHICLE, "0"},
        {252, VEHICLE, "0"},
        {253, VEHICLE, "0"},
        {254, VEHICLE, "0"},
        {255, VEHICLE, "0"},
        {256, VEHICLE, "0"},
        {257, VEHICLE, "0"},
        {258, VEHICLE, "0"},
        {259, VEHICLE, "0"},
        {260, VEHICLE, "0"},
        {261, VEHICLE, "0"},
        {262, VEHICLE, "0"},
        {263, VEHICLE, "0"},
        {264, VEHICLE, "0"},
        {265, VEHICLE, "0"},
        {266, VEHICLE, "0"},
        {267, VEHICLE, "0"},
        {268, VEHICLE, "0"},
        {269, VEHICLE, "0"},
        {270, VEHICLE, "0"},
        {271, VEHICLE, "0"},
        {272, VEHICLE, "0"},
        {273, VEHICLE, "0"},
        {274, VEHICLE, "0.0"},
        {275, VEHICLE, "0"},
        {276, VEHICLE, "0"},
        {277, VEHICLE, "0"},
        {278, VEHICLE, "0"},
        {279, VEHICLE, "0"},
        {280, VEHICLE, "0"},
        {281, VEHICLE, "0"},
        {282, VEHICLE, "0"},
        {283, VEHICLE, "0"},
        {284, VEHICLE, "0"},
        {285, VEHICLE, "0"},
        {286, VEHICLE, "0"},
        {287, VEHICLE, "0"},
        {288, VEHICLE, "0"},
        {289, VEHICLE, "0"},
        {290, VEHICLE, "-1"},
        {291, VEHICLE, "0"},
        {292, VEHICLE, "0"},
        {293, VEHICLE, "-1"},
        {294, VEHICLE, "0"},
        {295, VEHICLE, "0"},
        {302, VEHICLE, "0"},
        {303, VEHICLE, "0"},
        {304, VEHICLE, "0.0"},
        {305, VEHICLE, "0"},
        {306, VEHICLE, "0"},
        {347, VEHICLE, "0"},
        {348, VEHICLE, "0"},
        // Pickups.
        {308, PICKUP, "0"},
        {309, PICKUP, "0"},
        {309, PLAYER, "0"},
        {310, PICKUP, "0"},
        {311, PICKUP, "-1"},
        {312, PICKUP, "0"},
        {313, PICKUP, "0"},
        {314, PICKUP, "0"},
        {315, PICKUP, "0"},
        {316, PICKUP, "0"},
        {317, PICKUP, "-1"},
        {318, PICKUP, "0"},
        {319, PICKUP, "0"},
        {320, PICKUP, "0"},
        {321, PICKUP, "0"},
        {322, PICKUP, "0"},
        // Objects.
        {324, OBJECT, "0"},
        {325, OBJECT, "0"},
        {325, PLAYER, "0"},
        {326, OBJECT, "0"},
        {327, OBJECT, "0"},
        {328, OBJECT, "-1"},
        {329, OBJECT, "0"},
        {330, OBJECT, "0"},
        {331, OBJECT, "0"},
        {332, OBJECT, "0"},
        {333, OBJECT, "0"},
        {334, OBJECT, "0"},
        {335, OBJECT, "0"},
        {336, OBJECT, "0"},
        {337, OBJECT, "0"},
        {338, OBJECT, "0"},
        {339, OBJECT, "0"},
        {340, OBJECT, "0"},
        {341, OBJECT, "0"},
        {342, OBJECT, "0"},
        {343, OBJECT, "0"},
        {344, OBJECT, "0"},
        // Checkpoints.
        {351, CHECKPOINT, "0"},
        {352, CHECKPOINT, "0"},
        {352, PLAYER, "0"},
        {353, CHECKPOINT, "0"},
        {354, CHECKPOINT, "-1"},
        {355, CHECKPOINT, "0"},
        {356, CHECKPOINT, "0"},
        {357, CHECKPOINT, "0"},
        {358, CHECKPOINT, "0"},
        {359, CHECKPOINT, "0"},
        {360, CHECKPOINT, "0.0"},
        {361, CHECKPOINT, "-1"},
        // Spheres.
        {363, SPHERE, "0"},
        {364, SPHERE, "0"},
        {364, PLAYER, "0"},
        {365, SPHERE, "0"},
        {366, SPHERE, "-1"},
        {367, SPHERE, "0"},
        {368, SPHERE, "0"},
        {369, SPHERE, "0"},
        {370, SPHERE, "0"},
        {371, SPHERE, "0"},
        {372, SPHERE, "0.0"},
        {373, SPHERE, "-1"},
    };
    return rows;
}

// Parameters that name a player or an entity but whose answer no missing id
// decides: the slot acts all the same.
const std::vector<std::pair<int, std::string>>& NotDecidedByAMissingId() {
    static const std::vector<std::pair<int, std::string>> params = {
        {81, "responsiblePlayerId"},  // the explosion has no responsible player
        {231, "targetId"},            // the player spectates nobody
        {350, "playerId"},            // the checkpoint is shown to every player
        {362, "playerId"},            // the sphere is shown to every player
    };
    return params;
}

// The arguments of one call and what the slot wrote through its pointers.
struct Call {
    std::vector<std::string> names;
    size_t idIndex = 0;
    int32_t id = 0;
    // The live player and entities that the slot's other ids name.
    std::map<std::string, int32_t> live;
    static constexpr size_t kMaxParams = 16;
    static constexpr unsigned char kUntouched = 0x5A;
    unsigned char storage[kMaxParams][256];
    size_t outSize[kMaxParams] = {};  // 0 where the parameter is no out-pointer

    Call() { std::memset(storage, kUntouched, sizeof(storage)); }

    // "nothing", "zeros" or "other".
    std::string Writes() const {
        bool nothing = true;
        bool zeros = true;
        for (size_t i = 0; i < kMaxParams; i++) {
            for (size_t b = 0; outSize[i] != 0 && b < sizeof(storage[i]); b++) {
                nothing = nothing && storage[i][b] == kUntouched;
                zeros = zeros && storage[i][b] == (b < outSize[i] ? 0 : kUntouched);
            }
        }
        return nothing ? "nothing" : zeros ? "zeros" : "other";
    }
};

template <class T>
T Argument(Call* call, size_t i) {
    if constexpr (std::is_same_v<T, const char*>) {
        return "x";
    } else if constexpr (std::is_pointer_v<T>) {
        using Pointee = std::remove_pointer_t<T>;
        if constexpr (!std::is_const_v<Pointee>) {
            call->outSize[i] = sizeof(Pointee);
        }
        return reinterpret_cast<T>(call->storage[i]);
    } else if constexpr (std::is_integral_v<T>) {
        if (i == call->idIndex) {
            return static_cast<T>(call->id);
        }
        auto live = call->live.find(call->names[i]);
        if (live != call->live.end()) {
            return static_cast<T>(live->second);
        }
        return static_cast<T>(call->names[i] == "size" ? 64 : 1);
    } else {
        return static_cast<T>(1);
    }
}

template <class R>
std::string AnswerText(R value) {
    if constexpr (std::is_pointer_v<R>) {
        return value == nullptr ? "null" : "pointer";
    } else if constexpr (std::is_floating_point_v<R>) {
        return value == 0 ? "0.0" : std::to_string(value);
    } else {
        return std::to_string(static_cast<int64_t>(value));
    }
}

template <class R, class F, class... A, size_t... I>
std::string CallWith(F fn, Call* call, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        fn(Argument<A>(call, I)...);
        return "void";
    } else {
        return AnswerText(fn(Argument<A>(call, I)...));
    }
}

template <class R, class... A>
std::string Invoke(R(ZORV_CDECL* fn)(A...), Call* call) {
    return CallWith<R, decltype(fn), A...>(fn, call, std::index_sequence_for<A...>());
}

// The formatting slots get no arguments after their format.
template <class R, class... A>
std::string Invoke(R(ZORV_CDECL* fn)(A..., ...), Call* call) {
    return CallWith<R, decltype(fn), A...>(fn, call, std::index_sequence_for<A...>());
}

struct Slot {
    int index;
    const char* name;
    const char* params;
    std::string (*invoke)(const PluginFunctionTable& table, Call* call);
};

#define ZORV_MISSING_ROW_SLOT(index, result, name, params, missing) \
    {index, #name, #params,                                         \
     [](const PluginFunctionTable& table, Call* call) { return Invoke(table.name, call); }},
const Slot kSlots[] = {ZORV_PLUGIN_FUNCTIONS(ZORV_MISSING_ROW_SLOT)};
#undef ZORV_MISSING_ROW_SLOT

using Outcome = std::pair<std::string, std::string>;  // (answer, writes)

const int32_t kMinInt = std::numeric_limits<int32_t>::min();
const int32_t kMaxInt = std::numeric_limits<int32_t>::max();
constexpr int32_t kLivePlayer = 0;
constexpr int32_t kFreedPlayer = 5;
constexpr int32_t kFreedChannel = 12;

// Ids that name nothing: out of range on either side, and in range but
// never used. -1 and 255 stay out of the players' list: some player slots
// take them for every player. 256 would find player 0 if only the id's low
// byte were looked at.
std::vector<int32_t> MissingIds(Kind kind) {
    switch (kind) {
        case PLAYER:
            return {-2, 57, 100, 256, kMinInt};
        case VEHICLE:
            return {-1, 0, 999, 1001, kMaxInt};
        case OBJECT:
            return {-1, 2999, 3000, kMinInt};
        case PICKUP:
        case CHECKPOINT:
        case SPHERE:
            return {-1, 1999, 2000, kMaxInt};
        case MAP_MARKER:
            return {-1, 99, 100};
        case SCREEN_IMAGE:
            return {-1, 127, 128};
        case SCREEN_TEXT:
            return {-1, 255, 256};
        case CHANNEL_ENTRY:
            return {-1, 10, 29, 31};
        case PLUGIN:
            return {-1, 1, 50};  // the hook plugin alone has id 0
        case KEY_BIND:
            return {-1, 50, kMaxInt};
    }
    return {};
}

class MissingValuesTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPluginFunctionTable(&m_Header);
        ASSERT_NE(m_Server.Add(kLivePlayer, "Live"), nullptr);
        PluginFunctionTable& t = Real();
        ASSERT_EQ(t.GetNumberOfPlugins(), 1);
        int32_t vehicle = t.CreateVehicle(130, 0, 1.0f, 2.0f, 3.0f, 0.0f, 1, 2);
        int32_t object = t.CreateObject(300, 0, 1.0f, 2.0f, 3.0f, 255);
        int32_t pickup = t.CreatePickup(400, 0, 1, 1.0f, 2.0f, 3.0f, 255, 1);
        int32_t checkpoint = t.CreateCheckpoint(-1, 0, 1.0f, 2.0f, 3.0f, 1, 2, 3, 4, 5.0f);
        int32_t sphere = t.CreateSphere(-1, 0, 1.0f, 2.0f, 3.0f, 1, 2, 3, 5.0f);
        ASSERT_GT(vehicle, 0);
        ASSERT_GE(object, 0);
        ASSERT_GE(pickup, 0);
        ASSERT_GE(checkpoint, 0);
        ASSERT_GE(sphere, 0);
        m_Live = {{"playerId", kLivePlayer},    {"targetPlayerId", kLivePlayer},
                  {"targetId", kLivePlayer},    {"vehicleId", vehicle},
                  {"objectId", object},         {"pickupId", pickup},
                  {"checkpointId", checkpoint}, {"sphereId", sphere}};
    }

    static PluginFunctionTable& Real() { return *CurrentSlots(); }

    Outcome Run(const PluginFunctionTable& table, const Slot& slot, size_t idIndex, int32_t id) {
        Call call;
        call.names = ParameterNames(slot.params);
        call.idIndex = idIndex;
        call.id = id;
        call.live = m_Live;
        std::string answer = slot.invoke(table, &call);
        return {answer, call.Writes()};
    }

    // The id stays missing: of the slots in the rows only SetChannelEntry
    // ever makes what an id names.
    static void Forget(Kind kind, int32_t id) {
        if (kind == CHANNEL_ENTRY) {
            g_pTestServer->GetChannelTable()->Remove(static_cast<uint32_t>(id));
        }
    }

    // Makes one of the kind and frees it again; answers its id, or -1 for the
    // kinds that are never freed: plugins are never unloaded, and a key
    // binding is only emptied, its slot still answering.
    int32_t Freed(Kind kind) {
        PluginFunctionTable& t = Real();
        int32_t id = -1;
        int32_t deleted = 1;
        switch (kind) {
            case PLAYER:
                if (m_Server.Add(kFreedPlayer, "Freed") == nullptr) {
                    return -1;
                }
                id = kFreedPlayer;
                deleted = t.KickPlayer(id);
                break;
            case VEHICLE:
                id = t.CreateVehicle(131, 0, 5.0f, 5.0f, 5.0f, 0.0f, 1, 1);
                deleted = t.DeleteVehicle(id);
                break;
            case OBJECT:
                id = t.CreateObject(301, 0, 5.0f, 5.0f, 5.0f, 255);
                deleted = t.DeleteObject(id);
                break;
            case PICKUP:
                id = t.CreatePickup(401, 0, 1, 5.0f, 5.0f, 5.0f, 255, 1);
                deleted = t.DeletePickup(id);
                break;
            case CHECKPOINT:
                id = t.CreateCheckpoint(-1, 0, 5.0f, 5.0f, 5.0f, 1, 2, 3, 4, 5.0f);
                deleted = t.DeleteCheckpoint(id);
                break;
            case SPHERE:
                id = t.CreateSphere(-1, 0, 5.0f, 5.0f, 5.0f, 1, 2, 3, 5.0f);
                deleted = t.DeleteSphere(id);
                break;
            case MAP_MARKER:
                id = t.CreateMapMarker(-1, 0, 5.0f, 5.0f, 5.0f, 1, 0xFF, 1);
                t.DeleteMapMarker(id);
                break;
            case SCREEN_IMAGE:
                id = t.CreateScreenImage(-1, "image", 1, 1, 0, 0, 0.0f, 255, 0);
                t.DeleteScreenImage(id);
                break;
            case SCREEN_TEXT:
                id = t.CreateScreenText(-1, "text", 1, 1, 0xFF, 0);
                t.DeleteScreenText(id);
                break;
            case CHANNEL_ENTRY:
                id = kFreedChannel;
                t.SetChannelEntry(id, "name", "text", 1);
                EXPECT_NE(g_pTestServer->GetChannelTable()->Get(kFreedChannel), nullptr);
                deleted = t.RemoveChannelEntry(id);
                break;
            case PLUGIN:
            case KEY_BIND:
                return -1;
        }
        EXPECT_GE(id, 0) << "made no entity of kind " << kind;
        EXPECT_EQ(deleted, 1) << "kind " << kind << " id " << id << " was not freed at once";
        return id;
    }

    PlayerServer m_Server;
    PluginFunctionTable m_Header;
    std::map<std::string, int32_t> m_Live;
};

size_t IndexOf(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); i++) {
        if (names[i] == name) {
            return i;
        }
    }
    return names.size();
}

TEST_F(MissingValuesTest, EverySlotAnswersItsMissingValueInTheHeaderAndOnTheServer) {
    for (const Row& row : Rows()) {
        const Slot& slot = kSlots[row.slot];
        ASSERT_EQ(slot.index, row.slot);
        std::string param = row.param != nullptr ? row.param : ParamOf(row.kind);
        std::string label =
            "slot " + std::to_string(row.slot) + " " + slot.name + " (" + param + ")";
        std::vector<std::string> names = ParameterNames(slot.params);
        size_t idIndex = IndexOf(names, param);
        ASSERT_LT(idIndex, names.size()) << label << " has no such parameter";
        const Outcome expected(row.answer, row.writes);

        EXPECT_EQ(Run(m_Header, slot, idIndex, MissingIds(row.kind)[0]), expected)
            << label << ": the header's column";
        for (int32_t id : MissingIds(row.kind)) {
            Forget(row.kind, id);
            EXPECT_EQ(Run(Real(), slot, idIndex, id), expected) << label << " for id " << id;
        }
        int32_t freed = Freed(row.kind);
        if (freed >= 0) {
            EXPECT_EQ(Run(Real(), slot, idIndex, freed), expected)
                << label << " for freed id " << freed;
        }
    }
    // The live ones the other ids named are still there.
    EXPECT_EQ(Real().IsPlayerConnected(kLivePlayer), 1);
    EXPECT_NE(Real().GetVehicleModel(m_Live["vehicleId"]), 0);
}

// A slot that names a player or an entity has a row for that id, or its
// answer is not the missing id's to decide.
TEST(MissingValueRows, CoverEverySlotThatTakesTheIdOfAPlayerEntityOrPlugin) {
    const std::vector<std::string> idNames = {
        "playerId",  "targetPlayerId", "targetId", "responsiblePlayerId",
        "vehicleId", "objectId",       "pickupId", "checkpointId",
        "sphereId",  "pluginId"};
    std::vector<std::pair<int, std::string>> covered = NotDecidedByAMissingId();
    for (const Row& row : Rows()) {
        covered.emplace_back(row.slot, row.param != nullptr ? row.param : ParamOf(row.kind));
    }
    for (const Slot& slot : kSlots) {
        for (const std::string& name : ParameterNames(slot.params)) {
            if (IndexOf(idNames, name) == idNames.size()) {
                continue;
            }
            bool found = false;
            for (const auto& entry : covered) {
                found = found || (entry.first == slot.index && entry.second == name);
            }
            EXPECT_TRUE(found) << "slot " << slot.index << " " << slot.name << " (" << name
                               << ") has no row";
        }
    }
}

}  // namespace
