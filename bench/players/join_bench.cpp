// Load driver for the join road: one bot connects, joins, receives its
// welcome sequence and quits, against the real server binary on 127.0.0.1
// that already holds 0 or more joined bots (each of which the welcome lists
// and each of which hears of the joiner).
#include <benchmark/benchmark.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "server/net/client_messages.h"
#include "tests/bot/bot.h"
#include "tests/e2e/server_process.h"

namespace {

const int kTimeoutMs = 5000;

struct RunningServer {
    RunningServer() {
        port = ServerProcess::FindFreeUdpPort();
        process.WriteFile("server.cfg", "maxplayers 100\n");
        process.Start({"-port", std::to_string(port)});
        started = process.WaitForOutput(" Port: " + std::to_string(port) + "\n", kTimeoutMs);
    }
    ~RunningServer() {
        process.SendSignal(SIGINT);
        process.WaitForExit(kTimeoutMs);
    }
    ServerProcess process;
    int port = 0;
    bool started = false;
};

void BM_JoinAndQuit(benchmark::State& state) {
    RunningServer server;
    if (!server.started) {
        state.SkipWithError("server did not start");
        return;
    }
    std::vector<std::unique_ptr<Bot>> crowd;
    for (int i = 0; i < state.range(0); i++) {
        crowd.push_back(std::make_unique<Bot>());
        if (!crowd.back()->Connect(server.port)) {
            state.SkipWithError("crowd bot could not connect");
            return;
        }
        crowd.back()->Join("Crowd" + std::to_string(i));
        if (!crowd.back()->WaitFor(174, kTimeoutMs)) {
            state.SkipWithError("crowd bot was not welcomed");
            return;
        }
    }
    for (auto _ : state) {
        Bot bot;
        if (!bot.Connect(server.port)) {
            state.SkipWithError("bot could not connect");
            break;
        }
        bot.Join("Joiner");
        if (!bot.WaitFor(202, kTimeoutMs)) {
            state.SkipWithError("no welcome sequence");
            break;
        }
        bot.Send(ClientMessageId(ClientMessage::PlayerQuit), Bytes{1});
        if (!bot.WaitForClose(kTimeoutMs)) {
            state.SkipWithError("quit did not close");
            break;
        }
        for (auto& member : crowd) {
            member->Pump(0);
            member->ClearMessages();
        }
    }
}
BENCHMARK(BM_JoinAndQuit)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
