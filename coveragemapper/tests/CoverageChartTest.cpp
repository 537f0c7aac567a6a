// The chart: projection, swaths, tracks, targets, tag icons and the grid
// checked pixel by pixel in the picture; zoom and pan steps; automatic zoom
// and pan; measurement and status texts; references forgotten on clears.

#include "coveragemapper/CoverageChart.h"

#include "core/MessageQueue.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "coveragemapper/CoverageLinkTable.h"
#include "coveragemapper/tests/CoverageTestSupport.h"
#include "platform/profile/Profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace coveragemapper {
namespace {

using platform::draw::COLORREF;
using platform::draw::RGB;
using test::MakeRecord;
using test::MakeTarget;
using test::RecordSpec;

constexpr float kLat = 3000.1f, kLon = 60.1f;  // away from the grid lines

struct Chart {
    CoverageMapperSettings settings;
    CoverageStore store;
    TargetList list;
    tags tagTable;
    CoverageChart chart{settings, store, list, tagTable};
    explicit Chart(float zoom = 2.0f, int width = 1000, int height = 700)
    {
        settings.zoom = zoom;
        chart.MakeTools();
        chart.ResetSurface(width, height);
    }
    void Add(const RecordSpec& r, bool isNew = true)
    {
        store.Append(MakeRecord(r));
        const CoverageBlock* b = &store.FirstBlock();
        while (b->Next() != nullptr)
            b = b->Next();
        chart.DrawRecord(b->Record(b->Count() - 1), isNew);
    }
    COLORREF At(int x, int y) const { return chart.Picture().GetPixel(x, y); }
    // A swath's end is truncated towards the row above; the line takes one of the two.
    bool NearRow(int x, int y, COLORREF colour) const { return At(x, y) == colour || At(x, y - 1) == colour; }
    COLORREF Colour(ColourSlot s) const { return settings.colours[s]; }
};

TEST(CoverageChart, OnePixelIsOneMetreAtZoomOneOnAThousandPixels)
{
    Chart c(1.0f, 1000, 700);
    c.chart.SetCentre(kLat, kLon);
    c.chart.Redraw();  // still waiting for the first item: nothing happens
    c.Add({.fishLon = kLon, .fishLat = kLat});
    EXPECT_DOUBLE_EQ(c.chart.MetresPerPixel(), 1.0);
    const auto centre = c.chart.Place(kLat, kLon);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(centre->x, 500, 1);
    EXPECT_NEAR(centre->y, 350, 1);
    const auto north = c.chart.Place(kLat + 100.0 / 1852.0, kLon);
    EXPECT_NEAR(centre->y - north->y, 100, 1);
    double lat = 0, lon = 0;
    c.chart.LatLonAt(*centre, lat, lon);
    EXPECT_NEAR(lat, kLat, 1.0 / 1852.0);
    EXPECT_NEAR(lon, kLon, 2.0 / 1852.0);
}

TEST(CoverageChart, SwathsAndTracksLandOnTheirPixels)
{
    Chart c(2.0f);  // 2 m a pixel, thin pens
    c.settings.shipShown = 1;
    // High frequency, heading north, 100 m each side: 50 pixels across the track.
    c.Add({.fishLon = kLon, .fishLat = kLat, .heading = 0, .groundRange = 100, .speed = 5,
           .shipLon = kLon, .shipLat = kLat + 0.1f, .subsystem = 21});
    const auto fish = *c.chart.Place(kLat, kLon);
    const auto ship = *c.chart.Place(kLat + 0.1f, kLon);
    EXPECT_EQ(c.At(fish.x, fish.y), c.Colour(FishColour));      // first fix: a pixel
    EXPECT_EQ(c.At(ship.x, ship.y), c.Colour(ShipColour));
    for (int d : {1, 25, 49}) {
        EXPECT_TRUE(c.NearRow(fish.x - d, fish.y, c.Colour(HfPortColour))) << d;
        EXPECT_TRUE(c.NearRow(fish.x + d, fish.y, c.Colour(HfStbdColour))) << d;
    }
    EXPECT_EQ(c.At(fish.x + 51, fish.y), c.Colour(BackColour));
    EXPECT_EQ(c.At(fish.x + 50, fish.y - 1), c.Colour(BackColour));  // the end pixel stays undrawn
    EXPECT_EQ(c.At(fish.x, fish.y - 3), c.Colour(BackColour));

    // Low frequency, heading east: the swath runs north (port) and south.
    const float lat2 = kLat + 20.0f / 1852.0f;  // 10 pixels further north
    c.Add({.fishLon = kLon, .fishLat = lat2, .heading = 90, .groundRange = 40, .speed = 6, .subsystem = 20});
    const auto fish2 = *c.chart.Place(lat2, kLon);
    EXPECT_EQ(c.At(fish2.x, fish2.y - 10), c.Colour(LfPortColour));
    EXPECT_EQ(c.At(fish2.x, fish2.y + 15), c.Colour(LfStbdColour));  // beyond the track back to the first fix
    // 20 m apart with speed 6 (limit 4 × 6 m): the towfish track joins them.
    EXPECT_EQ(c.At(fish.x, fish.y - 5), c.Colour(FishColour));

    // Far apart: a single pixel, not a line; subsystem 22 draws no swath.
    const float lat3 = kLat + 200.0f / 1852.0f;
    c.Add({.fishLon = kLon, .fishLat = lat3, .groundRange = 100, .speed = 5, .subsystem = 22});
    const auto fish3 = *c.chart.Place(lat3, kLon);
    EXPECT_EQ(c.At(fish3.x, fish3.y), c.Colour(FishColour));
    EXPECT_EQ(c.At(fish3.x, fish3.y + 20), c.Colour(BackColour));
    EXPECT_EQ(c.At(fish3.x - 10, fish3.y), c.Colour(BackColour));

    // The same chart redrawn from the store gives the same picture.
    const auto before = c.chart.Picture();
    c.chart.RequestRedraw();
    c.chart.Redraw();
    for (const auto& p : {fish, fish2, fish3})
        EXPECT_EQ(c.At(p.x - 1, p.y), before.GetPixel(p.x - 1, p.y));
}

TEST(CoverageChart, GridLinesAndTheirLabels)
{
    Chart c(2.0f);
    c.Add({.fishLon = kLon, .fishLat = kLat, .subsystem = 0});
    EXPECT_EQ(c.chart.LatitudeStep(), 25);
    EXPECT_EQ(c.chart.LongitudeStep(), 50);  // 50° N: twice the latitude step
    // The parallel of 50° 0' N.
    const auto p = *c.chart.Place(3000.0, kLon);
    const int y = p.y;
    bool line = false;
    for (int dy = -1; dy <= 1; ++dy)
        line = line || c.At(600, y + dy) == c.Colour(NavColour);
    EXPECT_TRUE(line);
    // Its label: black text in an opaque white box just below the line's start.
    int white = 0, black = 0;
    for (int yy = y + 1; yy < y + 14; ++yy)
        for (int x = 1; x < 90; ++x) {
            white += c.At(x, yy) == RGB(255, 255, 255) ? 1 : 0;
            black += c.At(x, yy) == RGB(0, 0, 0) ? 1 : 0;
        }
    EXPECT_GT(white, 100);
    EXPECT_GT(black, 20);
    // Steps by zoom and by latitude.
    struct Case {
        float zoom;
        float lat;
        int latStep, lonStep;
    } cases[] = {{1, 0, 10, 10}, {3, 2800, 25, 50}, {5, 4100, 50, 200}, {8, 4900, 100, 1000},
                 {8, 5200, 100, 2000}, {1, 5300, 10, 400}};
    for (const Case& k : cases) {
        Chart d(k.zoom, 400, 300);
        d.Add({.fishLon = 10, .fishLat = k.lat, .subsystem = 0});
        EXPECT_EQ(d.chart.LatitudeStep(), k.latStep) << k.zoom << " " << k.lat;
        EXPECT_EQ(d.chart.LongitudeStep(), k.lonStep) << k.zoom << " " << k.lat;
    }
}

TEST(CoverageChart, TagIconsAreCentredWithBlackTransparentAndOtherTargetsAreCrosses)
{
    const auto folder = std::filesystem::temp_directory_path() / ("chart-tags-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tagIndex.txt") << "5 Buoy buoy.png\n6 Rock rock.bmp\n";
    platform::draw::Bitmap icon(9, 7);
    icon.Fill(RGB(200, 0, 0));
    icon.SetPixel(0, 0, RGB(0, 0, 0));    // transparent corner
    icon.SetPixel(4, 3, RGB(0, 0, 255));  // the centre
    ASSERT_TRUE(icon.SavePng((folder / "buoy.png").string()));

    Chart c(2.0f);
    c.tagTable.Load((folder / "tagIndex.txt").string());
    c.chart.SetTagFolder(folder.string() + "/");
    c.Add({.fishLon = kLon, .fishLat = kLat, .subsystem = 0});
    auto add = [&](int number, double lat, double lon, int tag) -> const TargetNode& {
        auto node = MakeTarget(number, lat, lon, tag);
        const TargetNode& t = *node;
        c.list.Push(std::move(node));
        c.chart.DrawTarget(t);
        return t;
    };
    add(1, kLat, kLon + 0.05, 5);
    const auto p = *c.chart.Place(kLat, kLon + 0.05);
    EXPECT_EQ(c.At(p.x, p.y), RGB(0, 0, 255));
    EXPECT_EQ(c.At(p.x - 3, p.y - 3), RGB(200, 0, 0));
    EXPECT_EQ(c.At(p.x - 4, p.y - 3), c.Colour(BackColour));  // black let the chart through
    EXPECT_EQ(c.At(p.x + 4, p.y + 3), RGB(200, 0, 0));
    EXPECT_EQ(c.At(p.x + 5, p.y), c.Colour(BackColour));

    add(2, kLat, kLon - 0.05, 6);  // not a PNG: a cross of half-size 4 at zoom 2
    const auto q = *c.chart.Place(kLat, kLon - 0.05);
    EXPECT_EQ(c.At(q.x + 2, q.y + 2), c.Colour(TargetColour));
    EXPECT_EQ(c.At(q.x + 2, q.y - 2), c.Colour(TargetColour));
    EXPECT_EQ(c.At(q.x + 2, q.y), c.Colour(BackColour));

    // Selection and the status text with the tag's name.
    c.chart.LButtonDown(platform::draw::Point{p.x + 9, p.y - 9});
    ASSERT_NE(c.chart.Selected(), nullptr);
    EXPECT_NE(c.chart.StatusText().find("Target: 7-1-1, wreck, Tag Buoy"), std::string::npos);
    c.chart.LButtonDown(platform::draw::Point{p.x + 10, p.y});
    EXPECT_EQ(c.chart.Selected(), nullptr);
    std::filesystem::remove_all(folder);
}

TEST(CoverageChart, ZoomStepsAndTheSavedZoom)
{
    Chart c(1.0f);
    struct Case {
        float from;
        bool in;
        float to;
    } cases[] = {{1, true, 0.5f}, {0.5f, true, 0.5f}, {0.5f, false, 1}, {10, false, 10}, {10, true, 9},
                 {1.5f, true, 0.5f}, {2, true, 1}, {3, false, 4}};
    for (const Case& k : cases) {
        c.settings.zoom = k.from;
        k.in ? c.chart.ZoomIn() : c.chart.ZoomOut();
        EXPECT_EQ(c.settings.zoom, k.to) << k.from << (k.in ? " in" : " out");
    }
    const auto ini = std::filesystem::temp_directory_path() / ("coverage-" + std::to_string(::getpid()) + ".ini");
    nerivade::SettingsSetProfileFile(ini.string());
    CoverageMapperSettings saved;
    saved.Load();
    saved.zoom = 0.5f;
    saved.colours[BackColour] = RGB(1, 2, 3);
    saved.Save();
    CoverageMapperSettings read;
    read.Load();
    EXPECT_EQ(read.zoom, 0.5f);  // Zoom In's last step comes back
    EXPECT_EQ(read.colours[BackColour], RGB(1, 2, 3));
    EXPECT_EQ(read.folderName.find_first_not_of(' '), std::string::npos);  // the blank reads back blank
    // What the file may hold, read into the range the steps keep to.
    const std::pair<const char*, float> stored[] = {{"0.500000", 0.5f}, {"0.2", 0.5f}, {"10", 10.0f},
                                                    {"12.5", 10.0f}, {"3", 3.0f}, {"abc", 1.0f}, {"-2", 1.0f}};
    for (const auto& [text, zoom] : stored) {
        platform::profile::WritePrivateProfileString("Main", "Zoom", text, ini.string());
        CoverageMapperSettings again;
        again.Load();
        EXPECT_EQ(again.zoom, zoom) << text;
    }
    std::filesystem::remove(ini);
}

TEST(CoverageChart, AutomaticZoomAndPanFollowTheTowfish)
{
    struct Case {
        int autoZoom, autoPan;
        float lonOffsetPixels, latOffsetPixels;
        bool zoomOut;
        int pan;
    } cases[] = {
        {1, 0, 0, 0, false, -1},     // inside the inner bounds
        {1, 0, 450, 0, true, -1},    // right of the inner bounds
        {0, 1, 450, 0, false, 1},    // east
        {0, 1, -450, 0, false, 3},   // west
        {0, 1, 0, 320, false, 0},    // north
        {0, 1, 0, -320, false, 2},   // south
        {0, 0, 450, 0, false, -1},   // both off
    };
    for (const Case& k : cases) {
        Chart c(2.0f);
        c.settings.autoZoom = k.autoZoom;
        c.settings.autoPan = k.autoPan;
        c.Add({.fishLon = kLon, .fishLat = kLat, .groundRange = 0, .subsystem = 0});
        const double metres = 2.0;
        const float lat = kLat + static_cast<float>(k.latOffsetPixels * metres / 1852.0);
        const float lon = kLon + static_cast<float>(k.lonOffsetPixels * metres / 1852.0 / std::cos(kLat / 60.0 * 3.1415926535 / 180.0));
        c.Add({.fishLon = lon, .fishLat = lat, .groundRange = 0, .subsystem = 0});
        EXPECT_EQ(c.chart.PendingZoomOut(), k.zoomOut) << k.lonOffsetPixels << " " << k.latOffsetPixels;
        EXPECT_EQ(c.chart.PendingPan(), k.pan) << k.lonOffsetPixels << " " << k.latOffsetPixels;
    }
}

TEST(CoverageChart, MeasurementAndStatusTexts)
{
    Chart c(1.0f);  // 1 m a pixel
    nerivade::MessageQueue* none = nullptr;
    c.Add({.fishLon = kLon, .fishLat = kLat, .subsystem = 0});
    c.chart.RButtonDown({100, 100});
    c.chart.MouseMove({400, 500}, true);
    auto r = c.chart.Tick(none);
    EXPECT_TRUE(r.repaint);
    EXPECT_DOUBLE_EQ(c.chart.MeasureValue(), 500.0);
    EXPECT_NE(c.chart.StatusText().find("    Length:  500 M"), std::string::npos);
    c.chart.SetMeasureMode(1);
    c.chart.RButtonDown({100, 100});
    c.chart.MouseMove({400, 500}, true);
    c.chart.Tick(none);
    EXPECT_NE(c.chart.StatusText().find("Height:  400 M  Width:  300 M  Area:    0.120 sq KM"), std::string::npos);
    c.chart.RButtonDown({100, 100});
    c.chart.MouseMove({110, 120}, true);
    c.chart.Tick(none);
    EXPECT_NE(c.chart.StatusText().find("Area:    200 sq M"), std::string::npos);
    // The overlay: a hatched rectangle drawn on the window, not into the picture.
    platform::draw::Bitmap window = c.chart.Picture();
    platform::draw::DrawingContext dc(window);
    c.chart.DrawOverlay(dc);
    EXPECT_EQ(window.GetPixel(100, 100), c.Colour(GridColour));
    EXPECT_NE(c.chart.Picture().GetPixel(100, 100), c.Colour(GridColour));
    // The cursor position: degrees, minutes and hemisphere.
    c.chart.MouseMove(*c.chart.Place(-90.5, -61.25), false);
    const std::string s = c.chart.StatusText();
    // Within a pixel (1 m) of 1° 30.5' S, 1° 1.25' W.
    EXPECT_EQ(s.substr(0, 13), "  Lat: 1:30.4");
    EXPECT_EQ(s.substr(16, 17), " S   Lon: 1: 1.24");
    EXPECT_EQ(s[36], 'W');
}

// Coverage that arrives after a target is drawn under it: the target's mark
// stays on top, at every zoom.
TEST(CoverageChart, TargetsStayOnTopOfNewCoverage)
{
    for (const float zoom : {0.5f, 2.0f, 8.0f}) {
        SCOPED_TRACE(zoom);
        Chart c(zoom);
        nerivade::MessageQueue* inbound = nerivade::MessageQueueCreate(1, 200);
        nerivade::MessageQueuePut(inbound, 1341, 100,
                                  new CoverageRecordBytes(MakeRecord({.fishLon = kLon, .fishLat = kLat})));
        nerivade::MessageQueuePut(inbound, 1263, 0, MakeTarget(4, kLat, kLon + 0.001).release());
        c.chart.Tick(inbound);
        const Point at = *c.chart.Place(kLat, kLon + 0.001);
        ASSERT_EQ(c.At(at.x, at.y), c.Colour(TargetColour));
        // The towfish passes over the target: its track and both swaths cross it.
        for (int i = 1; i <= 3; ++i)
            nerivade::MessageQueuePut(inbound, 1341, 100,
                                      new CoverageRecordBytes(MakeRecord({.fishLon = kLon + 0.001f * static_cast<float>(i),
                                                                          .fishLat = kLat, .heading = 90.0f,
                                                                          .shipLon = kLon, .shipLat = kLat})));
        c.chart.Tick(inbound);
        EXPECT_EQ(c.At(at.x, at.y), c.Colour(TargetColour));
        nerivade::MessageQueueFree(inbound);
    }
}

// Past its bound the store lets the oldest coverage go, and the window says so.
TEST(CoverageChart, SaysWhatTheStoreNoLongerHolds)
{
    Chart c(2.0f);
    EXPECT_EQ(c.chart.StatusText().find("Not shown"), std::string::npos);
    for (std::size_t i = 0; i < CoverageStore::kMaxRecords + CoverageBlock::kCapacity + 1; ++i)
        c.store.Append(MakeRecord({.fishLon = kLon, .fishLat = kLat}));
    ASSERT_GT(c.store.Dropped(), 0u);
    EXPECT_NE(c.chart.StatusText().find("Not shown: the oldest " + std::to_string(c.store.Dropped()) +
                                        " coverage records and 0 targets"),
              std::string::npos)
        << c.chart.StatusText();
}

TEST(CoverageChart, ClearsForgetRecordsTargetsAndSelection)
{
    Chart c(2.0f);
    nerivade::MessageQueue* inbound = nerivade::MessageQueueCreate(1, 200);
    nerivade::MessageQueuePut(inbound, 1341, 100, new CoverageRecordBytes(MakeRecord({.fishLon = kLon, .fishLat = kLat})));
    nerivade::MessageQueuePut(inbound, 1263, 0, MakeTarget(4, kLat, kLon).release());
    nerivade::MessageQueuePut(inbound, 1500, 16, nerivade::SonarMessageAllocate(16));
    c.chart.Tick(inbound);
    EXPECT_EQ(c.store.Count(), 1u);
    EXPECT_EQ(c.list.Count(), 1);
    EXPECT_FALSE(c.chart.Waiting());
    const auto p = *c.chart.Place(kLat, kLon);
    c.chart.LButtonDown(p);
    ASSERT_NE(c.chart.Selected(), nullptr);
    // Another part of the program clears the list: nothing of it is used again.
    c.list.Clear();
    c.store.Clear();
    c.chart.LButtonDown(p);
    EXPECT_EQ(c.chart.Selected(), nullptr);
    EXPECT_EQ(c.chart.LButtonDblClk(p), 0);
    c.chart.Recentre();
    c.chart.Tick(inbound);
    EXPECT_EQ(c.chart.HitCount(), 0);
    // An empty client area draws nothing and does not fail.
    c.chart.ResetSurface(0, 0);
    c.chart.RequestRedraw();
    c.chart.Tick(inbound);
    c.chart.Pan(1);
    c.chart.DrawGrid();
    nerivade::MessageQueueFree(inbound);
}

TEST(CoverageChart, PositionsFromAFileThatCannotBeShownDrawNothingHarmful)
{
    // A coverage file is outside input: its records reach the chart unchecked.
    Chart c(1.0f, 300, 200);
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        float lat, lon, range, heading;
    } cases[] = {{nan, 10, 50, 0}, {10, inf, 50, 0}, {1e30f, -1e30f, 1e30f, 45}, {3000, 60, inf, nan},
                 {5399.9f, 10, 50, 0}, {3000, 60.001f, 50, 0}};
    for (const Case& k : cases)
        c.Add({.fishLon = k.lon, .fishLat = k.lat, .heading = k.heading, .groundRange = k.range,
               .shipLon = k.lon, .shipLat = k.lat, .subsystem = 20});
    c.chart.RequestRedraw();
    c.chart.Redraw();
    c.chart.Recentre();
    c.chart.Redraw();
    EXPECT_EQ(c.store.Count(), std::size(cases));
}

} // namespace
} // namespace coveragemapper
