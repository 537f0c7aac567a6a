/*
 * Checks the bathymetry display windows by drawing real frames and reading the pixels back, along
 * with the static helpers behind them and the status mailbox. A typical window test builds a
 * BathyStores, constructs the window on it, sizes it through Open, posts a frame to one of the
 * queues and calls UpdateDisplay, which draws it on the bitmap returned by Surface. Menu commands
 * and mouse moves are checked through the window or the stores. The stores have to outlive the
 * window, and the processor status mailbox is shared between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bathymetry/BathyStatusMailbox.h"
#include "bathymetry/windows/BathyDisplayDrawing.h"
#include "bathymetry/windows/BathymetricBinningDisplay.h"
#include "bathymetry/windows/BathymetricInterferometryDisplay.h"
#include "bathymetry/windows/BathymetricUncertaintyDisplay.h"
#include "bathymetry/windows/SeafloorDisplay.h"
#include "bathymetry/windows/tests/BathyWindowsTestSupport.h"
#include "platform/draw/SystemColours.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"

namespace nerivade::test {
namespace {

namespace pd = platform::draw;
namespace ui = platform::ui;
using Queue = DisplayParameterStore::BathyQueue;
using Results = BathymetricInterferometryDisplay;

void Pump()
{
    for (int i = 0; i < 5; ++i)
        ui::Application::PumpMessages();
}

// Creates and shows the window with a client of width x height.
void Open(BathyDisplayWindow& w, int width, int height)
{
    ASSERT_TRUE(w.Create());
    w.ShowWindow(ui::SW_SHOW);
    const pd::Rect r = w.GetWindowRect();
    // The rectangle sets the outer size, so the client checks below hold for a window without
    // border or caption.
    w.MoveWindow({r.left, r.top, r.left + width, r.top + height});
    Pump();
    ASSERT_EQ(w.GetClientRect().Width(), width);
    ASSERT_EQ(w.GetClientRect().Height(), height);
}

constexpr pd::COLORREF kBlack = pd::RGB(0, 0, 0);

// Steps are multiples of 10 m from the centre. At 600 pixels and 10 pixels per metre, half the
// width is 30 m, or 3 steps, so the marks start one lower, at 2. At 1 pixel per metre it is 30
// steps: the list starts at 29 and goes down by 4, which keeps the marks 40 pixels apart.
TEST(BathyMarks, AcrossTrackStepsCountDownFromTheCount)
{
    struct Case {
        int width;
        float scale;
        std::vector<int> steps;
    } cases[] = {
        {600, 10.0f, {2, 1}},
        {600, 1.0f, {29, 25, 21, 17, 13, 9, 5}},
        {600, 0.0f, {}},
        {20, 1.0f, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bathydraw::AcrossTrackSteps(c.width, c.scale), c.steps) << c.width << " " << c.scale;
    EXPECT_EQ(bathydraw::TickLength(280, 20), 20);
    EXPECT_EQ(bathydraw::TickLength(150, 20), 15);
    EXPECT_EQ(bathydraw::TickLength(20, 20), 0);
    EXPECT_EQ(bathydraw::TickLength(21, 21), 0);
}

// The rainbow's corner colours sit 8 entries apart, from magenta at 0 over blue, green and yellow
// to red at 32. Entries 7 and 9 pin the blend on both sides of the blue corner.
TEST(BathyMarks, SeafloorPalettesAndColourSteps)
{
    const auto& rainbow = bathydraw::SeafloorPalette(0);
    EXPECT_EQ(rainbow[0], pd::RGB(255, 0, 255));
    EXPECT_EQ(rainbow[7], pd::RGB(31, 0, 255));
    EXPECT_EQ(rainbow[8], pd::RGB(0, 0, 255));
    EXPECT_EQ(rainbow[9], pd::RGB(0, 31, 223));
    EXPECT_EQ(rainbow[15], pd::RGB(0, 223, 31));
    EXPECT_EQ(rainbow[16], pd::RGB(0, 255, 0));
    EXPECT_EQ(rainbow[24], pd::RGB(255, 255, 0));
    EXPECT_EQ(rainbow[32], pd::RGB(255, 0, 0));
    EXPECT_EQ(bathydraw::SeafloorPalette(1)[0], pd::RGB(63, 63, 63));
    EXPECT_EQ(bathydraw::SeafloorPalette(1)[32], pd::RGB(255, 255, 255));
    EXPECT_EQ(bathydraw::SeafloorPalette(2)[0], pd::RGB(0, 0, 255));
    EXPECT_EQ(bathydraw::SeafloorPalette(2)[17], pd::RGB(0, 191, 0));
    EXPECT_EQ(bathydraw::SeafloorPalette(2)[32], pd::RGB(255, 0, 0));
    EXPECT_EQ(bathydraw::SeafloorColourIndex(50, 60, 100), 32);   // above its reference line
    EXPECT_EQ(bathydraw::SeafloorColourIndex(110, 60, 100), 16);  // 50 x 33 / 100 = 16
    EXPECT_EQ(bathydraw::SeafloorColourIndex(400, 60, 100), 0);
}

TEST(BathyBinningWindow, CrossesInsideTheStrictBoundsWithMarksAndStrip)
{
    BathyStores s;
    BathymetricBinningDisplay w(s.display);
    Open(w, 600, 300);
    BathyDisplayParameters p;
    s.display.GetBathyDisplayParameters(p);
    EXPECT_EQ(p.BinningArea, (BathyDisplayParameters::Area{0, 0, 600, 300}));
    // 10 pixels per metre around x = 300: the 20 m marks fall on 100 and 500, the 10 m marks on
    // 200 and 400.
    BathyPointFrame f = FrameFor(600, 300, 10.0f, 10.0f, 300, 40);
    f.points = {{100, 150, 0}, {0, 150, 0}, {250, 0, 0}, {599, 150, 0}};
    w.UpdateDisplay();  // the resize: a blank surface
    s.Post(Queue::Binning, f);
    w.UpdateDisplay();
    const pd::Bitmap& b = w.Surface();
    ASSERT_EQ(b.Width(), 600);
    for (auto [x, y] : {std::pair{100, 150}, {99, 150}, {101, 150}, {100, 149}, {100, 151}})
        EXPECT_EQ(b.GetPixel(x, y), bathydraw::kPointGreen) << x << "," << y;
    // The neighbour is tested, because a cross centred on x = 0 would put its right arm on this
    // pixel.
    EXPECT_EQ(b.GetPixel(1, 150), kBlack);    // x = 0 is outside
    EXPECT_EQ(b.GetPixel(250, 1), kBlack);    // y = 0 is outside
    EXPECT_EQ(b.GetPixel(598, 150), kBlack);  // x = width - 1 is outside
    // The 20 m and 10 m marks each side of the reference, from the top.
    for (int x : {500, 100, 400, 200})
        EXPECT_EQ(b.GetPixel(x, 0), pd::RGB(192, 192, 192)) << x;
    EXPECT_EQ(b.GetPixel(300, 120), pd::RGB(128, 128, 128));  // the vertical reference line (dotted)
    EXPECT_EQ(b.GetPixel(300, 298), pd::GetSysColor(pd::COLOR_BTNFACE));
    // Nothing queued and binning still on: the drawing stays.
    w.UpdateDisplay();
    EXPECT_EQ(w.Surface().GetPixel(100, 150), bathydraw::kPointGreen);
}

TEST(BathyBinningWindow, NoDataWhenBinningIsOff)
{
    BathyStores s;
    BathymetricBinningDisplay w(s.display);
    Open(w, 300, 200);
    s.display.EditBinning([](BathyBinningParameters& b) { b.binningMethod = 0; });
    w.UpdateDisplay();  // the pending resize first
    w.UpdateDisplay();
    const pd::Bitmap& b = w.Surface();
    int grey = 0;
    for (int y = 95; y < 115; ++y)
        for (int x = 20; x < 140; ++x)
            grey += b.GetPixel(x, y) != kBlack;
    EXPECT_GT(grey, 20);
}

TEST(BathyUncertaintyWindow, SinglePixelsAndNoTicksWhenNarrow)
{
    BathyStores s;
    BathymetricUncertaintyDisplay w(s.display);
    Open(w, 300, 200);
    BathyPointFrame f = FrameFor(300, 200, 1.4f, 0.7f, 150, 20);
    f.points = {{40, 100, 0}, {0, 0, 0}};
    // Posted right after Open: one UpdateDisplay has to cope with the new size and the frame
    // together.
    s.Post(Queue::Uncertainty, f);
    w.UpdateDisplay();
    EXPECT_EQ(w.Surface().GetPixel(40, 100), bathydraw::kPointGreen);
    EXPECT_EQ(w.Surface().GetPixel(41, 100), kBlack);
    EXPECT_EQ(w.Surface().GetPixel(0, 0), bathydraw::kPointGreen);  // inside the client: drawn
    // A layout narrower than 51 pixels gets no across-track marks.
    BathyPointFrame narrow = FrameFor(40, 200, 1.0f, 0.7f, 20, 20);
    s.Post(Queue::Uncertainty, narrow);
    w.UpdateDisplay();
    for (int x = 21; x < 40; ++x)
        EXPECT_EQ(w.Surface().GetPixel(x, 5), kBlack) << x;
}

TEST(SeafloorWindow, HistoryOfAThousandAndANewHistoryFrame)
{
    BathyStores s;
    SeafloorDisplay w(s.display);
    Open(w, 400, 300);
    // The line at y 230 is 70 pixels above the bottom, the range used for the colour index. The
    // surface shows the newest ping shifted up by 225, three quarters of the height, so y 280
    // appears at 55.
    BathyPointFrame f = FrameFor(400, 300, 1.0f, 1.0f, 200, 230);
    f.points = {{300, 280, 0}};
    for (int i = 0; i < 1001; ++i) {
        s.Post(Queue::Seafloor, f);
        // Updating after each fourth frame drains the queue along the way. The last such pass is
        // at i = 999, so the final frame waits for the call after the loop.
        if (i % 4 == 3)
            w.UpdateDisplay();
    }
    w.UpdateDisplay();
    EXPECT_EQ(w.HistoryCount(), SeafloorDisplay::kHistory);
    // The newest point: y 280 is 50 below its line, over 70 pixels: index 32 - 23 = 9.
    EXPECT_EQ(w.Surface().GetPixel(300, 280 - 225), bathydraw::SeafloorPalette(2)[9]);
    // One ping older: one left and two down.
    EXPECT_EQ(w.Surface().GetPixel(299, 280 - 225 + 2), bathydraw::SeafloorPalette(2)[9]);
    w.OnMenuCommand(32918);
    EXPECT_EQ(w.Palette(), 1);
    // A changed mark counts as a new layout, so the earlier pings are dropped instead of being
    // drawn beside the new one.
    f.marks[0] = 1.0f;  // laid out anew
    s.Post(Queue::Seafloor, f);
    w.UpdateDisplay();
    EXPECT_EQ(w.HistoryCount(), 1);
    EXPECT_EQ(w.Surface().GetPixel(300, 55), bathydraw::SeafloorPalette(1)[9]);
    EXPECT_EQ(w.Surface().GetPixel(299, 57), kBlack);
    w.OnMenuCommand(32922);
    EXPECT_EQ(w.HistoryCount(), 0);
}

TEST(ResultsWindow, PointColoursByFlagsAndFilters)
{
    // The first byte carries a point's flags, the second the filter selection, and nullopt means
    // not drawn. Bit 0x40 decides the colour in the fifth row although 0x08 is set but not
    // selected. Selecting 0x20 shows a flagged point in grey without its own bit.
    struct Case {
        std::uint8_t f, m;
        bool unfiltered;
        int method;
        std::optional<pd::COLORREF> colour;
    } cases[] = {
        {0, 0, true, 1, bathydraw::kPointGreen},
        {0, 0, false, 1, std::nullopt},
        {1, 0, true, 2, bathydraw::kPointGreen},  // no outlier filter with angle binning
        {1, 0, true, 1, std::nullopt},
        {0x48, 0x40, true, 1, pd::RGB(244, 16, 244)},
        {0x08, 0x08, true, 1, pd::RGB(244, 255, 40)},
        {0x08, 0x20, true, 1, pd::RGB(216, 216, 216)},
        {0x08, 0x04, true, 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Results::PointColour(c.f, c.m, c.unfiltered, c.method), c.colour)
            << int(c.f) << " " << int(c.m) << " " << c.method;
}

TEST(ResultsWindow, FilterMenuSelectsOneBitAndKeepsTheOthers)
{
    // Choosing 0x08 leaves 0x60 alone, choosing it again clears it, and choosing it while 0x04 is
    // set replaces that bit: 0x64 becomes 0x68, not 0x6C.
    EXPECT_EQ(Results::SelectFilter(0x60, 0x08), 0x68);
    EXPECT_EQ(Results::SelectFilter(0x68, 0x08), 0x60);
    EXPECT_EQ(Results::SelectFilter(0x64, 0x08), 0x68);
    BathyStores s;
    // This window is not created; the commands, the menu state and UpdateDisplay have to work
    // without that.
    Results w(s.display, s.parameters, BathyStatusMailbox::ProcessorStatus());
    w.OnMenuCommand(32901);  // outlier
    w.OnMenuCommand(32905);  // all filters
    w.OnMenuCommand(32915);  // gated
    // 0x01 for the outlier filter, 0x20 for all filters and 0x40 for gated points add up to 0x61.
    EXPECT_EQ(s.FilterFlags(), 0x61);
    EXPECT_EQ(w.ContextMenu().GetMenuState(9, ui::MF_BYPOSITION) & ui::MF_CHECKED, ui::MF_CHECKED);
    // Angle binning runs no outlier filter: the selection goes, the
    // all-filters and gated choices stay.
    s.display.EditBinning([](BathyBinningParameters& b) { b.binningMethod = 2; });
    w.UpdateDisplay();
    EXPECT_EQ(s.FilterFlags(), 0x60);
    EXPECT_EQ(w.ContextMenu().GetMenuState(9, ui::MF_BYPOSITION) & (ui::MF_CHECKED | ui::MF_GRAYED), ui::MF_GRAYED);
    EXPECT_EQ(w.ContextMenu().GetMenuState(3, ui::MF_BYPOSITION) & ui::MF_CHECKED, ui::MF_CHECKED);
}

// Angles are measured from straight down, with the across-track distance first and the depth
// second. 10 across and 10 down is 45 degrees. 10 across and 10 up would be 135 but stops at 100,
// and 1 across at 100 down would be 0.6 but stops at 15.
TEST(ResultsWindow, GateAnglesAreClamped)
{
    EXPECT_FLOAT_EQ(Results::GateAngle(10, 0), 90.0f);
    EXPECT_FLOAT_EQ(Results::GateAngle(10, -10), 100.0f);
    EXPECT_FLOAT_EQ(Results::GateAngle(1, 100), 15.0f);
    EXPECT_NEAR(Results::GateAngle(10, 10), 45.0f, 1e-4);
}

// A results window with one frame drawn. The stores are declared first since the window is built
// on them, and so they are destroyed after it.
struct Drawn {
    BathyStores s;
    Results w{s.display, s.parameters, BathyStatusMailbox::ProcessorStatus()};
    Drawn(int width = 600, int height = 320)
    {
        Open(w, width, height);
        // 2 px per metre; gates at 30 m each side and at 45 degrees.
        BathyPointFrame f = FrameFor(width, height, 2.0f, 2.0f, 300, 40);
        // In pixels: 30 m x 2 = 60 puts the range gates at 240 and 360, and the angle gates end
        // 140 across and 140 down from (300, 40). These values stay fixed whatever size is passed.
        f.marks = {0, 100, 500, 240, 360, 160, 180, 440, 180, 5, 0, 0};
        f.points = {{100, 200, 0}, {120, 200, 0x08}};
        s.Post(Queue::Interferometry, f);
        w.UpdateDisplay();
    }
};

TEST(ResultsWindow, DrawsPointsGatesAndTheBlankingCircle)
{
    Drawn d;
    const pd::Bitmap& b = d.w.Surface();
    EXPECT_EQ(b.GetPixel(100, 200), bathydraw::kPointGreen);
    EXPECT_EQ(b.GetPixel(120, 200), kBlack);  // the quality filter is not selected
    int magenta = 0;
    for (int y = 40; y < 300; ++y)
        magenta += b.GetPixel(240, y) == pd::RGB(244, 16, 244);
    EXPECT_GT(magenta, 50);  // the dashed port range gate
    // Counts magenta in a box of 25 x 25 pixels centred on the reference. The angle gates start
    // there in the same colour, so the counts with and without the circle are compared instead of
    // expecting zero.
    auto circle = [&d] {
        int n = 0;
        for (int y = 28; y <= 52; ++y)
            for (int x = 288; x <= 312; ++x)
                n += d.w.Surface().GetPixel(x, y) == pd::RGB(244, 16, 244);
        return n;
    };
    const int withCircle = circle();
    d.w.OnMenuCommand(32916);  // blanking indicator off
    BathyPointFrame f = FrameFor(600, 320, 2.0f, 2.0f, 300, 40);
    f.marks = {0, 100, 500, 240, 360, 160, 180, 440, 180, 5, 0, 0};
    d.s.Post(Queue::Interferometry, f);
    d.w.UpdateDisplay();
    EXPECT_GT(withCircle, circle() + 5);
}

TEST(ResultsWindow, DraggingTheGates)
{
    Drawn d;
    d.s.SetMaxSwath(150.0f);
    ui::DialogDriver drive(d.w);
    // On the port angle line (45 degrees): the angle gate; drag it level.
    drive.MouseDown(false, 200, 140);
    EXPECT_EQ(d.w.DragMode(), Results::Drag::PortAngle);
    drive.MouseMove(200, 141, ui::MK_LBUTTON);  // first the cursor goes onto the line
    // y 40 is level with the reference: 50 m across and 0 down gives 90 degrees.
    drive.MouseMove(200, 40, ui::MK_LBUTTON);
    drive.MouseUp(false, 200, 40);
    EXPECT_EQ(d.w.DragMode(), Results::Drag::None);
    EXPECT_FLOAT_EQ(d.s.display.GetBinning().AngleLimit[0], 90.0f);
    // Beside the starboard range gate: the range gate; onto the nadir.
    drive.MouseDown(false, 362, 280);
    EXPECT_EQ(d.w.DragMode(), Results::Drag::StarboardRange);
    drive.MouseMove(361, 280, ui::MK_LBUTTON);
    // x 300 is 0 m across, yet the gate stops at 2.5 m.
    drive.MouseMove(300, 280, ui::MK_LBUTTON);
    drive.MouseUp(false, 300, 280);
    EXPECT_FLOAT_EQ(d.s.display.GetBinning().AcrossTrackGate[1], 2.5f);
    // A double click sets the range gate at once, capped at half the swath.
    drive.DoubleClickBackground(false, 10, 200);
    EXPECT_FLOAT_EQ(d.s.display.GetBinning().AcrossTrackGate[0], 75.0f);
}

TEST(ResultsWindow, StatusStripTextsAndWidths)
{
    std::array<std::uint8_t, 24> payload{};
    auto put = [&payload](std::size_t offset, std::int32_t v) { std::memcpy(&payload[offset], &v, 4); };
    put(0, 1234);
    put(8, 1999999999);
    put(12, 7);
    put(16, 9);
    // The second number has ten digits and has to come out with nine; the last two values share
    // one text.
    EXPECT_EQ(Results::StatusTexts(payload), (std::array<std::string, 3>{"1234", "999999999", "7 / 9"}));
    Drawn d(400, 240);
    ASSERT_TRUE(BathyStatusMailbox::ProcessorStatus().IsOpen());
    // Put is accepted because Drawn has the window open, and it has to come before the
    // UpdateDisplay that draws the strip.
    EXPECT_TRUE(BathyStatusMailbox::ProcessorStatus().Put(payload));
    d.w.UpdateDisplay();
    const pd::Bitmap& b = d.w.Surface();
    const pd::COLORREF face = pd::GetSysColor(pd::COLOR_BTNFACE);
    auto inked = [&](int x0, int x1) {
        int n = 0;
        for (int y = 226; y < 240; ++y)
            for (int x = x0; x < x1; ++x)
                n += b.GetPixel(x, y) != face;
        return n;
    };
    EXPECT_GT(inked(0, 80), 0);     // "Processed Pings:"
    EXPECT_GT(inked(170, 270), 0);  // "Detected Altitudes:"
    EXPECT_EQ(inked(350, 400), 0);  // no "Angle Sets:" below 531 pixels
}

// The mailbox holds at most one block. Put fails while it is closed or when the size differs from
// the 24 bytes given at construction, a second Put replaces the first, and closing discards what
// is waiting.
TEST(BathyStatusMailbox, KeepsTheLatestBlockOnlyWhileOpen)
{
    BathyStatusMailbox box(24);
    const std::vector<std::uint8_t> block(24, 7);
    EXPECT_FALSE(box.Put(block));  // no window
    box.SetOpen(true);
    EXPECT_FALSE(box.Put(std::vector<std::uint8_t>(23, 1)));
    EXPECT_TRUE(box.Put(std::vector<std::uint8_t>(24, 1)));
    EXPECT_TRUE(box.Put(block));
    EXPECT_EQ(box.Take(), block);
    EXPECT_FALSE(box.Take());
    box.Put(block);
    box.SetOpen(false);
    EXPECT_FALSE(box.Take());
}

} // namespace
} // namespace nerivade::test
