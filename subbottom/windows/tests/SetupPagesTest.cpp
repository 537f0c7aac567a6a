// "Sonar Control Page 2" and "Display Page 2" driven as a person would:
// typed values reach their owners clamped, bad text keeps the stored value,
// the enable rules follow the algorithm and playback, and the palette
// dialog refuses a path the record cannot hold.
#include "core/windows/pages/tests/ScriptedChooser.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/DialogDriver.h"
#include "subbottom/windows/SetupDisplay.h"
#include "subbottom/windows/SetupSonar.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace subbottom::test {
namespace {

using namespace platform::ui;
using vantu::test::ScriptedChooser;

// Exercises the SetupSonar and SetupDisplay pages over a PageStand, whose members own the values
// that the pages edit: sonar settings, general settings, multi-ping fields and display record 0.
// Tests set the owners first, then build and show the page, act on it through a DialogDriver and
// read the owners back. Changes made in an owner afterwards reach a visible page at its next Poll.
TEST(SetupSonarPage, TypedValuesReachTheirOwnersClampedAndBadTextKeepsTheStoredValue)
{
    PageStand stand;
    // Algorithm 0 would leave the multi-ping edits disabled, and the rows below type into them.
    stand.multiPing.Algorithm = 1;
    // Source 3 is the choice that enables the estimated altitude edit typed into below.
    stand.general.Change([](GeneralSettingsFields& f) {
        f.AltitudeSource = 3;
        return true;
    });
    SetupSonar page(stand.services);
    ShownAlone shown(page);
    // The coefficient is stored in tenths of what the edit shows: "12.3" becomes 123, and "-250"
    // is clamped to -200.0 and stored as -2000.
    const auto coef = [](PageStand& s) { return double(s.sonar.GetSettings().ReflectionCoef); };
    RunTypedCases(stand, page, SetupSonar::IdInterval, {
        {SetupSonar::IdCoef, "12.3", "12.3", coef, 123},
        {SetupSonar::IdCoef, "-250", "-200.0", coef, -2000},
        {SetupSonar::IdCoef, "abc", "-200.0", coef, -2000},
        {SetupSonar::IdEstimated, "12000", "10000.0", [](PageStand& s) { return double(s.general.Get().EstimatedAltitude); }, 10000},
        {SetupSonar::IdWaterDepth, "-5", "0.0", [](PageStand& s) { return double(s.multiPing.WatercolumnDepthPerPing); }, 0},
        {SetupSonar::IdBottomRate, "0.05", "0.1", [](PageStand& s) { return double(s.multiPing.BottomLocationPingRate); }, 0.1},
        {SetupSonar::IdMaxPulses, "9", "5", [](PageStand& s) { return double(s.multiPing.MaxPulsesInWater); }, 5},
    });
    // Button 1015 sends the stored coefficient.
    DialogDriver(page).Click(SetupSonar::IdApplyCoef);
    // This list is filled by the sonar interface's own send function; what pages send through the
    // services lands in the stand's other list, commands. It must not be empty, since back() needs
    // an element.
    ASSERT_FALSE(stand.sent.empty());
    EXPECT_EQ(stand.sent.back().type, 262);
}

TEST(SetupSonarPage, AlgorithmZeroAndPlaybackDisableTheirControls)
{
    // The algorithm box depends on playback alone, while the multi-ping fields need a non-zero
    // algorithm as well as no playback. The last row has algorithm 2, so only playback can be what
    // disables them.
    struct Case {
        int algorithm;
        bool playback;
        bool algorithmBox, multiPingFields;
    } cases[] = {{0, false, true, false}, {1, false, true, true}, {2, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        PageStand stand;
        // Both values are set before the page exists, so its first state already has to follow
        // them without a poll.
        stand.multiPing.Algorithm = c.algorithm;
        stand.playback = c.playback;
        SetupSonar page(stand.services);
        ShownAlone shown(page);
        EXPECT_EQ(page.GetDlgItem(SetupSonar::IdAlgorithm).IsWindowEnabled(), c.algorithmBox);
        // The coefficient ignores the algorithm: it stays enabled in the first row, where the
        // algorithm is 0.
        EXPECT_EQ(page.GetDlgItem(SetupSonar::IdCoef).IsWindowEnabled(), !c.playback);
        for (int id : {SetupSonar::IdWaterDepth, SetupSonar::IdSbDepth, SetupSonar::IdBottomRate,
                       SetupSonar::IdInterval, SetupSonar::IdMaxPulses})
            EXPECT_EQ(page.GetDlgItem(id).IsWindowEnabled(), c.multiPingFields) << id;
    }
}

TEST(SetupSonarPage, TheSourceChoiceEnablesTheEstimateAndAVisiblePageReloadsOnTheNextPoll)
{
    PageStand stand;
    SetupSonar page(stand.services);
    ShownAlone shown(page);
    DialogDriver driver(page);
    driver.ChooseComboItem(SetupSonar::IdSource, 3);
    EXPECT_EQ(stand.general.Get().AltitudeSource, 3);
    EXPECT_TRUE(page.GetDlgItem(SetupSonar::IdEstimated).IsWindowEnabled());
    // Changed elsewhere: a hidden page stays as it was, a shown one
    // follows at the next poll.
    stand.general.Change([](GeneralSettingsFields& f) {
        f.AltitudeSource = 4;
        return true;
    });
    shown.sheet.ShowWindow(SW_HIDE);
    page.Poll();
    // The owner already holds 4, so the 3 in the list shows that the hidden page did not reload.
    EXPECT_EQ(page.GetComboBox(SetupSonar::IdSource).GetCurSel(), 3);
    shown.sheet.ShowWindow(SW_SHOW);
    page.Poll();
    EXPECT_EQ(page.GetComboBox(SetupSonar::IdSource).GetCurSel(), 4);
    EXPECT_FALSE(page.GetDlgItem(SetupSonar::IdEstimated).IsWindowEnabled());
    // 41.25 lies exactly between two tenths and prints as 41.2, and the 27 appears as 7.
    stand.multiPingStatus = {3, 41.25, 27};
    page.Poll();
    char expected[100];
    // The rate is taken from the stand's sonar interface, so the expected text holds whatever rate
    // it reports.
    std::snprintf(expected, sizeof expected, "Pings In Water 3, Altitude    41.2, Rate %7.1f Update 7",
                  stand.sonar.GetPingRateReply());
    EXPECT_EQ(page.GetDlgItemText(SetupSonar::IdStatus), expected);
}

TEST(SetupDisplayPage, TypedValuesReachDisplayZeroAndTheGeneralSettings)
{
    PageStand stand;
    // The direct path edits are disabled until this is on, and one row below types into the traces
    // edit.
    stand.displays.Modify(0, [](DisplayProcessingParameters& r) {
        r.DirectPathEnable = 1;
        return true;
    });
    SetupDisplay page(stand.services);
    ShownAlone shown(page);
    // Turns a reader of one record field into the reader that a typed case wants. The inner lambda
    // keeps its own copy of the function because it is called after this one has returned, and it
    // looks up record 0 afresh at each check.
    const auto record = [](std::function<double(const DisplayProcessingParameters&)> f) {
        return [f](PageStand& s) { return f(s.displays.PeekRecord(0)); };
    };
    // Rounding reaches the stored value too: "1.237" is stored as 1.24. "x" keeps the 400 left by
    // the row above it.
    RunTypedCases(stand, page, SetupDisplay::IdMaxDepth, {
        {SetupDisplay::IdRcCal, "-20000", "-10000.0", record([](auto& r) { return r.RCCalValue; }), -10000},
        {SetupDisplay::IdSwellPings, "401", "400", record([](auto& r) { return r.HeaveTimeConst; }), 400},
        {SetupDisplay::IdSwellPings, "x", "400", record([](auto& r) { return r.HeaveTimeConst; }), 400},
        {SetupDisplay::IdDirectTraces, "12", "12", record([](auto& r) { return r.DirectPathTraces; }), 12},
        {SetupDisplay::IdAftOffset, "1.237", "1.24", [](PageStand& s) { return double(s.general.Get().SternHeaveSensorOffset); }, 1.24},
        {SetupDisplay::IdHeaveScale, "-1", "-1.000", [](PageStand& s) { return double(s.general.Get().HeaveScale); }, -1},
    });
}

TEST(SetupDisplayPage, DirectPathControlsFollowTheirEnable)
{
    PageStand stand;
    SetupDisplay page(stand.services);
    ShownAlone shown(page);
    // Checked before the click, so that the enabled state afterwards is shown to come from the
    // switch.
    EXPECT_FALSE(page.GetDlgItem(SetupDisplay::IdDirectFrom).IsWindowEnabled());
    DialogDriver(page).Click(SetupDisplay::IdDirectEnable);
    EXPECT_EQ(stand.displays.PeekRecord(0).DirectPathEnable, 1);
    for (int id : {SetupDisplay::IdDirectFrom, SetupDisplay::IdDirectTo, SetupDisplay::IdDirectTraces,
                   SetupDisplay::IdDirectHold})
        EXPECT_TRUE(page.GetDlgItem(id).IsWindowEnabled()) << id;
}

TEST(SetupDisplayPage, ThePaletteDialogTakesAShortPathAndRefusesCancelAndALongOne)
{
    PageStand stand;
    auto chooser = std::make_shared<ScriptedChooser>();
    // The choosers are shared beyond this test, so the earlier ones are kept and put back at the
    // end.
    auto kept = SetChoosers(chooser);
    platform::process::MessageBoxRecorder boxes;
    SetupDisplay page(stand.services);
    ShownAlone shown(page);
    DialogDriver driver(page);

    driver.Click(SetupDisplay::IdBrowsePalette); // cancelled
    EXPECT_EQ(chooser->asked.title, "Select Any Vantu Sonar Palette File");
    EXPECT_EQ(chooser->asked.initialFolder, ".");
    EXPECT_EQ(stand.displays.PeekRecord(0).Pal, "");

    // The answer gives folder and file name apart; the page joins them with a slash into
    // "pal/grey.pal".
    chooser->answer = FileDialogResult{"pal", {"grey.pal"}};
    driver.Click(SetupDisplay::IdBrowsePalette);
    EXPECT_EQ(stand.displays.PeekRecord(0).Pal, "pal/grey.pal");
    EXPECT_EQ(page.GetDlgItemText(SetupDisplay::IdPalette), "pal/grey.pal");

    // Sixty characters of folder, a slash and eight of file name make a path of 69, too long for
    // the record. The earlier palette must stay, and one box must tell the user.
    chooser->answer = FileDialogResult{std::string(60, 'd'), {"grey.pal"}};
    driver.Click(SetupDisplay::IdBrowsePalette);
    EXPECT_EQ(stand.displays.PeekRecord(0).Pal, "pal/grey.pal");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, SetupDisplay::PaletteTooLongText);
    SetChoosers(kept);
}

} // namespace
} // namespace subbottom::test
