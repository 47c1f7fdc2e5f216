// Frame timers, the performance report window, the join sweep and the join
// bookkeeping, driven by an injected tick so that they can cross the 32-bit
// wrap without sleeping.
#include <gtest/gtest.h>

#include <string>

#include "platform/ticks.h"
#include "tests/core/server_fixture.h"

namespace {

uint32_t g_nFakeTick = 0;
uint32_t FakeTick() {
    return g_nFakeTick;
}

class TimersTest : public testing::Test {
protected:
    void SetUp() override { PlatformSetTickSourceForTest(FakeTick); }
    void TearDown() override { PlatformSetTickSourceForTest(nullptr); }

    // Constructs the server at the given tick and runs its first frame there.
    CServer* StartAt(uint32_t tick, const std::vector<std::string>& args = {}) {
        g_nFakeTick = tick;
        CServer* server = m_fixture.Construct(args);
        server->Process();
        m_fixture.ClearLog();
        return server;
    }

    // Runs frames of stepMs until the tick has advanced by totalMs.
    void RunFor(CServer* server, uint32_t totalMs, uint32_t stepMs) {
        for (uint32_t t = 0; t < totalMs; t += stepMs) {
            g_nFakeTick += stepMs;
            server->Process();
        }
    }

    ServerFixture m_fixture;
};

const uint32_t kNearWrap = 0xFFFFFFFFu - 1200;  // the tick wraps 1.2 s in

}  // namespace

TEST_F(TimersTest, IsTimeElapsedAcrossTheWrap) {
    CServer* server = StartAt(0x00000010);
    const uint32_t start = 0xFFFFFFF0u;  // 0x20 ms before the frame tick
    EXPECT_TRUE(server->IsTimeElapsed(start, 0x20));
    EXPECT_FALSE(server->IsTimeElapsed(start, 0x21));
    EXPECT_TRUE(server->IsTimeElapsed(server->GetTickTime(), 0));
    EXPECT_FALSE(server->IsTimeElapsed(server->GetTickTime(), 1));
}

TEST_F(TimersTest, FrameTickIsReadOncePerFrame) {
    CServer* server = StartAt(1000);
    g_nFakeTick = 1234;
    EXPECT_EQ(server->GetTickTime(), 1000u);
    server->Process();
    EXPECT_EQ(server->GetTickTime(), 1234u);
}

TEST_F(TimersTest, ReportWindowKeeps30SecondsAcrossTheWrap) {
    CServer* server = StartAt(kNearWrap);
    uint32_t windowStart = server->m_nReportWindowStart;
    // Sections 8 and 9 are never timed by the frame itself.
    server->AddProfileTime(8, 5);
    server->AddProfileTime(9, 7);
    server->AddProfileTime(10, 100);  // no such section: ignored
    RunFor(server, 30000, 10);
    // Exactly 30000 ms is not more than the period.
    EXPECT_EQ(server->m_nReportWindowStart, windowStart);
    EXPECT_EQ(server->m_aProfileTotals[8], 5u);
    EXPECT_EQ(server->m_aProfileTotals[9], 7u);
    RunFor(server, 1, 1);
    EXPECT_EQ(server->m_nReportWindowStart, windowStart + 30001u);
    // The report clears every total; the frame's later steps may already
    // have added a microsecond to their own sections, but never to 8 and 9.
    EXPECT_EQ(server->m_aProfileTotals[8], 0u);
    EXPECT_EQ(server->m_aProfileTotals[9], 0u);
}

TEST_F(TimersTest, JoinSweepRunsEvery100MsAcrossTheWrap) {
    CServer* server = StartAt(kNearWrap);
    uint32_t previous = server->m_JoinTable.GetLastSweep();
    EXPECT_EQ(previous, kNearWrap);  // the first frame sweeps
    int sweeps = 0;
    for (int frame = 0; frame < 5000; frame++) {
        g_nFakeTick += 1;
        server->Process();
        if (server->m_JoinTable.GetLastSweep() != previous) {
            EXPECT_EQ(server->m_JoinTable.GetLastSweep() - previous, 101u);
            previous = server->m_JoinTable.GetLastSweep();
            sweeps++;
        }
    }
    EXPECT_EQ(sweeps, 5000 / 101);
}

