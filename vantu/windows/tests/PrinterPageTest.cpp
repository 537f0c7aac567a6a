// The "Printer" tab on a print manager of its own with a capability file
// of the test's making: clamps, the hexadecimal port, the model chosen by
// prefix, a stored model the file does not list, and the progress line.

#include "platform/ui/DialogDriver.h"
#include "vantu/windows/CfgPrinter.h"
#include "vantu/windows/tests/PageStandSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;
using P = CfgPrinter;

// The order of the members matters: the manager's initializer writes the file through its path,
// and the page uses the manager. Destruction runs the other way, so the page is taken down before
// its manager.
struct PrinterStand {
    explicit PrinterStand(const std::string& model)
        : file(fs::temp_directory_path() / ("vantu-printcap-" + std::to_string(::getpid()) + ".ini")),
          manager([this] {
              // Two sections begin with the same letters in different case, which gives the prefix
              // test two candidates. The file is closed at the end of the statement, before
              // LoadSettings below.
              std::ofstream(file) << "[Raytheon850]\nPixelsPerLine=1728\n[ThermalX]\n[thermal Pro]\n";
              PrintSources s;
              s.CapabilityFile = file.string();
              return s;
          }())
    {
        manager.LoadSettings();
        PrintSettings s;
        // Starts from the manager's current settings, so that only the model and the port differ
        // from them.
        manager.CopySettingsIfChanged(0, s);
        s.Printer = model;
        s.Port = 10;
        manager.SetSettings(0, s);
        page = std::make_unique<P>(manager);
        shown = std::make_unique<ShownAlone>(*page);
    }
    ~PrinterStand() { fs::remove(file); }
    PrintSettings Stored()
    {
        PrintSettings s;
        // A count of -1 does not match the manager's, so the settings are copied at each call and
        // not just after a change.
        s.ChangeCount = -1;
        manager.CopySettingsIfChanged(0, s);
        return s;
    }
    fs::path file;
    PrintManager manager;
    std::unique_ptr<P> page;
    std::unique_ptr<ShownAlone> shown;
};

TEST(PrinterPage, TypedValuesAreClampedAndThePortIsHexadecimal)
{
    PrinterStand stand("Raytheon850");
    DialogDriver driver(*stand.page);
    // The stand stores port 10, which the page shows as the hexadecimal digit a.
    EXPECT_EQ(stand.page->GetDlgItemText(P::IdPort), "a");
    // The rows run in order on one page, and the row with zz needs the 2b left by the row before
    // it. Typed 20000 is read as 0x20000, above the limit of 10000, and is shown as that limit in
    // hexadecimal, 2710.
    struct Row {
        int id;
        const char* typed;
        const char* shown;
    } rows[] = {
        {P::IdPort, "1f", "1f"}, {P::IdPort, "20000", "2710"}, {P::IdPort, "2bzz", "2b"}, {P::IdPort, "zz", "2b"}, {P::IdDecimation, "200", "100"},
        {P::IdDecimation, "-20", "-10"}, {P::IdLastGrey, "300", "255"}, {P::Strips[0].percent, "150", "100"},
        {P::Strips[1].gain, "-120.5", "-100.00"}, {P::Strips[2].depth, "20000", "10000"},
    };
    for (const Row& row : rows) {
        driver.Retype(row.id, row.typed);
        // The typed text is taken over when the field loses the focus, so the focus is moved to
        // another control before the result is read.
        driver.Focus(P::IdStatus);
        EXPECT_EQ(stand.page->GetDlgItemText(row.id), row.shown) << row.typed;
    }
    const PrintSettings s = stand.Stored();
    EXPECT_EQ(s.Port, 0x2b); // junk after the digits is ignored, junk alone keeps the value
    EXPECT_EQ(s.Decimation, -10);
    EXPECT_EQ(s.PMax, 255);
    EXPECT_EQ(s.Strip[0].Percent, 100);
    EXPECT_FLOAT_EQ(s.Strip[1].Gain, -100.0f);
    EXPECT_FLOAT_EQ(s.Strip[2].Depth, 10000.0f);
    driver.Retype(P::IdPort, "1f");
    driver.Focus(P::IdStatus);
    // 1f is 31 in the store, so the number itself is read as hexadecimal and not just shown that
    // way.
    EXPECT_EQ(stand.Stored().Port, 31);
}

