// A hub's cost per message: 16 KB pings posted to a hub with four observers,
// against a plain hand-over of the same messages: one mutex-and-condition-
// variable queue of the same capacity to one consumer thread that calls the
// same four observers (three passes) and frees each block. Both run flooded
// (the producer fills the queue) and paced (at most 64 pings wait). Prints
// messages per second and the ratio hub time / plain time; the figure for
// the four observers called directly by the producing thread, with no
// hand-over at all, is printed for information.

#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

namespace {

using namespace nerivade;

constexpr std::size_t PayloadBytes = 16 * 1024;
constexpr int Messages = 20000;
constexpr std::size_t QueueCapacity = 4000; // a hub's default
constexpr int PacedInFlight = 64;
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


// The fair baseline: a bounded std::deque under one mutex, a condition
// variable for the consumer, one consumer thread that hands each message to
// the observers in three passes and frees it.
class PlainHandOver {
public:
    explicit PlainHandOver(std::vector<SummingObserver>& observers)
        : observers_(observers), thread_([this] { Run(); })
    {
    }
    ~PlainHandOver()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        ready_.notify_one();
        thread_.join();
        for (SonarMessage* m : queue_)
            SonarMessageFree(m);
    }
    bool Post(SonarMessage* m)
    {
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= QueueCapacity)
                return false;
            queue_.push_back(m);
        }
        ready_.notify_one();
        return true;
    }
    int Count()
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(queue_.size());
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            SonarMessage* m = queue_.front();
            queue_.pop_front();
            lock.unlock();
            for (auto& o : observers_)
                o.PreviewMessage(m, 2, 0);
            for (auto& o : observers_)
                o.ProcessMessage(m, 2, 0);
            for (auto& o : observers_)
                o.OnMessage(m, 2, 0);
            SonarMessageFree(m);
            lock.lock();
        }
    }

    std::vector<SummingObserver>& observers_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<SonarMessage*> queue_;
    bool stop_ = false;
    std::thread thread_;
};

// Posts the messages of one iteration and waits until the last observer saw
// them all. inFlight: how far the producer may run ahead (0: until the queue
// is full).
template <typename Post, typename Count>
void Feed(std::vector<SummingObserver>& observers, int& expected, int inFlight, Post&& post, Count&& count)
{
    for (int i = 0; i < Messages; ++i) {
        while (inFlight > 0 && count() >= inFlight)
            std::this_thread::yield();
        SonarMessage* m = Ping(static_cast<std::uint32_t>(i));
        while (!post(m))
            std::this_thread::yield(); // full: the producer waits, as a held link does
    }
    expected += Messages;
    while (observers[3].count.load(std::memory_order_acquire) < expected)
        std::this_thread::yield();
}

double g_seconds[2][2] = {}; // [plain, hub][flooded, paced]

void RunPlain(benchmark::State& state, int inFlight, double& seconds)
{
    std::vector<SummingObserver> observers(4);
    PlainHandOver plain(observers);
    int expected = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Feed(observers, expected, inFlight, [&](SonarMessage* m) { return plain.Post(m); },
             [&] { return plain.Count(); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * Messages);
}

void RunHub(benchmark::State& state, int inFlight, double& seconds)
{
    std::vector<SummingObserver> observers(4);
    MessageProcessor hub;
    for (auto& o : observers)
        hub.AddObserver(&o);
    hub.Start(static_cast<int>(QueueCapacity));
    int expected = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Feed(observers, expected, inFlight, [&](SonarMessage* m) { return hub.Post(m, 2, 0) == 0; },
             [&] { return hub.GetQueueCount(); });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    hub.Stop();
    state.SetItemsProcessed(state.iterations() * Messages);
}

// A producer that floods: up to 4000 pings (64 MB) wait in the queue.
void BM_PlainQueue(benchmark::State& state) { RunPlain(state, 0, g_seconds[0][0]); }
void BM_Hub(benchmark::State& state) { RunHub(state, 0, g_seconds[1][0]); }
// A producer paced as a link is: at most 64 pings wait.
void BM_PlainQueuePaced(benchmark::State& state) { RunPlain(state, PacedInFlight, g_seconds[0][1]); }
void BM_HubPaced(benchmark::State& state) { RunHub(state, PacedInFlight, g_seconds[1][1]); }

BENCHMARK(BM_DirectCalls)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainQueue)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Hub)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainQueuePaced)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_HubPaced)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    if (const char* s = std::getenv("HUB_BENCH_STRIDE"))
        g_stride = std::max<std::size_t>(1, std::strtoul(s, nullptr, 10));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double n = 10.0 * Messages;
    if (g_directSeconds > 0)
        std::printf("direct calls (information): %.0f msgs/s\n", n / g_directSeconds);
    const char* names[2] = {"flooded", "paced"};
    for (int k = 0; k < 2; ++k) {
        const double plain = g_seconds[0][k], hub = g_seconds[1][k];
        if (plain > 0 && hub > 0)
            std::printf("%s: plain queue %.0f msgs/s, hub %.0f msgs/s, ratio (hub time / plain time) %.2f "
                        "(goal: at most 1.25); hub time / direct time %.2f\n",
                        names[k], n / plain, n / hub, hub / plain, g_directSeconds > 0 ? hub / g_directSeconds : 0.0);
    }
    return 0;
}
