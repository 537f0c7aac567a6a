// Each configuration dialog driven by control id, as a person would: typed
// values in, the live records' fields out; live records changed elsewhere
// shown after one refresh; entries without a number change nothing and raise
// no box.

#include <gtest/gtest.h>

#include <functional>

#include "configpages/windows/ConfigAlerts.h"
#include "configpages/windows/configNetwork.h"
#include "configpages/windows/configRecord.h"
#include "configpages/windows/tests/ConfigTestSupport.h"
#include "recording/clock/ClockKeeping.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

// One typed entry: the control, the text, the value then live and the text shown.
struct Entry {
    int id;
    const char* typed;
    // Compared exactly as a double. The alert levels are compared with float literals in these
    // tests, so use whole numbers here; a fraction such as 123.4 would not survive the widening
    // from float.
    double stored;
    // Compared character for character, so the blanks that pad the number on the left count.
    const char* shown;
};

// The entries run in order on one open dialog, so a row's expected value depends on the rows
// before it. After "5000" is clamped to 2000, the "abc" row expects 2000 because the refused text
// leaves that value standing. Reordering rows changes what they must expect.
void RunEntries(platform::ui::Dialog& d, const std::vector<Entry>& entries, const std::function<double(int)>& live)
{
    for (const Entry& e : entries) {
        Enter(d, e.id, e.typed);
        EXPECT_EQ(live(e.id), e.stored) << e.id << " '" << e.typed << "'";
        EXPECT_EQ(Shown(d, e.id), e.shown) << e.id << " '" << e.typed << "'";
    }
    // Enter commits the field and never presses Done.
    EXPECT_TRUE(d.IsWindowVisible());
}

TEST(ConfigAlerts, TypedLevelsAreClampedOrIgnored)
{
    ConfigRig rig(4);
    // Set before the dialog opens, so the refused pitch entries have a nonzero value to keep: 7
    // must survive "", "inf" and "letters". A zero there could not be told from text parsed as 0.
    rig.ChangeAlerts([](AlertSettings& a) {
        a.RollWarningLevel = 5;
        a.PitchWarningLevel = 7;
    });
    auto d = OpenDialog<ConfigAlerts>(rig.services);
    const auto live = [&](int id) -> double {
        const AlertSettings a = rig.status.GetAlertSettings();
        switch (id) {
        case 1098: return a.AltitudeWarningLevel;
        case 1099: return a.DepthWarningLevel;
        case 1100: return a.RollWarningLevel;
        // Catches 1101, and also any id added to the table without its own case, which would then
        // be checked against the pitch level.
        default: return a.PitchWarningLevel;
        }
    };
    // Three outcomes are covered. A number out of range goes to the nearer limit (2500 to 2000, -5
    // to 0), a leading number counts without its tail ("12abc" gives 12), and text with no finite
    // number restores the live value. The levels are shown with one decimal in a width of six.
    RunEntries(*d,
               {{1098, "2500", 2000, "2000.0"}, {1098, "-5", 0, "   0.0"}, {1099, "9500", 9000, "9000.0"},
                {1100, "12abc", 12, "  12.0"}, {1100, "nan", 12, "  12.0"}, {1101, "", 7, "   7.0"},
                {1101, "inf", 7, "   7.0"}, {1101, "letters", 7, "   7.0"}, {1101, "200", 180, " 180.0"}},
               live);
    EXPECT_TRUE(rig.NoBoxes());
    EXPECT_FALSE(d->GetDlgItem(1102).IsWindowVisible());
}

TEST(ConfigAlerts, ChecksStoreTheirWordAloneAndLiveChangesShow)
{
    ConfigRig rig(4);
    // A level other than zero shows whether a check box click writes back more than its own word.
    rig.ChangeAlerts([](AlertSettings& a) { a.AltitudeWarningLevel = 33; });
    auto d = OpenDialog<ConfigAlerts>(rig.services);
    DialogDriver(*d).Click(1219);
    DialogDriver(*d).Click(1266);
    AlertSettings a = rig.status.GetAlertSettings();
    EXPECT_EQ(a.AltitudeWarningEnable, 1);
    // The two clicks belong to different alarms: 1219 switches the altitude warning and 1266 the
    // depth sound, so the altitude sound must still be off.
    EXPECT_EQ(a.AltitudeWarningAudibleEnable, 0);
    EXPECT_EQ(a.AltitudeWarningLevel, 33.0f);
    EXPECT_EQ(a.DepthWarningAudibleEnable, 1);
    DialogDriver(*d).Click(1219);
    EXPECT_EQ(rig.status.GetAlertSettings().AltitudeWarningEnable, 0);

    // Changed behind the open dialog, one level and one switch, so the refresh has to bring in
    // both an edit field and a check box.
    rig.ChangeAlerts([](AlertSettings& a) {
        a.DepthWarningLevel = 123.4f;
        a.RollWarningEnable = 1;
    });
    d->RefreshIfChanged();
    EXPECT_EQ(Shown(*d, 1099), " 123.4");
    EXPECT_EQ(d->IsDlgButtonChecked(1221), 1);
}

