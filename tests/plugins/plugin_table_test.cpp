// The function table as plugins see it: its layout, no null slot, and what
// every slot answers before the server object exists.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "server/core/console_control.h"
#include "server/core/server.h"
#include "server/plugin_table/plugin_table.h"
#include "server/plugins/plugin_manager.h"
#include "tests/core/new_server.h"
#include "tests/plugins/plugin_folder.h"

namespace {

// Calls a slot with every argument zero (null for pointers).
template <class R, class... P>
R CallZeroed(R(ZORV_CDECL* fn)(P...)) {
    // P{} value-initialises each parameter type, which gives 0 for numbers and null for pointers.
    return fn(P{}...);
}
template <class R, class... P>
R CallZeroed(R(ZORV_CDECL* fn)(P..., ...)) {
    // A slot with C variadic arguments has a different function type, which the overload above
    // does not match. Only the named parameters are filled; nothing is passed for the rest.
    return fn(P{}...);
}

struct SlotAnswer {
    int index;
    const char* name;
    std::string answer;    // what the slot answered, as text
    std::string expected;  // its missing value
};

template <class T>
std::string Text(T value) {
    return std::to_string(value);
}
// Chosen over the template only when the argument is exactly const void*. That is why the missing
// value for exports is cast: a bare nullptr would pick the template, and std::to_string does not
// take it.
std::string Text(const void* value) {
    return value == nullptr ? "null" : "pointer";
}

// The last column of ZORV_PLUGIN_FUNCTIONS is written with these macros. Here they turn it into
// the text AnswerOf gives for the same value, so both sides compare as strings. Arguments such as
// buf name parameters of the slot that do not exist here, and are dropped.
#define ZORV_NULL nullptr
#define ZORV_MISSING_VALUE(v) Text(v)
#define ZORV_MISSING_NOTHING std::string("void")
#define ZORV_MISSING_NO_EXPORTS(sizeOut) Text(static_cast<const void*>(nullptr))
#define ZORV_MISSING_EMPTY_TEXT(buf) Text(0)
#define ZORV_MISSING_ZERO_OUT3(x, y, z) Text(0)
#define ZORV_MISSING_ZERO_OUT4(a, b, c, d) Text(0)

template <class F>
std::string AnswerOf(F fn) {
    // A void result cannot be passed to Text, so that branch must be discarded at compile time.
    // The decltype only inspects the type, so the slot is called once.
    if constexpr (std::is_void_v<decltype(CallZeroed(fn))>) {
        CallZeroed(fn);
        return "void";
    } else {
        return Text(CallZeroed(fn));
    }
}

// Every slot, called with zero arguments, with what it answered.
std::vector<SlotAnswer> CallEverySlot(const PluginFunctionTable* table) {
    std::vector<SlotAnswer> answers;
// Expands to one push_back for each slot in list order, so an entry's position in the vector
// follows the list.
#define ZORV_CALL_SLOT(index, result, name, params, missing) \
    answers.push_back({index, #name, AnswerOf(table->name), missing});
    ZORV_PLUGIN_FUNCTIONS(ZORV_CALL_SLOT)
#undef ZORV_CALL_SLOT
    return answers;
}

// These slots can answer without the server object, so their result may differ from the missing
// value. Slot 3, for one, gives the number of plugins.
bool ActsBeforeTheServerExists(int index) {
    return index == 0 || (index >= 2 && index <= 9) || index == 20;
}

TEST(PluginFunctionTable, EverySlotIsSetAndStructSizeIsTheTableSize) {
    CPluginManager manager(&FillPluginFunctionTable);
    const PluginFunctionTable* table = manager.GetFunctionTable();
    EXPECT_EQ(table->structSize, sizeof(PluginFunctionTable));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(table);
    size_t first = offsetof(PluginFunctionTable, GetServerVersion);
    // Counting from the first function pointer allows for padding after structSize on 64 bits.
    // Equality also shows that nothing follows the last slot.
    EXPECT_EQ(sizeof(PluginFunctionTable), first + ZORV_PLUGIN_FUNCTION_COUNT * sizeof(void*));
    for (int i = 0; i < ZORV_PLUGIN_FUNCTION_COUNT; i++) {
        void* slot;
        // The slots have many different function types, so each is read as plain bytes instead of
        // through its member.
        std::memcpy(&slot, bytes + first + i * sizeof(void*), sizeof(slot));
        EXPECT_NE(slot, nullptr) << "slot " << i;
    }
}

TEST(PluginFunctionTable, SlotsAreInTheirFixedOrder) {
    // The order is the binary interface; a few fixed points of it.
    size_t first = offsetof(PluginFunctionTable, GetServerVersion);
    // Turns a byte offset into a slot number that is the same for any pointer size: on 32 bits
    // LogMessage lies at 36, and (36 - 4) / 4 = 8.
    auto at = [first](size_t offset) { return (offset - first) / sizeof(void*); };
    EXPECT_EQ(at(offsetof(PluginFunctionTable, LogMessage)), 8u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, SendClientMessage)), 10u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, GetVehicleRespawnHeight)), 44u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, SetWorldFlag4000)), 67u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, AddPlayerClass)), 121u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, GetPlayerFlag0080)), 211u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, CreateVehicle)), 233u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, SetWorldFlag8000)), 345u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, GetPlayerUniqueId2)), 349u);
    EXPECT_EQ(at(offsetof(PluginFunctionTable, GetSphereOwner)), 373u);
    size_t callbacksFirst = offsetof(PluginCallbackTable, OnServerInitialise);
    EXPECT_EQ((offsetof(PluginCallbackTable, OnSphereExited) - callbacksFirst) / sizeof(void*),
              44u);
    EXPECT_EQ(sizeof(PluginInfo), 44u);
    EXPECT_EQ(sizeof(ServerSettings), 144u);
