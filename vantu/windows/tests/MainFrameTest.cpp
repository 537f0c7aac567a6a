// Vantu's main frame driven by command id through its own routing, its
// status panes and status lines, and the rules behind them.
#include "core/LittleEndian.h"
#include "core/SettingsSection.h"
#include "core/tests/FixtureSonar.h"
#include "core/tests/SocketLayer.h"
#include "platform/draw/DrawingContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/Controls.h"
#include "platform/process/MessageBox.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/Splitter.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "vantu/ApplicationModules.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/StatusSettingsStore.h"
#include "vantu/StorageSettings.h"
#include "vantu/tests/FixtureLinks.h"
#include "vantu/tests/VantuTestSupport.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "vantu/windows/VantuWaterfallHost.h"
#include "vantu/windows/CMainFrame.h"
#include "vantu/windows/VantuFrameResources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace vantu::test {
namespace {

using namespace frame_ids;
using platform::ui::Application;
using platform::ui::CmdUI;

// A frame over services of the test's own.
struct Rig {
    // The frame is given plain pointers to these members and lambdas that capture this, so a Rig
    // must stay where it was built. The profile comes first and the frame last, so that the
    // services are built inside the test's profile and outlive the frame.
    TempProfile profile;
    NetworkLinks links;
    OverallConfig config;
    // Takes the links and the address of the configuration, so both must be declared above it.
    SonarIF sonar{links, &config};
    ApplicationModules modules;
    DisplayParameterStore displays;
    GeneralSettings general;
    StorageSettingsStore storage;
    PrintManager print;
    MessageLog log;
    StatusSettingsStore status;
    // The frame reads these through the lambdas set in the constructor. A test assigns a new value
    // and the next update of the panes or the status text picks it up.
    int navigation = 0;
    std::string statusText;
    std::optional<double> altitude = 25.0;
    std::vector<std::string> loaded;
    std::unique_ptr<CMainFrame> frame;

    explicit Rig(int numSplits = 3, int hasPlot = 0, VantuFrame::Handlers handlers = {})
    {
        // The layout goes in before the frame is made, because the number of gain boxes on its
        // tool bar follows from it. Index 0 is the first display window.
        config.NumSplits[0] = numSplits;
        config.HasPlot[0] = hasPlot;
        sonar.LoadSettings(0);
        CMainFrame::Services s;
        s.sonar = &sonar;
        s.config = &config;
        s.links = &links;
        s.modules = &modules;
        s.displays = &displays;
        s.general = &general;
        s.storage = &storage;
        s.print = &print;
        s.log = &log;
        s.status = &status;
        s.navigationStatus = [this] { return navigation; };
        s.statusText = [this] { return statusText; };
        s.altitude = [this](int) { return altitude; };
        s.loadConfiguration = [this](const std::string& file) { loaded.push_back(file); };
        frame = std::make_unique<CMainFrame>(std::move(handlers), std::move(s));
        // An EXPECT, because the fatal ASSERT macros return from the function and cannot be used
        // in a constructor.
        EXPECT_TRUE(frame->Create("Vantu"));
        frame->ShowWindow(platform::ui::SW_SHOW);
        Application::PumpMessages();
    }
    // Drops the frame while all the services it points to are still alive.
    ~Rig() { frame.reset(); }

