// Message queue throughput between a producer and a consumer thread, against a
// plain bounded queue (std::mutex, std::condition_variable, std::deque) run in
// the same program. Prints the ratio of the two.

#include "core/MessageQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "bench/BenchSupport.h"

namespace {

// Sends batches of integers from the benchmark thread to a consumer thread through one of two
// adapters with the same Put, Drain and WaitForData interface, so that Transfer can be
// instantiated for either. The consumer alternates between draining and waiting and publishes its
// running total. The producer ends an iteration when that total has caught up with what it sent,
// so the measured time covers delivery and not just insertion. Afterwards main takes the plain
// queue's rate as the baseline for the others.
constexpr uint32_t kCapacity = 4000;  // a message hub's default
// More than twice the capacity, so the producer can find the queue full within a batch and has to
// retry.
constexpr int kBatch = 10'000;

class OurQueue {
public:
    explicit OurQueue(int useLock) : q_(nerivade::MessageQueueCreate(useLock, kCapacity)) {}
    ~OurQueue() { nerivade::MessageQueueFree(q_); }
    bool Put(int32_t n, void* data) { return nerivade::MessageQueuePut(q_, 0, n, data) == 1; }
    // Drains what is there; returns how many entries it took.
    uint64_t Drain(int64_t& checksum)
    {
        uint64_t taken = 0;
        // The entry is read before it is popped; a null peek ends the loop.
        while (nerivade::MessageQueueEntry* e = nerivade::MessageQueuePeek(q_)) {
            checksum += e->value;
            nerivade::MessageQueuePop(q_, 0);
            ++taken;
        }
        return taken;
    }
    void WaitForData() { nerivade::MessageQueueWait(q_, 10); }

private:
    nerivade::MessageQueue* q_;
};

class PlainQueue {
public:
    explicit PlainQueue(int) {}
    bool Put(int32_t n, void* data)
    {
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (entries_.size() >= kCapacity) {
                return false;
            }
            entries_.push_back({n, data});
        }
        // Notified after the guard's scope has closed, so the woken consumer does not run into a
        // mutex the producer still holds.
        ready_.notify_one();
        return true;
    }
    uint64_t Drain(int64_t& checksum)
    {
        uint64_t taken = 0;
        for (;;) {
            // The lock is taken anew for each entry, so the producer can get in between two pops.
            std::lock_guard<std::mutex> g(mutex_);
            if (entries_.empty()) {
                return taken;
            }
            checksum += entries_.front().value;
            entries_.pop_front();
            ++taken;
        }
    }
    void WaitForData()
    {
        std::unique_lock<std::mutex> g(mutex_);
        // The predicate is checked under the lock before sleeping, so an entry put after the last
        // empty Drain is not missed. The timeout bounds how long the consumer takes to see the
        // stop flag.
        ready_.wait_for(g, std::chrono::milliseconds(10), [this] { return !entries_.empty(); });
    }

private:
    struct Entry {
        int32_t value;
        void* data;
    };
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Entry> entries_;
};

template <typename Queue>
void Transfer(benchmark::State& state)
{
    Queue queue(static_cast<int>(state.range(0)));
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> consumed{0};
    // Not atomic: the consumer alone writes it, and this thread reads it after the join.
    int64_t checksum = 0;
    std::thread consumer([&] {
        uint64_t total = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            const uint64_t taken = queue.Drain(checksum);
            if (taken == 0) {
                queue.WaitForData();
            } else {
                total += taken;
                // Pairs with the producer's acquire load; a plain store of the total is enough
                // because there is one writer.
                consumed.store(total, std::memory_order_release);
            }
        }
    });
    int dummy = 0;
    uint64_t sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            while (!queue.Put(i, &dummy)) {
                std::this_thread::yield();
            }
        }
        sent += kBatch;
        // Both counters run over the whole benchmark: after the second iteration each stands at
        // 20,000.
        while (consumed.load(std::memory_order_acquire) < sent) {
            std::this_thread::yield();
        }
    }
    stop = true;
    consumer.join();
    benchmark::DoNotOptimize(checksum);
    state.SetItemsProcessed(static_cast<int64_t>(sent));
}

// Thread wake-ups make single runs noisy on a shared machine: the ratio is
// taken between medians of several runs.
BENCHMARK_TEMPLATE(Transfer, PlainQueue)->Arg(1)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true)->Name("PlainMutexDeque");
// The argument reaches the queue's constructor as useLock through state.range(0).
BENCHMARK_TEMPLATE(Transfer, OurQueue)->Arg(1)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true)->Name("MessageQueueLocked");
BENCHMARK_TEMPLATE(Transfer, OurQueue)->Arg(0)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true)->Name("MessageQueueLockless");

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    nerivade::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double baseline = 0;
    for (const auto& [name, rate] : reporter.rates) {
        if (name == "PlainMutexDeque") {
            baseline = rate;
        }
    }
    if (baseline > 0) {
        for (const auto& [name, rate] : reporter.rates) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (name.rfind("MessageQueue", 0) == 0) {
                std::printf("ratio %s / PlainMutexDeque: %.2f (above 1 is faster)\n", name.c_str(), rate / baseline);
            }
        }
    }
    benchmark::Shutdown();
    return 0;
}
