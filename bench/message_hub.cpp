// A hub's cost per message: 16 KB pings posted to a hub with four observers,
// against the same four observers called directly by one thread on blocks
// allocated and freed the same way. Prints messages per second of both and
// the ratio (hub time / direct time).

#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace nerivade;

constexpr std::size_t PayloadBytes = 16 * 1024;
constexpr int Messages = 20000;
std::size_t g_stride = 64;

// Each observer reads the data header and sums the samples, as a light
// consumer of a ping does.
class SummingObserver : public MessageObserver {
public:
    void OnMessage(SonarMessage* message, int, int) override
    {
        if (!message)
            return;
        auto payload = SonarMessagePayload(message);
        SonarDataHeader h;
        if (!h.Read(payload))
            return;
        std::uint64_t sum = 0;
        for (std::size_t i = SonarDataHeader::Size; i < payload.size(); i += g_stride)
            sum += payload[i];
        total += sum + h.PingNumber;
        count.fetch_add(1, std::memory_order_release);
    }
    std::uint64_t total = 0;
    std::atomic<int> count{0};
};

SonarMessage* Ping(std::uint32_t number)
{
    SonarMessage* m = SonarMessageAllocate(SonarMessageHeader::Size + PayloadBytes);
    SonarMessageSetHeader(m, SonarMessageHeader::Make(MessageTypeSonarData, 0, 20, 0, PayloadBytes));
    SonarDataHeader h;
    h.PingNumber = number;
    h.DataFormat = 0;
    h.SetSampleCount((PayloadBytes - SonarDataHeader::Size) / 2);
    h.TimeSince1970 = 1600000000;
    h.Write(SonarMessagePayload(m));
    return m;
}

double g_directSeconds = 0;
double g_hubSeconds = 0;

void BM_DirectCalls(benchmark::State& state)
{
    std::vector<SummingObserver> observers(4);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Messages; ++i) {
            SonarMessage* m = Ping(static_cast<std::uint32_t>(i));
            for (auto& o : observers)
                o.PreviewMessage(m, 2, 0);
            for (auto& o : observers)
                o.ProcessMessage(m, 2, 0);
            for (auto& o : observers)
                o.OnMessage(m, 2, 0);
            SonarMessageFree(m);
        }
        g_directSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * Messages);
    benchmark::DoNotOptimize(observers[0].total);
}

// inFlight: how far the producer may run ahead of the hub (0: until the queue is full).
void RunHub(benchmark::State& state, int inFlight, double& seconds)
{
    std::vector<SummingObserver> observers(4);
    MessageProcessor hub;
    for (auto& o : observers)
        hub.AddObserver(&o);
    hub.Start(4000);
    int expected = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Messages; ++i) {
            while (inFlight > 0 && hub.GetQueueCount() >= inFlight)
                std::this_thread::yield();
            SonarMessage* m = Ping(static_cast<std::uint32_t>(i));
            while (hub.Post(m, 2, 0) != 0)
                std::this_thread::yield(); // full: the producer waits, as a held link does
        }
        expected += Messages;
        while (observers[3].count.load(std::memory_order_acquire) < expected)
            std::this_thread::yield();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    hub.Stop();
    state.SetItemsProcessed(state.iterations() * Messages);
}

double g_pacedSeconds = 0;

// A producer that floods the hub: up to 4000 pings (64 MB) wait in the queue.
void BM_Hub(benchmark::State& state) { RunHub(state, 0, g_hubSeconds); }
// A producer paced as a link is: at most 64 pings wait.
void BM_HubPaced(benchmark::State& state) { RunHub(state, 64, g_pacedSeconds); }

BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Hub)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HubPaced)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (const char* s = std::getenv("HUB_BENCH_STRIDE"))
        g_stride = std::max<std::size_t>(1, std::strtoul(s, nullptr, 10));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_directSeconds > 0 && g_hubSeconds > 0 && g_pacedSeconds > 0) {
        const double n = 10.0 * Messages;
        std::printf("direct calls: %.0f msgs/s\n", n / g_directSeconds);
        std::printf("hub, flooded: %.0f msgs/s, ratio (hub time / direct time) %.2f\n", n / g_hubSeconds,
                    g_hubSeconds / g_directSeconds);
        std::printf("hub, paced:   %.0f msgs/s, ratio (hub time / direct time) %.2f\n", n / g_pacedSeconds,
                    g_pacedSeconds / g_directSeconds);
    }
    return 0;
}
