#include "tests/bot/paced_sender.h"

#include <chrono>
#include <thread>

namespace {

typedef std::chrono::steady_clock Clock;

// Messages go out in steps of this length, each with those that fell due.
constexpr int kStepMs = 2;

}  // namespace

int SendPaced(Bot* sender, const std::vector<BotMessage>& messages, int perSecond, int periodMs,
              const std::function<void()>& meanwhile) {
    if (messages.empty() || perSecond <= 0) {
        return 0;
    }
    Clock::time_point start = Clock::now();
    Clock::time_point end = start + std::chrono::milliseconds(periodMs);
    long sent = 0;
    for (Clock::time_point now = start; now < end; now = Clock::now()) {
        long elapsedUs = static_cast<long>(
            std::chrono::duration_cast<std::chrono::microseconds>(now - start).count());
        // Due so far: the first message at once, then one every 1/perSecond s.
        long due = elapsedUs * perSecond / 1000000 + 1;
        for (; sent < due; sent++) {
            const BotMessage& message = messages[static_cast<size_t>(sent) % messages.size()];
            sender->Send(message.id, message.payload);
        }
        sender->Pump(0);
        if (meanwhile) {
            meanwhile();
        }
        sender->ClearMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
    return static_cast<int>(sent);
}
