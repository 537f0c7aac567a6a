// Nerivade's, Vantu's and the sub-bottom program's recorders writing 16,384-sample pings
// (33,024-byte messages) into a record file, against the plain baseline of the
// same bytes written with one write per message. All are timed in processor
// time, the kernel's share of the writes included. Prints the ratio of each
// recorder's processor time per message to the baseline's (lower is better).
// RECORDERS_BENCH_MB sets the amount per run (default 200).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/MessageProcessor.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StorageDataServices.h"
#include "vantu/StorageDataProcessor.h"
#include "vantu/StorageSettings.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StorageManager.h"
#include "subbottom/StorageSettingsStore.h"

namespace {

using namespace nerivade;

// Writes one synthetic message over and over through three recorders and through bare stdio, and
// compares the processor time. Each recorder pass follows the same order: settings with the record
// mode, a null message, the data messages, settings with the stopped mode, and another null
// message. The folder is then emptied with the clock paused. The recorders are called directly on
// the benchmark thread, and main finds the results by benchmark name.
constexpr std::size_t kPayload = 33008;

std::size_t MessageCount()
{
    const char* mb = std::getenv("RECORDERS_BENCH_MB");
    const std::size_t megabytes = mb != nullptr ? std::strtoul(mb, nullptr, 10) : 200;
    // Megabytes are decimal and the division rounds down: 200 * 1,000,000 / 33,024 gives 6,056
    // messages. A variable that does not start with a number reads as 0 and yields no messages.
    return megabytes * 1000000 / (kPayload + SonarMessageHeader::Size);
}

std::filesystem::path Folder()
{
    // The initializer runs once, so later calls return the same folder. The clock value in the
    // name keeps separate runs apart.
    static const std::filesystem::path p = [] {
        auto f = std::filesystem::temp_directory_path() / ("recorders-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return p;
}

// The caller owns the result and releases it with SonarMessageFree. Each benchmark builds one
// before its loop, so the allocation is not timed.
SonarMessage* Message()
{
    std::vector<std::uint8_t> payload(kPayload, 0x5A);
    return SonarMessageCreate(SonarMessageHeader::Make(MessageTypeSonarData, 0, 20, 0, kPayload), payload);
}

// Lets each pass start with an empty folder and keeps disk use to one pass. The removal is not
// recursive: a subfolder with content would make it throw.
void ClearFolder()
{
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        std::filesystem::remove(entry.path());
}

void PerMessageWrite(benchmark::State& state)
{
    SonarMessage* m = Message();
    const auto bytes = SonarMessageBytes(m);
    for (auto _ : state) {
        std::FILE* f = std::fopen((Folder() / "plain.qdx").c_str(), "wb");
        // Without a stdio buffer each fwrite goes to the kernel on its own, which is what the
        // baseline stands for. The call has to come before the first write.
        std::setvbuf(f, nullptr, _IONBF, 0);
        for (std::size_t i = 0; i < MessageCount(); ++i)
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        state.PauseTiming();
        ClearFolder();
        state.ResumeTiming();
    }
    // With three iterations at the default amount this is 3 * 6,056 = 18,168 messages.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * MessageCount()));
    SonarMessageFree(m);
}

void NerivadeRecorder(benchmark::State& state)
{
    SonarMessage* m = Message();
    StorageDataServices services;
    MessageProcessor hub; // not started: the recorder is called as the hub would
    StorageSettingsStore store;
    StorageDataProcessor recorder(store, &hub, services);
    for (auto _ : state) {
        StorageSettings s;
        s.RecordDir = Folder().string();
        s.RecordFileName = "Nerivade";
        s.SegyOnly = 0;
        s.MaxRecordSize = 2000;
        s.SlotEnable[kSlotQdx] = 1;
        s.RecordMode = kRecord;
        store.SetSettings(s);
        // The null message follows the settings change and precedes the data, giving the recorder
        // a turn to act on the new mode.
        recorder.OnMessage(nullptr, MessageSourceIdle, 0);
        for (std::size_t i = 0; i < MessageCount(); ++i)
            recorder.PreviewMessage(m, MessageSourceDataLink, 0);
        s.RecordMode = kRecordStopped;
        store.SetSettings(s);
        // Still inside the timed part, so work the recorder does on stopping counts, as the
        // baseline's fclose does.
        recorder.OnMessage(nullptr, MessageSourceIdle, 0);
        state.PauseTiming();
        ClearFolder();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * MessageCount()));
    // The same message was passed in for every call and is freed once here, so the recorder must
    // not free it itself.
    SonarMessageFree(m);
}

void VantuRecorder(benchmark::State& state)
{
    SonarMessage* m = Message();
    vantu::MessageLog log;
    vantu::StorageSettingsStore store;
    MessageProcessor hub; // not started: the recorder is called as the hub would
    vantu::StorageDataProcessor::Options o;
    // The option holds a pointer, so the log must outlive the recorder; declared earlier, it is
    // destroyed later.
    o.log = &log;
    vantu::StorageDataProcessor recorder(store, hub, o);
    for (auto _ : state) {
        // Starts from the store's current settings, so fields not set below carry over from pass
        // to pass.
        vantu::StorageSettings s = store.GetSettings();
        s.RecordDir = Folder().string();
        s.SegyOnly = 0;
        s.Mode = vantu::StorageSettings::Record;
        store.SetSettings(s);
        recorder.OnMessage(nullptr, 0, 0);
        for (std::size_t i = 0; i < MessageCount(); ++i)
            recorder.PreviewMessage(m, vantu::StorageDataProcessor::LinkSource, 0);
        s.Mode = vantu::StorageSettings::Stopped;
        store.SetSettings(s);
        recorder.OnMessage(nullptr, 0, 0);
        state.PauseTiming();
        ClearFolder();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * MessageCount()));
    SonarMessageFree(m);
}

void SubBottomRecorder(benchmark::State& state)
{
    SonarMessage* m = Message();
    subbottom::StorageSettingsStore store;
    MessageProcessor hub; // not started: the recorder is called as the hub would
    // The controller's three ports are lambdas with the fixed answers 0, 1 and 1500, so no device
    // is needed.
    subbottom::SonarIF sonar{std::make_unique<subbottom::SonarController>(subbottom::SonarController::Ports{
        [](const void*, int, int, int, int, int) { return 0; }, [] { return 1; }, [] { return 1500; }})};
    store.SetSonar(&sonar);
    subbottom::StorageManager recorder(store, hub, &sonar);
    int run = 0;
    for (auto _ : state) {
        subbottom::StorageSettings s = store.GetSettings();
        s.RecordDir = Folder().string();
        // The three passes record under the names Run1, Run2 and Run3.
        s.RecordFile = "Run" + std::to_string(++run);
        s.RecordMode = subbottom::StorageSettings::Record;
        store.SetSettings(s);
        recorder.OnMessage(nullptr, -1, 0);
        // This recorder takes its data through OnMessage as well; the source tells it apart from
        // the null messages sent with -1.
        for (std::size_t i = 0; i < MessageCount(); ++i)
            recorder.OnMessage(m, subbottom::StorageManager::LiveSource, 0);
        s.RecordMode = subbottom::StorageSettings::RecordStopped;
        store.SetSettings(s);
        recorder.OnMessage(nullptr, -1, 0);
        state.PauseTiming();
        ClearFolder();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * MessageCount()));
    SonarMessageFree(m);
}

// A fixed iteration count makes the library append /iterations:3 to the reported name. The lookups
// in main spell out that suffix, so the count has to change in both places.
BENCHMARK(PerMessageWrite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(NerivadeRecorder)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(VantuRecorder)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(SubBottomRecorder)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    nerivade::TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double plain = reporter.cpu["PerMessageWrite/iterations:3"];
    for (const char* name : {"NerivadeRecorder", "VantuRecorder", "SubBottomRecorder"}) {
        const double recorder = reporter.cpu[std::string(name) + "/iterations:3"];
        // A benchmark that was filtered out gets no line. Every pass handles the same number of
        // messages, so the ratio of the times also holds per message.
        if (plain > 0 && recorder > 0)
            std::printf("processor time per message, %s / one write per message: %.2f\n", name, recorder / plain);
    }
    // With an error code the removal reports failure instead of throwing, so a failed cleanup does
    // not change the exit code.
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
    return 0;
}
