/*
 * Turns the live state into pane writes. Each update routine reduces its inputs to one number per
 * pane, compares it with the remembered number, and on a difference stores it and asks a text rule
 * for the wording and style. Playback is folded into these numbers as a special value or an
 * offset, so starting or stopping it also triggers a rewrite. The signal pane has no remembered
 * number and is written on every update of the types that have it; the record pane is also
 * rewritten while the disk alert stands.
 */
#include "mainframe/StatusPanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nerivade {

namespace {

constexpr int kAlertRoll = 0x01, kAlertPitch = 0x02, kAlertAltitude = 0x04, kAlertDepth = 0x10, kAlertDisk = 0x20;

// These types take their state from subsystem 0; the others use subsystems 1 and 2.
bool SubBottomType(int t) { return t == 5 || t == 17 || t == 19 || t == 48 || t == 49; }
bool NoPowerPane(int t)
{
    for (int x : {2, 3, 7, 8, 9, 11, 21, 23, 24, 25, 29, 31, 35, 36})
        if (t == x)
            return true;
    return false;
}

// Pane 0 is only a placeholder: the text rules don't know their pane, and Write fills it in.
PaneWrite Text(std::string text, PaneStyle style) { return {0, true, std::move(text), style}; }
PaneWrite Keep() { return {}; }

// A power in percent as a whole number; a value that is no number counts as
// below zero (shown as an error when the sonar is off, off when it is on).
std::int32_t Truncate(float v)
{
    if (std::isnan(v))
        return -1;
    // Rounds toward zero, so 0.9 percent becomes 0 and shows as off. The clamp comes before the
    // conversion because a float outside the integer range must not be cast.
    const double t = std::trunc(static_cast<double>(v));
    return static_cast<std::int32_t>(std::clamp(t, -1.0e6, 1.0e6));
}

void Write(PaneUpdate& out, int pane, PaneWrite w)
{
    w.pane = pane;
    out.writes.push_back(std::move(w));
}

// hi and lo of a set of statistics entries against the level limits.
PaneWrite JudgeSignal(std::int32_t hi, std::int32_t lo, std::int32_t maxLimit, bool judged)
{
    // When the level is not to be judged, every verdict except GOOD becomes a neutral NA.
    const auto or_na = [&](const char* text, PaneStyle style) {
        return judged ? Text(text, style) : Text("Signal: NA", PaneStyle::Normal);
    };
    // The high limits are tested before the low ones, so a set with hi 31000 and lo 10 shows HIGH,
    // not NONE. The limits themselves still pass: hi 30000 with lo 2000 is GOOD.
    if (hi > maxLimit)
        return or_na("Signal: MAX", PaneStyle::Alarm);
    if (hi > 30000)
        return or_na("Signal: HIGH", PaneStyle::Warning);
    if (lo < 20)
        return or_na("Signal: NONE", PaneStyle::Alarm);
    if (lo < 2000)
        return or_na("Signal: LOW", PaneStyle::Warning);
    return Text("Signal: GOOD", PaneStyle::Normal);
}

}  // namespace

PaneWrite SonarPaneText(std::int32_t s)
{
    // The value is a sum of on flags, so 2 means that both side-scan subsystems are on.
    switch (s) {
    case -2:
        return Text("Playback", PaneStyle::Warning);
    case 0:
        return Text("Sonar: OFF", PaneStyle::Alarm);
    case 1:
    case 2:
        return Text("Sonar: ON", PaneStyle::Normal);
    default:
        return Keep();
    }
}

PaneWrite RecordPaneText(std::int32_t r, bool diskAlert)
{
    // Values near -200 are recorder states with the playback offset: -200 is 0 (recording), -196
    // is 4 (stopped), -197 is 3 (failed). A stopped recorder is an alarm only without the offset.
    switch (r) {
    case 0:
    case -200:
        return Text("Record: ON ", diskAlert ? PaneStyle::Warning : PaneStyle::Normal);
    case 4:
        return Text("Record: OFF", PaneStyle::Alarm);
    case -196:
        return Text("Record: OFF", PaneStyle::Normal);
    default:  // 3, -197 and anything unknown
        return Text("Record: ERROR", PaneStyle::Alarm);
    }
}

PaneWrite GpsPaneText(std::int32_t g)
{
    // During playback 20 is subtracted: -20, -19 and -18 stand for 0, 1 and 2. State 3 has no case
    // of its own and falls to the default with or without the offset.
    switch (g) {
    case -20:
        return Text("GPS: OFF", PaneStyle::Normal);
    case 1:
    case -19:
        return Text("GPS: ERR", PaneStyle::Alarm);
    case 2:
    case -18:
        return Text("GPS: ON", PaneStyle::Normal);
    default:
        return Text("GPS: OFF", PaneStyle::Alarm);
    }
}

PaneWrite InterfaceGpsPaneText(std::int32_t g)
{
    if (g == 1)
        return Text("GPS: ERR", PaneStyle::Alarm);
    if (g == 2)
        return Text("GPS: ON", PaneStyle::Normal);
    return Text("GPS: OFF", PaneStyle::Alarm);
}

