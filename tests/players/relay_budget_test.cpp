// The budget of the client messages that the server passes on to other
// players: the bucket of each kind on its own, then each kind's message
// dispatched as from a player's connection past its budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/server.h"
#include "server/entities/vehicle_pool.h"
#include "server/players/relay_budget.h"
#include "tests/bot/bot.h"
#include "tests/bot/seat_payloads.h"
#include "tests/bot/text_count.h"
#include "tests/core/new_server.h"
#include "tests/players/sync_fixture.h"

namespace {

constexpr int32_t kEventChat = 30;

std::vector<RelayKind> AllKinds() {
    std::vector<RelayKind> kinds;
    for (int i = 0; i < kRelayKinds; i++) {
        kinds.push_back(static_cast<RelayKind>(i));
    }
    return kinds;
}

// How many of the kind pass at the tick, trying up to limit.
uint32_t TakeAll(CRelayBudget* budget, RelayKind kind, uint32_t now, uint32_t limit) {
    uint32_t taken = 0;
    while (taken < limit && budget->Take(kind, now)) {
        taken++;
    }
    return taken;
}

TEST(RelayBudgetTest, EachKindTakesItsBurstThenItsRateAndNeverMoreThanItsBurst) {
    for (RelayKind kind : AllKinds()) {
        const RelayAllowance& allowance = GetRelayAllowance(kind);
        SCOPED_TRACE(allowance.nMessageId);
        RelayKind found;
        ASSERT_TRUE(FindRelayKind(allowance.nMessageId, &found));
        EXPECT_EQ(found, kind);
        CRelayBudget budget;
        // The start tick lies just before the wrap, which the refill crosses.
        uint32_t now = 0xFFFFFF00u;
        EXPECT_EQ(TakeAll(&budget, kind, now, 10000), allowance.nBurst);
        // The other kinds are untouched.
        for (RelayKind other : AllKinds()) {
            if (other != kind) {
                EXPECT_TRUE(budget.Take(other, now));
            }
        }
        now += 1000;
        EXPECT_EQ(TakeAll(&budget, kind, now, 10000), allowance.nPerSecond);
        // One message's refill, a millisecond short and whole.
        uint32_t oneMs = 1000 / allowance.nPerSecond;
        now += oneMs - 1;
        EXPECT_FALSE(budget.Take(kind, now));
        now += 1 + (1000 % allowance.nPerSecond != 0 ? 1 : 0);
        EXPECT_TRUE(budget.Take(kind, now));
        // An hour of silence fills the bucket, and no more.
        now += 3600 * 1000;
        EXPECT_EQ(TakeAll(&budget, kind, now, 10000), allowance.nBurst);
    }
    RelayKind none;
    EXPECT_FALSE(FindRelayKind(147, &none));
}

// A client at a quarter of a kind's rate, that bunches its messages into a
// quarter of the burst at once, is never refused, however long it plays.
TEST(RelayBudgetTest, AQuarterOfTheRateAndBurstIsNeverRefused) {
    constexpr uint32_t kFrameMs = 5;
    for (RelayKind kind : AllKinds()) {
        const RelayAllowance& allowance = GetRelayAllowance(kind);
        SCOPED_TRACE(allowance.nMessageId);
        uint32_t clump = allowance.nBurst / 4;
        ASSERT_GE(clump, 1u);
        // One clump every so often: a quarter of the rate on average.
        uint32_t everyMs = clump * 4000 / allowance.nPerSecond;
        CRelayBudget budget;
        uint32_t refused = 0;
        for (uint32_t now = 0; now < 10 * 60 * 1000; now += kFrameMs) {
            if (now % everyMs < kFrameMs) {
                refused += clump - TakeAll(&budget, kind, now, clump);
            }
        }
        EXPECT_EQ(refused, 0u);
    }
}

struct DispatchCase {
    int id;
    Bytes payload;
};

// What a client sends of each kind; vehicle 1 stands beside the sender.
std::vector<DispatchCase> DispatchCases() {
    Bytes privateMessage = {1};
    PutText16(&privateMessage, "psst");
    Bytes projectile(1 + 12 + 12 + 16, 0);
    projectile[0] = 30;
    return {
        {161, Text16("hello")},
        {162, privateMessage},
        {164, {1}},
        {167, {54, 255, 0}},
        {168, {1, 2}},
        {169, {0, 0, 0, 1, 2, 3}},
        {170, EnterRequestPayload(1, 15, 1, 18)},
        {172, {1, 2, 3}},
        {174, projectile},
        {179, {0, 1, 1}},
        {180, {0, 1, 4}},
    };
}

class RelayBudgetDispatchTest : public testing::Test {
protected:
    RelayBudgetDispatchTest() : m_Sync(1000) {
        m_pSender = m_Sync.Spawned(0, "Sender", CVector(0, 0, 5));
        m_pViewer = m_Sync.Spawned(1, "Viewer", CVector(10, 0, 5));
        for (int32_t slot : {0, 1}) {
            g_pTestServer->SetJoinState(slot, JOIN_STATE_JOINED);
        }
        g_pTestServer->GetVehiclePool()->New(130, 1, 2.0f, 0.0f, 5.0f, 0.0f, 1, 2);
        m_Sync.RefreshStreams();
        m_Sync.Frame();
        m_Sync.Sends().Clear();
        g_HookCalls.clear();
    }
    void Dispatch(const DispatchCase& c) {
        g_pTestServer->GetNetwork()->Dispatch(0, c.id, c.payload.data(),
                                              static_cast<unsigned int>(c.payload.size()));
    }

