/*
 * Checks two ways of bringing a requested sonar range to a usable one: snapping it to a fixed
 * step, and clamping it to the limits of a system type and channel index. Both tests run tables of
 * inputs against exact results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/app/SonarRange.h"

namespace nerivade {
namespace {

TEST(SonarRange, SnapGoesToTheStepBelowAndSkipsTheOddSteps)
{
    // 180 drops to 150 and 225 to 200, while 50 sits on a step and stays. Input below the lowest
    // step, or NaN, gives 25.
    struct Case { float in, out; };
    for (const Case c : {Case{180, 150}, Case{349, 300}, Case{20, 25}, Case{49.9f, 25}, Case{50, 50}, Case{1000, 350},
                         Case{225, 200}, Case{-3, 25}, Case{std::numeric_limits<float>::quiet_NaN(), 25}})
        EXPECT_EQ(SnapRangeToStep(c.in), c.out) << c.in;
}

// Every row of the limit table, each channel index, both edges of each limit.
TEST(SonarRange, ClampFollowsTheLimitsOfEverySystemType)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { int type, index; float in, out; };
    // Type 29 has no limits, so -7 comes back as given; type 4 has them, so NaN becomes its lower
    // limit, 5.
    const Case cases[] = {
        {1, 0, 180, 150}, {1, 1, 20, 25}, {10, 7, 1000, 350},
        {12, 0, 1600, 1500}, {16, 1, 4, 5}, {18, 2, 1499, 1499}, {30, 0, 1500, 1500},
        {27, 0, 400, 250}, {33, 1, 249, 249}, {33, 3, 3, 5},
        {0, 0, 9999, 9999}, {5, 1, 2, 2}, {29, 0, -7, -7}, {53 + 1, 0, 9999, 9999},
        {4, 0, nan, 5}, {28, 0, -0.0f, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SonarRangeClamp(c.in, c.index, c.type), c.out) << "type " << c.type << " index " << c.index << " " << c.in;
    // The two-frequency types: 5..1500 on index 0, 5..250 on index 1, 5..500 otherwise.
    for (int t : {4, 13, 14, 15, 20, 22, 26, 28, 32, 34, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 50, 51, 52, 53}) {
        EXPECT_EQ(SonarRangeClamp(1e9f, 0, t), 1500) << t;
        EXPECT_EQ(SonarRangeClamp(1200, 0, t), 1200) << t;
        EXPECT_EQ(SonarRangeClamp(400, 1, t), 250) << t;
        EXPECT_EQ(SonarRangeClamp(400, 2, t), 400) << t;
        EXPECT_EQ(SonarRangeClamp(800, -1, t), 500) << t;
        EXPECT_EQ(SonarRangeClamp(4.9f, 1, t), 5) << t;
    }
    // NaN compares unequal to itself, so EXPECT_EQ could not check this case.
    EXPECT_TRUE(std::isnan(SonarRangeClamp(nan, 0, 0)));  // no limits: as given
}

}  // namespace
}  // namespace nerivade
