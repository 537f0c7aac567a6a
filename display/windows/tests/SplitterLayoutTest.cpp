// The sizing rules of the splitter layouts and the fractions taken from the
// operator's pane sizes.

#include <gtest/gtest.h>

#include "core/app/ApplicationState.h"
#include "display/windows/CSplitterFrame.h"

namespace nerivade {
namespace {

TEST(SplitterLayout, LayoutsOfTheSystemTypes) {
    struct Case {
        int type;
        DisplayLayout layout;
    };
    // The numbers do not form one range per layout: 47, 49 and 50 lie close together yet give D, C
    // and E. Types 8 and 54 have no splitter layout at all.
    for (Case c : {Case{17, DisplayLayout::A}, Case{1, DisplayLayout::B}, Case{33, DisplayLayout::B},
                   Case{49, DisplayLayout::C}, Case{0, DisplayLayout::D}, Case{47, DisplayLayout::D},
                   Case{50, DisplayLayout::E}, Case{29, DisplayLayout::F}, Case{8, DisplayLayout::None},
                   Case{54, DisplayLayout::None}})
        EXPECT_EQ(DisplayLayoutOf(c.type), c.layout) << c.type;
}

// Each row of the table changes the type, the split choice or the special display while the window
// size and fractions stay fixed, so a differing result comes from the sizing rule alone.
TEST(SplitterLayout, SizingRulesShareTheHeightAndWidth) {
    // In order: the upper section's share of the height, the trace's share within the upper and
    // the lower section, then the left column's share of the width in the upper and the lower
    // section.
    const std::array<float, 5> f{0.5f, 0.2f, 0.1f, 0.5f, 0.25f};
    struct Case {
        const char* what;
        int type, choice, special;
        std::array<int, 3> s0;
        std::array<int, 2> s1, s3;
    };
    // With both sections, 610 less 10 leaves 600, or 300 each. Each section gives up 10 again: 290
    // x 0.2 = 58 above and 290 x 0.1 = 29 below. A section shown alone takes the full 610, so its
    // panes share 600. In the combined layout 120 goes to the third row and 240 to each of the
    // others. A size of -1 marks a row that is not set, unlike 0, which hides it.
    const Case cases[] = {
        {"both sections", 0, 0, 0, {300, 300, -1}, {58, 232}, {29, 261}},
        {"lower only", 0, 1, 0, {0, 610, -1}, {0, 0}, {60, 540}},
        {"upper only", 0, 2, 0, {610, 0, -1}, {120, 480}, {0, 0}},
        {"type 16 ignores the choice", 16, 1, 0, {300, 300, -1}, {58, 232}, {29, 261}},
        {"single section type", 1, 2, 0, {0, 610, -1}, {0, 0}, {60, 540}},
        {"combined, normal", 29, 0, 0, {240, 240, 120}, {46, 184}, {23, 207}},
        {"combined, middle only", 29, 0, 2, {0, 600, 0}, {-1, -1}, {0, 590}},
    };
    for (const Case& c : cases) {
        SizingInputs in;
        in.systemType = c.type;
        in.width = 1011;
        in.height = 610;
        in.fractions = f;
        in.splitChoice = c.choice;
        in.specialDisplay = c.special;
        const SplitterSizes s = ComputeSplitterSizes(in);
        EXPECT_EQ(s.s0Rows, c.s0) << c.what;
        EXPECT_EQ(s.s1Rows, c.s1) << c.what;
        EXPECT_EQ(s.s3Rows, c.s3) << c.what;
        // The columns come out the same in every case, even for a hidden section. The halves of
        // 1001 are 500.5, and both are cut to 500 rather than the second taking the remainder.
        EXPECT_EQ(s.s1Cols, (std::array<int, 2>{500, 500})) << c.what;
        EXPECT_EQ(s.s3Cols, (std::array<int, 2>{250, 750})) << c.what;
    }
    // The width keeps its default here, and with no usable size the rows are left unset instead of
    // being set to 0.
    SizingInputs none;
    none.systemType = 0;
    none.height = 600;
    EXPECT_EQ(ComputeSplitterSizes(none).s0Rows, (std::array<int, 3>{-1, -1, -1}));
}

// One input object is carried from step to step, so each result depends on the fields set before
// it.
TEST(SplitterLayout, SubBottomSectionsShareTheirHeight) {
    SizingInputs in;
    in.width = 800;
    in.height = 610;
    in.fractions = {0.5f, 0.2f, 0.1f, 0.5f, 0.25f};
    in.systemType = 17;
    // 800 x 7/8 = 700.
    EXPECT_EQ(ComputeSplitterSizes(in).s0Col0, 700);   // the trace takes the last eighth
    in.systemType = 49;
    SplitterSizes c = ComputeSplitterSizes(in);
    EXPECT_EQ(c.s0Rows, (std::array<int, 3>{300, 300, -1}));
    EXPECT_EQ(c.s2Row0, 300);   // no reflection strip
    EXPECT_EQ(c.s1Cols[0], 700);
    in.specialDisplay = 1;
    c = ComputeSplitterSizes(in);
    // 300 x 3/4 = 225 stays with the upper part of the section, leaving 75 for the strip.
    EXPECT_EQ(c.s2Row0, 225);   // the reflection strip gets a quarter
    in.singlePulse = true;       // the second channel's section disappears
    c = ComputeSplitterSizes(in);
    EXPECT_EQ(c.s0Rows, (std::array<int, 3>{0, 600, -1}));
    in.systemType = 50;
    // Both switches from the earlier steps are put back, or they would carry over into the sizes
    // of this layout.
    in.specialDisplay = 0;
    in.singlePulse = false;
    const SplitterSizes e = ComputeSplitterSizes(in);
    // (610 - 10) x 0.7 = 420 for side-scan, half of it above; 180 for the sub-bottom sections.
    EXPECT_EQ(e.s0Rows, (std::array<int, 3>{210, 210, 180}));
    EXPECT_EQ(e.s5Rows, (std::array<int, 2>{90, 90}));
    EXPECT_EQ(e.s6Col0, 700);
}

TEST(SplitterLayout, FractionsFollowTheRecordedPaneSizes) {
    ApplicationState app;
    // No pane sized yet, or one section hidden: its fractions stay as they are.
    EXPECT_EQ(FractionsFromPaneSizes(app), app.splitFraction);
    // Entries 0 and 1 are the left and right panes of the lower section, 2 and 3 those of the
    // upper. Zeros in the upper pair stand for a hidden section.
    app.traceHeights = {50, 50, 0, 0};
    app.waterfallHeights = {250, 250, 0, 0};
    app.waterfallWidths = {300, 700, 0, 0};
    const std::array<float, 5> lowerOnly = FractionsFromPaneSizes(app);
    EXPECT_FLOAT_EQ(lowerOnly[0], app.splitFraction[0]);
    EXPECT_FLOAT_EQ(lowerOnly[1], app.splitFraction[1]);
    // The trace's share of its own section: 50 / (50 + 250). The left column's share is 300 / (300
    // + 700) = 0.3.
    EXPECT_FLOAT_EQ(lowerOnly[2], 50.0f / 300.0f);
    EXPECT_FLOAT_EQ(lowerOnly[3], app.splitFraction[3]);
    EXPECT_FLOAT_EQ(lowerOnly[4], 0.3f);
    app.traceHeights = {50, 50, 100, 100};
    app.waterfallHeights = {250, 250, 300, 300};
    app.waterfallWidths = {300, 700, 400, 400};
    const auto f = FractionsFromPaneSizes(app);
    // Upper section 100 + 300 = 400, lower section 50 + 250 = 300, so the upper share is 400 of
    // 700. Within the upper section the trace has 100 of 400.
    EXPECT_FLOAT_EQ(f[0], 400.0f / 700.0f);
    EXPECT_FLOAT_EQ(f[1], 0.25f);
    EXPECT_FLOAT_EQ(f[2], 50.0f / 300.0f);
    EXPECT_FLOAT_EQ(f[3], 0.5f);
    EXPECT_FLOAT_EQ(f[4], 0.3f);
}

} // namespace
} // namespace nerivade
