#pragma once
// The cable counter on a COM port: each line it sends is read in one of eight
// formats and posted to the data hub as a cable counter message (type 2100),
// from which the navigation merge takes the cable out and cable speed.

#include "navigation/PassThread.h"
#include "navigation/SerialLineRing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace platform::serial {
class Port;
}

namespace nerivade {

class NavigationHost;
struct SonarMessage;

// The values one line gave; fields the format does not set stay zero.
struct CableCounterReading {
    float cableOut = 0;
    float cableSpeed = 0;
    float auxiliary = 0;
    bool cableOutValid = false;
    bool cableSpeedValid = false;
    bool auxiliaryValid = false;
    bool operator==(const CableCounterReading&) const = default;
};

class CableCounterInput {
public:
    enum Status : int {
        StatusPosted = 0,
        StatusNotConfigured = 1,
        StatusCannotOpen = 2,
        StatusNoData = 3,
        StatusNotUnderstood = 4,
        StatusDataStopped = 6,
    };

    static constexpr int ReadBufferSize = 2048;
    static constexpr int LineBufferSize = 256;
    static constexpr std::size_t MessagePayloadSize = 32;

    // Starts the reader thread unless `startThread` is false (tests then run
    // the reader's passes themselves with RunPass).
    explicit CableCounterInput(NavigationHost& host, bool startThread = true);
    ~CableCounterInput();  // stops and joins the thread
    CableCounterInput(const CableCounterInput&) = delete;
    CableCounterInput& operator=(const CableCounterInput&) = delete;

    // The event counter; the thread already runs.
    std::int32_t Start() const { return events_.load(); }
    void Stop();
    void RequestReopen();
    // The installation settings were loaded: a reader without a configured
    // port looks at them again.
    void SettingsChanged();
    // The status code; 1 when `time` is not given, else *time = 0.
    int GetStatus(std::int32_t* time) const;
    std::int32_t EventCount() const { return events_.load(); }

    // The reading of one line in a format, or nothing when the format does
    // not understand it (format 2 understands every line and sets nothing).
    static std::optional<CableCounterReading> ParseLine(std::string_view line, int format);
    // The type-2100 message for a reading.
    static SonarMessage* BuildMessage(const CableCounterReading& reading, int port, std::uint8_t sequence);

    // One pass of the reader (what the thread repeats); its waits are skipped
    // when the thread is not running.
    void RunPass();

private:
    enum class State { NoData, Idle, Good, Bad, Stale };

    void Open();
    void Close();
    void Pause(int milliseconds);
    // Parses and posts one line; true when it was understood.
    bool HandleLine(std::string_view line);

    NavigationHost& host_;
    std::unique_ptr<platform::serial::Port> line_;
    int port_ = 0;
    int parser_ = 0;
    State state_ = State::NoData;
    bool begun_ = false;
    bool seenGood_ = false;
    std::uint32_t startTick_ = 0;
    std::uint32_t goodTick_ = 0;
    std::array<char, ReadBufferSize> readBuffer_ {};
    SerialLineRing ring_;
    std::array<char, LineBufferSize> lineBuffer_ {};

    std::atomic<int> status_ {StatusCannotOpen};
    std::atomic<std::int32_t> events_ {0};
    std::atomic<bool> reopen_ {false};
    // Declared last, so destroyed first: its thread ends before what it uses.
    PassThread thread_;
};

}  // namespace nerivade
