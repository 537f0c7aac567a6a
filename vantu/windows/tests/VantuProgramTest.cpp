// Vantu through its own start-up in a child process, against a seafloor
// sonar on loopback that comes up only after the program runs: the late
// sonar gets the live video settings with the full send; a display whose
// tracked bottom lies 10 m down shows that altitude without an altitude
// alert at a 5 m warning level; and that display, two-sided, prints each
// side on its own half of the paper, the first mirrored, as on the screen.
#include "platform/process/MessageBoxRecorder.h"
#include "platform/serial/ParallelPort.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/StatusBar.h"
#include "core/acquisition/NetworkLinks.h"
#include "display/waterfall/SonarDataCache.h"
#include "tools/SeafloorSonar.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "vantu/LiveVideo.h"
#include "vantu/PrintManager.h"
#include "vantu/StatusSettings.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/tests/ChildTest.h"
#include "platform/testing/TestFolder.h"
#include "vantu/tests/VantuSettingsFiles.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "vantu/windows/VantuWaterfallHost.h"
#include "vantu/windows/CMainFrame.h"
#include "vantu/windows/CVantuApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using nerivade::tools::SeafloorSonar;
using platform::ui::Application;

constexpr int SamplesPerSide = 500;
// One strip of the whole paper: a pixel for each sample of both sides.
constexpr int StripPixels = 2 * SamplesPerSide;
constexpr int LineBytes = 1 + StripPixels + PrintCapabilities::BannerBytes;

// Positions of a printed strip that carry marks instead of the picture.
bool Marked(int x)
{
    return x < 5 || x >= StripPixels - 3 || (x >= StripPixels / 2 - 2 && x <= StripPixels / 2 + 1);
}

// How many picture pixels of a printed strip show the display line's bytes
// in the order the screen shows them.
int Matching(const std::vector<std::uint8_t>& strip, const SonarDataCacheElement& line)
{
    if (static_cast<int>(line.processed.size()) < StripPixels)
        return 0;
    int same = 0;
    for (int x = 0; x < StripPixels; ++x) {
        const std::uint8_t shown = line.processed[static_cast<std::size_t>(x)];
        // Within a level of the shown byte (the printer's level coding).
        same += !Marked(x) && std::abs(strip[static_cast<std::size_t>(x)] - shown) <= 1;
    }
    return same;
}

