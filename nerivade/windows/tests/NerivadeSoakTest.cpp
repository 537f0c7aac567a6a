// Nerivade's memory under a steady stream: the whole start-up of a
// dual-frequency side-scan type (in a child process, as the link manager and
// its hubs start once per process), the seafloor sonar on loopback sending
// long lines fast, and the display window taking them offscreen. Once the
// waterfalls' histories are full, the heap must stop growing: it is sampled
// twice, a few hundred lines apart, and compared with a margin far below what
// those lines would add if they were kept.
#include "nerivade/windows/tests/RunFolder.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define NERIVADE_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NERIVADE_ASAN_HEAP 1
#endif
#endif
#ifdef NERIVADE_ASAN_HEAP
// The sanitizer runtime's count of live heap bytes (not every compiler ships
// the header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "core/NetworkLinks.h"
#include "core/NetworkSettings.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/CWaterFallView.h"
#include "mainframe/CMainFrame.h"
#include "nerivade/windows/CVantu2App.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/Program.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Application.h"
#include "tools/SeafloorSonar.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
using platform::ui::Application;

// Bytes the program holds on its heap: the sanitizer's count of live
// allocations where it replaces the allocator, else the C library's.
std::int64_t HeapBytes()
{
#ifdef NERIVADE_ASAN_HEAP
    return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<std::int64_t>(m.uordblks + m.hblkhd);
#endif
}

std::int64_t LiveLines() { return DisplayMessage::LinesCreated() - DisplayMessage::LinesDeleted(); }

constexpr int kSamples = 65535;  // per side and frequency: 64 KiB display lines
constexpr std::int64_t kMiB = 1 << 20;

// The child's part: one run of system type 4 under a stream of long lines.
TEST(NerivadeSoak, HeapStaysFlatUnderAStreamOfLongLines)
{
    if (!std::getenv("NERIVADE_SOAK_CHILD"))
        GTEST_SKIP() << "run by NerivadeSoak.InItsOwnProcess";
    const fs::path folder = nerivade::test::EnterRunFolder("nerivade-soak", 4);

    tools::SeafloorSonar::Options options;
    options.pingsPerSecond = 40;
    options.samples = kSamples;
    tools::SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());

    const std::string base = (folder / "base").string();
    {
        std::ofstream f(folder / "base" / "NerivadeLastVorn.Qnf");
        test::WriteSonarLinks(f, sonar.CommandPort(), sonar.DataPort());
            }

    platform::process::MessageBoxRecorder boxes;
    {
        CVantu2App app;
        ASSERT_TRUE(app.InitInstance(""));
        CSubBottomWindow* display = app.DisplayWindow();
        ASSERT_NE(display, nullptr);
        CSubBottomData* document = display->Document();
        ASSERT_NE(document, nullptr);

        // Lines shown by the four waterfalls so far (each view's history
        // counts them until it is full; the ping numbers count on).
        auto newestPing = [&] {
            std::uint32_t newest = 0;
            for (int slot = 0; slot < 4; ++slot)
                if (CWaterFallView* v = document->Waterfall(slot))
                    for (int i = 0; i < CWaterFallView::kHistory; ++i)
                        if (const WaterfallLine* l = v->HistoryLine(i); l && l->header.PingNumber > newest)
                            newest = l->header.PingNumber;
            return newest;
        };
        // A loaded machine only slows the stream down: the wait fails when
        // no new line has come for a minute.
        auto untilPing = [&](std::uint32_t ping) {
            std::uint32_t seen = newestPing();
            while (seen < ping) {
                if (!Application::PumpUntil([&] { return newestPing() > seen; }, std::chrono::seconds(60)))
                    return false;
                seen = newestPing();
            }
            return true;
        };
        ASSERT_TRUE(untilPing(20)) << "no line reached the waterfalls";
        // A view keeps its byte budget of lines (256 of 64 KiB), or more when
        // its image is taller: every line of the image.
        const std::size_t lineBytes = kSamples;
        std::size_t keep = WaterfallHistory::kBudgetBytes / lineBytes;
        for (int slot = 0; slot < 4; ++slot)
            if (CWaterFallView* v = document->Waterfall(slot))
                keep = std::max(keep, static_cast<std::size_t>(std::max(0, v->Image().Height() - CWaterFallView::kStrip)));
        const std::uint32_t full = static_cast<std::uint32_t>(keep) + 60;
        ASSERT_TRUE(untilPing(full)) << "the stream stopped at ping " << newestPing();
        const std::uint32_t first = newestPing();
        // Lines waiting in the display queue are not counted: how full it is
        // depends on how busy the machine is at that moment.
        auto settledHeap = [&] { return HeapBytes() - LiveLines() * static_cast<std::int64_t>(lineBytes); };
        const std::int64_t before = settledHeap();
        // Another 160 pings: kept, their lines would add 160 x 4 x 64 KiB = 40 MiB.
        ASSERT_TRUE(untilPing(first + 160)) << "the stream stopped at ping " << newestPing();
        const std::int64_t after = settledHeap();
        EXPECT_LT(after - before, 12 * kMiB) << "heap " << before / kMiB << " MiB at ping " << first << ", "
                                              << after / kMiB << " MiB at ping " << newestPing();
        // Lines in flight are at most those the display queue holds, and each
        // view's history stays within its budget.
        EXPECT_LE(LiveLines(), static_cast<std::int64_t>(DisplayParameterStore::kLineQueueEntries) + 8);
        std::size_t history = 0;
        for (int slot = 0; slot < 4; ++slot)
            if (CWaterFallView* v = document->Waterfall(slot)) {
                EXPECT_LE(v->History().Bytes(), keep * lineBytes) << "view " << slot;
                history += v->History().Bytes();
            }
        EXPECT_GT(history, 2 * WaterfallHistory::kBudgetBytes) << "the histories were filled";

        app.State().exitRequest = 1;
        EXPECT_TRUE(Application::PumpUntil([&] { return !app.MainFrame()->HasWindow(); }, std::chrono::seconds(30)));
        app.ExitInstance();
    }
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
}

// The parent: the run above in a process of its own.
TEST(NerivadeSoak, InItsOwnProcess)
{
    if (std::getenv("NERIVADE_SOAK_CHILD"))
        GTEST_SKIP();
    ::setenv("NERIVADE_SOAK_CHILD", "1", 1);
    auto child = platform::process::StartProgram("nerivade_windows_tests",
                                                 {"--gtest_filter=NerivadeSoak.HeapStaysFlatUnderAStreamOfLongLines"});
    ::unsetenv("NERIVADE_SOAK_CHILD");
    ASSERT_TRUE(child.has_value());
    const std::optional<int> status = platform::process::WaitForProgram(*child, std::chrono::seconds(280));
    ASSERT_TRUE(status.has_value()) << "the run did not end";
    EXPECT_EQ(*status, 0);
}

}  // namespace
}  // namespace nerivade
