// "Display": zoom steps and texts, the spin rules (TVG stays at 0 or
// above, the current bottom only with the bottom tracker), clamped typing,
// and the poll that follows the tracked bottom and reloads a shown page.
#include "platform/ui/DialogDriver.h"
#include "subbottom/windows/CfgDisplay.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

namespace subbottom::test {
namespace {

using namespace platform::ui;

// Zoom is a whole number or one over a whole number. Steps go along 1/3, 1/2, 1, 2, 3, so one step
// down from 1 halves it while one step down from 3 gives 2.
TEST(DisplayPage, ZoomStepsAndTexts)
{
    struct Step {
        double from;
        bool up;
        double to;
    } steps[] = {{1, false, 0.5}, {0.5, true, 1}, {3, false, 2}, {2, true, 3}, {0.5, false, 1.0 / 3}, {0, true, 1}};
    // A zoom of 0 is on neither side of that scale, and a step up brings it to 1.
    for (const Step& s : steps)
        EXPECT_DOUBLE_EQ(CfgDisplay::ZoomStep(s.from, s.up), s.to) << s.from << " " << s.up;
    struct Text {
        double zoom;
        const char* text;
    } texts[] = {{0.5, "1 / 2"}, {0.25, "1 / 4"}, {2.4, "2"}, {1, "1"}, {0, "-1-"}, {-1, "-1-"}};
    // A fraction shows as "1 / n" and 2.4 shows as "2"; zero and negative zooms have no such form
    // and show "-1-".
    for (const Text& t : texts)
        EXPECT_EQ(CfgDisplay::ZoomText(t.zoom), t.text) << t.zoom;
}

// Sets one field of display 0, turns one spin by one step and compares the field with the expected
// value.
TEST(DisplayPage, SpinsFollowTheirRules)
{
    // The bottom rows show three rules: a step that would cross zero stops at 0, as from -0.5 up
    // or 0.5 down; the upper end is 8000; and elsewhere the half is kept, as from 10.5 to 9.5.
    // With altitude source 0 the same spin leaves 10 unchanged.
    struct Case {
        int altitudeSource;
        int spin;
        bool up;
        std::function<void(DisplayProcessingParameters&)> set;
        std::function<double(const DisplayProcessingParameters&)> get;
        double expected;
    } cases[] = {
        {4, CfgDisplay::IdTvgSpin, false, [](auto& r) { r.TVG = 0; }, [](auto& r) { return r.TVG; }, 0},
        {4, CfgDisplay::IdTvgSpin, true, [](auto& r) { r.TVG = 0; }, [](auto& r) { return r.TVG; }, 1},
        {4, CfgDisplay::IdGainSpin, true, [](auto& r) { r.Gain = 400; }, [](auto& r) { return r.Gain; }, 400},
        {4, CfgDisplay::IdMaxDbSpin, false, [](auto& r) { r.TVGLimit = 10; }, [](auto& r) { return r.TVGLimit; }, 9},
        {4, CfgDisplay::IdBottomSpin, true, [](auto& r) { r.TVGStart = -0.5f; }, [](auto& r) { return r.TVGStart; }, 0},
        {4, CfgDisplay::IdBottomSpin, false, [](auto& r) { r.TVGStart = 0.5f; }, [](auto& r) { return r.TVGStart; }, 0},
        {4, CfgDisplay::IdBottomSpin, true, [](auto& r) { r.TVGStart = 7999.5f; }, [](auto& r) { return r.TVGStart; }, 8000},
        {4, CfgDisplay::IdBottomSpin, false, [](auto& r) { r.TVGStart = 10.5f; }, [](auto& r) { return r.TVGStart; }, 9.5},
        {0, CfgDisplay::IdBottomSpin, true, [](auto& r) { r.TVGStart = 10.0f; }, [](auto& r) { return r.TVGStart; }, 10},
        {4, CfgDisplay::IdZoomSpin, false, [](auto& r) { r.Zoom = 1; }, [](auto& r) { return r.Zoom; }, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.spin << " up " << c.up << " source " << c.altitudeSource);
        // A new stand for each case, with the source and the field set before the page is made, so
        // no case sees the result of another.
        PageStand stand;
        stand.general.Change([&c](GeneralSettingsFields& f) {
            f.AltitudeSource = c.altitudeSource;
            return true;
        });
        stand.displays.Modify(0, [&c](DisplayProcessingParameters& r) {
            c.set(r);
            return true;
        });
        CfgDisplay page(stand.services);
        ShownAlone shown(page);
        // Up is a step of -1 and down a step of 1.
        page.OnSpin(c.spin, c.up ? -1 : 1);
        EXPECT_DOUBLE_EQ(c.get(stand.displays.PeekRecord(0)), c.expected);
    }
}

TEST(DisplayPage, TypingClampsAndThePollShowsChangesMadeElsewhere)
{
    PageStand stand;
    CfgDisplay page(stand.services);
    ShownAlone shown(page);
    // The rows run in order on one page: "x" expects 400 because the earlier gain row was limited
    // from 500 to 400.
    RunTypedCases(stand, page, CfgDisplay::IdMarkLength,
                  {{CfgDisplay::IdTvg, "-9000", "-8000"}, {CfgDisplay::IdGain, "500", "400"},
                   {CfgDisplay::IdSpeed, "25", "20.0"}, {CfgDisplay::IdGain, "x", "400"},
                   {CfgDisplay::IdTraceRepeat, "0", "1"}});
    DialogDriver driver(page);
    // A reference to the live record, not a copy, so the checks further down see later changes
    // through it.
    const DisplayProcessingParameters& r = stand.displays.PeekRecord(0);
    EXPECT_EQ(r.TVG, -8000);
    EXPECT_EQ(r.Gain, 400);
    EXPECT_FLOAT_EQ(r.ManualSpeedKt, 20.0f);
    EXPECT_FALSE(page.GetDlgItem(CfgDisplay::IdChannel).IsWindowVisible());

    // The bottom tracker and the frame change the record: the poll shows it.
    stand.displays.Modify(0, [](DisplayProcessingParameters& p) {
        p.TVGStart = 12.5f;
        p.Gain = 7;
        return true;
    });
    // Modify changed the record behind the page's back; the controls are compared only after this
    // refresh.
    page.Refresh();
    EXPECT_EQ(page.GetDlgItemText(CfgDisplay::IdBottom), "12.5");
    EXPECT_EQ(page.GetDlgItemText(CfgDisplay::IdGain), "7");
    // The arrows reach the spin rules.
    driver.ClickSpin(CfgDisplay::IdGainSpin, true);
    // Counts on from the 7 set by Modify, so the spin works on the record's present value and not
    // on the 400 typed earlier.
    EXPECT_EQ(r.Gain, 8);
    // Norm raises the normalise counter.
    const int norm = r.NormaliseRequested;
    driver.Click(CfgDisplay::IdNorm);
    EXPECT_EQ(r.NormaliseRequested, norm + 1);
}

} // namespace
} // namespace subbottom::test
