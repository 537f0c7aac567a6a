// The display pipeline on dual-side pings of 2 x 16,384 samples, against a
// plain pass in the same run that only copies the samples into two output
// lines. Prints pings per second and the ratio of the two.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/LittleEndian.h"
#include "core/MessageQueue.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "display/DisplayMessage.h"
#include "display/DisplayParameterStore.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/VantuDisplaysDataProcessor.h"

namespace {

using namespace nerivade;

// Feeds one prepared two-sided ping through the display pipeline again and again and times it from
// incoming message to finished display line. Pipeline sets up the store, changes the channel
// settings under their lock, then on each iteration hands both sides to the processor and empties
// the line queue. PlainCopy reads the same MakePing content and only shortens the samples to
// bytes. main compares the two rates that RateReporter kept.
constexpr int kSamples = 16384;

struct BenchHost : DisplayHost {
    int SystemType() const override { return 1; }
    // Answers true for every index, but only index 1 is marked present. Subsystem 20 is the one
    // MakePing writes into its message headers, and the offset 2 fits the channels 2 and 3 that
    // Pipeline selects; change them together.
    bool GetLiveSubsystem(int index, LiveSubsystem& out) const override {
        out = LiveSubsystem{};
        out.present = index == 1;
        out.SubSystem = 20;
        out.ChannelOffset = 2;
        return true;
    }
};

// Returns side 0 first, then side 1. The caller owns the messages and has to release each with
// SonarMessageFree.
std::vector<SonarMessage*> MakePing(std::uint32_t ping) {
    std::vector<SonarMessage*> sides;
    for (std::uint8_t side = 0; side < 2; ++side) {
        SonarDataHeader h;
        h.PingNumber = ping;
        h.SetSampleCount(kSamples);
        h.SampleIntervalInNS = 40000;
        h.MillisecondsToday = ping * 100;
        std::vector<std::uint8_t> payload(SonarDataHeader::Size + 2 * kSamples);
        h.Write(payload);
        for (int i = 0; i < kSamples; ++i) {
            // The base pattern stays within 0..2999. Samples 6001 to 6099 get 25000 more, a strong
            // echo that peaks at no more than 27999 and so fits a signed 16-bit sample.
            const int v = (i * 37 + side * 101) % 3000 + (i > 6000 && i < 6100 ? 25000 : 0);
            LeWriteI16(payload, SonarDataHeader::Size + 2 * static_cast<std::size_t>(i), static_cast<std::int16_t>(v));
        }
        sides.push_back(SonarMessageCreate(SonarMessageHeader::Make(MessageTypeSonarData, 0, 20, side, 0), payload));
    }
    return sides;
}

void Pipeline(benchmark::State& state) {
    BenchHost host;
    DisplayServices services;
    services.host = &host;
    GeneralSettings general;
    general.SetHost(&host);
    general.Load();
    SystemConfiguration configuration;
    DisplayParameterStore store(general, configuration);
    store.SetServices(services);
    configuration.SetServices(&store.Services());
    store.Start(nullptr);
    store.AddDisplay();
    // The settings are written between lock and unlock, and the channel is marked changed while
    // the lock is still held.
    DisplayProcessingParameters& p = store.LockChannelParameters(0);
    p.Channel = 2;
    p.Channel2 = 3;
    p.PairingMode = 1;
    p.TVG = 10;
    p.Compression = 15;
    p.AutoNormalizeOn = 1;
    p.TrackEnable = 1;
    p.TrackRange = 30.0f;
    p.TrackThreshold = 40.0f;
    p.TVGStart = 150.0f;
    store.MarkChannelChanged(p);
    store.UnlockChannelParameters(0);
    const std::vector<SonarMessage*> ping = MakePing(1);
    std::uint32_t n = 1;
    for (auto _ : state) {
        // Each pass is a new ping of the same content.
        for (SonarMessage* m : ping) {
            std::span<std::uint8_t> payload = SonarMessagePayload(m);
            // Overwrites four header bytes in place, so a new ping costs no allocation. n rises
            // only after both sides are sent, which gives port and starboard the same number.
            LeWrite32(payload, 8, n);
            store.Processor()->OnMessage(m, MessageSourceDataLink, 0);
        }
        ++n;
        while (MessageQueueEntry* e = MessageQueuePeek(store.LineQueue())) {
            // The data is deleted before the pop, while the entry that points to it is still
            // valid. Draining inside the timed loop keeps the queue from growing over the
            // iterations, and its cost is part of the measured time.
            delete static_cast<DisplayMessage*>(e->data);
            MessageQueuePop(store.LineQueue(), 0);
        }
    }
    for (SonarMessage* m : ping) {
        SonarMessageFree(m);
    }
    state.SetItemsProcessed(state.iterations());
}

void PlainCopy(benchmark::State& state) {
    const std::vector<SonarMessage*> ping = MakePing(1);
    std::vector<std::uint8_t> lines[2] = {std::vector<std::uint8_t>(kSamples), std::vector<std::uint8_t>(kSamples)};
    for (auto _ : state) {
        for (int side = 0; side < 2; ++side) {
            const std::span<const std::uint8_t> payload = SonarMessagePayload(ping[static_cast<std::size_t>(side)]);
            const std::uint8_t* s = payload.data() + SonarDataHeader::Size;
            std::uint8_t* out = lines[side].data();
            for (int i = 0; i < kSamples; ++i) {
                // Joins two little-endian bytes and drops the low 7 bits, so 0..32767 maps onto
                // 0..255: 2999 becomes 23 and 27999 becomes 218.
                out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(s[2 * i] | (s[2 * i + 1] << 8)) >> 7);
            }
            benchmark::DoNotOptimize(out);
        }
        benchmark::ClobberMemory();
    }
    for (SonarMessage* m : ping) {
        SonarMessageFree(m);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(PlainCopy)->Repetitions(5)->ReportAggregatesOnly(true);
// With five repetitions and aggregates only, RateReporter keeps the median. It files it under the
// bare function name, so the keys in main carry no repetition suffix.
BENCHMARK(Pipeline)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.rates["Pipeline"], plain = reporter.rates["PlainCopy"];
    // Guards the division for a run in which a filter left Pipeline out. At the goal of 200 pings
    // per second the time is 1000 / 200 = 5 ms.
    if (ours > 0)
        std::printf("dual-side pings of 2 x %d samples: %.0f per second, %.3f ms per ping (goal 200 per second)\n",
                    kSamples, ours, 1000.0 / ours);
    if (ours > 0 && plain > 0)
        std::printf("ratio PlainCopy time / Pipeline time: %.2f (goal: at most 10)\n", plain / ours);
    benchmark::Shutdown();
    return 0;
}
