/*
 * Checks how settings are loaded, bounded, saved and run in sequence. The configuration tests
 * write text into a temporary profile, let OverallConfig load it, and compare its fields or the
 * profile text it saves back. Displays and the main window are replaced by small fakes that count
 * or log calls, so the order of calls can be compared as well as the result. The module tests put
 * logging actions into the load, save and start sequences and compare the whole log with a fixed
 * list. Loading or starting has to come before saving, since a configuration that has read nothing
 * writes nothing.
 */
#include "core/SettingsSection.h"
#include "vantu/ApplicationModules.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace vantu::test {
namespace {

using Sequence = nerivade::ApplicationModules::Sequence;

// One profile text with the layout expected from it. A plot takes one pane of its window without
// adding a display: 4 panes with a plot give 3 displays, and 4 plain panes plus 6 with a plot give
// 4 + 5 = 9.
struct LayoutCase {
    const char* name;
    // Goes straight in front of further keys, so a text that isn't empty must end with a newline.
    const char* keys;
    std::vector<int> splits; // windows 0 … n-1; the rest stay 0
    int windows;
    int displays;
    // Rows that leave this out run with the default variant; the sub-bottom row sets its own.
    OverallConfig::Variant variant{};
};

TEST(VantuOverallConfig, LayoutLimits)
{
    OverallConfig::Variant subBottom;
    subBottom.displaySlots = 8;
    subBottom.sonarNames = false;
    subBottom.promptForFile = false;
    // Panes are handed out window by window from a common stock of ten, or eight for the
    // sub-bottom variant. With 4 taken by window 0, a request for 8 in window 1 gets 6. A window
    // left with no panes isn't counted in the number of windows, and the negative count also keeps
    // window 2 from getting its 4.
    const LayoutCase cases[] = {
        {"defaults: four panes, the last a plot", "", {4, 0}, 1, 3},
        {"twelve panes are limited to ten, the next window to none", "NumSplits0=12\nHasPlot0=0\nNumSplits1=3\n",
         {10, 0}, 1, 10},
        {"three panes with a plot add two displays", "NumSplits0=3\nHasPlot0=1\n", {3}, 1, 2},
        {"a negative count ends the layout", "NumSplits0=2\nHasPlot0=0\nNumSplits1=-3\nNumSplits2=4\n", {2, 0, 0}, 1,
         2},
        {"the second window takes what is left", "NumSplits0=4\nHasPlot0=0\nNumSplits1=8\nHasPlot1=1\n", {4, 6}, 2, 9},
        {"the sub-bottom program has eight slots", "NumSplits0=12\nHasPlot0=0\n", {8, 0}, 1, 8, subBottom},
    };
    for (const LayoutCase& c : cases) {
        TempProfile profile;
        // The added keys are the same for all rows and deliberately include values that loading
        // must change: an enabled Plinx display and a name of 100 characters.
        profile.Write(std::string("[OverallConfig]\n") + c.keys + "PlinxDisplayEnable=1\nPromptForDefaultsFile=1\n"
                      + "SonarName1=" + std::string(100, 'x') + "\nPixelsRows3=120\n");
        OverallConfig config(c.variant);
        config.Load();
        for (std::size_t k = 0; k < c.splits.size(); ++k)
            EXPECT_EQ(config.NumSplits[k], c.splits[k]) << c.name << ", window " << k;
        EXPECT_EQ(config.NumWindows, c.windows) << c.name;
        // The profile says 1, yet loading must leave 0.
        EXPECT_EQ(config.PlinxDisplayEnable, 0) << c.name;
        EXPECT_EQ(config.PixelsRows[3], 120) << c.name;
        // No key was written for this entry, so it shows the default, while its row count above
        // comes from the profile.
        EXPECT_EQ(config.PixelsColumns[3], -1) << c.name;
        // 100 characters are cut to 79; a variant without sonar names leaves the name empty.
        EXPECT_EQ(config.SonarName[1].size(), c.variant.sonarNames ? 79u : 0u) << c.name;
        EXPECT_EQ(config.PromptForDefaultsFile, c.variant.promptForFile ? 1 : 0) << c.name;

        // The layout is read once: a second load adds no displays.
        struct Counter : OverallConfig::DisplaySlots {
            int n = 0;
            int GetDisplayCount() const override { return n; }
            void AddDisplay() override { ++n; }
        } counter;
        // A second configuration on the same profile, because the slots must be installed before
        // the load that fills them.
        OverallConfig counted(c.variant);
        counted.SetDisplaySlots(&counter);
        counted.Load();
        counted.Load();
        EXPECT_EQ(counter.n, c.displays) << c.name;
    }
}

// The main window as the configuration sees it, recording what it is told.
struct FakeWindow : OverallConfig::MainWindow {
    // Starts zeroed, so a placement that was never applied can be told from the test pattern.
    OverallConfig::Placement current{};
    bool refuse = false;
    std::vector<std::string> calls;
    OverallConfig::Placement GetPlacement() const override { return current; }
    bool ApplyPlacement(const OverallConfig::Placement& p) override
    {
        // Noted before the refusal check, so that a refused attempt still appears in the log ahead
        // of the fallback to maximized.
        calls.push_back("apply");
        if (refuse)
            return false;
        current = p;
        return true;
    }
    void ShowMaximized() override { calls.push_back("maximized"); }
};

TEST(VantuOverallConfig, MainWindowPlacementRoundTripAndBadTexts)
{
    OverallConfig::Placement placement{};
    // The bytes wrap at 256: index 4 gives 219 and index 5 gives 272 - 256 = 16. Neighbouring
    // bytes differ, so a shifted or swapped byte would show in the comparison.
    for (std::size_t i = 0; i < placement.size(); ++i)
        placement[i] = static_cast<std::uint8_t>(i * 53 + 7);
    const std::string good = OverallConfig::EncodePlacement(placement);
    // The bad texts below are cut from this one and rely on its length: dropping a letter gives
    // 87, and replacing the first keeps 88, so that row fails on the letter alone.
    ASSERT_EQ(good.size(), 88u);

    const struct {
        const char* name;
        std::string text;
        bool refuse;
        std::vector<std::string> calls;
    } cases[] = {
        {"88 letters", good, false, {"apply"}},
        {"87 letters", good.substr(1), false, {"maximized"}},
        {"empty", "", false, {"maximized"}},
        {"a letter beyond P", "Z" + good.substr(1), false, {"maximized"}},
        {"small letters", std::string(88, 'a'), false, {"maximized"}},
        {"a digit", "1" + good.substr(1), false, {"maximized"}},
        {"a placement the window refuses", good, true, {"apply", "maximized"}},
    };
    // Text that can't be decoded must never reach the window: it goes directly to maximized.
    // Well-formed text is tried first, and maximizing follows only if the window refuses it.
    for (const auto& c : cases) {
        TempProfile profile;
        profile.Write("[OverallConfig]\nMainWindowPos=" + c.text + "\n");
        FakeWindow window;
        window.refuse = c.refuse;
        OverallConfig config;
        config.SetMainWindow(&window);
        config.Load();
        EXPECT_EQ(window.calls, c.calls) << c.name;
        if (c.calls == std::vector<std::string>{"apply"}) {
            EXPECT_EQ(window.current, placement) << c.name;
        }
        // Saved back as the window has it.
        config.Save();
        // After a bad or refused text the window still holds its zeroed placement, so saving
        // replaces the text in the profile with the encoding of that.
        EXPECT_EQ(profile.Read("OverallConfig", "MainWindowPos"), OverallConfig::EncodePlacement(window.current))
            << c.name;
    }
}

TEST(VantuOverallConfig, SavingBeforeAnyLoadWritesNothing)
{
    TempProfile profile;
    FakeWindow window;
    OverallConfig config;
    config.SetMainWindow(&window);
    config.Save();
    EXPECT_FALSE(std::filesystem::exists(profile.File()));
    // Starting is enough to make saving effective. The profile is still absent here, so the values
    // read back below are the defaults.
    config.Start();
    config.Save();
    EXPECT_EQ(profile.Read("OverallConfig", "NumSplits0"), "4");
    EXPECT_EQ(profile.Read("OverallConfig", "PlinxDisplayEnable"), "0");
    EXPECT_EQ(profile.Read("OverallConfig", "PixelsColumns9"), "-1");
}

// An extension that notes each call with its name.
struct NotingExtension : VantuExtension {
    // The log is held by reference and shared between extensions, which puts their calls in one
    // common order; it must outlive them.
    NotingExtension(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void LoadSettings() override { log_.push_back(name_ + " load"); }
    void SaveSettings() override { log_.push_back(name_ + " save"); }
    void OnStartupPhase(int phase) override { log_.push_back(name_ + " phase " + std::to_string(phase)); }
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(VantuApplicationModules, LoadSaveAndStartRunInTheirFixedOrder)
{
    ApplicationModules modules;
    std::vector<std::string> log;
    NotingExtension first("MP", log), second("SedClass", log);
    modules.RegisterExtension(&first);
    modules.RegisterExtension(nullptr); // kept and skipped
    modules.RegisterExtension(&second);
    EXPECT_EQ(modules.Extensions().size(), 3u);
    // Fills in the steps that have no action yet and leaves the others as they are, which keeps
    // the extension calls real. The loop walks a copy of the steps, because SetAction changes the
    // sequence meanwhile.
    for (Sequence seq : {Sequence::Load, Sequence::Save, Sequence::Start})
        for (const auto& step : std::vector(modules.Steps(seq)))
            if (!step.run) {
                // The name is copied into the action, since the step it comes from belongs to the
                // loop's temporary copy.
                EXPECT_TRUE(modules.SetAction(seq, step.name, [&log, n = step.name] { log.push_back(n); }));
            }
    // An unknown step name is refused, not added as a new step.
    EXPECT_FALSE(modules.SetAction(Sequence::Load, "NoSuchModule::Load", [] {}));

    modules.LoadAllSettings();
    EXPECT_EQ(log, (std::vector<std::string>{"MP load", "SedClass load", "GeneralSettings::Load",
                                             "DisplayParameterStore::LoadAll", "NavigationInput::LoadSettings",
                                             "SonarIF::LoadSettings", "NetworkLinks::LoadSettings",
                                             "StorageSettingsStore::LoadSettings", "MessageLog::LoadSettings",
                                             "StatusSettingsStore::LoadSettings", "PrintSettings::Load",
                                             "LiveVideoSettings::Load"}));
    log.clear();
    modules.SaveAllSettings();
    // Extensions again come first, but the modules follow an order of their own: GeneralSettings
    // is loaded first among them and saved fifth.
    EXPECT_EQ(log, (std::vector<std::string>{"MP save", "SedClass save", "DisplayParameterStore::SaveAll",
                                             "StorageSettingsStore::SaveSettings", "MessageLog::SaveSettings",
                                             "StatusSettingsStore::SaveSettings", "GeneralSettings::Save",
                                             "PrintSettings::Save", "NavigationInput::SaveSettings",
                                             "SonarIF::SaveSettings", "NetworkLinks::SaveSettings",
                                             "LiveVideoSettings::Save"}));
    log.clear();
    EXPECT_EQ(modules.GetRunningCounter(), 0);
    modules.StartAll();
    EXPECT_EQ(modules.GetRunningCounter(), 1);
    // Both extensions finish phase 0 before either enters phase 1, and both phases come before the
    // first module starts.
    EXPECT_EQ(log, (std::vector<std::string>{"MP phase 0", "SedClass phase 0", "MP phase 1", "SedClass phase 1",
                                             "GeneralSettings::Start", "DisplayParameterStore::Start",
                                             "NavigationInput::Start", "SonarIF::Start", "NetworkLinks::Start",
                                             "StorageSettingsStore::Start", "StatusDataProcessor::Start",
                                             "PrintManager::Start", "MessageLog::Start", "LiveVideoManager::Start"}));
    log.clear();
    // Phase 3 is sent by this separate call; StartAll alone doesn't give it.
    modules.NotifyExtensionsStarted();
    EXPECT_EQ(log, (std::vector<std::string>{"MP phase 3", "SedClass phase 3"}));
}

TEST(VantuApplicationModules, ChooseSettingsFileStartsWhereEachFormSays)
{
    ApplicationModules modules;
    EXPECT_EQ(modules.GetConfigurationFile(), ".\\VantuDefaults.Qnf");
    EXPECT_EQ(modules.ChooseSettingsFile(false), 0) << "no dialog installed";

    std::vector<std::pair<bool, std::string>> asked;
    // The chooser captures this by reference, so changing it later changes the next reply; an
    // empty value stands for a cancelled dialog.
    std::optional<std::string> answer = "/survey/Harbour.Qnf";
    modules.SetChooser([&](bool save, const std::string& initial) {
        asked.emplace_back(save, initial);
        return answer;
    });
    EXPECT_EQ(modules.ChooseSettingsFile(false), 1);
    EXPECT_EQ(modules.GetConfigurationFile(), "/survey/Harbour.Qnf");
    answer.reset();
    EXPECT_EQ(modules.ChooseSettingsFile(true), 0);
    EXPECT_EQ(modules.GetConfigurationFile(), "/survey/Harbour.Qnf") << "a cancel changes nothing";
    // The first dialog opens at the default name and the second at the file chosen before, so a
    // successful choice becomes the next starting point.
    EXPECT_EQ(asked, (std::vector<std::pair<bool, std::string>>{{false, ".\\VantuDefaults.Qnf"},
                                                               {true, "/survey/Harbour.Qnf"}}));
}

} // namespace
} // namespace vantu::test
