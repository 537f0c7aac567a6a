/*
 * Tests the delayed launcher at three levels: parsing and quoting of command text, the main
 * routine called in-process, and the built program run through a shell. In-process launches put a
 * message box recorder in place first, so that usage and error boxes can be read back. Successful
 * launches leave a file that the test waits for, since the launched program may still be running
 * when the launcher returns. Those files live in a temporary folder that the fixture creates and
 * deletes.
 */
#include "utilities/DelayedLaunch.h"

#include "platform/clock/Clock.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Program.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace pp = platform::process;
using utilities::DelayedLaunchMain;
using utilities::ParseLaunchCommandLine;
using utilities::QuoteCommandWord;
using utilities::SplitCommandLine;

// The first word, quoted or not, is the program's own name and is skipped; the second is the delay
// and the rest is the command, kept as one string. In the quoted path case the three spaces before
// the command are dropped, giving delay 3 and "survey -x".
TEST(DelayedLaunchTest, CommandLineRules)
{
    struct Case {
        const char* line;
        bool usage;
        int delay;
        const char* command;
    } const cases[] = {
        {"waitlaunch 10 notepad file.txt", false, 10, "notepad file.txt"},
        {"\"C:\\Program Files\\wait launch.exe\"  3   survey -x", false, 3, "survey -x"},
        {"waitlaunch 0 app", false, 0, "app"},
        {"waitlaunch abc app", false, 0, "app"},      // not a number: 0
        {"waitlaunch 2.5 app a", false, 2, "app a"},  // read up to the point
        {"waitlaunch +4 app", false, 4, "app"},
        {"waitlaunch", true, 0, ""},
        {"waitlaunch   ", true, 0, ""},
        {"waitlaunch /?", true, 0, ""},
        {"waitlaunch 10", true, 0, ""},               // no command
        {"waitlaunch 10    ", true, 0, ""},
        {"waitlaunch -5 app", true, 0, ""},           // a negative delay
        {"waitlaunch 99999999999 app", true, 0, ""},  // beyond any wait
        {"\"unclosed quote 5 app", true, 0, ""},
    };
    for (const Case& c : cases) {
        const utilities::LaunchRequest r = ParseLaunchCommandLine(c.line);
        EXPECT_EQ(r.usage, c.usage) << c.line;
        // Delay and command are not checked for a usage result, so the 0 and empty text in those
        // rows are only fillers.
        if (c.usage) continue;
        EXPECT_EQ(r.delaySeconds, c.delay) << c.line;
        EXPECT_EQ(r.command, c.command) << c.line;
    }
    // A zero delay maps to 1 ms rather than 0, while 10 seconds gives 10000.
    EXPECT_EQ(utilities::LaunchWaitMilliseconds(0), 1);
    EXPECT_EQ(utilities::LaunchWaitMilliseconds(10), 10000);
}

// Quotes group blanks and vanish from the word, even in the middle: a"b c"d becomes ab cd. A
// backslash before a quote makes it literal, while those in C:\dir\file stay as they are. Shell
// signs such as $( and | are ordinary text.
TEST(DelayedLaunchTest, SplitsWordsWithQuotes)
{
    using Words = std::vector<std::string>;
    struct Case {
        const char* command;
        Words words;
    } const cases[] = {
        {"app a b", {"app", "a", "b"}},
        {"  app\t a  ", {"app", "a"}},
        {"app \"a b;c\" d", {"app", "a b;c", "d"}},
        {"\"/opt/my app/run\" x", {"/opt/my app/run", "x"}},
        {"app a\"b c\"d", {"app", "ab cd"}},
        {"app \"\"", {"app", ""}},
        {"app \\\"q\\\"", {"app", "\"q\""}},
        {"app C:\\dir\\file", {"app", "C:\\dir\\file"}},
        {"app \"tail\\\\\"", {"app", "tail\\"}},
        {"app $(rm -rf x) | y", {"app", "$(rm", "-rf", "x)", "|", "y"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.command), c.words) << c.command;

    // Quoting a word and splitting it again gives the word back.
    for (const std::string word : {"", "plain", "a b;c", "say \"hi\"", "end\\", "in \\\"side\\", "tab\there"}) {
        // The leading app keeps the tested word in second place. An empty word must come back as
        // an empty second word, so its quoted form cannot be blank.
        EXPECT_EQ(SplitCommandLine("app " + QuoteCommandWord(word)), (Words{"app", word})) << word;
    }
}

TEST(DelayedLaunchTest, UsageBoxAndMinusOne)
{
    pp::MessageBoxRecorder boxes;
    for (const char* line : {"waitlaunch", "waitlaunch /?", "waitlaunch 5", "waitlaunch -1 app"}) {
        // Each line must raise exactly one box; without clearing, the second pass would already
        // count two.
        boxes.Clear();
        EXPECT_EQ(DelayedLaunchMain(line), -1) << line;
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u) << line;
        EXPECT_EQ(shown[0].text, utilities::kLaunchUsageText);
        EXPECT_EQ(shown[0].caption, "Pemro WaitLaunch, Ver 4.02.950");
        // The mask leaves just the icon bits, so other flags in the box do not affect the check.
        EXPECT_EQ(shown[0].flags & pp::MB_ICONMASK, pp::MB_ICONQUESTION);
    }
}

