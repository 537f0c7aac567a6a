// Nerivade as the operator first sees it: the whole start-up of a system
// type, offscreen on a 1280 x 1024 screen, against the fixture sonar on
// loopback, with the real event loop running for a while. The sonar stays
// silent until the operator presses the tool bar's Sonar On. The main window
// fills the screen and every view of the type's layout is shown with room to
// draw in, and again after "Reset Displays". Each type runs in a child
// process of its own (the link manager and its hubs start once per process,
// and the screen size is chosen when the toolkit starts).
#include "nerivade/windows/tests/RunFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/NetworkLinks.h"
#include "core/app/ApplicationState.h"
#include "core/app/SystemTypes.h"
#include "display/windows/CSplitterFrame.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/CWaveFormView.h"
#include "display/windows/DisplayControlPage.h"
#include "mainframe/CMainFrame.h"
#include "nerivade/windows/CVantu2App.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Program.h"
#include "platform/testing/TestFolder.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "tools/SeafloorSonar.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;

constexpr const char* kChild = "NERIVADE_LAYOUT_TYPE";
constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr int kResetDisplays = 32855;
constexpr int kSonarOnFirst = 32786, kSonarOnSecond = 32816;

// What a view shows of itself: visible, and its client size.
struct Shown {
    bool visible = false;
    int width = 0, height = 0;
};
template <class View> Shown ShownOf(const View* view)
{
    if (view == nullptr)
        return {};
    const platform::ui::Rect r = view->GetClientRect();
    return {view->IsWindowVisible(), r.right - r.left, r.bottom - r.top};
}

// Every side-scan view of the frame: four traces and four waterfalls, each
// visible with room to draw; the waterfalls get most of their section.
void ExpectAllViewsShown(const CSplitterFrame& frame, const std::string& when)
{
    for (int i = 0; i < 4; ++i) {
        const Shown trace = ShownOf(frame.Trace(i));
        EXPECT_TRUE(trace.visible) << "trace " << i << " " << when;
        EXPECT_GT(trace.width, 0) << "trace " << i << " " << when;
        EXPECT_GT(trace.height, 0) << "trace " << i << " " << when;
        const Shown waterfall = ShownOf(frame.Waterfall(i));
        EXPECT_TRUE(waterfall.visible) << "waterfall " << i << " " << when;
        // Two waterfalls side by side, two sections one above the other.
        EXPECT_GT(waterfall.width, kScreenWidth / 4) << "waterfall " << i << " " << when;
        EXPECT_GT(waterfall.height, kScreenHeight / 6) << "waterfall " << i << " " << when;
        EXPECT_GT(waterfall.height, trace.height) << "waterfall " << i << " " << when;
    }
}

// Runs the event loop until pings `more` past the newest one shown so far
// reached a waterfall (the ping numbers count on).
bool UntilPings(const CSplitterFrame& frame, std::uint32_t more)
{
    auto newest = [&] {
        std::uint32_t n = 0;
        for (int slot = 0; slot < 4; ++slot)
            if (const CWaterFallView* v = frame.Waterfall(slot))
                for (int i = 0; i < CWaterFallView::kHistory; ++i)
                    if (const WaterfallLine* l = v->HistoryLine(i); l && l->header.PingNumber > n)
                        n = l->header.PingNumber;
        return n;
    };
    const std::uint32_t start = newest();
    return Application::PumpUntil([&] { return newest() >= start + more; }, std::chrono::seconds(60));
}