TEST(configRecord, SizeFieldsSpinsAndLiveChanges)
{
    ConfigRig rig(4);
    auto d = OpenDialog<configRecord>(rig.services);
    const auto live = [&](int id) -> double {
        // The two fields live in different stores: the record size in the storage settings, the
        // free space limit in the alert settings.
        return id == 1083 ? rig.panels.storage.GetSettings().MaxRecordSize : rig.status.GetAlertSettings().MinDiskFree;
    };
    // Limits here are 1 to 2000 for the record size, and 50000 comes down to 40000 for the free
    // space. Hexadecimal is accepted, so "0x10" stores 16. The padding differs too: four
    // characters for 1083, five for 1085.
    RunEntries(*d,
               {{1083, "0", 1, "   1"}, {1083, "5000", 2000, "2000"}, {1083, "abc", 2000, "2000"},
                {1083, "nan", 2000, "2000"}, {1085, "0x10", 16, "   16"}, {1085, "50000", 40000, "40000"},
                {1085, "", 40000, "40000"}},
               live);
    // The field stands at its upper limit of 2000 after the entries, so the step up must change
    // nothing; the step down then gives 1999.
    DialogDriver(*d).ClickSpin(1084, true);
    EXPECT_EQ(rig.panels.storage.GetSettings().MaxRecordSize, 2000);
    DialogDriver(*d).ClickSpin(1084, false);
    EXPECT_EQ(rig.panels.storage.GetSettings().MaxRecordSize, 1999);
    EXPECT_EQ(Shown(*d, 1083), "1999");
    rig.ChangeAlerts([](AlertSettings& a) { a.MinDiskFree = 250; });
    d->RefreshIfChanged();
    EXPECT_EQ(Shown(*d, 1085), "  250");
    EXPECT_TRUE(rig.NoBoxes());
}

TEST(configRecord, OutputBoxesFollowTheSystemType)
{
    struct Case {
        int type;
        bool xtf, matchNames, stave;
    };
    for (const Case c : {Case{18, false, false, false}, Case{41, false, true, true}, Case{14, true, false, false}}) {
        // A new rig for the type under test, so no setting carries over from the previous case.
        ConfigRig rig(c.type);
        auto d = OpenDialog<configRecord>(rig.services);
        EXPECT_EQ(d->GetDlgItem(1159).IsWindowVisible(), c.xtf) << c.type;
        EXPECT_EQ(d->GetDlgItem(1160).IsWindowVisible(), c.matchNames) << c.type;
        EXPECT_EQ(d->GetDlgItem(1161).IsWindowVisible(), c.stave) << c.type;
        EXPECT_FALSE(d->GetDlgItem(1158).IsWindowVisible());
        EXPECT_FALSE(d->GetDlgItem(1162).IsWindowVisible());
    }
}

TEST(configRecord, XtfOutputSetsTheSwitchesOfTheType)
{
    struct Case {
        int type;
        bool xtf, low, high, ticked;
    };
    for (const Case c : {Case{14, false, true, true, true}, Case{12, true, false, false, true},
                         Case{29, false, false, false, false}}) {
        ConfigRig rig(c.type);
        // The plain XTF slot starts on, so types 14 and 29 must actively clear it: 14 moves the
        // output to the low and high slots, 29 ends with all three off.
        rig.panels.storage.Change([](StorageSettings& s) { s.SlotEnable[kSlotXtf] = 1; });
        auto d = OpenDialog<configRecord>(rig.services);
        // Shown and enabled by force, so the click reaches the handler even for a type whose
        // dialog does not offer the box.
        d->GetDlgItem(1159).ShowWindow(platform::ui::SW_SHOW);
        d->GetDlgItem(1159).EnableWindow(true);
        // Cleared first because the click toggles: the slot set above may have loaded the box
        // ticked, and the click would then switch the output off.
        d->CheckDlgButton(1159, 0);
        DialogDriver(*d).Click(1159);
        const StorageSettings s = rig.panels.storage.GetSettings();
        EXPECT_EQ(s.SlotEnable[kSlotXtf] != 0, c.xtf) << c.type;
        EXPECT_EQ(s.SlotEnable[kSlotXtfLow] != 0, c.low) << c.type;
        EXPECT_EQ(s.SlotEnable[kSlotXtfHigh] != 0, c.high) << c.type;
        d->RefreshIfChanged();
        // The tick is read back from the slots. Type 14 stays ticked through its low and high
        // slots although the plain one is 0, while type 29 loses the tick because none was stored.
        EXPECT_EQ(d->IsDlgButtonChecked(1159) != 0, c.ticked) << c.type;
    }
}

