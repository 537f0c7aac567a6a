// The pulse calibration dialogs in the running program: Nerivade started by
// its application object against the seafloor sonar on loopback (one system
// type per child process: the link manager and its hubs are process-wide and
// start once). "&MultiPulse Calibration" opens the dialog of the type, whose
// messages reach the sonar through the program's calibration controller and
// command link; Done, and the command that closes it, tell the sonar to leave
// its calibration mode.
#include "nerivade/windows/tests/RunFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "controlpages/windows/PulseCalibrationDialogs.h"
#include "core/NetworkLinks.h"
#include "core/NetworkSettings.h"
#include "core/app/SystemTypes.h"
#include "mainframe/CMainFrame.h"
#include "mainframe/MainFrameDialogs.h"
#include "nerivade/windows/CVantu2App.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Program.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "tools/SeafloorSonar.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;
using platform::ui::DialogDriver;

constexpr const char* kTypeVariable = "NERIVADE_CALIBRATION_TYPE";

std::vector<std::uint8_t> Value(int v)
{
    return {static_cast<std::uint8_t>(v), 0, 0, 0};
}

void CalibrationRun(int type)
{
    const fs::path folder = nerivade::test::EnterRunFolder("nerivade-calibration", type);
    tools::SeafloorSonar::Options options;
    options.pingsPerSecond = 10;
    options.samples = 200;
    tools::SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    {
        std::ofstream f(folder / "base" / SystemTypeLookup(type).currentFile);
        test::WriteSonarLinks(f, sonar.CommandPort(), sonar.DataPort());
            }
    const std::string className = type == 13 ? "PulseCalibrationJorv" : "multiPulseCalibration";
    // Done and the closing command each send "calibration mode off" to the
    // calibrated subsystem(s): both side-scan subsystems on the two-frequency type.
    const int offMessages = type == 13 ? 2 : 1;

    platform::process::MessageBoxRecorder boxes;
    {
        CVantu2App app;
        ASSERT_TRUE(app.InitInstance());
        NetworkStatus status;
        ASSERT_TRUE(Application::PumpUntil([&] {
            NetworkLinks::Instance().GetLinkState(status);
            return (status.command.connectionCounter & 1) && (status.data.connectionCounter & 1);
        }, std::chrono::seconds(30)));
        CMainFrame& frame = *app.MainFrame();
        MainFrameDialogs& dialogs = frame.Dialogs();
        platform::ui::CmdUI ui(32772);
        EXPECT_TRUE(frame.OnUpdateCmdMsg(ui) && ui.Enabled());

        // Opened by its command: the real class, the calibration mode on.
        const int modes = sonar.ReceivedCount(1186);
        const int blocks = sonar.ReceivedCount(1180);
        ASSERT_TRUE(frame.SendCommand(32772));
        auto* dialog = dynamic_cast<PulseCalibrationDialog*>(dialogs.Get(className));
        ASSERT_NE(dialog, nullptr) << className;
        EXPECT_TRUE(dialog->Window().IsWindowVisible());
        EXPECT_EQ(dialog->Window().TemplateId(), type == 13 ? 311 : 141);
        EXPECT_TRUE(Application::PumpUntil([&] { return sonar.ReceivedCount(1186) >= modes + offMessages; },
                                           platform::testing::kEventBound));
        EXPECT_EQ(sonar.LastPayload(1186), Value(0));
        // The frame's periodic refresh sends the offset and region: status
        // requests and the set requests of the whole 804-byte block.
        EXPECT_TRUE(Application::PumpUntil([&] { return sonar.LastPayload(1180).size() == 804; },
                                           platform::testing::kEventBound))
            << sonar.ReceivedCount(1180) - blocks << " 1180 messages";
        // A button's message.
        const int sources = sonar.ReceivedCount(1183);
        DialogDriver(dialog->Window()).Click(1068);
        EXPECT_TRUE(Application::PumpUntil([&] { return sonar.ReceivedCount(1183) == sources + 1; },
                                           platform::testing::kEventBound));
        EXPECT_EQ(sonar.LastPayload(1183), Value(0));

        // Done: the calibration mode off; the frame then removes the dialog.
        const int beforeDone = sonar.ReceivedCount(1186);
        DialogDriver(dialog->Window()).Click(platform::ui::IDOK);
        EXPECT_TRUE(Application::PumpUntil([&] { return sonar.ReceivedCount(1186) == beforeDone + offMessages; },
                                           platform::testing::kEventBound));
        EXPECT_EQ(sonar.LastPayload(1186), Value(1));
        EXPECT_TRUE(Application::PumpUntil([&] { return dialogs.Get(className) == nullptr; },
                                           platform::testing::kEventBound));

        // Opened again and closed by its command: the same finish.
        // Every calibrated subsystem's "on" is in before the close is counted.
        const int beforeOpen = sonar.ReceivedCount(1186);
        ASSERT_TRUE(frame.SendCommand(32772));
        ASSERT_NE(dialogs.Get(className), nullptr);
        EXPECT_TRUE(Application::PumpUntil([&] {
            return sonar.ReceivedCount(1186) == beforeOpen + offMessages && sonar.LastPayload(1186) == Value(0);
        }, platform::testing::kEventBound));
        const int beforeCommand = sonar.ReceivedCount(1186);
        ASSERT_TRUE(frame.SendCommand(32772));
        EXPECT_EQ(dialogs.Get(className), nullptr);
        EXPECT_TRUE(Application::PumpUntil([&] { return sonar.ReceivedCount(1186) == beforeCommand + offMessages; },
                                           platform::testing::kEventBound));
        EXPECT_EQ(sonar.LastPayload(1186), Value(1));

        app.State().exitRequest = 1;
        EXPECT_TRUE(Application::PumpUntil([&] { return !frame.HasWindow(); }, std::chrono::seconds(30)));
        app.ExitInstance();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    fs::current_path(fs::temp_directory_path());
    std::error_code error;
    fs::remove_all(folder, error);
}

// The child's part: one type.
TEST(NerivadeCalibration, OneType)
{
    const char* type = std::getenv(kTypeVariable);
    if (!type)
        GTEST_SKIP() << "run by NerivadeCalibration.BothDialogs";
    CalibrationRun(std::atoi(type));
}

TEST(NerivadeCalibration, BothDialogs)
{
    if (std::getenv(kTypeVariable))
        GTEST_SKIP();
    for (const int type : {13, 26}) {
        ::setenv(kTypeVariable, std::to_string(type).c_str(), 1);
        auto child = platform::process::StartProgram("nerivade_windows_tests",
                                                     {"--gtest_filter=NerivadeCalibration.OneType"});
        ::unsetenv(kTypeVariable);
        ASSERT_TRUE(child.has_value());
        const std::optional<int> status = platform::process::WaitForProgram(*child, std::chrono::seconds(200));
        ASSERT_TRUE(status.has_value()) << "type " << type << " did not end";
        EXPECT_EQ(*status, 0) << "type " << type;
    }
}

}  // namespace
}  // namespace nerivade
