// The tool bars as they follow the sonar, the values in their boxes, the
// entries typed into them and the steps of their buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "mainframe/MainFrameToolBars.h"
#include "mainframe/ToolBarSteps.h"
#include "mainframe/tests/MainFrameTestSupport.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/ToolBar.h"

namespace nerivade {
namespace {

using test::ChangeSettings;
using test::FrameOfType;

// Calls the step and limit functions directly, without a frame. Each takes the current value and
// returns the next one, so the ends of the lists and values between two entries can be tried one
// by one.
TEST(ToolBarSteps, RangeRateDelayAndMarkSteps)
{
    // stored is what goes into the settings and shown is what the box displays. They differ for
    // type 18, which stores metres and shows yards: 91.44 m is about 100 yards, a step up gives
    // 125 yards, and 125 / 1.0936 is about 114.3 m.
    struct Range { int type; float current; bool increase; float stored, shown; };
    const Range ranges[] = {
        {4, 5, false, 5, 5}, {4, 1500, true, 1500, 1500}, {4, 120, false, 100, 100}, {4, 120, true, 125, 125},
        {1, 75, true, 100, 100}, {1, 125, false, 100, 100}, {1, 350, true, 350, 350}, {1, 25, false, 25, 25},
        {18, 91.44f, true, 125 / 1.0936f, 125}, {18, 91.44f, false, 75 / 1.0936f, 75},
        {41, 400, true, 500, 500}, {33, 250, true, 300, 300}, {33, 60, false, 100, 100},
    };
    // A value between two entries goes to the neighbour in the direction of the step: 120 for type
    // 4 becomes 100 or 125. At the end of the list it stays put, as 1500 does. Below the list it
    // goes to the lowest entry even on a step down, as 60 does for type 33.
    for (const Range& r : ranges) {
        const auto step = StepRange1(r.type, r.current, r.increase);
        ASSERT_TRUE(step) << r.type;
        EXPECT_FLOAT_EQ(step->stored, r.stored) << r.type << " " << r.current;
        EXPECT_FLOAT_EQ(step->shown, r.shown) << r.type << " " << r.current;
    }
    // Type 5 has no range list here, so the result is empty and must be tested before it is read.
    EXPECT_FALSE(StepRange1(5, 100, true));
    EXPECT_EQ(StepRange2(41, 400, 0, false)->stored, 250);  // the short list of frequency 0
    EXPECT_EQ(StepRange2(41, 400, 1, true)->stored, 500);
    EXPECT_EQ(StepRange2(4, 700, 0, true)->stored, 1000);
    EXPECT_FALSE(StepRange2(1, 100, 0, true));

    // The same rules for rates: 0.75 goes up to 1, 3 goes down to 2, and the ends 0.1 and 25 hold.
    struct Rate { float in; bool increase; float out; };
    for (const Rate r : {Rate{0.1f, false, 0.1f}, Rate{0.2f, false, 0.1f}, Rate{0.75f, true, 1}, Rate{25, true, 25},
                         Rate{3, false, 2}, Rate{2, false, 1}, Rate{1, false, 0.5f}, Rate{0.5f, true, 1}})
        EXPECT_FLOAT_EQ(StepRate(r.in, r.increase), r.out) << r.in;
    // A step that would pass an end stops there: 7.9 down gives 0, and 298 up gives 300.
    EXPECT_EQ(StepDelay(7.9f, false), 0);
    EXPECT_EQ(StepDelay(298, true), 300);
    EXPECT_EQ(StepDelay(0, false), 0);
    // Mark numbers run from 1 to 1048499 and then start again at 1, not at 0.
    EXPECT_EQ(NextMarkNumber(1048499), 1);
    EXPECT_EQ(NextMarkNumber(1048498), 1048499);
    EXPECT_EQ(LimitManualDepthFeet(-5), 0);
    EXPECT_EQ(LimitManualDepthFeet(25000) * kMetresPerFoot, 20000 * kMetresPerFoot);
    // The limit is in feet while the setting is in metres: 20000 ft × 0.3048 is 6096 m.
    EXPECT_FLOAT_EQ(LimitManualDepthFeet(25000) * kMetresPerFoot, 6096.0f);
    struct Delay { int in, out; };
    // Delays go down to a multiple of five, not to the nearest one: 123 gives 120 where rounding
    // would give 125. Negative entries give 0.
    for (const Delay d : {Delay{304, 300}, Delay{-7, 0}, Delay{17, 15}, Delay{123, 120}})
        EXPECT_EQ(LimitDelay(d.in), d.out);
}

std::string Text(CMainFrame& f, int id) { return platform::ui::EditCtrl(&f, id).GetWindowText(); }
bool Shown(CMainFrame& f, int id) { return platform::ui::EditCtrl(&f, id).IsWindowVisible(); }
bool Enabled(CMainFrame& f, int id) { return platform::ui::EditCtrl(&f, id).IsWindowEnabled(); }

// Returns the number of the visible bar counted from 1, or -1 when none is visible. A type may
// have fewer than four bars, so a null bar is passed over.
int VisibleBar(const CMainFrame& f)
{
    int visible = -1;
    for (int i = 0; i < 4; ++i)
        if (const platform::ui::ToolBar* bar = f.ToolBars()->Bar(i).Bar(); bar && bar->IsVisible())
            visible = visible == -1 ? i + 1 : 99;  // 99: more than one
    return visible;
}

// Sets both subsystems and the automatic flags, runs one update and checks which bar it selected
// and the state of the boxes.
TEST(MainFrameToolBarValues, TheVisibleBarAndItsBoxesFollowTheSonar)
{
    struct Case {
        int type, on1, on2;
        bool autoNormalize, autoTvg;  // of the first display channel
        int bar;
        std::vector<int> shown, disabled;
    };
    // For type 4 the pair of SonarOn values picks the bar: 0,0 gives 2, 0,1 gives 3, 1,0 gives 4
    // and 1,1 gives 1. A value of 2 with the second at 0 gives bar 1, not 4. Type 0 stays on bar 2
    // even with both on. Automatic normalizing disables the gain box and automatic TVG the TVG
    // box.
    const Case cases[] = {
        {4, 0, 0, false, false, 2, {1077, 1078, 1123, 1121}, {}},
        {4, 0, 1, false, false, 3, {1274, 1275, 1212, 1214}, {}},
        {4, 1, 0, false, true, 4, {1215, 1216, 1211, 1213}, {1213}},
        {4, 1, 1, true, false, 1, {1072, 1124, 1073, 1074, 1122, 1120}, {1073}},
        {4, 2, 0, false, false, 1, {1072, 1124, 1073, 1074, 1122, 1120}, {}},
        {13, 0, 1, false, false, 3, {1216, 1212, 1214}, {}},
        {13, 1, 0, false, false, 4, {1215, 1211, 1213}, {}},
        {1, 1, 0, false, false, 1, {1072, 1073, 1074}, {}},
        {1, 0, 0, true, true, 2, {1077, 1078}, {1077, 1078}},
        // Manual values in use only while the speed override is on and the depth source is manual.
        {18, 1, 0, false, false, 1, {1072, 1073, 1074, 1474, 1475}, {1474, 1475}},
        {18, 0, 0, false, false, 2, {1077, 1078, 1476, 1477}, {1476, 1477}},
        {0, 1, 1, false, false, 2, {1077, 1078, 1123, 1121}, {}},
    };
    for (const Case& c : cases) {
        FrameOfType f(c.type, true);
        ChangeSettings(1, [&](SubsystemSettings& s) { s.SonarOn = c.on1; });
        ChangeSettings(2, [&](SubsystemSettings& s) { s.SonarOn = c.on2; });
        // The reference is used only between the lock and the unlock; the unlock has to come
        // before the update, which reads these parameters.
        DisplayProcessingParameters& p = f.host.store.LockChannelParameters(2);
        p.AutoNormalizeOn = c.autoNormalize;
        p.AutoTvgOn = c.autoTvg;
        f.host.store.UnlockChannelParameters(2);
        // Changing the settings alone does not move the bars in this test; this call brings bar
        // and boxes into line with them.
        f.frame->UpdateToolBarValues();
        EXPECT_EQ(VisibleBar(*f.frame), c.bar) << "type " << c.type << " " << c.on1 << c.on2;
        // Walks the boxes of all four bars, not just the selected one, so a box left showing from
        // another bar is caught too.
        for (int i = 0; i < 4; ++i)
            for (int id : ToolBarEdits(ToolBarPlansFor(c.type)[static_cast<std::size_t>(i)].contents)) {
                const bool shown = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
                EXPECT_EQ(Shown(*f.frame, id), shown) << "type " << c.type << " box " << id;
                // A hidden box may be enabled or not; that state is left open.
                if (shown) {
                    EXPECT_EQ(Enabled(*f.frame, id), std::find(c.disabled.begin(), c.disabled.end(), id) == c.disabled.end())
                        << "type " << c.type << " box " << id;
                }
            }
    }
}

// The bar depends on how the frame got to its settings as well as on the settings. Reached by a
// command from 1,1, the pair 0,1 keeps bar 1, while the table above expects bar 3 for the same
// pair set up directly on a new frame.
TEST(MainFrameToolBarValues, FirstFrequencyOffWithTheSecondOnKeepsTheSonarOnBar)
{
    FrameOfType f(4, true);
    ChangeSettings(1, [](SubsystemSettings& s) { s.SonarOn = 1; });
    ChangeSettings(2, [](SubsystemSettings& s) { s.SonarOn = 1; });
    f.frame->UpdateToolBarValues();
    ASSERT_EQ(VisibleBar(*f.frame), 1);
    f.frame->SendCommand(32787);
    EXPECT_EQ(SonarIF::Instance().GetSettings(1).SonarOn, 0);
    EXPECT_EQ(VisibleBar(*f.frame), 1);
    // The layout still counts as sonar on although the first subsystem is now off, because the
    // second is still running.
    EXPECT_TRUE(f.frame->SonarOnLayout());
    // Switches off the second one as well, and only then does the frame go over to bar 2.
    f.frame->SendCommand(32817);
    EXPECT_EQ(VisibleBar(*f.frame), 2);
    EXPECT_FALSE(f.frame->SonarOnLayout());
    // Hiding the tool bars and showing them again.
    f.frame->SendCommand(32854);
    EXPECT_EQ(VisibleBar(*f.frame), -1);
    f.frame->UpdateToolBarValues();  // no bar is selected while they are hidden
    EXPECT_EQ(VisibleBar(*f.frame), -1);
    // The same command brings back the bar that fits the settings, so bar 2 again and not the
    // first one built.
    f.frame->SendCommand(32854);
    EXPECT_EQ(VisibleBar(*f.frame), 2);
}

// Follows stored values into the boxes, with their units and padding. The strings are compared
// exactly, so leading blanks count.
TEST(MainFrameToolBarValues, ValuesWrittenByTheUpdate)
{
    FrameOfType f(18, true);
    // 100 m × 1.0936 is 109.36 yards, and the range box shows 109.
    ChangeSettings(1, [](SubsystemSettings& s) { s.SonarOn = 1; s.PingRate = 100; s.RangeOrRate = 1; });
    DisplayProcessingParameters& p = f.host.store.LockChannelParameters(2);
    p.Gain = 10;
    // Gain 10 and this 2.4 add up to 12.4; the gain box is expected to read 12.
    p.RefGain0 = 2.4f;
    p.TVG = 10;
    // Turns the gain box off for typing, but its value is still written.
    p.AutoNormalizeOn = 1;
    f.host.store.UnlockChannelParameters(2);
    f.host.general.DepthSource = 1;
    // 30.48 m is 100 ft, which the depth box shows padded to five characters.
    f.host.general.ManualDepth = 30.48f;
    f.frame->UpdateToolBarValues();
    EXPECT_EQ(Text(*f.frame, 1072), "109");  // yards
    EXPECT_EQ(Text(*f.frame, 1073), " 12");
    EXPECT_FALSE(Enabled(*f.frame, 1073));
    EXPECT_EQ(Text(*f.frame, 1074), " 10");  // 10 × 1.0936 truncated
    EXPECT_EQ(Text(*f.frame, 1475), "  100");
    EXPECT_FALSE(Enabled(*f.frame, 1475));
    // Nothing else changes before the second update, so the box becoming enabled is due to
    // DepthSource alone.
    f.host.general.DepthSource = 0;
    f.frame->UpdateToolBarValues();
    EXPECT_TRUE(Enabled(*f.frame, 1475));
}

// Typed entries, good and bad: what is stored and what the box shows after.
TEST(MainFrameToolBarValues, EntriesAreLimitedAndBadTextRestoresTheBox)
{
    struct Case {
        int type, box;
        const char* text;
        // In the unit of the settings. PingRate holds the range or the rate, depending on the box,
        // so one number is enough for all three kinds.
        float stored;  // range, delay or rate field of the box's subsystem
        const char* shown;
    };
    // The table keeps a bare pointer into this string, so it has to outlive the cases. Its 300
    // nines lie far beyond the range of a float.
    const std::string longText(300, '9');
    // Numbers out of range are moved to the nearest limit: 1e9 gives 1500, and -0 gives 5. Text
    // that yields no usable number, such as letters, nothing, nan or the long row of nines, leaves
    // the setting alone. For 12 34 the leading 12 counts. The limit depends on the type: 800 in
    // box 1275 passes for type 4 but becomes 250 for type 28.
    const Case cases[] = {
        {4, 1275, "800", 800, "800"}, {28, 1275, "800", 250, "250"}, {4, 1072, "letters", 100, "100"},
        {4, 1072, "", 100, "100"}, {4, 1072, "12 34", 12, "12"}, {4, 1072, "1e9", 1500, "1500"},
        {4, 1072, "-0", 5, "5"}, {4, 1072, "nan", 100, "100"}, {4, 1072, longText.c_str(), 100, "100"},
        {4, 1124, "400", 250, "250"}, {1, 1072, "180", 150, "150"}, {18, 1072, "200", 200 / 1.0936f, "200"},
        {17, 1233, "304", 300, "300"}, {17, 1233, "-7", 0, "0"}, {17, 1233, "17", 15, "15"},
        {17, 1233, "x", 40, "40"}, {48, 1675, "0.05", 0.1f, "0.10"}, {48, 1675, "30", 25, "25.00"},
        {48, 1675, "nan", 2, "2.00"},
    };
    for (const Case& c : cases) {
        FrameOfType f(c.type, true);
        // Boxes 1233 and 1675 belong to subsystem 0, 1124 and 1275 to subsystem 2, and the other
        // range boxes to subsystem 1.
        const int subsystem = c.box == 1233 || c.box == 1675 ? 0 : c.box == 1124 || c.box == 1275 ? 2 : 1;
        ChangeSettings(subsystem, [](SubsystemSettings& s) {
            s.SonarOn = 1;
            s.PingRate = s.ADCDelay = 0;
            s.Frequency = 0;
        });
        ChangeSettings(subsystem, [&](SubsystemSettings& s) {
            // The value that a rejected entry must leave in place: rate 2, or range 100, which for
            // type 18 is 100 yards held as about 91.44 m.
            s.PingRate = c.box == 1675 ? 2 : c.type == 18 ? 100 / 1.0936f : 100;
            s.ADCDelay = 40;
        });
        f.frame->UpdateToolBarValues();
        platform::ui::EditCtrl(f.frame.get(), c.box).SetWindowText(c.text);
        // Setting the text only fills the box; this call reads it, limits it, stores it and writes
        // the box again.
        f.frame->OnRangeEditDone(c.box);
        const SubsystemSettings s = SonarIF::Instance().GetSettings(subsystem);
        EXPECT_FLOAT_EQ(c.box == 1233 ? s.ADCDelay : s.PingRate, c.stored) << c.type << " " << c.box << " " << c.text;
        EXPECT_EQ(Text(*f.frame, c.box), c.shown) << c.type << " " << c.box << " " << c.text;
        // An accepted delay also sets RangeOrRate to 0. The rejected x is left out, as it stores
        // nothing.
        if (c.box == 1233 && std::string(c.text) != "x") {
            EXPECT_EQ(s.RangeOrRate, 0);
        }
    }
}

// Sends the entries as notifications of the boxes, the way a user's typing arrives, and not by a
// direct call as above.
TEST(MainFrameToolBarValues, GainTvgAndManualEntries)
{
    FrameOfType f(18, true);
    struct Case { int box; const char* text; int gain, tvg; const char* shown; };
    // All rows run on one frame, so their order matters. 800 is cut to 699, which abc then has to
    // leave alone; -1e9 is cut to -1, which is why the later rows expect a gain of -1. The gain
    // text has one blank in front whatever its length, while TVG is padded to three characters.
    const Case cases[] = {
        {1073, "800", 699, 0, " 699"}, {1073, "abc", 699, 0, " 699"}, {1073, "-1e9", -1, 0, " -1"},
        {1074, "650", -1, 600, "600"}, {1074, "nan", -1, 600, "600"}, {1074, "", -1, 600, "600"},
    };
    for (const Case& c : cases) {
        platform::ui::EditCtrl(f.frame.get(), c.box).SetWindowText(c.text);
        f.frame->Notify(c.box, platform::ui::EN_KILLFOCUS);
        // Fetched again for each row, after the entry has been handled.
        const DisplayProcessingParameters& p = f.host.store.GetChannelParameters(2);
        EXPECT_EQ(p.Gain, c.gain) << c.box << " " << c.text;
        EXPECT_EQ(p.TVG, c.tvg) << c.box << " " << c.text;
        EXPECT_EQ(Text(*f.frame, c.box), c.shown) << c.box << " " << c.text;
    }
    struct Manual { int box; const char* text; float stored; const char* shown; };
    // These rows build on each other as well: x must leave the 6096 m that 25000 ft was cut to,
    // and the empty text must leave the speed at its limit of 50.
    const Manual manual[] = {
        {1475, "-5", 0, "    0"}, {1475, "25000", 6096, "20000"}, {1475, "x", 6096, "20000"},
        {1474, "60", 50, " 50.0"}, {1474, "", 50, " 50.0"},
    };
    for (const Manual& m : manual) {
        platform::ui::EditCtrl(f.frame.get(), m.box).SetWindowText(m.text);
        // The manual boxes are finished with EN_MAXTEXT here, where the gain and TVG rows used
        // EN_KILLFOCUS.
        f.frame->Notify(m.box, platform::ui::EN_MAXTEXT);
        EXPECT_FLOAT_EQ(m.box == 1475 ? f.host.general.ManualDepth : f.host.general.ManualSpeed, m.stored) << m.text;
        EXPECT_EQ(Text(*f.frame, m.box), m.shown) << m.text;
    }
    // Starts at the highest mark number, so that the command has to wrap to 1 as NextMarkNumber
    // does.
    f.host.general.MarkNumber = 1048499;
    f.frame->SendCommand(32798);
    EXPECT_EQ(f.host.general.MarkNumber, 1);
}

}  // namespace
}  // namespace nerivade

