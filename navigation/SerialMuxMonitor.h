#pragma once
// The serial telemetry multiplexer's terminal on a COM port ("PallantPort"):
// a low-priority worker wakes the multiplexer's menu, reads the status screen
// it prints, picks the six link-quality values out of the screen text and
// keeps a status code for the diagnostic page and the periodic checks.

#include "navigation/PassThread.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace platform::serial {
class Port;
}

namespace nerivade {

class NavigationHost;

struct PallantLinkStatus {
    float uplinkSnr = 0;
    float downlinkSnr = 0;
    float uplinkAttenuation = 0;
    float downlinkAttenuation = 0;
    std::int32_t uplinkRate = 0;
    std::int32_t downlinkRate = 0;
    bool operator==(const PallantLinkStatus&) const = default;
};

static_assert(sizeof(PallantLinkStatus) == 24);

class SerialMuxMonitor {
public:
    enum Status : int {
        StatusValid = 0,
        StatusEstablishing = 1,
        StatusNotConfigured = 2,
        StatusConfigurationProblem = 3,
        StatusNoConnection = 4,
        StatusNoStatus = 5,
        StatusNoLink = 6,
        StatusTimeout = 7,
    };
    enum class ScreenResult { Incomplete, Complete, NotAvailable };

    static constexpr int ReceiveBufferSize = 8192;
    static constexpr std::string_view Poll {"  \r\r\r\r21", 8};
    static constexpr std::string_view MenuReturn {"\r\r\r\r\rM21", 8};
    static constexpr std::string_view Reset {"M26Y1", 5};

    // Starts the worker unless `startThread` is false (tests then run the
    // worker's passes themselves with RunPass).
    explicit SerialMuxMonitor(NavigationHost& host, bool startThread = true);
    ~SerialMuxMonitor();  // stops and joins the worker, which closes the port
    SerialMuxMonitor(const SerialMuxMonitor&) = delete;
    SerialMuxMonitor& operator=(const SerialMuxMonitor&) = delete;

    // Copies the link values and returns the status; 2 for a null record.
    int GetStatus(PallantLinkStatus* status) const;
    std::int32_t ReadCount() const { return activity_.load(); }
    void RequestReset() { reset_.store(true); }
    void RequestReopen() { reopen_.store(true); }

    // Reads the values out of one received screen text. Values found stay
    // stored in `values` even when the result is incomplete.
    static ScreenResult ParseScreen(std::string_view text, PallantLinkStatus& values);

    // One pass of the worker; its sleeps are skipped when no thread runs.
    void RunPass();

private:
    void Open();
    void Pause(int milliseconds);
    bool Write(std::string_view bytes);
    void StoreValues(const PallantLinkStatus& values);
    // The values with the state they stand for, in one step for GetStatus.
    void StoreValues(const PallantLinkStatus& values, int status);

    NavigationHost& host_;
    std::unique_ptr<platform::serial::Port> line_;
    std::vector<char> buffer_;
    int pollState_ = 0;
    bool settled_ = false;
    bool begun_ = false;
    std::uint32_t startTick_ = 0;
    std::uint32_t lastStatusTick_ = 0;

    mutable std::mutex valuesMutex_;
    PallantLinkStatus values_;
    std::atomic<int> status_ {StatusConfigurationProblem};
    std::atomic<std::int32_t> activity_ {0};
    std::atomic<bool> reset_ {false};
    std::atomic<bool> reopen_ {false};
    // Declared last, so destroyed first: its thread ends before what it uses.
    PassThread thread_;
};

}  // namespace nerivade
