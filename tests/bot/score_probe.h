// An honest player's view of a server that something else keeps busy: a
// joined bot asks for the score list (157) at a steady pace and times each
// answer (196), so that a test can tell whether that player lost anything.
#pragma once

#include <atomic>

#include "tests/bot/bot.h"

struct ScoreProbeReport {
    int sent = 0;
    int answered = 0;
    double meanMs = 0.0;
    double maxMs = 0.0;
    int Lost() const { return sent - answered; }
};

// The bot must be joined; only the thread that runs the probe may use it
// meanwhile. Sends one request every periodMs until stop is set (by another
// thread), then waits up to graceMs for the answers still due. The n-th
// answer is taken for the n-th request, since the server answers each
// request as it comes.
ScoreProbeReport RunScoreProbe(Bot* bot, int periodMs, int graceMs, const std::atomic<bool>& stop);
