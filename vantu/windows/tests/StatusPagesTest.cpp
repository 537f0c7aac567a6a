// The "Alerts" and "Status Bar" tabs and the special field editor on a
// status store of their own: limits and rounding, bits the page does not
// show, reloads, the custom values' texts, typed, picked and file offsets
// through the program's store, and the captions.

#include "platform/ui/DialogDriver.h"
#include "vantu/StatusTexts.h"
#include "vantu/windows/SetupAlert.h"
#include "vantu/windows/SetupStatus.h"
#include "vantu/windows/tests/PageStandSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;
using A = SetupAlert;
using E = SetupStatusEditSpecialDlg;

// Types values beyond the limits, then checks both the shown text and the stored number. The flag
// word starts with bits 10 to 15 set, which the page has no switches for; a store that rebuilt the
// word from the controls alone would lose them.
TEST(AlertPage, LimitsAreClampedAndRoundedAndHiddenBitsSurvive)
{
    StatusSettingsStore store;
    StatusAlertBlock b = store.GetAlertSettings();
    b.AlertFlags = 0xFC00 | 0x1;
    store.SetAlertSettings(b);
    A page(store);
    ShownAlone shown(page);
    page.Refresh();
    DialogDriver driver(page);
    struct Row {
        int id;
        const char* typed;
        const char* shown;
    } rows[] = {{A::IdRollMax, "200", "180.0"}, {A::IdAltitudeMin, "12.34", "12.3"}, {A::IdMiscMax, "40000", "32768"},
                {A::IdAltitudeDisplay, "12", "9"}, {A::IdMiscChan, "-3", "0"}};
    for (const Row& row : rows) {
        driver.Retype(row.id, row.typed);
        // Leaving the field is what clamps, rounds and stores the typed text.
        driver.Focus(A::IdTone);
        EXPECT_EQ(page.GetDlgItemText(row.id), row.shown) << row.typed;
    }
    driver.Click(1215); // "Enable Pitch", bit 1
    const StatusAlertBlock s = store.GetAlertSettings();
    EXPECT_FLOAT_EQ(s.RollMax, 180.0f);
    // The rounding reaches the store as well: 12.34 is kept as 12.3, not just shown so.
    EXPECT_FLOAT_EQ(s.AltitudeWarningLevel, 12.3f);
    EXPECT_EQ(s.MiscMax, 32768);
    // The click adds bit 1 to bit 0, and the upper six bits are unchanged.
    EXPECT_EQ(s.AlertFlags, 0xFC00 | 0x1 | 0x2);

    // A change made elsewhere shows on the next tick.
    StatusAlertBlock outside = store.GetAlertSettings();
    outside.RollMin = -5;
    store.SetAlertSettings(outside);
    page.Refresh();
    EXPECT_EQ(page.GetDlgItemText(A::IdRollMin), "-5.0");
    // No alert is active, so the status line equals the text for an empty set of alerts.
    EXPECT_EQ(page.GetDlgItemText(A::IdStatus), FormatAlertText(0));
}

// After the bar a single % stands for the value and a double one for a percent sign. For 12, the
// text %%%n%s becomes a percent sign, 12, n, 12 and s, so the letters after % are plain text. The
// last number before the bar sets the decimals: 1 gives 12.0 and 0 gives 12. Without a bar the
// result is empty.
TEST(SpecialFieldEditor, FormatTextsAreSubstitutedNeverUsedAsFormats)
{
    struct Row {
        const char* format;
        const char* shown;
    } rows[] = {{"1,0,4,1|V=% V", "V=12.0 V"}, {"1,0,1,0|%%%n%s", "%12n12s"}, {"1,0,1,0|trailing %", "trailing 12"},
                {"1,0,1,0|%", "12"}, {"no bar %s%n", ""}};
    for (const Row& row : rows)
        EXPECT_EQ(FormatCustomValue(12, row.format), row.shown) << row.format;
}

// A status page on its own store, with a preset file of two entries. The page is built with the
// path before the file is written; the file has to exist by the time the editor opens and lists
// it.
struct StatusStand {
    StatusStand()
        : file(fs::temp_directory_path() / ("vantu-statuspage-" + std::to_string(::getpid()) + ".ini")), page(store, file.string())
    {
        std::ofstream(file) << "[Depth]\nField=137\nFormat=1|%\nDescription=Depth\n[Kp]\nField=44\nChannel=3\n";
        StatusCustomBlock b = store.GetCustomFields();
        // All descriptions are emptied and just field 0 gets one, so exactly one custom box is
        // visible at the start.
        for (auto& f : b.Custom)
            f.Desc.clear();
        b.Custom[0].Desc = "Zero";
        store.SetCustomFields(b);
        shown = std::make_unique<ShownAlone>(page);
    }
    ~StatusStand()
    {
        // The hook may refer to the test's locals, so it is removed here even when the test ends
        // early.
        Dialog::SetModalHook(nullptr);
        fs::remove(file);
    }
    fs::path file;
    StatusSettingsStore store;
    SetupStatus page;
    std::unique_ptr<ShownAlone> shown;
};

