// A game mode at its worst. Inside every one of the 45 events (on its first
// call and every fourth after, the frequent events less often, so that
// players still get somewhere) it
// deletes the entity the event names, kicks the player it names, deletes an
// entity of every other kind and kicks another player, and then calls every
// slot of the table that names what it just deleted. At the next frame event
// it calls each of those slots again, now that the deletions are done, and
// compares every answer (and what the slot wrote through its out-pointers)
// with the slot's missing value. Before the checks of each frame it makes
// new entities, so that there is always something to delete.
//
// It writes "hostile.txt" in the server's working folder, one line each:
// "acted <entry>" the first time an event is acted on, "mismatch <slot>
// <id>" for an answer that is not the missing value, "still there <kind>
// <id>" for something deleted that a later frame still finds, and at shutdown
// "checked <count>" with the number of slot calls compared and "calls
// <entry> <count>" for every entry.
//
// A kick in nearly every event keeps players from getting far: the events
// of a player in a vehicle, at a pickup or in a checkpoint would never come.
// When the working folder holds "hostile-strikes.txt" at the server's start
// (entry numbers, separated by white space), the plugin strikes only inside
// those events and is passive in all others, so that players join, spawn and
// get there.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "server/plugins/missing_slot_values.h"
#include "tests/plugins/slot_parameters.h"
#include "tests/plugins/test_plugin.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

ZORV_DEFINE_MISSING_SLOTS()

PluginFunctionTable* g_pFuncs = nullptr;
FILE* g_pOut = nullptr;

void Write(const std::string& line) {
    if (g_pOut == nullptr) {
        g_pOut = std::fopen("hostile.txt", "a");
    }
    if (g_pOut != nullptr) {
        std::fprintf(g_pOut, "%s\n", line.c_str());
        std::fflush(g_pOut);
    }
}

// What an id names, by the name of the parameter that carries it.
enum Kind {
    KIND_NONE,
    KIND_PLAYER,
    KIND_VEHICLE,
    KIND_OBJECT,
    KIND_PICKUP,
    KIND_CHECKPOINT,
    KIND_SPHERE
};

Kind KindOfName(const std::string& name) {
    static const struct {
        const char* szName;
        Kind kind;
    } kNames[] = {{"playerId", KIND_PLAYER},         {"targetId", KIND_PLAYER},
                  {"killerId", KIND_PLAYER},         {"vehicleId", KIND_VEHICLE},
                  {"objectId", KIND_OBJECT},         {"pickupId", KIND_PICKUP},
                  {"checkpointId", KIND_CHECKPOINT}, {"sphereId", KIND_SPHERE}};
    for (const auto& entry : kNames) {
        if (name == entry.szName) {
            return entry.kind;
        }
    }
    return KIND_NONE;
}

// The kind of the pool-change event's entity type.
Kind KindOfPoolType(intptr_t type) {
    switch (type) {
        case 1:
            return KIND_VEHICLE;
        case 2:
            return KIND_OBJECT;
        case 3:
            return KIND_PICKUP;
        case 8:
            return KIND_CHECKPOINT;
        case 9:
            return KIND_SPHERE;
        default:
            return KIND_NONE;
    }
}

// One call of a slot: its answer's bytes and the storage its out-pointers
// wrote to, so that two calls can be compared.
struct CallRecord {
    unsigned char result[8] = {};
    unsigned char storage[8][256];
    CallRecord() { std::memset(storage, 0x5A, sizeof(storage)); }
};

template <class T>
T Argument(CallRecord* record, int index) {
    if constexpr (std::is_same_v<T, const char*>) {
        return "x";
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(record->storage[index]);
    } else {
        return static_cast<T>(1);
    }
}

template <class R, class... A, class F, size_t... I>
void CallWith(F pfn, int32_t id, CallRecord* record, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        pfn(id, Argument<A>(record, static_cast<int>(I))...);
    } else {
        R result = pfn(id, Argument<A>(record, static_cast<int>(I))...);
        std::memcpy(record->result, &result, sizeof(result));
    }
}

template <class R, class... A>
void Call(R (*pfn)(int32_t, A...), int32_t id, CallRecord* record) {
    CallWith<R, A...>(pfn, id, record, std::index_sequence_for<A...>());
}

