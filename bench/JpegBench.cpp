// One image capture page, 1728 x 2200 grey pixels stored bottom-up as the
// capture writes them, encoded to JPEG in memory at the capture's default
// quality: through platform::jpeg::Write against libjpeg-turbo called
// directly on the same buffer with the same settings. Prints the ratio of the
// two times (goal: within 10%, a ratio of at most 1.10).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/BenchSupport.h"
#include "platform/jpeg/Jpeg.h"

namespace {

// Encodes the same generated page by two routes, the platform wrapper and direct library calls, so
// that the difference is the wrapper's own cost. Page builds the pixels once, and each benchmark
// copies them before its timed loop. Both take size and quality from these constants, and both
// create and release their encoder state on every iteration. The jpeg_bytes counters let a reader
// compare the output sizes.
constexpr int kWidth = 1728;
constexpr int kLines = 2200;
constexpr int kQuality = 20;

// Sonar-like content: a range-dependent level with speckle, banded by ping.
const std::vector<std::uint8_t>& Page() {
  static const std::vector<std::uint8_t> page = [] {
    std::vector<std::uint8_t> v(static_cast<std::size_t>(kWidth) * kLines);
    std::uint32_t seed = 12345;
    for (int y = 0; y < kLines; ++y)
      for (int x = 0; x < kWidth; ++x) {
        // The fixed start value and the 32-bit wrap-around make the noise identical in every run.
        seed = seed * 1664525u + 1013904223u;
        // The level is at most 40 + 143 + 20 = 203, and the top five bits of seed add up to 31.
        // The sum of 234 fits a byte, so the mask never cuts anything.
        const int level = 40 + (x % 864) / 6 + ((y / 40) % 2) * 20;
        v[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>((level + (seed >> 27)) & 0xFF);
      }
    return v;
  }();
  return page;
}

void SuiteEncode(benchmark::State& state) {
  std::vector<std::uint8_t> page = Page();
  std::size_t bytes = 0;
  for (auto _ : state) {
    platform::jpeg::Properties p;
    platform::jpeg::Init(p);
    p.dibBytes = page.data();
    p.dibWidth = kWidth;
    p.dibHeight = kLines;  // bottom-up
    p.jpegWidth = kWidth;
    p.jpegHeight = kLines;
    p.quality = kQuality;
    // SkipWithError only marks the run as failed; the rest of the body still executes, so Free is
    // reached.
    if (platform::jpeg::Write(p) != platform::jpeg::kOk) state.SkipWithError("encode failed");
    bytes = p.jpegBytes.size();
    benchmark::DoNotOptimize(p.jpegBytes.data());
    platform::jpeg::Free(p);
  }
  state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(SuiteEncode)->Name("SuiteEncode")->Unit(benchmark::kMillisecond);

void LibraryEncode(benchmark::State& state) {
  std::vector<std::uint8_t> page = Page();
  std::size_t bytes = 0;
  for (auto _ : state) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output itself and leaves it to the
    // caller, hence the std::free below; jpeg_destroy_compress does not release it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = kWidth;
    info.image_height = kLines;
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    // Has to follow jpeg_set_defaults, which would otherwise put the quality back to the library's
    // default.
    jpeg_set_quality(&info, kQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
      // The page is stored bottom-up and JPEG wants the top line first: scanline 0 reads row 2199,
      // scanline 2199 reads row 0.
      JSAMPROW row = page.data() + static_cast<std::size_t>(kLines - 1 - info.next_scanline) * kWidth;
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    bytes = size;
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
  state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(LibraryEncode)->Name("LibraryEncode")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  nerivade::TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // These benchmarks set no minimum time or repetitions, so the plain names are the keys.
  const double ours = reporter.seconds["SuiteEncode"];
  const double plain = reporter.seconds["LibraryEncode"];
  if (ours > 0 && plain > 0)
    std::printf("ratio SuiteEncode / LibraryEncode: %.3f real, %.3f processor time (goal: at most 1.10)\n",
                ours / plain, reporter.cpu["SuiteEncode"] / reporter.cpu["LibraryEncode"]);
  benchmark::Shutdown();
  return 0;
}
