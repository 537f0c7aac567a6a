// One waterfall ping on a 2000 x 1000 colour bitmap: scroll the image down by
// one line and draw a 2000-sample 8-bit row through a 256-entry colour table at
// the top, against a plain memmove of the same bitmap's pixels by one line.
// Prints the ratio of the two times (goal: at most 3).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/draw/DrawingContext.h"

namespace {

using namespace platform::draw;

constexpr int kWidth = 2000;
constexpr int kHeight = 1000;

std::vector<std::uint8_t> Samples() {
  std::vector<std::uint8_t> row(kWidth);
  for (int i = 0; i < kWidth; ++i) row[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 3));
  return row;
}

void WaterfallPing(benchmark::State& state) {
  Bitmap image(kWidth, kHeight);
  DrawingContext dc(image);
  ColourTable table = GreyRamp();
  for (int i = 0; i < 256; ++i) table[i] = ToQuad(RGB(i, 255 - i, i / 2));
  const std::vector<std::uint8_t> row = Samples();
  const Rect area{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    dc.ScrollRect(area, 0, 1);
    dc.DrawIndexedRow(0, 0, row.data(), kWidth, table);
    benchmark::DoNotOptimize(image.Bits());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(WaterfallPing)->Name("WaterfallPing");

void PlainMemmove(benchmark::State& state) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWidth) * kHeight, 0xFF000000u);
  const std::size_t line = kWidth * sizeof(std::uint32_t);
  for (auto _ : state) {
    std::memmove(reinterpret_cast<char*>(pixels.data()) + line, pixels.data(), line * (kHeight - 1));
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PlainMemmove)->Name("PlainMemmove");

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  nerivade::TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.seconds["WaterfallPing"];
  const double plain = reporter.seconds["PlainMemmove"];
  if (ours > 0 && plain > 0)
    std::printf("ratio WaterfallPing / PlainMemmove: %.2f (goal: at most 3)\n", ours / plain);
  benchmark::Shutdown();
  return 0;
}
