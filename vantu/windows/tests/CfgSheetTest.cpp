// The "Status And Control" sheet: its tabs, the caption search, the timer's
// re-entry gate and exception guard, and hiding on close.
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertyPage.h"
#include "display/waterfall/DisplaysManager.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/windows/pages/CfgSonar.h"
#include "core/windows/pages/CfgSonarPlinx.h"
#include "vantu/windows/pages/PlinxSettingsAccess.h"
#include "vantu/windows/pages/CfgSonarZov.h"
#include "vantu/windows/pages/CfgSonar.h"
#include "vantu/windows/pages/SetupSonar.h"
#include "vantu/windows/tests/PageStandSupport.h"
#include "platform/testing/Wait.h"

#include <QImage>

#include <filesystem>

#include <gtest/gtest.h>

#include <algorithm>

#include <stdexcept>

namespace vantu::test {
namespace {

using namespace platform::ui;
using namespace platform::ui::tmpl;

// The smallest page the sheet can hold, so a test can add tabs without the real pages' data. Its
// caption "Plain" becomes the tab caption unless the test sets another, and edit 1001 gives the
// close test a place to leave text.
const DialogTemplate kPlainPage{950, "Plain", 120, 40, kPage, {Edit(1001, 10, 10, 60, 12)}};

// A sheet on links, a sonar interface and a configuration of the test's own.
struct SheetStand : SonarStand {
    explicit SheetStand(int systemType = OverallConfig::TypeSB, int numSonars = 2) : SonarStand(systemType, numSonars)
    {
    }
    // Captions in tab order, read afresh at each call, since creating the window can rename tabs.
    std::vector<std::string> Captions(CfgSheet& sheet)
    {
        std::vector<std::string> out;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            out.push_back(sheet.GetTabCaption(i));
        return out;
    }
    // The captions of the sonar tabs only, in tab order.
    std::vector<std::string> SonarCaptions(CfgSheet& sheet)
    {
        // Slots that have no page give null here. The nulls may stay in the list, because the
        // pages walked below are the sheet's own tabs. Four subsystem slots are enough: the plan
        // gives no more than four even for nine sonars.
        std::vector<const platform::ui::PropertyPage*> sonarPages{sheet.GetZovPage(), sheet.GetPlinxPage()};
        for (int i = 0; i < 4; ++i)
            sonarPages.push_back(sheet.GetSonarPage(i));
        std::vector<std::string> out;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            if (std::find(sonarPages.begin(), sonarPages.end(), sheet.GetPage(i)) != sonarPages.end())
                out.push_back(sheet.GetTabCaption(i));
        return out;
    }
};

// Checks the plan alone, without a sheet or a window. The system type picks the first caption and
// the sonar count sets how many follow.
TEST(CfgSheet, SonarTabsFollowTheSystemTypeAndTheSonarCount)
{
    // The edge rows matter most: nine sonars stop at four tabs, zero sonars give none, and the Zov
    // type gives its single control tab although four sonars are configured.
    struct Row {
        int type, sonars;
        std::vector<std::string> captions;
    } rows[] = {
        {OverallConfig::TypeSB, 2, {"SB", "SSL"}},
        {OverallConfig::TypeSBSS, 3, {"SB", "SSL", "SSH"}},
        {OverallConfig::TypeDYL, 1, {"DYL"}},
        {OverallConfig::TypeSBPlinx, 4, {"SBPlinx", "SSL", "SSH", "XTRA SONAR"}},
        {OverallConfig::TypeSB, 9, {"SB", "SSL", "SSH", "XTRA SONAR"}},
        {OverallConfig::TypeZov, 4, {"ZovControl"}},
        {OverallConfig::TypeSB, 0, {}},
    };
    for (const Row& r : rows) {
        std::vector<std::string> captions;
        for (const SonarTab& t : PlanSonarTabs(r.type, r.sonars)) {
            // The kind is checked along with the caption, in both directions: a Zov system plans
            // Zov tabs only, and another type plans none.
            captions.push_back(t.caption);
            EXPECT_EQ(t.kind == SonarTab::Zov, r.type == OverallConfig::TypeZov);
        }
        EXPECT_EQ(captions, r.captions) << "type " << r.type << ", " << r.sonars << " sonars";
    }
}

TEST(CfgSheet, CaptionSearchTakesTheFirstTabBeginningWithTheText)
{
    SheetStand stand;
    CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
    // Added pages go behind the built-in tabs, so this count is the index of "Zeta"; "Zed" follows
    // at before + 1 and "Zed Extra" at before + 2.
    const int before = sheet.GetPageCount();
    // Captions no built-in tab begins with.
    for (const char* caption : {"Zeta", "Zed", "Zed Extra"}) {
        auto page = std::make_unique<PropertyPage>(kPlainPage);
        page->SetCaption(caption);
        sheet.AddStepPage(std::move(page), SheetStep::Nav, [] {});
    }
    ASSERT_TRUE(sheet.Create());
    // The result is a found flag, 1 or 0, and not the tab's index. "Zed" is also the start of "Zed
    // Extra", but the earlier tab wins.
    EXPECT_EQ(sheet.SelectPageByCaption("Zed"), 1);
    EXPECT_EQ(sheet.GetActiveIndex(), before + 1);
    // All three added captions begin with "Ze", so the first of them, "Zeta", is taken even though
    // a later tab is active now.
    EXPECT_EQ(sheet.SelectPageByCaption("Ze"), 1);
    EXPECT_EQ(sheet.GetActiveIndex(), before);
    // The tab caption has to begin with the searched text, not the other way round: "Zed" is a
    // beginning of "Zedonk" and still doesn't match. A failed search leaves the active tab alone.
    EXPECT_EQ(sheet.SelectPageByCaption("Zedonk"), 0) << "the whole text must match";
    EXPECT_EQ(sheet.GetActiveIndex(), before);
    sheet.SetTabCaption("Renamed", before);
    EXPECT_EQ(sheet.GetTabCaption(before), "Renamed");
}

TEST(CfgSheet, TicksStepPagesInOrderUnlessAnotherTickRuns)
{
    SheetStand stand;
    CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
    // Each step appends its name, so the vector shows both which steps ran and in what order.
    std::vector<std::string> steps;
    // Added in tab order; stepped in the timer's order.
    sheet.AddStepPage(std::make_unique<PropertyPage>(kPlainPage), SheetStep::QC, [&] { steps.push_back("QC"); });
    sheet.AddStepPage(std::make_unique<PropertyPage>(kPlainPage), SheetStep::SonarPages, [&] { steps.push_back("sonar"); });
    sheet.AddStepPage(std::make_unique<PropertyPage>(kPlainPage), SheetStep::Nav, [&] { steps.push_back("nav"); });
    // An extension keeps ownership of its page and only lends the pointer, unlike a step page,
    // which is moved into the sheet.
    struct Extension : CfgExtension {
        PropertyPage page{kPlainPage};
        std::vector<std::string>* steps = nullptr;
        PropertyPage* GetPage() override { return &page; }
        // A null sheet or a reason other than 0 is logged as "?", so a wrong argument from the
        // timer fails the order check below.
        void Refresh(int reason, CfgSheet* s) override { steps->push_back(s && reason == 0 ? "extension" : "?"); }
    } extension;
    extension.steps = &steps;
    // A null extension must be skipped: the tick below still logs exactly one extension and
    // doesn't crash.
    sheet.AddExtensionPage(nullptr);
    sheet.AddExtensionPage(&extension);
    EXPECT_EQ(sheet.GetTabCaption(sheet.GetPageCount() - 1), "Plain") << "extension tabs come last";
    sheet.Tick();
    // The SheetStep value decides the order, not the order of adding: QC was added first but runs
    // after the sonar and nav steps. Extensions run after the steps.
    EXPECT_EQ(steps, (std::vector<std::string>{"sonar", "nav", "QC", "extension"}));
    // Another periodic handler of the program is running: the tick does nothing.
    steps.clear();
    // The gate is the one the sheet got through the stand's services. Holding it here plays the
    // part of another handler that is still running.
    ASSERT_TRUE(stand.reentry.Enter());
    sheet.Tick();
    EXPECT_TRUE(steps.empty());
    stand.reentry.Leave();
    // A refused tick must leave the gate as it found it. An extra Enter or Leave inside it would
    // show here as a count other than zero.
    EXPECT_EQ(stand.reentry.Count(), 0);
}

TEST(CfgSheet, AThrowingPageShowsTheBoxOncePerTickAndTheTimerLivesOn)
{
    SheetStand stand;
    // Records the message boxes, so the test can read their text and caption and needs nobody to
    // close them.
    platform::process::MessageBoxRecorder boxes;
    CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
    int ticks = 0, after = 0;
    int nested = -1;
    // Throws in the sonar step, which runs before QC. That is why the counter of the QC step below
    // has to stay at zero.
    sheet.AddStepPage(std::make_unique<PropertyPage>(kPlainPage), SheetStep::SonarPages, [&] {
        ++ticks;
        throw std::runtime_error("page failed");
    });
    sheet.AddStepPage(std::make_unique<PropertyPage>(kPlainPage), SheetStep::QC, [&] { ++after; });
    sheet.Tick();
    sheet.Tick();
    // One box for each of the two failed ticks: a failure neither silences the next box nor stops
    // the next tick from running.
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, CfgSheet::TimerBoxText);
    EXPECT_EQ(boxes.Boxes()[0].caption, CfgSheet::TimerBoxTitle);
    EXPECT_EQ(after, 0) << "the rest of the tick is skipped";
    // The gate has to be released on the way out of an exception too. If it stayed entered, each
    // later tick would be refused and the timer would seem dead.
    EXPECT_EQ(stand.reentry.Count(), 0);
    // The sheet's own timer keeps ticking after a failure.
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(SW_SHOW);
    // Two ticks were made by hand above, so reaching four takes at least two from the sheet's own
    // timer, the second of them after a failure. The bound ends the wait if the timer has stopped.
    EXPECT_TRUE(Application::PumpUntil([&] { return ticks >= 4; }, platform::testing::kEventBound));
    nested = stand.reentry.Count();
    EXPECT_EQ(nested, 0);
}

TEST(CfgSheet, CloseHidesAndTheToggleShowsTheSamePages)
{
    SheetStand stand;
    CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
    auto owned = std::make_unique<PropertyPage>(kPlainPage);
    // Taken before the move below, which empties the owning pointer. It stays valid because the
    // sheet then owns the page.
    PropertyPage* page = owned.get();
    sheet.AddStepPage(std::move(owned), SheetStep::QC, [] {});
    // The toggle is a free function without a sheet argument; it works on the sheet registered
    // here.
    DisplaysManager::Instance().SetCfgSheet(&sheet);
    // The first toggle also makes the window, as Create has not been called in this test.
    ToggleControlSheet();
    ASSERT_TRUE(sheet.HasWindow());
    EXPECT_TRUE(sheet.IsWindowVisible());
    EXPECT_EQ(sheet.GetWindowText(), "Status And Control");
    sheet.SetActivePage(page);
    // Text typed into the control lives only in its window. Finding it again after close and
    // toggle proves that the page was hidden and not rebuilt.
    page->SetDlgItemText(1001, "kept");
    DialogDriver(sheet).Close();
    EXPECT_TRUE(sheet.HasWindow());
    EXPECT_FALSE(sheet.IsWindowVisible());
    ToggleControlSheet();
    EXPECT_TRUE(sheet.IsWindowVisible());
    EXPECT_EQ(sheet.GetActivePage(), page);
    EXPECT_EQ(page->GetDlgItemText(1001), "kept");
    ToggleControlSheet();
    EXPECT_FALSE(sheet.IsWindowVisible());
    // The manager is a singleton that outlives this local sheet, so the pointer is taken back
    // before the sheet goes.
    DisplaysManager::Instance().SetCfgSheet(nullptr);
}

TEST(CfgSheet, SonarTabsAreNamedByTheConfiguration)
{
    {
        SheetStand stand(OverallConfig::TypeSB, 2);
        // Set before the sheet is built, yet the tabs still carry their planned captions until
        // Create applies the name. Sonar 0 has no name set here and keeps "SB".
        stand.config.SonarName[1] = "Port";
        CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
        EXPECT_EQ(stand.SonarCaptions(sheet), (std::vector<std::string>{"SB", "SSL"}));
        ASSERT_TRUE(sheet.Create());
        EXPECT_EQ(stand.SonarCaptions(sheet), (std::vector<std::string>{"SB", "Port"})) << "named when the window is made";
        ASSERT_NE(sheet.GetSonarPage(1), nullptr);
        EXPECT_EQ(sheet.GetSonarPage(1)->SonarIndex(), 1);
        // With two sonars only slots 0 and 1 have a page; callers have to expect null for the
        // others.
        EXPECT_EQ(sheet.GetSonarPage(2), nullptr);
    }
    {
        SheetStand stand(OverallConfig::TypeZov, 3);
        stand.config.SonarName[0] = "Zov";
        // The Plinx options tab is switched on by this setting, independently of the system type.
        stand.config.PlinxDisplayEnable = 1;
        CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
        ASSERT_TRUE(sheet.Create());
        EXPECT_EQ(stand.SonarCaptions(sheet), (std::vector<std::string>{"ZovControl", "Plinx Options"}))
            << "sonar names rename subsystem tabs only";
        EXPECT_NE(sheet.GetZovPage(), nullptr);
        EXPECT_NE(sheet.GetPlinxPage(), nullptr);
        // A Zov system has no subsystem pages at all, so slot 0 is null although three sonars are
        // configured.
        EXPECT_EQ(sheet.GetSonarPage(0), nullptr);
    }
}

TEST(CfgSheet, ExtensionPagesRefreshInTheOrderAddedInsideTheTimersGuard)
{
    SheetStand stand;
    platform::process::MessageBoxRecorder boxes;
    CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
    struct Extension : CfgExtension {
        Extension(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
        PropertyPage page{kPlainPage};
        std::string name;
        std::vector<std::string>& log;
        bool fail = false;
        PropertyPage* GetPage() override { return &page; }
        void Refresh(int, CfgSheet*) override
        {
            // Logged before the throw, so a refresh that fails still leaves its name.
            log.push_back(name);
            if (fail)
                throw std::runtime_error("extension failed");
        }
    };
    std::vector<std::string> log;
    Extension first("first", log), second("second", log);
    sheet.AddExtensionPage(&first);
    sheet.AddExtensionPage(&second);
    sheet.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    // A throwing refresh ends the tick with the box; the next tick runs whole.
    first.fail = true;
    sheet.Tick();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, CfgSheet::TimerBoxText);
    first.fail = false;
    sheet.Tick();
    // The first tick logs "first", "second"; the failing tick logs "first" and never reaches the
    // second extension; the third tick again logs both.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "first", "first", "second"}));
}

TEST(CfgSheet, GalleryShowsTheSonarTabsAndTheAdvancedOptions)
{
    SheetStand stand(OverallConfig::TypeSBSS, 3);
    CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(SW_SHOW);
    // The 1 means that a tab was found. That it equals the sonar index used below is a
    // coincidence.
    ASSERT_EQ(sheet.SelectPageByCaption("SSL"), 1);
    // The sheet's timer loads the shown page.
    CfgSonar* page = sheet.GetSonarPage(1);
    // The ping field is empty until a tick has loaded the page, so waiting for its text keeps the
    // picture from showing blank controls.
    ASSERT_TRUE(Application::PumpUntil([&] { return !page->GetDlgItemText(CfgSonar::IdPingAt).empty(); },
                                       platform::testing::kEventBound));
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string sheetShot = (folder / "vantu-status-and-control.png").string();
    ASSERT_TRUE(DialogDriver(sheet).SaveScreenshot(sheetShot));
    EXPECT_FALSE(QImage(QString::fromStdString(sheetShot)).isNull());
    DialogDriver(*page).Click(CfgSonar::IdAdvanced);
    // The click returns while the dialog is open, so the page can hand it out here.
    ASSERT_NE(page->GetAdvancedDialog(), nullptr);
    // Lets the new dialog lay itself out and paint before its picture is taken.
    Application::PumpMessages();
    const std::string dialogShot = (folder / "vantu-sonar-advanced-options.png").string();
    ASSERT_TRUE(DialogDriver(*page->GetAdvancedDialog()).SaveScreenshot(dialogShot));
    EXPECT_FALSE(QImage(QString::fromStdString(dialogShot)).isNull());
}

TEST(CfgSheet, GraphAndCaptureSettingsAreSavedOnlyOnceLoaded)
{
    SheetStand stand;
    CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
    int graphLoads = 0, graphSaves = 0;
    // The two callbacks only count, which shows whether the sheet passes the load and the save on.
    sheet.SetGraphSettings([&] { ++graphLoads; }, [&] { ++graphSaves; });
    sheet.SaveGraphAndCaptureSettings();
    EXPECT_EQ(graphSaves, 0);
    // The capture settings go to the profile file. A section that is still empty proves the early
    // save wrote nothing there either.
    EXPECT_TRUE(platform::profile::GetPrivateProfileSection("JpegCapture0", stand.profile.File()).empty());
    sheet.LoadGraphAndCaptureSettings();
    EXPECT_EQ(graphLoads, 1);
    // Masked, because the flags word may hold other bits as well.
    EXPECT_EQ(sheet.GetFlags() & CfgSheet::GraphAndCaptureLoaded, CfgSheet::GraphAndCaptureLoaded);
    sheet.SaveGraphAndCaptureSettings();
    EXPECT_EQ(graphSaves, 1);
    EXPECT_FALSE(platform::profile::GetPrivateProfileSection("JpegCapture0", stand.profile.File()).empty());
}

} // namespace
} // namespace vantu::test
