// Vantu as an operator meets it: started as its main() starts it, on a
// 1280 x 1024 screen, against the fixture sonar on loopback; every command
// of every menu opened in turn through the menu and closed again; the help
// keys pressed and display 0's gain chosen from the tool bar's list; then
// File > Exit / Save Settings, which writes the settings file.
#include <gtest/gtest.h>

#include <string>

#include "platform/profile/Profile.h"
#include "platform/ui/Messages.h"
#include "platform/ui/scenario/Scenario.h"
#include "programs/Vantu/tests/ScenarioRun.h"
#include "vantu/DisplayParameterStore.h"

namespace vantu {
namespace {

namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(VantuScenario, EveryMenuCommandThenExit)
{
    test::ScenarioFolder run("vantu-scenario");
    ASSERT_TRUE(run.Sonar().Running());
    test::AsMain vantu;
    ASSERT_TRUE(vantu.app.InitInstance());

    bool exited = false;
    int gain = 0;
    sc::ScheduleEveryCommandThenExit("File > Exit / Save Settings", 3s, true, exited, [&gain] {
        // Help Topics, F1 and Shift+F1 each say that help cannot be shown here.
        for (const sc::Outcome& help :
             {sc::Open("Help > Help Topics"), sc::Press(platform::ui::VK_F1), sc::Press(platform::ui::VK_F1, true)}) {
            ASSERT_EQ(help.opened.size(), 1u) << help.command;
            EXPECT_EQ(help.opened[0].title, "Vantu") << help.command;
            EXPECT_TRUE(help.allClosed) << help.command;
        }
        EXPECT_TRUE(sc::ChooseFromToolBarList("16"));
        gain = DisplayParameterStore::Instance().GetChannelParameters(0).Gain;
    }, [] { EXPECT_TRUE(sc::SaveMenuPicture("View", "vantu-view-menu.png")); });
    vantu.framework.Run();
    vantu.app.ExitInstance();

    EXPECT_TRUE(exited);
    EXPECT_EQ(gain, 16);
    const std::string saved = (run.Path() / "VantuDefaults.Qnf").string();
    EXPECT_EQ(platform::profile::GetPrivateProfileString("Main", "SystemVersion", "", saved), "11");
    EXPECT_EQ(platform::profile::GetPrivateProfileString("MessageSonarData", "Port", "", saved),
              std::to_string(run.Sonar().DataPort()));
}

} // namespace
} // namespace vantu
