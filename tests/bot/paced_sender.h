// Sends client messages at a set rate for a while: a client that floods the
// server with one kind of message, or one at a game's own pace.
#pragma once

#include <functional>
#include <vector>

#include "tests/bot/bot.h"

// Sends the messages in turn, perSecond of them a second in all, for
// periodMs; answers how many went out. What the sender receives meanwhile
// is taken in and dropped after each step, so that a long flood does not
// pile it up; meanwhile, when given, runs between the steps before that
// drop (to take in a watcher's messages as they come, or to count the
// sender's answers).
int SendPaced(Bot* sender, const std::vector<BotMessage>& messages, int perSecond, int periodMs,
              const std::function<void()>& meanwhile = nullptr);
