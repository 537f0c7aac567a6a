/*
 * Drives the two parameter dialogs as a user would, by typing, clicking and choosing, and checks
 * both the stores and the controls. Each test makes its own stores and opens a dialog on them
 * through Open. A control's visible or enabled state may lag behind the store, so the tests call
 * RefreshIfChanged before checking such states after a change. Entries are made one after another
 * on one dialog, so a case can depend on the value the previous one left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "bathymetry/windows/BathymetricControlsDialog.h"
#include "bathymetry/windows/BathymetricProcessingAdvancedParameterConfigurationDialog.h"
#include "bathymetry/windows/tests/BathyWindowsTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"

namespace nerivade::test {
namespace {

namespace ui = platform::ui;
using Engineering = BathymetricProcessingAdvancedParameterConfigurationDialog;

// Owns a dialog that is created, shown, refreshed and settled. The stores passed in must outlive
// it, since the dialog works on them through the services.
template <class D>
struct Open {
    explicit Open(BathyStores& s, bool advanced = false)
    {
        // The engineering dialog takes the services alone, while the controls dialog also needs to
        // know whether it is the advanced one. The advanced argument has no effect for the former.
        if constexpr (std::is_same_v<D, Engineering>)
            dialog = std::make_unique<D>(s.services);
        else
            dialog = std::make_unique<D>(advanced, s.services);
        EXPECT_TRUE(dialog->Create());
        dialog->ShowWindow(ui::SW_SHOW);
        // Has to follow Create: the engineering dialog's refresh returns at once without a window,
        // and its combo boxes would stay empty.
        dialog->RefreshIfChanged();
        for (int i = 0; i < 5; ++i)
            ui::Application::PumpMessages();
    }
    D& operator*() { return *dialog; }
    D* operator->() { return dialog.get(); }
    ui::DialogDriver Drive() { return ui::DialogDriver(*dialog); }
    std::unique_ptr<D> dialog;
};

// Types an entry and presses Return.
void Enter(ui::DialogDriver drive, int id, const std::string& text)
{
    drive.Retype(id, text);
    drive.PressKey(id, ui::VK_RETURN);
}

TEST(BathyControlsDialog, BinCountEntries)
{
    // The field shows the bins of both sides and the store holds one side. So 5 is raised to 100
    // and stored as 50, the odd 201 becomes 202 and 101, and 1000 is cut to 800 and 400. The
    // unreadable entry comes last to show that the 400 before it survives.
    struct Case {
        const char* typed;
        int stored;
        const char* shown;
    } cases[] = {{"5", 50, "100"}, {"201", 101, "202"}, {"1000", 400, "800"}, {"abc", 400, "800"}};
    BathyStores s;
    Open<BathymetricControlsDialog> d(s);
    ASSERT_TRUE(d->GetDlgItem(1576).IsWindowEnabled());
    for (const Case& c : cases) {
        Enter(d.Drive(), 1576, c.typed);
        EXPECT_EQ(s.display.GetBinning().numberOfBins, c.stored) << c.typed;
        EXPECT_EQ(d->GetDlgItemText(1576), c.shown) << c.typed;
        EXPECT_EQ(d->GetDlgItemText(1578), c.shown) << c.typed;
    }
}

TEST(BathyControlsDialog, BinSizesAndSwath)
{
    BathyStores s;
    Open<BathymetricControlsDialog> d(s);
    EXPECT_EQ(d->GetDlgItemText(1584), "140.00");
    // 200 bins on each of two sides at 2 metres would span 800 metres. The swath is limited to 600
    // and the bin count stays at 200.
    Enter(d.Drive(), 1577, "2");
    EXPECT_EQ(d->GetDlgItemText(1584), "600.00");  // 800 clamped
    EXPECT_EQ(s.display.GetBinning().numberOfBins, 200);
    // Angle bins: 0.3 degrees over 200 gives 334 bins; the swath keeps.
    s.display.EditBinning([](BathyBinningParameters& b) { b.binningMethod = 2; });
    // The method was changed in the store behind the dialog's back, so the angle bin edit opens
    // only after a refresh.
    d->RefreshIfChanged();
    ASSERT_TRUE(d->GetDlgItem(1579).IsWindowEnabled());
    Enter(d.Drive(), 1579, "0.3");
    // The division does not come out even, so the count is rounded up: 334 per side, 668 shown.
    EXPECT_EQ(s.display.GetBinning().numberOfBins, 334);
    EXPECT_EQ(d->GetDlgItemText(1578), "668");
    EXPECT_FLOAT_EQ(s.display.GetBinning().SwathWidth, 600.0f);
}

TEST(BathyControlsDialog, RangeGatesBasicAndAdvanced)
{
    for (bool advanced : {false, true}) {
        BathyStores s;
        s.SetMaxSwath(150.0f);
        Open<BathymetricControlsDialog> d(s, advanced);
        Enter(d.Drive(), 1592, "100");
        // The basic dialog holds the first gate to half of the 150 metre maximum swath, 75; the
        // advanced one accepts the 100 as typed.
        EXPECT_FLOAT_EQ(s.display.GetBinning().AcrossTrackGate[0], advanced ? 100.0f : 75.0f);
        Enter(d.Drive(), 1593, "400");
        // The second gate's entry of 400 is cut to 300 in both dialogs.
        EXPECT_FLOAT_EQ(s.display.GetBinning().AcrossTrackGate[1], 300.0f);
        Enter(d.Drive(), 1460, "5");
        // An angle below the lower limit is raised to 15, and the field shows the raised value.
        EXPECT_FLOAT_EQ(s.display.GetBinning().AngleLimit[0], 15.0f);
        EXPECT_EQ(d->GetDlgItemText(1460), " 15.00");
    }
}

TEST(BathyControlsDialog, LimitsEntriesAndTheSwathResettingTheGates)
{
    BathyStores s;
    Open<BathymetricControlsDialog> d(s);
    const float depth = s.parameters.GetParameters().Block.MaxAltitude;
    Enter(d.Drive(), 1454, "abc");
    EXPECT_EQ(s.parameters.GetParameters().Block.MaxAltitude, depth);
    // The expected text is built from the stored depth, so the check does not depend on what the
    // default happens to be.
    char shown[16];
    std::snprintf(shown, sizeof shown, "%5.1f", depth);
    EXPECT_EQ(d->GetDlgItemText(1454), shown);
    Enter(d.Drive(), 1454, "900");
    EXPECT_FLOAT_EQ(s.parameters.GetParameters().Block.MaxAltitude, 500.0f);
    // The gate is moved to 20 first, so that the 100 found below can come only from the swath
    // entry: half of 200.
    Enter(d.Drive(), 1592, "20");
    Enter(d.Drive(), 1456, "200");
    EXPECT_FLOAT_EQ(s.parameters.GetParameters().MaxSwath, 200.0f);
    EXPECT_FLOAT_EQ(s.display.GetBinning().AcrossTrackGate[0], 100.0f);
    EXPECT_FLOAT_EQ(s.display.GetBinning().AngleLimit[1], 100.0f);
}

TEST(BathyControlsDialog, ExternalLimitsSonarOnAndRecording)
{
    BathyStores s;
    Open<BathymetricControlsDialog> d(s);
    d.Drive().Click(1265);
    EXPECT_EQ(s.parameters.GetParameters().ExternalLimits, 1);
    d->RefreshIfChanged();
    // With external limits on, these six controls are closed, while 1457 stays open.
    for (int id : {1455, 1454, 1456, 1586, 1587, 1589})
        EXPECT_FALSE(d->GetDlgItem(id).IsWindowEnabled()) << id;
    EXPECT_TRUE(d->GetDlgItem(1457).IsWindowEnabled());
    BathyParameters p = s.parameters.GetParameters();
    // Processing is switched off in the store, so the tick found on 1219 comes from the second
    // sonar being on, and the user cannot remove it.
    p.Block.Processing = 0;
    s.parameters.SetProcessingBlock(p.Block);
    s.sonar2 = true;
    d->RefreshIfChanged();
    EXPECT_EQ(d->IsDlgButtonChecked(1219), 1);
    EXPECT_FALSE(d->GetDlgItem(1219).IsWindowEnabled());
    s.recordState = 0;
    d->RefreshIfChanged();
    // A record state of 0 closes the binning controls, so the bins cannot be changed from here in
    // that state.
    for (int id : {1573, 1574, 1575, 1576, 1577, 1584})
        EXPECT_FALSE(d->GetDlgItem(id).IsWindowEnabled()) << id;
    // "No Binning" is offered after a right double click.
    s.recordState = 2;
    d->RefreshIfChanged();
    EXPECT_FALSE(d->GetDlgItem(1573).IsWindowVisible());
    d.Drive().DoubleClickBackground(true, 5, 5);
    EXPECT_TRUE(d->GetDlgItem(1573).IsWindowVisible());
    d.Drive().Click(1573);
    EXPECT_EQ(s.display.GetBinning().binningMethod, 0);
}

TEST(BathyControlsDialog, AngleBinningDropsTheOutlierSelection)
{
    // 0x7F has the outlier bit set, so choosing angle binning clears all five filter bits and
    // keeps 0x60, the all-filters and gated bits. 0x7E lacks the outlier bit and passes unchanged.
    for (auto [before, after] : {std::pair<std::uint8_t, std::uint8_t>{0x7F, 0x60}, {0x7E, 0x7E}}) {
        BathyStores s;
        Open<BathymetricControlsDialog> d(s, true);
        s.SetFilterFlags(before);
        d.Drive().Click(1575);
        EXPECT_EQ(s.FilterFlags(), after);
        EXPECT_EQ(s.display.GetBinning().binningMethod, 2);
    }
}

TEST(BathyControlsDialog, AdvancedFiltersAndToolTips)
{
    BathyStores s;
    Open<BathymetricControlsDialog> d(s, true);
    EXPECT_FALSE(d->GetDlgItem(1458).IsWindowEnabled());  // automatic thresholds by default
    d.Drive().Click(1590);
    EXPECT_EQ(s.parameters.GetParameters().Block.ProcessingFlags & 32, 0);
    // The click has changed the flag in the store; the refresh lets the dialog follow before the
    // threshold is typed.
    d->RefreshIfChanged();
    Enter(d.Drive(), 1458, "50");
    // The entry is scaled by 32 on its way to the store, so 50 is stored as 1600.
    EXPECT_EQ(s.parameters.GetParameters().Block.AmplitudeThreshold, 50 * 32);
    Enter(d.Drive(), 1459, "150");
    // The entry is a percentage and the store holds a fraction: 150 is limited to 100, which is
    // 1.0.
    EXPECT_FLOAT_EQ(s.parameters.GetParameters().Block.MinQualityFactor, 1.0f);
    d.Drive().DragSlider(1100, 12);
    EXPECT_EQ(s.parameters.GetParameters().Block.SNRThreshold, 12);
    EXPECT_EQ(d->GetDlgItemText(1490), "12");
    d.Drive().Click(1496);
    EXPECT_EQ(s.parameters.GetParameters().OutputFilters & 1, 1);
    // Id 1 has no tip in the advanced dialog and gives an empty text. The basic dialog below
    // reports the same id as missing, and it answers without its window having been created.
    EXPECT_EQ(d->OnToolTipText(1), "");
    EXPECT_EQ(d->OnToolTipText(1456), "Maximum swath in meters [0.0 - 700.0]");
    EXPECT_EQ(d->OnToolTipText(1611), "missing toolTip: 1611");
    BathymetricControlsDialog basic(false, s.services);
    EXPECT_EQ(basic.OnToolTipText(1), "missing toolTip: 1");
    EXPECT_EQ(basic.OnToolTipText(1492), "missing toolTip: 1492");
}

TEST(BathyEngineeringDialog, TvgEntries)
{
    // Covers both ends of each range: Max TVG stops at 1 and 255, TVG at 0 and 255. The final
    // "abc" expects the 0 that the -5 before it left in the store, so the order of these cases
    // matters.
    struct Case {
        int id;
        const char* typed;
        int stored;
    } cases[] = {{1475, "0", 1}, {1475, "300", 255}, {1475, "-5", 1}, {1474, "0", 0},
                 {1474, "300", 255}, {1474, "-5", 0}, {1474, "abc", 0}};
    BathyStores s;
    BathyParameters p = s.parameters.GetParameters();
    // Type 3 is the one that opens the TVG edit. It is stored before the dialog opens, so the
    // first refresh already enables 1474.
    p.TVGType = 3;
    s.parameters.SetParameters(p);
    Open<Engineering> d(s);
    ASSERT_TRUE(d->GetDlgItem(1474).IsWindowEnabled());
    for (const Case& c : cases) {
        Enter(d.Drive(), c.id, c.typed);
        const BathyParameters now = s.parameters.GetParameters();
        EXPECT_EQ(c.id == 1474 ? now.TVG : now.TVGMax, c.stored) << c.id << " " << c.typed;
    }
}

TEST(BathyEngineeringDialog, TvgSourceAndAutoDetect)
{
    BathyStores s;
    Open<Engineering> d(s);
    // Type 3 opens both edits, type 2 neither, and types 0 and 1 just the maximum. Row and stored
    // type are the same number in this list, so item serves for both.
    struct Case {
        int item;
        bool tvg, max;
    } cases[] = {{3, true, true}, {2, false, false}, {0, false, true}, {1, false, true}};
    for (const Case& c : cases) {
        d.Drive().ChooseComboItem(1461, c.item);
        d->RefreshIfChanged();
        EXPECT_EQ(s.parameters.GetParameters().TVGType, c.item);
        EXPECT_EQ(d->GetDlgItem(1474).IsWindowEnabled(), c.tvg) << c.item;
        EXPECT_EQ(d->GetDlgItem(1475).IsWindowEnabled(), c.max) << c.item;
    }
    d.Drive().ChooseComboItem(1460, 1);
    EXPECT_EQ(s.parameters.GetParameters().Block.AltitudeDataSource, 1);
    EXPECT_FALSE(d->GetDlgItem(1455).IsWindowVisible());
    d.Drive().Click(1488);  // auto detect off
    EXPECT_TRUE(s.parameters.GetParameters().Block.ProcessingFlags & 16);
    // The click sets the flag in the store; the manual altitude label and edit appear with the
    // refresh.
    d->RefreshIfChanged();
    EXPECT_TRUE(d->GetDlgItem(1455).IsWindowVisible());
    EXPECT_TRUE(d->GetDlgItem(1487).IsWindowVisible());
    d.Drive().Click(1488);
    d->RefreshIfChanged();
    EXPECT_FALSE(d->GetDlgItem(1455).IsWindowVisible());
}

// A folder chooser that answers as scripted and remembers where it started.
class ScriptedFolder : public ui::CommonDialogs {
public:
    // Left empty it plays a user who cancels.
    std::optional<std::string> answer;
    // Records the initial folder of the request, to show that browsing starts at the store's
    // current one.
    std::string started;
    std::optional<ui::FileDialogResult> ChooseFile(const ui::FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(const ui::FolderDialogRequest& r) override
    {
        started = r.initialFolder;
        return answer;
    }
    std::optional<ui::COLORREF> ChooseColor(ui::COLORREF, const ui::Window*) override { return std::nullopt; }
};

TEST(BathyEngineeringDialog, ArraySectionOverrideAndFolder)
{
    BathyStores s;
    Open<Engineering> d(s);
    EXPECT_FALSE(d->GetDlgItem(1492).IsWindowVisible());
    // A left double click shows the section still disabled, and the right one below enables it.
    // Each needs a refresh before the controls change.
    d.Drive().DoubleClickBackground(false, 5, 5);
    d->RefreshIfChanged();
    EXPECT_TRUE(d->GetDlgItem(1492).IsWindowVisible());
    EXPECT_FALSE(d->GetDlgItem(1492).IsWindowEnabled());
    d.Drive().DoubleClickBackground(true, 5, 5);
    d->RefreshIfChanged();
    ASSERT_TRUE(d->GetDlgItem(1492).IsWindowEnabled());
    // A folder without array information.
    s.parameters.SetArrayDir(s.folder.string());
    // The load fails in this folder, so the box unticks itself, the label explains and the
    // override flag stays 0.
    d.Drive().Click(1492);
    EXPECT_EQ(d->IsDlgButtonChecked(1492), 0);
    EXPECT_EQ(d->GetDlgItemText(1489), "Array Information Not Found");
    EXPECT_EQ(s.parameters.GetParameters().ArrayInfoOverride, 0);
    // Browse: the folder changes, the working folder does not.
    auto chooser = std::make_shared<ScriptedFolder>();
    // The choosers are shared by the whole program. The earlier ones are kept and put back after
    // the last browse, so later tests do not get the scripted answers.
    const auto before = ui::SetChoosers(chooser);
    const auto cwd = std::filesystem::current_path();
    d.Drive().Click(1044);  // cancelled
    EXPECT_EQ(chooser->started, s.folder.string());
    // The cancelled chooser must leave the folder as it was.
    EXPECT_EQ(s.parameters.GetArrayDir(), s.folder.string());
    chooser->answer = BATHYMETRY_TEST_DATA;
    d.Drive().Click(1044);
    ui::SetChoosers(before);
    EXPECT_EQ(std::filesystem::current_path(), cwd);
    EXPECT_EQ(s.parameters.GetArrayDir(), BATHYMETRY_TEST_DATA);
    // The same click now succeeds because the folder holds array files, and the earlier message is
    // gone from the label.
    d.Drive().Click(1492);
    EXPECT_EQ(d->IsDlgButtonChecked(1492), 1);
    EXPECT_EQ(d->GetDlgItemText(1489), "");
    EXPECT_EQ(s.parameters.GetParameters().ArrayInfoOverride, 1);
    // Hidden again: a later showing starts disabled.
    d.Drive().DoubleClickBackground(false, 5, 5);
    // Two left double clicks hide and show the section. Hiding dropped the enabled state, so the
    // box is disabled although it was enabled before.
    d.Drive().DoubleClickBackground(false, 5, 5);
    d->RefreshIfChanged();
    EXPECT_FALSE(d->GetDlgItem(1492).IsWindowEnabled());
}

} // namespace
} // namespace nerivade::test
