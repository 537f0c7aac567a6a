#pragma once
// Kilometre-post values from a serial port: a reader thread takes plain text
// lines, turns each readable value into a type-2101 message stamped with the
// program's clock and posts it to the data hub, and keeps a status code that
// tells the operator whether the port is open and values are arriving.
//
// The thread starts explicitly (Start, after the settings are loaded), never
// from a global constructor.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform::serial {
class Port;
}

namespace nerivade {

class TopsideHost;

class KPInput {
public:
    enum Status : std::int32_t {
        ValuesArriving = 0,
        NoPort = 1,
        Opening = 2,
        OpenNoData = 3,
        NoValues = 4,
        DataStopped = 6,
    };
    static constexpr std::size_t MaxLine = 128;
    static constexpr int MessageBytes = 36;

    KPInput() = default;
    ~KPInput();
    KPInput(const KPInput&) = delete;
    KPInput& operator=(const KPInput&) = delete;

    static KPInput& Instance();
    void SetHost(TopsideHost* host) { host_ = host; }
    // Protocol version of the messages (13; the sub-bottom program uses 11).
    void SetProtocolVersion(std::uint8_t version) { version_ = version; }

    // Starts the reader thread (once until Stop).
    void Start();
    // Sets the stop flag and joins the thread.
    void Stop();
    // The thread closes and reopens the port (after a change of port or baud).
    void RequestReopen() { reopen_ = true; }
    // The status code, with a copy of the 64-bit field cleared at every opening.
    std::int32_t GetStatus(std::uint64_t* field = nullptr) const;
    std::int32_t GetActivityCount() const { return activity_.load(); }

    // The message of one value.
    static std::vector<std::uint8_t> BuildMessage(float value, int port, std::uint8_t sequence, std::uint8_t version);
    // The value of a line ("%f"), or nothing.
    static std::optional<float> ParseLine(std::string_view line);

private:
    void Run();
    void OpenPort();
    void ClosePort();
    bool Wait(int ms) const;
    void Activity() { ++activity_; }
    void HandleLine(const std::string& line);

    TopsideHost* host_ = nullptr;
    std::uint8_t version_ = 13;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex wakeLock_;  // with wake_: a stop ends a wait at once
    mutable std::condition_variable wake_;
    std::atomic<bool> reopen_{false};
    std::unique_ptr<platform::serial::Port> port_;
    std::atomic<std::uint64_t> field_{0};
    std::atomic<std::int32_t> status_{NoPort};
    std::atomic<std::int32_t> activity_{0};

    // Reader state, on the reader thread only.
    std::string ring_;
    bool discarding_ = false; // inside a line longer than MaxLine
    int phase_ = 0;
    bool valueSeen_ = false;
    std::uint32_t startTick_ = 0;
    std::uint32_t lastValueTick_ = 0;
};

// The program's kilometre-post input.
void KpInputStartThread();
void KpInputStop();
void KpInputRequestReopen();
std::int32_t KpInputGetStatus(std::uint64_t* field);
std::int32_t KpInputGetActivityCount();

} // namespace nerivade
