// The stream-in and stream-out distance of every kind, each a small step
// inside and outside, so that a changed radius of any kind fails here.
#include <gtest/gtest.h>

#include <functional>

#include "server/streaming/streamer.h"
#include "tests/streaming/fake_world.h"

namespace {

constexpr float kStep = 0.5f;

// One kind as player 0 at the origin sees it: the thing is placed at x on the
// x axis, then the pass that brings it in or takes it out runs.
struct KindCase {
    const char* szName;
    float fInRadius;
    float fOutRadius;
    std::function<void(CFakeWorld&, float)> place;
    std::function<bool(CFakeWorld&)> isStreamed;
};

void PassOfViewer(CFakeWorld& world) {
    world.Streamer()->UpdatePlayer(AsPlayer(world.Player(0)));
}

template <class TEntity>
KindCase EntityCase(const char* name, FakeKind kind, float in, float out) {
    return {name, in, out,
            [kind](CFakeWorld& world, float x) {
                if (world.Entity(kind, 1) == nullptr) {
                    world.AddEntity(kind, 1, x, 0.0f);
                } else {
                    world.MoveEntity(kind, 1, x, 0.0f);
                }
                PassOfViewer(world);
            },
            [](CFakeWorld& world) { return world.Streamer()->Kind<TEntity>().IsStreamed(0, 1); }};
}

std::vector<KindCase> AllKinds() {
    return {
        {"player", 320.0f, 340.0f,
         [](CFakeWorld& world, float x) {
             if (world.Player(1) == nullptr) {
                 world.AddPlayer(1, x, 0.0f);
             } else {
                 world.MovePlayer(1, x, 0.0f);
             }
             // The moving player's pass: it sheds the viewers it left.
             world.Streamer()->UpdatePlayer(AsPlayer(world.Player(1)));
         },
         [](CFakeWorld& world) { return world.Streamer()->IsPlayerStreamed(0, 1); }},
        {"vehicle", 280.0f, 300.0f,
         [](CFakeWorld& world, float x) {
             if (world.Vehicle(1) == nullptr) {
                 world.AddVehicle(1, x, 0.0f);
             } else {
                 world.Vehicle(1)->vPosition = CVector(x, 0.0f, 0.0f);
             }
             world.Streamer()->UpdateVehicle(reinterpret_cast<CVehicle*>(world.Vehicle(1)));
         },
         [](CFakeWorld& world) { return world.Streamer()->Kind<CVehicle>().IsStreamed(0, 1); }},
        EntityCase<CPickup>("pickup", FAKE_PICKUP, 150.0f, 170.0f),
        EntityCase<CObject>("object", FAKE_OBJECT, 240.0f, 260.0f),
        EntityCase<CCheckpoint>("checkpoint", FAKE_CHECKPOINT, 280.0f, 300.0f),
        EntityCase<CSphere>("sphere", FAKE_SPHERE, 280.0f, 300.0f),
    };
}

TEST(StreamRadius, EachKindComesInInsideItsInRadiusAndNotOutside) {
    for (const KindCase& kind : AllKinds()) {
        for (float x : {kind.fInRadius - kStep, kind.fInRadius + kStep}) {
            CFakeWorld world;
            world.AddPlayer(0, 0.0f, 0.0f);
            kind.place(world, x);
            EXPECT_EQ(kind.isStreamed(world), x < kind.fInRadius) << kind.szName << " at " << x;
        }
    }
}

TEST(StreamRadius, EachKindStaysInsideItsOutRadiusAndGoesOutside) {
    for (const KindCase& kind : AllKinds()) {
        CFakeWorld world;
        world.AddPlayer(0, 0.0f, 0.0f);
        kind.place(world, 0.0f);
        ASSERT_TRUE(kind.isStreamed(world)) << kind.szName;
        kind.place(world, kind.fOutRadius - kStep);
        EXPECT_TRUE(kind.isStreamed(world)) << kind.szName;
        kind.place(world, kind.fOutRadius + kStep);
        EXPECT_FALSE(kind.isStreamed(world)) << kind.szName;
    }
}

}  // namespace
