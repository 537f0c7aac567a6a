// The waterfall image: zoom steps, column building and the pixels of new
// pings, marks and the bottom track.
#include "core/LittleEndian.h"
#include "display/waterfall/SonarDataCache.h"
#include "display/waterfall/WaterfallPalette.h"
#include "display/waterfall/WaterfallPlot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vantu {
namespace {

using platform::draw::COLORREF;
using platform::draw::FromQuad;
using platform::draw::RGB;

SonarDataCacheElement Line(int length, std::uint8_t fill = 0)
{
    SonarDataCacheElement e(length);
    std::fill(e.processed.begin(), e.processed.end(), fill);
    return e;
}

TEST(WaterfallPlotTest, ZoomStepsAndTheDefaultPalette)
{
    const std::pair<double, double> cases[] = {
        {100, 64}, {64, 64}, {3.7, 3}, {1, 1}, {0.5, 0.5}, {0.3, 0.25}, {0.0001, 0.001}, {-5, 0.001}};
    for (const auto& [x, z] : cases)
        EXPECT_DOUBLE_EQ(WaterfallPlot::QuantiseZoom(x), z) << x;
    const auto t = WaterfallPlot::DefaultPalette();
    EXPECT_EQ(FromQuad(t[0]), RGB(0, 0, 100));
    EXPECT_EQ(FromQuad(t[255]), RGB(255, 255, 200));
    EXPECT_EQ(FromQuad(t[17]), RGB(17, 17, 17));
}

TEST(WaterfallPlotTest, ColumnsFollowZoomAverageInversionAndOffset)
{
    WaterfallPlot plot;
    WaterfallRecord r;
    r.PalInvert = 1;
    SonarDataCacheElement e = Line(8);
    e.processed = {10, 20, 30, 40, 50, 60, 70, 80};
    struct Case {
        double zoom;
        int average;
        int offset;
        std::vector<std::uint8_t> column;
    };
    const Case cases[] = {
        {1, 0, 0, {10, 20, 30, 40, 50, 60}},
        {2, 0, 0, {10, 10, 20, 20, 30, 30}},
        {0.5, 0, 0, {10, 30, 50, 70, 210, 210}},
        {0.5, 1, 0, {15, 35, 55, 75, 210, 210}},
        {0.5, 2, 0, {20, 40, 60, 80, 210, 210}},
        {1, 0, 5, {60, 70, 80, 210, 210, 210}},
    };
    for (const Case& c : cases) {
        r.ZoomAverage = c.average;
        plot.SetRecord(r);
        plot.SetZoom(c.zoom);
        plot.SetOffset(c.offset);
        if (c.offset == 0)
            plot.SetOffset(0);
        EXPECT_EQ(plot.ColumnIndices(&e, 6), c.column) << c.zoom << " " << c.average << " " << c.offset;
        plot.SetOffset(0);
    }
    r.PalInvert = 0;
    plot.SetRecord(r);
    plot.SetZoom(1);
    EXPECT_EQ(plot.ColumnIndices(&e, 2), (std::vector<std::uint8_t>{245, 235}));
    EXPECT_EQ(plot.ColumnIndices(nullptr, 3000).size(), 2048u) << "at most 2048 rows";

    nerivade::LeWriteI16(e.header, 184, 3);
    r.EventMarkWidth = 10;
    plot.SetRecord(r);
    EXPECT_EQ(plot.ColumnIndices(&e, 10), (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 0, 255, 255}));
}

TEST(WaterfallPlotTest, ABrightTargetLandsOnItsPixelAndNewPingsScrollByOneColumn)
{
    WaterfallPlot plot;
    WaterfallRecord r;
    r.PalInvert = 1;
    plot.SetRecord(r);
    WaterfallColours colours;
    colours.BottomTrackIndicatorOffset = 1;
    colours.BottomTrack = RGB(0, 255, 0);
    plot.SetColours(colours);
    plot.Resize(20, 30);
    SonarDataCache cache(50);
    SonarDataCacheElement target = Line(30);
    target.processed[12] = 255;
    target.bottomSample = 20;
    cache.Add(target);
    plot.Update(cache);
    const COLORREF bright = FromQuad(plot.Palette()[255]);
    const COLORREF dark = FromQuad(plot.Palette()[0]);
    EXPECT_EQ(plot.Image().GetPixel(19, 12), bright);
    EXPECT_EQ(plot.Image().GetPixel(19, 11), dark);
    // The bottom track: two pixels, one row (the offset) above the bottom.
    EXPECT_EQ(plot.Image().GetPixel(19, 19), RGB(0, 255, 0));
    EXPECT_EQ(plot.Image().GetPixel(19, 20), RGB(0, 255, 0));
    EXPECT_EQ(plot.Image().GetPixel(19, 21), dark);

    cache.Add(Line(30));
    EXPECT_EQ(plot.Update(cache), 1);
    EXPECT_EQ(plot.Image().GetPixel(18, 12), bright);
    EXPECT_EQ(plot.Image().GetPixel(19, 12), dark);
    EXPECT_EQ(plot.Update(cache), 0);

    // Zoom 2 puts the target at row 24 after a full repaint.
    plot.SetZoom(2);
    plot.BeginRepaint();
    while (plot.Continue(cache, 3)) {
    }
    EXPECT_EQ(plot.Image().GetPixel(18, 24), bright);
    EXPECT_EQ(plot.Image().GetPixel(18, 25), bright);
}

