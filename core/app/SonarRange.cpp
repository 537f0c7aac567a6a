#include "core/app/SonarRange.h"

namespace nerivade {

namespace {

// a for values below a (and for a value that is not a number), b for b and above.
float Clamp(float v, float a, float b)
{
    if (!(v >= a))
        return a;
    return v >= b ? b : v;
}

bool TwoFrequencyType(int t)
{
    return t == 4 || (t >= 13 && t <= 15) || t == 20 || t == 22 || t == 26 || t == 28 || t == 32 || t == 34 ||
           (t >= 37 && t <= 47) || (t >= 50 && t <= 53);
}

}  // namespace

float SnapRangeToStep(float range)
{
    constexpr float kSteps[] = {350, 300, 250, 200, 150, 125, 100, 75, 50};
    for (float step : kSteps)
        if (range >= step)
            return step;
    return 25.0f;
}

float SonarRangeClamp(float range, int channelIndex, int t)
{
    if (t == 1 || t == 10)
        return SnapRangeToStep(range);
    if (TwoFrequencyType(t))
        return Clamp(range, 5.0f, channelIndex == 0 ? 1500.0f : channelIndex == 1 ? 250.0f : 500.0f);
    if (t == 12 || t == 16 || t == 18 || t == 30)
        return Clamp(range, 5.0f, 1500.0f);
    if (t == 27 || t == 33)
        return Clamp(range, 5.0f, 250.0f);
    return range;
}

}  // namespace nerivade
