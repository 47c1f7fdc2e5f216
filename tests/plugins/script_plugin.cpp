// A plugin that calls the server's slots as a test asks: the test appends
// lines "<slot name> <argument>..." to "commands.txt" in the server's working
// folder, and at every frame the plugin runs the lines that have come since,
// in order. It writes to "script.txt", one line each and flushed at once,
// "= <line number> <result>" for every command (with the values written
// through out-pointers after it), and the events a test watches for:
// "event 4 <player>" (connect), "event 5 <player> <reason>" (disconnect),
// "event 35 <kind> <id> <deleted>", "event 36 <player> <slot>" and
// "event 37 <player> <slot>", and the vehicle events "event 13 <player>
// <vehicle> <seat>", "event 14 <player> <vehicle> <seat>", "event 15
// <player> <vehicle>", "event 26 <vehicle>" and "event 27 <vehicle>".
//
// The command "react <event> <answer> [<slot name> <argument>...]" makes the
// next event of that number run the slot call inside the event (its result
// written as "react <event> <result>") and answer <answer> where the event
// has an answer, so that a test can refuse or act as a game mode would.
//
// Argument words: a number (decimal, or hex with 0x; floats with a point);
// for texts "null", "rep:<count>:<character>" or the word itself; for
// out-pointers "null" or any other word, which passes storage.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/plugins/test_plugin.h"

namespace {

PluginFunctionTable* g_pFuncs = nullptr;
FILE* g_pOut = nullptr;
long g_nReadOffset = 0;
int g_nLine = 0;

void Write(const std::string& line) {
    if (g_pOut == nullptr) {
        g_pOut = std::fopen("script.txt", "a");
    }
    if (g_pOut != nullptr) {
        std::fprintf(g_pOut, "%s\n", line.c_str());
        std::fflush(g_pOut);
    }
}

// One argument word and the storage an out-pointer points at.
struct Value {
    std::string word;
    std::string text;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    float f32 = 0.0f;
};

template <class T>
constexpr bool kArgument =
    std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, const char*> || std::is_same_v<T, int32_t*> ||
    std::is_same_v<T, uint32_t*> || std::is_same_v<T, float*>;

template <class T>
constexpr bool kResult =
    std::is_void_v<T> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

template <class T>
T As(Value& v) {
    const bool null = v.word == "null";
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) {
        return static_cast<T>(std::strtoll(v.word.c_str(), nullptr, 0));
    } else if constexpr (std::is_same_v<T, float>) {
        return std::strtof(v.word.c_str(), nullptr);
    } else if constexpr (std::is_same_v<T, double>) {
        return std::strtod(v.word.c_str(), nullptr);
    } else if constexpr (std::is_same_v<T, const char*>) {
        if (null) {
            return nullptr;
        }
        v.text = v.word;
        if (v.word.rfind("rep:", 0) == 0) {
            size_t colon = v.word.find(':', 4);
            v.text.assign(std::strtoul(v.word.c_str() + 4, nullptr, 10), v.word[colon + 1]);
        }
        return v.text.c_str();
    } else if constexpr (std::is_same_v<T, int32_t*>) {
        return null ? nullptr : &v.i32;
    } else if constexpr (std::is_same_v<T, uint32_t*>) {
        return null ? nullptr : &v.u32;
    } else {
        return null ? nullptr : &v.f32;
    }
}

template <class T>
void AppendOut(std::string* line, const Value& v) {
    char text[64] = "";
    if constexpr (std::is_same_v<T, int32_t*>) {
        std::snprintf(text, sizeof(text), " %" PRId32, v.i32);
    } else if constexpr (std::is_same_v<T, uint32_t*>) {
        std::snprintf(text, sizeof(text), " %" PRIu32, v.u32);
    } else if constexpr (std::is_same_v<T, float*>) {
        std::snprintf(text, sizeof(text), " %g", static_cast<double>(v.f32));
    }
    *line += text;
}

template <class R>
std::string ResultText(R result) {
    char text[64];
    if constexpr (std::is_same_v<R, double> || std::is_same_v<R, float>) {
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(result));
    } else if constexpr (std::is_same_v<R, uint32_t>) {
        std::snprintf(text, sizeof(text), "%" PRIu32, result);
    } else {
        std::snprintf(text, sizeof(text), "%" PRId32, result);
    }
    return text;
}

template <class R, class... A, size_t... I>
std::string Call(R (*fn)(A...), std::vector<Value>& values, std::index_sequence<I...>) {
    std::string line;
    if constexpr (std::is_void_v<R>) {
        fn(As<A>(values[I])...);
        line = "-";
    } else {
        line = ResultText(fn(As<A>(values[I])...));
    }
    (AppendOut<A>(&line, values[I]), ...);
    return line;
}

template <class R, class... A>
std::string Invoke(R (*fn)(A...), std::vector<Value>& values) {
    if constexpr (!kResult<R> || !(kArgument<A> && ...)) {
        return "unsupported";
    } else {
        if (values.size() != sizeof...(A)) {
            return "wrong argument count";
        }
        return Call(fn, values, std::index_sequence_for<A...>());
    }
}

template <class R, class... A>
std::string Invoke(R (*)(A..., ...), std::vector<Value>&) {
    return "unsupported";
}

typedef std::string (*Invoker)(std::vector<Value>&);

