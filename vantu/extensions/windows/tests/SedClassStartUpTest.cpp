// Vantu's whole start-up in a child process (the program's links and hubs
// are process-wide) with "SedimentClassification" set: the extension is
// registered, its processor takes the live pings of a sonar on loopback and
// hands its band channels to the data hub; the waterfall hook attaches to the
// views of the last major window, whose displays then show the full band, and
// a classification over two marked live pings follows the layers between.
#include "core/MessageTypes.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/tests/FixtureSonar.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/ApplicationModules.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/SedClassProc.h"
#include "vantu/extensions/tests/SedClassPings.h"
#include "display/waterfall/SonarDataCache.h"
#include "vantu/extensions/windows/CompiledExtensions.h"
#include "vantu/extensions/windows/SedClassExtension.h"
#include "vantu/extensions/windows/SedClassWindows.h"
#include "vantu/tests/ChildTest.h"
#include "platform/testing/TestFolder.h"
#include "vantu/tests/VantuSettingsFiles.h"
#include "vantu/tests/VantuTestSupport.h"
#include "vantu/windows/CVantuApp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;

TEST(SedClassStartUp, Child)
{
    if (!std::getenv("VANTU_SC_CHILD"))
        GTEST_SKIP() << "run by SedClassStartUp.LivePingsComeBackAsBandChannels";
    const platform::testing::WorkingFolder run("vantu-sc");

    nerivade::FixtureSonar command, data;
    WriteVantuSettings("Config=SB\nSedimentClassification=1", command.Port(), data.Port())
        // A second major window of two waterfalls and a plot takes the hook.
        << "[OverallConfig]\nNumSplits0=2\nHasPlot0=0\nNumSplits1=3\nHasPlot1=1"
        << "\n[SedClass]\nBands=4\nFreq0=2000\nFreqn=8000\nBandWidth=1000\nChannel=1\n";
    platform::process::MessageBoxRecorder boxes;
    {
        CVantuApp::Services services;
        services.findExtension = FindCompiledExtension;
        CVantuApp app(services);
        ASSERT_TRUE(app.InitInstance());
        SedClassIF& extension = SedClassIF::Instance();
        const auto& registered = ApplicationModules::Instance().Extensions();
        ASSERT_EQ(registered.size(), 1u);
        EXPECT_EQ(registered[0], &extension);
        ASSERT_NE(extension.Processor(), nullptr);
        EXPECT_EQ(extension.GetProcessingSettings().Bands, 4);

        Recorder seen;
        NetworkLinks::Instance().DataHub().AddObserver(&seen);
        ASSERT_TRUE(Application::PumpUntil([&] { return data.Connected(); }, std::chrono::seconds(30)));
        Ping ping;
        ping.channel = 1;
        ping.values = Tones(1200, {{8000, 40}}, 512);
        const auto bandChannels = [&] {
            std::set<int> channels;
            for (const Seen& m : seen.All())
                if (m.source == SedClassProc::SedClassSource && m.bytes.size() > 16
                    && (m.bytes[4] | m.bytes[5] << 8) == nerivade::MessageTypeSonarData)
                    channels.insert(m.bytes[8]);
            return channels;
        };
        for (int i = 0; i < 300 && bandChannels().size() < 6; ++i) {
            ping.number = static_cast<std::uint32_t>(i + 1);
            data.Send(PingBytes(ping));
            Application::PumpUntil([&] { return bandChannels().size() >= 6; }, std::chrono::milliseconds(100));
        }
        EXPECT_EQ(bandChannels(), (std::set<int>{8, 9, 10, 11, 12, 13}));
        EXPECT_EQ(extension.Processor()->GetStatus(), SedClassProc::Configured);

        SedClassExtension* hook = SedClassWindows::Instance().Hook();
        ASSERT_NE(hook, nullptr);
        ASSERT_NE(hook->Cache(), nullptr) << "not attached to the views";
        SonarDataCache& lines = *hook->Cache();
        // The full band reaches the hook's display: a few more pings.
        for (int i = 0; i < 100 && !lines.GetRecent(6); ++i) {
            ping.number += 1;
            data.Send(PingBytes(ping));
            Application::PumpUntil([&] { return lines.GetRecent(6) != nullptr; }, std::chrono::milliseconds(100));
        }
        ASSERT_NE(lines.GetRecent(6), nullptr);
        lines.GetRecent(1)->layerMarks = {100, 300};
        lines.GetRecent(5)->layerMarks = {120, 320};
        hook->Classify();
        for (int age = 2; age <= 4; ++age) {
            EXPECT_GT(lines.GetRecent(age)->layerMarks[0], 0) << age;
            EXPECT_GT(lines.GetRecent(age)->layerMarks[1], 0) << age;
        }
        {
            std::lock_guard lock(extension.Lock());
            const SedClassLayerResult* seabed = extension.GetLayerResult(SedClassIF::SeabedEcho);
            ASSERT_NE(seabed, nullptr);
            EXPECT_EQ(seabed->bands.size(), 4u);
        }
        NetworkLinks::Instance().DataHub().RemoveObserver(&seen);
        platform::ui::DialogDriver(*app.MainFrame()).Close();
        EXPECT_TRUE(app.ExitDone());
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(SedClassStartUp, LivePingsComeBackAsBandChannels)
{
    if (std::getenv("VANTU_SC_CHILD"))
        GTEST_SKIP();
    EXPECT_EQ(RunChildTest("vantu_extensions_windows_tests", "SedClassStartUp.Child", "VANTU_SC_CHILD"),
              std::optional<int>(0));
}

} // namespace
} // namespace vantu::test