namespace nerivade {
namespace {

// Type 4 with each of its four bars, as drawn: the colour bands of the bar's
// flags show behind its buttons. The pictures are kept in the build tree.
TEST(MainFrameToolBarValues, BandsAreVisibleBehindEachBarOfType4)
{
    using platform::draw::RGB;
    // Relative to the working directory, so it depends on where the test is started. Creating it
    // again when it exists is no error.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    // The three limits are pixel columns. Each end is the first column past its band: blue ending
    // at 449 covers columns up to 448.
    struct Case { int on1, on2, bar, blueEnd, yellowStart, yellowEnd; };
    const Case cases[] = {
        {1, 1, 1, 449, 577, 1035}, {0, 0, 2, 339, 490, 838}, {0, 1, 3, 142, 270, 728}, {1, 0, 4, 449, 577, 728},
    };
    for (const Case& c : cases) {
        FrameOfType f(4, true);
        ChangeSettings(1, [&](SubsystemSettings& s) { s.SonarOn = c.on1; s.PingRate = 150; });
        ChangeSettings(2, [&](SubsystemSettings& s) { s.SonarOn = c.on2; s.PingRate = 75; });
        f.frame->UpdateToolBarValues();
        // Narrower than the width given at the start, but still beyond column 1035, where the
        // longest yellow band ends.
        f.frame->MoveWindow({0, 0, 1200, 300});
        f.frame->UpdateCommandUI();
        ASSERT_EQ(VisibleBar(*f.frame), c.bar);
        const std::string path = (folder / ("mainframe-type4-bar" + std::to_string(c.bar) + ".png")).string();
        ASSERT_TRUE(platform::ui::DialogDriver(*f.frame).SaveScreenshot(path));
        // Reads the picture back from the file and compares exact colours, which works because PNG
        // loses nothing.
        const platform::draw::Bitmap shot = platform::draw::Bitmap::LoadImageFile(path);
        const int width = shot.GetSize().cx, height = shot.GetSize().cy;
        ASSERT_GT(width, 1100);
        int rows = 0, blue = 0, yellow = 0, strayBlue = 0;
        for (int y = 0; y < height; ++y) {
            // Two columns are tried because a button may cover the blue in one of them. A row
            // counts as soon as either shows it.
            if (shot.GetPixel(c.blueEnd - 4, y) != RGB(18, 64, 255) && shot.GetPixel(3, y) != RGB(18, 64, 255))
                continue;  // not a row of the bar
            ++rows;
            // Blue is counted across the whole width, so that blue beyond its band shows up as
            // stray. Yellow counts only within its band. Both allow two columns of tolerance.
            for (int x = 0; x < width; ++x) {
                const auto p = shot.GetPixel(x, y);
                if (p == RGB(18, 64, 255))
                    (x < c.blueEnd + 2 ? blue : strayBlue)++;
                else if (p == RGB(244, 255, 40) && x >= c.yellowStart - 2 && x < c.yellowEnd + 2)
                    ++yellow;
            }
        }
        // Shows that rows of the bar were found at all, before the counts below are judged by
        // their number.
        EXPECT_GT(rows, 10) << "bar " << c.bar;
        // Buttons and boxes cover much of a band, so an average of more than 20 visible pixels a
        // row is enough.
        EXPECT_GT(blue, 20 * rows) << "bar " << c.bar;
        EXPECT_GT(yellow, 20 * rows) << "bar " << c.bar;
        EXPECT_EQ(strayBlue, 0) << "bar " << c.bar;
    }
}

}  // namespace
}  // namespace nerivade
