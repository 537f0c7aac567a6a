#pragma once
// The main window's watch over the towfish and its link, run every 4 s:
// while the command link is down it asks for a ping of the towfish
// electronics; while it is up it judges the sonar's status reply and, on the
// sub-bottom types, the eight analog sensor channels against their limits,
// escalating a lasting alarm to a sonar shutdown. The result says which
// diagnostic page to bring up or hide and what else to do; the frame does it.
//
// A state machine on the tick count: the alarm words, their timers and the
// overflow count last seen are its state. User-interface thread only.

#include <array>
#include <cstdint>
#include <string>

#include "navigation/SerialMuxMonitor.h"

namespace nerivade {

inline constexpr int kStatusReplyBytes = 100;
inline constexpr int kAnalogTableBytes = 5856;
inline constexpr int kAnalogEntryBytes = 732;
inline constexpr int kAnalogChannels = 8;
inline constexpr std::uint32_t kShutdownDelayMs = 300000;

using StatusReplyBytes = std::array<std::uint8_t, kStatusReplyBytes>;
using AnalogTableBytes = std::array<std::uint8_t, kAnalogTableBytes>;
using AnalogRaw = std::array<std::int16_t, kAnalogChannels>;

// One entry of the analog channel table, read field by field.
struct AnalogChannel {
    bool named = false;
    std::uint8_t lowAction = 0, lowDelay = 0, highAction = 0, highDelay = 0;
    float scale = 0, offset = 0;
    float lowAlarm = 0, lowWarning = 0, highWarning = 0, highAlarm = 0, lowestValid = 0, highestValid = 0;
    static AnalogChannel Read(const AnalogTableBytes& table, int channel);
};
// The name of a channel (at most 147 characters, whatever the bytes hold),
// and the texts beside its limits: 0 low alarm, 1 low warning, 2 high
// warning, 3 high alarm (at most 127 characters each).
std::string AnalogChannelName(const AnalogTableBytes& table, int channel);
std::string AnalogLimitText(const AnalogTableBytes& table, int channel, int which);
// The eight raw counts of the 24-byte analog block.
AnalogRaw AnalogRawOf(const std::array<std::uint8_t, 24>& block);

// Little-endian fields of the status reply.
std::int32_t ReplyI32(const StatusReplyBytes& r, int at);
std::uint32_t ReplyU32(const StatusReplyBytes& r, int at);

enum class DiagnosticPageKind { None, Lask, Jorv, Dyl };

struct WatchInputs {
    bool linkUp = false;
    std::array<std::int32_t, 3> sonarOn{};
    StatusReplyBytes reply{};
    AnalogTableBytes analog{};
    AnalogRaw raw{};
    std::int32_t pallantPort = 0;
    bool generalLoaded = false;
    bool hold = false;                   // the diagnostics hold flag
    bool depthWarningOpen = false;       // the depth warning's slot holds a dialog
    bool depthWarningAcknowledged = false;
    bool muxAvailable = false;           // a multiplexer monitor exists to attach
    int muxStatus = 0;
    PallantLinkStatus mux;
    std::uint32_t now = 0;               // tick count, ms
};

struct WatchActions {
    bool ping = false;
    DiagnosticPageKind page = DiagnosticPageKind::None;
    bool show = false;                   // bring the page up (create when missing)
    bool hide = false;                   // hide it when it is shown
    bool overflowHighlight = false;
    bool setHold = false;
    bool openDepthWarning = false;
    bool closeDepthWarning = false;
    bool shutdownRequest = false;
};

class DiagnosticWatchState {
public:
    // Alarm word values.
    enum : std::int32_t { Normal = 0, Waiting = 1, Warned = 3, Error = 4, Critical = 5, Overridden = 6 };

    WatchActions Run(int systemType, const WatchInputs& in);
    // 1 when a channel needs the operator; sets shutdown when the sonar must
    // be shut down. No analog data (all raw counts 0): 0, nothing changes.
    std::uint8_t CheckAnalogAlarms(const AnalogTableBytes& table, const AnalogRaw& raw, std::uint32_t now,
                                   bool& shutdown);
    // The override of the sub-bottom page: every error or critical word
    // becomes overridden.
    void Override();

    std::array<std::int32_t, kAnalogChannels> SensorAlarmState{};
    std::array<std::uint32_t, kAnalogChannels> m_alarmStart{};
    std::array<std::uint32_t, kAnalogChannels> m_alarmElapsed{};
    std::int32_t m_lastOverflowCount = -1;
    bool muxAttached = false;

private:
    void Limit(int c, std::uint8_t action, std::uint8_t delaySeconds, std::uint32_t now, std::uint8_t& result,
               bool& shutdown);
    void Act(int c, std::uint8_t action, std::uint32_t now, std::uint8_t& result, bool& shutdown);
};

}  // namespace nerivade
