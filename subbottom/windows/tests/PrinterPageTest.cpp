// "Printer": typed values clamp into their ranges, the model box prefers the
// exact name, a printer without a model stays off, and settings changed
// elsewhere come back at the next tick while the page shows.
#include "core/tests/TempSettingsProfile.h"
#include "core/windows/pages/tests/ShownAlone.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DialogDriver.h"
#include "subbottom/ThermalPrinterOutput.h"
#include "subbottom/windows/CfgPrinter.h"

#include <gtest/gtest.h>

#include <fstream>

namespace subbottom::test {
namespace {

using namespace platform::ui;
using vantu::test::ShownAlone;

// Puts a ThermalPrinterOutput on a capability file written by the test and lets a CfgPrinter page
// edit its settings. Data goes both ways: typing, clicking and choosing on the page change the
// stored settings, which Stored reads back, while SetSettings changes them behind the page's back
// and SheetTick brings them onto it. The model list comes from the section names in the capability
// file.
struct PrinterStand {
    // The profile is named after the running test, which keeps the tests' folders apart.
    explicit PrinterStand(const std::string& models)
        : profile("subbottom-printer-page-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the output below is given its path.
        std::ofstream((profile.Dir() / "PrintCap.ini").string()) << models;
        PrinterSources sources;
        sources.capabilityFile = (profile.Dir() / "PrintCap.ini").string();
        output = std::make_unique<ThermalPrinterOutput>(sources);
        output->LoadSettings();
    }
    PrintSettings Stored()
    {
        PrintSettings s;
        s.ChangeCount = -1;
        output->GetSettings(0, s);
        return s;
    }
    // Declared before the output so that it is built first and destroyed last; the output's file
    // lives in this folder.
    nerivade::test::TempSettingsProfile profile;
    std::unique_ptr<ThermalPrinterOutput> output;
};

TEST(PrinterPage, TypedValuesClampOrKeepTheStoredValue)
{
    struct Case {
        int id;
        const char* typed;
        const char* shown;
    } cases[] = {
        {CfgPrinter::IdDecimation, "-11", "-10"}, // copies are made for -2 .. -10
        {CfgPrinter::IdDecimation, "3000", "100"},
        {CfgPrinter::IdDecimation, "-3", "-3"},
        {CfgPrinter::IdStartDepth, "20000", "10000"},
        {CfgPrinter::IdEndDepth, "-5", "0"},
        {CfgPrinter::IdGain, "150", "100.00"},
        {CfgPrinter::IdGain, "-2.5", "-2.50"},
        {CfgPrinter::IdManualSpeed, "4.25", "4.25"},
        {CfgPrinter::IdManualSpeed, "fast", "4.25"},
        {CfgPrinter::IdDistance, "200000", "100000"},
        {CfgPrinter::IdFirstGrey, "300", "255"}, // hidden, still exchanged
    };
    PrinterStand stand("[Alpha]\n");
    CfgPrinter page(*stand.output);
    ShownAlone shown(page);
    DialogDriver driver(page);
    // The rows share one page and build on each other: "fast" shows 4.25 because the row before
    // stored it. The last good value of each field is what the stored settings are checked for
    // afterwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.id));
        driver.Retype(c.id, c.typed);
        // A typed value is stored when the edit loses the focus, so the focus must go to a
        // different control. The distance edit is the usual target and needs another one for its
        // own row.
        driver.Focus(CfgPrinter::IdDistance == c.id ? CfgPrinter::IdGain : CfgPrinter::IdDistance);
        EXPECT_EQ(page.GetDlgItemText(c.id), c.shown);
    }
    const PrintSettings s = stand.Stored();
    EXPECT_EQ(s.Decimation, -3);
    EXPECT_EQ(s.StartDepth[0], 10000);
    EXPECT_EQ(s.EndDepth[0], 0);
    EXPECT_FLOAT_EQ(s.Gain[0], -2.5f);
    EXPECT_FLOAT_EQ(s.ManualSpeed, 4.25f);
    EXPECT_EQ(s.PMin, 255);

