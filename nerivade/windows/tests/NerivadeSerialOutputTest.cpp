// The serial output of the running program: Nerivade started by its own
// start-up (type 4) against the fixture sonar on loopback, a compass on one
// pseudo-terminal and the output line on another. A plotter or an autopilot
// takes a heading sentence as a heading, so one goes out only while the
// program has a heading: none before the compass speaks, then the compass's,
// and none again once the compass has gone quiet. The depth line, valid all
// the while (the sonar marks its depth), goes out every second and shows
// that the output kept running. The program runs in a child process (the
// link manager and its hubs start once per process).
#include "nerivade/windows/tests/RunFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/app/SystemTypes.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "mainframe/CMainFrame.h"
#include "nerivade/windows/CVantu2App.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Program.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "platform/ui/Application.h"
#include "tools/SeafloorSonar.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;

constexpr const char* kChild = "NERIVADE_SERIAL_OUTPUT_CHILD";
constexpr int kCompassPort = 11;
constexpr int kOutputPort = 12;
constexpr const char* kDepthLine = "000,000.0,";
constexpr const char* kHeading = "$QVHDG,";

// A compass on a pseudo-terminal, ten true headings a second while it speaks.
class Compass {
public:
    Compass()
    {
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                if (speaking_.load())
                    pty_.Write("$HEHDT,123.45,T*" + Checksum("HEHDT,123.45,T") + "\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
    }
    ~Compass()
    {
        stop_ = true;
        thread_.join();
    }
    const std::string& Device() const { return pty_.SlavePath(); }
    void Speak(bool on) { speaking_ = on; }

private:
    static std::string Checksum(const std::string& body)
    {
        unsigned sum = 0;
        for (char c : body)
            sum ^= static_cast<unsigned char>(c);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", sum);
        return hex;
    }
    serialtest::PtyPair pty_;
    std::atomic<bool> stop_{false}, speaking_{false};
    std::thread thread_;
};

// What the output line has sent so far, read while the program runs.
class OutputLine {
public:
    const std::string& Device() const { return pty_.SlavePath(); }
    bool Valid() const { return pty_.Valid(); }
    const std::string& Text()
    {
        text_ += pty_.Drain(0);
        return text_;
    }
    // Forgets what was sent so far, including what waits unread on the line.
    void Forget()
    {
        pty_.Drain(0);
        text_.clear();
    }
    // Runs the program until `count` depth lines came since the last Forget.
    bool DepthLines(int count)
    {
        return Application::PumpUntil([&] { return Count(Text(), kDepthLine) >= count; }, std::chrono::seconds(30));
    }
    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

private:
    serialtest::PtyPair pty_;
    std::string text_;
};

void HeadingRun()
{
    const int type = 4;
    const fs::path folder = test::EnterRunFolder("nerivade-serial-output", type);
    tools::SeafloorSonar::Options options;
    options.samples = 500;
    tools::SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    Compass compass;
    OutputLine output;
    ASSERT_TRUE(output.Valid());
    platform::serial::SetComPortDevice(kCompassPort, compass.Device());
    platform::serial::SetComPortDevice(kOutputPort, output.Device());
    {
        std::ofstream f(folder / "base" / SystemTypeLookup(type).currentFile);
        test::WriteSonarLinks(f, sonar.CommandPort(), sonar.DataPort());
        f << "[General]\nheadingOutput=1\ndepthOutput2=1\n"
          << "[Nav0]\nPort=" << kCompassPort << "\nEnable=1\nBaud=4800\n"
          << "[OUTPUTSERIAL0]\nport=" << kOutputPort << "\nbaud=4800\n";
    }

    platform::process::MessageBoxRecorder boxes;
    {
        CVantu2App app;
        ASSERT_TRUE(app.InitInstance(""));
        CSubBottomWindow* window = app.DisplayWindow();
        ASSERT_NE(window, nullptr);
        const CSubBottomData* data = window->Document();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(Application::PumpUntil([&] { return data->depthValid != 0; }, std::chrono::seconds(60)))
            << "no ping reached the display";

        // No compass yet: the depth goes out, no heading does.
        output.Forget();
        ASSERT_TRUE(output.DepthLines(2)) << output.Text();
        EXPECT_EQ(OutputLine::Count(output.Text(), kHeading), 0) << output.Text();

        // The compass speaks: its heading goes out.
        compass.Speak(true);
        EXPECT_TRUE(Application::PumpUntil([&] { return output.Text().find("$QVHDG,123.45,,,,*") != std::string::npos; },
                                           std::chrono::seconds(30)))
            << output.Text();

        // The compass goes quiet: once the pings carry no heading, none goes
        // out. A heading sentence of the second before may still be on its
        // way, right after that second's depth line: only what follows the
        // first depth line counts.
        compass.Speak(false);
        ASSERT_TRUE(Application::PumpUntil([&] { return data->headingValid == 0; }, std::chrono::seconds(60)))
            << "the pings kept the compass's heading";
        output.Forget();
        ASSERT_TRUE(output.DepthLines(3)) << output.Text();
        const std::string after = output.Text().substr(output.Text().find(kDepthLine) + 1);
        EXPECT_EQ(OutputLine::Count(after, kHeading), 0) << output.Text();

        app.State().exitRequest = 1;
        EXPECT_TRUE(Application::PumpUntil([&] { return !app.MainFrame()->HasWindow(); }, std::chrono::seconds(30)));
        app.ExitInstance();
    }
    platform::serial::SetComPortDevice(kCompassPort, "");
    platform::serial::SetComPortDevice(kOutputPort, "");
    fs::current_path(fs::temp_directory_path());
    std::error_code error;
    fs::remove_all(folder, error);
}

TEST(NerivadeSerialOutput, Child)
{
    if (std::getenv(kChild) == nullptr)
        GTEST_SKIP() << "run by NerivadeSerialOutput.HeadingGoesOutOnlyWhileThereIsOne";
    HeadingRun();
}

TEST(NerivadeSerialOutput, HeadingGoesOutOnlyWhileThereIsOne)
{
    if (std::getenv(kChild) != nullptr)
        GTEST_SKIP();
    const std::optional<int> status = test::RunChildTest(kChild, "NerivadeSerialOutput.Child");
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace nerivade
