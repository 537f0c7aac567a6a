// The display window under the offscreen platform: its layout of views, its
// timer draining the display line queue, its page band, a screenshot of the
// live waterfall, and a marked target arriving at a logger on loopback.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "display/GeneralSettings.h"
#include "display/LineBuffers.h"
#include "display/windows/CSBWaterFallView.h"
#include "display/windows/CSBWaveFormView.h"
#include "display/windows/CSplitterFrame.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/CWaveFormView.h"
#include "display/windows/DisplayControlPage.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/PropertySheet.h"
#include "recording/TargetOutputLink.h"
#include "recording/tests/TopsideTestSupport.h"
#include "platform/testing/Wait.h"

namespace nerivade {
namespace {

using namespace platform::draw;
using platform::ui::Application;
using test::SideLine;

void Pump() {
    for (int i = 0; i < 5; ++i) Application::PumpMessages();
}

// Page templates live as long as their pages.
const platform::ui::DialogTemplate& PageTemplate(int slot, const std::string& caption) {
    static std::map<int, platform::ui::DialogTemplate> templates;
    auto it = templates.find(slot);
    if (it == templates.end())
        it = templates.emplace(slot, platform::ui::DialogTemplate(100 + slot, caption, 200, 40, platform::ui::kPage, {})).first;
    return it->second;
}

// A page that counts the window's calls.
class CountingPage : public DisplayControlPage {
public:
    CountingPage(int slot, const std::string& caption) : DisplayControlPage(PageTemplate(slot, caption)), slot(slot) {}
    void RefreshIfChanged() override { ++refreshes; }
    void RefreshWhileHidden() override { ++hiddenRefreshes; }
    void LoadFromSettings() override { ++loads; }
    int slot;
    int refreshes = 0, hiddenRefreshes = 0, loads = 0;
};

struct PageHost : test::WindowHost {
    using WindowHost::WindowHost;
    DisplayControlPage* CreatePage(int slot, int, CSubBottomWindow&, CSubBottomData&) override {
        static const std::map<int, std::string> captions{
            {14, "Signal"}, {15, "Signal"}, {16, "Video Gains"}, {24, "Display"}, {28, "Heave"}, {29, "Grids"},
            {34, "Bottom Track"}, {38, "Printer"}, {41, "Image Capture"}, {42, "Image Capture"}, {43, "Disk"},
            {44, "Status"}};
        const auto it = captions.find(slot);
        return it == captions.end() ? nullptr : new CountingPage(slot, it->second);
    }
};

struct WindowRig {
    explicit WindowRig(int type, int width = 900, int height = 700) : host(type) {
        EXPECT_TRUE(frame.Create("Nerivade Test Frame"));
        frame.MoveWindow(Rect{0, 0, width, height});
        EXPECT_TRUE(window.Create(&frame));
        frame.ShowWindow(platform::ui::SW_SHOW);
        Pump();
    }
    // Puts lines into the display line queue as display processing does.
    void Post(DisplayMessage* line) { ASSERT_TRUE(host.rig.store.PostDisplayLine(line)); }
    PageHost host;
    platform::ui::FrameWindow frame;
    CSubBottomWindow window{host};
};

std::vector<std::string> Tabs(const CSubBottomWindow& w) {
    std::vector<std::string> tabs;
    if (w.Sheet() == nullptr) return tabs;
    for (int i = 0; i < w.Sheet()->GetPageCount(); ++i) tabs.push_back(w.Sheet()->GetTabCaption(i));
    return tabs;
}

TEST(DisplayWindow, SideScanLayoutRegistersHighFrequencyFirst) {
    WindowRig r(0);
    CSplitterFrame* f = r.window.Frame();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->IsCreated());
    CSubBottomData* doc = r.window.Document();
    EXPECT_EQ(doc->Waterfall(CSubBottomData::HighPort), f->Waterfall(0));
    EXPECT_EQ(doc->Waterfall(CSubBottomData::HighStarboard), f->Waterfall(1));
    EXPECT_EQ(doc->Waterfall(CSubBottomData::LowPort), f->Waterfall(2));
    EXPECT_EQ(doc->Trace(CSubBottomData::LowStarboard), f->Trace(3));
    // Both sections share the height; the views took their sizes.
    EXPECT_GT(f->Waterfall(0)->Image().Height(), 50);
    EXPECT_GT(f->Waterfall(3)->Image().Height(), 50);
    EXPECT_EQ(Tabs(r.window), (std::vector<std::string>{"Video Gains", "Display", "Disk", "Bottom Track", "Grids",
                                                        "Image Capture", "Printer", "Status", "Signal"}));
    // Without the page band the views take the whole height.
    const int withBand = f->LastHeight();
    r.window.ShowControlPages(0);
    r.window.Resize(0, 900, 600);
    EXPECT_EQ(f->LastHeight(), 600);
    r.window.ShowControlPages(1);
    r.window.Resize(0, 900, 600);
    EXPECT_LT(f->LastHeight(), 600);
    EXPECT_GT(withBand, 0);
    // Lower than the band: no room for the views.
    r.window.Resize(0, 900, 20);
    EXPECT_EQ(f->LastHeight(), 0);
}

TEST(DisplayWindow, PagesOfTheSystemTypes) {
    WindowRig status(29);
    EXPECT_EQ(Tabs(status.window), (std::vector<std::string>{"Status", "Signal"}));
    EXPECT_NE(status.window.Page(CSubBottomWindow::kDisk), nullptr);  // built, not shown
    WindowRig heave(48);
    const auto tabs = Tabs(heave.window);
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), "Heave"), tabs.end());
    EXPECT_EQ(std::find(tabs.begin(), tabs.end(), "Image Capture"), tabs.end());
    // Layout C: the lower section is created first and holds the first channel.
    CSplitterFrame* f = heave.window.Frame();
    ASSERT_TRUE(f->IsCreated());
    CSubBottomData* doc = heave.window.Document();
    EXPECT_EQ(doc->SubBottomWaterfall(0), f->SubBottomWaterfall(0));
    EXPECT_EQ(doc->SubBottomWaterfall(1), f->SubBottomWaterfall(1));
    EXPECT_EQ(f->SubBottomWaterfall(0)->DisplayIndex(), 0);
    EXPECT_EQ(f->SubBottomTrace(1)->DisplayIndex(), 1);
    EXPECT_NE(doc->Reflection(), nullptr);
    EXPECT_GT(f->SubBottomWaterfall(0)->Image().Height(), 50);
}