class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("launch-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The probe's output once it appears (bounded wait), else empty.
    std::string WaitForOutput(const fs::path& file)
    {
        (void)platform::testing::WaitFor([&] { return fs::exists(file); }, platform::testing::kEventBound,
                                         std::chrono::milliseconds(20));
        // If the wait ran out, the stream does not open and the empty result fails the caller's
        // comparison.
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
};

TEST_F(LaunchFixture, StartsTheProgramWithItsArgumentsUnchanged)
{
    pp::MessageBoxRecorder boxes;
    const fs::path out = folder_ / "args.txt";
    const fs::path marker = folder_ / "marker";
    // Through a shell, ";" would end the command and the touch would run.
    const std::string line = "waitlaunch 0 " + QuoteCommandWord(UTILITIES_LAUNCH_PROBE) + " " +
                             QuoteCommandWord(out.string()) + " \"two words; touch " + marker.string() +
                             "\" $HOME plain";
    EXPECT_EQ(DelayedLaunchMain(line), 0);
    // The probe writes one argument per line, which shows that the quoted part arrived as one word
    // and $HOME was not expanded.
    EXPECT_EQ(WaitForOutput(out), "two words; touch " + marker.string() + "\n$HOME\nplain\n");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(LaunchFixture, WaitsTheDelayOnTheProgramsClock)
{
    pp::MessageBoxRecorder boxes;
    platform::clock::ScopedTestClock clock;
    const std::uint64_t start = platform::clock::TickCount64();
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> startedAt{0};
    // Time moves a second at a time while the launcher waits.
    std::thread ticker([&] {
        // Ten steps cover the 10-second delay in roughly 20 ms of real time.
        while (!done) {
            clock.AdvanceMs(1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const fs::path out = folder_ / "late.txt";
    const int rc = DelayedLaunchMain("waitlaunch 10 " + QuoteCommandWord(UTILITIES_LAUNCH_PROBE) + " " +
                                     QuoteCommandWord(out.string()) + " late");
    // Extra ticks before this read can only raise the value, so the check below is a lower bound:
    // it catches a launch that came too early.
    startedAt = platform::clock::TickCount64();
    done = true;
    // The thread uses clock and done by reference, so it must end before they go out of scope;
    // destroying a joinable thread would also terminate the process.
    ticker.join();
    EXPECT_EQ(rc, 0);
    EXPECT_GE(startedAt.load() - start, 10000u);
    EXPECT_EQ(WaitForOutput(out), "late\n");
}

TEST_F(LaunchFixture, MissingProgramGivesTheErrorBoxAndFails)
{
    pp::MessageBoxRecorder boxes;
    const std::string missing = (folder_ / "no-such-program").string();
    EXPECT_EQ(DelayedLaunchMain("waitlaunch 0 " + missing + " arg"), 1);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "WaitLaunch error !");
    EXPECT_EQ(shown[0].flags & pp::MB_ICONMASK, pp::MB_ICONERROR);
    EXPECT_EQ(shown[0].text, "Error creating process:\n" + missing + " arg\n\n: No such file or directory");
}

TEST_F(LaunchFixture, PathsAreUsedAsGivenAndFailuresSayWhy)
{
    const fs::path notExecutable = folder_ / "notes.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // launch. It is created without execute permission, hence the "Permission denied" row.
    std::ofstream(notExecutable) << "not a program\n";
    const fs::path out = folder_ / "started.txt";
    // The probe's own name in a folder that does not exist: never the probe
    // that lies beside the running program.
    const std::string elsewhere = "/nonexistent/dir/" + fs::path(UTILITIES_LAUNCH_PROBE).filename().string();
    struct Case {
        std::string program;
        const char* reason;
    } const cases[] = {
        {elsewhere, "No such file or directory"},
        {elsewhere + ".exe", "No such file or directory"},
        {folder_.string(), "Is a directory"},
        {notExecutable.string(), "Permission denied"},
    };
    for (const Case& c : cases) {
        pp::MessageBoxRecorder boxes;
        // The output path is passed along so that a probe started by mistake would leave
        // started.txt behind, which the check after the loop would find.
        const std::string command = QuoteCommandWord(c.program) + " " + QuoteCommandWord(out.string());
        EXPECT_EQ(DelayedLaunchMain("waitlaunch 0 " + command), 1) << c.program;
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), 1u) << c.program;
        EXPECT_EQ(shown[0].text, "Error creating process:\n" + command + "\n\n: " + c.reason);
    }
    EXPECT_FALSE(fs::exists(out));
    // A path with a folder in it, the probe's own, still starts.
    pp::MessageBoxRecorder boxes;
    EXPECT_EQ(DelayedLaunchMain("waitlaunch 0 " + QuoteCommandWord(UTILITIES_LAUNCH_PROBE) + " " +
                                QuoteCommandWord(out.string()) + " given"),
              0);
    EXPECT_EQ(WaitForOutput(out), "given\n");
}

// The program itself, started as a boot script or ssh would start it: no
// display and no toolkit platform in its environment.
TEST_F(LaunchFixture, RunsWithoutADisplay)
{
    const fs::path script = folder_ / "job.sh";
    const fs::path marker = folder_ / "ran";
    std::ofstream(script) << "#!/bin/sh\necho ran > '" << marker.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    const fs::path errors = folder_ / "stderr.txt";
    // Runs the built program under a shell and returns its exit code and stderr text. Each run
    // truncates the error file, so the text belongs to that run alone.
    auto run = [&](const std::string& args) {
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                    std::string(UTILITIES_WAITLAUNCH) + "' " + args + " 2>'" + errors.string() + "'";
        const auto child = pp::StartProgram("/bin/sh", {"-c", command});
        EXPECT_TRUE(child.has_value());
        const std::optional<int> code = child ? pp::WaitForProgram(*child, std::chrono::seconds(60)) : std::nullopt;
        std::ifstream in(errors);
        std::stringstream text;
        text << in.rdbuf();
        // Exit codes lie in 0 to 255, so -1000 marks a child that did not start or gave no code
        // within 60 seconds.
        return std::make_pair(code.value_or(-1000), text.str());
    };

    const auto [launched, launchErrors] = run("0 '" + script.string() + "'");
    EXPECT_EQ(launched, 0) << launchErrors;
    EXPECT_EQ(WaitForOutput(marker), "ran\n");
    EXPECT_EQ(launchErrors, "");

    const auto [usage, usageText] = run("");
    // An exit status keeps only the low eight bits, so -1 arrives as 255.
    EXPECT_EQ(usage, 255);  // -1
    // Without a display the box goes to stderr as its caption in brackets, then the text and a
    // newline.
    EXPECT_EQ(usageText, "[Pemro WaitLaunch, Ver 4.02.950] " + std::string(utilities::kLaunchUsageText) + "\n");

    const auto [failed, failure] = run("0 /nonexistent/program");
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(failure, "[WaitLaunch error !] Error creating process:\n/nonexistent/program\n\n: No such file or "
                       "directory\n");
}

}  // namespace
