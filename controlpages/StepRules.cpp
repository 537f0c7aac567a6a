/*
 * Moves a range, rate or delay by one step, where a negative direction lowers and a positive one
 * raises. Ranges follow a fixed ascending table, though the present range need not be an entry;
 * rates and delays are calculated.
 */
#include "controlpages/StepRules.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nerivade {

namespace {

struct Table {
    std::vector<float> steps;
    // When set, a raise starts its search at the second entry, so from 2 it gives 10, not 5.
    bool upSkipsFirst;
};

Table TableOf(RangeSteps table, bool extended)
{
    switch (table) {
    case RangeSteps::Steps25To250Or500: {
        Table t{{25, 50, 75, 100, 125, 150, 200, 250}, false};
        if (extended)
            t.steps.insert(t.steps.end(), {300, 400, 500});
        return t;
    }
    case RangeSteps::Steps5To1000:
        return {{5, 10, 15, 25, 50, 75, 100, 150, 200, 300, 400, 600, 1000}, true};
    case RangeSteps::Steps5To250:
        return {{5, 10, 15, 25, 50, 75, 100, 150, 200, 250}, true};
    case RangeSteps::Steps5To300:
        return {{5, 10, 15, 25, 50, 75, 100, 125, 150, 200, 250, 300}, true};
    case RangeSteps::Steps25To1500:
        return {{25, 50, 75, 100, 125, 150, 200, 250, 300, 400, 500, 750, 1000, 1250, 1500}, false};
    }
    return {{}, false};
}

}  // namespace

float StepRange(RangeSteps table, float range, int direction, bool truncate, bool extended)
{
    if (direction == 0)
        return range;
    const Table t = TableOf(table, extended);
    double r = range;
    if (truncate)
        r = std::trunc(r);
    if (direction < 0) {
        float chosen = t.steps.front();
        // The last entry that is lower wins. The 0.1 margin makes 50.05 count as 50, so it steps
        // to 25.
        for (float s : t.steps)
            if (s < r - 0.1)
                chosen = s;
        return chosen;
    }
    for (std::size_t i = t.upSkipsFirst ? 1 : 0; i < t.steps.size(); ++i)
        if (t.steps[i] > r + 0.1)
            return t.steps[i];
    return t.steps.back();
}

float StepRate(float rate, int direction, float low, float high)
{
    // Steps of 1 turn into halving from 2 down: 3, 2, 1, 0.5.
    if (direction < 0)
        return rate <= 2.0f ? std::max(rate / 2.0f, low) : rate - 1.0f;
    if (direction > 0) {
        if (rate <= 0.5f)
            return std::min(rate * 2.0f, high);
        // A rate between 0.5 and 1 goes to 1 instead of doubling past it.
        if (rate < 1.0f)
            return 1.0f;
        return std::min(rate + 1.0f, high);
    }
    return rate;
}

float StepDelayBy5(float delay, int direction)
{
    // Cutting comes first, so 12 goes up to 15 and down to 5; direction 0 still snaps it to 10.
    const double cut = std::trunc(static_cast<double>(delay) / 5.0) * 5.0;
    return static_cast<float>(std::clamp(cut + 5.0 * direction, 0.0, 300.0));
}

float SnapDelayTo5(double typed)
{
    const double whole = std::trunc(std::clamp(typed, -1.0e9, 1.0e9));
    return static_cast<float>(std::clamp(std::trunc(whole / 5.0) * 5.0, 0.0, 300.0));
}

}  // namespace nerivade