TEST(DisplayWindow, SubBottomScrollBarMovesTheStartSample) {
    WindowRig r(49);
    for (std::uint32_t p = 1; p <= 8; ++p) r.Post(SideLine(0, p, std::vector<std::uint8_t>(4000, 120)));
    r.window.Tick();
    CSBWaterFallView* view = r.window.Document()->SubBottomWaterfall(0);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetScrollBarCtrl(platform::ui::SB_VERT), nullptr);
    const int zoom = view->Zoom();
    ASSERT_LT(zoom, 100);   // the whole line fitted to the height
    view->DocumentUpdate(CSubBottomData::kHintSettings);
    // Zoom into the upper part by a drag, then page down through the line.
    view->OnLButtonDown(0, Point{10, 0});
    view->OnLButtonUp(0, Point{10, view->Image().Height() / 4});
    const int zoomed = view->Zoom();
    EXPECT_LT(zoomed, zoom);
    view->OnVScroll(platform::ui::SB_PAGEDOWN, 0);
    EXPECT_GT(view->StartSample(), 0);
    EXPECT_EQ(r.window.Document()->startSample[CSubBottomData::SB], view->StartSample());
}

// Ground range: the shared bar spans the whole ground range at the present
// scale and moves the range at the nadir edge.
TEST(DisplayWindow, GroundRangeScrollBarMovesTheStart) {
    WindowRig r(4);
    CSubBottomData* doc = r.window.Document();
    CWaterFallView* view = doc->Waterfall(CSubBottomData::HighStarboard);
    ASSERT_NE(view, nullptr);
    doc->slantRangeHigh = 1;
    doc->settingsTimeStamp -= 1000;
    auto feed = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t p = from; p <= to; ++p) {
            DisplayMessage* m = SideLine(5, p, std::vector<std::uint8_t>(2000, 80));
            m->bottomSample = 100;
            r.Post(m);
        }
        r.window.Tick();
    };
    feed(1, 8);
    // Zoom in to a tenth of the width by a drag: the ground range is ten pages.
    const int width = view->Image().Width();
    ASSERT_GT(width, 100);
    view->OnLButtonDown(0, Point{0, 40});
    view->OnLButtonUp(0, Point{width / 10, 40});
    feed(9, 9);
    const platform::ui::ScrollInfo info = view->GetScrollInfo(platform::ui::SB_HORZ);
    EXPECT_GT(info.nMax, 5 * static_cast<int>(info.nPage));
    EXPECT_EQ(view->GroundStart(), 0);
    view->OnHScroll(platform::ui::SB_PAGERIGHT, 0);
    const int paged = view->GroundStart();
    EXPECT_NEAR(paged, static_cast<int>(info.nPage) * view->MetresPerPixel(), 1.0);
    view->OnHScroll(platform::ui::SB_LINELEFT, 0);
    EXPECT_LT(view->GroundStart(), paged);
    EXPECT_GT(view->GroundStart(), 0);
}

