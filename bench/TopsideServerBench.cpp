// The topside data server serving one stream of 64 KB data messages to four
// subscribed clients over loopback (data hub, data processor, one queue and
// one link thread per client), against one plain blocking TCP writer of the
// same messages to one reader. Prints the per-client rate and the ratio.
// Both writers sleep while they wait for their readers.

#include "core/MessageTypes.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketSet.h"
#include "recording/TopsideServer.h"
#include "recording/tests/TopsideTestSupport.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nerivade {
namespace {

namespace net = platform::net;
using namespace topsidetest;

constexpr int kPayloadBytes = 64 * 1024;
constexpr int kMessageBytes = kPayloadBytes + 16;
constexpr int kMessagesPerIteration = 512;
constexpr int kClients = 4;
// Messages in flight ahead of the slowest client: below the data queue's 64.
constexpr int kWindow = 48;

// What a writer waits on for its readers to catch up: each reader signals
// every receive, so the writer sleeps instead of spinning on a core that the
// threads it measures need (they outnumber the cores of a loaded machine).
class Progress {
public:
    void Moved()
    {
        { std::lock_guard<std::mutex> hold(lock_); }
        moved_.notify_all();
    }
    // False when the condition is still false after 10 s (a lost message).
    bool WaitUntil(const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return moved_.wait_for(hold, std::chrono::seconds(10), condition);
    }

private:
    std::mutex lock_;
    std::condition_variable moved_;
};

// Counts the bytes arriving on a connected socket until stopped.
class Reader {
public:
    Reader(net::SocketHandle s, Progress& progress)
        : socket_(s), progress_(progress), thread_([this] { Run(); }) {}
    ~Reader()
    {
        stop_ = true;
        thread_.join();
        net::Close(socket_);
    }
    std::uint64_t Bytes() const { return bytes_.load(std::memory_order_acquire); }

private:
    void Run()
    {
        std::vector<std::uint8_t> buffer(1 << 18);
        while (!stop_.load()) {
            net::SocketSet r;
            r.Add(socket_);
            if (net::Select(&r, nullptr, nullptr, 50000) <= 0)
                continue;
            const int n = net::Receive(socket_, buffer.data(), static_cast<int>(buffer.size()));
            if (n <= 0)
                break;
            bytes_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_release);
            progress_.Moved();
        }
    }
    net::SocketHandle socket_;
    Progress& progress_;
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> bytes_{0};
    std::thread thread_;
};

