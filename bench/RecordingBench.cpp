// Recording and playback of 64 KB messages through the storage data processor,
// each against the plain sequential file write or read of the same bytes in
// the same run. Prints the ratios (goal: recording >= 0.8, playback >= 0.7).
// RECORDING_BENCH_MB sets the amount (default 1024).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "recording/StorageDataProcessor.h"
#include "recording/StorageDataServices.h"
#include "recording/StoragePlayback.h"

namespace {

using namespace nerivade;

// Times four steps that share one folder and leave their wall-clock seconds in globals for main.
// The steps depend on their registration order: BM_Record produces recorded.qdx, which
// BM_PlainRead and BM_Play then read. Each step takes its own clock readings around the part that
// counts, so preparing settings and removing old files stay outside. The ratios divide plain
// seconds by processor seconds, so a higher value means a faster processor.
constexpr std::size_t kPayload = 64 * 1024 - SonarMessageHeader::Size;

std::size_t MessageCount() {
  const char* mb = std::getenv("RECORDING_BENCH_MB");
  const std::size_t megabytes = mb != nullptr ? std::strtoul(mb, nullptr, 10) : 1024;
  // The default of 1024 gives 16,384 messages, or 1 GiB, as the payload size leaves room for the
  // header within 64 KB.
  return megabytes * 16;  // 16 messages of 64 KB per MB
}

// The folder name is fixed, so files of an interrupted run may still be there; both writing
// benchmarks remove their own file first.
std::filesystem::path Folder() {
  static const std::filesystem::path p = [] {
    auto f = std::filesystem::temp_directory_path() / "recording-bench";
    std::filesystem::create_directories(f);
    return f;
  }();
  return p;
}

SonarMessage* Message() {
  std::vector<std::uint8_t> payload(kPayload, 0x5A);
  return SonarMessageCreate(SonarMessageHeader::Make(MessageTypeSonarData, 0, 0, 0, kPayload), payload);
}

// Zero means that the benchmark has not run. A repeated pass would overwrite the value, not add to
// it.
double plainWriteSeconds = 0;
double recordSeconds = 0;
double plainReadSeconds = 0;
double playSeconds = 0;

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_PlainWrite(benchmark::State& state) {
  SonarMessage* m = Message();
  const auto bytes = SonarMessageBytes(m);
  for (auto _ : state) {
    const auto file = Folder() / "plain.qdx";
    // Done before the clock starts, so freeing an old file's blocks is not timed; a file that does
    // not exist is no error here.
    std::filesystem::remove(file);
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // Turns stdio buffering off, so every message is handed to the kernel by its own write.
    std::setvbuf(f, nullptr, _IONBF, 0);
    for (std::size_t i = 0; i < MessageCount(); ++i) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    plainWriteSeconds = Seconds(std::chrono::steady_clock::now() - start);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MessageCount() * bytes.size()));
  SonarMessageFree(m);
}

void BM_Record(benchmark::State& state) {
  SonarMessage* m = Message();
  StorageDataServices services;
  MessageProcessor hub;
  StorageSettingsStore store;
  StorageDataProcessor processor(store, &hub, services);
  for (auto _ : state) {
    std::filesystem::remove(Folder() / "recorded.qdx");
    StorageSettings s;
    s.RecordDir = Folder().string();
    // The two reading benchmarks open recorded.qdx, so this name and theirs have to change
    // together.
    s.RecordFileName = "recorded";
    s.SegyOnly = 0;
    s.MaxRecordSize = 2000;
    s.SlotEnable[kSlotQdx] = 1;
    s.RecordMode = kRecord;
    store.SetSettings(s);
    // Taken before the null message that follows the new settings, so what the processor does on
    // starting is timed, and likewise on stopping.
    const auto start = std::chrono::steady_clock::now();
    processor.OnMessage(nullptr, MessageSourceIdle, 0);
    for (std::size_t i = 0; i < MessageCount(); ++i) processor.PreviewMessage(m, MessageSourceDataLink, 0);
    s.RecordMode = kRecordStopped;
    store.SetSettings(s);
    processor.OnMessage(nullptr, MessageSourceIdle, 0);
    recordSeconds = Seconds(std::chrono::steady_clock::now() - start);
  }
  // The 16 is the header, so a message counts as the full 65,536 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * MessageCount() * (kPayload + 16)));
  SonarMessageFree(m);
}

void BM_PlainRead(benchmark::State& state) {
  std::vector<std::uint8_t> buffer(kPayload + 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen((Folder() / "recorded.qdx").c_str(), "rb");
    // Reads header and payload separately, message by message. At the end of the file the header
    // read comes up short and ends the loop.
    while (std::fread(buffer.data(), 1, 16, f) == 16 && std::fread(buffer.data() + 16, 1, kPayload, f) == kPayload) {
    }
    std::fclose(f);
    plainReadSeconds = Seconds(std::chrono::steady_clock::now() - start);
  }
}

void BM_Play(benchmark::State& state) {
  StorageDataServices services;
  MessageProcessor hub;  // not started: each played message is refused and freed
  StorageSettingsStore store;
  StorageDataProcessor processor(store, &hub, services);
  for (auto _ : state) {
    StorageSettings s;
    s.PlaybackDir = Folder().string();
    s.PlaybackFile = "recorded.qdx";
    s.PlaybackSpeed = 1;
    s.PlaybackMode = kPlay;
    store.SetSettings(s);
    const auto start = std::chrono::steady_clock::now();
    processor.OnMessage(nullptr, MessageSourceIdle, 0);
    // Counts the steps that returned 1; another result, or playback that is no longer open, ends
    // the loop. Steps are called back to back, without a thread of their own.
    std::size_t played = 0;
    while (processor.Playback().IsOpen() && processor.Playback().Step() == 1) ++played;
    playSeconds = Seconds(std::chrono::steady_clock::now() - start);
    // Stopping comes after the time was taken, so unlike in BM_Record it is not part of the
    // result.
    s.PlaybackMode = kPlaybackStopped;
    store.SetSettings(s);
    processor.OnMessage(nullptr, MessageSourceIdle, 0);
    benchmark::DoNotOptimize(played);
  }
}

// One iteration each, run in this order, so the recorded file exists before it is read.
BENCHMARK(BM_PlainWrite)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Play)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Guards the two divisors. A plain write of 1.0 s against a recording of 1.25 s prints 0.80,
  // just at the goal.
  if (recordSeconds > 0 && playSeconds > 0) {
    std::printf("recording rate / plain write rate: %.2f (goal 0.80)\n", plainWriteSeconds / recordSeconds);
    std::printf("playback rate / plain read rate:   %.2f (goal 0.70)\n", plainReadSeconds / playSeconds);
  }
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
  return 0;
}
