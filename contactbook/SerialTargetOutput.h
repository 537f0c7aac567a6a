#pragma once
// The serial target output: one COM port driven both ways by a worker
// thread of its own. Outward it sends the target sentences that a save
// builds; inward it listens for "$..TID" (the next target number and the
// export name) and "$..PEE" (the three export values every new target
// carries).
//
// The user-interface thread hands finished sentences to the worker through a
// locked queue of 256 entries; the worker is the only user of the port. What
// TID and PEE set is kept under a lock and taken over by the user-interface
// thread (ApplyInputs) on its timer, so a target never carries a half-written
// name or a mix of old and new values. A sentence whose checksum is present
// must match it. A port that fails while open is closed, its status set, and
// opened again as soon as it can be.
//
// Settings, section "OUTPUTSERIAL" of the application profile: port (0 …
// 255, 0 none), baud, parity (0 e, 1 o, 2 n, 3 m, 4 s), dataBits, interval
// (the milliseconds the worker waits for a sentence in each pass).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace contactbook {

struct ContactbookSettings;
class SerialOutputController;

// What the inward sentences set, waiting for the user-interface thread.
struct SerialInputs {
    bool haveTarget = false;
    int nextTarget = 0;
    std::string exportName;
    bool haveValues = false;
    std::array<float, 3> exportValues{};
};

class NmeaOutputSettings {
public:
    enum Status : std::uint32_t { StatusNone = 0, StatusOpenFailed = 1, StatusLineLost = 2, StatusNoThread = 3 };
    enum Flags : std::uint32_t { FlagStarted = 1, FlagLoaded = 2 };
    static constexpr std::size_t ExportNameLimit = 22;

    static NmeaOutputSettings& Instance();

    // Loads the settings on the first call; replaces the running controller.
    void Start();
    void Stop();
    void LoadSettings();
    void SaveSettings() const;

    void AddReceived(int n);
    void AddSent(int n);
    void AddError();
    void SetStatus(std::uint32_t status);

    // The values TID and PEE set (worker thread).
    void SetTargetId(int number, const std::string& name);
    void SetExportValues(const std::array<float, 3>& values);
    // Takes over what arrived since the last call into the settings (the
    // user-interface thread); true when anything changed.
    bool ApplyInputs(ContactbookSettings& settings);

    // 0 queued (the output thread sends and frees it), -1 refused.
    int Post(std::string sentence);

    // Settings (read once, at the first start).
    int active = 0;
    int baud = 4800;
    int parity = 2;
    int dataBits = 8;
    int interval = 100;
    int port = -1;

    std::atomic<std::uint32_t> status{0};
    std::atomic<int> bytesReceived{0}, bytesSent{0}, writeErrors{0}, changeCount{0};
    std::atomic<std::uint32_t> flags{0};

    bool Running() const;
    // Tests: forget the loaded settings and counters.
    void ResetForTest();

private:
    mutable std::mutex mutex_;  // the controller pointer and the inputs
    std::unique_ptr<SerialOutputController> controller_;
    SerialInputs inputs_;
};

// The mode text of the port: "%i,%c,%i,%i" of baud, parity letter, data bits
// and one stop bit.
std::string SerialOutputMode(int baud, int parity, int dataBits);

// One inward line: TID and PEE change the inputs, everything else is
// ignored. True when the line was taken.
bool DispatchSerialSentence(std::string_view line, NmeaOutputSettings& settings);

// Hands a finished sentence to the running output: 0 queued, -1 refused
// (empty, no output running, or the queue is full: a write error).
int SerialOutputPost(std::string sentence);

class SerialOutputController {
public:
    static constexpr std::uint32_t QueueSize = 256;

    explicit SerialOutputController(NmeaOutputSettings& settings);
    virtual ~SerialOutputController();
    SerialOutputController(const SerialOutputController&) = delete;
    SerialOutputController& operator=(const SerialOutputController&) = delete;

    bool Started() const { return started_; }
    int Post(std::string sentence);

private:
    struct Worker;
    NmeaOutputSettings& settings_;
    std::unique_ptr<Worker> worker_;
    bool started_ = false;
};

} // namespace contactbook