TEST(DisplayWindow, TimerDrainsTheLineQueueAndKeepsItsRhythm) {
    WindowRig r(0);
    r.host.rig.general.depthOutput = 1;
    r.host.rig.general.DepthSource = 0;  // the operator's depth: always a value to send
    r.window.Frame();
    const std::int64_t deletedBefore = DisplayMessage::LinesDeleted();
    for (std::uint32_t p = 1; p <= 99; ++p) r.Post(SideLine(5, p, std::vector<std::uint8_t>(300, 90)));
    DisplayMessage* foreign = SideLine(5, 100, std::vector<std::uint8_t>(300, 90));
    ASSERT_EQ(MessageQueuePut(r.host.rig.store.LineQueue(), 7, 0, foreign), kMessageQueuePut);
    const int periodicBefore = r.host.periodic;
    const int counterBefore = r.window.TickCounter();
    r.window.Tick();
    EXPECT_EQ(MessageQueuePeek(r.host.rig.store.LineQueue()), nullptr);
    EXPECT_EQ(DisplayMessage::LinesDeleted() - deletedBefore, 100);  // the foreign entry is freed too
    EXPECT_GT(LineBuffers::Kept(), 0u) << "the bytes of traces let go are kept for new lines";
    const WaterfallLine* newest = r.window.Frame()->Waterfall(1)->LineAtRow(0);
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->header.PingNumber, 99u);
    // Page refresh and the periodic update on even ticks, NMEA on the tenth.
    int nmea = r.host.nmea;
    for (int i = 0; i < 10; ++i) r.window.Tick();
    EXPECT_EQ(r.window.TickCounter(), (counterBefore + 11) % 10);
    EXPECT_EQ(r.host.periodic - periodicBefore, 5 + (((counterBefore + 1) % 10) % 2 == 0 ? 1 : 0));
    EXPECT_EQ(r.host.nmea - nmea, 1);
    EXPECT_GE(r.host.sonarUpdates, 11);
    auto* disk = static_cast<CountingPage*>(r.window.Page(CSubBottomWindow::kDisk));
    EXPECT_GE(disk->hiddenRefreshes, 5);  // not the shown tab: bookkeeping still runs
    // The real timer drains too.
    r.Post(SideLine(5, 500, std::vector<std::uint8_t>(300, 90)));
    EXPECT_TRUE(Application::PumpUntil(
        [&] {
            const WaterfallLine* l = r.window.Frame()->Waterfall(1)->LineAtRow(0);
            return l != nullptr && l->header.PingNumber == 500u;
        },
        platform::testing::kEventBound));
}

