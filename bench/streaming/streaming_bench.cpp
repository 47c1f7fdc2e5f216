// Cost of the streamer's per-frame work in a crowded world: one player pass
// (the most a frame does for players) and one entity update (what every
// entity setter costs), with every player in range of every other.
#include <benchmark/benchmark.h>

#include <random>

#include "tests/streaming/fake_world.h"

namespace {

void Populate(CFakeWorld* pWorld, int nPlayers, int nObjects, float fSpread) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-fSpread, fSpread);
    for (int i = 0; i < nPlayers; i++) {
        pWorld->AddPlayer(static_cast<uint8_t>(i), place(random), place(random));
    }
    for (int i = 0; i < nObjects; i++) {
        pWorld->AddEntity(FAKE_OBJECT, static_cast<uint32_t>(i), place(random), place(random));
    }
    for (int i = 0; i < nPlayers; i++) {
        pWorld->Streamer()->UpdatePlayer(AsPlayer(pWorld->Player(static_cast<uint8_t>(i))));
    }
}

void BM_PlayerPass(benchmark::State& state) {
    CFakeWorld* pWorld = new CFakeWorld;
    Populate(pWorld, 100, static_cast<int>(state.range(0)), 300.0f);
    int nNext = 0;
    for (auto _ : state) {
        pWorld->Streamer()->UpdatePlayer(AsPlayer(pWorld->Player(static_cast<uint8_t>(nNext))));
        nNext = (nNext + 1) % 100;
        pWorld->m_Sent.clear();
    }
    delete pWorld;
}
BENCHMARK(BM_PlayerPass)->Arg(0)->Arg(500)->Arg(3000);

void BM_ObjectMove(benchmark::State& state) {
    CFakeWorld* pWorld = new CFakeWorld;
    Populate(pWorld, 100, 3000, 300.0f);
    float fX = 0.0f;
    for (auto _ : state) {
        fX = fX > 200.0f ? -200.0f : fX + 1.0f;
        pWorld->MoveEntity(FAKE_OBJECT, 0, fX, 0.0f);
        pWorld->m_Sent.clear();
    }
    delete pWorld;
}
BENCHMARK(BM_ObjectMove);

}  // namespace

BENCHMARK_MAIN();