const std::map<std::string, Invoker>& Slots() {
#define ZORV_SCRIPT_SLOT(index, result, name, params, missing) \
    {#name, [](std::vector<Value>& v) { return Invoke(g_pFuncs->name, v); }},
    static const std::map<std::string, Invoker> slots = {ZORV_PLUGIN_FUNCTIONS(ZORV_SCRIPT_SLOT)};
#undef ZORV_SCRIPT_SLOT
    return slots;
}

struct Reaction {
    int32_t nAnswer = 1;
    std::string command;
};
std::map<int32_t, Reaction> g_Reactions;

std::string Execute(const std::string& command);

// "react <event> <answer> [<command>]".
std::string Arm(const std::vector<Value>& values) {
    if (values.size() < 2) {
        return "wrong argument count";
    }
    Reaction reaction;
    reaction.nAnswer = static_cast<int32_t>(std::strtol(values[1].word.c_str(), nullptr, 0));
    for (size_t i = 2; i < values.size(); i++) {
        reaction.command += (i > 2 ? " " : "") + values[i].word;
    }
    g_Reactions[static_cast<int32_t>(std::strtol(values[0].word.c_str(), nullptr, 0))] = reaction;
    return "ok";
}

// The armed reaction of the event, once: runs its call and answers.
int32_t React(int32_t event) {
    std::map<int32_t, Reaction>::iterator found = g_Reactions.find(event);
    if (found == g_Reactions.end()) {
        return 1;
    }
    Reaction reaction = found->second;
    g_Reactions.erase(found);
    if (!reaction.command.empty()) {
        Write("react " + std::to_string(event) + " " + Execute(reaction.command));
    }
    return reaction.nAnswer;
}

void RunCommand(const std::string& command) {
    Write("= " + std::to_string(++g_nLine) + " " + Execute(command));
}

std::string Execute(const std::string& command) {
    std::vector<Value> values;
    std::string name;
    size_t at = 0;
    while (at < command.size()) {
        size_t end = command.find(' ', at);
        std::string word = command.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? command.size() : end + 1;
        if (word.empty()) {
            continue;
        }
        if (name.empty()) {
            name = word;
        } else {
            values.emplace_back();
            values.back().word = word;
        }
    }
    if (name == "react") {
        return Arm(values);
    }
    std::map<std::string, Invoker>::const_iterator slot = Slots().find(name);
    return slot != Slots().end() ? slot->second(values) : "no such slot";
}

void RunNewCommands() {
    FILE* in = std::fopen("commands.txt", "r");
    if (in == nullptr) {
        return;
    }
    std::fseek(in, g_nReadOffset, SEEK_SET);
    char line[4096];
    while (std::fgets(line, sizeof(line), in) != nullptr) {
        size_t length = std::strlen(line);
        if (length == 0 || line[length - 1] != '\n') {
            break;  // the test is still writing it
        }
        g_nReadOffset += static_cast<long>(length);
        line[length - 1] = '\0';
        RunCommand(line);
    }
    std::fclose(in);
}

std::string Numbers(std::initializer_list<int32_t> numbers) {
    std::string text;
    for (int32_t n : numbers) {
        text += " " + std::to_string(n);
    }
    return text;
}

int32_t ZORV_CDECL OnServerInitialise() {
    return 1;
}

void ZORV_CDECL OnServerFrame(float) {
    RunNewCommands();
}

void ZORV_CDECL OnPlayerConnect(int32_t playerId) {
    Write("event 4" + Numbers({playerId}));
}

void ZORV_CDECL OnPlayerDisconnect(int32_t playerId, int32_t reason) {
    Write("event 5" + Numbers({playerId, reason}));
}

void ZORV_CDECL OnEntityPoolChange(int32_t kind, int32_t id, int32_t deleted) {
    Write("event 35" + Numbers({kind, id, deleted}));
}

void ZORV_CDECL OnKeyBindDown(int32_t playerId, int32_t slot) {
    Write("event 36" + Numbers({playerId, slot}));
}

void ZORV_CDECL OnKeyBindUp(int32_t playerId, int32_t slot) {
    Write("event 37" + Numbers({playerId, slot}));
}

int32_t ZORV_CDECL OnPlayerRequestEnterVehicle(int32_t playerId, int32_t vehicleId, int32_t seat) {
    Write("event 13" + Numbers({playerId, vehicleId, seat}));
    return React(13);
}

void ZORV_CDECL OnPlayerEnterVehicle(int32_t playerId, int32_t vehicleId, int32_t seat) {
    Write("event 14" + Numbers({playerId, vehicleId, seat}));
    React(14);
}

void ZORV_CDECL OnPlayerExitVehicle(int32_t playerId, int32_t vehicleId) {
    Write("event 15" + Numbers({playerId, vehicleId}));
    React(15);
}

void ZORV_CDECL OnVehicleExplode(int32_t vehicleId) {
    Write("event 26" + Numbers({vehicleId}));
}

void ZORV_CDECL OnVehicleRespawn(int32_t vehicleId) {
    Write("event 27" + Numbers({vehicleId}));
}

}  // namespace

extern "C" ZORV_TEST_PLUGIN_ENTRY {
    (void)info;
    g_pFuncs = functions;
    callbacks->OnServerInitialise = OnServerInitialise;
    callbacks->OnServerFrame = OnServerFrame;
    callbacks->OnPlayerConnect = OnPlayerConnect;
    callbacks->OnPlayerDisconnect = OnPlayerDisconnect;
    callbacks->OnEntityPoolChange = OnEntityPoolChange;
    callbacks->OnKeyBindDown = OnKeyBindDown;
    callbacks->OnKeyBindUp = OnKeyBindUp;
    callbacks->OnPlayerRequestEnterVehicle = OnPlayerRequestEnterVehicle;
    callbacks->OnPlayerEnterVehicle = OnPlayerEnterVehicle;
    callbacks->OnPlayerExitVehicle = OnPlayerExitVehicle;
    callbacks->OnVehicleExplode = OnVehicleExplode;
    callbacks->OnVehicleRespawn = OnVehicleRespawn;
    return 1;
}