PaneWrite NetPaneText(std::int32_t word, bool interfaceLayout)
{
    if (word & 1)
        return Text("NET: ON ", interfaceLayout ? PaneStyle::Good : PaneStyle::Normal);
    return Text("NET: OFF ", PaneStyle::Alarm);
}

PaneWrite PowerPaneText(std::int32_t p)
{
    if (p >= 100)
        return Text("Power: FULL", PaneStyle::Normal);
    if (p >= 1)
        return Text("Power: LOW", PaneStyle::Alarm);
    if (p == 0)
        return Text("Power: OFF", PaneStyle::Alarm);
    // With the sonar off the value is 200 lower, so 0 to 100 percent lands in -200 to -100 and
    // shows a normal OFF. A negative power then falls below -200 and shows ERROR: -1 becomes -201.
    if (p >= -200)
        return Text("Power: OFF", PaneStyle::Normal);
    return Text("Power: ERROR", PaneStyle::Alarm);
}

PaneWrite AgcPaneText(std::int32_t a)
{
    // -200 and -199 are 0 and 1 with the playback offset; off is an alarm only without it.
    switch (a) {
    case -200:
        return Text("AGC: OFF", PaneStyle::Normal);
    case 1:
    case -199:
        return Text("AGC: ON", PaneStyle::Normal);
    case 0:
        return Text("AGC: OFF", PaneStyle::Alarm);
    default:
        return Keep();
    }
}

PaneWrite PlaybackPaneText(std::int32_t s)
{
    if (s == -2)
        return Text("Playback: ON", PaneStyle::Normal);
    if (s == 0)
        return Text("Playback: OFF", PaneStyle::Warning);
    return Keep();
}

std::int32_t SideScanPowerValue(float p1, float p2, int on1, int on2)
{
    float p;
    // With p1 40 and p2 90 the result is 90 if only subsystem 2 is on, and 40 if only subsystem 1
    // or both are on. With neither on it is 40 - 200 = -160.
    if (p2 > p1)
        p = (on2 && !on1) ? p2 : p1;
    else
        p = (on1 && !on2) ? p1 : p2;
    std::int32_t v = Truncate(p);
    if (!on1 && !on2)
        v -= 200;
    return v;
}

PaneWrite ReceivePaneText(int t, const PaneInputs& in)
{
    const auto& e = in.signal;
    if (SubBottomType(t)) {
        if (!in.sonarOn[0])
            return Text("Signal: NONE", PaneStyle::Normal);
        return JudgeSignal(e[0], e[0], 32765, true);
    }
    // Subsystem 2 is looked at only when subsystem 1 is off. Entries 2 and 3 go with subsystem 1,
    // entries 4 and 5 with subsystem 2.
    if (t == 1 || t == 6 || t == 10) {
        if (in.sonarOn[1])
            return JudgeSignal(std::max(e[2], e[3]), std::min(e[2], e[3]), 32765, true);
        if (in.sonarOn[2])
            return JudgeSignal(std::max(e[4], e[5]), std::min(e[4], e[5]), 32765, true);
        return Text("Signal: NONE", PaneStyle::Normal);
    }
    if (t == 13 || t == 22) {
        const bool on1 = in.sonarOn[1] != 0, on2 = in.sonarOn[2] != 0;
        if (!on1 && !on2)
            return Text("Signal: NONE", PaneStyle::Normal);
        // One subsystem in pulse mode 1 is enough for the level to be judged.
        const bool judged = in.pulseMode[1] == 1 || in.pulseMode[2] == 1;
        std::int32_t hi, lo;
        if (on1 && on2) {
            // The constants bound the result: hi is never below 0 and lo never above 32770.
            hi = std::max({0, e[2], e[3], e[4], e[5]});
            lo = std::min({32770, e[2], e[3], e[4], e[5]});
        } else if (on1) {
            hi = std::max(e[2], e[3]);
            lo = std::min(e[2], e[3]);
        } else {
            hi = std::max(e[4], e[5]);
            lo = std::min(e[4], e[5]);
        }
        // The limit is one lower than for the other types: 32765 already shows MAX here.
        return JudgeSignal(hi, lo, 32764, judged);
    }
    return Keep();
}

