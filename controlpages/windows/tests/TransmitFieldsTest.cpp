// The transmit pages of every sonar type, built as the display window builds
// them and driven by control id: typed and stepped ranges, rates, delays and
// sizes from one table; pulse and survey speed lists; mode buttons and groups;
// the ping rate sliders; readouts and their refresh; sends as bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "controlpages/MultiPulseController.h"
#include "controlpages/windows/SideScanTransmitPages.h"
#include "controlpages/windows/SubBottomTransmitPages.h"
#include "controlpages/windows/tests/StripTestSupport.h"
#include "display/windows/CSubBottomWindow.h"
#include "platform/ui/FrameWindow.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using Page = DisplayControlPage;

// Window slots of the pages.
enum Slot { MP = 2, SB = 3, SAS = 4, IMP = 5, JorvC = 7, DulvMP = 8, Rulm = 9, GEO = 10, Sibb = 12, SBPP = 13 };

// Each row prepares one field, makes one edit on a newly built page and checks the stored setting
// and the shown text separately, because the two can differ: a page may store metres while showing
// yards, or store 11.0 and show it padded.
TEST(TransmitFields, TypedAndSteppedValuesKeepTheirRules)
{
    using Field = float SubsystemSettings::*;
    // PingRate serves two purposes: on the sub-bottom record it is a rate, on the side scan
    // records a range, and RangeOrRate tells which (0 rate, 1 range).
    const Field range = &SubsystemSettings::PingRate, delay = &SubsystemSettings::ADCDelay,
                size = &SubsystemSettings::ADCDepth;
    // sub picks the settings record: 0 is the sub-bottom, 1 the low and 2 the high side scan
    // frequency. id is the control driven and shownId the edit read afterwards, which need not be
    // the same one. typed stays empty for spins.
    struct Case {
        int type, slot, sub;
        Field field;
        float before;
        Act act;
        int id;
        const char* typed;
        float stored;
        int shownId;
        const char* shown;
    };
    // Typed values are held to their limits, while text that is no number keeps the old value.
    // Spins go to the next step of a list, so a rate of 0.2 goes up to 0.4 and 4 to 5. The tow
    // vehicle delay acts as if cut to a multiple of 5 before stepping: 17 counts as 15, giving 20
    // up and 10 down. In yards, 100 m is 109.36, shown as 109, and the next step up is 125 yards,
    // stored as 114.3 m.
    const Case cases[] = {
        // Sub-bottom ping rate, start delay and data size.
        {5, SB, 0, range, 1.0f, Act::Type, 258, "0.05", 0.1f, 258, "0.10"},
        {5, SB, 0, range, 1.0f, Act::Type, 258, "30", 25.0f, 258, "25.00"},
        {5, SB, 0, range, 1.0f, Act::Type, 258, "nan", 1.0f, 258, "1.00"},
        {5, SB, 0, range, 0.2f, Act::SpinUp, 259, "", 0.4f, 258, "0.40"},
        {5, SB, 0, range, 1.5f, Act::SpinDown, 259, "", 0.75f, 258, "0.75"},
        {5, SB, 0, range, 25.0f, Act::SpinUp, 259, "", 25.0f, 258, "25.00"},
        {5, SB, 0, range, 0.15f, Act::SpinDown, 259, "", 0.1f, 258, "0.10"},
        {5, SB, 0, delay, 10.0f, Act::Type, 262, "200000", 100000.0f, 262, "100000"},
        {5, SB, 0, delay, 10.0f, Act::SpinUp, 263, "", 11.0f, 262, "    11"},
        {5, SB, 0, size, 0.0f, Act::SpinDown, 265, "", 0.0f, 264, "     0"},
        {48, SBPP, 0, size, 40.0f, Act::Type, 264, "250", 250.0f, 264, "   250"},
        {48, SBPP, 0, range, 4.0f, Act::SpinUp, 259, "", 5.0f, 258, "5.00"},
        // Tow vehicle start delay: whole numbers in 5 m steps, 0 .. 300.
        {17, GEO, 0, delay, 0.0f, Act::Type, 262, "123", 120.0f, 262, "   120"},
        {17, GEO, 0, delay, 50.0f, Act::Type, 262, "4", 0.0f, 262, "     0"},
        {17, GEO, 0, delay, 0.0f, Act::Type, 262, "400", 300.0f, 262, "   300"},
        {17, GEO, 0, delay, 17.0f, Act::SpinUp, 263, "", 20.0f, 262, "    20"},
        {17, GEO, 0, delay, 17.0f, Act::SpinDown, 263, "", 10.0f, 262, "    10"},
        {17, GEO, 0, delay, 298.0f, Act::SpinUp, 263, "", 300.0f, 262, "   300"},
        // Ranges in yards: typed yards stored as metres.
        {18, IMP, 1, range, 100.0f, Act::Type, 258, "110", 110.0f / 1.0936f, 258, "110"},
        {18, IMP, 1, range, 100.0f, Act::SpinUp, 259, "", 125.0f / 1.0936f, 258, "125"},
        {18, IMP, 1, range, 100.0f, Act::Type, 258, "x", 100.0f, 258, "109"},
        // The fixed ranges of types 1 and 10.
        {1, MP, 1, range, 100.0f, Act::Type, 258, "180", 150.0f, 258, "150"},
        {1, MP, 1, range, 100.0f, Act::Type, 258, "20", 25.0f, 258, "25"},
        {1, MP, 1, range, 100.0f, Act::Type, 258, "1000", 350.0f, 258, "350"},
        {12, SAS, 1, range, 100.0f, Act::Type, 258, "2000", 1500.0f, 258, "1500"},
        {12, SAS, 1, range, 100.0f, Act::SpinUp, 259, "", 125.0f, 258, "125"},
        // Both range edits of a frequency write one range.
        {13, JorvC, 1, range, 100.0f, Act::Type, 262, "2000", 1500.0f, 258, "1500"},
        {13, JorvC, 2, range, 100.0f, Act::Type, 260, "1200", 1200.0f, 264, "1200"},
        {13, JorvC, 2, range, 7.0f, Act::SpinUp, 265, "", 10.0f, 260, "10"},
        {22, DulvMP, 2, range, 100.0f, Act::Type, 260, "1200", 1200.0f, 260, "1200"},
        {26, DulvMP, 1, range, 3.0f, Act::SpinDown, 259, "", 5.0f, 258, "5"},
        // The spin goes beyond what a typed range may reach.
        {27, Rulm, 1, range, 100.0f, Act::Type, 258, "2000", 250.0f, 258, "250"},
        {27, Rulm, 1, range, 250.0f, Act::SpinUp, 259, "", 300.0f, 258, "300"},
        {41, Sibb, 1, range, 100.0f, Act::Type, 1594, "2000", 1500.0f, 1594, "1500"},
        {42, Sibb, 2, range, 7.0f, Act::SpinUp, 1599, "", 10.0f, 1598, "10"},
    };
    // A new rig for each row keeps the settings of one row from leaking into the next.
    for (const Case& c : cases) {
        PanelRig rig(c.type);
        // The starting value goes in before the page is built, so the page loads it as its own
        // first value. The flag already has the value expected after the edit, which means an edit
        // must leave it alone.
        rig.Change(c.sub, [&](SubsystemSettings& s) {
            s.*c.field = c.before;
            s.RangeOrRate = c.sub == 0 ? 0 : 1;
        });
        Strip<Page> strip(rig, c.type, c.slot);
        // The page is dereferenced right after this, so a missing one ends the whole test and not
        // just the row.
        ASSERT_NE(strip.page, nullptr) << c.slot;
        // Typing addresses the edit itself, while a spin has its own id next to it, such as 259
        // for edit 258.
        if (c.act == Act::Type)
            Enter(*strip.page, c.id, c.typed);
        else
            DialogDriver(*strip.page).ClickSpin(c.id, c.act == Act::SpinUp);
        // Some rows read an edit that was not touched, such as type 13 typed in 262 and read from
        // 258. The refresh brings the stored value to such linked edits before the text is read.
        strip.page->RefreshIfChanged();
        const std::string what = std::to_string(c.type) + "/" + std::to_string(c.id) + " " + c.typed;
        // The float comparison allows for rounding, which the yard rows need because their stored
        // value comes from a division by 1.0936.
        EXPECT_FLOAT_EQ(rig.Live(c.sub).*c.field, c.stored) << what;
        EXPECT_EQ(strip.page->GetDlgItemText(c.shownId), c.shown) << what;
        // Rows whose value did not change, such as the refused "nan" or a spin already at its
        // limit, skip this check.
        if (c.field == range && c.stored != c.before) {
            EXPECT_EQ(rig.Live(c.sub).RangeOrRate, c.sub == 0 ? 0 : 1) << what;
        }
        // Limits and refused text are handled silently: the value is corrected in the edit and no
        // message box may appear.
        EXPECT_TRUE(rig.boxes.Boxes().empty()) << what;
    }
}

