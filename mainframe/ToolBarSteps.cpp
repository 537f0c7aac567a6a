/*
 * Computes the next or limited value for tool-bar commands and reads typed numbers, without
 * touching a window or keeping state. The range steps choose a table or list by system type and
 * hand the search to one of two helpers: an exact lookup for some types, a threshold search for
 * the rest. An empty result means that the type has no such step, or that the text holds no usable
 * number.
 */
#include "mainframe/ToolBarSteps.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace nerivade {

namespace {

// A plus sign is dropped only when no minus follows: "+5" becomes "5", while "+-5" stays as it is
// and is then refused as a number.
std::string_view NumberStart(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    text.remove_prefix(i);
    // from_chars takes a minus sign but no plus sign.
    if (!text.empty() && text[0] == '+' && (text.size() < 2 || text[1] != '-'))
        text.remove_prefix(1);
    return text;
}

// ThresholdStep relies on these lists being ascending and not empty.
constexpr float kRangeList1[] = {5, 10, 15, 25, 50, 75, 100, 125, 150, 200, 250, 300, 400, 500, 750, 1000, 1250, 1500};
constexpr float kYardList[] = {25, 50, 75, 100, 125, 150, 200, 250, 300, 400, 500, 750, 1000, 1250, 1500};
constexpr float kRangeList2A[] = {5, 10, 15, 25, 50, 75, 100, 125, 150, 200, 300, 400, 600, 1000};
constexpr float kRangeList2B[] = {5, 10, 15, 25, 50, 75, 100, 125, 150, 200, 250, 300, 400, 500};
constexpr float kRangeList2C[] = {5, 10, 15, 25, 50, 75, 100, 125, 150, 200, 250};

struct Exact {
    int from, to;
};
// Values not in a table step to 100.
constexpr Exact kDown1[] = {{25, 25}, {50, 25}, {75, 50}, {100, 75}, {150, 125}, {200, 150}, {250, 200}, {300, 250}, {350, 300}};
// Some steps rely on the fallback: 75 is missing here because its next value is 100 anyway. The
// last entry maps 350 to itself, which stops the range there.
constexpr Exact kUp1[] = {{25, 50}, {50, 75}, {100, 125}, {125, 150}, {150, 200}, {200, 250}, {250, 300}, {300, 350}, {350, 350}};
constexpr Exact kDown27[] = {{50, 50}, {75, 50}, {100, 75}, {150, 125}, {200, 150}, {250, 200}, {300, 250}};
constexpr Exact kUp27[] = {{50, 75}, {100, 125}, {125, 150}, {150, 200}, {200, 250}, {250, 300}, {300, 300}};

// Only whole units are compared, so 75.9 counts as 75. A NaN matches no entry and gives 100.
float ExactStep(float r, std::span<const Exact> table)
{
    const double t = std::trunc(static_cast<double>(r));
    for (const Exact& e : table)
        if (t == e.from)
            return static_cast<float>(e.to);
    return 100.0f;
}

float Trunc(float r) { return std::isfinite(r) ? static_cast<float>(std::trunc(static_cast<double>(r))) : r; }

bool In(int t, int a, int b) { return t >= a && t <= b; }

}  // namespace

bool ToolBarDualType(int t)
{
    return t == 4 || In(t, 13, 15) || t == 20 || t == 22 || t == 26 || t == 28 || t == 32 || t == 34 || In(t, 37, 47) ||
           In(t, 50, 53);
}

bool ToolBarSubBottomType(int t) { return t == 5 || t == 17 || t == 19 || t == 48 || t == 49; }