PaneUpdate UpdateStatusPanes(int t, const PaneInputs& in, PaneStates& states)
{
    PaneUpdate out;
    // Alert readouts. Before the first ping the altitude is -1 (none): only
    // a valid altitude can be too low.
    int bits = in.alertFlags;
    // Millimetres to metres: 4500 becomes 4.5, which is too low for a warning level of 5.
    const float altitude = static_cast<float>(in.altitudeMm) / 1000.0f;
    if (in.altitudeMm > 0 && in.altitudeWarningEnable != 0 && in.altitudeWarningLevel > altitude) {
        bits |= kAlertAltitude;
        // The audible setting governs only the external alarm; the altitude readout opens either
        // way.
        out.externalAlarm = in.altitudeWarningAudibleEnable != 0;
        out.openAltitude = true;
    }
    out.openPitchRoll = ((bits & kAlertPitch) && in.pitchWarningEnable) || ((bits & kAlertRoll) && in.rollWarningEnable);
    out.openDepth = (bits & kAlertDepth) && in.depthWarningEnable;

    const bool subBottom = SubBottomType(t);
    const std::int32_t on = subBottom ? in.sonarOn[0] : in.sonarOn[1] + in.sonarOn[2];
    const bool sonarActive = on > 0;

    std::int32_t s = on;
    // Playback counts only while none of the type's subsystems is on, so a running sonar takes
    // precedence.
    const bool playback = s == 0 && in.playbackState == 1;
    if (playback)
        s = -2;
    // Slots of states are not pane numbers: slot 0 belongs to pane 1, slot 2 to pane 3 and slot 1
    // to pane 2.
    if (s != states[0]) {
        states[0] = s;
        Write(out, 1, SonarPaneText(s));
    }

    const bool diskAlert = (bits & kAlertDisk) != 0;
    const std::int32_t r = in.recordState - (playback ? 200 : 0);
    if (r != states[2] || diskAlert) {
        states[2] = r;
        Write(out, 3, RecordPaneText(r, diskAlert));
    }

    std::int32_t g = in.navigationStatus;
    // In playback the navigation status is only shifted. With a live sonar a valid position
    // overrides it and shows ON even if the status says otherwise.
    if (playback)
        g -= 20;
    else if (sonarActive && in.positionValid == 1)
        g = 2;
    if (g != states[1]) {
        states[1] = g;
        Write(out, 2, GpsPaneText(g));
    }

    // The whole word is compared though only bit 0 is shown, so a change in another bit rewrites
    // the same text.
    if (in.linkWord != states[3]) {
        states[3] = in.linkWord;
        Write(out, 4, NetPaneText(in.linkWord, false));
        out.netIndicator = (in.linkWord & 1) ? 1 : 0;
    }

    if (!NoPowerPane(t)) {
        std::int32_t p;
        if (subBottom) {
            p = Truncate(in.power[0]);
            if (in.sonarOn[0] == 0)
                p -= 200;
        } else {
            p = SideScanPowerValue(in.power[1], in.power[2], in.sonarOn[1], in.sonarOn[2]);
        }
        if (p != states[4]) {
            states[4] = p;
            Write(out, 5, PowerPaneText(p));
        }
    }

    if (t == 1 || t == 6 || t == 10 || t == 13 || t == 22) {
        std::int32_t a;
        const bool pulseModeTypes = t == 13 || t == 22;
        if (!pulseModeTypes)
            a = in.agc[1];
        else
            a = in.pulseMode[1] == 1 ? in.agc[1] : in.pulseMode[2] == 1 ? in.agc[2] : -100;
        if (playback)
            a -= 200;
        if (a != states[5]) {
            states[5] = a;
            // -100 means neither subsystem is in pulse mode 1, and -300 is the same during
            // playback. AgcPaneText has no text for either and would leave the old one standing.
            PaneWrite w = pulseModeTypes && (a == -100 || a == -300) ? Text("AGC: OFF", PaneStyle::Normal)
                                                                        : AgcPaneText(a);
            Write(out, 6, std::move(w));
        }
    }

    // Types without an AGC pane show the signal in pane 6; for the others it moves to pane 7.
    if (subBottom)
        Write(out, 6, ReceivePaneText(t, in));
    else if (t == 1 || t == 6 || t == 10 || t == 13 || t == 22)
        Write(out, 7, ReceivePaneText(t, in));
    return out;
}

PaneUpdate UpdateInterfacePanes(const PaneInputs& in, PaneStates& states)
{
    PaneUpdate out;
    // The slots keep their meaning, but the pane order differs here: the link is pane 1 and
    // navigation pane 2.
    if (in.navigationStatus != states[1]) {
        states[1] = in.navigationStatus;
        Write(out, 2, InterfaceGpsPaneText(in.navigationStatus));
    }
    if (in.linkWord != states[3]) {
        states[3] = in.linkWord;
        Write(out, 1, NetPaneText(in.linkWord, true));
        out.netIndicator = (in.linkWord & 1) ? 1 : 0;
    }
    return out;
}

PaneUpdate UpdatePlaybackPanes(const PaneInputs& in, PaneStates& states)
{
    PaneUpdate out;
    std::int32_t s = in.sonarOn[1] + in.sonarOn[2];
    const bool playback = s == 0 && in.playbackState == 1;
    if (playback)
        s = -2;
    if (s != states[0]) {
        states[0] = s;
        Write(out, 1, PlaybackPaneText(s));
    }
    // A playback station: the recorder counts as idle while nothing plays.
    const bool diskAlert = (in.alertFlags & kAlertDisk) != 0;
    // The offset is applied the other way round than in UpdateStatusPanes. A stopped recorder
    // gives 4 - 200 = -196, a normal OFF, while nothing plays, but 4, an alarm, during playback.
    const std::int32_t r = in.recordState - (playback ? 0 : 200);
    if (r != states[2] || diskAlert) {
        states[2] = r;
        Write(out, 2, RecordPaneText(r, diskAlert));
    }
    return out;
}

}  // namespace nerivade
