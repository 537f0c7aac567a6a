// The status module through the program's start-up against the fixture
// sonar on 127.0.0.1: the status line shows the fixture's pings, the
// fixture's rolling towfish raises the roll alert, and the exit joins the
// alerts thread.
#include "core/acquisition/MessageLog.h"
#include "platform/ui/StatusBar.h"
#include "subbottom/StatusAlertManager.h"
#include "subbottom/windows/SubBottomResources.h"
#include "subbottom/windows/tests/SubBottomAppFixture.h"

#include <regex>

namespace subbottom::test {
namespace {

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
    SeafloorSonar::Options options;
    options.sideScan = false;
    options.pingsPerSecond = 40;
    options.samples = 400;
    SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    // Ping number, gain and signal on the one status line; the fixture's
    // towfish rolls up to 3 degrees, beyond the 1 degree allowed.
    Write("NerivadeSBPLastUsed.Qnf", FixtureLinkSettings(sonar) +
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
    ASSERT_TRUE(Application::PumpUntil([&] { return LogHas("ALERTS : Alerts pending"); }, std::chrono::seconds(10)));

    EXPECT_TRUE(status->Processor().AlertsThreadRunning());
    frame->SendCommand(ID_EXIT_NO_SAVE);
    EXPECT_TRUE(p.app.ShutdownDone());
    EXPECT_FALSE(status->Processor().AlertsThreadRunning()) << "the shut-down joined the alerts thread";
}

} // namespace
} // namespace subbottom::test