    // The switches and boxes store at once.
    driver.Click(CfgPrinter::IdShowMarks);
    driver.ChooseComboItem(CfgPrinter::IdPort, 1);
    driver.ChooseComboItem(CfgPrinter::IdGridUnits, 2);
    // Compares the whole word, so the click must set this one bit and leave the others clear.
    EXPECT_EQ(stand.Stored().Flags, 0x100);
    // The port is stored one above its list position, item 1 as 2, whereas the grid units below
    // keep the position itself.
    EXPECT_EQ(stand.Stored().Port, 2);
    EXPECT_EQ(stand.Stored().GridSpacingUnits, 2);
}

TEST(PrinterPage, TheModelBoxPrefersTheExactNameAndAnEmptyModelKeepsThePrinterOff)
{
    // ABCD stands before ABC on purpose: a search by prefix alone would stop at item 0 for "ABC",
    // but the exact name at item 1 must win. "abcd" matches whatever its case, "ab" takes the
    // first name it begins, and "Zed" selects nothing.
    PrinterStand stand("[ABCD]\n[ABC]\n[Other]\n");
    struct Case {
        const char* stored;
        int selected;
    } cases[] = {{"ABC", 1}, {"abcd", 0}, {"ab", 0}, {"Oth", 2}, {"Zed", -1}};
    CfgPrinter page(*stand.output);
    ShownAlone shown(page);
    ComboBoxCtrl models = page.GetComboBox(CfgPrinter::IdModel);
    ASSERT_EQ(models.GetCount(), 3);
    for (const Case& c : cases) {
        PrintSettings s = stand.Stored();
        s.Printer = c.stored;
        stand.output->SetSettings(0, s);
        page.SheetTick();
        EXPECT_EQ(models.GetCurSel(), c.selected) << c.stored;
    }
    EXPECT_EQ(stand.Stored().Printer, "Zed") << "an unlisted name stays until another is chosen";

    // Without a model "Printer On" does not stick.
    PrintSettings s = stand.Stored();
    s.Printer.clear();
    stand.output->SetSettings(0, s);
    // Brings the empty model onto the page first, so that the click meets it there.
    page.SheetTick();
    DialogDriver driver(page);
    driver.Click(CfgPrinter::IdOn);
    EXPECT_EQ(stand.Stored().Enabled, 0);
    // The button must fall back too, or the page would show a printer that is on while the
    // settings say it is off.
    EXPECT_EQ(ButtonCtrl(&page, CfgPrinter::IdOn).GetCheck(), BST_UNCHECKED);
    // Choosing a model stores it; then the printer goes on.
    driver.ChooseComboItem(CfgPrinter::IdModel, 2);
    EXPECT_EQ(stand.Stored().Printer, "Other");
    driver.Click(CfgPrinter::IdOn);
    EXPECT_EQ(stand.Stored().Enabled, 1);
}

TEST(PrinterPage, TheProgressLineAndChangesMadeElsewhereShowAtTheTick)
{
    // The last two values are printed in reverse: 3 appears after Z and 4 after OF.
    EXPECT_EQ(CfgPrinter::StatusText({0, 0, 0, 600, 12, 3, 4}, 100), "Lines printed 12, Banner 100%, OF 4 Z 3");
    PrinterStand stand("[Alpha]\n");
    CfgPrinter page(*stand.output);
    ShownAlone shown(page);
    PrintSettings s = stand.Stored();
    s.Decimation = 5;
    stand.output->SetSettings(0, s);
    page.SheetTick();
    EXPECT_EQ(page.GetDlgItemText(CfgPrinter::IdDecimation), "5");
    EXPECT_EQ(page.GetDlgItemText(CfgPrinter::IdStatus), "Lines printed 0, Banner 0%, OF 0 Z 0");
    // A hidden page is left alone.
    shown.sheet.ShowWindow(SW_HIDE);
    s.Decimation = 7;
    stand.output->SetSettings(0, s);
    page.SheetTick();
    // The stored value is already 7, so the 5 still showing proves that the tick skipped the
    // reload.
    EXPECT_EQ(page.GetDlgItemText(CfgPrinter::IdDecimation), "5");
}

} // namespace
} // namespace subbottom::test
