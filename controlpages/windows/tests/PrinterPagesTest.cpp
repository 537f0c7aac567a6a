// The "Printer" pages driven by control id: printing switched on the print
// manager and on the printed display channel, the gain with its limits, the
// channel choice moving the printing, and PrinterOnFlagClear.

#include <gtest/gtest.h>

#include <string>

#include "controlpages/windows/PrinterPages.h"
#include "controlpages/windows/tests/StripPagesTestSupport.h"
#include "recording/PrintManager.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using Record = DisplayProcessingParameters;

// Adds a print manager to the page rig. The frequency is set in the constructor, before Show
// builds the page, because the page may act on it at once, as the type 48 test shows.
struct PrinterRig : PageRig {
    explicit PrinterRig(int type, std::int32_t frequency = 20) : PageRig(type) { print.Parameters().Frequency = frequency; }
    // Without withPrint the page gets a null manager. The rig's own manager still exists then, so
    // a test can check that it was left alone.
    PrinterPage& Show(PrinterKind kind, bool withPrint = true)
    {
        return PageRig::Show<PrinterPage>(kind, data.get(), withPrint ? &print : nullptr);
    }
    // Returns a snapshot, so it has to be called again after each action to see the new state.
    PrinterParameters Print() { return print.GetParameters(); }
    PrintManager print;
};

TEST(PrinterPage, GainTypedAndSpunWithinItsLimits)
{
    struct Case {
        bool spin;
        bool up;
        const char* text;
        float before;
        float stored;
        int marks;
        const char* shown;
    };
    // The gain is held to -9.9..9.9, so 12 is stored as 9.9. The stored value keeps its digits
    // while the field shows one decimal: -3.25 stays -3.25 but reads -3.2. Text that is no number,
    // "nan" included, restores the old value and marks no change. A spin at a limit leaves the
    // value alone yet still counts as one change.
    const Case cases[] = {
        {false, false, "12", 0.0f, 9.9f, 1, "9.9"},
        {false, false, "-3.25", 0.0f, -3.25f, 1, "-3.2"},
        {false, false, "-12", 0.0f, -9.9f, 1, "-9.9"},
        {false, false, "abc", 1.5f, 1.5f, 0, "1.5"},
        {false, false, "nan", 1.5f, 1.5f, 0, "1.5"},
        {true, true, "", 9.8f, 9.9f, 1, "9.9"},
        {true, true, "", 9.9f, 9.9f, 1, "9.9"},
        {true, false, "", -9.9f, -9.9f, 1, "-9.9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PrinterRig r(1);
        // Written straight into the parameters, which does not count as a change; otherwise the
        // rows expecting 0 marks could not hold.
        r.print.Parameters().Gain = c.before;
        auto& page = r.Show(PrinterKind::MP);
        if (c.spin)
            DialogDriver(page).ClickSpin(1008, c.up);
        else
            Enter(page, 1007, c.text);
        EXPECT_FLOAT_EQ(r.Print().Gain, c.stored);
        EXPECT_EQ(r.Print().parameterChanges, c.marks);
        EXPECT_EQ(page.GetDlgItemText(1007), c.shown);
        EXPECT_TRUE(r.rig.boxes.Boxes().empty());
    }
}

TEST(PrinterPage, PrinterOnSwitchesThePrintManagerAndThePrintedChannel)
{
    struct Case {
        PrinterKind kind;
        int type;
        std::int32_t frequency;
        bool withPrint;
        int channel;  // -1: no channel changes
    };
    // The kind, type and frequency together pick the printed channel. MP prints channel 2 with or
    // without a manager. SS maps frequency 20 to channel 2 and 21 to channel 3, and without a
    // manager changes nothing. GEO on type 48 takes frequency 1 as channel 1; the other GEO rows
    // print channel 0.
    const Case cases[] = {
        {PrinterKind::MP, 1, 20, true, 2},   {PrinterKind::MP, 1, 20, false, 2}, {PrinterKind::SS, 4, 20, true, 2},
        {PrinterKind::SS, 4, 21, true, 3},   {PrinterKind::SS, 4, 20, false, -1}, {PrinterKind::GEO, 48, 1, true, 1},
        {PrinterKind::GEO, 48, 21, true, 0}, {PrinterKind::GEO, 17, 21, true, 0}, {PrinterKind::GEO, 5, 20, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.frequency));
        PrinterRig r(c.type, c.frequency);
        auto& page = r.Show(c.kind, c.withPrint);
        DialogDriver(page).Click(1106);
        // All four channels are checked, so that switching on a second one by mistake is caught
        // too.
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(r.Channel(channel).PrinterOn, channel == c.channel ? 1 : 0) << channel;
        // The manager changes only when the page was given one. In the MP row without it, channel
        // 2 goes on while the manager stays off with no output change.
        const bool printSet = c.withPrint && c.channel >= 0;
        EXPECT_EQ(r.Print().PrinterOn, printSet ? 1 : 0);
        EXPECT_EQ(r.Print().outputChanges, printSet ? 1 : 0);
        if (c.channel >= 0) {
            // A second click must undo the first on the channel, also where there is no manager.
            DialogDriver(page).Click(1106);
            EXPECT_EQ(r.Channel(c.channel).PrinterOn, 0);
        }
    }
}

