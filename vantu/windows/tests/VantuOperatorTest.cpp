// What an operator does with Vantu, through its own start-up in a child
// process against a seafloor sonar on loopback: the sonar's status record
// on the status line, the thermal printer following its port and its
// switch, the first visit of the Disk page (and of every page) after a
// dialog closed with Enter, and a playback with the page's defaults of what
// the recorder wrote with its own.
#include "platform/process/MessageBoxRecorder.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/serial/ParallelPort.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/windows/CColorStatusBar.h"
#include "display/waterfall/DisplaysManager.h"
#include "tools/SeafloorSonar.h"
#include "vantu/EnterKeyFlags.h"
#include "vantu/PrintManager.h"
#include "vantu/StorageSettings.h"
#include "vantu/tests/ChildTest.h"
#include "platform/testing/TestFolder.h"
#include "vantu/tests/VantuSettingsFiles.h"
#include "vantu/windows/CMainFrame.h"
#include "vantu/windows/CVantuApp.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/windows/DlgMainOptions.h"
#include "vantu/windows/VantuFrameResources.h"
#include "vantu/windows/pages/CfgStorage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using nerivade::tools::SeafloorSonar;
using platform::ui::Application;
using std::chrono::seconds;

constexpr int LineBytes = 1 + 200 + PrintCapabilities::BannerBytes;

std::uintmax_t SizeOf(const fs::path& file)
{
    std::error_code ec;
    const std::uintmax_t n = fs::file_size(file, ec);
    return ec ? 0 : n;
}

// Whether this process holds the file open.
bool HeldOpen(const fs::path& file)
{
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && fs::equivalent(target, file, ec))
            return true;
    }
    return false;
}

std::string ReadAll(const fs::path& file)
{
    std::stringstream s;
    s << std::ifstream(file).rdbuf();
    return s.str();
}

// The settings file's text without the lines of the keys given.
std::string WithoutKeys(const std::string& text, std::initializer_list<const char*> keys)
{
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        bool dropped = false;
        for (const char* k : keys)
            dropped |= line.starts_with(k);
        if (!dropped)
            out += line + "\n";
    }
    return out;
}