net::SocketHandle ConnectTo(int port)
{
    for (int i = 0; i < 500; ++i) {
        net::SocketHandle s = net::OpenTcp();
        if (net::Connect(s, net::Address{net::LoopbackIp, static_cast<std::uint16_t>(port)}) == 0)
            return s;
        net::Close(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return net::InvalidSocket;
}

Bytes DataMessage()
{
    return Message(1500, 0, Bytes(kPayloadBytes, 0x3C), 100, 0);
}

void PlainWriter(benchmark::State& state)
{
    std::uint16_t version = 0;
    net::Startup(net::SocketVersion11, &version);
    net::SocketHandle listener = net::OpenTcp();
    net::Bind(listener, net::Address{net::LoopbackIp, 0});
    net::Listen(listener, 1);
    net::Address local;
    net::GetLocalAddress(listener, &local);
    Progress progress;
    Reader reader(ConnectTo(local.port), progress);
    net::SocketHandle writer = net::Accept(listener, nullptr);
    const Bytes message = DataMessage();
    std::uint64_t expected = 0;
    for (auto _ : state) {
        for (int i = 0; i < kMessagesPerIteration; ++i) {
            int done = 0;
            while (done < kMessageBytes) {
                const int n = net::Send(writer, message.data() + done, kMessageBytes - done);
                if (n <= 0) {
                    state.SkipWithError("send failed");
                    return;
                }
                done += n;
            }
        }
        expected += std::uint64_t{kMessageBytes} * kMessagesPerIteration;
        if (!progress.WaitUntil([&] { return reader.Bytes() >= expected; })) {
            state.SkipWithError("the reader stopped");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageBytes * kMessagesPerIteration);
    net::Close(writer);
    net::Close(listener);
}

void FourSubscribedClients(benchmark::State& state)
{
    FakeHost host(29); // the interface installation: client links 1 to 4
    // The link table's own socket buffer sizes for these links.
    host.Table()[NetworkSettings::SBTopsideData].sendBufferSize = 100000;
    host.Table()[NetworkSettings::OMBUTopsideData].sendBufferSize = 250000;
    TopsideServer server;
    server.SetHost(&host);
    server.StartProcessors();
    std::vector<std::unique_ptr<Client>> commands;
    Progress progress;
    std::vector<std::unique_ptr<Reader>> readers;
    for (int link = 1; link <= kClients; ++link) {
        const bool sub = link == 1;
        const int offset = sub ? 0 : 2 * (link - 2);
        commands.push_back(std::make_unique<Client>(
            host.Port(sub ? NetworkSettings::SBTopsideCommand : NetworkSettings::OMBUTopsideCommand) + offset));
        commands.back()->Connect();
        if (!sub) // client link 1 takes subsystems 0, 100 and 101 by itself
            commands.back()->Send(Message(83, 0, Words({1}), 100, 0));
        readers.push_back(std::make_unique<Reader>(
            ConnectTo(host.Port(sub ? NetworkSettings::SBTopsideData : NetworkSettings::OMBUTopsideData) + offset),
            progress));
    }
    WaitFor([&] {
        for (int link = 1; link <= kClients; ++link)
            if (server.State(link).GetState(100, 0) != 1)
                return false;
        return true;
    });
    const Bytes message = DataMessage();
    std::uint64_t posted = 0;
    auto slowest = [&] {
        std::uint64_t least = UINT64_MAX;
        for (auto& r : readers)
            least = std::min(least, r->Bytes() / kMessageBytes);
        return least;
    };
    // The producer waits for the slowest client as the plain writer waits for
    // its reader: woken by every receive, so that the figure is the server's
    // and not the granularity of a sleep. A client that lost a message never
    // catches up: give up after a while rather than hang.
    auto waitUntil = [&progress](const std::function<bool()>& condition) { return progress.WaitUntil(condition); };
    for (auto _ : state) {
        const std::uint64_t target = posted + kMessagesPerIteration;
        bool stalled = false;
        while (posted < target && !stalled) {
            if (posted - slowest() >= kWindow) {
                stalled = !waitUntil([&] { return posted - slowest() < kWindow; });
                continue;
            }
            if (host.DataHub()->Post(Block(message), MessageSourceDataLink, 0) != 0) {
                state.SkipWithError("hub refused");
                break;
            }
            ++posted;
        }
        if (stalled || !waitUntil([&] { return slowest() >= posted; })) {
            state.SkipWithError("a client lost messages");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kMessageBytes * kMessagesPerIteration);
    readers.clear();
    server.DeleteProcessors();
}

BENCHMARK(PlainWriter)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(FourSubscribedClients)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end())
                continue;
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name == "median" : run.repetitions <= 1)
                rates[run.run_name.function_name] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

} // namespace
} // namespace nerivade

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    nerivade::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.rates["FourSubscribedClients"];
    const double plain = reporter.rates["PlainWriter"];
    if (ours > 0 && plain > 0) {
        std::printf("64 KB data messages over loopback: each of four subscribed clients %.0f MB/s, one plain writer %.0f MB/s\n",
                    ours / 1e6, plain / 1e6);
        std::printf("ratio per-client FourSubscribedClients / PlainWriter throughput: %.2f (goal: at least 0.50)\n",
                    ours / plain);
    }
    benchmark::Shutdown();
    return 0;
}