// The serial output's values of the last line: each goes out only when it is
// a value at all, and none once no line has renewed them for 10 s.
TEST(DisplayWindow, SerialOutputSendsOnlyValidValues) {
    struct Case {
        const char* what;
        std::uint16_t flags;
        std::uint16_t heading;
        int depthSource, altitudeOverride;
        int depth, altitude, heading_;
    };
    const Case cases[] = {
        {"nothing marked", 0, 0, 1, 0, 0, 0, 0},
        {"heading marked", 0x0008, 9000, 1, 0, 0, 0, 1},
        {"heading marked, 360.00", 0x0008, 36000, 1, 0, 0, 0, 1},
        {"heading marked but none", 0x0008, 36001, 1, 0, 0, 0, 0},
        {"depth marked", 0x0200, 0, 2, 0, 1, 0, 0},
        {"depth from a marked pressure", 0x0010, 0, 1, 0, 1, 0, 0},
        {"pressure marked, depth from elsewhere", 0x0010, 0, 2, 0, 0, 0, 0},
        {"the operator's depth", 0, 0, 0, 0, 1, 0, 0},
        {"altitude marked", 0x0040, 0, 1, 0, 0, 1, 0},
        {"the operator's altitude", 0, 0, 1, 1, 0, 1, 0},
    };
    platform::clock::ScopedTestClock clock;
    std::uint32_t ping = 1;
    for (const Case& c : cases) {
        WindowRig r(0);
        GeneralSettings& g = r.host.rig.general;
        g.depthOutput = g.depthOutput2 = g.altitudeOutput = g.headingOutput = 1;
        g.DepthSource = c.depthSource;
        g.AltitudeOverride = c.altitudeOverride;
        for (int i = 0; i < 10; ++i) r.window.Tick();
        EXPECT_EQ(r.host.nmea + r.host.depth2 + r.host.altitudes + r.host.headings, 0) << c.what << ": before any line";
        DisplayMessage* line = SideLine(2, ping++, std::vector<std::uint8_t>(300, 90));
        line->header.ValidityFlags = c.flags;
        line->header.Heading100Degrees = c.heading;
        line->header.DepthmM = 12000;
        line->header.Altitude = 5000;
        r.Post(line);
        for (int i = 0; i < 10; ++i) r.window.Tick();
        EXPECT_EQ(r.host.nmea, c.depth) << c.what;
        EXPECT_EQ(r.host.depth2, c.depth) << c.what;
        EXPECT_EQ(r.host.altitudes, c.altitude) << c.what;
        EXPECT_EQ(r.host.headings, c.heading_) << c.what;
        // No line for longer than 10 s: what the last one held is stale.
        clock.AdvanceMs(10001);
        for (int i = 0; i < 10; ++i) r.window.Tick();
        EXPECT_EQ(r.host.nmea, c.depth) << c.what << ": stale";
        EXPECT_EQ(r.host.headings, c.heading_) << c.what << ": stale";
    }
}

// The timer's tick repaints a trace only when a line changed it.
TEST(DisplayWindow, TraceRepaintsOnlyWhenALineArrives) {
    WindowRig r(0);
    auto tick = [&r] {
        r.window.Tick();
        Pump();
    };
    r.Post(SideLine(5, 1, std::vector<std::uint8_t>(300, 90)));
    for (int i = 0; i < 3; ++i) tick();
    CWaveFormView* trace = r.window.Frame()->Trace(1);
    ASSERT_NE(trace, nullptr);
    const int settled = trace->Paints();
    EXPECT_GE(settled, 1);
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(trace->Paints(), settled);
    r.Post(SideLine(5, 2, std::vector<std::uint8_t>(300, 200)));
    tick();
    EXPECT_GT(trace->Paints(), settled);
}

// Every view of the window composed at its place, as the screen shows it.
Bitmap Screenshot(CSubBottomWindow& w) {
    const Rect client = w.GetClientRect();
    Bitmap shot(client.Width(), client.Height());
    shot.Fill(RGB(255, 255, 255));
    DrawingContext dc(shot);
    const Point origin = w.ClientToScreen(Point{0, 0});
    auto put = [&](platform::ui::View* v) {
        if (v == nullptr || v->GetClientRect().Width() <= 0 || v->GetClientRect().Height() <= 0) return;
        v->CopyToScreen(true);
        Pump();
        const Bitmap b = v->Snapshot();
        const Point at = v->ClientToScreen(Point{0, 0});
        dc.BitBlt(at.x - origin.x, at.y - origin.y, b.Width(), b.Height(), b, 0, 0);
    };
    for (int i = 0; i < 4; ++i) {
        put(w.Frame()->Waterfall(i));
        put(w.Frame()->Trace(i));
    }
    return shot;
}