TEST(PrinterPage, TheModelIsChosenByPrefixAndAnUnlistedOneIsKept)
{
    {
        PrinterStand stand("THERMAL");
        const ComboBoxCtrl combo = stand.page->GetComboBox(P::IdModel);
        ASSERT_EQ(combo.GetCount(), 3);
        ASSERT_GE(combo.GetCurSel(), 0);
        // Case is ignored and the first match in file order wins: THERMAL also fits "thermal Pro",
        // which comes later.
        EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "ThermalX");
        // Any store takes the entry's whole name.
        DialogDriver(*stand.page).Click(P::IdOn);
        EXPECT_EQ(stand.Stored().Printer, "ThermalX");
        DialogDriver(*stand.page).ChooseComboItem(P::IdModel, 2);
        EXPECT_EQ(stand.Stored().Printer, "thermal Pro");
    }
    // The first stand is gone by now. Both use the same file name, so its destructor would
    // otherwise delete the file this one has written.
    PrinterStand stand("Gone Model");
    EXPECT_EQ(stand.page->GetComboBox(P::IdModel).GetCurSel(), -1);
    DialogDriver(*stand.page).Click(P::IdOn);
    EXPECT_EQ(stand.Stored().Enabled, 1);
    // With no entry selected, a store leaves the model's name as it was and does not write an
    // empty one.
    EXPECT_EQ(stand.Stored().Printer, "Gone Model");
}

TEST(PrinterPage, WithoutACapabilityFileTheListIsEmptyAndTheModelKept)
{
    PrintSources sources;
    sources.CapabilityFile = (fs::temp_directory_path() / "vantu-no-printcap.ini").string();
    PrintManager manager(sources);
    manager.LoadSettings();
    PrintSettings s;
    manager.CopySettingsIfChanged(0, s);
    s.Printer = "Raytheon850";
    manager.SetSettings(0, s);
    P page(manager);
    ShownAlone shown(page);
    // An empty list has nothing to select, so the click below stores the switch while the model
    // comes from the old settings.
    EXPECT_EQ(page.GetComboBox(P::IdModel).GetCount(), 0);
    DialogDriver(page).Click(P::IdReflection);
    PrintSettings stored;
    stored.ChangeCount = -1;
    manager.CopySettingsIfChanged(0, stored);
    EXPECT_EQ(stored.Flags & 1, 1);
    EXPECT_EQ(stored.Printer, "Raytheon850");
}

TEST(PrinterPage, TheBannerFigureNeverExceedsAHundredPercent)
{
    // The fourth number is the banner's progress, and 500 of it make 100 %: 250 gives 50 %, 5000
    // would give 1000 % and is held at 100, and -3 is raised to 0.
    EXPECT_EQ(P::StatusText({0, 0, 0, 250, 5, 1, 2}), "Lines printed 5, Banner 50%, OF 1 Z 2");
    EXPECT_EQ(P::StatusText({0, 0, 0, 5000, 7, 0, 0}), "Lines printed 7, Banner 100%, OF 0 Z 0");
    EXPECT_EQ(P::StatusText({0, 0, 0, -3, 0, 0, 0}), "Lines printed 0, Banner 0%, OF 0 Z 0");
    PrinterStand stand("Raytheon850");
    // The progress line is filled by the tick; nothing has been printed, so its figures are all 0.
    stand.page->SheetTick();
    EXPECT_EQ(stand.page->GetDlgItemText(P::IdStatus), "Lines printed 0, Banner 0%, OF 0 Z 0");
}

} // namespace
} // namespace vantu::test