    // Asks the frame for a command's state as a menu or tool bar would, without running the
    // command. Checked() is optional, so the tests pass value_or the wrong answer: a command that
    // never set its check mark then fails too.
    CmdUI Update(int id)
    {
        CmdUI ui(id);
        frame->OnUpdateCmdMsg(ui);
        return ui;
    }
    int Gain(int display) { return displays.GetChannelParameters(display).Gain; }
    void SetGain(int display, int gain)
    {
        // The record may be changed only between the lock and the unlock. The gain goes straight
        // into the store, past the frame, so nothing is announced and the gain boxes follow only
        // at UpdateGainBoxes.
        DisplayProcessingParameters& p = displays.LockChannelParameters(display);
        p.Gain = gain;
        p.MarkChanged();
        displays.UnlockChannelParameters(display);
    }
    std::string Box(int group) { return platform::ui::EditCtrl(frame.get(), GainGroups[group].box).GetWindowText(); }
    // Lines are numbered from 1, so the count is also the number of the newest line. A line the
    // log cannot give becomes empty text.
    std::string LastLogLine() { return log.GetLine(log.GetLineCount()).value_or(""); }
    void SetStorage(int mode, int acquire, int rate)
    {
        // Starts from the current settings so that the fields not named here keep their values.
        StorageSettings s = storage.GetSettings();
        s.Mode = mode;
        s.AcquireMode = acquire;
        s.PlaybackRate = rate;
        storage.SetSettings(s);
        // Reads the settings back to make sure that the store took the modes, since a case started
        // from another state would prove nothing. A failed ASSERT leaves only this function, not
        // the test that called it.
        s = storage.GetSettings();
        ASSERT_EQ(s.Mode, mode);
        ASSERT_EQ(s.AcquireMode, acquire);
    }
};

TEST(VantuMainFrame, GainCommandsClampEnableAndAnnounce)
{
    Rig r;
    int announced = 0;
    // The frame sends this command through its own routing when a gain changes, so counting it
    // here counts the announcements.
    r.frame->OnCommand(MiscChangeMade, [&] { ++announced; });
    const GainGroup& g0 = GainGroups[0];

    // 399 is one below the upper limit. The first press ends at 400 and is announced; the second
    // finds 400 already there, is still handled, but changes and announces nothing.
    r.SetGain(0, 399);
    EXPECT_TRUE(r.frame->SendCommand(g0.increase));
    EXPECT_EQ(r.Gain(0), 400);
    EXPECT_EQ(r.Box(0), "400");
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(r.frame->SendCommand(g0.increase));
    EXPECT_EQ(r.Gain(0), 400);
    EXPECT_EQ(announced, 1) << "an unchanged gain is not announced";

    // Reset is offered only while there is a gain to reset. A gain of zero is shown as "00", and
    // one step down from it is -3.
    EXPECT_TRUE(r.Update(g0.reset).Enabled());
    EXPECT_TRUE(r.frame->SendCommand(g0.reset));
    EXPECT_EQ(r.Gain(0), 0);
    EXPECT_EQ(r.Box(0), "00");
    EXPECT_FALSE(r.Update(g0.reset).Enabled());
    EXPECT_TRUE(r.frame->SendCommand(g0.decrease));
    EXPECT_EQ(r.Gain(0), -3);
    EXPECT_EQ(r.Box(0), "-3");

    // Normalize waits for the pipeline to catch up with the request.
    EXPECT_TRUE(r.Update(g0.normalize).Enabled());
    EXPECT_TRUE(r.frame->SendCommand(g0.normalize));
    // The request counter moves ahead of NormaliseDone, and the command stays greyed for as long
    // as the two differ.
    EXPECT_EQ(r.displays.GetChannelParameters(0).NormaliseRequests, 1);
    EXPECT_FALSE(r.Update(g0.normalize).Enabled());
    {
        // Plays the part of the pipeline: raising NormaliseDone to the request count reports the
        // request as carried out, which enables the command again.
        DisplayProcessingParameters& p = r.displays.LockChannelParameters(0);
        p.NormaliseDone = p.NormaliseRequests;
        r.displays.UnlockChannelParameters(0);
    }
    EXPECT_TRUE(r.Update(g0.normalize).Enabled());

    // Set All Gains copies display 0's gain settings into every other display.
    r.SetGain(0, 57);
    EXPECT_TRUE(r.frame->SendCommand(SetAllGains));
    // Runs over every record in the store, including those of displays that no window shows.
    for (int d = 1; d < DisplayParameterStore::RecordCount; ++d)
        EXPECT_EQ(r.Gain(d), 57) << d;
}

TEST(VantuMainFrame, OnlyTheGainControlledDisplaysAreEnabledAndOneMoreBoxExists)
{
    // Two rows, one of them the strip chart: one gain-controlled display.
    Rig r(2, 1);
    // Two rows less the strip chart leave one display, so group 0 is live and the commands of the
    // groups after it are greyed.
    EXPECT_EQ(r.frame->GetGainDisplayCount(), 1);
    EXPECT_TRUE(r.Update(GainGroups[0].increase).Enabled());
    EXPECT_TRUE(r.Update(GainGroups[0].decrease).Enabled());
    for (int id : {GainGroups[1].increase, GainGroups[1].decrease, GainGroups[1].normalize, GainGroups[2].increase})
        EXPECT_FALSE(r.Update(id).Enabled()) << id;
    // A greyed command is also refused when it is sent directly: SendCommand returns false.
    EXPECT_FALSE(r.frame->SendCommand(GainGroups[1].increase));
    // There is one box more than there are gain-controlled displays, here boxes 0 and 1 for a
    // single display. The box controls themselves must agree with what HasGainBox says.
    EXPECT_TRUE(r.frame->HasGainBox(0));
    EXPECT_TRUE(r.frame->HasGainBox(1));
    EXPECT_FALSE(r.frame->HasGainBox(2));
    EXPECT_TRUE(platform::ui::EditCtrl(r.frame.get(), GainGroups[1].box).Exists());
    EXPECT_FALSE(platform::ui::EditCtrl(r.frame.get(), GainGroups[2].box).Exists());
    // The boxes sit in 56-pixel separators at 4i + 15.
    platform::ui::ToolBar* bar = r.frame->MainToolBar();
    // Box 1 is item 4 * 1 + 15 = 19. The item after box 0, number 16, is the decrease button of
    // the same group, so an item put in or taken out further left would shift all of these.
    EXPECT_EQ(bar->GetItemID(GainBoxItem(1)), GainGroups[1].box);
    EXPECT_EQ(bar->GetItemRect(GainBoxItem(1)).Width(), GainBoxWidth);
    EXPECT_EQ(bar->GetItemID(GainBoxItem(0) + 1), GainGroups[0].decrease);
}

TEST(VantuMainFrame, GainBoxTextsAreReadOrRefused)
{
    // Four waterfall rows and no strip chart, so display 1 is gain controlled and its box is in
    // use.
    Rig r(4, 0);
    // Leading digits are read and the rest is dropped, so "12abc" gives 12. Text with no number
    // gives 0, and a number beyond the range stops at -400 or 400, even one too long for an int.
    const struct {
        const char* text;
        int gain;
    } cases[] = {{"", 0}, {"abc", 0}, {"12abc", 12}, {"-999999", -400}, {"99999999999999999999", 400}, {"-7", -7}};
    for (const auto& c : cases) {
        // No case expects 33, so a box whose text was not read shows up as a failure.
        r.SetGain(1, 33);
        platform::ui::EditCtrl(r.frame.get(), GainGroups[1].box).SetWindowText(c.text);
        // Box 0 keeps its own gain's text.
        r.frame->UpdateGainBoxes();
        // Types the text a second time, because UpdateGainBoxes writes the boxes from the stored
        // gains and the frame must find the typed text when the focus leaves.
        platform::ui::EditCtrl(r.frame.get(), GainGroups[1].box).SetWindowText(c.text);
        // Losing the focus is what makes the frame read the box, so the notification is sent
        // directly here.
        EXPECT_TRUE(r.frame->Notify(GainGroups[1].box, platform::ui::EN_KILLFOCUS));
        EXPECT_EQ(r.Gain(1), c.gain) << c.text;
    }
}

TEST(VantuMainFrame, TheGainListAtTheEndOfTheBarSetsDisplayZerosGainAndShowsIt)
{
    Rig r;
    platform::ui::ToolBar* bar = r.frame->MainToolBar();
    // The list must stay the last item of the bar; its position is looked up by command id and
    // compared with the item count.
    const int item = bar->CommandToIndex(GainCombo);
    EXPECT_EQ(item, bar->GetCount() - 1);
    EXPECT_EQ(bar->GetItemRect(item).Width(), GainComboWidth);
    platform::ui::ComboBoxCtrl list(r.frame.get(), GainCombo);
    // Fatal on failure, since the checks after it index the list by this count.
    ASSERT_EQ(list.GetCount(), GainComboItems);
    EXPECT_EQ(list.GetLBText(0), "1");
    EXPECT_EQ(list.GetLBText(GainComboItems - 1), "400");

    // Chosen from the drop-down: the gain, its box and the views follow.
    int announced = 0;
    r.frame->OnCommand(MiscChangeMade, [&] { ++announced; });
    // Item 5 of the list stands for a gain of 16. Choosing it goes the same way as any other gain
    // change: the store, the box and one announcement.
    platform::ui::DialogDriver(*r.frame).ChooseComboItem(GainCombo, 5);
    EXPECT_EQ(r.Gain(0), 16);
    EXPECT_EQ(r.Box(0), "16");
    EXPECT_EQ(announced, 1);
    r.frame->OnGainComboSelection(-1);  // no item chosen
    EXPECT_EQ(r.Gain(0), 16);
    // A gain set elsewhere shows when the list has it, else no item.
    for (const auto& [gain, shown] : {std::pair{40, 13}, {400, GainComboItems - 1}, {0, -1}, {-5, -1}, {41, -1}}) {
        // Only an exact match selects an item: 40 is item 13 and 400 the last one. 0, -5 and 41
        // are not in the list, so the selection is cleared and does not fall on the nearest value.
        r.SetGain(0, gain);
        r.frame->UpdateGainBoxes();
        EXPECT_EQ(list.GetCurSel(), shown) << gain;
    }
    EXPECT_EQ(announced, 1) << "showing the gain is no choice";
}

TEST(VantuMainFrame, HelpCommandsAndKeysSayThatHelpCannotBeShown)
{
    Rig r;
    // Collects the message boxes that the frame puts up from here on, so that their texts can be
    // checked at the end.
    platform::process::MessageBoxRecorder boxes;
    for (int id : HelpCommands)
        EXPECT_TRUE(r.frame->SendCommand(id)) << id;
    // F1 pressed anywhere in the frame; Shift+F1 is context help.
    platform::ui::DialogDriver(*r.frame).PressKey(GainGroups[0].box, platform::ui::VK_F1);
    // This only translates the key into a command id and runs nothing, so it adds no message box.
    EXPECT_EQ(r.frame->TranslateAccelerator(platform::ui::VK_F1, platform::ui::FSHIFT), ContextHelp);
    const auto shown = boxes.Boxes();
    // One box for each help command sent, and one more for the F1 key.
    ASSERT_EQ(shown.size(), HelpCommands.size() + 1);
    for (const auto& box : shown) {
        EXPECT_EQ(box.text, CMainFrame::HelpUnavailable);
        EXPECT_EQ(box.caption, "Vantu");
    }
}

TEST(VantuMainFrame, PingCommandsFollowTheSubsystemsAndReachTheSonar)
{
    // Declared first so that the socket layer is still there when the fixture sonars and the links
    // close their sockets.
    nerivade::test::SocketLayer sockets;
    nerivade::FixtureSonar commandSonar, dataSonar;
    {
        // The inner block ends the rig, and with it the links, before the two sonars it is
        // connected to.
        Rig r;
        StartLinksOn(r.links, commandSonar.Port(), dataSonar.Port());
        // With two subsystems the ping commands 0 and 1 are offered, and 2 and 3 are greyed.
        r.sonar.SetNumSonars(2);
        EXPECT_TRUE(r.Update(PingSub[1]).Enabled());
        EXPECT_FALSE(r.Update(PingSub[2]).Enabled());
        EXPECT_FALSE(r.Update(PingSub[3]).Enabled());

        // The ping command is a toggle and its check mark follows SonarOn. A single ping is
        // offered only while continuous pinging is off.
        EXPECT_FALSE(r.Update(PingSub[0]).Checked().value_or(true));
        EXPECT_TRUE(r.Update(SinglePing).Enabled());
        EXPECT_TRUE(r.frame->SendCommand(PingSub[0]));
        EXPECT_EQ(r.sonar.GetSettings(0).SonarOn, 1);
        EXPECT_TRUE(r.Update(PingSub[0]).Checked().value_or(false));
        EXPECT_FALSE(r.Update(SinglePing).Enabled());

        // The periodic update sends the change; the link pane turns to "NET:ON".
        ASSERT_TRUE(WaitFor([&] {
            // The low bit of the connection counter is set while the link is up, the same rule by
            // which LinkPane chooses its text. The connection is made in the background, so the
            // test waits for it before it looks at the pane.
            NetworkStatus st;
            r.links.GetLinkState(st);
            return (st.command.connectionCounter & 1) == 1;
        }));
        // Looks through the messages received so far for one of type 120 whose payload starts with
        // the given value as a little-endian 32-bit integer. The size check comes before the read,
        // so a shorter payload is skipped and not read past its end.
        const auto sonarOn = [&](std::int32_t value) {
            for (const auto& m : commandSonar.ReceivedMessages())
                if (m.header.messageType == 120 && m.payload.size() >= 4 && nerivade::LeReadI32(m.payload, 0) == value)
                    return true;
            return false;
        };
        // The command has changed only the settings. PeriodicUpdate is what sends them, so it has
        // to run inside the wait, again and again until the message arrives at the other end.
        EXPECT_TRUE(WaitFor([&] {
            r.frame->PeriodicUpdate();
            return sonarOn(1);
        }));
        r.frame->UpdateStatusPanes();
        EXPECT_EQ(r.frame->MainStatusBar()->GetPaneText(2), "NET:ON");
        // Kinds are counted from the first state pane, bar texts from one further left:
        // PaneKindOf(1) belongs to the text of pane 2.
        EXPECT_EQ(r.frame->PaneKindOf(1), PaneNormal);
        EXPECT_NE(r.LastLogLine().find("SONAR : Connected"), std::string::npos);

        // The same command again switches pinging off, and the 0 has to travel to the sonar just
        // as the 1 did.
        EXPECT_TRUE(r.frame->SendCommand(PingSub[0]));
        EXPECT_EQ(r.sonar.GetSettings(0).SonarOn, 0);
        EXPECT_TRUE(WaitFor([&] {
            r.frame->PeriodicUpdate();
            return sonarOn(0);
        }));
        // A single ping is stored as the value 2 in the same field, apart from off (0) and
        // continuous (1).
        EXPECT_TRUE(r.frame->SendCommand(SinglePing));
        EXPECT_EQ(r.sonar.GetSettings(0).SonarOn, 2);
        // Stops the links while the sonars at the other end are still there.
        r.links.Stop();
    }
}

TEST(VantuMainFrame, RecordAndPlaybackCommandsStepTheStorageSettings)
{
    Rig r;
    using S = StorageSettings;
    // One command does four things, depending on the state it finds. When stopped, the acquire
    // mode decides between recording (0) and playback (1); playback alternates with its pause, and
    // a recording is stopped.
    const struct {
        int mode, acquire, after;
    } record[] = {{S::Stopped, 0, S::Record}, {S::Stopped, 1, S::Playback}, {S::Playback, 1, S::PlaybackPaused},
                  {S::PlaybackPaused, 1, S::Playback}, {S::Record, 0, S::Stopped}};
    for (const auto& c : record) {
        r.SetStorage(c.mode, c.acquire, 50);
        // Checked before the command is sent, because sending it changes the mode that the check
        // mark shows.
        EXPECT_EQ(r.Update(RecordToFile).Checked().value_or(false), c.mode == S::Record);
        EXPECT_TRUE(r.frame->SendCommand(RecordToFile));
        EXPECT_EQ(r.storage.GetSettings().Mode, c.after) << c.mode << " " << c.acquire;
    }
    // Faster doubles the rate up to 10000, so 6000 ends at the limit, and it gets away from 0 by
    // going to 1. Slower halves in whole numbers: 51 gives 25, 1 gives 0, and 0 stays.
    const struct {
        int command, rate, after;
    } playback[] = {{PlaybackFaster, 0, 1},     {PlaybackFaster, 6000, 10000}, {PlaybackFaster, 10000, 10000},
                    {PlaybackFaster, 50, 100}, {PlaybackSlower, 1, 0},        {PlaybackSlower, 0, 0},
                    {PlaybackSlower, 51, 25}};
    for (const auto& c : playback) {
        r.SetStorage(S::Stopped, 0, c.rate);
        EXPECT_TRUE(r.frame->SendCommand(c.command));
        EXPECT_EQ(r.storage.GetSettings().PlaybackRate, c.after) << c.command << " from " << c.rate;
    }
}

TEST(VantuMainFrame, MarkUnitsPrinterAndControlPanel)
{
    Rig r;
    // The event mark is written to the program's own log and not to the rig's log, so the line is
    // looked up there.
    MessageLog& programLog = MessageLog::Instance();
    const int mark = r.general.Get().MarkNumber;
    // The number is raised first and then logged, so the line carries the new number, mark + 1.
    EXPECT_TRUE(r.frame->SendCommand(NewMark));
    EXPECT_EQ(r.general.Get().MarkNumber, mark + 1);
    EXPECT_EQ(programLog.GetLine(programLog.GetLineCount()).value_or("").find("EVENT MARK : " + std::to_string(mark + 1))
                  != std::string::npos,
              true);

    // The label starts as "ms" without the check mark. Once the command has switched the units, it
    // comes from the general settings.
    EXPECT_EQ(r.frame->UnitLabel(), "ms");
    EXPECT_FALSE(r.Update(Units).Checked().value_or(true));
    EXPECT_TRUE(r.frame->SendCommand(Units));
    EXPECT_EQ(r.general.GetUserUnits(), 1);
    EXPECT_EQ(r.frame->UnitLabel(), r.general.GetUnitLabel(false));
    EXPECT_TRUE(r.Update(Units).Checked().value_or(false));

    // Each press flips the printer, and the check mark must follow both ways.
    EXPECT_FALSE(r.Update(PrinterOn).Checked().value_or(true));
    EXPECT_TRUE(r.frame->SendCommand(PrinterOn));
    EXPECT_TRUE(r.Update(PrinterOn).Checked().value_or(false));
    EXPECT_TRUE(r.frame->SendCommand(PrinterOn));
    EXPECT_FALSE(r.Update(PrinterOn).Checked().value_or(true));

    // No "Status And Control" window yet: the command is greyed.
    EXPECT_FALSE(r.Update(ControlPanel).Enabled());
}

TEST(VantuMainFrame, BothExitsReachTheApplication)
{
    // Declared before the rig, since the handlers refer to it for as long as the frame lives.
    std::vector<std::string> calls;
    VantuFrame::Handlers handlers;
    handlers.close = [&] { calls.push_back("close: save, then exit"); };
    handlers.exitWithoutSaving = [&] { calls.push_back("exit"); };
    Rig r(3, 0, handlers);
    // The two commands must reach different handlers, each once and in the order sent. The strings
    // are only labels by which the test tells the handlers apart.
    EXPECT_TRUE(r.frame->SendCommand(AppExit));
    EXPECT_TRUE(r.frame->SendCommand(ExitWithoutSaving));
    EXPECT_EQ(calls, (std::vector<std::string>{"close: save, then exit", "exit"}));
    EXPECT_TRUE(r.frame->SendCommand(Customize));
}

TEST(VantuMainFrame, LoadConfigurationLoadsOnlyAChosenSettingsFile)
{
    Rig r;
    // What makes the file acceptable is its content: it has a section header, while notes.txt
    // exists and can be read but has none.
    const std::string good = (r.profile.Dir() / "Survey.Qnf").string();
    std::ofstream(good) << "[Main]\nPriority=1\n";
    const std::string garbage = (r.profile.Dir() / "notes.txt").string();
    std::ofstream(garbage) << "no sections here\n";
    // An empty choice is the operator cancelling. A path that does not exist, a folder and a file
    // without sections must be turned down as well, so only one of the five loads.
    const struct {
        std::optional<std::string> chosen;
        bool loads;
    } cases[] = {{std::nullopt, false},
                 {good, true},
                 {(r.profile.Dir() / "missing.Qnf").string(), false},
                 {r.profile.Dir().string(), false},
                 {garbage, false}};
    for (const auto& c : cases) {
        r.loaded.clear();
        // Set anew in each round, so that an unchanged name proves that nothing was loaded and an
        // earlier success cannot hide a failure.
        r.modules.SetConfigurationFile("before.Qnf");
        // Answers in place of the file dialog. It refers to the case of this round and is replaced
        // in the next one; save must be false because a file is being opened.
        r.modules.SetChooser([&](bool save, const std::string&) {
            EXPECT_FALSE(save);
            return c.chosen;
        });
        EXPECT_TRUE(r.frame->SendCommand(LoadConfiguration));
        // The load callback and the remembered file name must change together, or not at all.
        EXPECT_EQ(r.loaded, c.loads ? std::vector<std::string>{*c.chosen} : std::vector<std::string>{})
            << c.chosen.value_or("cancelled");
        EXPECT_EQ(r.modules.GetConfigurationFile(), c.loads ? *c.chosen : "before.Qnf");
    }
}

TEST(VantuMainFrame, PanesShowTheStatesLogTheirChangesAndBlink)
{
    Rig r;
    CMainFrame& f = *r.frame;
    f.UpdateStatusPanes();
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(1), "GPS:OFF");
    EXPECT_EQ(f.PaneKindOf(0), PaneAlarm);
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(2), "NET:OFF");
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(3), "Record:OFF");
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(4), "Alt  25");
    // The first update logs navigation and link, one line each. The recording and altitude panes
    // also got their first texts, but they write no line here.
    const int lines = r.log.GetLineCount();
    EXPECT_EQ(lines, 2) << "navigation and link";

    // Unchanged states write no further lines.
    f.UpdateStatusPanes();
    EXPECT_EQ(r.log.GetLineCount(), lines);
    // Both values change, but only the navigation writes a line, which is why the count goes up by
    // one.
    r.navigation = 2;
    // Below 10 the altitude has one decimal. 4.25 lies exactly between two of them and is shown as
    // 4.2.
    r.altitude = 4.25;
    f.UpdateStatusPanes();
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(1), "GPS:ON");
    EXPECT_EQ(f.PaneKindOf(0), PaneNormal);
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(4), "Alt 4.2");
    EXPECT_EQ(r.log.GetLineCount(), lines + 1);
    EXPECT_NE(r.LastLogLine().find("NAV : On"), std::string::npos);

    // Playback replaces navigation and link.
    r.SetStorage(StorageSettings::Playback, 1, 50);
    // Both panes change to their playback texts and each logs its change, so two more lines make
    // lines + 3.
    f.UpdateStatusPanes();
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(1), "NAV:PB");
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(2), "NET:PB");
    EXPECT_EQ(r.log.GetLineCount(), lines + 3);

    // Kind 1 blinks with bit 1 of the tick counter; the panes update every 8th tick.
    r.SetStorage(StorageSettings::Stopped, 0, 50);
    RecordFileStatus file;
    file.State = RecordFileStatus::Failed;
    r.storage.SetFileStatus(file);
    f.UpdateStatusPanes();
    ASSERT_EQ(f.PaneKindOf(2), PaneAlarm);
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(3), "Record:ERROR") << "a record file that cannot be made";
    // Bit 1 of the counter gives two ticks of black text and then two of white, so eight ticks
    // cover two full periods. The red background stays the same throughout.
    for (int i = 0; i < 8; ++i) {
        f.PeriodicUpdate();
        const nerivade::CStatusPaneInfo* info = f.MainStatusBar()->GetStatusPaneInfo(3);
        EXPECT_EQ(info->GetBackgroundColor(), PaneRed);
        EXPECT_EQ(info->GetTextColor(), (f.TickCounter() & 2) ? platform::draw::RGB(255, 255, 255)
                                                               : platform::draw::RGB(0, 0, 0))
            << f.TickCounter();
    }
    // The bar repaints as the blinking text changes colour, not on the ticks between.
    auto pump = [] {
        // Pumps several times, so that repaints requested while messages are being handled are
        // done as well.
        for (int i = 0; i < 5; ++i)
            Application::PumpMessages();
    };
    // Finishes the paints still due from the steps above, which would otherwise be counted as
    // caused by the blinking.
    pump();
    const int paintsBefore = f.MainStatusBar()->Paints();
    int colourChanges = 0;
    for (int i = 0; i < 8; ++i) {
        // The colour is taken before and after each tick. Bit 1 flips on every second tick, so
        // eight ticks make four changes, and each must cost exactly one repaint.
        const platform::draw::COLORREF before = f.MainStatusBar()->GetStatusPaneInfo(3)->GetTextColor();
        f.PeriodicUpdate();
        pump();
        if (f.MainStatusBar()->GetStatusPaneInfo(3)->GetTextColor() != before)
            ++colourChanges;
    }
    EXPECT_EQ(colourChanges, 4);
    EXPECT_EQ(f.MainStatusBar()->Paints() - paintsBefore, colourChanges);
    file.State = RecordFileStatus::Recording;
    file.FileIndex = 7;
    r.storage.SetFileStatus(file);
    // Eight ticks in a row contain one on which the panes are updated, whatever the counter stands
    // at now. The new file state gets to the pane that way, without a call to UpdateStatusPanes.
    for (int i = 0; i < 8; ++i)
        f.PeriodicUpdate();
    EXPECT_EQ(f.MainStatusBar()->GetPaneText(3), "R:007");
    EXPECT_EQ(f.PaneKindOf(2), PaneNormal);
}