std::optional<float> ReadFloat(std::string_view text)
{
    text = NumberStart(text);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts "inf" and "nan", hence the finite test. Text after the number is ignored:
    // "12.5 m" gives 12.5.
    if (error != std::errc() || end == text.data() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Reading stops at the first character that is not a digit, so "12.7" gives 12; a number too large
// for int gives none.
std::optional<int> ReadInt(std::string_view text)
{
    text = NumberStart(text);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The 0.1 margin keeps a range that already equals a list value from stepping to itself: 50 goes
// up to 75, and 60 goes down to 50.
float ThresholdStep(float r, std::span<const float> list, bool increase)
{
    if (increase) {
        for (float v : list)
            if (r < v - 0.1f)
                return v;
        return list.back();
    }
    for (auto v = list.rbegin(); v != list.rend(); ++v)
        if (r > *v + 0.1f)
            return *v;
    return list.front();
}

std::optional<RangeStep> StepRange1(int t, float r, bool increase)
{
    if (t == 1 || t == 10) {
        const float v = increase ? ExactStep(r, kUp1) : ExactStep(r, kDown1);
        return RangeStep{v, v};
    }
    if (t == 27 || t == 33) {
        const float v = increase ? ExactStep(r, kUp27) : ExactStep(r, kDown27);
        return RangeStep{v, v};
    }
    if (t == 18) {
        // In yards: a decrease compares the truncated yards, an increase the yards themselves.
        const float yards = static_cast<float>(static_cast<double>(r) * kYardsPerMetre);
        // The conversion from metres may give 99.99 for a range set to 100 yards. Truncated to 99,
        // an increase would find 100 again and stay put; untruncated it moves on to 125.
        const float v = ThresholdStep(increase ? yards : Trunc(yards), kYardList, increase);
        return RangeStep{v / kYardsPerMetre, v};
    }
    if (ToolBarDualType(t) || t == 12 || t == 16 || t == 30) {
        // Because of the truncation 50.5 counts as 50 and steps down to 25, not to 50.
        const float v = ThresholdStep(Trunc(r), kRangeList1, increase);
        return RangeStep{v, v};
    }
    return std::nullopt;
}

std::optional<RangeStep> StepRange2(int t, float r, int frequency, bool increase)
{
    std::span<const float> list;
    if (t == 4 || In(t, 13, 15) || t == 20 || t == 22 || t == 32 || In(t, 37, 40))
        list = kRangeList2A;
    else if (t == 26 || t == 28 || t == 34 || In(t, 41, 47) || In(t, 50, 53))
        list = frequency != 0 ? std::span<const float>(kRangeList2B) : std::span<const float>(kRangeList2C);
    else
        return std::nullopt;
    const float v = ThresholdStep(Trunc(r), list, increase);
    return RangeStep{v, v};
}

// Small rates halve or double and larger ones move by 1: down 3, 2, 1, 0.5, 0.25, 0.125, 0.1, and
// up 0.1, 0.2, 0.4, 0.8, 1, 2. A rate that is not finite restarts at 1.
float StepRate(float rate, bool increase)
{
    if (!std::isfinite(rate))
        return 1.0f;
    if (!increase)
        return rate <= 2.0f ? std::max(rate / 2.0f, 0.1f) : rate - 1.0f;
    if (rate <= 0.5f)
        return rate * 2.0f;
    if (rate < 1.0f)
        return 1.0f;
    return std::min(rate + 1.0f, 25.0f);
}

float StepDelay(float delay, bool increase)
{
    const double d = std::isfinite(delay) ? std::clamp(std::trunc(static_cast<double>(delay)), -1e6, 1e6) : 0.0;
    // The delay is first cut to a multiple of 5, so 12 goes up to 15 but down to 5.
    const double next = std::trunc(d / 5.0) * 5.0 + (increase ? 5.0 : -5.0);
    return static_cast<float>(std::clamp(next, 0.0, 300.0));
}

int LimitDelay(int delay) { return std::clamp(delay / 5 * 5, 0, 300); }

// The negated comparison is also true for a NaN, which therefore becomes 0.1; the two manual
// limits below use the same form to turn it into 0.
float LimitRate(float rate) { return !(rate >= 0.1f) ? 0.1f : std::min(rate, 25.0f); }

// The test looks at the number before adding, so 1048498 still gives 1048499, and the one after
// that is 1.
int NextMarkNumber(int markNumber) { return markNumber > 1048498 ? 1 : markNumber + 1; }

float LimitManualDepthFeet(float feet) { return !(feet >= 0.0f) ? 0.0f : std::min(feet, 20000.0f); }

float LimitManualSpeed(float speed) { return !(speed >= 0.0f) ? 0.0f : std::min(speed, 50.0f); }

}  // namespace nerivade
