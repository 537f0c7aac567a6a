#include "core/PingCounts.h"

#include <gtest/gtest.h>

#include <string>

namespace nerivade {
namespace {

// A ping is on every channel: a stage counts the pings of its least counted
// key, keys out of range are not counted, and the text the soak script reads
// gives both stages and each key.
TEST(PingCounts, AStageCountsThePingsOfItsLeastCountedChannel)
{
    EXPECT_EQ(PingsCounted(PingStage::Shown), 0u);
    const int port = 10, starboard = PingCountKey(20, 3);
    for (int i = 0; i < 5; ++i)
        CountPing(PingStage::Shown, port);
    for (int i = 0; i < 3; ++i)
        CountPing(PingStage::Shown, starboard);
    CountPing(PingStage::Shown, -1);
    CountPing(PingStage::Shown, PingCountKeys);
    CountPing(PingStage::Recorded, port);
    CountPing(PingStage::Recorded, port);

    EXPECT_EQ(PingsCounted(PingStage::Shown), 3u);
    EXPECT_EQ(PingsCounted(PingStage::Recorded), 2u);
    EXPECT_EQ(PingCountsText(), "shown 3\nrecorded 2\nshown by key 10:5 163:3\nrecorded by key 10:2\n");
}

} // namespace
} // namespace nerivade