TEST(VantuMainFrame, PaneTables)
{
    // Playback overrides whatever state is passed in. An unknown navigation state such as 7 counts
    // as no data. For the link only the low bit matters: 4 is off, 5 is on, and so is -1, whose
    // low bit is set.
    const struct {
        PaneState got, want;
    } cases[] = {
        {NavigationPane(true, 2), {"NAV:PB", PaneNormal, "NAV : Ignored in Playback", -1}},
        {NavigationPane(false, 2), {"GPS:ON", PaneNormal, "NAV : On", 2}},
        {NavigationPane(false, 1), {"GPS:NoLL", PaneAlarm, "NAV : No lat long", 1}},
        {NavigationPane(false, 0), {"GPS:OFF", PaneAlarm, "NAV : No data (Off)", 0}},
        {NavigationPane(false, 7), {"GPS:OFF", PaneAlarm, "NAV : No data (Off)", 0}},
        {LinkPane(true, 1), {"NET:PB", PaneNormal, "SONAR : Ignored in Playback", -1}},
        {LinkPane(false, 4), {"NET:OFF", PaneAlarm, "SONAR : Not Connected", 0}},
        {LinkPane(false, 5), {"NET:ON", PaneNormal, "SONAR : Connected", 1}},
        {LinkPane(false, -1), {"NET:ON", PaneNormal, "SONAR : Connected", 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.want.text;
    // File numbers are padded to three digits and grow beyond that: 12 gives "R:012" and 1234
    // gives "R:1234". A state that is not known, here 99, is shown like IdleLive.
    const struct {
        int state, file;
        const char* text;
        int kind;
    } recording[] = {{RecordFileStatus::Recording, 12, "R:012", PaneNormal},
                     {RecordFileStatus::Recording, 1234, "R:1234", PaneNormal},
                     {RecordFileStatus::PlayingBack, 3, "Playback", PaneAttention},
                     {RecordFileStatus::IdlePlayback, 3, "File:IDLE", PaneNormal},
                     {RecordFileStatus::PlaybackEnded, 3, "EOF", PaneNormal},
                     {RecordFileStatus::Failed, 3, "Record:ERROR", PaneAlarm},
                     {RecordFileStatus::IdleLive, 3, "Record:OFF", PaneAlarm},
                     {99, 3, "Record:OFF", PaneAlarm}};
    for (const auto& c : recording) {
        const PaneState p = RecordingPane(c.state, c.file);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.kind, c.kind) << c.text;
    }
    // The third argument turns the text of a failure from "Record:ERROR" into "File:ERROR".
    EXPECT_EQ(RecordingPane(RecordFileStatus::Failed, 3, true).text, "File:ERROR");
    // While recording, the file number is part of the key, so going on to the next file counts as
    // a change. When idle the number is not shown, and it must not change the key either.
    EXPECT_NE(RecordingPane(RecordFileStatus::Recording, 1).key, RecordingPane(RecordFileStatus::Recording, 2).key);
    EXPECT_EQ(RecordingPane(RecordFileStatus::IdleLive, 1).key, RecordingPane(RecordFileStatus::IdleLive, 2).key);
    // The number of decimals is chosen before rounding: 9.96 is below 10, so it keeps one decimal
    // and reads "10.0", while 10 itself reads " 10". Sources -1, 0 and 9 show the altitude, -2 and
    // 10 show "Alerts", and the alert flag alone makes the pane an alarm.
    const struct {
        int source;
        double altitude;
        bool alert;
        const char* text;
        int kind;
    } altitude[] = {{-1, 9.94, false, "Alt 9.9", PaneNormal}, {-1, 9.96, false, "Alt 10.0", PaneNormal},
                    {0, 10, true, "Alt  10", PaneAlarm},       {9, 123.6, false, "Alt 124", PaneNormal},
                    {10, 5, true, "Alerts", PaneAlarm},       {-2, 5, false, "Alerts", PaneNormal},
                    {-1, 1e300, false, "", PaneNormal}};
    for (const auto& c : altitude) {
        const PaneState p = AltitudePane(c.source, c.altitude, c.alert);
        // A value as large as 1e300 has only its first four characters compared; the case is there
        // to show that so long a number is put up with.
        if (c.altitude < 1e10)
            EXPECT_EQ(p.text, c.text);
        else
            EXPECT_EQ(p.text.substr(0, 4), "Alt ");
        EXPECT_EQ(p.kind, c.kind) << c.text;
    }
    // The key follows what is shown. 4.21 and 4.19 both read 4.2 and share a key, while the alert
    // changes the colour and so the key too.
    EXPECT_EQ(AltitudePane(-1, 4.21, false).key, AltitudePane(-1, 4.19, false).key);
    EXPECT_NE(AltitudePane(-1, 4.21, false).key, AltitudePane(-1, 4.21, true).key);

    const auto white = platform::draw::RGB(255, 255, 255), black = platform::draw::RGB(0, 0, 0);
    // Alarm text is white on ticks 2, 3, 6 and 7 and black on the others. The attention kind looks
    // the same on every tick, and so does the normal one.
    for (unsigned tick = 0; tick < 8; ++tick) {
        EXPECT_EQ(PaneColoursOf(PaneAlarm, tick).text, (tick & 2) ? white : black) << tick;
        EXPECT_EQ(PaneColoursOf(PaneAttention, tick).text, white);
        EXPECT_EQ(PaneColoursOf(PaneAttention, tick).background, PaneRed);
        EXPECT_EQ(PaneColoursOf(PanePlain, tick).background, PaneColoursOf(PaneNormal, tick).background);
        EXPECT_EQ(PaneColoursOf(PaneNormal, tick).text, black);
    }
}

TEST(VantuMainFrame, StatusTextIsLaidOverTheLinesInWholeSegments)
{
    // Seven pixels a character.
    const auto measure = [](std::string_view s) { return static_cast<int>(s.size()) * 7; };
    // The segments are 7, 8, 9 and 10 characters long with their separators. The first two fill
    // the 15 characters of line one exactly. The third fits into the 10 of line two and the fourth
    // does not, so dots follow; they are not counted, as 9 + 3 is already more than 10.
    const std::string text = "AB 1 | CD 22 | EF 333 | GH 4444 | ";
    EXPECT_EQ(FitStatusText(text, {7 * 15, 7 * 10}, measure),
              (std::vector<std::string>{"AB 1 | CD 22 | ", "EF 333 | ..."}));
    // All 34 characters need 238 pixels, so one line is enough and no dots are added.
    EXPECT_EQ(FitStatusText(text, {1000}, measure), (std::vector<std::string>{text}));
    // Without a separator the text is one segment of 18 characters, or 126 pixels. It is never
    // cut, so it fits neither line and only the dots are left on the last.
    EXPECT_EQ(FitStatusText("NO SELECTED STATUS", {70, 70}, measure), (std::vector<std::string>{"", "..."}));
    // Empty text still gives one entry for each line, without dots, and no lines give no entries.
    EXPECT_EQ(FitStatusText("", {70, 70}, measure), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(FitStatusText(text, {}, measure).empty());
}

TEST(VantuMainFrame, StatusSettingsChooseTheLinesAndFontAndTheTextFitsTheRealFont)
{
    Rig r;
    CMainFrame& f = *r.frame;
    // The line count is held between 0 and 3 and the font height between 8 and 100: 7 lines become
    // 3, a height of 500 becomes 100, and negative values end at the lower limits.
    const struct {
        int lines, font, shownLines, height;
    } cases[] = {{2, 14, 2, 14}, {0, 3, 0, 8}, {7, 500, 3, 100}, {-4, -20, 0, 8}, {1, 22, 1, 22}};
    for (const auto& c : cases) {
        StatusCustomBlock custom = r.status.GetCustomFields();
        custom.StatusLines = c.lines;
        custom.FontSize = c.font;
        r.status.SetCustomFields(custom);
        f.ApplyStatusSettings();
        Application::PumpMessages();
        EXPECT_EQ(f.VisibleStatusLines(), c.shownLines) << c.lines;
        EXPECT_EQ(f.StatusFontHeight(), c.height) << c.font;
        // All three line bars exist whatever the setting is; the count only decides which of them
        // are visible.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.StatusLine(i)->IsVisible(), i < c.shownLines) << c.lines << " line " << i;
    }

    // Settings loaded after the frame was made take effect on the next tick.
    StatusCustomBlock custom = r.status.GetCustomFields();
    custom.StatusLines = 2;
    custom.FontSize = 16;
    r.status.SetCustomFields(custom);
    // ApplyStatusSettings is not called this time, so the tick alone has to notice the changed
    // settings.
    f.PeriodicUpdate();
    EXPECT_EQ(f.VisibleStatusLines(), 2);
    EXPECT_EQ(f.StatusFontHeight(), 16);
    Application::PumpMessages();
    std::string text;
    // Far more items than two lines can hold, so the second line must end in dots.
    for (int i = 0; i < 200; ++i)
        text += "ITEM " + std::to_string(i) + " | ";
    f.ShowStatusText(text);
    platform::draw::DrawingContext dc;
    // Measures with the very font of the pane, so that the widths compared below are those the
    // frame had to work with.
    dc.SelectFont(*f.StatusLine(0)->GetStatusPaneInfo(0)->GetFont());
    const std::string first = f.StatusLine(0)->GetPaneText(0);
    const std::string second = f.StatusLine(1)->GetPaneText(0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.substr(first.size() - 2), "| ");
    EXPECT_LE(dc.GetTextExtent(first).cx, f.StatusLine(0)->GetItemRect(0).Width());
    // Keeps the subtraction in the next check from wrapping round on a text shorter than three
    // characters.
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(second.substr(second.size() - 3), "...");
    // The dots come off before measuring, because they are added without being counted in the
    // width.
    const std::string secondText = second.substr(0, second.size() - 3);
    EXPECT_LE(dc.GetTextExtent(secondText).cx, f.StatusLine(1)->GetItemRect(0).Width());
    // Joined, the two lines must be exactly the start of the text: nothing lost, repeated or
    // reordered at the break.
    EXPECT_EQ(text.substr(0, first.size() + secondText.size()), first + secondText);
    // The next segment would not have fitted on the first line.
    const std::string next = text.substr(first.size(), text.find("| ", first.size()) + 2 - first.size());
    // next runs from the end of the first line up to and including the following separator. The 2
    // pixels of slack allow for a segment that would have ended just short of the pane's edge.
    EXPECT_GT(dc.GetTextExtent(first + next).cx, f.StatusLine(0)->GetItemRect(0).Width() - 2);
    EXPECT_EQ(f.StatusLine(2)->GetPaneText(0), "");

    // The status source shows unless the mouse moved over a line in the last 3 s.
    r.statusText = "FROM THE STATUS | ";
    // The mouse has only just moved, so the refresh must leave the cursor text and not put the
    // status source's text over it.
    f.OnStatusMouseMove("CURSOR 12 | ");
    f.RefreshStatusText();
    EXPECT_EQ(f.StatusLine(0)->GetPaneText(0), "CURSOR 12 | ");
}

// The heights of a display window's rows, and the height of its client area.
std::vector<int> RowsOf(const CChildFrameWaterfall& window)
{
    std::vector<int> rows;
    for (int row = 0; row < window.GetSplitter()->GetRowCount(); ++row) {
        // GetRowInfo hands back both sizes through its arguments; only the current height is kept.
        int current = 0, minimum = 0;
        window.GetSplitter()->GetRowInfo(row, current, minimum);
        rows.push_back(current);
    }
    return rows;
}

TEST(VantuMainFrame, TheDefaultDisplayWindowSharesItsOwnHeightEvenlyAtEverySize)
{
    // The default layout (a plot row and three waterfall rows) opened at one
    // size of the main window and then taken to the other: every row shows,
    // evenly, within the display window's own client area (not the main
    // window's, which also holds the tool bar and the status lines).
    struct Size {
        int width, height;
    };
    // Once growing and once shrinking, since a layout that keeps old heights can look right in one
    // direction and fail in the other.
    const std::vector<std::pair<Size, Size>> cases = {{{640, 480}, {1600, 1000}}, {{1600, 1000}, {640, 480}}};
    for (const auto& [first, second] : cases) {
        Rig r(4, 1);
        DisplaysManager manager;
        // Sized before the display window is opened, so that its rows are first laid out for this
        // size.
        r.frame->MoveWindow({0, 0, first.width, first.height});
        Application::PumpMessages();
        // The result counts the waterfall rows: four rows less the plot make 3.
        ASSERT_EQ(OpenDisplayWindows(*r.frame, manager, r.config), 3);
        auto* window = dynamic_cast<CChildFrameWaterfall*>(r.frame->GetChildren().front()->GetView());
        ASSERT_NE(window, nullptr);
        for (const Size size : {first, second}) {
            r.frame->MoveWindow({0, 0, size.width, size.height});
            // A resize goes down from the main window to the display window and its splitter, so
            // several pumps let the layout settle before it is measured.
            for (int i = 0; i < 5; ++i)
                Application::PumpMessages();
            const std::vector<int> rows = RowsOf(*window);
            const int client = window->GetClientRect().Height();
            const std::string at = std::to_string(size.width) + " x " + std::to_string(size.height) + " (opened at "
                + std::to_string(first.width) + " x " + std::to_string(first.height) + "), client " + std::to_string(client);
            ASSERT_EQ(rows.size(), 4u) << at;
            int used = 0;
            // Adds one bar for each row, although four rows have only three bars between them; the
            // check after the loop takes the extra one off again.
            for (int h : rows)
                used += h + platform::ui::Splitter::kBarSize;
            EXPECT_LE(used - platform::ui::Splitter::kBarSize, client) << at;
            // The height left after the three bars, divided by four rows. The division drops up to
            // 3 pixels, which may all go to one row, and the upper bound of even + 4 leaves room
            // for that.
            const int even = (client - 3 * platform::ui::Splitter::kBarSize) / 4;
            for (std::size_t row = 0; row < rows.size(); ++row) {
                EXPECT_GE(rows[row], even) << "row " << row << " at " << at;
                EXPECT_LE(rows[row], even + 4) << "row " << row << " at " << at;
            }
        }
    }
}

TEST(VantuMainFrame, DisplayWindowsAreTiledStayOpenAndKeepTheirPaneSizes)
{
    Rig r;
    // These helpers go straight to the stored settings and past the configuration object, so the
    // test sees what Save wrote and decides what Load will find.
    const auto write = [](const char* key, int value) {
        nerivade::SettingsSection s;
        nerivade::SettingsOpenSection(s, "OverallConfig");
        nerivade::SettingsWriteInt(s, key, value);
    };
    const auto read = [](const char* key) {
        nerivade::SettingsSection s;
        nerivade::SettingsOpenSection(s, "OverallConfig");
        // The default of -2 tells a key that was never written from a stored -1.
        return nerivade::SettingsReadInt(s, key, -2);
    };
    // Two windows of two waterfall rows each.
    for (const char* key : {"NumSplits0", "NumSplits1"})
        write(key, 2);
    write("HasPlot0", 0);
    // Replaces the layout that the rig put into the configuration with the one just written.
    r.config.Load();
    DisplaysManager manager;
    r.frame->MoveWindow({0, 0, 1200, 800});
    Application::PumpMessages();
    // Two windows of two waterfall rows each.
    ASSERT_EQ(OpenDisplayWindows(*r.frame, manager, r.config), 4);
    Application::PumpMessages();
    const std::vector<platform::ui::MdiChildWindow*> children = r.frame->GetChildren();
    ASSERT_EQ(children.size(), 2u);

    // Side by side, neither hidden behind the other.
    bool maximised = true;
    // The flag starts as true, so the check passes only if the call really reports that no window
    // is maximised.
    r.frame->MDIGetActive(&maximised);
    EXPECT_FALSE(maximised);
    const platform::draw::Rect first = children[0]->GetWindowRect();
    const platform::draw::Rect second = children[1]->GetWindowRect();
    EXPECT_EQ(first.top, second.top);
    // With equal tops, the right edge of the first lying at or before the left edge of the second
    // means that the two do not overlap.
    EXPECT_LE(first.right, second.left);
    EXPECT_GT(first.Width(), 100);
    EXPECT_GT(second.Width(), 100);

    // The close box leaves every display window open.
    EXPECT_FALSE(r.frame->CloseChild(children[1]));
    EXPECT_FALSE(r.frame->CloseChild(children[0]));
    EXPECT_EQ(r.frame->GetChildren().size(), 2u);

    // A bar the operator dragged is saved with the rows after the first
    // window's; a load puts the saved sizes back.
    auto* window = dynamic_cast<CChildFrameWaterfall*>(children[1]->GetView());
    ASSERT_NE(window, nullptr);
    // The first argument chooses between a row bar (true) and a column bar (false), then come the
    // index of the bar and its new position.
    window->GetSplitter()->DragBar(true, 0, 100);
    window->GetSplitter()->DragBar(false, 0, 150);
    Application::PumpMessages();
    r.config.Save();
    // Rows are numbered on across the windows: the first window has 0 and 1, the second 2 and 3,
    // so the top row of the second is saved as number 2. The columns use the same number, and with
    // no fifth row, number 4 is saved as -1.
    EXPECT_EQ(read("PixelsRows2"), 100);
    EXPECT_EQ(read("PixelsColumns2"), 150);
    EXPECT_GT(read("PixelsRows0"), 100);
    EXPECT_GT(read("PixelsRows3"), 0);
    EXPECT_EQ(read("PixelsRows4"), -1);
    // The sizes differ from those dragged and are written past the configuration, so only the load
    // can bring them into the open window.
    write("PixelsRows2", 60);
    write("PixelsColumns2", 120);
    r.config.Load();
    Application::PumpMessages();
    EXPECT_EQ(RowsOf(*window).front(), 60);
    int current = 0, minimum = 0;
    window->GetSplitter()->GetColumnInfo(0, current, minimum);
    EXPECT_EQ(current, 120);
}

TEST(VantuMainFrame, MiscChangeMadeRefreshesTheViewsOfTheDisplayDocument)
{
    Rig r(2, 0);
    DisplaysManager manager;
    ASSERT_EQ(OpenDisplayWindows(*r.frame, manager, r.config), 2);
    // An extra view on the same document as the display window's own views. It shares their
    // updates, and each one that reaches it is counted.
    struct Counting : platform::ui::View {
        int updates = 0;
        void OnUpdate(platform::ui::View*, std::intptr_t, void*) override { ++updates; }
    } counting;
    counting.SetDocument(r.frame->GetChildren().front()->GetDocument());
    // A gain change announces itself with the command.
    r.SetGain(0, 10);
    // 20 differs from the 10 set before, which matters because an unchanged gain is not announced.
    r.frame->SetDisplayGain(20, 0);
    EXPECT_EQ(counting.updates, 1);
    r.frame->SendCommand(MiscChangeMade);
    EXPECT_EQ(counting.updates, 2);
    // Detaches the view before it is destroyed, as the document lives on in the frame and would
    // keep a dead view.
    counting.SetDocument(nullptr);
}

TEST(VantuMainFrame, AboutShowsTheAboutBox)
{
    Rig r;
    int shown = 0;
    // The hook is called when a dialog is run modally. It checks the title and presses OK, so the
    // test does not wait for an operator.
    auto previous = platform::ui::Dialog::SetModalHook([&](platform::ui::Dialog& d) {
        ++shown;
        EXPECT_EQ(d.GetWindowText(), "About Vantu");
        platform::ui::DialogDriver(d).Click(platform::process::IDOK);
    });
    EXPECT_TRUE(r.frame->SendCommand(AppAbout));
    // The hook refers to the local counter, so the previous one must be back before the test
    // returns and other dialogs are run.
    platform::ui::Dialog::SetModalHook(previous);
    EXPECT_EQ(shown, 1);
}

TEST(VantuMainFrame, GalleryScreenshotOfTheFrame)
{
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    Rig r(3, 0);
    StatusCustomBlock custom = r.status.GetCustomFields();
    custom.StatusLines = 2;
    custom.FontSize = 16;
    r.status.SetCustomFields(custom);
    r.frame->ApplyStatusSettings();
    r.frame->MoveWindow({0, 0, 1000, 400});
    r.SetGain(0, 40);
    r.SetGain(1, -12);
    // The gains went straight into the store, so the boxes have to be brought up to date before
    // the picture is taken.
    r.frame->UpdateGainBoxes();
    r.navigation = 2;
    r.frame->UpdateStatusPanes();
    r.frame->PeriodicUpdate();
    r.frame->ShowStatusText("Lat 57 08.2345 N  Lon 002 05.4321 W | 12:34:56 | SB 1024 | SL 1023 | SBS 512 498 | "
                            "M 7 | 12.5 M | 1493 M/S | 11.2 C | OF:0 | Pitch 0.4 Roll -1.2 Hdg 123.4 | ");
    Application::PumpMessages();
    // Only the saving is checked, not the picture; that is left to whoever looks at it.
    EXPECT_TRUE(platform::ui::DialogDriver(*r.frame).SaveScreenshot((folder / "vantu-main-frame.png").string()));
}

} // namespace
} // namespace vantu::test
