#pragma once

// What display processing uses of the program's other modules. Each module
// implements its interface and registers it at start-up; tests register
// their own. An interface that is not registered means the module is absent
// and its step is skipped.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "core/SonarDataHeader.h"

namespace nerivade {

class DisplayMessage;

// One sonar subsystem slot of the live sonar settings, as display processing
// and the configuration check read it.
struct LiveSubsystem {
    bool present = false;
    std::int32_t SubSystem = 0;       // subsystem number of the sonar
    std::int32_t ChannelOffset = 0;   // added to the channel byte: the display-channel key
    bool installed = false;
    std::uint32_t SonarOn = 0;
    float ADCDelay = 0.0f;
    float ADCDepth = 0.0f;
    std::int32_t RangeOrRate = 0;
    float PingRate = 0.0f;
    float InputSampleRate = 0.0f;     // of the input channel numbered like the slot
    std::int32_t DataType = 0;
    std::int32_t CouplingSystem = 0;
    std::int32_t couplingDecimator = 1;
    std::int32_t CouplingDelay = 0;
    std::int32_t Trigger = 0;
    float OverallPulsePower = 0.0f;
    std::array<float, 4> PulsePower{};
    std::array<float, 4> ADCGain{};
    std::string Pulse;                // pulse name
};

// The pulse table entry fields the configuration record carries.
struct PulseTableFields {
    std::uint16_t word216 = 0;
    std::uint32_t word220 = 0, word224 = 0;
    std::array<std::array<std::uint32_t, 6>, 8> table{};  // 8 x 6, stored as 6 x 8
    std::uint16_t word420 = 0;
    std::string text;
    std::uint32_t word680 = 0;
};

// Application object, worker modules, recording status and data hub.
class DisplayHost {
public:
    virtual ~DisplayHost() = default;
    virtual int SystemType() const = 0;
    virtual bool WorkersRunning() const { return true; }
    // Recording status: 1 playing, 5 no playback file open.
    virtual int PlaybackStatus() const { return 5; }
    // Storage settings: RecordMode 0 is recording; slot 3 ".xtf", 5 "L.xtf", 6 "H.xtf".
    virtual int RecordMode() const { return 1; }
    virtual bool SlotEnabled(int /*slot*/) const { return false; }
    virtual bool GetLiveSubsystem(int /*index*/, LiveSubsystem& /*out*/) const { return false; }
    virtual bool GetPulseTableEntry(const std::string& /*name*/, PulseTableFields& /*out*/) const { return false; }
    // Application flags of the system check.
    virtual bool Verified() const { return false; }
    virtual void SetVerified() {}
    virtual void ClearSystemChecked() {}
    virtual int DisplaySplitChoice() const { return 0; }
    virtual void SetDisplaySplitChoice(int /*mask*/) {}
    virtual void SetRestartRequired() {}
    // Posts a whole sonar message (16-byte header and payload) to the data
    // hub; false when refused (the caller keeps the block).
    virtual bool PostToDataHub(std::vector<std::uint8_t>& /*message*/, int /*source*/) { return false; }
    // Clock keeping's "TimeSetAllowed".
    virtual int TimeSetAllowed() const { return 0; }
    virtual void SetTimeSetAllowed(int /*v*/) {}
    // Pauses of the playback paths (display line retries, printer pacing).
    virtual void SleepMs(int ms);
    // "Processing" switch of the bathymetry parameters.
    virtual bool BathyProcessingOn() const { return false; }
    virtual float BathyMaxSwath() const { return 0.0f; }
};

inline void DisplayHost::SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Printer, image capture and export: the consumers of finished lines.
class LineOutputs {
public:
    virtual ~LineOutputs() = default;
    virtual void WriteXtfSingleLine(const SonarDataHeader& /*header*/, const std::uint8_t* /*samples*/, int /*bytes*/) {}
    virtual void WriteXtfDualLine(const SonarDataHeader& /*h0*/, const std::uint8_t* /*s0*/, int /*b0*/,
                                  const SonarDataHeader& /*h1*/, const std::uint8_t* /*s1*/, int /*b1*/) {}
    virtual void WriteXtfProcessedLine(const SonarDataHeader& /*header*/, const std::uint8_t* /*bytes*/, int /*count*/) {}
    // Print settings: false when there are none.
    virtual bool PrintSettings(int& /*type*/, int& /*replication*/) const { return false; }
    // Post a kind-1 (second empty) or kind-3 line set. On acceptance the
    // receiver takes the copies out of the pointers; on refusal (false) they
    // stay with the caller. A blocking post must not wait for ever on a
    // stopped consumer.
    virtual bool PostPrint(std::unique_ptr<DisplayMessage>& /*first*/, std::unique_ptr<DisplayMessage>& /*second*/,
                           bool /*blocking*/) { return false; }
    virtual void PrinterOff() {}
    // Capture channels: 0 sub-bottom, 1 low frequency, 2 high frequency.
    virtual int CaptureReplication(int /*captureChannel*/) const { return 1; }
    virtual bool PostCapture(int /*captureChannel*/, std::unique_ptr<DisplayMessage>& /*first*/,
                             std::unique_ptr<DisplayMessage>& /*second*/) { return false; }
    virtual void CaptureOff(int /*captureChannel*/) {}
    // Coverage record (a 116-byte type-1341 message) to the coverage mapper link.
    virtual void PostCoverageRecord(std::vector<std::uint8_t> /*record*/) {}
};

// Navigation settings used for the towfish position of coverage records.
struct NavigationOffsets {
    float headingOffset = 0.0f;   // degrees
    float alongOffset = 0.0f;     // m
    float acrossOffset = 0.0f;    // m
    float fixedLatitudeOffset = 0.0f;   // degrees
    float fixedLongitudeOffset = 0.0f;  // degrees
};

class NavigationSettingsSource {
public:
    virtual ~NavigationSettingsSource() = default;
    virtual NavigationOffsets GetOffsets() const = 0;
};

// The bathymetry module's processing block and binning engine.
struct BathyProcessingLimits {
    float rangeLimit = 0.0f;     // horizontal range limit (m)
    float minRange = 0.0f;       // MinProcessingRange (m)
    float depthLimit = 0.0f;     // MaxAltitude (m)
    float angleDegrees = 0.0f;   // angle whose cosine times the range limit gives the height
};

class BathyBinningEngine {
public:
    virtual ~BathyBinningEngine() = default;
    virtual BathyProcessingLimits Limits() const = 0;
    // The results and outputs are whole messages (16-byte header, payload);
    // each output's header is a copy of its input's with the payload size
    // 80 + 8 x numberOfBins. Fills the two output payloads; 0 on success.
    // Binning method 1: bins of equal across-track distance, with the sound
    // speed (m/s) and the installation angle (degrees).
    virtual int BinByDistance(std::span<const std::uint8_t> portResult, std::span<const std::uint8_t> stbdResult,
                              std::span<std::uint8_t> portOut, std::span<std::uint8_t> stbdOut,
                              float soundSpeed, float angleOffset) = 0;
    // Binning method 2: bins of equal angle.
    virtual int BinByAngle(std::span<const std::uint8_t> portResult, std::span<const std::uint8_t> stbdResult,
                           std::span<std::uint8_t> portOut, std::span<std::uint8_t> stbdOut) = 0;
};

// The operator's answers to the system-type check.
class SystemCheckPrompter {
public:
    enum class Choice { Switch, Continue };
    virtual ~SystemCheckPrompter() = default;
    // Dialog 388 (a compatible type found), 389 (several may fit) or 421
    // (the swap dialog); 389 has no switch button.
    virtual Choice AskVerification(int dialogId) = 0;
    // A message box with the stop icon and no owner.
    virtual void Report(const std::string& text, const std::string& title) = 0;
};

// Everything display processing reaches outside its folder, by pointer.
struct DisplayServices {
    DisplayHost* host = nullptr;
    LineOutputs* outputs = nullptr;
    NavigationSettingsSource* navigation = nullptr;
    BathyBinningEngine* binning = nullptr;
    SystemCheckPrompter* prompter = nullptr;
};

} // namespace nerivade
