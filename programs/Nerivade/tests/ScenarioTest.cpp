// Nerivade as an operator meets it: started as its main() starts it, on a
// 1280 x 1024 screen, against the fixture sonar on loopback; every command
// of every menu opened in turn through the menu and closed again with the
// keys or buttons a person would use; then File > Exit / Save Settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/app/SystemTypes.h"
#include "mainframe/CMainFrame.h"
#include "nerivade/windows/CVantu2App.h"
#include "nerivade/windows/tests/RunFolder.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/scenario/Scenario.h"
#include "recording/CoverageMapperLink.h"
#include "tools/SeafloorSonar.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

// A dual-frequency side-scan system in a run folder of the test's own, its
// current settings file pointing both sonar links at the fixture sonar.
class NerivadeScenario : public ::testing::Test {
protected:
    static constexpr int kType = 4;  // dual-frequency side-scan

    NerivadeScenario()
        : folder(test::EnterRunFolder("nerivade-scenario", kType)),
          current((folder / "base" / SystemTypeLookup(kType).currentFile).string()),
          sonar(Pings())
    {
        std::ofstream f(current);
        test::WriteSonarLinks(f, sonar.CommandPort(), sonar.DataPort());
    }
    void SetUp() override { ASSERT_TRUE(sonar.Running()); }

    static tools::SeafloorSonar::Options Pings()
    {
        tools::SeafloorSonar::Options options;
        options.pingsPerSecond = 10;
        options.samples = 500;
        return options;
    }

    const fs::path folder;
    const std::string current;
    tools::SeafloorSonar sonar;
    // The companion programs count as running, so none is started: a
    // coverage mapper started here would outlive the test (and hold its
    // output open).
    platform::process::WindowTitleRegistry::Entry contactBook =
        platform::process::WindowTitleRegistry::Register("Nerivade Contact Book");
    platform::process::WindowTitleRegistry::Entry mapper =
        platform::process::WindowTitleRegistry::Register(CoverageMapperLink::MapperWindowTitle);
};

TEST_F(NerivadeScenario, EveryMenuCommandThenExit)
{
    // As main() does it.
    int argc = 1;
    char name[] = "Nerivade";
    char* argv[] = {name, nullptr};
    platform::ui::Application framework(argc, argv, "Nerivade");
    CVantu2App app;
    ASSERT_TRUE(app.InitInstance(""));

    bool exited = false;
    sc::ScheduleEveryCommandThenExit("File > Exit / Save Settings", 3s, true, exited, {},
                                     [] { EXPECT_TRUE(sc::SaveMenuPicture("View", "nerivade-view-menu.png")); });
    framework.Run();
    app.ExitInstance();

    EXPECT_TRUE(exited);
    // The exit saved the window's place and the links to the current file.
    const auto sections = platform::profile::GetPrivateProfileSectionNames(current);
    for (const char* section : {"Position", "General", "Message", "MessageSonarCommand"})
        EXPECT_NE(std::find(sections.begin(), sections.end(), section), sections.end()) << section;
    EXPECT_EQ(platform::profile::GetPrivateProfileString("MessageSonarData", "Port", "", current),
              std::to_string(sonar.DataPort()));
}

// A recording named on the command line that the recorder refuses: the
// running program says why, with the file's name, where the operator looks
// (the Disk page, or a box while the page is not shown), and the program
// goes on.
TEST_F(NerivadeScenario, ARefusedRecordingSaysWhy)
{
    const fs::path notes = folder / "notes.qdx";
    std::ofstream(notes) << std::string(4000, 'n');

    int argc = 2;
    char name[] = "Nerivade";
    std::string parameter = notes.string();
    char* argv[] = {name, parameter.data(), nullptr};
    platform::ui::Application framework(argc, argv, "Nerivade");
    CVantu2App app;
    ASSERT_TRUE(app.InitInstance(parameter));

    bool told = false, exited = false;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        // The Disk page is not on the screen: the reason comes in a box.
        told = sc::AnswerBox("notes.qdx: not a QDX recording", "OK", 30s);
        EXPECT_TRUE(sc::Responsive());
        exited = sc::Finish("File > Exit / Save Settings");
    });
    framework.Run();
    app.ExitInstance();
    EXPECT_TRUE(told);
    EXPECT_TRUE(exited);
}

} // namespace
} // namespace nerivade
