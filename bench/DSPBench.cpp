// The graph page's spectrum road: a 32,768-point complex single-precision
// transform forward and back in place through DSPLibIF, against the same two
// transforms executed on FFTW plans of our own making in the same process
// (same planner rigour, same aligned buffer). Ours also scales the backward
// result by 1/N, which the baseline leaves out.

#include <fftw3.h>

#include <cmath>
#include <cstdio>

#include "bench/BenchSupport.h"
#include "vantu/DSPLibIntel.h"

namespace {

constexpr int kPoints = 32768;

struct Buffer {
  Buffer() : data(static_cast<float*>(fftwf_malloc(sizeof(float) * 2 * kPoints))) {
    for (int i = 0; i < 2 * kPoints; ++i) data[i] = static_cast<float>(std::sin(i * 0.001));
  }
  ~Buffer() { fftwf_free(data); }
  float* data;
};

int plansAfterFirstCall = -1;
int plansAtEnd = -1;

void DSPLibForwardBackward(benchmark::State& state) {
  auto lib = vantu::DSPLibIF::Create(0);
  auto* intel = static_cast<vantu::DSPLibIntel*>(lib.get());
  Buffer b;
  lib->ComplexFftForwardFloat(b.data, b.data, kPoints);
  lib->ComplexFftInverseFloat(b.data, b.data, kPoints);
  plansAfterFirstCall = intel->PlanCount();
  for (auto _ : state) {
    lib->ComplexFftForwardFloat(b.data, b.data, kPoints);
    lib->ComplexFftInverseFloat(b.data, b.data, kPoints);
    benchmark::DoNotOptimize(b.data);
  }
  plansAtEnd = intel->PlanCount();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DSPLibForwardBackward)->Name("DSPLibForwardBackward")->Repetitions(5)->ReportAggregatesOnly(true);

void FftwForwardBackward(benchmark::State& state) {
  Buffer b;
  auto* c = reinterpret_cast<fftwf_complex*>(b.data);
  fftwf_plan forward = fftwf_plan_dft_1d(kPoints, c, c, FFTW_FORWARD, FFTW_ESTIMATE);
  fftwf_plan backward = fftwf_plan_dft_1d(kPoints, c, c, FFTW_BACKWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(backward);
    benchmark::DoNotOptimize(b.data);
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(backward);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FftwForwardBackward)->Name("FftwForwardBackward")->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  nerivade::RateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.rates["DSPLibForwardBackward"];
  const double plain = reporter.rates["FftwForwardBackward"];
  if (ours > 0 && plain > 0)
    std::printf("ratio DSPLibIF / FFTW time per forward+backward: %.3f (goal: at most 1.10); plans made: %d after "
                "the first call, %d at the end\n",
                plain / ours, plansAfterFirstCall, plansAtEnd);
  benchmark::Shutdown();
  return 0;
}