#if defined(__i386__)
    // Slots 0 to 373 are 374 pointers, and with the 4 bytes before them 4 + 374 * 4 = 1500. The
    // callbacks run from 0 to 44, so 4 + 45 * 4 = 184.
    EXPECT_EQ(sizeof(PluginFunctionTable), 1500u);
    EXPECT_EQ(sizeof(PluginCallbackTable), 184u);
#endif
}

// A plugin that called, say, GetMaxPlayers from its entry point reached
// through the server object, which does not exist yet.
TEST(PluginFunctionTable, SlotsCalledFromTheEntryPointAnswerTheirMissingValue) {
    // With a server left over from another test the slots would give real answers instead of their
    // missing values.
    ASSERT_EQ(g_pTestServer, nullptr);
    PluginFolder folder;
    folder.Install(ZORV_HOOK_PLUGIN, "early");
    std::vector<SlotAnswer> answers;
    g_HookHandler = [&answers](const HookCall& call) {
        // Takes the answers inside the entry point, the moment under test. Any other event just
        // gets 1.
        if (call.event == 0) {
            answers = CallEverySlot(CurrentSlots());
        }
        return 1;
    };
    folder.Load("early");
    g_bQuit = 0;  // ShutdownServer was among the slots called
    ASSERT_EQ(answers.size(), static_cast<size_t>(ZORV_PLUGIN_FUNCTION_COUNT));
    for (const SlotAnswer& answer : answers) {
        if (!ActsBeforeTheServerExists(answer.index)) {
            EXPECT_EQ(answer.answer, answer.expected)
                << "slot " << answer.index << " " << answer.name;
        }
    }
    EXPECT_EQ(answers[0].answer, "66215");
    EXPECT_EQ(answers[3].answer, "1");  // the plugin counts itself while it initialises
}

TEST(PluginFunctionTable, TextOutSlotsOfMissingPlayersLeaveAnEmptyText) {
    CPluginManager manager(&FillPluginFunctionTable);
    PluginFunctionTable* table = manager.GetFunctionTable();
    for (auto slot : {table->GetPlayerIP, table->GetPlayerName, table->GetPlayerUniqueId,
                      table->GetPlayerUniqueId2}) {
        // Filled with x, so an empty text can only come from the slot writing the terminator. It
        // must do so even though it answers 0.
        char buf[8] = "xxxxxxx";
        EXPECT_EQ(slot(3, buf, sizeof(buf)), 0);
        EXPECT_EQ(buf[0], '\0');
    }
    // The outputs start away from zero, here and for the key bind below, so a slot that returned
    // without writing them would fail the sums.
    float x = 1, y = 2, z = 3;
    EXPECT_EQ(table->GetPlayerPosition(3, &x, &y, &z), 0);
    EXPECT_EQ(x + y + z, 0.0f);
    // Not every missing value is 0: the colour answers with all bits set, and the vehicle flag
    // with -1, which keeps it apart from a flag that is off.
    EXPECT_EQ(table->GetPlayerColour(3), 0xFFFFFFFFu);
    EXPECT_EQ(table->GetVehicleFlag04(3), -1);
    int32_t onRelease = 5, k1 = 5, k2 = 5, k3 = 5;
    EXPECT_EQ(table->GetKeyBindData(50, &onRelease, &k1, &k2, &k3), 0);
    EXPECT_EQ(onRelease + k1 + k2 + k3, 0);
}

}  // namespace