// Depth indicators: dotted lines across every 3 m of depth (0.75 m a
// sample); distance indicators: a dotted line down the column of the ping
// whose distance run passed a multiple of 10 m.
TEST(WaterfallPlotTest, DepthAndDistanceIndicatorsAreDrawn)
{
    WaterfallPlot plot;
    WaterfallRecord r;
    r.PalInvert = 1;
    r.SampleRate = 1000;
    r.DepthGridMetres = 3;
    r.DistanceGridMetres = 10;
    plot.SetRecord(r);
    WaterfallColours colours;
    colours.WaterSoundSpeed = 1500;
    plot.SetColours(colours);
    plot.Resize(18, 30);
    SonarDataCache cache(50);
    SonarDataCacheElement first = Line(30);
    first.distanceRun = 4;
    SonarDataCacheElement second = Line(30);
    second.distanceRun = 11;
    cache.Add(first);
    plot.Update(cache);
    cache.Add(second);
    plot.Update(cache);
    const COLORREF yellow = RGB(255, 255, 0);
    const COLORREF dark = FromQuad(plot.Palette()[0]);
    // The newest ping (column 17) passed 10 m: dots down its column, and
    // the depth dots at rows 4, 8, ...
    EXPECT_EQ(plot.Image().GetPixel(17, 0), yellow);
    EXPECT_EQ(plot.Image().GetPixel(17, 1), yellow);
    EXPECT_EQ(plot.Image().GetPixel(17, 2), dark);
    EXPECT_EQ(plot.Image().GetPixel(17, 4), yellow);
    // The ping before (column 16): depth dots only.
    EXPECT_EQ(plot.Image().GetPixel(16, 1), dark);
    EXPECT_EQ(plot.Image().GetPixel(16, 4), yellow);
    EXPECT_EQ(plot.Image().GetPixel(16, 5), dark);
    EXPECT_EQ(plot.Image().GetPixel(16, 8), yellow);
    // Columns 14 and 15 leave the gaps of the dotted line.
    EXPECT_NE(plot.Image().GetPixel(15, 4), yellow);

    // Switched off, nothing is drawn.
    r.DepthGridMetres = 0;
    r.DistanceGridMetres = 0;
    plot.SetRecord(r);
    plot.BeginRepaint();
    while (plot.Continue(cache, 3)) {
    }
    EXPECT_EQ(plot.Image().GetPixel(17, 0), dark);
    EXPECT_EQ(plot.Image().GetPixel(16, 4), dark);
}

// The colours of a palette, entry by entry.
std::vector<COLORREF> Colours(const platform::draw::ColourTable& t)
{
    std::vector<COLORREF> c;
    for (const auto& q : t)
        c.push_back(FromQuad(q));
    return c;
}

// A working folder of the test's own with its palette files.
class PaletteFolder {
public:
    PaletteFolder()
    {
        dir_ = std::filesystem::temp_directory_path() / ("vantu-palettes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "palettes");
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    ~PaletteFolder()
    {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    std::filesystem::path Dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::filesystem::path previous_;
};

TEST(WaterfallPlotTest, PaletteFilesLayTheirPointsOverTheDefaultPalette)
{
    PaletteFolder folder;
    folder.Write("palettes/Grey.qsp", "0 0 0 0\n255 255 255 255\n");
    folder.Write("Red", "128 255 0 0\n");
    folder.Write("palettes/Broken.qsp", "0 0 0 0\n10 300 0 0\n255 255 255 255\n");
    folder.Write("palettes/Words.qsp", "index red green blue\n0 0 0 0\n");
    // One point a line: what follows a line's four numbers is not the next point.
    folder.Write("palettes/Lines.qsp", "0 0 0 0 7\n255 0 0 255\n");
    folder.Write("palettes/Short.qsp", "0 0 0 0\n255 0 0\n255 0 0 255\n");
    const auto defaults = Colours(WaterfallPlot::DefaultPalette());
    auto grey = Colours(platform::draw::GreyRamp());
    auto red = defaults;
    for (int i = 0; i <= 128; ++i)
        red[static_cast<std::size_t>(i)] = RGB((i + 1) * 255 / 129, 0, 0);
    auto broken = defaults;
    broken[0] = RGB(0, 0, 0);
    auto lines = defaults;
    for (int i = 0; i <= 255; ++i)
        lines[static_cast<std::size_t>(i)] = RGB(0, 0, i);
    const struct {
        std::string pal;
        std::vector<COLORREF> colours;
    } cases[] = {
        {"palettes\\Grey", grey},     // found with ".qsp"
        {".\\palettes\\Grey.qsp", grey},
        {"Red", red},                  // the name as it is
        {(folder.Dir() / "Red").string(), red},
        {"palettes\\Broken", broken}, // stops at the first point out of range
        {"palettes\\Words", defaults},
        {"palettes\\Lines", lines},
        {"palettes\\Short", broken},     // stops at a line of three numbers
        {"palettes\\None", defaults},
        {"palettes", defaults},        // a folder is no palette file
        {"", defaults},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Colours(LoadWaterfallPalette(c.pal)), c.colours) << c.pal;
    EXPECT_EQ(red[64], RGB(128, 0, 0));

    // The plot loads a palette when the record's name changes, and only then.
    WaterfallPlot plot;
    WaterfallRecord r;
    r.Pal = "palettes\\Grey";
    plot.SetRecord(r);
    EXPECT_EQ(Colours(plot.Palette()), grey);
    folder.Write("palettes/Grey.qsp", "128 255 0 0\n");
    r.Zoom = 2;
    plot.SetRecord(r);
    EXPECT_EQ(Colours(plot.Palette()), grey);
    r.Pal.clear();
    plot.SetRecord(r);
    EXPECT_EQ(Colours(plot.Palette()), defaults);
}

} // namespace
} // namespace vantu