TEST(PrinterPage, ChoosingTheFrequencyMovesThePrinting)
{
    PrinterRig r(4, 20);
    auto& page = r.Show(PrinterKind::SS);
    page.RefreshIfChanged();  // fills the list
    auto list = page.GetComboBox(1097);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetLBText(list.GetCurSel()), "  Low");
    // Printing off: only the frequency changes.
    DialogDriver(page).ChooseComboItem(1097, 0);
    EXPECT_EQ(r.Print().Frequency, 21);
    EXPECT_EQ(r.Channel(2).PrinterOn + r.Channel(3).PrinterOn, 0);
    DialogDriver(page).ChooseComboItem(1097, 1);
    EXPECT_EQ(r.Print().Frequency, 20);
    // Printing on at the low frequency moves to channel 3 with " High".
    DialogDriver(page).Click(1106);
    EXPECT_EQ(r.Channel(2).PrinterOn, 1);
    // The old channel must be cleared as the new one is set, or two channels would be marked as
    // printed at once.
    DialogDriver(page).ChooseComboItem(1097, 0);
    EXPECT_EQ(r.Print().Frequency, 21);
    EXPECT_EQ(r.Channel(2).PrinterOn, 0);
    EXPECT_EQ(r.Channel(3).PrinterOn, 1);
    // PrinterOnFlagClear clears the printed channel; the box follows at the refresh.
    page.PrinterOnFlagClear();
    EXPECT_EQ(r.Channel(3).PrinterOn, 0);
    page.RefreshIfChanged();
    EXPECT_EQ(page.IsDlgButtonChecked(1106), 0);
    // A frequency changed elsewhere selects its item.
    r.print.Parameters().Frequency = 20;
    page.RefreshIfChanged();
    EXPECT_EQ(list.GetLBText(list.GetCurSel()), "  Low");
}