TEST(DisplayWindow, LiveSideScanLooksLikeASeafloor) {
    WindowRig r(1, 1000, 640);  // one section, low frequency
    r.host.app.SideScanOnMask = 1;
    r.window.UpdateSideScanLayout();
    Pump();
    std::mt19937 random(7);
    const int samples = 2048, altitude = 300;
    for (std::uint32_t p = 1; p <= 600; ++p) {
        for (int key : {2, 3}) {
            DisplayMessage* m = SideLine(key, p, test::SeafloorPing(p * 2 + static_cast<std::uint32_t>(key), samples,
                                                                    altitude, random));
            m->bottomSample = altitude;
            r.Post(m);
        }
        if (p % 40 == 0) r.window.Tick();
    }
    r.window.Tick();
    Pump();
    CWaterFallView* starboard = r.window.Document()->Waterfall(CSubBottomData::LowStarboard);
    ASSERT_NE(starboard, nullptr);
    const Bitmap& image = starboard->Image();
    ASSERT_GT(image.Height(), 100);
    // Water column dark, the bottom return bright, the seabed in between.
    const int row = CWaterFallView::kStrip + 30;
    const int bottomX = altitude / 5;  // the zoom fitted 2048 samples into the view: 5 or fewer per pixel
    auto grey = [&](int x) { return GetRValue(image.GetPixel(x, row)); };
    EXPECT_LT(grey(2), 40);
    EXPECT_EQ(starboard->Zoom() <= 5, true);
    int brightest = 0;
    for (int x = 0; x < image.Width() / 2; ++x) brightest = std::max(brightest, grey(x));
    EXPECT_GT(brightest, 200);
    (void)bottomX;
    // The window shows each waterfall's picture in order, though its rows have turned as a ring.
    int turned = 0;
    for (int i = 0; i < 4; ++i) {
        CWaterFallView* v = r.window.Frame()->Waterfall(i);
        if (v == nullptr || v->GetClientRect().Height() < 100) continue;  // a section not shown
        turned += v->PictureRing().top != CWaterFallView::kStrip;
        v->CopyToScreen(true);
        Pump();
        const Bitmap shown = v->Snapshot(), picture = v->Image();
        ASSERT_EQ(shown.Height(), picture.Height()) << "waterfall " << i;
        int differ = 0;
        for (int y = 0; y < shown.Height(); ++y)
            for (int x = 0; x < shown.Width(); ++x) differ += shown.GetPixel(x, y) != picture.GetPixel(x, y);
        EXPECT_EQ(differ, 0) << "waterfall " << i;
    }
    EXPECT_GT(turned, 0);
    const Bitmap shot = Screenshot(r.window);
    const std::string path = (std::filesystem::current_path() / "display-window-seafloor.png").string();
    EXPECT_TRUE(shot.SavePng(path));
    std::printf("screenshot: %s\n", path.c_str());
}