TEST(StatusPage, ReadoutsAndCustomSwitchesStoreAndEmptyDescriptionsHideTheirBoxes)
{
    StatusStand stand;
    SetupStatus& page = stand.page;
    EXPECT_EQ(page.GetDlgItemText(SetupStatus::CustomIds[0]), "Zero");
    EXPECT_TRUE(page.GetDlgItem(SetupStatus::CustomIds[0]).IsWindowVisible());
    EXPECT_FALSE(page.GetDlgItem(SetupStatus::CustomIds[1]).IsWindowVisible());
    DialogDriver driver(page);
    // The custom switches are addressed by their index, so this box turns on field 0 in the store.
    driver.Click(SetupStatus::CustomIds[0]);
    driver.Click(1111); // "Time", bit 9
    driver.Retype(SetupStatus::IdFontSize, "2");
    driver.Focus(SetupStatus::IdLines);
    const StatusCustomBlock b = stand.store.GetCustomFields();
    EXPECT_EQ(b.Custom[0].Enable, 1);
    EXPECT_TRUE(b.Flags & (1 << 9));
    // A typed 2 is below the smallest font size and is stored as 5.
    EXPECT_EQ(b.FontSize, 5);
}

TEST(StatusPage, TheEditorTakesTypedAndPickedOffsetsAndFileFieldsAndRecaptionsThePage)
{
    StatusStand stand;
    // This runs inside the click on the edit button further down, while the editor is open. The
    // changes reach the store at once, so each step is checked without closing the editor. The
    // editor starts on field 0.
    Dialog::SetModalHook([&](Dialog& d) {
        DialogDriver driver(d);
        EXPECT_EQ(d.GetListBox(E::IdPresets).GetCount(), 2);
        // Picked by name: "016-Int16: MSB1".
        driver.ChooseComboItem(E::IdOffsetChoice, 4);
        EXPECT_EQ(stand.store.GetCustomFields().Custom[0].Field, 17);
        EXPECT_EQ(d.GetDlgItemText(E::IdOffset), "17");
        // Typed (in expert mode).
        driver.Click(E::IdExpert);
        driver.Retype(E::IdOffset, "240");
        driver.Focus(E::IdChannel);
        // The largest offset is 239, so 240 is cut to it, and -1 below is raised to 0.
        EXPECT_EQ(stand.store.GetCustomFields().Custom[0].Field, 239);
        driver.Retype(E::IdOffset, "-1");
        driver.Focus(E::IdChannel);
        EXPECT_EQ(stand.store.GetCustomFields().Custom[0].Field, 0);
        // Field 1 from the file: no channel there gives -1.
        driver.ClickSpin(E::IdFieldSpin, true);
        EXPECT_EQ(static_cast<E&>(d).FieldNumber(), 1);
        // The first preset has a format but no channel: the format lands in the field's label, and
        // the missing channel is stored as -1.
        driver.ClickListItem(E::IdPresets, 0);
        const StatusCustomField f = stand.store.GetCustomFields().Custom[1];
        EXPECT_EQ(f.Field, 137);
        EXPECT_EQ(f.Channel, -1);
        EXPECT_EQ(f.Desc, "Depth");
        EXPECT_EQ(f.Label, "1|%");
        // A typed field number shows that entry and stores nothing into it.
        driver.Retype(E::IdField, "0");
        driver.Focus(E::IdEnable);
        EXPECT_EQ(static_cast<E&>(d).FieldNumber(), 0);
        EXPECT_EQ(d.GetDlgItemText(E::IdDescription), "Zero");
        // Field 1 still has the preset's description, so switching entries did not write field 0's
        // texts into it.
        EXPECT_EQ(stand.store.GetCustomFields().Custom[1].Desc, "Depth");
        // Field 0's description emptied.
        driver.Retype(E::IdDescription, "");
        // The emptied text is stored when the focus leaves, so this comes before the dialog is
        // closed.
        driver.Focus(E::IdChannel);
        driver.Click(IDOK);
    });
    DialogDriver(stand.page).Click(SetupStatus::IdEditFields);
    // The page has followed the editor: field 0 lost its description and its box, while field 1
    // gained both from the preset.
    EXPECT_FALSE(stand.page.GetDlgItem(SetupStatus::CustomIds[0]).IsWindowVisible());
    EXPECT_TRUE(stand.page.GetDlgItem(SetupStatus::CustomIds[1]).IsWindowVisible());
    EXPECT_EQ(stand.page.GetDlgItemText(SetupStatus::CustomIds[1]), "Depth");
}

} // namespace
} // namespace vantu::test
