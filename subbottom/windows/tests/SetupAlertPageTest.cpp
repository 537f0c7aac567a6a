// The "Alerts" page: typed limits reach the status module's alert
// settings clamped, text that is no number keeps the stored value, the
// switches and sources store at once, and a change made elsewhere shows.
#include "core/windows/pages/tests/ShownAlone.h"
#include "platform/ui/DialogDriver.h"
#include "subbottom/StatusAlertManager.h"
#include "subbottom/tests/SubBottomTestSupport.h"
#include "subbottom/windows/SetupAlert.h"

#include <gtest/gtest.h>

#include <functional>

namespace subbottom::test {
namespace {

using platform::ui::DialogDriver;
using vantu::test::ShownAlone;

// Runs a SetupAlert page against a real StatusAlertManager whose settings come from a temporary
// profile. Edits go from the page to the manager when the focus leaves them, switches and lists go
// at once, and a change made directly in the manager raises its change count, which the page looks
// at in Poll.
struct AlertStand {
    TempProfile profile;
    StatusAlertManager status{{}};
    AlertStand() { status.LoadSettings(); }
    AlertSettings Get() const { return status.GetAlertSettings(); }
};

TEST(SetupAlertPage, TypedLimitsAreClampedAndBadTextKeepsTheStoredValue)
{
    AlertStand stand;
    SetupAlert page(stand.status);
    ShownAlone shown(page);
    DialogDriver driver(page);
    struct Case {
        int id;
        const char* typed;
        const char* shown;
        // Reads the one field that the row's edit should change, so a single loop can check
        // controls of different types.
        std::function<double(const AlertSettings&)> stored;
        double expected;
    } cases[] = {
        {SetupAlert::IdAltitudeMin, "12.34", "12.3", [](const AlertSettings& a) { return a.AltitudeWarningLevel; }, 12.3},
        {SetupAlert::IdAltitudeMin, "-1", "0.0", [](const AlertSettings& a) { return a.AltitudeWarningLevel; }, 0},
        {SetupAlert::IdRollMin, "-200", "-180.0", [](const AlertSettings& a) { return a.RollMin; }, -180},
        {SetupAlert::IdRollMax, "abc", "0.0", [](const AlertSettings& a) { return a.RollMax; }, 0},
        {SetupAlert::IdPitchMax, "4.5", "4.5", [](const AlertSettings& a) { return a.PitchMax; }, 4.5},
        {SetupAlert::IdTemperatureMax, "600", "500.0", [](const AlertSettings& a) { return a.TemperatureMax; }, 500},
        {SetupAlert::IdMiscMin, "-40000", "-32768", [](const AlertSettings& a) { return a.MiscMin; }, -32768},
        {SetupAlert::IdMinFree, "2000000", "1000000", [](const AlertSettings& a) { return a.MinDiskFree; }, 1000000},
        {SetupAlert::IdBeepInterval, "250", "250", [](const AlertSettings& a) { return a.BeepWarningInterval; }, 250},
        {SetupAlert::IdBeepDuration, "99999", "10000", [](const AlertSettings& a) { return a.BeepDuration; }, 10000},
    };
    // Each row checks the stored value as well as the text, since rounding applies to both:
    // "12.34" is stored as 12.3 and not just shown that way. "abc" leaves the roll limit at the 0
    // it was loaded with.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.id));
        driver.Retype(c.id, c.typed);
        // Leaving the edit is what stores it; the tone control serves because no row types into
        // it.
        driver.Focus(SetupAlert::IdBeepTone);
        // The tolerance lets a value kept in single precision match, yet 12.34 stored unrounded
        // would miss 12.3 by 0.04 and fail.
        EXPECT_NEAR(c.stored(stand.Get()), c.expected, 1e-4);
        EXPECT_EQ(page.GetDlgItemText(c.id), c.shown);
    }
}

TEST(SetupAlertPage, SwitchesAndSourcesStoreAtOnceAndChangesElsewhereShow)
{
    AlertStand stand;
    SetupAlert page(stand.status);
    ShownAlone shown(page);
    DialogDriver driver(page);
    // Taken before the first click and compared only as "greater", so the test does not depend on
    // how many steps each store adds.
    const int before = stand.status.GetAlertChangeCount();
    driver.Click(SetupAlert::IdRoll);
    driver.Click(SetupAlert::IdGps);
    driver.ChooseComboItem(SetupAlert::IdAltitudeSource, 0);
    driver.ChooseComboItem(SetupAlert::IdMiscSource, 7);
    const AlertSettings a = stand.Get();
    EXPECT_EQ(a.RollWarningEnable, 1);
    EXPECT_EQ(a.GPSWarningEnable, 1);
    EXPECT_EQ(a.AltDisplayNumber, 0);
    EXPECT_EQ(a.MiscChan, 7);
    EXPECT_GT(stand.status.GetAlertChangeCount(), before);

    // Starts from a fresh copy because the whole record is written back; an older one would undo
    // the switches just stored.
    AlertSettings elsewhere = stand.Get();
    elsewhere.TemperatureMax = 21.5f;
    elsewhere.AltDisplayNumber = -1;
    stand.status.SetAlertSettings(elsewhere);
    page.Poll(); // the sheet's tick: the count moved, the page reloads
    EXPECT_EQ(page.GetDlgItemText(SetupAlert::IdTemperatureMax), "21.5");
    // The list position is one above the stored number for this case: -1 selects item 1, while
    // item 0 chosen earlier was stored as 0.
    EXPECT_EQ(page.GetComboBox(SetupAlert::IdAltitudeSource).GetCurSel(), 1);
}

} // namespace
} // namespace subbottom::test
