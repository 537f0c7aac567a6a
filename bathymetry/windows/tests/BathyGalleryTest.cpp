/*
 * Opens the bathymetry windows and dialogs through the main frame's registry, feeds the displays
 * synthetic soundings and saves a screenshot of each one. The frame builders turn a made-up
 * seafloor into pixel coordinates for a given client size, and the test posts the results to the
 * matching queue. Toggle opens a window and Service lets it work off its resize and its queued
 * frames. Closing then has to destroy a display but merely hide a dialog.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "bathymetry/BathyStatusMailbox.h"
#include "bathymetry/windows/BathyWindowFactories.h"
#include "bathymetry/windows/tests/BathyWindowsTestSupport.h"
#include "mainframe/MainFrameDialogs.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"

namespace nerivade::test {
namespace {

namespace ui = platform::ui;
using Queue = DisplayParameterStore::BathyQueue;

void Pump()
{
    for (int i = 0; i < 5; ++i)
        ui::Application::PumpMessages();
}

// The frame's stand-in: the parent of the slots' windows.
const ui::DialogTemplate kFrame{1, "Frame", 100, 60, ui::kPopupCentred, {}};

// A seafloor 20 m down with a gentle swell, swath +-55 m.
double Depth(double across, int ping) { return 20.0 + 2.0 * std::sin(across / 8.0 + ping * 0.05) + 0.01 * across; }

BathyPointFrame ResultsFrame(int w, int h)
{
    // The width holds 120 m with 10 pixels spare on each side, and the height below the top 20 and
    // above the bottom 40 pixels holds 30 m. At 640 x 360 that is about 5.2 and 10 pixels per
    // metre, so a depth of 20 m lands on y 220.
    const float xs = (w - 20) / 120.0f, ys = (h - 60) / 30.0f;
    BathyPointFrame f = FrameFor(w, h, xs, ys, w / 2, 20);
    const double angle = 80.0 * 3.14159265 / 180.0;
    // Same order as the marks in the results window tests: range gates at 50 m in the fourth and
    // fifth place, then the ends of two angle gates, 58 m long at 80 degrees.
    f.marks = {0,
               w / 2 - 45 * xs,
               w / 2 + 45 * xs,
               w / 2 - 50 * xs,
               w / 2 + 50 * xs,
               static_cast<float>(w / 2 - std::sin(angle) * 58 * xs),
               static_cast<float>(20 + std::cos(angle) * 58 * ys),
               static_cast<float>(w / 2 + std::sin(angle) * 58 * xs),
               static_cast<float>(20 + std::cos(angle) * 58 * ys),
               5,
               0,
               0};
    int n = 0;
    for (double a = -55; a <= 55; a += 0.12, ++n) {
        std::uint8_t flag = 0;
        // Flags have to agree with the gates above: soundings beyond 50 m get the gated bit 0x40.
        // Inside, one in 17 gets 0x08 and sits 1.5 m too deep, which sets it apart from the 0.15 m
        // ripple of the others.
        if (std::abs(a) > 50)
            flag = 0x40;
        else if (n % 17 == 0)
            flag = 0x08;
        const double jitter = flag == 0x08 ? 1.5 : 0.15 * std::sin(n * 1.7);
        f.points.push_back({static_cast<float>(w / 2 + a * xs), static_cast<float>(20 + (Depth(a, 0) + jitter) * ys), flag});
    }
    return f;
}

BathyPointFrame BinnedFrame(int w, int h, int ping, bool seafloor)
{
    const float xs = (w - 20) / 120.0f;
    const float ys = seafloor ? h / 120.0f : (h - 60) / 30.0f;
    // For the seafloor at 480 x 360 the line is at 270 - 20 = 250 with 3 pixels per metre, so the
    // mean ridge depth of 24 m lies 72 pixels below it.
    const int refY = seafloor ? static_cast<int>(h * 0.75) - 20 : 20;
    BathyPointFrame f = FrameFor(w, h, seafloor ? xs * 0.8f : xs, ys, seafloor ? static_cast<int>(w * 0.6) : w / 2, refY);
    for (double a = -55; a <= 55; a += 0.5) {
        // The seafloor view gets a ridge that moves along the pings.
        const double depth = seafloor ? 24.0 + 14.0 * std::sin(a / 14.0 + ping * 0.04) : Depth(a, ping);
        // Uses the frame's own origin and scale, because the seafloor view has both changed from
        // the centred layout.
        f.points.push_back({static_cast<float>(f.xOrigin + a * f.xScale), static_cast<float>(refY + depth * ys), 0});
    }
    return f;
}

BathyPointFrame UncertaintyFrame(int w, int h)
{
    const float xs = (w - 20) / 200.0f, ys = (h - 20) / 256.0f;
    BathyPointFrame f = FrameFor(w, h, xs, ys, w / 2, 20);
    for (double angle = -80; angle <= 80; angle += 0.2) {
        // Grows with the square of the angle, from 20 at nadir to about 148 at 80 degrees. The y
        // below is measured up from the bottom edge, so larger values lie higher.
        const double u = 20 + 0.02 * angle * angle + 6 * std::sin(angle * 3.1);
        f.points.push_back({static_cast<float>(w / 2 + angle * xs), static_cast<float>(h - u * ys), 0});
    }
    return f;
}

// The name selects the registered window and also, in the test, the kind of frame that is posted.
struct Case {
    const char* className;
    int width, height;  // 0: the template's size
};
const Case kCases[] = {
    {"BathymetricInterferometryDisplay", 640, 360},
    {"BathymetricBinningDisplay", 480, 300},
    {"BathymetricUncertaintyDisplay", 480, 300},
    {"SeafloorDisplay", 480, 360},
    {"BathymetricProcessingParameterConfigurationDialog", 0, 0},
    {"BathymetricDataFilteringDialog", 0, 0},
    {"BathymetricProcessingAdvancedParameterConfigurationDialog", 0, 0},
};

TEST(BathyGallery, EveryWindowAndDialogFromItsFrameSlot)
{
    const std::filesystem::path folder = std::filesystem::path(BATHYMETRY_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    BathyStores s;
    s.SetFilterFlags(0x48);  // gated points and the quality filter
    ui::Dialog frame(kFrame);
    ASSERT_TRUE(frame.Create());
    MainFrameDialogs dialogs(frame);
    RegisterBathymetryWindows(dialogs, s.services);
    for (const Case& c : kCases) {
        ASSERT_TRUE(dialogs.IsRegistered(c.className)) << c.className;
        FrameDialog* d = dialogs.Toggle(c.className);
        ASSERT_NE(d, nullptr) << c.className;
        ui::Dialog& w = d->Window();
        ASSERT_TRUE(w.IsWindowVisible()) << c.className;
        if (c.width) {
            const auto r = w.GetWindowRect();
            w.MoveWindow({r.left, r.top, r.left + c.width, r.top + c.height});
            Pump();
            dialogs.Service(c.className);  // the resize
            const std::string name = c.className;
            if (name == "BathymetricInterferometryDisplay") {
                s.Post(Queue::Interferometry, ResultsFrame(c.width, c.height));
                // The numbers are stored low byte first: 0x39, 0x30 is 0x3039, or 12345. The block
                // is posted with the window already open, since a closed mailbox refuses it.
                std::vector<std::uint8_t> status(24, 0);
                status[0] = 0x39;
                status[1] = 0x30;  // 12345 pings
                status[8] = 0xD2;
                status[9] = 0x04;  // 1234 altitudes
                status[12] = 17;
                status[16] = 20;
                BathyStatusMailbox::ProcessorStatus().Put(status);
            } else if (name == "BathymetricBinningDisplay") {
                s.Post(Queue::Binning, BinnedFrame(c.width, c.height, 0, false));
            } else if (name == "BathymetricUncertaintyDisplay") {
                s.Post(Queue::Uncertainty, UncertaintyFrame(c.width, c.height));
            } else {
                // One Service for each ping builds the history step by step; the phase moves by
                // 160 x 0.04 = 6.4, about one full wave.
                for (int ping = 0; ping < 160; ++ping) {
                    s.Post(Queue::Seafloor, BinnedFrame(c.width, c.height, ping, true));
                    dialogs.Service(c.className);
                }
            }
        }
        dialogs.Service(c.className);
        Pump();
        EXPECT_TRUE(ui::DialogDriver(w).SaveScreenshot((folder / (std::string(c.className) + ".png")).string()))
            << c.className;
        // The window's own close ends it for the frame.
        ui::DialogDriver(w).Close();
        if (c.width) {
            EXPECT_FALSE(dialogs.OpenFlag(c.className)) << c.className;
            // Service destroys the window here, so w and d must not be used after this call.
            EXPECT_TRUE(dialogs.Service(c.className));  // closed: destroyed
            EXPECT_EQ(dialogs.GetState(c.className), MainFrameDialogs::State::Empty);
        } else {
            EXPECT_TRUE(dialogs.OpenFlag(c.className)) << c.className;  // Escape and close only hide
            dialogs.Toggle(c.className);
        }
    }
    // Closing the results window has to close its mailbox too.
    EXPECT_FALSE(BathyStatusMailbox::ProcessorStatus().IsOpen());
}

} // namespace
} // namespace nerivade::test
