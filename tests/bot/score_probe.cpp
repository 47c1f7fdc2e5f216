#include "tests/bot/score_probe.h"
#include "server/net/client_messages.h"

#include <algorithm>
#include <chrono>
#include <deque>

namespace {

typedef std::chrono::steady_clock Clock;

constexpr int kScoreListRequest = ClientMessageId(ClientMessage::ScoreListRequest);
constexpr int kScoreList = 196;

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Takes the answers that arrived, each for the oldest request still open.
void TakeAnswers(Bot* bot, std::deque<Clock::time_point>* open, ScoreProbeReport* report,
                 double* totalMs) {
    Clock::time_point now = Clock::now();
    int answers = bot->Count(kScoreList);
    bot->ClearMessages();
    for (int i = 0; i < answers && !open->empty(); i++) {
        double ms = MsBetween(open->front(), now);
        open->pop_front();
        report->answered++;
        *totalMs += ms;
        report->maxMs = std::max(report->maxMs, ms);
    }
}

}  // namespace

ScoreProbeReport RunScoreProbe(Bot* bot, int periodMs, int graceMs, const std::atomic<bool>& stop) {
    ScoreProbeReport report;
    std::deque<Clock::time_point> open;
    double totalMs = 0.0;
    bot->ClearMessages();
    Clock::time_point next = Clock::now();
    while (!stop) {
        if (Clock::now() >= next) {
            bot->Send(kScoreListRequest);
            open.push_back(Clock::now());
            report.sent++;
            next += std::chrono::milliseconds(periodMs);
        }
        bot->Pump(1);
        TakeAnswers(bot, &open, &report, &totalMs);
    }
    Clock::time_point graceEnd = Clock::now() + std::chrono::milliseconds(graceMs);
    while (!open.empty() && Clock::now() < graceEnd) {
        bot->Pump(1);
        TakeAnswers(bot, &open, &report, &totalMs);
    }
    report.meanMs = report.answered > 0 ? totalMs / report.answered : 0.0;
    return report;
}