// Event marks carry their texts under the mark rows: the annotation text on
// starboard, the mark number on port. A change of the window's size draws the
// waterfalls again from their history, newest line first; every text is
// still there afterwards, not painted over by the older lines drawn after it.
TEST(DisplayWindow, MarkTextsSurviveARedraw) {
    WindowRig r(1, 1000, 640);  // one section, low frequency
    r.host.app.SideScanOnMask = 1;
    r.window.UpdateSideScanLayout();
    Pump();
    r.host.General().DisplayMark = 1;
    const std::string text = "FIX";
    for (std::uint32_t p = 1; p <= 240; ++p) {
        for (int key : {2, 3}) {
            DisplayMessage* m = SideLine(key, p, std::vector<std::uint8_t>(400, 20));
            if (p % 25 == 0) {
                m->mark = static_cast<int>(p);
                m->header.AnnotationWord[0] = static_cast<std::uint16_t>(text[0] | text[1] << 8);
                m->header.AnnotationWord[1] = static_cast<std::uint16_t>(text[2]);
            }
            r.Post(m);
        }
        if (p % 20 == 0) r.window.Tick();
    }
    r.window.Tick();
    Pump();
    CSubBottomData* doc = r.window.Document();
    // For each view: its mark rows (the nadir fifth lit), and those with a
    // text in the rows below them, next to the nadir.
    struct Marks {
        int rows = 0, texts = 0;
    };
    auto marks = [](const CWaterFallView& v) {
        const Bitmap image = v.Image();
        const int w = image.Width(), fifth = w / 5;
        const bool port = v.Channel() % 2 == 0;
        const int nadir = port ? w - fifth : 0, from = port ? w - fifth - 2 : 2, to = port ? w : fifth;
        const COLORREF white = RGB(255, 255, 255);
        auto markRow = [&](int y) {
            for (int x = nadir; x < nadir + fifth; ++x)
                if (image.GetPixel(x, y) != white) return false;
            return true;
        };
        Marks m;
        for (int y = CWaterFallView::kStrip; y + 14 < image.Height(); ++y) {
            if (!markRow(y)) continue;
            ++m.rows;
            int lit = 0;
            for (int dy = 1; dy < 14; ++dy)
                for (int x = from; x < to; ++x) lit += image.GetPixel(x, y + dy) == white;
            m.texts += lit > 5;
        }
        return m;
    };
    for (int slot : {CSubBottomData::LowPort, CSubBottomData::LowStarboard}) {
        const CWaterFallView* v = doc->Waterfall(slot);
        ASSERT_NE(v, nullptr);
        const Marks live = marks(*v);
        EXPECT_GE(live.rows, 4) << "view " << slot;
        EXPECT_EQ(live.texts, live.rows) << "view " << slot << " as the lines came";
        const int height = v->Image().Height();
        r.frame.MoveWindow(Rect{0, 0, 1000, 720});
        Pump();
        ASSERT_GT(v->Image().Height(), height) << "view " << slot;
        const Marks redrawn = marks(*v);
        EXPECT_GE(redrawn.rows, live.rows) << "view " << slot;
        EXPECT_EQ(redrawn.texts, redrawn.rows) << "view " << slot << " after the redraw";
        r.frame.MoveWindow(Rect{0, 0, 1000, 640});
        Pump();
    }
}

TEST(DisplayWindow, MarkedTargetReachesTheLoggerOnLoopback) {
    topsidetest::FakeHost linkHost(0);
    TargetOutputLink& link = TargetOutputLink::Instance();
    link.SetHost(&linkHost);
    link.Start();
    topsidetest::Client logger(linkHost.Port(NetworkSettings::TargetData));
    ASSERT_TRUE(logger.Connect());

    WindowRig r(0);
    r.host.forward = true;
    r.host.rig.general.TargetLogging = 1;
    r.host.rig.general.TargetWindow = 41;
    for (std::uint32_t p = 1; p <= 99; ++p) r.Post(SideLine(5, p, std::vector<std::uint8_t>(256, 60)));
    r.window.Tick();
    CWaterFallView* view = r.window.Document()->Waterfall(CSubBottomData::HighStarboard);
    ASSERT_NE(view, nullptr);
    // The operator's right click, as the toolkit delivers it.
    view->OnMouseMove(0, Point{30, 60});
    EXPECT_GT(r.window.Document()->cursorPing, 0);
    view->OnRButtonDown(0, Point{30, 60});
    view->OnRButtonUp(0, Point{30, 60});

    const topsidetest::Bytes start = logger.ReceiveType(MessageTypeTargetStart);
    ASSERT_FALSE(start.empty());
    const std::int32_t announced = topsidetest::WordOf(start, 0);
    EXPECT_EQ(announced, 41);
    int lines = 0;
    topsidetest::Bytes m;
    for (;;) {
        m = logger.Receive();
        ASSERT_FALSE(m.empty());
        if (topsidetest::HeaderOf(m).messageType != MessageTypeSonarData) break;
        ++lines;
    }
    EXPECT_EQ(topsidetest::HeaderOf(m).messageType, MessageTypeTargetEnd);
    EXPECT_EQ(topsidetest::WordOf(m, 0), lines);
    EXPECT_EQ(lines, announced);
    link.Stop();
}

} // namespace
} // namespace nerivade