TEST(VantuOperator, Child)
{
    if (!std::getenv("VANTU_OPERATOR_CHILD"))
        GTEST_SKIP() << "run by VantuOperator.StatusPrinterDiskPageAndPlayback";
    const platform::testing::WorkingFolder run("vantu-operator");
    const fs::path& folder = run.Path();
    platform::profile::SetDriveRoot((folder / "drives").string());

    SeafloorSonar::Options options;
    options.pingsPerSecond = 20;
    options.samples = 100;
    options.subBottom = false;
    SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());
    WriteVantuSettings("Config=SBSS", sonar.CommandPort(), sonar.DataPort())
        // Display 0: both sides of the low frequency, 200 samples.
        << "[DisplayProcessing0]\nChannel=2\nDualChannel=1\n"
        // The status line shows the sonar's status record alone.
        << "[Status]\nFlags=" << (1 << 22) << "\n"
        << "[Print0]\nPrinter=Test\nPort=1\n[Print0_D0]\nPercent=100\n"
        // Names left at their defaults; a quick playback.
        << "[Storage]\nPlaybackRate=1000\n";
    // A slow printer: lines wait in its queue.
    std::ofstream("PrintCap.ini") << "[Test]\nPixelsPerLine=" << LineBytes - 1
                                  << "\nNewLineCode=10\nMinLineIntervalMS=150\n";
    const fs::path lpt1 = folder / "lpt1", lpt2 = folder / "lpt2";
    std::ofstream(lpt1).close();
    std::ofstream(lpt2).close();
    platform::serial::SetParallelPortDevice(1, lpt1.string());
    platform::serial::SetParallelPortDevice(2, lpt2.string());

    platform::process::MessageBoxRecorder boxes;
    {
        CVantuApp app;
        ASSERT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.MainFrame());
        ASSERT_NE(frame, nullptr);
        platform::ui::DialogDriver menu(*frame);

        // The sonar's status record: one overflow, 47.8 V, 18.5 C water, a
        // 21.5 C bottle.
        const auto statusLine = [&] { return frame->StatusLine(0)->GetPaneText(0); };
        EXPECT_TRUE(Application::PumpUntil([&] { return statusLine() == "OF=1 48V=47.8 AMB=18.5C BOT=21.5C | "; },
                                           seconds(60)))
            << statusLine();

        // Printer On: lines reach LPT1.
        PrintManager& printers = PrintManager::Instance();
        ASSERT_TRUE(frame->SendCommand(frame_ids::PrinterOn));
        EXPECT_TRUE(Application::PumpUntil([&] { return SizeOf(lpt1) >= 3u * LineBytes; }, seconds(60)));
        EXPECT_TRUE(HeldOpen(lpt1));
        // Port 2, as the printer page stores it: the next lines reach LPT2
        // and none LPT1, which is let go.
        PrintSettings s;
        printers.CopySettingsIfChanged(0, s);
        s.Port = 2;
        printers.SetSettings(0, s);
        EXPECT_TRUE(Application::PumpUntil([&] { return SizeOf(lpt2) >= 1u * LineBytes; }, seconds(60)));
        const std::uintmax_t onPort1 = SizeOf(lpt1);
        EXPECT_EQ(onPort1 % LineBytes, 0u) << "whole lines";
        EXPECT_FALSE(HeldOpen(lpt1));
        EXPECT_TRUE(Application::PumpUntil([&] { return SizeOf(lpt2) >= 4u * LineBytes; }, seconds(60)));
        EXPECT_EQ(SizeOf(lpt1), onPort1);
        // Printer Off: the waiting lines are dropped and the port closed.
        EXPECT_TRUE(Application::PumpUntil([&] { return printers.GetPrinterStatus(0)[5] > 2; }, seconds(60)))
            << "lines waiting for the slow printer";
        const int droppedBefore = printers.GetPrinterStatus(0)[6];
        ASSERT_TRUE(frame->SendCommand(frame_ids::PrinterOn));
        PrintWorker* worker = printers.Worker(0);
        ASSERT_NE(worker, nullptr);
        EXPECT_TRUE(Application::PumpUntil([&] { return !worker->PortOpen() && !HeldOpen(lpt2); }, seconds(30)));
        EXPECT_EQ(printers.GetPrinterStatus(0)[5], 0) << "nothing waits";
        EXPECT_GT(printers.GetPrinterStatus(0)[6], droppedBefore);
        const std::uintmax_t onPort2 = SizeOf(lpt2);
        const int sentBefore = printers.GetPrinterStatus(0)[4];
        const std::uint64_t pings = sonar.PingsSent();
        Application::PumpUntil([&] { return sonar.PingsSent() > pings + 10; }, seconds(30));
        EXPECT_EQ(SizeOf(lpt2), onPort2);
        EXPECT_EQ(printers.GetPrinterStatus(0)[4], sentBefore);

        // Setup Options closed with Enter (which also arms the pages' Enter
        // flags), then Record, then the Disk page's first visit: the
        // recording goes on and the names stay.
        int optionsResult = 0;
        const auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) {
            platform::ui::DialogDriver driver(d);
            driver.PressKey(DlgMainOptions::IDC_NUM_SONARS, platform::ui::VK_RETURN);
            if (d.GetResult() != platform::ui::IDOK)
                driver.Click(platform::ui::IDOK);
            optionsResult = d.GetResult();
        });
        ASSERT_TRUE(frame->SendCommand(frame_ids::SetupOptions));
        platform::ui::Dialog::SetModalHook(previous);
        EXPECT_EQ(optionsResult, platform::ui::IDOK);
        EXPECT_EQ(PageEnterFlag.load(), 1);
        StorageSettingsStore& storage = StorageSettingsStore::Instance();
        ASSERT_TRUE(frame->SendCommand(frame_ids::RecordToFile));
        EXPECT_TRUE(Application::PumpUntil(
            [&] { return storage.GetFileStatus().State == RecordFileStatus::Recording; }, seconds(30)));
        CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->SelectPageByCaption("Disk"), 1);
        auto* disk = dynamic_cast<CfgStorage*>(sheet->GetActivePage());
        ASSERT_NE(disk, nullptr);
        sheet->Tick();
        EXPECT_TRUE(Application::PumpUntil(
            [&] { return disk->GetDlgItemText(CfgStorage::IdStatusLine).starts_with("RECORD"); }, seconds(30)))
            << disk->GetDlgItemText(CfgStorage::IdStatusLine);
        const StorageSettings recording = storage.GetSettings();
        EXPECT_EQ(recording.Mode, StorageSettings::Record);
        EXPECT_EQ(recording.RecordDir, "C:");
        EXPECT_EQ(recording.RecordFile, "SonarData");
        EXPECT_EQ(recording.PlaybackDir, "C:");
        EXPECT_EQ(recording.PlaybackFile, "SonarData");
        EXPECT_EQ(disk->GetDlgItemText(CfgStorage::IdRecordFile), "SonarData");
        EXPECT_EQ(storage.GetFileStatus().State, RecordFileStatus::Recording);

        // The first visit of every other page, each after an Enter pressed
        // elsewhere, changes no setting.
        app.SaveConfiguration("before.Qnf");
        for (int page = 0; page < sheet->GetPageCount(); ++page) {
            PageEnterFlag = 1;
            SetupEnterFlag = 1;
            sheet->SetActivePage(page);
            Application::PumpMessages();
            sheet->Tick();
        }
        app.SaveConfiguration("after.Qnf");
        // The graph page's two plots, made with its window, add their plot
        // settings to its section; everything saved before stays as it was.
        EXPECT_EQ(WithoutKeys(ReadAll("after.Qnf"), {"PlotTime=", "PlotFreq="}),
                  WithoutKeys(ReadAll("before.Qnf"), {"PlotTime=", "PlotFreq="}));
        EXPECT_EQ(storage.GetSettings().Mode, StorageSettings::Record);

        // Stop; the Disk page's Playback with its defaults ("C:",
        // "SonarData") plays what the recorder wrote with its own.
        ASSERT_EQ(sheet->SelectPageByCaption("Disk"), 1);
        platform::ui::DialogDriver page(*disk);
        page.Click(CfgStorage::IdStop);
        EXPECT_TRUE(Application::PumpUntil(
            [&] { return storage.GetFileStatus().State == RecordFileStatus::IdleLive; }, seconds(30)));
        page.Click(CfgStorage::IdPlayback);
        EXPECT_TRUE(Application::PumpUntil(
            [&] { return storage.GetFileStatus().State == RecordFileStatus::PlaybackEnded; }, seconds(60)))
            << storage.GetFileStatus().State << " " << storage.GetFileStatus().FileName;
        EXPECT_TRUE(storage.GetFileStatus().FileName.ends_with("SonarData000.qdx")) << storage.GetFileStatus().FileName;

        menu.Close();
        EXPECT_TRUE(app.ExitDone());
    }
    platform::serial::SetParallelPortDevice(1, "");
    platform::serial::SetParallelPortDevice(2, "");
    // The one box: Setup Options' OK says what takes a restart.
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, DlgMainOptions::RestartText);
}

TEST(VantuOperator, StatusPrinterDiskPageAndPlayback)
{
    if (std::getenv("VANTU_OPERATOR_CHILD"))
        GTEST_SKIP();
    const std::optional<int> status = RunChildTest("vantu_windows_tests", "VantuOperator.Child", "VANTU_OPERATOR_CHILD");
    ASSERT_TRUE(status.has_value()) << "the child did not end";
    EXPECT_EQ(*status, 0);
}

} // namespace
} // namespace vantu::test
