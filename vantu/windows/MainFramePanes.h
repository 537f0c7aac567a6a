#pragma once
// The rules of the main frame's status panes and status lines: the text,
// colour kind and message-log line of the navigation, link, recording and
// altitude panes for each state; the colours of each kind as the blink
// counter stands; and how the status text is laid over the status lines.
// Pure: the frame gathers the states, keeps what it showed last and writes
// the results to its bars.

#include "platform/draw/Colour.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantu {

// Colour kinds of a pane.
enum PaneKind : int {
    PaneNormal = 0,    // button face, black text
    PaneAlarm = 1,     // red, the text blinking white and black
    PaneAttention = 2, // red, white text
    PanePlain = 3,     // as normal
};

struct PaneState {
    std::string text;
    int kind = PaneNormal;
    // The message-log line of a change ("" for panes that log nothing).
    std::string logLine;
    // What decides whether the pane is rewritten.
    long long key = 0;
    bool operator==(const PaneState&) const = default;
};

// navigationStatus: 2 a position, 1 records without a position, else none.
PaneState NavigationPane(bool playback, int navigationStatus);
// connectionCounter: the command link's counter, odd while connected.
PaneState LinkPane(bool playback, int connectionCounter);
// state: RecordFileStatus::State; fileNumber shown while recording. A file
// that could not be opened shows as an error: "File:ERROR" in playback,
// else "Record:ERROR" (a record folder that cannot be written).
PaneState RecordingPane(int state, int fileNumber, bool playback = false);
// source: -1 the altitude of the status record, 0..9 the start of that
// display (altitudeM holds the one chosen), anything else "Alerts".
PaneState AltitudePane(int source, double altitudeM, bool alertActive);

struct PaneColours {
    platform::draw::COLORREF background = 0;
    platform::draw::COLORREF text = 0;
};
inline constexpr platform::draw::COLORREF PaneRed = platform::draw::RGB(200, 0, 0);
// The colours of a kind while the blink counter stands at `tick`.
PaneColours PaneColoursOf(int kind, unsigned tick);
// Kinds 1 and 2 are repainted on every tick (kind 1 blinks).
inline bool PaneRepaintedEveryTick(int kind) { return kind == PaneAlarm || kind == PaneAttention; }

// The status text over the visible lines of these widths: each line takes as
// many whole "| "-ended segments as fit its width by `measure`; when text
// remains after the last line, that line ends with "...". One text per width.
std::vector<std::string> FitStatusText(std::string_view text, const std::vector<int>& lineWidths,
                                       const std::function<int(std::string_view)>& measure);

} // namespace vantu
