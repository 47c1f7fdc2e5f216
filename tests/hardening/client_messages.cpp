#include "tests/hardening/client_messages.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A seed starts with the sender's slot and state and the u16 id.
constexpr size_t kSeedHeader = 4;

// The messages a client may send, in the list's order: every row that the
// server does not raise itself.
std::vector<ClientMessage> WireMessages() {
    std::vector<ClientMessage> messages;
#define ZORV_WIRE_MESSAGE(id, name, guard, internal) \
    if (!(internal)) {                               \
        messages.push_back(ClientMessage::name);     \
    }
    ZORV_CLIENT_MESSAGES(ZORV_WIRE_MESSAGE)
#undef ZORV_WIRE_MESSAGE
    return messages;
}

bool IsSpawnMessage(ClientMessage message) {
    return message == ClientMessage::ClassRequest || message == ClientMessage::SpawnRequest ||
           message == ClientMessage::SpawnDone;
}

}  // namespace

SeededMessage SeedMessage(ClientMessage id) {
    SeededMessage message;
    message.id = ClientMessageId(id);
    std::ifstream in(std::string(ZORV_HANDLER_SEEDS) + "/seed-" + std::to_string(message.id),
                     std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() >= kSeedHeader) {
        message.payload.assign(bytes.begin() + kSeedHeader, bytes.end());
    }
    return message;
}

std::vector<SeededMessage> SpawnMessages() {
    return {SeedMessage(ClientMessage::ClassRequest), SeedMessage(ClientMessage::SpawnRequest),
            SeedMessage(ClientMessage::SpawnDone)};
}

std::vector<SeededMessage> BusyClientMessages() {
    std::vector<SeededMessage> messages;
    for (ClientMessage id : WireMessages()) {
        // A client dies once spawned.
        if (id == ClientMessage::DeathReport) {
            std::vector<SeededMessage> spawn = SpawnMessages();
            messages.insert(messages.end(), spawn.begin(), spawn.end());
        }
        if (id != ClientMessage::PlayerJoinRequest && id != ClientMessage::PlayerQuit &&
            !IsSpawnMessage(id)) {
            messages.push_back(SeedMessage(id));
        }
        // A key that went down comes up again.
        if (id == ClientMessage::KeyBindEvent && messages.back().payload.size() >= 2) {
            messages.push_back(messages.back());
            messages.back().payload[1] = 0;
        }
    }
    messages.push_back(SeedMessage(ClientMessage::PlayerQuit));
    return messages;
}
