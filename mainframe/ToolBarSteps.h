#pragma once
// The tool bars' arithmetic, apart from any window: the range lists and
// tables of the range buttons, rate and delay steps, the limits of typed
// gain, TVG, delay, rate and manual values, the event mark's wrap, and the
// reading of one number from an edit box's text.

#include <optional>
#include <span>
#include <string_view>

namespace nerivade {

// System-type groups of the tool-bar commands.
bool ToolBarDualType(int systemType);       // 4, 13-15, 20, 22, 26, 28, 32, 34, 37-47, 50-53
bool ToolBarSubBottomType(int systemType);  // 5, 17, 19, 48, 49

// One number at the start of the text, after blanks (as "%f" and "%i" read
// it, in decimal, whatever the locale): none when the text does not start
// with a number or the number is not finite or does not fit.
std::optional<float> ReadFloat(std::string_view text);
std::optional<int> ReadInt(std::string_view text);

// Threshold stepping over an ascending list: decrease gives the largest value
// v with r > v + 0.1 (the smallest value when none), increase the smallest
// value v with r < v - 0.1 (the largest when none).
float ThresholdStep(float r, std::span<const float> list, bool increase);

// A range button's result: the range to store (metres) and the value shown
// (yards on the ice-profiling type).
struct RangeStep {
    float stored = 0;
    float shown = 0;
};
// The range buttons of subsystem 1 and 2; none for a type whose tool bar has no such step.
std::optional<RangeStep> StepRange1(int systemType, float currentRange, bool increase);
std::optional<RangeStep> StepRange2(int systemType, float currentRange, int frequency, bool increase);

// Ping rate steps between 0.1 and 25 per second.
float StepRate(float rate, bool increase);
// Delay steps of 5 between 0 and 300.
float StepDelay(float delay, bool increase);
// A typed delay: towards zero to a multiple of 5, then 0..300.
int LimitDelay(int delay);
// A typed ping rate: 0.1..25.
float LimitRate(float rate);

// The next event mark number: 1 after 1048498.
int NextMarkNumber(int markNumber);

// Manual depth in feet (0..20000) and manual speed (0..50).
float LimitManualDepthFeet(float feet);
float LimitManualSpeed(float speed);
inline constexpr float kMetresPerFoot = 0.3048f;
inline constexpr float kYardsPerMetre = 1.0936f;

}  // namespace nerivade
