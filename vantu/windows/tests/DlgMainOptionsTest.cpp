// The Options dialog driven as the operator would: what OK stores, what it
// refuses, the restart box, and Cancel.
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/GeneralSettings.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/DlgMainOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vantu::test {
namespace {

using platform::ui::Dialog;
using platform::ui::DialogDriver;
using D = DlgMainOptions;

// Fixture for the options tests: the dialog edits these objects through pointers, so a test reads
// what was stored from the rig once Run returns. Member order matters, because sonar is built from
// links and the address of config, which therefore have to be declared first.
struct OptionsRig {
    TempProfile profile;
    NetworkLinks links;
    OverallConfig config;
    SonarIF sonar{links, &config};
    GeneralSettings general;

    OptionsRig()
    {
        sonar.LoadSettings(0);
        // Coming after the load, this fixes the count at 2, the value the tests expect to survive
        // a refused entry or a Cancel.
        sonar.SetNumSonars(2);
        // Three splits and no strip chart mean three waterfalls.
        config.NumSplits[0] = 3;
        config.HasPlot[0] = 0;
        config.SonarName = {"Side Scan", "Sub Bottom", "", ""};
        GeneralSettingsFields g = general.Get();
        // Each bit selects one list row: 0x5 is bits 0 and 2, so rows 0 and 2 start selected.
        g.SummedChannel0 = 0x5;
        // Bit 31 is the last of the 32 rows. The cast is needed because the field is a signed
        // 32-bit value.
        g.SummedChannel1 = static_cast<std::int32_t>(0x80000000u);
        general.Set(g);
    }

    // Runs the dialog modally with the script as the operator.
    int Run(const std::function<void(Dialog&, DialogDriver&)>& script)
    {
        D dialog({&sonar, &config, &general});
        // The hook runs the script from inside DoModal, so the script has to click OK or Cancel
        // itself. Both lambdas capture by reference, which holds because the hook is replaced
        // before Run returns.
        auto previous = Dialog::SetModalHook([&](Dialog& d) {
            DialogDriver driver(d);
            script(d, driver);
        });
        const int result = dialog.DoModal();
        // The hook is shared by all dialogs, so the earlier one is put back before the captured
        // script goes out of scope.
        Dialog::SetModalHook(previous);
        return result;
    }
};

TEST(VantuOptionsDialog, ShowsTheLayoutAndSettings)
{
    OptionsRig r;
    SubsystemSettings s = r.sonar.GetSettings(1);
    s.SubSystem = 20;
    // Only row 1 loses the flag, so the checks below see one ticked and one clear box.
    s.Flags &= ~SubsystemSettings::FlagControlled;
    r.sonar.SetSettings(s, 1);
    // The strip chart counts as a split: 4 splits with HasPlot set appear as 3 waterfalls.
    r.config.NumSplits[0] = 4;
    r.config.HasPlot[0] = 1;
    r.Run([&](Dialog& d, DialogDriver& driver) {
        EXPECT_EQ(d.GetDlgItemText(D::IDC_NAME[0]), "Side Scan");
        EXPECT_EQ(d.GetDlgItemText(D::IDC_SUBSYSTEM[1]), "20");
        EXPECT_EQ(d.IsDlgButtonChecked(D::IDC_ENABLE_CONTROL[0]), platform::ui::BST_CHECKED);
        EXPECT_EQ(d.IsDlgButtonChecked(D::IDC_ENABLE_CONTROL[1]), platform::ui::BST_UNCHECKED);
        EXPECT_EQ(d.GetDlgItemText(D::IDC_NUM_SONARS), "2");
        EXPECT_EQ(d.GetDlgItemText(D::IDC_NUM_WATERFALLS), "3");
        EXPECT_EQ(d.IsDlgButtonChecked(D::IDC_STRIP_CHART), platform::ui::BST_CHECKED);
        auto sum0 = d.GetListBox(D::IDC_SUM0);
        ASSERT_EQ(sum0.GetCount(), 32);
        EXPECT_EQ(sum0.GetText(7), "Chan07");
        EXPECT_EQ(sum0.GetSelItems(), (std::vector<int>{0, 2}));
        EXPECT_EQ(d.GetListBox(D::IDC_SUM1).GetSelItems(), (std::vector<int>{31}));
        driver.Click(platform::ui::IDCANCEL);
    });
}

TEST(VantuOptionsDialog, OkStoresWhatReadsAndIsInRangeThenAsksForARestart)
{
    OptionsRig r;
    const SubsystemSettings before1 = r.sonar.GetSettings(1);
    const SubsystemSettings before2 = r.sonar.GetSettings(2);
    const SubsystemSettings before3 = r.sonar.GetSettings(3);
    const int changesBefore = r.sonar.GetSettingsChangeCount();
    // Has to exist before the dialog runs, since OK raises the restart box inside Run.
    platform::process::MessageBoxRecorder boxes;
    const int result = r.Run([&](Dialog& d, DialogDriver& driver) {
        // The four rows probe the limits: 129 is refused, 128 is the highest value stored, -1 is
        // refused and an empty edit leaves the row unchanged.
        driver.Retype(D::IDC_SUBSYSTEM[0], "129");
        driver.Retype(D::IDC_SUBSYSTEM[1], "128");
        driver.Retype(D::IDC_SUBSYSTEM[2], "-1");
        driver.Retype(D::IDC_SUBSYSTEM[3], "");
        // Leading digits are enough, so "12abc" stores 12, while 33 in the next row is out of
        // range and keeps the old offset.
        driver.Retype(D::IDC_CHANNEL_OFFSET[0], "12abc");
        driver.Retype(D::IDC_CHANNEL_OFFSET[1], "33");
        driver.Retype(D::IDC_TRANSMIT[0], "16");
        driver.Retype(D::IDC_TRANSMIT[1], "17");
        driver.Retype(D::IDC_RECEIVE[0], "letters");
        // Too large for an integer, so the old channel count has to remain.
        driver.Retype(D::IDC_RECEIVE[1], "99999999999999999999");
        driver.Retype(D::IDC_NUM_SONARS, "5");
        driver.Retype(D::IDC_NAME[0], std::string(60, 'n'));
        // Two limits apply in turn: the edit cuts 120 characters to 100, and storing cuts those to
        // 40.
        driver.Retype(D::IDC_NAME[1], std::string(120, 'm'));
        EXPECT_EQ(d.GetDlgItemText(D::IDC_NAME[1]).size(), 100u) << "the edit takes 100 characters";
        driver.Retype(D::IDC_NUM_WATERFALLS, "10");
        driver.Click(D::IDC_STRIP_CHART);
        driver.Click(D::IDC_ENABLE_CONTROL[0]);
        driver.Click(D::IDC_BOTTLE_STORAGE);
        // Clicking toggles a row: 0x5 loses bit 2 and gains bit 3, giving 0x9. In the second list
        // bit 30 joins bit 31, giving 0xC0000000.
        driver.ClickListItem(D::IDC_SUM0, 2);  // off
        driver.ClickListItem(D::IDC_SUM0, 3);  // on
        driver.ClickListItem(D::IDC_SUM1, 30); // on
        driver.Click(platform::ui::IDOK);
    });
    EXPECT_EQ(result, platform::ui::IDOK);
    EXPECT_EQ(r.sonar.GetSettings(0).SubSystem, 0);
    EXPECT_EQ(r.sonar.GetSettings(1).SubSystem, 128);
    EXPECT_EQ(r.sonar.GetSettings(2).SubSystem, before2.SubSystem);
    EXPECT_EQ(r.sonar.GetSettings(3), before3);
    EXPECT_EQ(r.sonar.GetSettings(0).SubsystemChannelOffset, 12);
    EXPECT_EQ(r.sonar.GetSettings(1).SubsystemChannelOffset, before1.SubsystemChannelOffset);
    EXPECT_EQ(r.sonar.GetSettings(0).Transducers, 16);
    EXPECT_EQ(r.sonar.GetSettings(1).Transducers, before1.Transducers);
    EXPECT_EQ(r.sonar.GetSettings(1).InputChannels, before1.InputChannels);
    EXPECT_EQ(r.sonar.GetSettings(0).Flags & SubsystemSettings::FlagControlled, 0);
    EXPECT_GT(r.sonar.GetSettingsChangeCount(), changesBefore);
    EXPECT_EQ(r.sonar.GetNumSonars(), 2);
    EXPECT_EQ(r.config.SonarName[0], std::string(40, 'n'));
    EXPECT_EQ(r.config.SonarName[1], std::string(40, 'm'));
    EXPECT_EQ(r.config.NumSplits[0], 11) << "ten waterfalls and the strip chart";
    EXPECT_EQ(r.config.HasPlot[0], 1);
    EXPECT_EQ(r.sonar.GetSonarStorageSettings().Flags & 2, 2);
    EXPECT_EQ(r.general.Get().SummedChannel0, 0x9);
    EXPECT_EQ(static_cast<std::uint32_t>(r.general.Get().SummedChannel1), 0xC0000000u);
    // Exactly one box: the refused entries above are dropped without a message of their own.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, D::RestartText);
    EXPECT_EQ(boxes.Boxes()[0].caption, D::RestartTitle);
}

TEST(VantuOptionsDialog, WaterfallCountsAreLimitedAndAtLeastOne)
{
    // The upper limit of 10 applies before the strip chart is added, the lower limit of 1 after
    // it: "10" with the chart gives 11, but "-3" with it gives -3 + 1 = -2, raised to 1. Text that
    // does not read keeps the rig's 3 splits, even when the chart is switched on.
    const struct {
        const char* text;
        bool strip;
        int splits;
    } cases[] = {{"0", false, 1}, {"10", true, 11}, {"25", false, 10}, {"-3", false, 1}, {"-3", true, 1},
                 {"4", true, 5},  {"abc", false, 3}, {"", true, 3}};
    for (const auto& c : cases) {
        // A fresh rig per case, since the unreadable entries rely on the starting count of 3.
        OptionsRig r;
        platform::process::MessageBoxRecorder boxes;
        r.Run([&](Dialog&, DialogDriver& driver) {
            driver.Retype(D::IDC_NUM_WATERFALLS, c.text);
            if (c.strip)
                driver.Click(D::IDC_STRIP_CHART);
            driver.Click(platform::ui::IDOK);
        });
        EXPECT_EQ(r.config.NumSplits[0], c.splits) << c.text << (c.strip ? " with the strip chart" : "");
        // HasPlot follows the check box even where the count was unreadable and stayed at 3.
        EXPECT_EQ(r.config.HasPlot[0], c.strip ? 1 : 0);
    }
}

TEST(VantuOptionsDialog, CancelStoresNothing)
{
    OptionsRig r;
    const int changes = r.sonar.GetSettingsChangeCount();
    const auto names = r.config.SonarName;
    const GeneralSettingsFields general = r.general.Get();
    platform::process::MessageBoxRecorder boxes;
    const int result = r.Run([&](Dialog&, DialogDriver& driver) {
        // 77 here and 6 waterfalls below are values OK would accept, so only Cancel can explain
        // that nothing changes.
        driver.Retype(D::IDC_SUBSYSTEM[0], "77");
        driver.Retype(D::IDC_NAME[0], "Changed");
        driver.Retype(D::IDC_NUM_SONARS, "4");
        driver.Retype(D::IDC_NUM_WATERFALLS, "6");
        driver.Click(D::IDC_BOTTLE_STORAGE);
        driver.ClickListItem(D::IDC_SUM0, 9);
        driver.Click(platform::ui::IDCANCEL);
    });
    EXPECT_EQ(result, platform::ui::IDCANCEL);
    EXPECT_EQ(r.sonar.GetSettingsChangeCount(), changes);
    EXPECT_EQ(r.sonar.GetNumSonars(), 2);
    EXPECT_EQ(r.config.SonarName, names);
    EXPECT_EQ(r.config.NumSplits[0], 3);
    EXPECT_EQ(r.general.Get().SummedChannel0, general.SummedChannel0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(VantuOptionsDialog, GalleryScreenshot)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    OptionsRig r;
    r.Run([&](Dialog& d, DialogDriver& driver) {
        // Taken before the Cancel click, while the dialog is still open.
        EXPECT_TRUE(driver.SaveScreenshot((folder / "vantu-options.png").string()));
        (void)d;
        driver.Click(platform::ui::IDCANCEL);
    });
}

} // namespace
} // namespace vantu::test
