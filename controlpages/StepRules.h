#pragma once
// The steps of the spin buttons: range step tables, the halving and doubling
// ping and trigger rates, and the 5 m start delay of the sub-bottom tow
// vehicle page. Directions are those of SpinDirection: +1 up, -1 down.

namespace nerivade {

enum class RangeSteps {
    Steps25To250Or500,  // 25 .. 250, and 300, 400, 500 while the frequency choice is on
    Steps5To1000,
    Steps5To250,
    Steps5To300,
    Steps25To1500,
};

// Down: the largest step below range - 0.1, else the first step. Up: the
// smallest step of the table's up list above range + 0.1, else the last step.
// truncate: the range is first cut to a whole number. extended: the 500 m
// steps of the first table.
float StepRange(RangeSteps table, float range, int direction, bool truncate = false, bool extended = false);

// Down: at most 2 halves (not below low), above 2 loses 1. Up: at most 0.5
// doubles, below 1 becomes 1, from 1 gains 1 (not above high).
float StepRate(float rate, int direction, float low, float high);

// The sub-bottom start delay of the tow vehicle page: cut to a multiple of 5
// towards zero, moved by 5 m, kept within 0 .. 300.
float StepDelayBy5(float delay, int direction);
// A typed delay there: read as a whole number, cut to a multiple of 5, 0 .. 300.
float SnapDelayTo5(double typed);

// Yards and metres of the yard pages.
constexpr double kYardsPerMetre = 1.0936;

}  // namespace nerivade