    SyncFixture m_Sync;
    CPlayer* m_pSender;
    CPlayer* m_pViewer;
};

// Each kind's message is counted against the sender's budget of that kind;
// the first past it is dropped with one line, and the refill lets the next
// through.
TEST_F(RelayBudgetDispatchTest, EachKindPastItsBudgetIsDroppedWithALine) {
    for (const DispatchCase& c : DispatchCases()) {
        SCOPED_TRACE(c.id);
        RelayKind kind;
        ASSERT_TRUE(FindRelayKind(c.id, &kind));
        const RelayAllowance& allowance = GetRelayAllowance(kind);
        std::string line =
            "Dropping relayed message " + std::to_string(c.id) + " from player 0: over its budget.";
        for (uint32_t i = 0; i < allowance.nBurst; i++) {
            Dispatch(c);
        }
        ASSERT_NE(m_Sync.Server().Pool()->Get(0), nullptr);
        EXPECT_EQ(CountOf(m_Sync.Server().Log(), line), 0u);
        Dispatch(c);
        EXPECT_EQ(CountOf(m_Sync.Server().Log(), line), 1u);
        m_Sync.Advance(1000 / allowance.nPerSecond + 1);
        Dispatch(c);
        EXPECT_EQ(CountOf(m_Sync.Server().Log(), line), 1u);
        // A fresh window for the next kind's lines.
        m_Sync.Advance(CLineLimiter::kWindowMs + 1);
        m_Sync.Frame();
    }
}

// A chat line past the budget is dropped whole: the plugins do not see it
// and nobody is sent it.
TEST_F(RelayBudgetDispatchTest, AChatLinePastTheBudgetReachesNeitherPluginsNorPlayers) {
    const DispatchCase chat = {161, Text16("hello")};
    uint32_t burst = GetRelayAllowance(RelayKind::Chat).nBurst;
    for (uint32_t i = 0; i < burst + 10; i++) {
        Dispatch(chat);
    }
    size_t events = 0;
    for (const HookCall& call : g_HookCalls) {
        events += call.event == kEventChat ? 1 : 0;
    }
    EXPECT_EQ(events, burst);
    EXPECT_EQ(m_Sync.Sends().Of(204).size(), burst);
}

}  // namespace