// The slots that take printf arguments after their format get none.
template <class R, class... A>
void Call(R (*pfn)(int32_t, A..., ...), int32_t id, CallRecord* record) {
    CallWith<R, A...>(pfn, id, record, std::index_sequence_for<A...>());
}

// Slots of other first parameters are never called through a probe.
template <class F>
void Call(F, int32_t, CallRecord*) {}

struct Probe {
    const char* szName;
    const char* szParams;
    void (*pfnReal)(int32_t id, CallRecord* record);
    void (*pfnMissing)(int32_t id, CallRecord* record);
};

#define ZORV_HOSTILE_PROBE(index, result, name, params, missing)                     \
    {#name, #params, [](int32_t id, CallRecord* r) { Call(g_pFuncs->name, id, r); }, \
     [](int32_t id, CallRecord* r) { Call(&Missing_##name, id, r); }},
const Probe kProbes[] = {ZORV_PLUGIN_FUNCTIONS(ZORV_HOSTILE_PROBE)};
#undef ZORV_HOSTILE_PROBE

// Slots whose first parameter names a player but that are no operation on
// that player: a ban would shut every later client of the test's one
// address out; the kick closes the id's connection whether or not a player
// has it; the creations make a checkpoint or sphere for everyone when the
// id names nobody.
bool IsLeftOut(const char* name) {
    for (const char* left : {"BanPlayer", "KickPlayer", "CreateCheckpoint", "CreateSphere"}) {
        if (std::strcmp(name, left) == 0) {
            return true;
        }
    }
    return false;
}

bool IsProbed(const Probe& probe, Kind kind) {
    std::vector<std::string> names = ParameterNames(probe.szParams);
    return !names.empty() && kind != KIND_NONE && KindOfName(names[0]) == kind &&
           !IsLeftOut(probe.szName);
}

void Sweep(Kind kind, int32_t id) {
    for (const Probe& probe : kProbes) {
        if (IsProbed(probe, kind)) {
            CallRecord record;
            probe.pfnReal(id, &record);
        }
    }
}

long g_nChecked = 0;

void Compare(Kind kind, int32_t id) {
    for (const Probe& probe : kProbes) {
        if (!IsProbed(probe, kind)) {
            continue;
        }
        CallRecord real;
        CallRecord missing;
        probe.pfnReal(id, &real);
        probe.pfnMissing(id, &missing);
        g_nChecked++;
        if (std::memcmp(&real, &missing, sizeof(real)) != 0) {
            Write("mismatch " + std::string(probe.szName) + " " + std::to_string(id));
        }
    }
}

struct Deleted {
    Kind kind;
    int32_t id;
};
std::vector<Deleted> g_Pending;

void Forget(Kind kind, int32_t id) {
    for (size_t i = 0; i < g_Pending.size();) {
        if (g_Pending[i].kind == kind && g_Pending[i].id == id) {
            g_Pending.erase(g_Pending.begin() + static_cast<long>(i));
        } else {
            i++;
        }
    }
}

// Ids below these are the ones the plugin makes and deletes.
constexpr int32_t kIdRange = 8;

bool Exists(Kind kind, int32_t id) {
    switch (kind) {
        case KIND_PLAYER:
            return g_pFuncs->IsPlayerConnected(id) != 0;
        case KIND_VEHICLE:
            return g_pFuncs->GetVehicleModel(id) != 0;
        case KIND_OBJECT:
            return g_pFuncs->GetObjectModel(id) != 0;
        case KIND_PICKUP:
            return g_pFuncs->GetPickupModel(id) != 0;
        case KIND_CHECKPOINT:
            return g_pFuncs->GetCheckpointWorld(id) != -1;
        case KIND_SPHERE:
            return g_pFuncs->GetSphereWorld(id) != -1;
        default:
            return false;
    }
}

// Ids that name nothing (255 for no killer, or all players) are left alone.
void Delete(Kind kind, int32_t id) {
    if (!Exists(kind, id)) {
        return;
    }
    switch (kind) {
        case KIND_PLAYER:
            g_pFuncs->KickPlayer(id);
            break;
        case KIND_VEHICLE:
            g_pFuncs->DeleteVehicle(id);
            break;
        case KIND_OBJECT:
            g_pFuncs->DeleteObject(id);
            break;
        case KIND_PICKUP:
            g_pFuncs->DeletePickup(id);
            break;
        case KIND_CHECKPOINT:
            g_pFuncs->DeleteCheckpoint(id);
            break;
        case KIND_SPHERE:
            g_pFuncs->DeleteSphere(id);
            break;
        default:
            return;
    }
    Sweep(kind, id);
    g_Pending.push_back({kind, id});
}

// Deletes the first entity of the kind that is not except.
void DeleteAnother(Kind kind, int32_t except) {
    int32_t last = kind == KIND_PLAYER ? 100 : kIdRange;
    for (int32_t id = kind == KIND_VEHICLE ? 1 : 0; id < last; id++) {
        if (id != except && Exists(kind, id)) {
            Delete(kind, id);
            return;
        }
    }
}

int Count(Kind kind) {
    int count = 0;
    for (int32_t id = 0; id < kIdRange; id++) {
        count += Exists(kind, id) ? 1 : 0;
    }
    return count;
}

// Two of every kind, in the ids that the messages of the bots name, and
// objects that report shots and touches.
void Replenish() {
    for (int i = Count(KIND_VEHICLE); i < 2; i++) {
        g_pFuncs->CreateVehicle(130 + i, 0, 1.0f, 2.0f + i, 10.0f, 0.0f, 1, 2);
    }
    for (int i = Count(KIND_OBJECT); i < 2; i++) {
        int32_t id = g_pFuncs->CreateObject(300 + i, 0, 3.0f, 3.0f, 10.0f, 255);
        g_pFuncs->SetObjectShotReport(id, 1);
        g_pFuncs->SetObjectTouchReport(id, 1);
    }
    for (int i = Count(KIND_PICKUP); i < 2; i++) {
        g_pFuncs->CreatePickup(400 + i, 0, 1, 4.0f, 4.0f, 10.0f, 255, 1);
    }
    // Wide enough that every player is inside, wherever it spawned.
    for (int i = Count(KIND_CHECKPOINT); i < 2; i++) {
        g_pFuncs->CreateCheckpoint(-1, 0, 0.0f, 0.0f, 10.0f, 255, 0, 0, 255, 50000.0f);
    }
    for (int i = Count(KIND_SPHERE); i < 2; i++) {
        g_pFuncs->CreateSphere(-1, 0, 0.0f, 0.0f, 10.0f, 0, 255, 0, 50000.0f);
    }
}

// What the deletions left, checked once no lock holds anything any more:
// nothing deleted may still be there.
void CheckPending() {
    std::vector<Deleted> pending;
    pending.swap(g_Pending);
    for (const Deleted& deleted : pending) {
        if (Exists(deleted.kind, deleted.id)) {
            Write("still there " + std::to_string(deleted.kind) + " " + std::to_string(deleted.id));
        } else {
            Compare(deleted.kind, deleted.id);
        }
    }
}

constexpr int kEntries = 46;
long g_anCalls[kEntries] = {};
bool g_abActed[kEntries] = {};
int g_nDepth = 0;
bool g_bShutdown = false;

// The events struck in: all of them unless the strike file names some.
bool g_bStrikeAll = true;
bool g_abStrikes[kEntries] = {};

void ReadStrikes() {
    FILE* in = std::fopen("hostile-strikes.txt", "r");
    if (in == nullptr) {
        return;
    }
    g_bStrikeAll = false;
    for (int entry = 0; std::fscanf(in, "%d", &entry) == 1;) {
        if (entry > 0 && entry < kEntries) {
            g_abStrikes[entry] = true;
        }
    }
    std::fclose(in);
}

// Every id the event names: the named one deleted or kicked, then one more
// of every kind.
void ActOn(int entry, const intptr_t* values, const std::vector<std::string>& names) {
    Kind named[8] = {};
    for (size_t i = 0; i < names.size() && i < 8; i++) {
        named[i] = entry == 35 && i == 1 ? KindOfPoolType(values[0]) : KindOfName(names[i]);
        if (named[i] != KIND_NONE && !(entry == 35 && values[2] != 0)) {
            Delete(named[i], static_cast<int32_t>(values[i]));
        }
    }
    for (Kind kind :
         {KIND_PLAYER, KIND_VEHICLE, KIND_OBJECT, KIND_PICKUP, KIND_CHECKPOINT, KIND_SPHERE}) {
        DeleteAnother(kind, -1);
    }
}

long EveryHowManyCalls(int entry) {
    switch (entry) {
        case 3:  // frame
            return 256;
        case 35:  // pool change
            return 64;
        case 4:   // connect
        case 5:   // disconnect
        case 12:  // update
        case 17:  // state change
        case 34:  // incoming connection
            return 16;
        default:
            return 4;
    }
}

void OnEvent(int entry, const char* params, const intptr_t* values) {
    static std::vector<std::string> s_Names[kEntries];
    if (s_Names[entry].empty()) {
        s_Names[entry] = ParameterNames(params);
    }
    // New entities and players are no longer what was deleted.
    if (entry == 4) {
        Forget(KIND_PLAYER, static_cast<int32_t>(values[0]));
    }
    if (entry == 35 && values[2] == 0) {
        Forget(KindOfPoolType(values[0]), static_cast<int32_t>(values[1]));
    }
    if (entry == 1) {
        ReadStrikes();
        g_pFuncs->RegisterKeyBind(0, 1, 65, 0, 0);
        g_pFuncs->RegisterKeyBind(1, 1, 66, 0, 0);
    }
    if (entry == 3 && g_nDepth == 0) {
        CheckPending();
        Replenish();
    }
    // Some events come many times a frame, some with every join; acting on
    // them as often as on the others would leave no player on the server.
    long every = EveryHowManyCalls(entry);
    long call = g_anCalls[entry]++;
    if (call % every == 0 && g_nDepth <= 1 && g_pFuncs != nullptr &&
        (g_bStrikeAll || g_abStrikes[entry])) {
        if (!g_abActed[entry]) {
            g_abActed[entry] = true;
            Write("acted " + std::to_string(entry));
        }
        g_nDepth++;
        ActOn(entry, values, s_Names[entry]);
        g_nDepth--;
    }
    if (entry == 2 && !g_bShutdown) {
        g_bShutdown = true;
        CheckPending();
        Write("checked " + std::to_string(g_nChecked));
        for (int i = 1; i < kEntries; i++) {
            Write("calls " + std::to_string(i) + " " + std::to_string(g_anCalls[i]));
        }
    }
}

template <class T>
intptr_t AsValue(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        float f = static_cast<float>(value);
        int32_t bits;
        std::memcpy(&bits, &f, sizeof(bits));
        return bits;
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<intptr_t>(value);
    } else {
        return static_cast<intptr_t>(value);
    }
}

// One callback per entry of the table, from its parameter list; every
// allow/deny entry allows.
template <int N, class F>
struct Callback;
template <int N, class R, class... A>
struct Callback<N, R (*)(A...)> {
    static const char* s_szParams;
    static R ZORV_CDECL Run(A... args) {
        intptr_t values[] = {AsValue(args)..., 0, 0, 0, 0};
        OnEvent(N, s_szParams, values);
        if constexpr (!std::is_void_v<R>) {
            return 1;
        }
    }
};
template <int N, class R, class... A>
const char* Callback<N, R (*)(A...)>::s_szParams = nullptr;

// A later server of the same test program loads the same library again, and
// finds it as the last one left it: every load starts afresh.
void Reset() {
    if (g_pOut != nullptr) {
        std::fclose(g_pOut);
        g_pOut = nullptr;
    }
    g_Pending.clear();
    g_nChecked = 0;
    std::memset(g_anCalls, 0, sizeof(g_anCalls));
    std::memset(g_abActed, 0, sizeof(g_abActed));
    g_nDepth = 0;
    g_bShutdown = false;
    g_bStrikeAll = true;
    std::memset(g_abStrikes, 0, sizeof(g_abStrikes));
}

}  // namespace

extern "C" ZORV_TEST_PLUGIN_ENTRY {
    (void)info;
    Reset();
    g_pFuncs = functions;
#define ZORV_HOSTILE_CALLBACK(index, result, name, params)            \
    Callback<index, decltype(callbacks->name)>::s_szParams = #params; \
    callbacks->name = &Callback<index, decltype(callbacks->name)>::Run;
    ZORV_PLUGIN_CALLBACKS(ZORV_HOSTILE_CALLBACK)
#undef ZORV_HOSTILE_CALLBACK
    return 1;
}
