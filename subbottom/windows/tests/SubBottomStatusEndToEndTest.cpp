// The status module and the multi-ping controller through the program's
// start-up against the fixture sonar on 127.0.0.1: the status line shows
// the fixture's pings, the fixture's rolling towfish raises the roll alert,
// the exit joins the alerts thread, and the multi-ping controller sets the
// rate and window that its altitude allows at the fixture.
#include "core/LittleEndian.h"
#include "core/acquisition/MessageLog.h"
#include "platform/ui/StatusBar.h"
#include "subbottom/MultiPingSubBottomSettings.h"
#include "subbottom/StatusAlertManager.h"
#include "subbottom/windows/SetupAlert.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SubBottomResources.h"
#include "platform/ui/Application.h"
#include "subbottom/windows/tests/SubBottomAppFixture.h"
#include "tools/SeafloorSonar.h"
#include "tools/SonarLinkSettings.h"
#include "platform/testing/Wait.h"

#include <regex>

namespace subbottom::test {
namespace {

using nerivade::tools::SeafloorSonar;
using nerivade::tools::SonarLinkSettings;
using platform::ui::Application;

bool LogHas(const std::string& text)
{
    vantu::MessageLog& log = vantu::MessageLog::Instance();
    const int last = log.GetLineCount();
    for (int n = std::max(1, last - 80); n <= last; ++n)
        if (std::optional<std::string> line = log.GetLine(n); line && line->find(text) != std::string::npos)
            return true;
    return false;
}

TEST_F(SubBottomApp, StatusLinesShowTheFixturesPingsAndItsRollRaisesTheAlert)
{
    SeafloorSonar sonar(nerivade::tools::SubBottomProfiler(40, 400));
    ASSERT_TRUE(sonar.Running());
    // Ping number, gain and signal on the one status line; the fixture's
    // towfish rolls up to 3 degrees, beyond the 1 degree allowed.
    Write("NerivadeSBPLastUsed.Qnf", SonarLinkSettings(sonar) +
                                         "[Status]\nSUBFlags=7\nLatLong=0\nKP=0\nStatusLines=1\n"
                                         "RollWarningEnable=1\nRollMin=-1\nRollMax=1\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    CMainFrame* frame = p.app.MainFrame();
    StatusAlertManager* status = p.app.StatusModule();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(&Status(), status) << "the frame reads the program's status module";
    EXPECT_EQ(status->GetAlertSettings().RollMax, 1.0f) << "loaded from the program's settings file";

    platform::ui::StatusBar* line = frame->StatusLine(0);
    ASSERT_NE(line, nullptr);
    const std::regex shown(R"(^SB ([0-9]+) \| SBS [0-9]{3} \| SBG [0-9]+ ?$)");
    std::smatch m;
    std::string text;
    ASSERT_TRUE(Application::PumpUntil(
        [&] {
            text = line->GetPaneText(0);
            return std::regex_match(text, m, shown) && std::stoi(m[1]) > 5;
        },
        std::chrono::seconds(30)))
        << text;

    ASSERT_TRUE(Application::PumpUntil([&] { return (status->GetAlertFlags() & AlertRoll) != 0; },
                                       std::chrono::seconds(30)));
    ASSERT_TRUE(Application::PumpUntil([&] { return LogHas("ALERTS : Alerts pending"); }, platform::testing::kEventBound));

    // The Options sheet edits these alert settings on its "Alerts" page.
    frame->SendCommand(ID_CONTROL_PANEL);
    ASSERT_NE(frame->GetSetupSheet(), nullptr);
    EXPECT_NE(frame->GetSetupSheet()->FindPage<SetupAlert>(), nullptr);

    EXPECT_TRUE(status->Processor().AlertsThreadRunning());
    frame->SendCommand(ID_EXIT_NO_SAVE);
    EXPECT_TRUE(p.app.ShutdownDone());
    EXPECT_FALSE(status->Processor().AlertsThreadRunning()) << "the shut-down joined the alerts thread";
}

TEST_F(SubBottomApp, MultiPingSetsTheRateAndWindowOfTheFixturesAltitude)
{
    SeafloorSonar::Options options = nerivade::tools::SubBottomProfiler(40, 400); // 75 m at 4000 samples a second
    options.altitude = 12.0f;
    SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    Write("VantuConfig.ini", "[VantuConfig]\nMultiPingSB=1\n");
    Write("NerivadeSBPLastUsed.Qnf",
          SonarLinkSettings(sonar) + "[MultipingSBIF]\nMultipingSubbottomAlgorithm=1\nUpdateInterval=1\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    MultiPingSubBottomSettings* multiPing = p.app.MultiPing();
    ASSERT_NE(multiPing, nullptr);
    EXPECT_EQ(p.manager.ExtensionCount(), 1);
    EXPECT_EQ(multiPing->GetSettings().Algorithm, 1);

    // About 12 m of water below the profiler and 100 m recorded below the
    // seabed: one pulse, (12 + 100) / 750 s apart, the window opening at
    // the seabed and left open.
    auto windowOk = [&](const SeafloorSonar::Command& c) {
        if (c.type != 81 || c.payload.size() != 16)
            return false;
        const std::int32_t delay = nerivade::LeReadI32(c.payload, 4);
        return delay >= 62 && delay <= 66 && nerivade::LeReadI32(c.payload, 8) == 0 &&
               nerivade::LeReadI32(c.payload, 12) == 250000;
    };
    auto rateOk = [&](const SeafloorSonar::Command& c) {
        if (c.type != 124 || c.commandType != 0 || c.payload.size() != 4)
            return false;
        const std::int32_t rate = nerivade::LeReadI32(c.payload, 0);
        return rate >= 6670 && rate <= 6720;
    };
    bool window = false, rate = false;
    ASSERT_TRUE(Application::PumpUntil(
        [&] {
            for (const SeafloorSonar::Command& c : sonar.Commands()) {
                window = window || windowOk(c);
                rate = rate || rateOk(c);
            }
            return window && rate;
        },
        std::chrono::seconds(30)))
        << "window " << window << " rate " << rate << "\n" << sonar.CommandSummary();
    const MultiPingResults status = multiPing->GetStatus();
    EXPECT_GE(status.resultCounter, 1);
    EXPECT_EQ(status.pulsesInWater, 1);
    EXPECT_NEAR(status.meanAltitude, 12.0f, 0.35f);
    p.app.MainFrame()->SendCommand(ID_EXIT_NO_SAVE);
}

TEST_F(SubBottomApp, MultiPingSwitchedOffInTheSystemConfigurationRegistersNothing)
{
    Write("VantuConfig.ini", "[VantuConfig]\nMultiPingSB=0\n");
    Write("NerivadeSBPLastUsed.Qnf", "[Message]\nEnableNetworkIO=0\n");
    Program p;
    ASSERT_TRUE(p.app.InitInstance());
    EXPECT_EQ(p.app.MultiPing(), nullptr);
    EXPECT_EQ(p.manager.ExtensionCount(), 0);
    p.app.MainFrame()->SendCommand(ID_EXIT_NO_SAVE);
}

} // namespace
} // namespace subbottom::test
