// The readings of the running program: Nerivade started by its own start-up
// as an ice-profiling side-scan type (12) against the fixture sonar on
// loopback, with the depth taken as received and a navigation depth offset
// configured. The Status page's ice value measures from the sea surface:
// the towfish depth plus the offset, less the altitude. The program runs in
// a child process (the link manager and its hubs start once per process).
#include "nerivade/windows/tests/RunFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app/SystemTypes.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/proppageStatusAlt.h"
#include "nerivade/windows/CVantu2App.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Program.h"
#include "platform/ui/Application.h"
#include "platform/ui/PropertySheet.h"
#include "tools/SeafloorSonar.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;

constexpr const char* kChild = "NERIVADE_STATUS_READINGS_CHILD";
constexpr float kDepthOffset = 2.0f;

// The painted text at a place of the page, empty when none.
std::string TextAt(const proppageStatusAlt& page, int x, int y)
{
    for (const auto& item : page.Texts())
        if (item.x == x && item.y == y)
            return item.text;
    return {};
}

void IceRun()
{
    const int type = 12;
    const fs::path folder = test::EnterRunFolder("nerivade-status-readings", type);
    tools::SeafloorSonar::Options options;
    options.samples = 500;
    tools::SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    {
        std::ofstream f(folder / "base" / SystemTypeLookup(type).currentFile);
        test::WriteSonarLinks(f, sonar.CommandPort(), sonar.DataPort());
        f << "[General]\nPressureSource=2\nDepthSource=2\n[Nav]\nDepthOffset=" << kDepthOffset << "\n";
    }

    platform::process::MessageBoxRecorder boxes;
    {
        CVantu2App app;
        ASSERT_TRUE(app.InitInstance(""));
        CSubBottomWindow* window = app.DisplayWindow();
        ASSERT_NE(window, nullptr);
        auto* page = dynamic_cast<proppageStatusAlt*>(window->Page(CSubBottomWindow::kStatus));
        ASSERT_NE(page, nullptr);
        const CSubBottomData* data = window->Document();
        ASSERT_NE(data, nullptr);
        // The operator brings the Status tab to the front.
        ASSERT_NE(window->Sheet(), nullptr);
        ASSERT_TRUE(window->Sheet()->SetActivePage(page));

        // Pings with a depth and an altitude reach the page.
        ASSERT_TRUE(Application::PumpUntil([&] { return data->altitude > 0 && data->depth > 0; },
                                           std::chrono::seconds(60)))
            << "no ping with depth and altitude reached the display";
        EXPECT_EQ(TextAt(*page, 328, 30), "Ice:");
        // The ice value of the newest ping: (depth + offset) in millimetres
        // less the altitude, as the page shows it.
        auto expected = [&](float offset) {
            const double mm = (static_cast<double>(data->depth) + offset) * 1000.0 - data->altitude;
            char text[32];
            std::snprintf(text, sizeof text, "% 7.1f", mm * 0.0011);
            return std::string(text);
        };
        ASSERT_NE(expected(kDepthOffset), expected(0.0f));
        EXPECT_TRUE(Application::PumpUntil([&] { return TextAt(*page, 386, 30) == expected(kDepthOffset); },
                                           std::chrono::seconds(30)))
            << "ice value " << TextAt(*page, 386, 30) << ", from depth " << data->depth << " m and altitude "
            << data->altitude << " mm with the offset " << expected(kDepthOffset) << ", without "
            << expected(0.0f);

        app.State().exitRequest = 1;
        EXPECT_TRUE(Application::PumpUntil([&] { return !app.MainFrame()->HasWindow(); }, std::chrono::seconds(30)));
        app.ExitInstance();
    }
    fs::current_path(fs::temp_directory_path());
    std::error_code error;
    fs::remove_all(folder, error);
}

TEST(NerivadeStatusReadings, Child)
{
    if (std::getenv(kChild) == nullptr)
        GTEST_SKIP() << "run by NerivadeStatusReadings.IceValueWithTheNavigationDepthOffset";
    IceRun();
}

TEST(NerivadeStatusReadings, IceValueWithTheNavigationDepthOffset)
{
    if (std::getenv(kChild) != nullptr)
        GTEST_SKIP();
    const std::optional<int> status = test::RunChildTest(kChild, "NerivadeStatusReadings.Child");
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace nerivade