void LayoutRun(int type)
{
    const fs::path folder = nerivade::test::EnterRunFolder("nerivade-layout", type);
    tools::SeafloorSonar::Options options;
    options.pingsPerSecond = 20;
    options.samples = 1000;
    options.obeySonarOn = true;
    if (type != 4)
        options.bathymetricSubsystem = 40;
    tools::SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    {
        std::ofstream f(folder / "base" / SystemTypeLookup(type).currentFile);
        test::WriteSonarLinks(f, sonar.CommandPort(), sonar.DataPort());
            }

    platform::process::MessageBoxRecorder boxes;
    {
        CVantu2App app;
        ASSERT_TRUE(app.InitInstance(""));
        CMainFrame* main = app.MainFrame();
        ASSERT_NE(main, nullptr);
        ASSERT_NE(app.DisplayWindow(), nullptr);
        const CSplitterFrame* frame = app.DisplayWindow()->Frame();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->IsCreated());

        // Connected, the program has asked for the pulse lists, and the sonar
        // is silent until Sonar On.
        ASSERT_TRUE(Application::PumpUntil(
            [&] { return sonar.DataConnections() > 0 && sonar.ReceivedCount(122) > 0; }, std::chrono::seconds(60)));
        EXPECT_EQ(sonar.PingsSent(), 0u);
        EXPECT_TRUE(main->SendCommand(kSonarOnFirst));
        EXPECT_TRUE(main->SendCommand(kSonarOnSecond));

        // The event loop runs while pings come in: the window's late size
        // messages and the views' own come and go.
        ASSERT_TRUE(UntilPings(*frame, 40)) << "no pings reached the waterfalls";

        // The main window is maximised on the screen.
        EXPECT_TRUE(main->IsZoomed());
        const platform::ui::Rect r = main->GetWindowRect();
        EXPECT_EQ(r.right - r.left, kScreenWidth);
        EXPECT_GE(r.bottom - r.top, kScreenHeight * 9 / 10);
        ExpectAllViewsShown(*frame, "after start-up");
        // The View menu's "Toolbar" and "Control dialogs" are checked: both show.
        platform::ui::Menu view = main->GetMenu().GetSubMenu(1);
        EXPECT_TRUE(view.GetMenuState(1, platform::ui::MF_BYPOSITION) & platform::ui::MF_CHECKED);
        EXPECT_TRUE(view.GetMenuState(2, platform::ui::MF_BYPOSITION) & platform::ui::MF_CHECKED);

        // The transmit page's pulse lists name the sonar's pulses.
        if (type == 4) {
            auto* transmit = dynamic_cast<platform::ui::Dialog*>(app.DisplayWindow()->Page(1));
            ASSERT_NE(transmit, nullptr);
            for (int combo : {272, 273}) {
                EXPECT_TRUE(Application::PumpUntil([&] { return transmit->GetComboBox(combo).GetCount() == 3; },
                                                   std::chrono::seconds(30)))
                    << "pulse list " << combo << " holds " << transmit->GetComboBox(combo).GetCount();
                EXPECT_FALSE(transmit->GetComboBox(combo).GetLBText(0).empty()) << combo;
            }
        }

        // "Reset Displays" gives the views back their start proportions.
        main->SendCommand(kResetDisplays);
        ASSERT_TRUE(UntilPings(*frame, 40));
        ExpectAllViewsShown(*frame, "after Reset Displays");
        const auto& fractions = app.State().splitFraction;
        EXPECT_FLOAT_EQ(fractions[0], 0.5f);
        EXPECT_FLOAT_EQ(fractions[3], 0.5f);
        EXPECT_FLOAT_EQ(fractions[4], 0.5f);

        app.State().exitRequest = 1;
        EXPECT_TRUE(Application::PumpUntil([&] { return !main->HasWindow(); }, std::chrono::seconds(30)));
        app.ExitInstance();
    }
    fs::current_path(fs::temp_directory_path());
    std::error_code error;
    fs::remove_all(folder, error);
}

TEST(NerivadeLayout, Child)
{
    const char* type = std::getenv(kChild);
    if (type == nullptr)
        GTEST_SKIP() << "run by NerivadeLayout.EveryViewShownOnAWholeScreen";
    LayoutRun(std::atoi(type));
}

// A dual-frequency side-scan type and a bathymetric type with side-scan imagery.
TEST(NerivadeLayout, EveryViewShownOnAWholeScreen)
{
    if (std::getenv(kChild) != nullptr)
        GTEST_SKIP();
    // The offscreen platform's screen, from a configuration file of this test.
    const fs::path config = platform::testing::MakeUniqueFolder("nerivade-layout-screen") / "screen.json";
    std::ofstream(config) << "{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": " << kScreenWidth
                          << ", \"height\": " << kScreenHeight << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
    const std::string platform = std::string("offscreen:configfile=") + config.string();
    const char* before = std::getenv("QT_QPA_PLATFORM");
    const std::string saved = before ? before : "";
    for (int type : {4, 41}) {
        ::setenv(kChild, std::to_string(type).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        auto child = platform::process::StartProgram("nerivade_windows_tests", {"--gtest_filter=NerivadeLayout.Child"});
        ::unsetenv(kChild);
        if (before)
            ::setenv("QT_QPA_PLATFORM", saved.c_str(), 1);
        else
            ::unsetenv("QT_QPA_PLATFORM");
        ASSERT_TRUE(child.has_value());
        const std::optional<int> status = platform::process::WaitForProgram(*child, std::chrono::seconds(240));
        ASSERT_TRUE(status.has_value()) << "type " << type << " did not end";
        EXPECT_EQ(*status, 0) << "type " << type;
    }
    std::error_code error;
    fs::remove_all(config.parent_path(), error);
}

}  // namespace
}  // namespace nerivade
