// A day's survey redrawn on zoom: 200,000 coverage records (50 lines of a
// lawnmower pattern, alternate low- and high-frequency pings) drawn in full
// into a 1000 x 700 chart with its grid, against drawing the same segments
// (two swath lines and one track line a record) straight through the drawing
// context with the same pens. Prints the ratio and the redraw time (goal: at
// most 0.5 s).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/CoverageRecordLayout.h"
#include "core/LittleEndian.h"
#include "coveragemapper/CoverageChart.h"
#include "platform/draw/OffscreenDrawing.h"

namespace {

using namespace coveragemapper;
using platform::draw::Point;

// Lays out a synthetic survey once, then times two ways of painting it. The Survey constructor
// fills the store and sets the chart's scale and centre. FullRedraw repaints through the chart,
// while PlainSegments asks the same chart for pixel positions before its timed loop and then only
// draws lines. Both therefore depend on the one Survey behind TheSurvey and on its view staying
// unchanged between them. main reads the times per iteration, each iteration being one picture of
// all the records.
constexpr int kRecords = 200000;
constexpr int kWidth = 1000, kHeight = 700;
constexpr double kLat0 = 3000.0, kLon0 = 60.0;

CoverageRecordBytes Record(double lat, double lon, float heading, int subsystem)
{
    using L = nerivade::CoverageRecordLayout;
    CoverageRecordBytes r{};
    std::span<std::uint8_t> b(r);
    nerivade::LeWriteFloat(b, L::Heading, heading);
    nerivade::LeWriteFloat(b, L::GroundRange, subsystem == 20 ? 150.0f : 75.0f);
    nerivade::LeWriteFloat(b, L::Speed, 2.0f);
    // Positions are in minutes of arc. Near 3000 a float moves in steps of 1/4096 minute, about
    // 0.45 m, which still keeps records 2 m apart distinct.
    nerivade::LeWriteFloat(b, L::FishLongitude, static_cast<float>(lon));
    nerivade::LeWriteFloat(b, L::FishLatitude, static_cast<float>(lat));
    nerivade::LeWriteFloat(b, L::ShipLongitude, static_cast<float>(lon));
    nerivade::LeWriteFloat(b, L::ShipLatitude, static_cast<float>(lat));
    nerivade::LeWrite16(b, L::CoordUnits, 2);
    nerivade::LeWrite16(b, L::Subsystem, static_cast<std::uint16_t>(subsystem));
    return r;
}

struct Survey {
    CoverageMapperSettings settings;
    CoverageStore store;
    TargetList targets;
    tags none;
    // Built from the four members above, so it has to be declared after them. It is then also
    // destroyed before them.
    CoverageChart chart{settings, store, targets, none};
    Survey()
    {
        settings.zoom = 10.0f;
        settings.autoZoom = 0;
        chart.MakeTools();
        chart.ResetSurface(kWidth, kHeight);
        const double c = std::cos(kLat0 / 60.0 * 3.1415926535 / 180.0);
        const int perLine = kRecords / 50;
        for (int i = 0; i < kRecords; ++i) {
            const int line = i / perLine, at = i % perLine;
            const bool north = line % 2 == 0;
            // Metres from the middle of the line. Northward lines run from -4000 to 3998;
            // southward ones count back from 3998 to -4000, so each line starts level with the end
            // of the one before. Dividing by 1852 turns metres into minutes.
            const double along = (north ? at : perLine - 1 - at) * 2.0 - 4000.0;
            const double lat = kLat0 + along / 1852.0;
            const double lon = kLon0 + (line * 150.0 - 3700.0) / 1852.0 / c;
            store.Append(Record(lat, lon, north ? 0.0f : 180.0f, i % 2 == 0 ? 20 : 21));
        }
        chart.DrawRecord(store.FirstBlock().Record(0), false);  // the first item centres the chart
        chart.SetCentre(static_cast<float>(kLat0), static_cast<float>(kLon0));
        chart.RequestRedraw();
        chart.Redraw();
    }
};

// Built on the first call and shared by both benchmarks. The library may enter a benchmark
// function several times while it settles the iteration count, and the static keeps those entries
// from rebuilding 200,000 records. Being local, it is also constructed only after main has started
// offscreen drawing, which a global would not be.
Survey& TheSurvey()
{
    static Survey survey;
    return survey;
}

void FullRedraw(benchmark::State& state)
{
    Survey& s = TheSurvey();
    for (auto _ : state) {
        s.chart.RequestRedraw();
        s.chart.Redraw();
        benchmark::DoNotOptimize(s.chart.Picture().Bits());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(FullRedraw)->Name("FullRedraw")->Unit(benchmark::kMillisecond)->MinTime(2.0);

void PlainSegments(benchmark::State& state)
{
    Survey& s = TheSurvey();
    // The same segments, placed beforehand.
    struct Segment {
        Point a, b;
        int pen;
    };
    std::vector<Segment> segments;
    segments.reserve(3 * kRecords);
    std::optional<Point> previous;
    s.store.ForEach([&](const CoverageFields& f) {
        const Point fish = *s.chart.Place(f.fishLatitude, f.fishLongitude);
        const double radius = f.groundRange / s.chart.MetresPerPixel();
        // Cut to whole pixels: a 75 m range at 10 m per pixel would give 7. The headings are only
        // 0 and 180, so the swath lines are level and need no rotation.
        const int dx = static_cast<int>(radius);
        segments.push_back({fish, Point{fish.x - dx, fish.y}, 0});
        segments.push_back({fish, Point{fish.x + dx, fish.y}, 1});
        // The first record has no predecessor, so the list ends up with 3 * 200000 - 1 = 599999
        // segments, just within the reserve.
        if (previous)
            segments.push_back({*previous, fish, 2});
        previous = fish;
    });
    platform::draw::Bitmap picture(kWidth, kHeight);
    platform::draw::DrawingContext dc(picture);
    const platform::draw::Pen pens[3] = {platform::draw::Pen(platform::draw::PS_SOLID, 1, 0x40EF40),
                                         platform::draw::Pen(platform::draw::PS_SOLID, 1, 0x158AFF),
                                         platform::draw::Pen(platform::draw::PS_SOLID, 2, 0x28FFF4)};
    for (auto _ : state) {
        dc.FillSolidRect(picture.Bounds(), 0xC89E38);
        for (const Segment& g : segments) {
            dc.SelectPen(pens[g.pen]);
            dc.MoveTo(g.a.x, g.a.y);
            dc.LineTo(g.b.x, g.b.y);
        }
        benchmark::DoNotOptimize(picture.Bits());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(PlainSegments)->Name("PlainSegments")->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    platform::draw::StartOffscreenDrawing();  // fonts for the grid labels
    benchmark::Initialize(&argc, argv);
    nerivade::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // TimeReporter stores times under the full benchmark name, to which MinTime(2.0) adds this
    // suffix. Change the minimum time and the key must change with it; otherwise the lookup yields
    // 0 and the result line is not printed.
    const double ours = reporter.seconds["FullRedraw/min_time:2.000"];
    const double plain = reporter.seconds["PlainSegments/min_time:2.000"];
    if (ours > 0 && plain > 0)
        std::printf("full redraw of %d records: %.3f s (goal: at most 0.5 s); ratio FullRedraw / PlainSegments: %.2f\n",
                    kRecords, ours, ours / plain);
    benchmark::Shutdown();
    return 0;
}
