// The rules of the display and set-up pages as pure functions, from tables.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "controlpages/PageRules.h"

namespace nerivade {
namespace {

// The prefix chooses the base: 0x is hexadecimal and a leading 0 octal, so 010 is 8. In 08 and
// 0800 the digit 8 is not octal, so reading ends after the 0. A sign without digits gives no
// value.
TEST(PageRules, WholeNumbersAreReadAsPercentIReadsThem)
{
    struct Case {
        const char* text;
        std::optional<long long> value;
    };
    const Case cases[] = {{"12", 12},       {" -7", -7},          {"0x10", 16},          {"010", 8},
                          {"08", 0},        {"0800", 0},          {"12abc", 12},         {"abc", std::nullopt},
                          {"", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"-", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ReadWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(PageRules, GainCompressionAndGridSteps)
{
    struct Gain {
        long long typed;
        float ref;
        int stored;
    };
    // The typed gain is limited to 699 either way before the reference is taken off: 700 with 3.6
    // gives 695.4, stored as 695. Limiting afterwards would give 696. The fraction is cut towards
    // zero, so -13.6 becomes -13.
    for (const Gain g : {Gain{10, 3.6f, 6}, Gain{700, 0, 699}, Gain{-800, 0, -699}, Gain{700, 3.6f, 695},
                         Gain{-10, 3.6f, -13}, Gain{0, 0.4f, 0}})
        EXPECT_EQ(GainFromEffective(g.typed, g.ref), g.stored) << g.typed << " ref " << g.ref;

    struct Pair {
        long long in;
        int out;
    };
    // Compression is cut down to a multiple of 5, and negative values become 0.
    for (const Pair c : {Pair{12, 10}, Pair{31, 30}, Pair{29, 25}, Pair{-5, 0}, Pair{0, 0}, Pair{30, 30}, Pair{12, 10}})
        EXPECT_EQ(CompressionRule(c.in), c.out) << c.in;
    // A compression spin steps by 5 before the rule: from 7 up 10, down 0.
    EXPECT_EQ(CompressionRule(7 + 5), 10);
    EXPECT_EQ(CompressionRule(7 - 5), 0);

    struct Step {
        int interval, direction, result;
    };
    // The interval is cut to a multiple of 25 before it moves by 25: 60 counts as 50 and goes to
    // 75 or 25. Results stay within 25 to 500, and direction 0 leaves even an uneven value.
    for (const Step s : {Step{60, 1, 75}, Step{60, -1, 25}, Step{25, -1, 25}, Step{490, 1, 500}, Step{500, 1, 500},
                         Step{1, 1, 25}, Step{100, -1, 75}, Step{60, 0, 60}})
        EXPECT_EQ(GridIntervalStep(s.interval, s.direction), s.result) << s.interval << " by " << s.direction;
}

// Type 4 moves by 20 within 20 to 400, the bathymetric types by 100 within 100 to 1200.
TEST(PageRules, PlaybackSpeedLadders)
{
    struct Case {
        int type, speed, slower, faster;
    };
    // Speeds between the steps are not rounded, so 21 goes up to 41. Below 20, type 4 gains only
    // 1, so 5 becomes 6. A speed above the top comes back to the top in both directions.
    const Case cases[] = {
        {4, 20, 20, 40},      {4, 21, 20, 41},     {4, 40, 20, 60},   {4, 60, 40, 80},  {4, 400, 380, 400},
        {4, 900, 400, 400},   {4, 19, 20, 20},     {4, 5, 20, 6},     {41, 100, 100, 200}, {41, 200, 100, 300},
        {41, 300, 200, 400},  {41, 1200, 1100, 1200}, {41, 5000, 1200, 1200}, {41, 50, 100, 100}, {27, 100, 100, 200},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlowerSpeed(c.speed, c.type), c.slower) << "type " << c.type << " speed " << c.speed;
        EXPECT_EQ(FasterSpeed(c.speed, c.type), c.faster) << "type " << c.type << " speed " << c.speed;
    }
    EXPECT_EQ(StartSpeed(4), 20);
    EXPECT_EQ(StartSpeed(53), 100);
    for (int t : {27, 33, 41, 46, 50, 53})
        EXPECT_TRUE(BathymetricType(t)) << t;
    // 47 and 48 lie between bathymetric types without being such, so the check cannot be one
    // range.
    for (int t : {0, 4, 17, 35, 47, 48})
        EXPECT_FALSE(BathymetricType(t)) << t;
}

TEST(PageRules, ProgressOfAnEmptyFileIsZero)
{
    struct Case {
        std::uint64_t position, size;
        int percent;
    };
    // A size of 0 must not be divided by. The percentage is cut, so 199 of 200 is 99, and a
    // position past the end stays at 100. The last row would overflow 64 bits if the position were
    // multiplied by 100.
    for (const Case c : {Case{0, 0, 0}, Case{50, 0, 0}, Case{50, 200, 25}, Case{199, 200, 99}, Case{300, 200, 100},
                         Case{~0ull, 3, 100}})
        EXPECT_EQ(PlaybackPercent(c.position, c.size), c.percent) << c.position << " of " << c.size;
}

TEST(PageRules, RecordNamesLoseTheirIllegalCharacters)
{
    struct Case {
        const char* typed;
        const char* kept;
        int removed;
        const char* message;
    };
    // The count includes repeats, but the message names a character once: a/b/c loses two and
    // lists one slash. The count also chooses between singular and plural.
    const Case cases[] = {
        {"survey", "survey", 0, ""},
        {"a:b", "ab", 1, "Illegal Character in Filename:  : "},
        {"a/b/c", "abc", 2, "Illegal Characters in Filename: \n / "},
        {"x y?z", "xyz", 2, "Illegal Characters in Filename: \n    ? "},
        {"line\\7.qdx", "line\\7.qdx", 0, ""},
        {"a\tb\bc\rd", "ab\bc\rd", 1, "Illegal Character in Filename:  \t "},
    };
    for (const Case& c : cases) {
        std::string name = c.typed;
        // The name is changed in place; the result holds only what the message needs.
        const FilteredName f = FilterRecordName(name);
        EXPECT_EQ(name, c.kept) << c.typed;
        EXPECT_EQ(f.removed, c.removed) << c.typed;
        if (f.removed > 0) {
            EXPECT_EQ(IllegalCharacterMessage(f), c.message) << c.typed;
        }
    }
    // This is a separate check from the filter, which lets a backslash through. The names of one
    // or two dots are refused, but dots within a longer name are allowed, and so is the empty
    // name.
    for (const char* bad : {".", "..", "a/b", "a\\b"})
        EXPECT_FALSE(RecordNameAcceptable(bad)) << bad;
    for (const char* good : {"survey", "..survey", "a.b", ""})
        EXPECT_TRUE(RecordNameAcceptable(good)) << good;
}

}  // namespace
}  // namespace nerivade
