/*
 * Builds the message lists that bots send, taking every payload from a seed file under
 * ZORV_HANDLER_SEEDS. Both lists walk a range of ids through SeedMessage, and the busy list
 * splices the spawn list in ahead of the death report. Nothing is cached, so each call reads the
 * files again.
 */
#include "tests/hardening/client_messages.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

constexpr int kFirstClientId = 147;
constexpr int kLastClientId = 187;
constexpr int kJoinRequestId = 152;
constexpr int kQuitId = 153;
// A seed starts with the sender's slot and state and the u16 id.
constexpr size_t kSeedHeader = 4;

constexpr int kClassRequestId = 164;
constexpr int kSpawnDoneId = 166;
constexpr int kDeathReportId = 167;
constexpr int kKeyBindEventId = 183;

bool IsSpawnMessage(int id) {
    return id >= kClassRequestId && id <= kSpawnDoneId;
}

}  // namespace

ClientMessage SeedMessage(int id) {
    ClientMessage message;
    message.id = id;
    std::ifstream in(std::string(ZORV_HANDLER_SEEDS) + "/seed-" + std::to_string(id),
                     std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing or shorter file leaves the payload empty but the id set; a 10-byte seed yields 6
    // bytes.
    if (bytes.size() >= kSeedHeader) {
        message.payload.assign(bytes.begin() + kSeedHeader, bytes.end());
    }
    return message;
}

std::vector<ClientMessage> SpawnMessages() {
    std::vector<ClientMessage> messages;
    for (int id = kClassRequestId; id <= kSpawnDoneId; id++) {
        messages.push_back(SeedMessage(id));
    }
    return messages;
}

std::vector<ClientMessage> BusyClientMessages() {
    std::vector<ClientMessage> messages;
    for (int id = kFirstClientId; id <= kLastClientId; id++) {
        // A client dies once spawned.
        if (id == kDeathReportId) {
            std::vector<ClientMessage> spawn = SpawnMessages();
            messages.insert(messages.end(), spawn.begin(), spawn.end());
        }
        // Ids 164 to 166 are skipped here because the splice before 167 has them.
        if (id != kJoinRequestId && id != kQuitId && !IsSpawnMessage(id)) {
            messages.push_back(SeedMessage(id));
        }
        // A key that went down comes up again.
        if (id == kKeyBindEventId && messages.back().payload.size() >= 2) {
            // The copy becomes the new back(), so only it is changed: 0, 1 would be followed by 0,
            // 0.
            messages.push_back(messages.back());
            messages.back().payload[1] = 0;
        }
    }
    messages.push_back(SeedMessage(kQuitId));
    return messages;
}