TEST(VantuProgram, Child)
{
    if (!std::getenv("VANTU_PROGRAM_CHILD"))
        GTEST_SKIP() << "run by VantuProgram.LateSonarAltitudeAndTwoSidedPrinting";
    const platform::testing::WorkingFolder run("vantu-program");
    const fs::path& folder = run.Path();

    SeafloorSonar::Options options;
    options.pingsPerSecond = 20;
    options.samples = SamplesPerSide;
    options.altitude = 10.0f;
    options.subBottom = false;
    {
        // The ports of a sonar that is not there yet.
        SeafloorSonar probe(options);
        ASSERT_TRUE(probe.Running());
        options.commandPort = probe.CommandPort();
        options.dataPort = probe.DataPort();
    }
    WriteVantuSettings("Config=SBSS", options.commandPort, options.dataPort)
        // Display 0: both sides of the low frequency.
        << "[DisplayProcessing0]\nChannel=2\nDualChannel=1\nTVGStart=10.000000\nGain=20\n"
        << "[Status]\nAlertFlags=" << AlertAltitude
        << "\nAltitudeDisplayNumber=0\nAltitudeWarningLevel=5.000000\n"
        << "[Print0]\nEnabled=1\nPrinter=Test\nPort=1\n[Print0_D0]\nPercent=100\n";
    std::ofstream("PrintCap.ini") << "[Test]\nPixelsPerLine=" << LineBytes - 1 << "\nNewLineCode=10\n";
    const fs::path lpt = folder / "lpt1";
    std::ofstream(lpt).close();
    platform::serial::SetParallelPortDevice(1, lpt.string());

    platform::process::MessageBoxRecorder boxes;
    {
        CVantuApp app;
        ASSERT_TRUE(app.InitInstance());
        ASSERT_NE(app.MainFrame(), nullptr);
        // The program runs a while with nobody to talk to (its first video
        // send goes nowhere).
        Application::PumpUntil([] { return false; }, std::chrono::seconds(2));
        NetworkStatus status;
        NetworkLinks::Instance().GetLinkState(status);
        EXPECT_EQ(status.command.connectionCounter & 1, 0);

        SeafloorSonar sonar(options);
        ASSERT_TRUE(sonar.Running());
        EXPECT_TRUE(Application::PumpUntil([&] { return sonar.ReceivedCount(LiveVideoSettings::MessageType) > 0; },
                                           std::chrono::seconds(30)))
            << "the late sonar's commands:\n" << sonar.CommandSummary();
        int subsystem = -1;
        EXPECT_EQ(sonar.LastPayload(LiveVideoSettings::MessageType, &subsystem).size(), 136u);
        EXPECT_EQ(subsystem, LiveVideoSettings::Subsystem);

        // Display 0's bottom at 10 m: "Alt 10" and no altitude alert.
        auto* frame = dynamic_cast<CMainFrame*>(app.MainFrame());
        ASSERT_NE(frame, nullptr);
        platform::ui::StatusBar* panes = frame->MainStatusBar();
        ASSERT_NE(panes, nullptr);
        const auto altitude = [&] {
            const std::string text = panes->GetPaneText(4);
            return text.starts_with("Alt ") ? std::atof(text.c_str() + 4) : -1.0;
        };
        EXPECT_TRUE(Application::PumpUntil([&] { return altitude() == 10.0; }, std::chrono::seconds(30)))
            << panes->GetPaneText(4) << " TVGStart " << DisplayParameterStore::Instance().GetChannelParameters(0).TVGStart
            << " TrackRange " << DisplayParameterStore::Instance().GetChannelParameters(0).TrackRange << " units "
            << GeneralSettings::Instance().GetUserUnits() << " rate "
            << DisplayParameterStore::Instance().GetChannelParameters(0).SampleRate;
        StatusSettingsStore& store = StatusSettingsStore::Instance();
        EXPECT_TRUE(Application::PumpUntil([&] {
            const SonarStatusSnapshot snapshot = store.GetStatusSnapshot();
            return *std::max_element(snapshot.PingNumber.begin(), snapshot.PingNumber.end()) > 20;
        }, std::chrono::seconds(30)));
        EXPECT_EQ(store.GetAlertFlags() & AlertAltitude, 0u);
        EXPECT_EQ(altitude(), 10.0) << panes->GetPaneText(4);

        // The printed lines of the two-sided display: a few whole lines.
        const auto printed = [&] {
            std::ifstream in(lpt, std::ios::binary);
            return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
        };
        // Lines printed from now on, when the two-sided display has long been
        // set up and shown.
        const std::size_t already = printed().size();
        EXPECT_TRUE(Application::PumpUntil([&] { return printed().size() >= already + 5u * LineBytes; },
                                           std::chrono::seconds(30)))
            << [] {
                   std::string text = "printer 0:";
                   for (int v : PrintManager::Instance().GetPrinterStatus(0))
                       text += " " + std::to_string(v);
                   PrintSettings settings;
                   PrintManager::Instance().CopySettingsIfChanged(0, settings);
                   return text + " enabled " + std::to_string(settings.Enabled) + " " + settings.Printer;
               }();
        const std::vector<std::uint8_t> paper = printed();
        ASSERT_GE(paper.size(), 5u * LineBytes);
        auto* window = dynamic_cast<CChildFrameWaterfall*>(app.MainFrame()->GetChildren().front()->GetView());
        ASSERT_NE(window, nullptr);
        auto* document = dynamic_cast<CWaterfallDoc*>(window->Waterfall(0)->GetDocument());
        ASSERT_NE(document, nullptr);
        // The printed lines show the displayed lines. The screen and the
        // printer are fed from the same processed line, but each at its own
        // pace: the newest printed lines may not have reached the screen yet
        // (on a loaded machine the screen may run a second or more behind),
        // and the printer may run some seconds behind the screen (the whole
        // cache is searched). Wait for the screen to show one of them.
        const std::size_t lines = paper.size() / LineBytes;
        for (std::size_t n = lines - 5; n < lines; ++n)
            EXPECT_EQ(paper[n * LineBytes], 10);
        std::vector<std::uint8_t> strip;
        int best = 0;
        const auto shown = [&] {
            for (std::size_t n = lines - 5; n < lines; ++n) {
                const auto at = static_cast<std::ptrdiff_t>(n * LineBytes);
                const std::vector<std::uint8_t> printedStrip(paper.begin() + at + 1, paper.begin() + at + 1 + StripPixels);
                for (int age = 0; const SonarDataCacheElement* line = document->GetDisplayCache(0)->GetRecent(age);
                     ++age) {
                    if (const int same = Matching(printedStrip, *line); same > best) {
                        best = same;
                        strip = printedStrip;
                    }
                }
            }
            return best >= StripPixels * 95 / 100;
        };
        Application::PumpUntil(shown, std::chrono::seconds(30));
        EXPECT_GE(best, StripPixels * 95 / 100) << "picture pixels in the order shown on the screen";
        for (int age = 0; age < 150; ++age) {
            if (const SonarDataCacheElement* line = document->GetDisplayCache(0)->GetRecent(age)) {
                EXPECT_EQ(line->dual, 1) << "line " << age;
            }
        }
        if (strip.empty())
            strip.assign(paper.begin() + 1, paper.begin() + 1 + StripPixels);
        // Each half has a picture of its own (not the quiet water alone).
        for (int half = 0; half < 2; ++half) {
            int bright = 0;
            for (int x = half * SamplesPerSide; x < (half + 1) * SamplesPerSide; ++x)
                bright += !Marked(x) && strip[static_cast<std::size_t>(x)] > 0;
            EXPECT_GT(bright, SamplesPerSide / 4) << "half " << half;
        }

        platform::ui::DialogDriver(*app.MainFrame()).Close();
        EXPECT_TRUE(app.ExitDone());
    }
    platform::serial::SetParallelPortDevice(1, "");
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(VantuProgram, LateSonarAltitudeAndTwoSidedPrinting)
{
    if (std::getenv("VANTU_PROGRAM_CHILD"))
        GTEST_SKIP();
    const std::optional<int> status = RunChildTest("vantu_windows_tests", "VantuProgram.Child", "VANTU_PROGRAM_CHILD");
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace vantu::test
