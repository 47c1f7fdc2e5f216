// Churn under loss: bot clients, each on a path of its own through a lossy
// relay, join, spawn, chat, ask for a car, move and leave in every way a
// client leaves (quit, close, vanish, kicked, banned), then join again into
// whatever slot is free, for a while, against a server object built as main builds it that
// runs its frames on a thread of its own at the main loop's pace. The test
// (short) and the benchmark (long) run it and judge what it reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/hardening/lossy_relay.h"

// How a session ended, and so the disconnect reason the server must give.
enum class SessionEnd { Quit, Close, Vanish, Kicked, Banned };

struct ChurnConfig {
    int bots = 20;
    int runMs = 20000;
    // Bots 0 to bannedBots - 1 are banned in their second session.
    int bannedBots = 2;
    LinkConditions link;
    uint32_t seed = 1;
    // Resident memory is sampled this often (0: never).
    int memorySampleMs = 0;
    // The bots run in a child process, so that the memory sampled is the
    // server's alone.
    bool botsInOwnProcess = false;
};

// One joined session as its bot saw it.
struct ChurnSession {
    int bot = 0;
    uint32_t key = 0;
    SessionEnd end = SessionEnd::Close;
    std::chrono::steady_clock::time_point welcomed;
};

// A connect or disconnect event as the plugins saw it, in order.
struct ChurnEvent {
    bool bConnect = false;
    int slot = 0;
    int reason = 0;
};

// What the bots' side saw: the sessions and what the link did.
struct BotsReport {
    std::vector<ChurnSession> sessions;
    // Connection attempts of banned bots that the server refused as banned.
    int refusedAsBanned = 0;
    // Joins that got no welcome in time, or were refused.
    int unwelcomed = 0;
    // Datagrams through the relay, both ways.
    uint64_t relayed = 0;
    uint64_t lost = 0;
    uint64_t duplicated = 0;
};

// The bots' side and the server's.
struct ChurnReport : BotsReport {
    std::vector<ChurnEvent> events;
    // After every bot left: players still in the pool, slots not in join
    // state 0.
    int playersLeft = 0;
    int slotsInUse = 0;
    // Server frames: how many, their mean and longest time.
    long frames = 0;
    double meanFrameMs = 0.0;
    double maxFrameMs = 0.0;
    // Resident memory and the bytes the allocator has handed out and not
    // yet taken back (not counted under AddressSanitizer), in kB, sampled
    // while the bots churn.
    std::vector<long> residentKb;
    std::vector<long> heapKb;
    // Why the bots' process gave no report; empty when it did.
    std::string botsFault;
};

// Runs the churn on a fresh server in a working folder of its own. With
// the bots in a process of their own, call it before this process starts
// any thread.
ChurnReport RunChurn(const ChurnConfig& config);

// What the report breaks, one line each (none for a sound run): a
// disconnect missing, reported twice or with another reason than its
// session's end, a key given twice, a slot not free at the end.
std::vector<std::string> ChurnFaults(const ChurnReport& report);

// Resident memory of this process, and its allocator's bytes in use, in kB.
long ResidentKb();
long HeapInUseKb();
