/*
 * Checks how sonar, recorder, navigation and link inputs become the text and style of the status
 * bar panes. An update function compares the inputs with the pane states kept from the previous
 * call, returns the panes to write, and brings those states up to date. A test therefore starts
 * from unknown states when it wants a pane written whatever came before, and reuses the states
 * when the change itself matters. What a pane number shows depends on the station type and on
 * which of the three update functions is called.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mainframe/StatusPanes.h"

namespace nerivade {
namespace {

// With every state unknown, no pane can match its last state, so the next update writes it even if
// its text is an ordinary "off".
PaneStates Fresh()
{
    PaneStates s;
    s.fill(kPaneStateUnknown);
    return s;
}

// Gives nullptr when the update left the pane alone. The pointer leads into u.writes, so it must
// not outlive the update.
const PaneWrite* Pane(const PaneUpdate& u, int pane)
{
    for (const PaneWrite& w : u.writes)
        if (w.pane == pane)
            return &w;
    return nullptr;
}

// The ASSERT leaves only this helper, not the test that called it, so a missing pane is reported
// without a null access and the remaining checks still run. Texts are compared exactly, including
// the trailing space of "NET: ON ".
void ExpectPane(const PaneUpdate& u, int pane, const std::string& text, PaneStyle style, const char* what)
{
    const PaneWrite* w = Pane(u, pane);
    ASSERT_NE(w, nullptr) << what << " pane " << pane;
    EXPECT_EQ(w->text, text) << what;
    EXPECT_EQ(w->style, style) << what << " " << text;
}

TEST(StatusPanes, PlaybackWithTheSonarOffSwitchesEveryPaneToItsPlaybackVariant)
{
    PaneInputs in;
    in.playbackState = 1;
    in.recordState = 4;
    in.navigationStatus = 2;
    // With the sonar off, these positive powers must not count: the pane is expected to read OFF,
    // not FULL.
    in.power = {50, 100, 100};
    PaneStates states = Fresh();
    const PaneUpdate u = UpdateStatusPanes(1, in, states);
    ExpectPane(u, 1, "Playback", PaneStyle::Warning, "sonar");
    ExpectPane(u, 3, "Record: OFF", PaneStyle::Normal, "stopped recorder");
    ExpectPane(u, 2, "GPS: ON", PaneStyle::Normal, "gps 2-20");
    ExpectPane(u, 5, "Power: OFF", PaneStyle::Normal, "power");
    // A second update with nothing changed rewrites only the signal pane.
    const PaneUpdate again = UpdateStatusPanes(1, in, states);
    // states now holds what the first call wrote, so unchanged panes drop out. The signal pane,
    // number 7 for this type, is written each time.
    ASSERT_EQ(again.writes.size(), 1u);
    EXPECT_EQ(again.writes[0].pane, 7);
}

TEST(StatusPanes, Rules)
{
    // One row sets up a station type and inputs, then checks a single pane; the other panes of
    // that update are not looked at.
    struct Case {
        const char* what;
        int type;
        PaneInputs in;
        int pane;
        std::string text;
        PaneStyle style;
    };
    auto on = [](int a, int b, int c) {
        PaneInputs in;
        in.sonarOn = {a, b, c};
        return in;
    };
    // Takes the inputs by value, so a row changes its own copy and the fields it does not name
    // keep their defaults.
    auto with = [](PaneInputs in, auto change) {
        change(in);
        return in;
    };
    // The power rows show that only sonars switched on are weighed: 100 and 40 give LOW with both
    // on, but FULL when the 40 belongs to the one that is off. Type 5 reads the first entry of
    // sonarOn and of power, type 4 the second and third. Pane 6 carries the signal for type 5 but
    // the AGC for types 1 and 13, whose signal is in pane 7.
    const Case cases[] = {
        {"both on, 100 and 40: the lower counts", 4, with(on(0, 1, 1), [](auto& i) { i.power = {0, 100, 40}; }), 5,
         "Power: LOW", PaneStyle::Alarm},
        {"only the first on at 100", 4, with(on(0, 1, 0), [](auto& i) { i.power = {0, 100, 40}; }), 5, "Power: FULL",
         PaneStyle::Normal},
        {"sonar off with a negative power", 4, with(on(0, 0, 0), [](auto& i) { i.power = {0, -5, -1}; }), 5,
         "Power: ERROR", PaneStyle::Alarm},
        {"a power that is no number", 5, with(on(1, 0, 0), [](auto& i) { i.power = {NAN, 0, 0}; }), 5, "Power: OFF",
         PaneStyle::Normal},
        {"25000 and 31000", 1, with(on(0, 1, 0), [](auto& i) { i.signal = {0, 0, 25000, 31000, 0, 0}; }), 7,
         "Signal: HIGH", PaneStyle::Warning},
        {"15 and 500", 1, with(on(0, 1, 0), [](auto& i) { i.signal = {0, 0, 15, 500, 0, 0}; }), 7, "Signal: NONE",
         PaneStyle::Alarm},
        {"32766 single", 5, with(on(1, 0, 0), [](auto& i) { i.signal = {32766, 0, 0, 0, 0, 0}; }), 6, "Signal: MAX",
         PaneStyle::Alarm},
        {"32765 dual-record type", 13,
         with(on(0, 1, 0), [](auto& i) {
             // signal holds two values for each entry of sonarOn: the second entry, on here, owns
             // indexes 2 and 3, and the third owns 4 and 5.
             i.pulseMode = {0, 1, 0};
             i.signal = {0, 0, 32765, 5000, 0, 0};
         }),
         7, "Signal: MAX", PaneStyle::Alarm},
        {"no pulse mode 1, above 30000", 22,
         with(on(0, 1, 1), [](auto& i) { i.signal = {0, 0, 30001, 5000, 4000, 3000}; }), 7, "Signal: NA",
         PaneStyle::Normal},
        {"good", 10, with(on(0, 0, 1), [](auto& i) { i.signal = {0, 0, 0, 0, 5000, 6000}; }), 7, "Signal: GOOD",
         PaneStyle::Normal},
        {"off", 10, on(0, 0, 0), 7, "Signal: NONE", PaneStyle::Normal},
        {"link up", 4, with(on(0, 1, 0), [](auto& i) { i.linkWord = 3; }), 4, "NET: ON ", PaneStyle::Normal},
        {"link down", 4, with(on(0, 1, 0), [](auto& i) { i.linkWord = 2; }), 4, "NET: OFF ", PaneStyle::Alarm},
        {"recording with the disk alert", 4,
         with(on(0, 1, 0), [](auto& i) {
             // Record state 0 means recording. The alert flag leaves the text at ON and only
             // raises the style to Warning.
             i.recordState = 0;
             i.alertFlags = 0x20;
         }),
         3, "Record: ON ", PaneStyle::Warning},
        {"record failed", 4, with(on(0, 1, 0), [](auto& i) { i.recordState = 3; }), 3, "Record: ERROR",
         PaneStyle::Alarm},
        {"sonar on, position valid", 4,
         with(on(0, 1, 0), [](auto& i) {
             // With the sonar on, a valid position is enough for GPS: ON although the navigation
             // status is 0.
             i.navigationStatus = 0;
             i.positionValid = 1;
         }),
         2, "GPS: ON", PaneStyle::Normal},
        {"other navigation only", 4, with(on(0, 0, 0), [](auto& i) { i.navigationStatus = 1; }), 2, "GPS: ERR",
         PaneStyle::Alarm},
        {"AGC off", 1, with(on(0, 1, 0), [](auto& i) { i.agc = {0, 0, 0}; }), 6, "AGC: OFF", PaneStyle::Alarm},
        {"AGC without pulse mode", 13, with(on(0, 1, 0), [](auto& i) { i.agc = {0, 1, 1}; }), 6, "AGC: OFF",
         PaneStyle::Normal},
        {"sonar off", 4, on(0, 0, 0), 1, "Sonar: OFF", PaneStyle::Alarm},
        {"sonar on", 4, on(0, 1, 1), 1, "Sonar: ON", PaneStyle::Normal},
    };
    for (const Case& c : cases) {
        // Fresh states for each row keep the rows independent; with shared ones, a pane that
        // matched the row before would not be written.
        PaneStates states = Fresh();
        ExpectPane(UpdateStatusPanes(c.type, c.in, states), c.pane, c.text, c.style, c.what);
    }
}

TEST(StatusPanes, AltitudeAlarmNeedsAValidAltitude)
{
    PaneInputs in;
    in.altitudeWarningEnable = 1;
    in.altitudeWarningAudibleEnable = 1;
    in.altitudeWarningLevel = 10.0f;
    // The level is in metres and the altitude in millimetres: 8500 is 8.5 m, below the level of
    // 10, and raises the alarm, while 10500 is 10.5 m and does not. Zero and negative altitudes
    // count as unknown, not as very low.
    struct Case { int altitudeMm; bool alarm; };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{8500, true}, Case{10500, false}}) {
        in.altitudeMm = c.altitudeMm;
        PaneStates states = Fresh();
        const PaneUpdate u = UpdateStatusPanes(4, in, states);
        EXPECT_EQ(u.openAltitude, c.alarm) << c.altitudeMm;
        EXPECT_EQ(u.externalAlarm, c.alarm) << c.altitudeMm;
    }
    in.altitudeMm = 8500;
    // The audible switch governs only the external alarm; the altitude window is still asked for.
    in.altitudeWarningAudibleEnable = 0;
    PaneStates states = Fresh();
    const PaneUpdate silent = UpdateStatusPanes(4, in, states);
    EXPECT_TRUE(silent.openAltitude);
    EXPECT_FALSE(silent.externalAlarm);
}

TEST(StatusPanes, InterfaceAndPlaybackStations)
{
    PaneInputs in;
    // Link words 1 and 3 read as up and 2 as down, which fits a test of the lowest bit. The
    // interface station shows the link in pane 1 and in the Good style, where the main station
    // uses pane 4 and Normal.
    in.linkWord = 1;
    in.navigationStatus = 2;
    PaneStates states = Fresh();
    const PaneUpdate i = UpdateInterfacePanes(in, states);
    ExpectPane(i, 1, "NET: ON ", PaneStyle::Good, "interface net");
    ExpectPane(i, 2, "GPS: ON", PaneStyle::Normal, "interface gps");
    EXPECT_EQ(i.netIndicator, 1);

    PaneInputs p;
    p.recordState = 4;
    PaneStates ps = Fresh();
    const PaneUpdate idle = UpdatePlaybackPanes(p, ps);
    ExpectPane(idle, 1, "Playback: OFF", PaneStyle::Warning, "idle playback");
    ExpectPane(idle, 2, "Record: OFF", PaneStyle::Normal, "idle record");
    p.playbackState = 1;
    // ps is carried over from the idle call on purpose. The record text stays "Record: OFF" and
    // only its style turns from Normal to Alarm, so the pane has to be written again for a change
    // of style alone.
    const PaneUpdate playing = UpdatePlaybackPanes(p, ps);
    ExpectPane(playing, 1, "Playback: ON", PaneStyle::Normal, "playing");
    ExpectPane(playing, 2, "Record: OFF", PaneStyle::Alarm, "playing record");
}

}  // namespace
}  // namespace nerivade
