// The main thread's frame time while a store file of 100 MB is pushed to a
// client, against the same server with the client joined and idle. The file
// is read part by part on the transfer's worker thread, so the frames should
// cost the same in both; only the server's frame is timed, not the client.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "server/net/client_messages.h"
#include "server/net/network.h"
#include "tests/bot/bot.h"
#include "tests/bot/bot_file_receiver.h"
#include "tests/bot/file_request_flood.h"
#include "tests/players/player_server.h"

namespace {

constexpr int kFileRequestId = ClientMessageId(ClientMessage::FileRequest);
constexpr size_t kFileBytes = 100u * 1024u * 1024u;

std::string BigFile() {
    std::string s(kFileBytes, '\0');
    for (size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<char>((i * 2654435761u) >> 13);
    }
    return s;
}

// One server with one joined client, shared by both benchmarks.
struct Setup {
    Setup() : content(BigFile()), server(StoreFiles{{"big.bin", content}}) {
        receiver = std::make_unique<BotFileReceiver>(bot.GetPeer());
        joined = server.Join(&bot, "Bench") != nullptr;
    }
    // Asks for the file again once the last push of it has arrived.
    void KeepPushing() {
        if (setId == 65535 || receiver->IsComplete(setId)) {
            if (setId != 65535) {
                pushes++;
            }
            setId = receiver->Expect(server.Server()->GetPort());
            bot.Send(kFileRequestId, FileRequestPayload(setId, {StoreDigestOf(content)}));
        }
    }

    std::string content;
    PlayerServer server;
    Bot bot;
    std::unique_ptr<BotFileReceiver> receiver;
    bool joined = false;
    uint16_t setId = 65535;
    int pushes = 0;
};

Setup* g_pSetup = nullptr;

void RunFrames(benchmark::State& state, bool push) {
    if (g_pSetup == nullptr) {
        g_pSetup = new Setup;
    }
    Setup& setup = *g_pSetup;
    if (!setup.joined) {
        state.SkipWithError("the client did not join");
        return;
    }
    int startParts = setup.receiver->GetPartCount();
    auto wallStart = std::chrono::steady_clock::now();
    double worst = 0;
    for (auto _ : state) {
        if (push) {
            setup.KeepPushing();
        }
        auto start = std::chrono::steady_clock::now();
        setup.server.Server()->Process();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        setup.bot.Pump(1);
    }
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // Every part but a file's last is 1 MiB.
    int parts = setup.receiver->GetPartCount() - startParts;
    state.counters["worst_frame_us"] = worst * 1e6;
    state.counters["MiB_pushed"] = parts;
    state.counters["MiB_per_wall_s"] = wall > 0 ? parts / wall : 0;
}

void BM_FrameIdle(benchmark::State& state) {
    RunFrames(state, false);
}

void BM_FrameWhilePushing100MB(benchmark::State& state) {
    RunFrames(state, true);
}

BENCHMARK(BM_FrameIdle)->UseManualTime()->Iterations(3000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWhilePushing100MB)
    ->UseManualTime()
    ->Iterations(3000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
