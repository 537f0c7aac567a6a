// The display document, palettes, the side-scan waterfall and trace views
// drawing into their bitmaps, and target marking.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/CWaterFallView.h"
#include "display/windows/DisplayControlPage.h"
#include "display/windows/CWaveFormView.h"
#include "display/Palette.h"
#include "display/windows/TargetMarking.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"
#include "platform/testing/TestFolder.h"

namespace nerivade {
namespace {

using namespace platform::draw;
using test::SideLine;
using test::WindowHost;

// A working folder of the test's own (palette files are found relative to it).
class ScopedFolder {
public:
    ScopedFolder() : before_(std::filesystem::current_path()) {
        dir_ = platform::testing::MakeUniqueFolder("display-windows");
        std::filesystem::create_directories(dir_ / "palettes");
        std::filesystem::current_path(dir_);
    }
    ~ScopedFolder() {
        std::filesystem::current_path(before_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void Palette(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / "palettes" / name) << text;
    }

private:
    std::filesystem::path before_, dir_;
};

COLORREF Grey(int v) { return RGB(v, v, v); }

TEST(Palette, ControlPointsInterpolateOverTheStartTable) {
    ScopedFolder folder;
    struct Case {
        const char* text;
        int entry;
        COLORREF expected;
    };
    const Case cases[] = {
        {"0 255 0 0", 0, RGB(255, 0, 0)},
        {"10 110 220 55", 0, RGB(10, 20, 5)},           // ramps up from black
        {"10 110 220 55", 10, RGB(110, 220, 55)},
        {"0 0 0 0\n255 255 255 255", 77, Grey(77)},     // reproduces the ramp
        {"0 0 0 0 100 200 0 0", 50, RGB(100, 0, 0)},
        {"0 0 0 0 100 200 0 0", 200, Grey(200)},        // after the last point: grey
        {"0 0 0 0 100 200 0 0 150 256 0 0 255 9 9 9", 150, Grey(150)},  // 256 stops reading
        {"0 0 0 0 100 200 0 0 150 -1 0 0", 120, Grey(120)},
        {"0 10 10 10 0 0 0 90 90 0 0 0", 0, Grey(10)},  // same index: fills nothing
        {"0 10 10 10 0 0 0 90 90 0 0 0", 45, RGB(0, 0, 45)},  // but starts the next ramp
        {"0 9 9", 0, Grey(0)},                           // incomplete point
    };
    for (const Case& c : cases) {
        folder.Palette("p.qsp", c.text);
        const ColourTable t = PaletteLoad("p.qsp");
        EXPECT_EQ(FromQuad(t[static_cast<std::size_t>(c.entry)]), c.expected) << c.text << " entry " << c.entry;
    }
    EXPECT_EQ(PaletteLoad(""), GreyRamp());
    EXPECT_EQ(PaletteLoad("missing.qsp"), GreyRamp());
    EXPECT_EQ(PaletteLoad("../p.qsp"), GreyRamp());
    EXPECT_EQ(FromQuad(PaletteLoad("", InvertedGreyRamp())[0]), Grey(255));
}

TEST(DisplayDocument, LoadLimitsAndSnapsTheStoredSettings) {
    WindowHost host(0);
    CSubBottomData doc(host);
    {
        test::TempProfile profile(
            "[Format]\nzoomSB=250\nzoomSBC1=1\nzoomLowPort=80\nzoomLowStarboard=50\nzoomHighPort=950\n"
            "[Motif]\nverticalGridLow=0\nWaterSoundSpeed=1800\nUserUnitsLow=9\nhorizontalGridOnLow=7\n");
        doc.LoadSettings();
        EXPECT_EQ(doc.zoom[CSubBottomData::SB], 200);
        EXPECT_EQ(doc.zoom[CSubBottomData::SBC1], 100);
        EXPECT_EQ(doc.zoom[CSubBottomData::LowPort], 75);
        EXPECT_EQ(doc.zoom[CSubBottomData::LowStarboard], 50);
        EXPECT_EQ(doc.zoom[CSubBottomData::HighPort], 800);
        EXPECT_EQ(doc.verticalGridLow, 1);
        EXPECT_FLOAT_EQ(doc.WaterSoundSpeed, 1700.0f);
        EXPECT_EQ(doc.UserUnitsLow, 4);
        EXPECT_EQ(doc.horizontalGridOnLow, 1);
        EXPECT_EQ(doc.linkedLow, 1);
        // What is saved loads back the same.
        doc.zoom[CSubBottomData::HighStarboard] = 300;
        doc.paletteHigh = "sea.qsp";
        doc.SaveSettings();
        CSubBottomData again(host);
        again.LoadSettings();
        EXPECT_EQ(again.zoom[CSubBottomData::HighStarboard], 300);
        EXPECT_EQ(again.paletteHigh, "sea.qsp");
        EXPECT_FLOAT_EQ(again.WaterSoundSpeed, 1700.0f);
    }
    EXPECT_EQ(doc.heading, 36001);
}

TEST(DisplayDocument, AnnotationKeepsTheLastLineAndTheDistancePerPing) {
    WindowHost host(0);
    CSubBottomData doc(host);
    EXPECT_EQ(doc.year, 0xFFFF);
    auto line = [](std::uint32_t ms, std::int16_t speed) {
        DisplayMessage* m = SideLine(3, 1, std::vector<std::uint8_t>(8, 1));
        m->header.MillisecondsToday = ms;
        m->header.NMEASpeed = speed;
        m->header.Heading100Degrees = 9000;
        m->header.DepthmM = 12500;
        m->header.Temperature10DegC = 215;
        return m;
    };
    EXPECT_EQ(doc.AddDisplayMessage(line(1000, 100)), 1);
    const float before = doc.distancePerPing;
    EXPECT_EQ(doc.AddDisplayMessage(line(21000, 50)), 1);  // 20000 ms later: kept
    EXPECT_FLOAT_EQ(doc.distancePerPing, before);
    doc.AddDisplayMessage(line(40999, 100));                 // 19999 ms: 10 kn over 19.999 s
    EXPECT_NEAR(doc.distancePerPing, 10 * 0.514444 * 19.999, 1e-3);
    EXPECT_EQ(doc.heading, 9000);
    EXPECT_FLOAT_EQ(doc.depth, 12.5f);
    EXPECT_EQ(doc.temperature, 21500);  // thousandths of a degree, as the readouts take it
    EXPECT_FLOAT_EQ(doc.WaterSoundSpeed, 1500.0f);  // a line's sound speed never replaces the setting
    EXPECT_EQ(doc.AddDisplayMessage(nullptr), 0);
}

// A tracked altitude goes to the readout and the line's header in
// millimetres; one beyond what they hold is held at the most they can.
TEST(DisplayDocument, TrackedAltitudeBeyondTheMillimetresIsHeld) {
    WindowHost host(0);
    CSubBottomData doc(host);
    host.rig.store.LockChannelParameters(2).TrackEnable = 1;  // key 3's channel
    host.rig.store.UnlockChannelParameters(2);
    const struct {
        float metres;
        std::int32_t millimetres;
    } cases[] = {{12.5f, 12500}, {2.0e7f, 2000000000}, {-2.0e7f, -2000000000}, {1.0e30f, 2000000000}};
    for (const auto& c : cases) {
        DisplayMessage* m = SideLine(3, 1, std::vector<std::uint8_t>(8, 1));
        m->header.Altitude = 7;
        m->altitude = c.metres;
        doc.AddDisplayMessage(m);
        EXPECT_EQ(doc.altitude, c.millimetres) << c.metres;
    }
}

// The readouts a receive page shows: the last value of each meter and band.
struct ReadoutPage : DisplayControlPage {
    ReadoutPage() : DisplayControlPage(platform::ui::DialogTemplate{}) {}
    void SetSignalLevel(int value, int meter) override { levels[static_cast<std::size_t>(meter)] = value; }
    void SetFrequencies(float start, float, int band) override { starts[static_cast<std::size_t>(band)] = start; }
    void SetPulseCount(int count, int band) override { pulses[static_cast<std::size_t>(band)] = count; }
    std::array<int, 4> levels{-1, -1, -1, -1};
    std::array<float, 2> starts{-1, -1};
    std::array<int, 2> pulses{-1, -1};
};

// The restart mark on a line of an even key clears every meter and band of
// the page first; the line's own values follow.
TEST(DisplayDocument, RestartMarkClearsTheReadouts) {
    WindowHost host(4);
    CSubBottomData doc(host);
    ReadoutPage page;
    doc.RegisterReadoutPage(14, &page);
    auto line = [](int key, int mark) {
        DisplayMessage* m = SideLine(key, 1, std::vector<std::uint8_t>(16, 10));
        m->header.ADCMax = 900;
        m->header.NumOfPulses = 1;
        m->startFrequency = 75.0f;
        m->mark = mark;
        return m;
    };
    for (int key : {2, 3, 4, 5}) doc.AddDisplayMessage(line(key, 0));
    EXPECT_EQ(page.levels, (std::array<int, 4>{900, 900, 900, 900}));
    doc.AddDisplayMessage(line(3, 0xFFFFF));  // odd key: nothing cleared
    EXPECT_EQ(page.levels, (std::array<int, 4>{900, 900, 900, 900}));
    doc.AddDisplayMessage(line(2, 0xFFFFF));
    EXPECT_EQ(page.levels, (std::array<int, 4>{900, 0, 0, 0}));
    EXPECT_EQ(page.starts, (std::array<float, 2>{75.0f, 0.0f}));
    EXPECT_EQ(page.pulses, (std::array<int, 2>{1, 0}));
    doc.RegisterReadoutPage(14, nullptr);
}

// Two high-frequency waterfalls (port then starboard) of a dual-frequency type.
struct WaterfallRig {
    explicit WaterfallRig(int width = 200, int height = 100) : host(0), doc(host) {
        port.AttachDocument(&doc);
        starboard.AttachDocument(&doc);
        doc.settingsTimeStamp -= 1000;
        port.OnSize(0, width, height);
        starboard.OnSize(0, width, height);
    }
    void Feed(int key, std::uint32_t ping, const std::vector<std::uint8_t>& bytes) {
        doc.AddDisplayMessage(SideLine(key, ping, bytes));
    }
    WindowHost host;
    CSubBottomData doc;
    CWaterFallView port, starboard;
};

std::vector<std::uint8_t> Bytes(int count, int level, int brightAt = -1) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(count), static_cast<std::uint8_t>(level));
    if (brightAt >= 0) b[static_cast<std::size_t>(brightAt)] = 255;
    return b;
}

TEST(SideScanWaterfall, LinesLandAtTheTopAndScrollDownOneRow) {
    WaterfallRig r;
    ASSERT_EQ(r.port.Channel(), CSubBottomData::HighPort);
    ASSERT_EQ(r.starboard.Channel(), CSubBottomData::HighStarboard);
    r.Feed(5, 1, Bytes(64, 10, 20));
    // The picture as it shows at each look.
    auto s = [&r](int x, int y) { return r.starboard.Image().GetPixel(x, y); };
    const int top = CWaterFallView::kStrip;
    EXPECT_EQ(s(20, top), Grey(255));  // the bright sample, range to the right
    EXPECT_EQ(s(19, top), Grey(10));
    EXPECT_EQ(s(100, top), CWaterFallView::kNoData);  // beyond the line
    r.Feed(5, 2, Bytes(64, 50));
    EXPECT_EQ(s(20, top + 1), Grey(255));  // moved down by one line
    EXPECT_EQ(s(20, top), Grey(50));
    ASSERT_NE(r.starboard.LineAtRow(1), nullptr);
    EXPECT_EQ(r.starboard.LineAtRow(1)->header.PingNumber, 1u);
    // Port is mirrored: sample 0 at the right edge.
    r.Feed(4, 1, Bytes(64, 10, 20));
    EXPECT_EQ(r.port.Image().GetPixel(199 - 20, top), Grey(255));
    // A ping number lower than the last starts a segment: a green row under the line.
    r.Feed(5, 1, Bytes(64, 30));
    EXPECT_EQ(s(5, top), Grey(30));
    EXPECT_EQ(s(5, top + 1), CWaterFallView::kSegment);
    EXPECT_EQ(s(20, top + 3), Grey(255));
}

TEST(SideScanWaterfall, EventMarksLightTheNadirFifthOnce) {
    WaterfallRig r;
    struct Step {
        int mark;
        bool drawn;
    };
    // The same mark on consecutive lines is drawn once; the restart marker and numbers from 1,048,500 never.
    const Step steps[] = {{7, true}, {7, false}, {8, true}, {0, false}, {1048500, false}, {9, true}};
    std::uint32_t ping = 1;
    for (const Step& s : steps) {
        DisplayMessage* m = SideLine(5, ping++, Bytes(64, 10));
        m->mark = s.mark;
        r.doc.AddDisplayMessage(m);
        const COLORREF nadir = r.starboard.Image().GetPixel(39, CWaterFallView::kStrip);  // within width / 5
        EXPECT_EQ(nadir == Grey(255), s.drawn) << s.mark;
    }
}

TEST(SideScanWaterfall, ZoomAndPaletteShapeTheRow) {
    ScopedFolder folder;
    folder.Palette("fire.qsp", "0 255 0 0\n255 0 0 255\n");
    WaterfallRig r;
    r.doc.SetPalette(2, "fire.qsp");
    r.doc.zoom[CSubBottomData::HighStarboard] = 4;  // four samples per pixel, their maximum
    r.doc.settingsTimeStamp -= 1000;
    r.doc.UpdateAllViews();
    r.Feed(5, 1, Bytes(64, 0, 22));
    // The picture as it shows at each look.
    auto s = [&r](int x, int y) { return r.starboard.Image().GetPixel(x, y); };
    const int top = CWaterFallView::kStrip;
    EXPECT_EQ(s(5, top), RGB(0, 0, 255));   // 255 as the file says
    EXPECT_EQ(s(4, top), RGB(255, 0, 0));   // 0
    EXPECT_EQ(s(16, top), CWaterFallView::kNoData);
    EXPECT_EQ(FromQuad(r.starboard.Palette()[128]), RGB(127, 0, 128));
    // Two pixels per sample.
    r.doc.zoom[CSubBottomData::HighStarboard] = 200;
    r.doc.UpdateAllViews();
    r.Feed(5, 2, Bytes(64, 0, 22));
    EXPECT_EQ(s(44, top), RGB(0, 0, 255));
    EXPECT_EQ(s(45, top), RGB(0, 0, 255));
    EXPECT_EQ(s(46, top), RGB(255, 0, 0));
    // The redraw after the change drew the older line again at the new zoom.
    EXPECT_EQ(s(44, top + 1), RGB(0, 0, 255));
    EXPECT_EQ(s(5, top + 1), RGB(255, 0, 0));
}

TEST(SideScanWaterfall, SeventhLineOfANewLengthFitsTheZoomToTheWidth) {
    WaterfallRig r;
    for (std::uint32_t p = 1; p <= 6; ++p) r.Feed(5, p, Bytes(800, 40));
    EXPECT_EQ(r.starboard.Zoom(), 100);
    r.Feed(5, 7, Bytes(800, 40));
    EXPECT_EQ(r.starboard.Zoom(), 4);  // 800 samples over 200 pixels
    EXPECT_EQ(r.doc.zoom[CSubBottomData::HighStarboard], 4);
    EXPECT_EQ(r.doc.zoom[CSubBottomData::HighPort], 100);  // not linked
    // A linked pair shares what one side changes.
    r.doc.linkedHigh = 1;
    r.starboard.OnLButtonDown(0, Point{50, 40});
    r.starboard.OnLButtonUp(0, Point{150, 40});   // 400 samples over the width: 2 per pixel
    EXPECT_EQ(r.starboard.Zoom(), 2);
    EXPECT_EQ(r.starboard.StartSample(), 200);
    r.doc.UpdateAllViews();
    EXPECT_EQ(r.port.Zoom(), 2);
    EXPECT_EQ(r.port.StartSample(), 200);
}

// Long lines: the history stops at its byte budget but keeps every line of
// the image, so a redraw still fills it; short lines fill the whole ring.
TEST(SideScanWaterfall, HistoryOfLongLinesStaysWithinItsBudget) {
    WaterfallRig r;
    const int longLines = 1100;  // 1100 x 16384 bytes: more than the budget
    for (int p = 1; p <= longLines; ++p) r.Feed(5, static_cast<std::uint32_t>(p), Bytes(16384, 40));
    const WaterfallHistory& h = r.starboard.History();
    EXPECT_LE(h.Bytes(), WaterfallHistory::kBudgetBytes);
    EXPECT_EQ(h.Lines(), static_cast<int>(WaterfallHistory::kBudgetBytes / 16384));
    EXPECT_EQ(r.starboard.HistoryLine(0), nullptr);  // the oldest are freed
    EXPECT_EQ(r.starboard.HistoryLine(longLines - 1)->header.PingNumber, static_cast<std::uint32_t>(longLines));
    r.starboard.OnSize(0, 200, 120);  // a relayout redraws every row from the history
    const int rows = 120 - CWaterFallView::kStrip;
    ASSERT_NE(r.starboard.LineAtRow(rows - 1), nullptr);
    EXPECT_EQ(r.starboard.LineAtRow(rows - 1)->header.PingNumber, static_cast<std::uint32_t>(longLines - rows + 1));

    for (int p = 1; p <= CWaterFallView::kHistory + 10; ++p) r.Feed(4, static_cast<std::uint32_t>(p), Bytes(64, 40));
    EXPECT_EQ(r.port.History().Lines(), CWaterFallView::kHistory);
    EXPECT_EQ(r.port.History().Bytes(), static_cast<std::size_t>(CWaterFallView::kHistory) * 64);
}

// Lines so long that the image alone needs more than the budget: the image's
// lines are kept all the same.
TEST(SideScanWaterfall, HistoryKeepsTheLinesOfTheImageBeyondItsBudget) {
    std::array<std::unique_ptr<WaterfallLine>, 10> ring;
    WaterfallHistory h;
    const std::size_t big = WaterfallHistory::kBudgetBytes / 4;
    const int stores = 15, keep = 6;
    for (int i = 0; i < stores; ++i) {
        auto line = std::make_unique<WaterfallLine>();
        line->samples.reserve(big);
        h.Store(ring, i % 10, std::move(line), keep);
    }
    EXPECT_EQ(h.Lines(), keep);
    EXPECT_EQ(h.Bytes(), keep * big);
    // The slots of the newest lines are held, the others are free.
    for (int slot = 0; slot < 10; ++slot) {
        const int last = slot + 10 < stores ? slot + 10 : slot;  // the last line stored there
        EXPECT_EQ(ring[static_cast<std::size_t>(slot)] != nullptr, last >= stores - keep) << slot;
    }
}

TEST(SideScanWaterfall, SpeedCorrectionMergesOrStretchesPings) {
    WaterfallRig r;
    auto line = [](std::uint32_t ping, std::uint32_t ms, std::int16_t speed, int bright) {
        DisplayMessage* m = SideLine(5, ping, Bytes(64, 10, bright));
        m->header.MillisecondsToday = ms;
        m->header.NMEASpeed = speed;
        return m;
    };
    for (std::uint32_t p = 0; p < 7; ++p) r.doc.AddDisplayMessage(line(p, p * 100, 10, 5));
    // Four samples per pixel: 0.03 m per sample, 0.12 m across a pixel.
    r.doc.zoom[CSubBottomData::HighStarboard] = 4;
    r.doc.speedCorrectHigh = 1;
    r.doc.UpdateAllViews();
    ASSERT_EQ(r.starboard.Zoom(), 4);
    struct Step {
        std::uint32_t ms;
        std::int16_t speed;  // tenths of a knot
        int rowsAdded;
    };
    const Step steps[] = {
        {700, 30, 1}, {800, 30, 1}, {900, 30, 1},  // 3 kn for 100 ms: 1.29 rows a ping
        {1000, 10, 1},                               // 1 kn: 0.43 rows, the fraction carried over
        {1100, 10, 0}, {1200, 10, 1},                // merged into one row
        {9000, 10, 2},                               // a gap of over 4 s: a new segment and its green row
        {9100, 0, 1},                                // no speed: one row
    };
    int previousTop = r.starboard.HistoryIndexAtRow(0, true);
    std::uint32_t ping = 7;
    for (const Step& s : steps) {
        r.doc.AddDisplayMessage(line(ping, s.ms, s.speed, ping == 11 ? 40 : ping == 12 ? 60 : 5));
        int rows = 0;
        while (r.starboard.LineAtRow(rows) != nullptr && r.starboard.HistoryIndexAtRow(rows, true) != previousTop) ++rows;
        EXPECT_EQ(rows, s.rowsAdded) << "ping " << ping;
        previousTop = r.starboard.HistoryIndexAtRow(0, true);
        ++ping;
    }
    const int top = CWaterFallView::kStrip;
    EXPECT_EQ(r.starboard.Image().GetPixel(1, top + 2), CWaterFallView::kSegment);
    // The merged row carries the brightest of both pings.
    EXPECT_EQ(r.starboard.Image().GetPixel(10, top + 3), Grey(255));
    EXPECT_EQ(r.starboard.Image().GetPixel(15, top + 3), Grey(255));
    EXPECT_EQ(r.starboard.LineAtRow(3)->header.PingNumber, 11u);
    EXPECT_EQ(r.starboard.HistoryLine(r.starboard.HistoryIndexAtRow(3, true))->header.PingNumber, 12u);
}

TEST(SideScanWaterfall, HorizontalGridRowsFollowTheDistanceRun) {
    WaterfallRig r;
    r.doc.horizontalGridOnHigh = 1;
    r.doc.horizontalGridHigh = 1;  // 1 m at 10 kn: a row every 1944 ms
    r.doc.UpdateAllViews();
    for (std::uint32_t p = 1; p <= 60; ++p) {
        DisplayMessage* m = SideLine(5, p, Bytes(64, 10));
        m->header.NMEASpeed = p <= 40 ? 100 : 0;  // no grid without speed
        r.doc.AddDisplayMessage(m);
    }
    std::vector<int> gridRows;
    for (int y = CWaterFallView::kStrip; y < r.starboard.Image().Height(); ++y)
        if (r.starboard.Image().GetPixel(3, y) == RGB(255, 159, 223)) gridRows.push_back(y);
    // A grid row after every 20 pings (100 ms apart) while the speed field is set.
    ASSERT_EQ(gridRows.size(), 2u);
    EXPECT_EQ(gridRows[1] - gridRows[0], 21);
    // Vertical grid: three pixels per 0.03 m sample, so a dot every metre is 100 pixels apart.
    r.doc.verticalGridOnHigh = 1;
    r.doc.verticalGridHigh = 1;
    r.doc.UserUnitsHigh = 0;
    r.doc.UpdateAllViews();
    r.doc.AddDisplayMessage(SideLine(5, 61, Bytes(64, 10)));
    std::vector<int> dots;
    for (int x = 0; x < 200; ++x)
        if (r.starboard.Image().GetPixel(x, CWaterFallView::kStrip) == RGB(255, 159, 223)) dots.push_back(x);
    EXPECT_EQ(dots, (std::vector<int>{0, 100}));
}

// Bad headers. Ground range: each pixel takes the sample at its slant range
// over the altitude; a header whose altitude is far beyond its samples (a
// tiny sample interval, a huge altitude) leaves the row empty instead of
// reading outside the line. Start depths at the ends of their range, with
// the bottom indicator on, the scale in feet and a zoom drag after each
// line, keep the waterfall's and the trace's sums within range.
TEST(SideScanWaterfall, BadHeadersStayWithinTheLine) {
    WaterfallRig r;
    CWaveFormView port, starboard;
    port.AttachDocument(&r.doc);
    starboard.AttachDocument(&r.doc);
    port.OnSize(0, 200, 60);
    starboard.OnSize(0, 200, 60);
    r.doc.bottomIndicator = 1;
    r.doc.UserUnitsHigh = 2;  // feet
    struct Case {
        std::uint32_t interval;  // ns per sample
        std::int32_t altitude;   // mm
        std::int32_t startDepth;
        bool groundRange;
        bool drawn;
    };
    const Case cases[] = {{40000, 1000, 0, true, true},
                          {1, 2000000000, 0, true, false},
                          {1, -2000000000, 0, true, false},
                          {40000, 1000, -2147483647 - 1, false, true},
                          {40000, 1000, 2147483647, false, true},
                          {4000000000u, 1000, 2147483647, false, true}};
    std::uint32_t ping = 1;
    for (const Case& c : cases) {
        r.doc.slantRangeHigh = c.groundRange ? 1 : 0;
        r.doc.UpdateAllViews();
        for (int key : {4, 5}) {
            DisplayMessage* m = SideLine(key, ping, Bytes(64, 90));
            m->header.SampleIntervalInNS = c.interval;
            m->header.ValidityFlags = ValidityGroundRangeAltitude;
            m->header.Altitude = c.altitude;
            m->header.StartDepth = c.startDepth;
            m->bottomSample = 10;
            r.doc.AddDisplayMessage(m);
        }
        ++ping;
        const bool drawn = r.starboard.Image().GetPixel(1, CWaterFallView::kStrip) == Grey(90);
        EXPECT_EQ(drawn, c.drawn) << c.interval << " ns, " << c.altitude << " mm, start " << c.startDepth;
        for (CWaterFallView* v : {&r.port, &r.starboard}) {
            v->OnLButtonDown(0, Point{20, 30});
            v->OnLButtonUp(0, Point{90, 60});
        }
        EXPECT_GE(r.starboard.StartSample(), 0);
    }
}

// The label at the nadir end of a port view's strip: the frequency on the
// dual-frequency types (type 6 among them), and on type 10 "DYL" for its
// key-2 display, else the sidescan its other display shows ("SS" and the
// general DYLDisplayTop + 1).
TEST(SideScanWaterfall, PortStripNamesItsDisplay) {
    struct Case {
        int type, key, dylTop;
        const char* label;
        int x;  // from the right edge
    };
    const Case cases[] = {{6, 2, 0, "LF", 22}, {6, 4, 0, "HF", 22}, {10, 2, 1, "DYL", 32}, {10, 4, 1, "SS2", 32},
                          {10, 4, 0, "SS1", 32}};
    for (const Case& c : cases) {
        WindowHost host(c.type);
        host.General().DYLDisplayTop = c.dylTop;
        CSubBottomData doc(host);
        CWaterFallView views[4];
        for (CWaterFallView& v : views) v.AttachDocument(&doc);
        doc.settingsTimeStamp -= 1000;
        for (CWaterFallView& v : views) v.OnSize(0, 200, 60);
        doc.AddDisplayMessage(SideLine(c.key, 1, Bytes(64, 10)));
        const CWaterFallView* v = doc.Waterfall(c.key - 2);
        ASSERT_NE(v, nullptr);
        const Bitmap image = v->Image();
        // The label as the strip's text writes it, on the strip's colour.
        const COLORREF face = image.GetPixel(1, CWaterFallView::kStrip - 2);
        Bitmap expected(image.Width(), CWaterFallView::kStrip);
        DrawingContext dc(expected);
        dc.FillSolidRect(Rect{0, 0, image.Width(), CWaterFallView::kStrip}, face);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.TextOut(image.Width() - c.x, 1, c.label);
        int differ = 0;
        for (int y = 0; y < CWaterFallView::kStrip - 2; ++y)
            for (int x = image.Width() - 34; x < image.Width(); ++x) differ += image.GetPixel(x, y) != expected.GetPixel(x, y);
        EXPECT_EQ(differ, 0) << "type " << c.type << " key " << c.key << ": " << c.label;
    }
}

// The range scale goes by the line's own sound speed (bit 0x4000 of its
// validity flags), else by the operator's water sound speed; the operator's
// value stays what the settings file keeps.
TEST(SideScanWaterfall, RangeScaleFollowsTheSoundSpeedShown) {
    WaterfallRig r;
    // The first tick of the scale: a column of the strip drawn top to bottom.
    auto tick = [&r] {
        const Bitmap image = r.starboard.Image();
        for (int x = 10; x < image.Width(); ++x) {
            bool line = true;
            for (int y = 0; y < CWaterFallView::kStrip - 1 && line; ++y) line = image.GetPixel(x, y) == RGB(0, 0, 0);
            if (line) return x;
        }
        return -1;
    };
    auto feed = [&r](std::uint32_t ping, float own) {
        DisplayMessage* m = SideLine(5, ping, Bytes(64, 10));
        if (own > 0) {
            m->header.ValidityFlags = ValiditySoundSpeed;
            m->header.SoundSpeed = own;
        }
        r.doc.AddDisplayMessage(m);
    };
    feed(1, 0);
    const int at1500 = tick();
    ASSERT_GT(at1500, 0);
    feed(2, 1400.0f);
    const int at1400 = tick();
    EXPECT_GT(at1400, at1500);  // fewer metres across the view: the marks lie further apart
    EXPECT_FLOAT_EQ(r.doc.WaterSoundSpeed, 1500.0f);
    EXPECT_FLOAT_EQ(r.host.General().GetWaterSoundSpeed(), 1500.0f);
    // The operator's 1450 m/s, as the display configuration stores it.
    r.doc.WaterSoundSpeed = 1450.0f;
    r.host.General().SetWaterSoundSpeed(1450.0f);
    feed(3, 0);
    const int at1450 = tick();
    EXPECT_GT(at1450, at1500);
    EXPECT_LT(at1450, at1400);
    // A line of its own sound speed again leaves the operator's value alone.
    feed(4, 1400.0f);
    EXPECT_EQ(tick(), at1400);
    EXPECT_FLOAT_EQ(r.doc.WaterSoundSpeed, 1450.0f);
}

// The lines of one tick of the display window come in together and the
// waterfalls draw them under one scroll of the image; the trace draws only
// the newest. The pictures, and the lines under each row, are the same as
// when every line is drawn as it comes.
// The image keeps its rows as a ring; what it shows is the picture of rows
// that move down: each tick's lines at the top, newest first, the older rows
// below them in order, and nothing where no line was yet.
TEST(SideScanWaterfall, RowsShowNewestFirstAsTheyMoveDownTickAfterTick) {
    const int height = 60, ring = height - CWaterFallView::kStrip;
    WaterfallRig r(200, height);
    auto level = [](std::uint32_t ping) { return static_cast<int>(20 + ping * 7 % 200); };
    auto bright = [](std::uint32_t ping) { return static_cast<int>(ping * 13 % 200); };
    std::uint32_t ping = 0;
    const int ticks[] = {1, 5, 9, 2, 30, 7, 41, 3, 1, 43, 12, 44, 6, 8};  // some past the ring's length
    for (int lines : ticks) {
        r.doc.BeginLines();
        for (int n = 0; n < lines; ++n) {
            ++ping;
            r.Feed(5, ping, Bytes(200, level(ping), bright(ping)));  // as wide as the view: the zoom stays
        }
        r.doc.AddDisplayMessage(nullptr);
        const Bitmap image = r.starboard.Image();
        for (int row = 0; row < ring; ++row) {
            const int y = CWaterFallView::kStrip + row;
            if (static_cast<std::uint32_t>(row) >= ping) {
                EXPECT_EQ(image.GetPixel(70, y), CWaterFallView::kNoData) << "ping " << ping << " row " << row;
                continue;
            }
            const std::uint32_t shown = ping - static_cast<std::uint32_t>(row);
            EXPECT_EQ(image.GetPixel(bright(shown), y), Grey(255)) << "ping " << ping << " row " << row;
            EXPECT_EQ(image.GetPixel(bright(shown) == 0 ? 1 : 0, y), Grey(level(shown))) << "ping " << ping << " row " << row;
        }
    }
}

// Two waterfalls whose rings stand at different turns show the same picture
// once the same lines fill them, marks' text across the ring's end included.
TEST(SideScanWaterfall, TheRingsTurnDoesNotShowInThePicture) {
    struct Rig {
        Rig() : host(0), doc(host) {
            view.AttachDocument(&doc);
            host.rig.general.DisplayMark = 1;
            doc.verticalGridOnHigh = 1;  // horizontal grid rows follow the distance run, which the lines before change
            doc.verticalGridHigh = 1;
            doc.bottomIndicator = 1;
            doc.settingsTimeStamp -= 1000;
            view.OnSize(0, 200, 90);
        }
        void Feed(std::uint32_t ping) {
            // As wide as the view, so that the zoom stays.
            DisplayMessage* m = SideLine(4, ping, Bytes(200, static_cast<int>(10 + 3 * ping % 200), static_cast<int>(ping * 13 % 200)));
            m->header.MillisecondsToday = ping * 700;
            if (ping % 5 == 0) m->mark = static_cast<std::int32_t>(ping / 5);
            m->bottomSample = static_cast<std::int32_t>(20 + ping % 9);
            doc.AddDisplayMessage(m);
        }
        WindowHost host;
        CSubBottomData doc;
        CWaterFallView view;
    };
    for (int ahead : {1, 5, 13, 40}) {  // the lines that only the second one had before
        Rig first, second;
        for (int p = 1; p <= ahead; ++p) second.Feed(static_cast<std::uint32_t>(p));
        second.doc.AddDisplayMessage(nullptr);
        std::uint32_t ping = static_cast<std::uint32_t>(ahead);
        for (int tick = 0; tick < 45; ++tick) {
            first.doc.BeginLines();
            second.doc.BeginLines();
            for (int n = 0; n < 1 + tick % 4; ++n) {
                ++ping;
                first.Feed(ping);
                second.Feed(ping);
            }
            first.doc.AddDisplayMessage(nullptr);
            second.doc.AddDisplayMessage(nullptr);
            if (tick < 32) continue;  // the picture is not full yet, or shows the second one's own lines
            const Bitmap a = first.view.Image(), b = second.view.Image();
            int differ = 0;
            for (int y = CWaterFallView::kStrip; y < a.Height(); ++y)
                for (int x = 0; x < a.Width(); ++x) differ += a.GetPixel(x, y) != b.GetPixel(x, y);
            EXPECT_EQ(differ, 0) << "ahead " << ahead << " tick " << tick;
        }
    }
}

TEST(SideScanWaterfall, LinesTakenInTogetherDrawTheSamePictureAsOneByOne) {
    struct Case {
        const char* name;
        int rowsPerLine;
        int perTick;
        int height;
        bool marks, grids, speedCorrection, bottom;
    };
    const Case cases[] = {
        {"a row a line", 1, 3, 100, false, false, false, false},
        {"three rows a line, marks and their text", 3, 4, 120, true, false, false, false},
        {"segments, grid rows and grid dots", 1, 5, 100, false, true, false, true},
        {"speed correction merging and stretching", 1, 3, 100, false, false, true, false},
        {"a tick with more rows than the image", 2, 40, 17 + 30, true, true, false, true},
    };
    struct Rig {
        explicit Rig(const Case& c) : host(0), doc(host) {
            trace[0].AttachDocument(&doc);
            trace[1].AttachDocument(&doc);
            waterfall[0].AttachDocument(&doc);
            waterfall[1].AttachDocument(&doc);
            host.rig.general.DisplayMark = 1;
            doc.lines[CSubBottomData::HighPort] = doc.lines[CSubBottomData::HighStarboard] = c.rowsPerLine;
            doc.horizontalGridOnHigh = doc.verticalGridOnHigh = c.grids ? 1 : 0;
            doc.horizontalGridHigh = 1;
            doc.verticalGridHigh = 1;
            doc.speedCorrectHigh = c.speedCorrection ? 1 : 0;
            doc.bottomIndicator = c.bottom ? 1 : 0;
            doc.settingsTimeStamp -= 1000;
            for (int side = 0; side < 2; ++side) {
                trace[side].OnSize(0, 200, 60);
                waterfall[side].OnSize(0, 200, c.height);
            }
        }
        WindowHost host;
        CSubBottomData doc;
        CWaveFormView trace[2];
        CWaterFallView waterfall[2];
    };
    auto same = [](const Bitmap& a, const Bitmap& b) {
        if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
        return true;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig one(c), together(c);
        // Both sides of 60 pings; ping 31 starts again from 1 (a new segment).
        auto line = [&c](int key, std::uint32_t i) {
            const std::uint32_t ping = i <= 30 ? i : i - 30;
            DisplayMessage* m = SideLine(key, ping, Bytes(64, static_cast<int>(10 + 3 * i % 200), static_cast<int>(i % 64)));
            m->header.MillisecondsToday = i * (c.grids ? 700 : 100) + (c.speedCorrection ? i * i % 90 : 0);
            m->header.NMEASpeed = static_cast<std::int16_t>(c.speedCorrection ? 1 + i % 12 : 100);
            if (c.marks && i % 7 == 0) {
                m->mark = static_cast<std::int32_t>(i / 7);
                m->header.AnnotationWord[0] = static_cast<std::uint16_t>('M' | ('K' << 8));
            }
            m->bottomSample = static_cast<std::int32_t>(20 + i % 9);
            return m;
        };
        std::uint32_t i = 1;
        while (i <= 60) {
            together.doc.BeginLines();
            for (int n = 0; n < c.perTick && i <= 60; ++n, ++i) {
                for (int key : {4, 5}) {
                    one.doc.AddDisplayMessage(line(key, i));
                    together.doc.AddDisplayMessage(line(key, i));
                }
            }
            one.doc.AddDisplayMessage(nullptr);
            together.doc.AddDisplayMessage(nullptr);
            for (int side = 0; side < 2; ++side) {
                EXPECT_TRUE(same(one.waterfall[side].Image(), together.waterfall[side].Image())) << "side " << side << ", after ping " << i - 1;
                EXPECT_TRUE(same(one.trace[side].Image(), together.trace[side].Image())) << "side " << side << ", after ping " << i - 1;
                for (int row = 0; row < c.height - CWaterFallView::kStrip; ++row)
                    EXPECT_EQ(one.waterfall[side].HistoryIndexAtRow(row), together.waterfall[side].HistoryIndexAtRow(row)) << row;
            }
        }
        // The ticks' lines did reach the pictures.
        ASSERT_NE(together.waterfall[1].LineAtRow(0), nullptr);
        EXPECT_GE(together.waterfall[1].LineAtRow(0)->header.PingNumber, 28u);
    }
}

TEST(SideScanTrace, TraceFollowsTheNewestLine) {
    WindowHost host(0);
    CSubBottomData doc(host);
    CWaveFormView port, starboard;
    port.AttachDocument(&doc);
    starboard.AttachDocument(&doc);
    starboard.OnSize(0, 100, 259);  // 1 pixel per level
    doc.AddDisplayMessage(SideLine(5, 1, Bytes(64, 0, 30)));
    const Bitmap& t = starboard.Image();
    EXPECT_EQ(t.GetPixel(30, 255 - 255), RGB(0, 0, 0));  // the peak at the top
    EXPECT_EQ(t.GetPixel(10, 255), RGB(0, 0, 0));        // level 0 at height - 4
    EXPECT_EQ(t.GetPixel(10, 100), CWaveFormView::kBackground);
    EXPECT_EQ(t.GetPixel(10, 258), RGB(255, 255, 255));
    // A line without samples keeps the trace.
    DisplayMessage* empty = SideLine(5, 2, Bytes(4, 0));
    empty->header.SetSampleCount(0);
    doc.AddDisplayMessage(empty);
    EXPECT_EQ(t.GetPixel(30, 0), RGB(0, 0, 0));
}

TEST(SideScanTrace, DoubleClickSetsTheThresholdOnTheTrackingChannelOnly) {
    WindowHost host(0);
    host.rig.general.SetTrackSource(1);
    host.rig.general.SetTrackFrequency(1);  // high frequency
    CSubBottomData doc(host);
    CWaveFormView port, starboard;
    port.AttachDocument(&doc);
    starboard.AttachDocument(&doc);
    port.OnSize(0, 100, 259);
    starboard.OnSize(0, 100, 259);
    doc.AddDisplayMessage(SideLine(4, 1, Bytes(64, 3)));
    doc.AddDisplayMessage(SideLine(5, 1, Bytes(64, 3)));
    struct Case {
        int y;
        float percent;
    };
    for (Case c : {Case{255, 0.0f}, Case{0, 100.0f}, Case{-40, 100.0f}, Case{258, 0.0f}, Case{128, 50.0f}}) {
        starboard.OnLButtonDblClk(0, Point{10, c.y});
        EXPECT_NEAR(host.rig.store.GetChannelParameters(3).TrackThreshold, c.percent, 0.3) << c.y;
    }
    host.rig.store.GetChannelParameters(3).TrackThreshold = 7;
    port.OnLButtonDblClk(0, Point{10, 0});
    EXPECT_FLOAT_EQ(host.rig.store.GetChannelParameters(3).TrackThreshold, 7.0f);
}

// The messages a marked target produced: types in order.
std::vector<int> Types(const std::vector<SonarMessage*>& messages) {
    std::vector<int> t;
    for (SonarMessage* m : messages) t.push_back(SonarMessageType(m));
    return t;
}

TEST(TargetMarking, RowWindowFollowsTheClick) {
    struct Case {
        int height, y, window;
        bool valid;
        int lowest, count;
    };
    const Case cases[] = {
        {500, 10, 200, false, 0, 0},   // in the strip
        {56, 30, 200, false, 0, 0},    // image lower than 40 rows
        {57, 30, 200, true, 39, 39},   // lower than the window: all of it
        {500, 480, 200, true, 482, 200},  // near the bottom: the oldest rows
        {500, 300, 200, true, 383, 200},
        {500, 40, 200, true, 200, 200},   // near the top: the newest rows
    };
    for (const Case& c : cases) {
        const TargetRows r = ChooseTargetRows(c.height, c.y, c.window);
        EXPECT_EQ(r.valid, c.valid) << c.height << "/" << c.y;
        if (r.valid) {
            EXPECT_EQ(r.lowest, c.lowest) << c.y;
            EXPECT_EQ(r.count, c.count) << c.y;
        }
    }
    for (int w : {40, 1000}) EXPECT_FALSE(TargetMarkingEnabled(1, w));
    for (int w : {41, 999}) EXPECT_TRUE(TargetMarkingEnabled(1, w));
    EXPECT_FALSE(TargetMarkingEnabled(0, 200));
}

TEST(TargetMarking, RightClickSendsStartLinesAndEnd) {
    WaterfallRig r(200, 17 + 100);
    r.host.rig.general.TargetLogging = 1;
    r.host.rig.general.TargetWindow = 41;
    r.host.offsets.AftOffset = 2.0f;
    r.host.fileName = "survey-001.qdx";
    for (std::uint32_t p = 1; p <= 150; ++p) {
        DisplayMessage* m = SideLine(5, p, Bytes(64, 20, 33));
        m->header.LaybackFloat = 1.5f;
        m->bottomSample = 12;
        r.doc.AddDisplayMessage(m);
    }
    r.starboard.OnRButtonUp(0, Point{40, 5});  // in the strip
    EXPECT_TRUE(r.host.targets.empty());
    r.starboard.OnRButtonUp(0, Point{40, 17 + 50});
    EXPECT_EQ(r.host.loggerChecks, 2);
    const std::vector<int> types = Types(r.host.targets);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), MessageTypeTargetStart);
    EXPECT_EQ(types.back(), MessageTypeTargetEnd);
    const int lines = static_cast<int>(types.size()) - 2;
    EXPECT_EQ(lines, 41);
    for (int i = 1; i <= lines; ++i) EXPECT_EQ(types[static_cast<std::size_t>(i)], MessageTypeSonarData);

    auto start = SonarMessagePayload(r.host.targets.front());
    ASSERT_EQ(start.size(), TargetStartBody::Size);
    const SonarMessageHeader h = SonarMessageGetHeader(r.host.targets.front());
    EXPECT_EQ(h.clientLink, 240);
    EXPECT_EQ(h.commandType, 2);
    EXPECT_EQ(h.subsystem, 20);
    EXPECT_EQ(h.channel, 1);
    EXPECT_EQ(LeReadI32(start, 0), 41);
    EXPECT_EQ(LeReadI32(start, 4), 150 - 50);   // row 50 below the newest
    EXPECT_EQ(LeReadI32(start, 8), 13);         // 64 samples fitted to 200 pixels: 3 pixels each
    EXPECT_EQ(LeReadI32(start, 12), 300);
    EXPECT_EQ(LeReadI32(start, 16), 1500);
    EXPECT_FLOAT_EQ(LeReadFloat(start, 100), 3.5f);  // aft offset plus layback
    EXPECT_EQ(start[108 + 200], 200);               // the grey palette
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(start.data() + 876)), "survey-001.qdx");

    // The lines run oldest first, each with its samples widened to 16 bits.
    auto first = SonarMessagePayload(r.host.targets[1]);
    SonarDataHeader line;
    ASSERT_TRUE(line.Read(first));
    EXPECT_EQ(line.ChannelNumber, 1);
    EXPECT_EQ(line.FoundBottomOffset, 12);
    EXPECT_EQ(first.size(), SonarDataHeader::Size + 2 * 64);
    EXPECT_EQ(LeRead16(first, SonarDataHeader::Size + 2 * 33), 255);
    SonarDataHeader last;
    ASSERT_TRUE(last.Read(SonarMessagePayload(r.host.targets[static_cast<std::size_t>(lines)])));
    EXPECT_EQ(last.PingNumber, line.PingNumber + 40);
    EXPECT_EQ(LeReadI32(SonarMessagePayload(r.host.targets.back()), 0), lines);
}

} // namespace
} // namespace nerivade
