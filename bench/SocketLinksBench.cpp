// The sonar data link's road, end to end over loopback: the fixture sonar
// streams 64 KB data messages; the select thread frames each into a message
// block, the data hub hands it to an observer. The baseline reads the same
// stream with a plain blocking receive loop. Prints both rates and the ratio.

#include "bench/BenchSupport.h"
#include "core/LittleEndian.h"
#include "core/MessageObserver.h"
#include "core/MessageProcessor.h"
#include "core/SocketIO.h"
#include "core/SocketIOManager.h"
#include "core/SocketMessageHandler.h"
#include "core/SonarMessageHeader.h"
#include "core/SonarSocketMessageHandler.h"
#include "core/tests/FixtureSonar.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketSet.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

namespace nerivade {
namespace {

constexpr std::uint32_t kMessageBytes = 64 * 1024;
constexpr std::uint32_t kPayloadBytes = kMessageBytes - SonarMessageHeader::Size;
constexpr int kMessagesPerIteration = 256;

class CountingObserver : public MessageObserver {
public:
    void OnMessage(SonarMessage* message, int, int) override
    {
        if (message) {
            bytes += SonarMessageBytes(message).size();
            ++messages;
        }
    }
    std::atomic<std::uint64_t> messages{0};
    std::atomic<std::uint64_t> bytes{0};
};

bool WaitUntil(const std::function<bool()>& done)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Sleep rather than spin: the waiter must not take a core from the
        // threads it waits for.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

void PlainReadLoop(benchmark::State& state)
{
    FixtureSonar sonar;
    namespace net = platform::net;
    net::SocketHandle s = net::OpenTcp();
    if (net::Connect(s, net::Address{net::LoopbackIp, static_cast<std::uint16_t>(sonar.Port())}) != 0
        || !WaitUntil([&] { return sonar.Connected(); })) {
        state.SkipWithError("no connection");
        return;
    }
    std::vector<std::uint8_t> buffer(kMessageBytes);
    const std::uint64_t perIteration = std::uint64_t{kMessageBytes} * kMessagesPerIteration;
    for (auto _ : state) {
        sonar.StreamData(kMessagesPerIteration, kPayloadBytes);
        std::uint64_t got = 0;
        while (got < perIteration) {
            net::SocketSet readable; // a stalled stream ends the run instead of hanging it
            readable.Add(s);
            int n = net::Select(&readable, nullptr, nullptr, 5'000'000) == 1
                ? net::Receive(s, buffer.data(), static_cast<int>(buffer.size()))
                : -1;
            if (n <= 0) {
                state.SkipWithError("read failed");
                break;
            }
            got += static_cast<std::uint64_t>(n);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * perIteration));
    net::Close(s);
}

// Streams from the fixture sonar through a select thread into the handler,
// each iteration waiting until `arrived` has counted the iteration's messages.
void StreamThroughSelectThread(benchmark::State& state, FixtureSonar& sonar, SocketMessageHandler& handler,
                               const std::atomic<std::uint64_t>& arrived)
{
    SocketIOManager manager;
    manager.StartThread();
    SocketIO* connection = manager.OpenClient("127.0.0.1", sonar.Port(), 1000, 500000, &handler, 10000, 0);
    if (!connection || !WaitUntil([&] { return sonar.Connected(); })) {
        state.SkipWithError("no connection");
        return;
    }
    std::uint64_t expected = 0;
    for (auto _ : state) {
        expected += kMessagesPerIteration;
        sonar.StreamData(kMessagesPerIteration, kPayloadBytes);
        if (!WaitUntil([&] { return arrived.load() >= expected; })) {
            state.SkipWithError("messages did not arrive");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMessagesPerIteration * kMessageBytes));
    manager.Release(connection);
    manager.StopThread();
}

void SelectThreadToHub(benchmark::State& state)
{
    FixtureSonar sonar;
    MessageProcessor hub;
    hub.Start(4000);
    CountingObserver observer;
    hub.AddObserver(&observer);
    SonarSocketMessageHandler::Link link;
    link.hub = &hub;
    link.linkId = 2;
    SonarSocketMessageHandler handler(link);
    StreamThroughSelectThread(state, sonar, handler, observer.messages);
    hub.Stop();
    hub.RemoveObserver(&observer);
}

// The select thread alone, into one reused buffer: the socket layer's own
// share of the cost, without the message blocks and the hub.
class ReusedBufferHandler : public SocketMessageHandler {
public:
    int GetHeaderSize(int) override { return static_cast<int>(SonarMessageHeader::Size); }
    std::int64_t GetPayloadSize(std::span<const std::uint8_t> header, int) override { return LeRead32(header, 12); }
    std::span<std::uint8_t> GetReceiveBuffer(std::int64_t total, bool& error, int) override
    {
        error = total > static_cast<std::int64_t>(SonarLinkMaxMessageBytes);
        if (error)
            return {};
        if (buffer_.size() < static_cast<std::size_t>(total))
            buffer_.resize(static_cast<std::size_t>(total));
        return std::span<std::uint8_t>(buffer_.data(), static_cast<std::size_t>(total));
    }
    void OnMessageReceived(int) override { ++messages; }
    std::atomic<std::uint64_t> messages{0};

private:
    std::vector<std::uint8_t> buffer_;
};

void SelectThreadOnly(benchmark::State& state)
{
    FixtureSonar sonar;
    ReusedBufferHandler handler;
    StreamThroughSelectThread(state, sonar, handler, handler.messages);
}

BENCHMARK(PlainReadLoop)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(SelectThreadToHub)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(SelectThreadOnly)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

} // namespace
} // namespace nerivade

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    nerivade::RateReporter reporter("bytes_per_second");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.rates["SelectThreadToHub"];
    const double plain = reporter.rates["PlainReadLoop"];
    if (ours > 0 && plain > 0) {
        std::printf("64 KB data messages over loopback: select thread and data hub %.0f MB/s, plain read loop %.0f MB/s\n",
                    ours / 1e6, plain / 1e6);
        std::printf("ratio SelectThreadToHub / PlainReadLoop throughput: %.2f (goal: at least 0.70)\n", ours / plain);
        const double layer = reporter.rates["SelectThreadOnly"];
        if (layer > 0)
            std::printf("ratio SelectThreadOnly / PlainReadLoop throughput: %.2f (the socket layer alone)\n", layer / plain);
    }
    benchmark::Shutdown();
    return 0;
}
