/*
 * Builds the inputs of a recording test and collects what comes out. MakePing fills a data header
 * and samples and hands them to MakeMessage, which puts the message header in front; Block copies
 * the finished bytes into an allocated SonarMessage. On the way out, CaptureObserver copies
 * matching messages under a lock, WaitFor holds the test until enough have come, and OfType picks
 * out one type. Paths from TempFolder are valid only while it lives, and TestServices answers from
 * public fields that a test sets directly.
 */
#pragma once
// Shared fixtures of the recording tests: temporary folders, synthetic sonar
// messages, a data hub observer that keeps what reaches it, and neutral
// neighbour services with switches.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/MessageObserver.h"
#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "recording/StorageDataServices.h"
#include "platform/testing/Wait.h"

namespace nerivade::test {

using Bytes = std::vector<std::uint8_t>;

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> counter{0};
    // The counter separates folders within one process; the clock value helps separate processes
    // that run with the same seed.
    path_ = std::filesystem::temp_directory_path() /
            ("recording-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
             std::to_string(counter++) + "-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // Gives the owner full rights back first, so a test that made the folder read-only does not
    // leave it behind. The error_code overloads keep a failed cleanup from throwing out of the
    // destructor.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Path() const { return path_.string(); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as empty, so an empty result does not prove that the file
// exists.
inline Bytes ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any earlier content, so an empty list truncates the file. Failures are not reported,
// and the folder must already exist.
inline void WriteFile(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A whole message: header then payload.
inline Bytes MakeMessage(std::uint16_t type, std::uint8_t subsystem, std::uint8_t channel, const Bytes& payload) {
  SonarMessageHeader h = SonarMessageHeader::Make(type, 0, subsystem, channel, static_cast<std::uint32_t>(payload.size()));
  Bytes m(SonarMessageHeader::Size + payload.size());
  h.Write(m);
  std::copy(payload.begin(), payload.end(), m.begin() + SonarMessageHeader::Size);
  return m;
}

// A ping: type 80, 16-bit samples (format 0) counting up from `first`.
inline Bytes MakePing(std::uint32_t ping, int channel, std::uint32_t samples, SonarDataHeader d = {},
                      std::int16_t first = 0) {
  // Overrides these fields of the caller's header; the interval is filled in only when it is zero,
  // with 20000 ns, which is 50000 samples a second.
  d.PingNumber = ping;
  d.ChannelNumber = channel;
  d.SetSampleCount(samples);
  if (d.SampleIntervalInNS == 0) d.SampleIntervalInNS = 20000;
  Bytes payload(SonarDataHeader::Size + 2 * samples);
  d.Write(payload);
  for (std::uint32_t i = 0; i < samples; ++i) {
    // Wraps past the 16-bit range: with first = 32767, sample 1 becomes 8000 hex, stored low byte
    // first as 00 80.
    const auto v = static_cast<std::uint16_t>(first + static_cast<std::int16_t>(i));
    payload[SonarDataHeader::Size + 2 * i] = static_cast<std::uint8_t>(v);
    payload[SonarDataHeader::Size + 2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  // The message header keeps only the low 8 bits of the channel: 300 would become 44.
  return MakeMessage(MessageTypeSonarData, 0, static_cast<std::uint8_t>(channel), payload);
}

// m must be a whole message, header included, because it is copied from its first byte. The block
// is returned as a raw pointer, so the caller takes charge of it.
inline SonarMessage* Block(const Bytes& m) {
  SonarMessage* block = SonarMessageAllocate(m.size());
  std::copy(m.begin(), m.end(), SonarMessageBytes(block).begin());
  return block;
}

// Keeps a copy of every message of the given source as it was posted (before the
// hub normalises it).
class CaptureObserver : public MessageObserver {
 public:
  explicit CaptureObserver(int source) : source_(source) {}
  void PreviewMessage(SonarMessage* message, int source, int) override {
    if (message == nullptr || source != source_) return;
    const auto bytes = SonarMessageBytes(message);
    std::lock_guard lock(lock_);
    messages_.emplace_back(bytes.begin(), bytes.end());
    changed_.notify_all();
  }
  // Waits (bounded) until `count` messages arrived; returns what arrived.
  std::vector<Bytes> WaitFor(std::size_t count) {
    // Running out of time is not an error here: the result may hold fewer messages than asked for,
    // or more, so check its size before indexing.
    std::unique_lock lock(lock_);
    changed_.wait_for(lock, platform::testing::kEventBound, [&] { return messages_.size() >= count; });
    return messages_;
  }
  std::vector<Bytes> Messages() {
    std::lock_guard lock(lock_);
    return messages_;
  }

 private:
  int source_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Bytes> messages_;
};

// Messages of a given type among captured ones.
inline std::vector<Bytes> OfType(const std::vector<Bytes>& all, std::uint16_t type) {
  std::vector<Bytes> out;
  for (const Bytes& m : all) {
    SonarMessageHeader h;
    // Messages whose header cannot be read are skipped; the others keep their order.
    if (h.Read(m) && h.messageType == type) out.push_back(m);
  }
  return out;
}

// Only playedOffsets is written under the mutex, so lock it when reading that field while other
// threads run. The other fields have no lock; set them before those threads start.
class TestServices : public StorageDataServices {
 public:
  int SystemType() const override { return systemType; }
  // An index outside 0 to 2 counts as off instead of reaching past the array.
  bool SonarOn(int index) const override { return index >= 0 && index < 3 && sonarOn[static_cast<std::size_t>(index)]; }
  std::vector<std::uint8_t> SystemConfigurationMessage(bool) const override { return configuration; }
  std::array<std::uint8_t, 64> NavigationOffsets() const override { return offsets; }
  void ApplyPlayedOffsets(std::span<const std::uint8_t, 64> o) override {
    std::lock_guard lock(mutex);
    // Empty until the first call, then the 64 bytes of the latest one.
    playedOffsets.assign(o.begin(), o.end());
  }
  Gains DisplayGains(int) const override { return gains; }
  float WaterSoundSpeed() const override { return 1500.0f; }

  int systemType = 0;
  std::array<bool, 3> sonarOn{true, false, false};
  Bytes configuration;
  std::array<std::uint8_t, 64> offsets{};
  Gains gains;
  mutable std::mutex mutex;
  Bytes playedOffsets;
};

}  // namespace nerivade::test
