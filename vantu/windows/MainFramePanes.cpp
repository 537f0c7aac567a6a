/*
 * Translates state numbers into pane records, chooses colours for the blink and packs the status
 * text into lines. Nothing is kept between calls. Each pane's key is built from the values that
 * decide its appearance, so a caller can compare records to see whether a pane needs rewriting.
 */
#include "vantu/windows/MainFramePanes.h"

#include "platform/draw/SystemColours.h"
#include "vantu/StorageSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vantu {

// Playback is tested first and hides the live status. Its key of -1 differs from the live keys 0
// to 2, so entering or leaving playback counts as a change.
PaneState NavigationPane(bool playback, int status)
{
    if (playback)
        return {"NAV:PB", PaneNormal, "NAV : Ignored in Playback", -1};
    if (status == 2)
        return {"GPS:ON", PaneNormal, "NAV : On", 2};
    if (status == 1)
        return {"GPS:NoLL", PaneAlarm, "NAV : No lat long", 1};
    return {"GPS:OFF", PaneAlarm, "NAV : No data (Off)", 0};
}

PaneState LinkPane(bool playback, int counter)
{
    if (playback)
        return {"NET:PB", PaneNormal, "SONAR : Ignored in Playback", -1};
    // Only the lowest bit counts: 6 is off and 7 is on. Going from 7 to 9 gives the same record,
    // so a quick reconnect shows no change.
    if ((counter & 1) == 0)
        return {"NET:OFF", PaneAlarm, "SONAR : Not Connected", 0};
    return {"NET:ON", PaneNormal, "SONAR : Connected", 1};
}

PaneState RecordingPane(int state, int fileNumber, bool playback)
{
    // The file number counts only while recording.
    const long long key = static_cast<long long>(state) << 32;
    // The state fills the key's upper half and the file number the lower. The unsigned cast keeps
    // a negative number's sign from spilling into the state.
    switch (state) {
    case RecordFileStatus::Recording: {
        char text[24];
        std::snprintf(text, sizeof text, "R:%03d", fileNumber);
        return {text, PaneNormal, {}, key | static_cast<std::uint32_t>(fileNumber)};
    }
    case RecordFileStatus::PlayingBack:
        return {"Playback", PaneAttention, {}, key};
    case RecordFileStatus::IdlePlayback:
        return {"File:IDLE", PaneNormal, {}, key};
    case RecordFileStatus::PlaybackEnded:
        return {"EOF", PaneNormal, {}, key};
    case RecordFileStatus::Failed:
        // The low bit records which of the two texts is shown.
        return {playback ? "File:ERROR" : "Record:ERROR", PaneAlarm, {}, key | (playback ? 1 : 0)};
    default:
        return {"Record:OFF", PaneAlarm, {}, key};
    }
}

PaneState AltitudePane(int source, double altitudeM, bool alert)
{
    const int kind = alert ? PaneAlarm : PaneNormal;
    if (source < -1 || source > 9 || !std::isfinite(altitudeM))
        return {"Alerts", kind, {}, alert ? 1 : 0};
    char text[48];
    // One decimal is shown below 10 and none from there on, so 9.5 stays 9.5 while 12.34 shows as
    // 12.
    std::snprintf(text, sizeof text, altitudeM < 10 ? "Alt %3.1f" : "Alt %3.0f", altitudeM);
    // Tenths and the alert state decide a redraw; a value too large for the
    // key still shows.
    const double tenths = std::clamp(std::round(altitudeM * 10), -1e15, 1e15);
    // With 12.34 the tenths are 123, giving key 246, or 247 during an alert. The clamp keeps the
    // cast and the doubling within a long long.
    return {text, kind, {}, static_cast<long long>(tenths) * 2 + (alert ? 1 : 0)};
}

PaneColours PaneColoursOf(int kind, unsigned tick)
{
    using platform::draw::RGB;
    switch (kind) {
    case PaneAlarm:
        // Bit 1 of the tick changes every second tick: 0 and 1 give black, 2 and 3 white.
        return {PaneRed, (tick & 2u) ? RGB(255, 255, 255) : RGB(0, 0, 0)};
    case PaneAttention:
        return {PaneRed, RGB(255, 255, 255)};
    default:
        return {platform::draw::GetSysColor(platform::draw::COLOR_BTNFACE), RGB(0, 0, 0)};
    }
}

std::vector<std::string> FitStatusText(std::string_view text, const std::vector<int>& widths,
                                       const std::function<int(std::string_view)>& measure)
{
    // Segments end with "| " (the last may not).
    std::vector<std::string_view> segments;
    // "A| B| C" becomes "A| ", "B| " and "C". The pieces are views into text, so nothing is copied
    // yet.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t bar = text.find("| ", start);
        const std::size_t end = bar == std::string_view::npos ? text.size() : bar + 2;
        segments.push_back(text.substr(start, end - start));
        start = end;
    }
    std::vector<std::string> lines;
    std::size_t next = 0;
    for (std::size_t line = 0; line < widths.size(); ++line) {
        std::string shown;
        while (next < segments.size()) {
            std::string candidate = shown;
            candidate += segments[next];
            // Segments are never split or reordered; one that does not fit is tried again on the
            // next line.
            if (measure(candidate) > widths[line])
                break;
            shown = std::move(candidate);
            ++next;
        }
        if (line + 1 == widths.size() && next < segments.size())
            shown += "...";
        lines.push_back(std::move(shown));
    }
    return lines;
}

} // namespace vantu
