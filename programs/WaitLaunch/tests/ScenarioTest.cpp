// WaitLaunch as a user meets it, through its main path (the arguments joined
// into one command line, as main() joins them), on a 1280 x 1024 screen: with
// no arguments it shows its usage box, which closes with Escape; with a
// program it starts it after the delay; with a program that is not there it
// shows the error box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/Program.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/TestPrograms.h"
#include "platform/ui/Application.h"
#include "platform/ui/scenario/Scenario.h"
#include "utilities/DelayedLaunch.h"
#include "platform/testing/Wait.h"

namespace utilities {
namespace {

namespace fs = std::filesystem;
namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

// main()'s command line from its arguments.
std::string Line(const std::vector<std::string>& words)
{
    std::string line = QuoteCommandWord("WaitLaunch");
    for (const std::string& w : words) line += " " + QuoteCommandWord(w);
    return line;
}

TEST(WaitLaunchScenario, UsageLaunchAndError)
{
    platform::testing::TestFolder folder("waitlaunch-scenario");
    int argc = 1;
    char name[] = "WaitLaunch";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "WaitLaunch");

    // No arguments: the usage box, closed with Escape.
    sc::RunScript([] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        sc::ExpectMainWindowAndViews();
        EXPECT_TRUE(sc::CloseMainDialog());
    });
    EXPECT_EQ(DelayedLaunchMain(Line({})), -1);

    // A program: started after the delay, with its arguments.
    const fs::path out = folder / "args.txt";
    EXPECT_EQ(DelayedLaunchMain(Line({"1", UTILITIES_LAUNCH_PROBE, out.string(), "two words"})), 0);
    std::string text;
    EXPECT_TRUE(platform::testing::WaitFor([&] {
        std::stringstream s;
        s << std::ifstream(out).rdbuf();
        text = s.str();
        return text.find("two words") != std::string::npos;
    }, platform::testing::kEventBound, 20ms)) << text;

    // A program that is not there: the error box, as wide as its title
    // needs beside a title bar's buttons (a window manager would cut it),
    // closed with its OK button.
    sc::RunScript([] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        sc::ExpectMainWindowAndViews();
        EXPECT_TRUE(sc::WaitForText("Error creating process"));
        if (const QWidget* box = QApplication::activeModalWidget()) {
            QFont bold = box->font();
            bold.setBold(true);
            EXPECT_EQ(box->windowTitle().toStdString(), "WaitLaunch error !");
            EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 100);
        } else {
            ADD_FAILURE() << "no error box";
        }
        EXPECT_TRUE(sc::CloseMainDialog("OK"));
    });
    EXPECT_EQ(DelayedLaunchMain(Line({"0", (folder / "no-such-program").string()})), 1);
}

// The system's request to end (SIGTERM) taken as the launcher's own exit,
// through the program itself: during the wait it ends with status 0 and
// starts nothing; with its usage box showing, the box closes as its close
// box closes it and the launcher ends as after the box (-1).
TEST(WaitLaunchProgram, TheRequestToEndIsTheLaunchersOwnExit)
{
    namespace pp = platform::process;
    platform::testing::TestFolder folder("waitlaunch-end");
    const fs::path out = folder / "args.txt";
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{"600", UTILITIES_LAUNCH_PROBE, out.string(), "started"}, 0}, {{}, 255}};
    for (const auto& c : cases) {
        const auto id = pp::StartProgram(WAITLAUNCH_PROGRAM, c.args);
        ASSERT_TRUE(id);
        // Asked to end whatever happens, so that no program outlives the test.
        const bool caught = platform::testing::WaitUntilTerminationIsCaught(*id, 30s);
        pp::AskProgramToEnd(*id);
        const auto status = pp::WaitForProgram(*id, 60s);
        ASSERT_TRUE(caught) << "SIGTERM is not caught";
        ASSERT_TRUE(status) << "still running " << c.args.size();
        EXPECT_EQ(*status, c.status) << c.args.size();
    }
    EXPECT_FALSE(fs::exists(out));
}

} // namespace
} // namespace utilities
