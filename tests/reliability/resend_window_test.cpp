// The resend window alone: a number's slot stays taken until its message is
// acknowledged, the resend order follows the last transmission, and a reset
// frees every slot its records held.
#include <gtest/gtest.h>

#include <vector>

#include "transport/message_pool.h"
#include "transport/resend_window.h"

using namespace RakNet;

namespace {

const uint32_t kWindow = ResendWindow::kResendWindow;

// Admits `count` records of 10 bytes each; answers their indices.
std::vector<uint32_t> AdmitRecords(ResendWindow& window, MessagePool& pool, uint32_t count) {
    std::vector<uint32_t> indices;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index = pool.Alloc();
        window.Admit(pool, index, 10);
        indices.push_back(index);
    }
    return indices;
}

TEST(ResendWindow, ASlotStaysTakenUntilItsMessageIsAcknowledged) {
    ResendWindow window;
    MessagePool pool;
    std::vector<uint32_t> sent = AdmitRecords(window, pool, kWindow);
    EXPECT_FALSE(window.HasRoom());  // number kWindow wants the slot of 0
    EXPECT_EQ(window.Find(pool, kWindow), kNoMessage);
    // Acknowledged out of order: 5 frees nothing for number kWindow.
    window.Acknowledge(pool, sent[5], 10);
    EXPECT_EQ(window.Find(pool, 5), kNoMessage);
    EXPECT_FALSE(window.HasRoom());
    window.Acknowledge(pool, sent[0], 10);
    EXPECT_TRUE(window.HasRoom());
    EXPECT_EQ(window.GetCount(), kWindow - 2);
    EXPECT_EQ(window.GetBytes(), (kWindow - 2) * 10);
    EXPECT_EQ(window.Find(pool, 1), sent[1]);
}

TEST(ResendWindow, ResendOrderFollowsTheLastTransmission) {
    ResendWindow window;
    MessagePool pool;
    std::vector<uint32_t> sent = AdmitRecords(window, pool, 3);
    window.MoveToBack(pool, sent[0]);  // resent: now the newest
    window.Acknowledge(pool, sent[1], 10);
    std::vector<uint32_t> order;
    for (uint32_t i = window.GetOldest(); i != kNoMessage; i = pool[i].next)
        order.push_back(i);
    EXPECT_EQ(order, (std::vector<uint32_t>{sent[2], sent[0]}));
}

TEST(ResendWindow, ResetFreesEverySlotItsRecordsHeld) {
    ResendWindow window;
    MessagePool pool;
    AdmitRecords(window, pool, kWindow);
    window.Reset(pool);
    pool.Reset();
    EXPECT_EQ(window.GetCount(), 0u);
    EXPECT_EQ(window.GetOldest(), kNoMessage);
    for (uint32_t n = 0; n < kWindow; ++n) {
        window.StartNumberingAt(n);
        ASSERT_TRUE(window.HasRoom()) << n;
    }
}

}  // namespace