TEST_F(TimersTest, UnjoinedConnectionDroppedAtFirstSweepAfterDeadline) {
    CServer* server = StartAt(kNearWrap);
    // A connection in slot 3 arrives, as the network layer records it.
    uint32_t connectedAt = server->GetTickTime();
    server->SetJoinState(3, JOIN_STATE_CONNECTED);
    server->SetJoinDeadline(3, connectedAt + kJoinDeadlineMs);  // beyond the wrap
    // A joined player in slot 4 with an old deadline stays.
    server->SetJoinState(4, JOIN_STATE_JOINED);
    server->SetJoinDeadline(4, connectedAt);
    const uint32_t frameMs = 16;
    uint32_t droppedAfter = 0;
    while (server->GetJoinState(3) == JOIN_STATE_CONNECTED && droppedAfter < 5000) {
        g_nFakeTick += frameMs;
        server->Process();
        droppedAfter = server->GetTickTime() - connectedAt;
    }
    EXPECT_GT(droppedAfter, kJoinDeadlineMs);
    EXPECT_LE(droppedAfter, kJoinDeadlineMs + kJoinSweepPeriodMs + 2 * frameMs);
    EXPECT_EQ(server->GetJoinState(3), JOIN_STATE_NONE);
    EXPECT_EQ(server->GetJoinDeadline(3), 0u);
    EXPECT_EQ(server->GetJoinState(4), JOIN_STATE_JOINED);
    EXPECT_EQ(m_fixture.LogText(), "Disconnecting client at ID 3 - hasn't told us who he is.\n");
}

TEST_F(TimersTest, ConnectionAtItsDeadlineIsNotYetDropped) {
    CServer* server = StartAt(kNearWrap);
    server->SetJoinState(0, JOIN_STATE_CONNECTED);
    // The next sweep comes 101 ms on, exactly at the deadline: not past it.
    server->SetJoinDeadline(0, server->GetTickTime() + 101);
    RunFor(server, 101, 101);
    EXPECT_EQ(server->m_JoinTable.GetLastSweep(), server->GetTickTime());
    EXPECT_EQ(server->GetJoinState(0), JOIN_STATE_CONNECTED);
    RunFor(server, 101, 101);
    EXPECT_EQ(server->GetJoinState(0), JOIN_STATE_NONE);
}

TEST_F(TimersTest, JoinStateBoundedByMaxPlayers) {
    CServer* server = StartAt(500, {"-maxplayers", "10"});
    server->SetJoinState(9, JOIN_STATE_JOINED);
    server->SetJoinState(10, JOIN_STATE_JOINED);  // outside: not stored
    server->SetJoinState(-1, JOIN_STATE_JOINED);
    server->SetJoinState(5, 3);  // no such state
    EXPECT_EQ(server->GetJoinState(9), JOIN_STATE_JOINED);
    EXPECT_EQ(server->m_JoinTable.GetState(10, kMaxConnectionSlots), JOIN_STATE_NONE);
    EXPECT_EQ(server->GetJoinState(5), JOIN_STATE_NONE);
    EXPECT_EQ(server->GetJoinState(-1), JOIN_STATE_NONE);
    EXPECT_EQ(server->GetJoinState(100), JOIN_STATE_NONE);
    server->SetJoinState(7, JOIN_STATE_CONNECTED);
    server->SetMaxPlayers(5);
    EXPECT_EQ(server->GetJoinState(7), JOIN_STATE_NONE);
    EXPECT_EQ(server->GetJoinState(9), JOIN_STATE_NONE);
}

TEST_F(TimersTest, KickOfSlotWithoutPlayerClearsJoinState) {
    CServer* server = StartAt(500);
    for (int slot : {0, 42, 99}) {
        server->m_JoinTable.SetState(slot, JOIN_STATE_CONNECTED, kMaxConnectionSlots);
        server->m_JoinTable.SetDeadline(slot, 12345);
        server->KickPlayer(slot, false);
        EXPECT_EQ(server->m_JoinTable.GetState(slot, kMaxConnectionSlots), JOIN_STATE_NONE);
        EXPECT_EQ(server->m_JoinTable.GetDeadline(slot), 0u);
    }
    server->KickPlayer(-1, true);
    server->KickPlayer(100, true);
}

TEST_F(TimersTest, ConstructorStartsClocksAtTheTick) {
    CServer* server = StartAt(0xFFFFFF00u);
    EXPECT_EQ(server->GetWorldState().m_nClockBase, 0xFFFFFF00u);
    EXPECT_EQ(server->m_nReportWindowStart, 0xFFFFFF00u);
    EXPECT_EQ(server->IsStarted(), 1);
}
