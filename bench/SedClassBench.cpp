// 16,384-sample complex pings through the sediment classification's ping
// processing with eight bands, against the same number of raw DSPLibIF
// transforms of the block size the processing uses (one forward and, per
// block, one inverse for the full band and one per band), in the same
// process. Prints pings per second and the ratio of the two.

#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/MessageProcessor.h"
#include "vantu/DSPLibIF.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/SedClassProc.h"

namespace {

using namespace nerivade;

// Runs one synthetic ping repeatedly through the sediment processing, then times bare transforms
// of the same size and number. SedClassPings works out that number and size from the processing
// object and leaves them in two globals, so it has to run before RawTransforms, as the
// registration order provides. In both benchmarks one iteration stands for the work of one ping,
// which makes the rates comparable in main.
constexpr int kSamples = 16384;
constexpr int kBands = 8;

SonarMessage* MakePing()
{
    // A complex sample takes four bytes, two for each 16-bit part, so the samples add 65,536 bytes
    // to the header.
    const std::size_t payload = SonarDataHeader::Size + 4 * static_cast<std::size_t>(kSamples);
    SonarMessage* m = SonarMessageAllocate(SonarMessageHeader::Size + payload);
    SonarMessageSetHeader(m, SonarMessageHeader::Make(MessageTypeSonarData, 0, 0, 0,
                                                      static_cast<std::uint32_t>(payload)));
    SonarDataHeader h;
    h.DataFormat = 1;
    h.SampleIntervalInNS = 20000; // 50 kHz
    // The field has 16 bits, so kSamples must stay below 65,536.
    h.Samples = static_cast<std::uint16_t>(kSamples);
    auto bytes = SonarMessagePayload(m);
    h.Write(bytes);
    // Real and imaginary parts alternate, each stored low byte first. For i = 1 the value is 2892,
    // or 0B4C in hex, stored as 4C 0B.
    for (int i = 0; i < 2 * kSamples; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 0.37));
        bytes[SonarDataHeader::Size + 2 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[SonarDataHeader::Size + 2 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    return m;
}

vantu::SedClassProcessingSettings Settings()
{
    vantu::SedClassProcessingSettings p;
    p.Bands = kBands;
    p.Freq0 = 2000;
    p.Freqn = 16000;
    p.BandWidth = 2000;
    p.ProcessedDataWindow1 = 250; // the whole ping, up to the 10,000-sample window
    return p;
}

// Both stay 0 if SedClassPings did not run; RawTransforms then has nothing to transform.
int transformsPerPing = 0;
int blockPoints = 0;

void SedClassPings(benchmark::State& state)
{
    vantu::MessageProcessor hub; // not started: the emitted channels are freed at once
    vantu::DisplayParameterStore store;
    vantu::SedClassServices services;
    services.dataHub = &hub;
    services.displays = &store;
    vantu::SedClassIF extension(services);
    extension.SetProcessingSettings(Settings());
    vantu::SedClassProc proc(extension);
    SonarMessage* ping = MakePing();
    // One ping ahead of the timed loop keeps first-use work out of the measurement and comes
    // before the transform size is read.
    proc.OnMessage(ping, MessageSourceDataLink, 0);
    const int m0 = 1 << proc.TransformExponent();
    // Counts floats, two per complex sample: a block yields its points less the filter length.
    const int perBlock = 2 * (m0 - proc.FilterLength());
    const int values = 2 * vantu::SedClassProc::MaxWindowSamples;
    // Rounds up, so a partly filled last block counts in full. If m0 were 1024 and the filter 128,
    // perBlock would be 1792, and 20,000 values would need 12 blocks, or 120 transforms.
    const int blocks = (values + perBlock - 1) / perBlock;
    transformsPerPing = blocks * (2 + kBands);
    blockPoints = m0;
    for (auto _ : state)
        proc.OnMessage(ping, MessageSourceDataLink, 0);
    SonarMessageFree(ping);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SedClassPings)->Name("SedClassPings")->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void RawTransforms(benchmark::State& state)
{
    auto dsp = vantu::DSPLibIF::Create(0);
    std::vector<float> block(2 * static_cast<std::size_t>(blockPoints));
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(std::sin(i * 0.37));
    for (auto _ : state) {
        for (int t = 0; t < transformsPerPing; ++t) {
            // Of every ten transforms the first is forward and the other nine are inverse: t = 0,
            // 10, 20 and so on go forward.
            if (t % (2 + kBands) == 0)
                dsp->ComplexFftForwardFloat(block.data(), block.data(), blockPoints);
            else
                dsp->ComplexFftInverseFloat(block.data(), block.data(), blockPoints);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RawTransforms)->Name("RawTransforms")->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    nerivade::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.rates["SedClassPings"];
    const double plain = reporter.rates["RawTransforms"];
    // Dividing the rates this way round gives a ratio of times: 60 raw against 40 processed pings
    // per second prints 1.50.
    if (ours > 0 && plain > 0)
        std::printf("pings per second: %.1f (goal: at least 30); raw transforms of a ping's %d %d-point blocks: %.1f "
                    "per second; ratio processing / raw transforms time: %.2f\n",
                    ours, transformsPerPing, blockPoints, plain, plain / ours);
    benchmark::Shutdown();
    return 0;
}