TEST(configRecord, SegyDialogs)
{
    ConfigRig rig(48);
    rig.panels.storage.Change([](StorageSettings& s) {
        s.SegyChange = 1;
        s.XTFSizeChange = 0;
        s.SegyFormat = 3;
        s.SlotEnable[kSlotXtfA] = 1;
    });
    auto sbpp = OpenDialog<configRecordSBPP>(rig.services);
    // Opening the dialog already writes: the XTF new-file switch is brought in line with the SEG-Y
    // one, from 0 to 1. The click on 1219 further down then clears both together.
    EXPECT_EQ(rig.panels.storage.GetSettings().XTFSizeChange, 1);
    EXPECT_EQ(sbpp->IsDlgButtonChecked(1159), 0);  // "A.xtf" alone is not shown
    EXPECT_EQ(sbpp->GetRadioIndex(1231), 1);       // any format but IBM shows IEEE
    DialogDriver(*sbpp).Click(1159);
    StorageSettings s = rig.panels.storage.GetSettings();
    EXPECT_EQ(s.SlotEnable[kSlotXtf], 1);
    // Ticking the box sets the plain slot and must leave the separate "A" slot as it was.
    EXPECT_EQ(s.SlotEnable[kSlotXtfA], 1);
    DialogDriver(*sbpp).Click(1219);
    s = rig.panels.storage.GetSettings();
    EXPECT_EQ(s.SegyChange, 0);
    EXPECT_EQ(s.XTFSizeChange, 0);
    sbpp.reset();

    auto geo = OpenDialog<configRecordGeo>(rig.services);
    DialogDriver(*geo).Click(1231);
    // The radio index is not the stored code: the first button, index 0, stores 1 and the second,
    // index 1, stores 5.
    EXPECT_EQ(rig.panels.storage.GetSettings().SegyFormat, 1);
    DialogDriver(*geo).Click(1232);
    EXPECT_EQ(rig.panels.storage.GetSettings().SegyFormat, 5);
    DialogDriver(*geo).Click(1229);
    EXPECT_EQ(rig.panels.storage.GetSettings().SegyTextFormat, 0);
    // A SEG-Y change made elsewhere waits for a size to move.
    rig.panels.storage.Change([](StorageSettings& s) { s.SegyFormat = 1; });
    geo->RefreshIfChanged();
    // Still the IEEE button from the click above, although the live format is now 1.
    EXPECT_EQ(geo->GetRadioIndex(1231), 1);
    // Moving the record size makes the next refresh reload the SEG-Y choices as well, so the
    // format changed earlier appears along with the 77.
    rig.panels.storage.Change([](StorageSettings& s) { s.MaxRecordSize = 77; });
    geo->RefreshIfChanged();
    EXPECT_EQ(geo->GetRadioIndex(1231), 0);
    EXPECT_EQ(Shown(*geo, 1083), "  77");
}

TEST(configTimeSet, RefusedClockKeepsThePermissionAndShowsWhy)
{
    ConfigRig rig(4);
    auto d = OpenDialog<configTimeSet>(rig.services);
    EXPECT_EQ(Shown(*d, 1607), "");
    // Refused: the permission stays on and the line says why, also after clearing the box.
    rig.panels.clock->SetRefuseSettingTime(true);
    DialogDriver(*d).Click(1219);
    EXPECT_TRUE(rig.time.IsTimeSetAllowed());
    EXPECT_EQ(Shown(*d, 1607), configTimeSet::kRefused);
    EXPECT_EQ(d->IsDlgButtonChecked(1219), 1);
    // The second click withdraws the permission, yet the message stays, since it follows the
    // clock's refusal and not the state of the box.
    DialogDriver(*d).Click(1219);
    EXPECT_FALSE(rig.time.IsTimeSetAllowed());
    EXPECT_EQ(Shown(*d, 1607), configTimeSet::kRefused);
    // Changed elsewhere (a configuration load): shown at the next refresh.
    rig.time.SetTimeSetAllowed(true);
    d->RefreshIfChanged();
    EXPECT_EQ(d->IsDlgButtonChecked(1219), 1);
    EXPECT_TRUE(rig.NoBoxes());
    // The refusal left the process on its software clock.
    ClockResetForTest();
}

}  // namespace
}  // namespace nerivade::test