// The lists show the text of a pulse but store its name, so choosing "2-8 kHz 20 ms" stores "A".
// Three page kinds are tried, each with its own rig.
TEST(TransmitFields, PulseListsShowTheSonarsPulses)
{
    {
        // The sub-bottom list: the pulse texts, the pulse in use chosen.
        PanelRig rig(5);
        // B is the second pulse fed below, so the selection must come out as index 1 and not as
        // the default first entry.
        rig.Change(0, [](SubsystemSettings& s) { s.Pulse = "B"; });
        FeedPulses(rig, 0, {{"A", "2-8 kHz 20 ms"}, {"B", "1-6 kHz 40 ms"}});
        Strip<Page> strip(rig, 5, SB);
        strip.page->FillPulseList();
        EXPECT_EQ(ComboItems(*strip.page, 272), (std::vector<std::string>{"2-8 kHz 20 ms", "1-6 kHz 40 ms"}));
        EXPECT_EQ(strip.page->GetComboBox(272).GetCurSel(), 1);
        DialogDriver(*strip.page).ChooseComboItem(272, 0);
        EXPECT_EQ(rig.Live(0).Pulse, "A");
    }
    {
        // The tow vehicle page lists the selected vehicle's pulses only.
        PanelRig rig(17);
        // The last value of a pulse is the vehicle it belongs to. C sits between A and B so that
        // the filtered list has other indexes than the table the sonar sent.
        FeedPulses(rig, 0, {{"A", "bym A", 240}, {"C", "cav C", 241}, {"B", "bym B", 240}});
        Strip<Page> strip(rig, 17, GEO);
        strip.page->FillPulseList();
        EXPECT_EQ(ComboItems(*strip.page, 272), std::vector<std::string>{"No Valid Pulses Detected"});
        // With no vehicle chosen the list holds one line of plain text. Choosing it must not store
        // that text, or a neighbouring pulse, as the pulse in use.
        DialogDriver(*strip.page).ChooseComboItem(272, 0);
        EXPECT_EQ(rig.Live(0).Pulse, "");
        EXPECT_EQ(strip.page->GetDlgItemText(1234), "No Tow Vehicle Selected");
        // The vehicle type lives in the host's general settings, not in the sonar's record, yet
        // the refresh has to notice it and rebuild the list without another FillPulseList call.
        strip.host.general.FishType = 241;
        strip.page->RefreshIfChanged();
        EXPECT_EQ(ComboItems(*strip.page, 272), std::vector<std::string>{"cav C"});
        EXPECT_EQ(strip.page->GetDlgItemText(1234), "SB-Cav Tow Vehicle Pulses");
        strip.host.general.FishType = 240;
        strip.page->RefreshIfChanged();
        EXPECT_EQ(ComboItems(*strip.page, 272), (std::vector<std::string>{"bym A", "bym B"}));
        // Item 1 of the filtered list is B, although index 1 of the full table is C. A page that
        // used the list index on the table would store the wrong pulse.
        DialogDriver(*strip.page).ChooseComboItem(272, 1);
        EXPECT_EQ(rig.Live(0).Pulse, "B");
    }
    {
        // Ping-pong: the alternate list never offers the primary pulse and
        // ends with "No Pulse"; choosing the alternate as primary leaves none.
        PanelRig rig(48);
        rig.Change(0, [](SubsystemSettings& s) {
            s.Pulse = "A";
            s.AlternatePulse = "C";
        });
        FeedPulses(rig, 0, {{"A", "a"}, {"B", "b"}, {"C", "c"}});
        Strip<Page> strip(rig, 48, SBPP);
        strip.page->FillPulseList();
        EXPECT_EQ(ComboItems(*strip.page, 272), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(ComboItems(*strip.page, 273), (std::vector<std::string>{"b", "c", "No Pulse"}));
        // With A as primary the alternate list is b, c, "No Pulse", so the stored alternate C is
        // at index 1 here, not at its table index 2.
        EXPECT_EQ(strip.page->GetComboBox(273).GetCurSel(), 1);
        // The primary becomes C, which was the alternate. A pulse can't be both, so the alternate
        // is emptied at once in the record, before the refresh below rebuilds its list.
        DialogDriver(*strip.page).ChooseComboItem(272, 2);
        EXPECT_EQ(rig.Live(0).Pulse, "C");
        EXPECT_EQ(rig.Live(0).AlternatePulse, "");
        strip.page->RefreshIfChanged();
        EXPECT_EQ(ComboItems(*strip.page, 273), (std::vector<std::string>{"a", "b", "No Pulse"}));
        // An empty alternate is shown as the last entry, "No Pulse", which is index 2 after a and
        // b.
        EXPECT_EQ(strip.page->GetComboBox(273).GetCurSel(), 2);
        DialogDriver(*strip.page).ChooseComboItem(273, 1);
        EXPECT_EQ(rig.Live(0).AlternatePulse, "B");
        strip.page->RefreshIfChanged();
        DialogDriver(*strip.page).ChooseComboItem(273, 2);  // "No Pulse"
        EXPECT_EQ(rig.Live(0).AlternatePulse, "");
    }
}

TEST(TransmitFields, SurveySpeedListsStoreTheirClass)
{
    {
        PanelRig rig(1);
        // Class 7 is not one the list offers. The refresh selects "Not Used" and also writes 0
        // back, so what is stored agrees with what is shown.
        rig.Change(1, [](SubsystemSettings& s) { s.PulseClassLimitA = 7; });
        Strip<Page> strip(rig, 1, MP);
        strip.page->RefreshIfChanged();
        EXPECT_EQ(strip.page->GetComboBox(272).GetLBText(strip.page->GetComboBox(272).GetCurSel()), "   Not Used ");
        EXPECT_EQ(rig.Live(1).PulseClassLimitA, 0);
        // Enabled only in the single-pulse mode.
        EXPECT_TRUE(strip.page->GetDlgItem(272).IsWindowEnabled());
        rig.Change(1, [](SubsystemSettings& s) { s.PulseClassLimitB = 1; });
        strip.page->RefreshIfChanged();
        EXPECT_FALSE(strip.page->GetDlgItem(272).IsWindowEnabled());
    }
    {
        PanelRig rig(22);
        // Only the high frequency record is changed, yet the page has one speed list for both
        // frequencies.
        rig.Change(2, [](SubsystemSettings& s) { s.PulseClassLimitB = 3; });
        Strip<Page> strip(rig, 22, DulvMP);
        strip.page->RefreshIfChanged();
        EXPECT_EQ(ComboItems(*strip.page, 273).size(), 4u);
        // The list index is the class itself, so item 2 is stored as 2. It goes into both records,
        // which keeps the two frequencies on the same speed class.
        DialogDriver(*strip.page).ChooseComboItem(273, 2);
        EXPECT_EQ(rig.Live(1).PulseClassLimitA, 2);
        EXPECT_EQ(rig.Live(2).PulseClassLimitA, 2);
    }
}

// For each system type, both frequencies are switched on, then high speed is chosen and left
// again. The stored modes, pulse counts and the on mask are compared after each step.
TEST(TransmitFields, ModeButtonsSwitchBothFrequencies)
{
    // High Speed by system type: which frequency stops, which runs several pulses.
    struct Case {
        // The mode is 1 for high speed and 0 otherwise, and the pulse count is read from
        // PulseClassLimitB. In the mask, low is bit value 1 and high is 2, so type 26 with just
        // the high frequency running gives 2 and type 22 with both gives 3.
        int type;
        int lowOn, lowMode, lowPulses;
        int highOn, highMode, highPulses;
        int mask;
    };
    const Case cases[] = {
        {26, 0, 0, 1, 1, 1, 3, 2},
        {34, 1, 1, 3, 0, 0, 1, 1},
        {22, 1, 1, 3, 1, 1, 3, 3},
    };
    for (const Case& c : cases) {
        PanelRig rig(c.type);
        for (int slot : {1, 2})
            rig.Change(slot, [](SubsystemSettings& s) {
                // Both start switched off, so the clicks on 255 and 256 are sure to switch them on
                // and the mask must reach 1 + 2 = 3.
                s.SonarOn = 0;
                s.PulseMode = 0;
            });
        Strip<Page> strip(rig, c.type, DulvMP);
        DialogDriver d(*strip.page);
        d.Click(255);
        d.Click(256);
        EXPECT_EQ(strip.host.app.SideScanOnMask.load(), 3);
        d.Click(1290);
        // These are copies, so the comparison below sees one fixed state of both records.
        const SubsystemSettings low = rig.Live(1), high = rig.Live(2);
        // Comparing six values as one vector prints the whole state of both frequencies when a row
        // fails.
        EXPECT_EQ((std::vector<int>{low.SonarOn, low.PulseMode, low.PulseClassLimitB, high.SonarOn, high.PulseMode,
                                    high.PulseClassLimitB}),
                  (std::vector<int>{c.lowOn, c.lowMode, c.lowPulses, c.highOn, c.highMode, c.highPulses}))
            << c.type;
        EXPECT_EQ(strip.host.app.SideScanOnMask.load(), c.mask) << c.type;
        // Leaving high speed clears the mode of both frequencies and puts each back to one pulse,
        // so the sum of the pulse counts is 1 + 1 = 2.
        d.Click(1287);
        EXPECT_EQ(rig.Live(1).PulseMode + rig.Live(2).PulseMode, 0) << c.type;
        EXPECT_EQ(rig.Live(1).PulseClassLimitB + rig.Live(2).PulseClassLimitB, 2) << c.type;
    }
    // The rows above use expectations that let the remaining types run. Once they are through, a
    // failure among them ends the test here.
    if (HasFailure())
        return;
    {
        // Type 26 names the modes by their pulses.
        PanelRig rig(26);
        Strip<Page> strip(rig, 26, DulvMP);
        strip.page->RefreshIfChanged();
        EXPECT_EQ(strip.page->GetDlgItemText(1287), "Monopulse");
        EXPECT_EQ(strip.page->GetDlgItemText(1290), "Multipulse");
    }
}

TEST(TransmitFields, HighDefinitionAndHighSpeedGroups)
{
    // This page has one box per frequency and mode: 255 and 257 switch the low frequency in high
    // definition and high speed, 256 and 270 the high one. Their ranges are 258 and 262 for low,
    // 260 and 264 for high.
    PanelRig rig(13);
    for (int slot : {1, 2})
        rig.Change(slot, [](SubsystemSettings& s) {
            s.SonarOn = 0;
            s.PulseMode = 0;
        });
    Strip<Page> strip(rig, 13, JorvC);
    strip.page->RefreshIfChanged();
    DialogDriver d(*strip.page);
    // One click does three things: it starts the low frequency, sets its mode and raises its pulse
    // count to 3.
    d.Click(257);  // low frequency in high speed mode
    EXPECT_EQ(rig.Live(1).SonarOn, 1);
    EXPECT_EQ(rig.Live(1).PulseMode, 1);
    EXPECT_EQ(rig.Live(1).PulseClassLimitB, 3);
    strip.page->RefreshIfChanged();
    // Without a system that runs both in high speed mode: the other high
    // speed row and the high definition ranges are locked.
    const std::pair<int, bool> enabled[] = {{257, true}, {262, true}, {270, false}, {264, false},
                                            {258, false}, {260, false}, {255, true},  {256, true}};
    // Only the low high speed range 262 stays open among the range edits, since that is the mode
    // now running. The high definition boxes 255 and 256 stay open as well, so the user can change
    // over.
    for (auto [id, on] : enabled)
        EXPECT_EQ(strip.page->GetDlgItem(id).IsWindowEnabled(), on) << id;
    // The high frequency in high definition mode leaves the low one running
    // in high speed mode: the low one stops.
    d.Click(256);
    // The mode of the low frequency has to be cleared along with its switch. Were it left at 1,
    // its high speed box would not match a stopped frequency.
    EXPECT_EQ(rig.Live(2).SonarOn, 1);
    EXPECT_EQ(rig.Live(1).SonarOn, 0);
    EXPECT_EQ(rig.Live(1).PulseMode, 0);
    EXPECT_EQ(strip.host.app.SideScanOnMask.load(), 2);
    strip.page->RefreshIfChanged();
    // The boxes are not independent switches: a click on 256 also clears 257, which shows after
    // the refresh.
    EXPECT_EQ(strip.page->IsDlgButtonChecked(257), 0);
    EXPECT_EQ(strip.page->IsDlgButtonChecked(256), 1);
    // High speed on the high frequency switches a high definition low one off.
    d.Click(255);
    // The low frequency is brought up again in high definition mode so that the next click has
    // something to stop.
    EXPECT_EQ(rig.Live(1).SonarOn, 1);
    d.Click(270);
    EXPECT_EQ(rig.Live(1).SonarOn, 0);
    EXPECT_EQ(rig.Live(2).PulseMode, 1);
    EXPECT_EQ(strip.host.app.SideScanOnMask.load(), 2);
}

// A PulseReselect of -1 locks the controls and 1 opens them again.
TEST(TransmitFields, CalibrationLocksTheSwitchesAndRanges)
{
    // sub is the one record whose state changes. Type 22 changes the high and type 13 the low
    // frequency, but both lists also hold controls of the other frequency, because one calibrating
    // frequency locks the page for both.
    struct Case {
        int type, slot, sub;
        std::vector<int> locked;
    };
    const Case cases[] = {
        {27, Rulm, 1, {255, 258, 259}},
        {22, DulvMP, 2, {255, 256, 258, 260, 1287, 1290}},
        {13, JorvC, 1, {255, 256, 257, 270, 258, 264}},
    };
    for (const Case& c : cases) {
        PanelRig rig(c.type);
        Strip<Page> strip(rig, c.type, c.slot);
        // The page is brought up to date first, so the lock arrives as a later change to a page
        // already in use.
        strip.page->RefreshIfChanged();
        rig.Change(c.sub, [](SubsystemSettings& s) { s.PulseReselect = -1; });
        strip.page->RefreshIfChanged();
        for (int id : c.locked)
            EXPECT_FALSE(strip.page->GetDlgItem(id).IsWindowEnabled()) << c.type << " " << id;
        // The same controls must open again. Without this half, a page that never enabled them
        // would pass.
        rig.Change(c.sub, [](SubsystemSettings& s) { s.PulseReselect = 1; });
        strip.page->RefreshIfChanged();
        for (int id : c.locked)
            EXPECT_TRUE(strip.page->GetDlgItem(id).IsWindowEnabled()) << c.type << " " << id;
    }
}

// The slider stores a factor that stretches the range, and the page shows its inverse as a
// percentage of the full ping rate.
TEST(TransmitFields, PingRateSlidersScaleTheRange)
{
    struct Case {
        int type, slot, slider, sub, percentId;
    };
    const Case cases[] = {{27, Rulm, 1484, 1, 1486}, {42, Sibb, 1485, 2, 1487}, {41, Sibb, 1600, 1, 1603}};
    for (const Case& c : cases) {
        PanelRig rig(c.type);
        Strip<Page> strip(rig, c.type, c.slot);
        // The sheet is shown before the refresh because the assertion below asks for a visible
        // slider, and dragging a hidden one would prove little.
        strip.sheet.ShowWindow(platform::ui::SW_SHOW);
        strip.page->RefreshIfChanged();  // sets the slider up and shows it
        ASSERT_TRUE(strip.page->GetDlgItem(c.slider).IsWindowVisible()) << c.type;
        DialogDriver(*strip.page).DragSlider(c.slider, 5);
        // Slider position 5 is stored as the factor 1.25, and the percentage follows as 100 / 1.25
        // = 80.
        EXPECT_FLOAT_EQ(rig.Live(c.sub).RangeFactor, 1.25f) << c.type;
        strip.page->RefreshIfChanged();
        EXPECT_EQ(strip.page->GetDlgItemText(c.percentId), "80") << c.type;
        // A factor that does not come from the slider must show as well: 100 / 4.2 is 23.8,
        // rounded to 24.
        rig.Change(c.sub, [](SubsystemSettings& s) { s.RangeFactor = 4.2f; });
        strip.page->RefreshIfChanged();
        EXPECT_EQ(strip.page->GetDlgItemText(c.percentId), "24") << c.type;
    }
}

TEST(TransmitFields, BathymetricSonarOnRestartsTheBottomTrack)
{
    struct Case {
        int type, box, sub, channel;
    };
    // The display channel isn't the record index: type 42 pairs record 2 with channel 2, while
    // type 41 pairs record 1 with channel 3.
    const Case cases[] = {{42, 1597, 2, 2}, {41, 1595, 1, 3}};
    for (const Case& c : cases) {
        PanelRig rig(c.type);
        rig.Change(c.sub, [](SubsystemSettings& s) { s.SonarOn = 0; });
        Strip<Page> strip(rig, c.type, Sibb);
        // The parameters are shared, so they are changed between lock and unlock. The lock is
        // given back before the click, which changes the same channel.
        DisplayProcessingParameters& p = strip.host.store.LockChannelParameters(c.channel);
        // Both flags start opposite to the expected outcome, so the click itself has to turn
        // tracking off and ask for a reset.
        p.TrackEnable = 1;
        p.TrackReset = 0;
        strip.host.store.UnlockChannelParameters(c.channel);
        DialogDriver(*strip.page).Click(c.box);
        EXPECT_EQ(rig.Live(c.sub).SonarOn, 1);
        const DisplayProcessingParameters& after = strip.host.store.GetChannelParameters(c.channel);
        EXPECT_EQ(after.TrackEnable, 0) << c.type;
        EXPECT_EQ(after.TrackReset, 1) << c.type;
        // The mask shows just the frequency that was clicked: 1 for record 1, 2 for record 2.
        EXPECT_EQ(strip.host.app.SideScanOnMask.load(), c.sub == 1 ? 1 : 2) << c.type;
    }
}

// While the override is off the list still shows the sonar's pulses, but the user can't choose
// from it. Check box 1478 opens it.
TEST(TransmitFields, ManualPulseSelectionUnlocksTheList)
{
    PanelRig rig(18);
    rig.Change(1, [](SubsystemSettings& s) { s.manualPulseOverride = 0; });
    FeedPulses(rig, 1, {{"A", "a"}, {"B", "b"}});
    Strip<Page> strip(rig, 18, IMP);
    strip.page->RefreshIfChanged();
    EXPECT_FALSE(strip.page->GetDlgItem(272).IsWindowEnabled());
    // No FillPulseList call is made in this test, so the refresh alone has filled the list.
    EXPECT_EQ(ComboItems(*strip.page, 272), (std::vector<std::string>{"a", "b"}));
    DialogDriver(*strip.page).Click(1478);
    EXPECT_EQ(rig.Live(1).manualPulseOverride, 1);
    strip.page->RefreshIfChanged();
    EXPECT_TRUE(strip.page->GetDlgItem(272).IsWindowEnabled());
    DialogDriver(*strip.page).ChooseComboItem(272, 1);
    EXPECT_EQ(rig.Live(1).Pulse, "B");
}

TEST(TransmitFields, ReadoutsOfEachPage)
{
    // The lines are what a ping reports per channel: 0 and 1 for sub-bottom, 2 and 3 for the low
    // and 4 and 5 for the high side scan pair. Each is passed to the data object once.
    struct Case {
        int type, slot;
        std::vector<DisplayMessage*> lines;
        std::vector<std::pair<int, const char*>> shown;
    };
    // Numbers are padded to a fixed width, so the blanks in the expected texts count: 100 shows
    // with two before and three after. Type 33 gets a line with 4 pulses but leaves readout 275
    // empty, unlike type 27 on the same page.
    const Case cases[] = {
        {22, DulvMP, {Line(2, 100, 0.0f, 12.0f, 2), Line(5, 400, 0, 0, 0), Line(4, 300, 390.0f, 410.0f, 3)},
         {{267, "  100   "}, {266, "  400   "}, {265, "  300   "}, {271, "  0.0 "}, {272, " 12.0 "},
          {269, "390.0 "}, {275, "2"}, {274, "3"}}},
        {27, Rulm, {Line(2, 100, 10.0f, 20.0f, 4, 12), Line(3, 200, 0, 0, 0)},
         {{267, "  100   "}, {268, "  200   "}, {271, " 10.0 "}, {272, " 20.0 "}, {275, "4"}, {1496, " 12 "}}},
        {33, Rulm, {Line(2, 100, 10.0f, 20.0f, 4)}, {{275, ""}}},
        {41, Sibb, {Line(2, 10, 1.0f, 2.0f, 0, 5), Line(4, 30, 3.0f, 4.0f, 0, 7), Line(5, 40, 0, 0, 0)},
         {{267, "   10   "}, {269, "   30   "}, {270, "   40   "}, {271, "  1.0 "}, {273, "  3.0 "},
          {1497, "  5 "}, {1602, "  7 "}}},
        {5, SB, {Line(0, 1234, 0, 0, 0)}, {{268, " 1234   "}}},
        {48, SBPP, {Line(0, 11, 0, 0, 0), Line(1, 22, 0, 0, 0)}, {{268, "   11   "}, {270, "   22   "}}},
        {17, GEO, {Line(0, 55, 0, 0, 0)}, {{268, "   55   "}}},
        {12, SAS, {Line(2, 66, 0, 0, 0), Line(3, 77, 0, 0, 0)}, {{265, "   66   "}, {266, "   77   "}}},
        {18, IMP, {Line(2, 66, 0, 0, 0), Line(3, 77, 0, 0, 0)}, {{265, "   66   "}, {266, "   77   "}}},
        {1, MP, {Line(2, 66, 0, 0, 0)}, {{1174, ""}}},
    };
    for (const Case& c : cases) {
        PanelRig rig(c.type);
        Strip<Page> strip(rig, c.type, c.slot);
        // The data object must have this page registered for its slot, since the lines added next
        // reach the readouts through it.
        ASSERT_EQ(strip.data->ReadoutPage(c.slot), strip.page.get()) << c.type;
        // The lines are added first and a single refresh then shows them together. Type 22 gets
        // channel 5 before 4, so their order must not matter.
        for (DisplayMessage* line : c.lines)
            strip.data->AddDisplayMessage(line);
        strip.page->RefreshIfChanged();
        for (auto [id, text] : c.shown)
            EXPECT_EQ(strip.page->GetDlgItemText(id), text) << c.type << " " << id;
    }
}

// A rate is 1000 divided by the ping interval in milliseconds: 250 gives 4.00 and 500 gives 2.00.
TEST(TransmitFields, ActualRatesOfThePingPongPulses)
{
    PanelRig rig(48);
    rig.Change(0, [](SubsystemSettings& s) { s.AlternatePulse = "B"; });
    ChannelStatus status;
    status.PingInterval[0] = 250.0f;
    status.PingInterval[1] = 500.0f;
    // The status is captured by reference, so the later change of the interval reaches the page
    // without building a new one.
    Strip<Page> strip(rig, 48, SBPP, [&] { return status; });
    strip.page->RefreshIfChanged();
    EXPECT_EQ(strip.page->GetDlgItemText(1679), "Actual Rate (Hz): 4.00 / 2.00");
    // Without an alternate pulse the second rate disappears, even though its interval is still
    // 500.
    rig.Change(0, [](SubsystemSettings& s) { s.AlternatePulse.clear(); });
    strip.page->RefreshIfChanged();
    EXPECT_EQ(strip.page->GetDlgItemText(1679), "Actual Rate (Hz): 4.00");
    // No interval yet: the text stays.
    status.PingInterval[0] = 0.0f;
    strip.page->RefreshIfChanged();
    EXPECT_EQ(strip.page->GetDlgItemText(1679), "Actual Rate (Hz): 4.00");
}

TEST(TransmitFields, LiveChangesShowAtTheNextRefreshAndAfterAReload)
{
    struct Case {
        int type, slot, sub;
        std::function<void(SubsystemSettings&)> change;
        int id;
        const char* shown;  // a check box: "0" or "1"
    };
    // Each change differs from what the page first showed. In yards, 200 m is 218.7 and shows as
    // 219. The two rows that set SonarOn read a check box.
    const Case cases[] = {
        {5, SB, 0, [](SubsystemSettings& s) { s.PingRate = 3.5f; }, 258, "3.50"},
        {48, SBPP, 0, [](SubsystemSettings& s) { s.SonarOn = 1; }, 255, "1"},
        {17, GEO, 0, [](SubsystemSettings& s) { s.ADCDelay = 45.0f; }, 262, "    45"},
        {12, SAS, 1, [](SubsystemSettings& s) { s.PingRate = 300.0f; }, 258, "300"},
        {18, IMP, 1, [](SubsystemSettings& s) { s.PingRate = 200.0f; }, 258, "219"},
        {13, JorvC, 2, [](SubsystemSettings& s) { s.PingRate = 75.0f; }, 264, "75"},
        {22, DulvMP, 1, [](SubsystemSettings& s) { s.PingRate = 75.0f; }, 258, "75"},
        {27, Rulm, 1, [](SubsystemSettings& s) { s.PingRate = 75.0f; }, 258, "75"},
        {41, Sibb, 2, [](SubsystemSettings& s) { s.SonarOn = 1; }, 1597, "1"},
    };
    // At the next refresh of the shown page; after a configuration load
    // (the window reloads its transmit page); on a page whose tab opens later.
    enum class When { Refresh, Reload, TabOpensLater };
    for (const Case& c : cases) {
        for (When when : {When::Refresh, When::Reload, When::TabOpensLater}) {
            PanelRig rig(c.type);
            // The sonar starts switched off, so the rows that switch it on have a visible change
            // to show.
            rig.Change(c.sub, [](SubsystemSettings& s) { s.SonarOn = 0; });
            const bool later = when == When::TabOpensLater;
            Strip<Page> strip(rig, c.type, c.slot, nullptr, later);
            // This first refresh uses up the changes from the setup, so the later one has to find
            // the new change by itself.
            if (!later)
                strip.page->RefreshIfChanged();
            rig.Change(c.sub, c.change);
            // The reload branch does without RefreshIfChanged on purpose: loading the settings and
            // moving them to the controls with UpdateData(false) must be enough.
            if (when == When::Reload) {
                strip.page->LoadFromSettings();
                strip.page->UpdateData(false);
            } else {
                // The change was made while the tab was still closed. Opening it comes before
                // reading, since the texts are taken from its controls.
                if (later)
                    strip.sheet.SetActivePage(strip.page.get());
                strip.page->RefreshIfChanged();
            }
            // 255 and 1597 are the check boxes among the rows; their state is turned into text so
            // that one comparison serves all rows.
            const bool check = c.id == 255 || c.id == 1597;
            const std::string shown =
                check ? std::to_string(strip.page->IsDlgButtonChecked(c.id)) : strip.page->GetDlgItemText(c.id);
            EXPECT_EQ(shown, c.shown) << c.type << " " << c.id << " " << static_cast<int>(when);
        }
    }
}

TEST(TransmitFields, RatePulseAndRangeReachTheSonarAsBytes)
{
    PanelRig rig(5, false);
    // The starting rate and pulse differ from the first edits below, so both edits count as
    // changes and are sent.
    rig.Change(0, [](SubsystemSettings& s) {
        s.PingRate = 2.0f;
        s.RangeOrRate = 0;
        s.Pulse = "A";
    });
    FeedPulses(rig, 0, {{"A", "a"}, {"B", "b"}});
    SonarRoad road(rig, 5);
    // The edits wait for the connection, because the test compares what arrives at the other end.
    ASSERT_TRUE(road.WaitConnected());
    Strip<Page> strip(rig, 5, SB);
    strip.page->FillPulseList();
    // Commands carry the subsystem number from the record, not the record's index 0.
    const int sub = rig.Live(0).SubSystem;
    ASSERT_TRUE(rig.Live(0).EnableControl);
    // Rates are sent in thousandths, so 2.5 goes out as 2500. The spin below steps from 2.5 to 3.5
    // and sends 3500.
    Enter(*strip.page, 258, "2.5");
    DialogDriver(*strip.page).ChooseComboItem(272, 1);
    // Unchanged values send nothing; the next change marks the end.
    Enter(*strip.page, 258, "2.50");
    DialogDriver(*strip.page).ChooseComboItem(272, 1);
    DialogDriver(*strip.page).ClickSpin(259, true);
    // A pulse is sent by name in a field of 256 bytes, zero after the letter.
    std::vector<std::uint8_t> name(256);
    name[0] = 'B';
    // Five edits give three commands, because the repeated rate and the repeated pulse must be
    // dropped.
    const std::vector<Command> expected = {Set(124, sub, 0, 2500), {123, 0, sub, 0, name}, Set(124, sub, 0, 3500)};
    std::vector<Command> after;
    EXPECT_EQ(road.WaitInOrder(expected, {123, 124}, &after), expected);
    // The sonar's rate is also asked for now and then; no setting follows the marker.
    std::erase_if(after, [](const Command& c) { return c.commandType == 1; });
    EXPECT_TRUE(after.empty()) << ::testing::PrintToString(after);
}

TEST(TransmitFields, TypedRangeReachesTheSonarAsBytes)
{
    PanelRig rig(12, false);
    // With a range factor of 1 the value sent is just the range in millimetres, so 300 m is
    // 300000.
    rig.Change(1, [](SubsystemSettings& s) {
        s.PingRate = 100.0f;
        s.RangeOrRate = 1;
        s.RangeFactor = 1.0f;
    });
    SonarRoad road(rig, 12);
    ASSERT_TRUE(road.WaitConnected());
    Strip<Page> strip(rig, 12, SAS);
    const int sub = rig.Live(1).SubSystem;
    Enter(*strip.page, 258, "300");
    // The same range a second time must send nothing; the spin to 400 m after it marks the end of
    // the expected commands.
    Enter(*strip.page, 258, "300");
    DialogDriver(*strip.page).ClickSpin(259, true);
    const std::vector<Command> expected = {Set(128, sub, 0, 300000), Set(128, sub, 0, 400000)};
    std::vector<Command> after;
    EXPECT_EQ(road.WaitInOrder(expected, {128}, &after), expected);
    EXPECT_TRUE(after.empty()) << ::testing::PrintToString(after);
}

TEST(TransmitFields, NewSideScanPulseAsksForTheCalibrationStatusAgain)
{
    PanelRig rig(12, false);
    rig.Change(1, [](SubsystemSettings& s) { s.Pulse = "LF"; });
    FeedPulses(rig, 1, {{"LF", "2-16 kHz 20 ms"}, {"HF", "4-24 kHz 10 ms"}});
    SonarRoad road(rig, 12);
    ASSERT_TRUE(road.WaitConnected());
    // The controller is started on the road's link with static calls, so it must be stopped again
    // before the road goes away at the end of the test.
    MultiPulseController::Start(road.Link(), nullptr, 12, [](int) {});
    Strip<Page> strip(rig, 12, SAS);
    strip.page->FillPulseList();
    DialogDriver d(*strip.page);
    d.ChooseComboItem(272, 0); // the pulse in use: nothing asked
    d.ChooseComboItem(272, 1);
    std::vector<std::uint8_t> mode(4);
    LeWriteI32(mode, 0, 1);
    // A new pulse gives a query and then a set command whose data is the number 1 in four bytes, 1
    // 0 0 0.
    const std::vector<Command> expected = {{1180, CommandTypeQuery, 20, 0, {}}, {1181, CommandTypeSet, 20, 0, mode}};
    std::vector<Command> after;
    EXPECT_EQ(road.WaitInOrder(expected, {1180, 1181}, &after), expected);
    EXPECT_TRUE(after.empty()) << ::testing::PrintToString(after);
    // Counting everything received also covers the time before the expected pair, which shows that
    // choosing the pulse in use asked nothing.
    EXPECT_EQ(road.Received({1180, 1181}).size(), 2u);
    MultiPulseController::Stop();
}

// The Disk and print pages of the window as far as the transmit pages reach them.
class WindowPage : public DisplayControlPage {
public:
    explicit WindowPage(const platform::ui::DialogTemplate& t) : DisplayControlPage(t) {}
    // The overrides only count the calls, so no disk or printer is needed.
    void OnStop() override { ++stops; }
    void PrinterOnFlagClear() override { ++printerClears; }
    int stops = 0, printerClears = 0;
};

// A display window whose transmit page is the real one of the type.
struct OwnedStripHost : StripHost {
    explicit OwnedStripHost(PanelRig& r) : rig(r) {}
    // The window asks its host for each page. The disk and print slots get counting pages that the
    // host remembers for the checks, and other slots go to the normal page factory with the rig's
    // sonar.
    DisplayControlPage* CreatePage(int slot, int, CSubBottomWindow& window, CSubBottomData& data) override
    {
        // The templates are static so that they outlive the pages built from them.
        static const platform::ui::DialogTemplate disk{1, "Disk", 100, 40, platform::ui::kPage, {}};
        static const platform::ui::DialogTemplate print{2, "Printer", 100, 40, platform::ui::kPage, {}};
        if (slot == CSubBottomWindow::kDisk)
            return diskPage = new WindowPage(disk);
        if (slot == 40)
            return printPage = new WindowPage(print);
        return CreateTransmitOrReceivePage(slot, {&rig.sonar.sonar, app.SystemType.load(), &window, &data});
    }
    PanelRig& rig;
    WindowPage* diskPage = nullptr;
    WindowPage* printPage = nullptr;
};

TEST(TransmitFields, SwitchingOnStopsPlaybackAndClearsThePrinterFlag)
{
    struct Case {
        int type, slot, box;
        int prints;  // printer flag clears when switched on
    };
    const Case cases[] = {{17, GEO, 255, 1}, {4, 1, 266, 0}, {48, SBPP, 255, 0}};
    for (const Case& c : cases) {
        PanelRig rig(c.type);
        // All three records start switched off, so the first click on any of the boxes switches
        // on.
        for (int sub : {0, 1, 2})
            rig.Change(sub, [](SubsystemSettings& s) { s.SonarOn = 0; });
        OwnedStripHost host(rig);
        // The system type is set before the window is created, because CreatePage reads it while
        // the pages are built.
        host.app.SystemType = c.type;
        platform::ui::FrameWindow frame;
        ASSERT_TRUE(frame.Create("Strip"));
        CSubBottomWindow window(host);
        ASSERT_TRUE(window.Create(&frame));
        DisplayControlPage* page = window.Page(c.slot);
        ASSERT_NE(page, nullptr) << c.type;
        ASSERT_NE(host.diskPage, nullptr);
        // The page is made active before its box is clicked, as a user would have to do.
        window.Sheet()->SetActivePage(page);
        DialogDriver(*page).Click(c.box);  // on
        DialogDriver(*page).Click(c.box);  // off
        // Two clicks give one stop: switching on stops the playback, switching off does not.
        EXPECT_EQ(host.diskPage->stops, 1) << c.type;
        // Not every window creates a print page; where there is none, the count is taken as 0.
        EXPECT_EQ(host.printPage ? host.printPage->printerClears : 0, c.prints) << c.type;
    }
}

}  // namespace
}  // namespace nerivade::test