TEST(PrinterPage, SubBottomChannelListOnTheDualChannelTypesOnly)
{
    {
        PrinterRig r(48, 21);
        auto& page = r.Show(PrinterKind::GEO);
        // The sheet is shown first because a control counts as visible only when its parents are
        // visible too.
        r.sheet.ShowWindow(platform::ui::SW_SHOW);
        EXPECT_TRUE(page.GetDlgItem(1668).IsWindowVisible());
        EXPECT_TRUE(page.GetDlgItem(1667).IsWindowVisible());
        auto list = page.GetComboBox(1668);
        EXPECT_EQ(list.GetLBText(list.GetCurSel()), " Primary");
        // The list offers 0 and 1 on this type, so building the page replaced the 21 it was given
        // by 0, the primary channel, and marked that as one change.
        EXPECT_EQ(r.Print().Frequency, 0);
        EXPECT_EQ(r.Print().parameterChanges, 1);
        // Printing on the primary channel moves to the alternate one when the list loses the focus.
        DialogDriver(page).Click(1106);
        EXPECT_EQ(r.Channel(0).PrinterOn, 1);
        DialogDriver(page).ChooseComboItem(1668, 0);
        // Choosing the item alone is not the end of the entry; moving the focus to the gain field
        // makes the page apply it.
        DialogDriver(page).Focus(1007);
        EXPECT_EQ(r.Print().Frequency, 1);
        EXPECT_EQ(r.Channel(0).PrinterOn, 0);
        EXPECT_EQ(r.Channel(1).PrinterOn, 1);
        // Switching the sonar on clears it; the box shows it within one refresh.
        page.PrinterOnFlagClear();
        EXPECT_EQ(r.Channel(1).PrinterOn, 0);
        page.RefreshIfChanged();
        EXPECT_EQ(page.IsDlgButtonChecked(1106), 0);
    }
    {
        PrinterRig r(17, 21);
        auto& page = r.Show(PrinterKind::GEO);
        r.sheet.ShowWindow(platform::ui::SW_SHOW);
        EXPECT_TRUE(page.GetDlgItem(1106).IsWindowVisible());
        EXPECT_FALSE(page.GetDlgItem(1668).IsWindowVisible());
        // Without the channel list the frequency passes through untouched, unlike on type 48
        // above.
        EXPECT_EQ(r.Print().Frequency, 21);
        DialogDriver(page).Click(1106);
        page.PrinterOnFlagClear();
        EXPECT_EQ(r.Channel(0).PrinterOn, 0);
    }
}

TEST(PrinterPage, ValuesChangedElsewhereShowAtTheRefresh)
{
    PrinterRig r(1);
    auto& page = r.Show(PrinterKind::MP);
    // Only the display channel is switched on, not the print manager, so the box checked below
    // shows that it follows the channel record.
    r.Change(2, [](Record& p) { p.PrinterOn = 1; });
    r.print.Parameters().Gain = -2.5f;
    page.RefreshIfChanged();
    EXPECT_EQ(page.IsDlgButtonChecked(1106), 1);
    EXPECT_EQ(page.GetDlgItemText(1007), "-2.5");
}

TEST(StripWindow, SwitchingTheSubBottomSonarOnClearsThePrintedChannel)
{
    StripWindow w(17);
    // All three sonars start off, so that the click below is a switch from off to on.
    for (int slot = 0; slot < 3; ++slot)
        w.rig.Change(slot, [](SubsystemSettings& s) { s.SonarOn = 0; });
    DisplayControlPage* transmit = w.window.Page(10);
    ASSERT_NE(transmit, nullptr);
    ASSERT_NE(w.window.Page(40), nullptr);
    DisplayProcessingParameters& p = w.host.store.LockChannelParameters(0);
    p.PrinterOn = 1;
    // Unlocked before the click, because its handler has to change the same channel's parameters.
    w.host.store.UnlockChannelParameters(0);
    DialogDriver(*transmit).Click(255);
    EXPECT_EQ(w.host.store.GetChannelParameters(0).PrinterOn, 0);
}

TEST(StripGallery, PrinterPages)
{
    const std::filesystem::path shots(CONTROLPAGES_SCREENSHOT_DIR);
    std::filesystem::create_directories(shots);
    struct Shot {
        PrinterKind kind;
        int type;
        std::int32_t frequency;
        const char* name;
    };
    for (const Shot s : {Shot{PrinterKind::MP, 1, 20, "proppagePrintControlMP"},
                         Shot{PrinterKind::SS, 4, 21, "proppagePrintControlSS"},
                         Shot{PrinterKind::GEO, 48, 1, "proppagePrintControlGEO"}}) {
        PrinterRig r(s.type, s.frequency);
        r.print.Parameters().Gain = 2.5f;
        // GEO on type 48 prints channel 1 at frequency 1, so its switch is set there rather than
        // on channel 2.
        r.Change(s.type == 48 ? 1 : 2, [](Record& p) { p.PrinterOn = 1; });
        r.Show(s.kind);
        SavePageShot(*r.page, shots, s.name);
    }
}

}  // namespace
}  // namespace nerivade::test
