// Cost of electing the players that sync unoccupied vehicles: the search
// for one vehicle (what each frame's vehicle step runs, and what a syncer's
// departure runs at once), and the streamer's whole frame step, with 100
// players crowded around 1, 100 or 1,000 vehicles. One player moves a
// little each round, so that elections keep changing hands.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "server/entities/vehicle_pool.h"
#include "server/entities/vehicle_stream_hooks.h"
#include "server/net/network.h"
#include "server/streaming/streamer.h"
#include "tests/entities/stand_in_players.h"

namespace {

constexpr int kPlayers = 100;
constexpr float kSpread = 150.0f;

// Sends reach a network that was never started, which drops them.
class SyncerWorld {
public:
    explicit SyncerWorld(int vehicles) : m_Streamer(1000, 1000), m_Players(&m_Streamer) {
        m_Pool.SetNetwork(&m_Network);
        m_Pool.SetStreamer(&m_Streamer);
        const StreamVehicleHooks hooks = GetVehicleStreamHooks(&m_Pool);
        m_Streamer.SetVehicleHooks(&hooks);
        for (int i = 0; i < kPlayers; i++) {
            m_Players.Add(static_cast<uint8_t>(i), Place(), Place());
        }
        for (int i = 0; i < vehicles; i++) {
            m_Pool.New(130, 1, Place(), Place(), 0.0f, 0.0f, 1, 1);
        }
    }
    ~SyncerWorld() { m_Pool.DeleteAll(); }

    float Place() { return std::uniform_real_distribution<float>(-kSpread, kSpread)(m_Random); }
    void Jitter() {
        uint8_t id = static_cast<uint8_t>(m_Random() % kPlayers);
        m_Players.Move(id, Place(), Place());
    }

    CNetwork m_Network;
    CStreamer m_Streamer;
    StandInPlayers m_Players;
    CVehiclePool m_Pool;
    std::mt19937 m_Random{7};
};

void BM_SyncerSearchPerVehicle(benchmark::State& state) {
    int vehicles = static_cast<int>(state.range(0));
    SyncerWorld world(vehicles);
    for (auto _ : state) {
        world.Jitter();
        for (int id = 1; id <= vehicles; id++) {
            world.m_Streamer.FindVehicleSyncer(world.m_Pool.Get(id));
        }
    }
    state.SetItemsProcessed(state.iterations() * vehicles);
}
BENCHMARK(BM_SyncerSearchPerVehicle)->Arg(1)->Arg(100)->Arg(1000);

// One frame of the streamer: a player pass step and a vehicle step.
void BM_StreamerFrame(benchmark::State& state) {
    SyncerWorld world(static_cast<int>(state.range(0)));
    uint32_t now = 0;
    for (auto _ : state) {
        world.Jitter();
        now += 5;
        world.m_Streamer.Step(now);
    }
}
BENCHMARK(BM_StreamerFrame)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
