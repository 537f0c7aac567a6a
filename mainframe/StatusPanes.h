#pragma once
// The rules of the coloured status panes: from the live state of the system
// (sonar settings, recorder, navigation, link, statistics, alerts) to the
// texts and colour styles the panes show. Pure: the frame gathers the inputs,
// keeps the remembered pane states and writes the results to its bar.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nerivade {

enum class PaneStyle { Normal, Alarm, Warning, Good };

// One pane to write; a pane whose state value has no text keeps its text
// (hasText false) but the bar is still redrawn.
struct PaneWrite {
    int pane = 0;
    bool hasText = false;
    std::string text;
    PaneStyle style = PaneStyle::Normal;
    bool operator==(const PaneWrite&) const = default;
};

// The live state, read afresh for every update.
struct PaneInputs {
    std::array<std::int32_t, 3> sonarOn{};     // SonarOn of subsystems 0, 1, 2
    std::array<float, 3> power{};              // channel 0's PulsePower
    std::array<std::int32_t, 3> agc{};         // channel 0's AGC
    std::array<std::int32_t, 3> pulseMode{};
    std::int32_t playbackState = 0;            // 1 while a recording is played back
    std::int32_t recordState = 4;              // 0 recording, 3 failed, 4 stopped
    std::int32_t alertFlags = 0;
    // Alert settings used here.
    float altitudeWarningLevel = 0;
    std::int32_t altitudeWarningEnable = 0, altitudeWarningAudibleEnable = 0;
    std::int32_t pitchWarningEnable = 0, rollWarningEnable = 0, depthWarningEnable = 0;
    std::int32_t navigationStatus = 0;         // 2 fix, 1 other navigation, 3 no port, 0 silent
    std::int32_t linkWord = 0;                 // first word of the command link; bit 0: connected
    std::int32_t altitudeMm = -1;              // newest ping; -1 before the first
    std::int32_t positionValid = 0;
    std::array<std::int32_t, 6> signal{};      // statistics entries 0..5 (newest signal values)
};

// What one update does besides writing panes.
struct PaneUpdate {
    std::vector<PaneWrite> writes;
    bool externalAlarm = false;
    bool openAltitude = false, openPitchRoll = false, openDepth = false;
    int netIndicator = -1;                      // -1 unchanged, else the sonar link indicator
};

// The remembered state per pane; -1000 forces a rewrite.
using PaneStates = std::array<std::int32_t, 16>;
inline constexpr std::int32_t kPaneStateUnknown = -1000;

// Single rules, as the panes apply them to a state value.
PaneWrite SonarPaneText(std::int32_t s);
PaneWrite RecordPaneText(std::int32_t r, bool diskAlert);
PaneWrite GpsPaneText(std::int32_t g);
PaneWrite InterfaceGpsPaneText(std::int32_t g);
PaneWrite NetPaneText(std::int32_t word, bool interfaceLayout);
PaneWrite PowerPaneText(std::int32_t p);
PaneWrite AgcPaneText(std::int32_t a);
PaneWrite PlaybackPaneText(std::int32_t s);
// The power value of the side-scan types: the power of the only subsystem
// that is on, else the lower one; 200 below when neither is on.
std::int32_t SideScanPowerValue(float p1, float p2, int on1, int on2);
// The signal pane of a type ("" text: the type has none).
PaneWrite ReceivePaneText(int systemType, const PaneInputs& in);

// The three routines of the status cycle. states is updated.
PaneUpdate UpdateStatusPanes(int systemType, const PaneInputs& in, PaneStates& states);
PaneUpdate UpdateInterfacePanes(const PaneInputs& in, PaneStates& states);
PaneUpdate UpdatePlaybackPanes(const PaneInputs& in, PaneStates& states);

}  // namespace nerivade
