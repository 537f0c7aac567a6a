// The graph page in the running program, in a child process (the program's
// links and hubs are process-wide): Vantu starts against two scriptable
// sonars on 127.0.0.1 (command and data link), the operator brings the
// "Graph" tab of the control sheet to the front, the data sonar sends pings
// of a tone, and the page draws them as a time graph and their spectrum
// with the peak at the tone's bin.
#include "core/tests/FixtureSonar.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "display/waterfall/DisplaysManager.h"
#include "vantu/windows/CPlotWnd.h"
#include "vantu/windows/CVantuApp.h"
#include "vantu/windows/CfgGraph.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/tests/ChildTest.h"
#include "platform/testing/TestFolder.h"
#include "vantu/tests/VantuSettingsFiles.h"
#include "vantu/windows/tests/GraphPageTestSupport.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;

constexpr const char* kChildVariable = "VANTU_GRAPH_E2E_CHILD";

TEST(GraphEndToEnd, Child)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "run by GraphEndToEnd.TheGraphPageShowsLiveSamplesAndTheirSpectrum";
    const platform::testing::WorkingFolder run("vantu-graph-e2e");

    nerivade::FixtureSonar command;
    nerivade::FixtureSonar data;
    WriteVantuSettings("Config=SBSS", command.Port(), data.Port());

    platform::process::MessageBoxRecorder boxes;
    {
        CVantuApp app;
        ASSERT_TRUE(app.InitInstance());
        CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->HasWindow());
        CfgGraph* page = sheet->GetGraphPage();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(sheet->SelectPageByCaption("Graph"), 1);
        ASSERT_TRUE(Application::PumpUntil([&] { return page->HasWindow() && page->IsWindowVisible(); },
                                           platform::testing::kEventBound));
        ASSERT_TRUE(Application::PumpUntil([&] { return data.Connected() && command.Connected(); },
                                           std::chrono::seconds(30)));

        // Pings of subsystem 0, channel 0 (the page's "Red" channel): 2000
        // samples of 1 µs holding a tone at 125 kHz, five a second.
        const std::vector<std::uint8_t> ping = DataMessageBytes(TonePayload(2000, 0.125, 0.0), 0, 0);
        std::uint32_t lastSent = platform::clock::TickCount() - 1000;
        int sent = 0;
        const auto spectrumPeak = [&] {
            if (platform::clock::TickCount() - lastSent >= 200 && sent < 300) {
                data.Send(ping);
                lastSent = platform::clock::TickCount();
                ++sent;
            }
            int timeCount = 0, freqCount = 0;
            page->TimeGraph()->GetTraceData(0, timeCount);
            const float* spectrum = page->FrequencyGraph()->GetTraceData(0, freqCount);
            if (timeCount != 2000 || freqCount != 2048 || !spectrum)
                return -1;
            return int(std::max_element(spectrum, spectrum + 1024) - spectrum);
        };
        // The tone's bin: f·N/fs = 0.125 × 2048.
        EXPECT_TRUE(Application::PumpUntil([&] { return spectrumPeak() == 256; }, std::chrono::seconds(60)))
            << sent << " pings sent, peak " << spectrumPeak() << ", captured " << page->Captured(0);
        int count = 0;
        const float* time = page->TimeGraph()->GetTraceData(0, count);
        ASSERT_EQ(count, 2000);
        EXPECT_NEAR(*std::max_element(time, time + count), 1000.0f, 1.0f);
        EXPECT_FLOAT_EQ(page->FrequencyGraph()->XAxisMax(), 1e6f) << "the sample rate";
        const fs::path shots = VANTU_SCREENSHOT_DIR;
        fs::create_directories(shots);
        Application::PumpUntil([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_TRUE(platform::ui::DialogDriver(*sheet).SaveScreenshot((shots / "graph-page-live.png").string()));

        platform::ui::DialogDriver(*app.MainFrame()).Close();
        EXPECT_TRUE(app.ExitDone());
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().front().text;
}

TEST(GraphEndToEnd, TheGraphPageShowsLiveSamplesAndTheirSpectrum)
{
    if (std::getenv(kChildVariable))
        GTEST_SKIP();
    const std::optional<int> status = RunChildTest("vantu_windows_tests", "GraphEndToEnd.Child", kChildVariable);
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace vantu::test
