// When reported health, armour and weapons can be judged: once the client
// has acknowledged the server's last change of that kind, or once that
// change is more than 3000 ms old, also across a wrap of the tick.
#include <gtest/gtest.h>

#include "server/players/sync_sequence.h"

namespace {

TEST(SyncSequenceTest, NumbersAreSharedByTheKindsAndOnlyGrow) {
    CSyncSequence sequence;
    EXPECT_EQ(sequence.Next(SEQUENCE_HEALTH, 10), 1u);
    EXPECT_EQ(sequence.Next(SEQUENCE_WEAPONS, 10), 2u);
    EXPECT_EQ(sequence.Next(SEQUENCE_HEALTH, 10), 3u);
    EXPECT_EQ(sequence.Next(3, 10), 0u);
    EXPECT_EQ(sequence.Next(SEQUENCE_ARMOUR, 10), 4u);
}

TEST(SyncSequenceTest, AnAcknowledgementNeverGoesBack) {
    CSyncSequence sequence;
    sequence.Acknowledge(5);
    sequence.Acknowledge(3);
    EXPECT_EQ(sequence.GetAcknowledged(), 5u);
    sequence.Acknowledge(0xFFFFFFFFu);
    EXPECT_EQ(sequence.GetAcknowledged(), 0xFFFFFFFFu);
}

TEST(SyncSequenceTest, AKindIsInStepOnceSeenOrAfterItsGracePeriod) {
    const uint32_t starts[] = {1000u, 0x7FFFFFF0u, 0xFFFFF000u};
    for (uint32_t start : starts) {
        CSyncSequence sequence;
        EXPECT_TRUE(sequence.IsInStep(SEQUENCE_HEALTH, start)) << "nothing set yet";
        uint32_t health = sequence.Next(SEQUENCE_HEALTH, start);
        sequence.Acknowledge(health - 1);
        EXPECT_FALSE(sequence.IsInStep(SEQUENCE_HEALTH, start + 10)) << start;
        EXPECT_FALSE(sequence.IsInStep(SEQUENCE_HEALTH, start + 3000)) << start;
        EXPECT_TRUE(sequence.IsInStep(SEQUENCE_HEALTH, start + 3001)) << start;
        EXPECT_TRUE(sequence.IsInStep(SEQUENCE_ARMOUR, start + 10)) << "armour was never set";
        sequence.Acknowledge(health);
        EXPECT_TRUE(sequence.IsInStep(SEQUENCE_HEALTH, start + 10)) << start;
        EXPECT_TRUE(sequence.IsInStep(7, start)) << "unknown kinds are never held back";
    }
}

}  // namespace
