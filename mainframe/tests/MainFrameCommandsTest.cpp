// The menu commands over the dialog slots, with a recording fake for every
// dialog class.
#include <gtest/gtest.h>

#include "display/BathyDisplayParameters.h"
#include "display/windows/CSubBottomWindow.h"
#include "display/windows/DisplayControlPage.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"
#include "mainframe/DiagnosticPages.h"
#include "mainframe/tests/MainFrameTestSupport.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/DialogDriver.h"

namespace nerivade {
namespace {

using test::Calls;
using test::Fake;
using test::FrameOfType;
using State = MainFrameDialogs::State;

// A new frame is made for each row, as its system type is given when it is built. The type picks
// the class behind a command: 32776 opens configDisplaySS on type 29 but configDisplayLSS on type
// 1. The second press has to finish the page first and then delete it.
TEST(MainFrameCommands, EachCommandOpensTheClassOfItsTypeAndASecondPressCloses)
{
    struct Case { int id; int type; const char* className; int resource; };
    const Case cases[] = {
        {32776, 29, "configDisplaySS", 164}, {32776, 1, "configDisplayLSS", 295}, {32776, 41, "configDisplaySibb", 412},
        {32776, 18, "configDisplayIMP", 339}, {32869, 48, "configRecordSBPP", 431}, {32869, 17, "configRecordGeo", 326},
        {32869, 1, "configRecord", 150}, {32835, 20, "couplingConfigurationJorv", 313},
        {32835, 4, "couplingConfiguration", 177}, {32835, 30, "loneCouplingConfiguration", 294},
        {32867, 10, "ConfigSerial", 332}, {32867, 28, "ConfigSerialC", 347}, {32815, 47, "advancedSLMPDFControls", 423},
        {32815, 38, "advancedHeskControls", 391}, {32815, 4, "advancedSSControls", 176},
        {32849, 33, "advancedRulmControls", 187}, {32849, 18, "advancedLSSControls", 293},
        {32860, 13, "ExternalDeviceControlDialog", 315}, {32860, 22, "ExternalDeviceControl1Dialog", 363},
        {32878, 29, "topsideStatusInfo4", 378}, {32878, 39, "topsideStatusInfo2", 377},
        {32878, 45, "topsideStatusInfoRulm", 405}, {32847, 5, "SBXTFControl", 195},
        {32865, 4, "FloatingAltitudeDisplay", 331}, {32907, 41, "SituationDisplaysAndOptions", 403},
        {32926, 27, "SonarSerialConfigurationDialog", 417}, {32925, 45, "SonarConfigSelection", 420},
        {32894, 27, "BathymetricProcessingAdvancedParameterConfigurationDialog", 396},
    };
    for (const Case& c : cases) {
        FrameOfType f(c.type);
        test::RegisterFakes(*f.frame);
        EXPECT_EQ(CMainFrame::DialogClassFor(c.id, c.type), c.className) << c.id << " type " << c.type;
        ASSERT_TRUE(f.frame->SendCommand(c.id)) << c.id;
        // The page belongs to its slot and is destroyed by the second press below, so d must not
        // be used after that.
        test::FakeDialog* d = Fake(*f.frame, c.className);
        ASSERT_NE(d, nullptr) << c.className;
        EXPECT_EQ(d->TemplateId(), c.resource);
        EXPECT_TRUE(d->IsWindowVisible());
        EXPECT_EQ(f.frame->Dialogs().GetState(c.className), State::Open);
        // All fakes write to this one log. Clearing it drops what opening wrote, so the comparison
        // below sees the closing alone.
        Calls().clear();
        EXPECT_TRUE(f.frame->SendCommand(c.id));
        EXPECT_EQ(f.frame->Dialogs().GetState(c.className), State::Empty) << c.className;
        EXPECT_EQ(Calls(), (std::vector<std::string>{std::string(c.className) + ":Finish",
                                                     std::string(c.className) + ":deleted"}));
    }
    // Types without a choice do nothing.
    EXPECT_EQ(CMainFrame::DialogClassFor(32835, 17), "");
    EXPECT_EQ(CMainFrame::DialogClassFor(32878, 50), "");
}

// Registers two classes and leaves the others without a factory. A command whose dialog cannot be
// made has to be greyed, and sending it all the same must return false and leave the slot Empty.
TEST(MainFrameCommands, UnregisteredTargetsAreGreyed)
{
    FrameOfType f(41);
    test::RegisterFakes(*f.frame, {"SituationDisplaysAndOptions", "configDisplaySibb"});
    auto enabled = [&](int id) {
        platform::ui::CmdUI ui(id);
        // A command no target takes is disabled as well.
        return f.frame->OnUpdateCmdMsg(ui) && ui.Enabled();
    };
    EXPECT_TRUE(enabled(32907));
    EXPECT_TRUE(enabled(32776));
    for (int id : {32926, 32869, 32815, 32893, 32896, 32840})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(f.frame->SendCommand(32926));
    EXPECT_EQ(f.frame->Dialogs().GetState("SonarSerialConfigurationDialog"), State::Empty);
}

// Follows a slot from Open through Closed to Empty. Done moves it to Closed but keeps the object,
// because deleting it there would pull the page from under its own click handling; the next
// UpdateToolBarValues deletes it. Escape does not touch the slot state.
TEST(MainFrameCommands, DoneClearsTheSharedRecordFlagAndEscapeOnlyHides)
{
    FrameOfType f(48);
    test::RegisterFakes(*f.frame);
    f.frame->KillTimer(1);  // the test services the slots itself
    MainFrameDialogs& d = f.frame->Dialogs();
    f.frame->SendCommand(32869);
    EXPECT_TRUE(d.OpenFlag("configRecordSBPP"));
    EXPECT_TRUE(d.OpenFlag("configRecord"));  // one flag for the three
    test::FakeDialog* page = Fake(*f.frame, "configRecordSBPP");

    // Escape hides the page and leaves it open: it is refreshed once shown again.
    platform::ui::DialogDriver(*page).PressKey(1000, platform::ui::VK_ESCAPE);
    EXPECT_FALSE(page->IsWindowVisible());
    EXPECT_EQ(d.GetState("configRecordSBPP"), State::Open);
    page->ShowWindow(platform::ui::SW_SHOW);
    Calls().clear();
    f.frame->UpdateToolBarValues();  // type 48 services its record page
    EXPECT_EQ(Calls(), std::vector<std::string>{"configRecordSBPP:RefreshIfChanged"});

    // Done finishes and clears the shared flag; the next update destroys the page.
    Calls().clear();
    platform::ui::DialogDriver(*page).Click(platform::ui::IDOK);
    EXPECT_EQ(Calls(), std::vector<std::string>{"configRecordSBPP:Finish"});
    EXPECT_FALSE(d.OpenFlag("configRecord"));
    EXPECT_EQ(d.GetState("configRecordSBPP"), State::Closed);
    // This deletes the object, so page dangles from here on and the checks go through the slot and
    // the log.
    f.frame->UpdateToolBarValues();
    EXPECT_EQ(d.GetState("configRecordSBPP"), State::Empty);
    EXPECT_EQ(Calls().back(), "configRecordSBPP:deleted");
}

TEST(MainFrameCommands, DisplayTwiceReloadAndImageCapture)
{
    FrameOfType f(4);
    test::RegisterFakes(*f.frame);
    f.frame->KillTimer(1);  // the test services the slots itself
    MainFrameDialogs& d = f.frame->Dialogs();
    f.frame->SendCommand(32776);
    f.frame->SendCommand(32776);
    EXPECT_EQ(d.GetState("configDisplaySS"), State::Empty);

    // After a load: an open page re-reads, a page its user closed goes.
    f.frame->SendCommand(32776);  // configDisplaySS
    f.frame->SendCommand(32778);  // configNav
    f.frame->SendCommand(32866);  // ConfigAlerts
    f.frame->SendCommand(32932);  // image capture slot 2
    // Done leaves ConfigAlerts in state Closed. With the frame's timer stopped nothing deletes it
    // before the reload, so its deletion turns up among the calls of command 1031.
    platform::ui::DialogDriver(*Fake(*f.frame, "ConfigAlerts")).Click(platform::ui::IDOK);
    Calls().clear();
    // The reload treats pages by class and state: configDisplaySS and configImageCapture read
    // their settings again at once, configNav is merely marked, and the closed page is deleted.
    // The comparison fixes the order as well.
    f.frame->SendCommand(1031);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"configDisplaySS:LoadFromSettings", "configNav:MarkForUpdate",
                                                 "ConfigAlerts:deleted", "configImageCapture:LoadFromSettings"}));
    EXPECT_EQ(d.GetState("ConfigAlerts"), State::Empty);

    // The image capture commands: their slot and title.
    EXPECT_EQ(Fake(*f.frame, "configImageCapture", 2)->GetWindowText(), "Image Capture Configuration SSH");
    // Slot numbers run against command numbers: 32932 has slot 2 and the SSH title, 32933 has slot
    // 1 and the SSL title. Both pages share one class name, so the slot is needed to tell them
    // apart.
    f.frame->SendCommand(32933);
    EXPECT_EQ(Fake(*f.frame, "configImageCapture", 1)->Index(), 1);
    EXPECT_EQ(Fake(*f.frame, "configImageCapture", 1)->GetWindowText(), "Image Capture Configuration SSL");
}

// Three dialogs are in play. Opening the basic controls with 32893 empties the slot of the
// advanced ones that 32903 opened, while the engineering dialog of 32894 is outside this rule and
// stays open beside them.
TEST(MainFrameCommands, BasicAndAdvancedBathymetryControlsExcludeEachOther)
{
    FrameOfType f(41);
    test::RegisterFakes(*f.frame);
    MainFrameDialogs& d = f.frame->Dialogs();
    const char* basic = "BathymetricProcessingParameterConfigurationDialog";
    const char* advanced = "BathymetricDataFilteringDialog";
    const char* engineering = "BathymetricProcessingAdvancedParameterConfigurationDialog";
    f.frame->SendCommand(32903);
    f.frame->SendCommand(32894);
    f.frame->SendCommand(32893);  // replaces the advanced controls
    EXPECT_EQ(d.GetState(basic), State::Open);
    EXPECT_EQ(d.GetState(advanced), State::Empty);
    EXPECT_EQ(d.GetState(engineering), State::Open);
    f.frame->SendCommand(32893);  // closing one leaves the other alone
    EXPECT_EQ(d.GetState(basic), State::Empty);
    EXPECT_EQ(d.GetState(engineering), State::Open);

    // A bathymetry window tells the display side whether it is open, however it closes.
    auto flags = [&] {
        // Reads a new copy on each call, as an earlier one would not follow later changes. The
        // numbers stand for interferometry, binning, seafloor and uncertainty, in that order.
        BathyDisplayParameters copy;
        f.host.store.GetBathyDisplayParameters(copy);
        return std::vector<int>{copy.InterferometryOpen, copy.BinningOpen, copy.SeafloorOpen, copy.UncertaintyMode};
    };
    // Its menu item is checked while it is open.
    auto checked = [&](int id) {
        // Checked may hold no value, which value_or reads as unchecked. The EXPECT makes sure that
        // a target took the command, since an unchecked item would otherwise prove nothing.
        platform::ui::CmdUI ui(id);
        EXPECT_TRUE(f.frame->OnUpdateCmdMsg(ui)) << id;
        return ui.Checked().value_or(false);
    };
    EXPECT_FALSE(checked(32896));
    f.frame->SendCommand(32896);
    f.frame->SendCommand(32924);
    EXPECT_EQ(flags(), (std::vector<int>{1, 0, 0, 1}));
    EXPECT_TRUE(checked(32896));
    EXPECT_FALSE(checked(32911));
    f.frame->SendCommand(32896);
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 1}));
    EXPECT_FALSE(checked(32896));
    // Cleared once the frame destroys the closed window (its own refresh may
    // already have done so while the click was handled).
    platform::ui::DialogDriver(*Fake(*f.frame, "BathymetricUncertaintyDisplay")).Click(platform::ui::IDOK);
    f.frame->ServiceDialogs();
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0, 0}));
}

// A diagnostic page keeps its object when the command is pressed again: it is hidden or shown, and
// diagnosticsHold goes to 0 or 1 with it. Comparing pointers proves that neither hiding nor the
// reload command 1031 makes a new page.
TEST(MainFrameCommands, DiagnosticPagesAreShownAndHiddenNeverDestroyed)
{
    FrameOfType f(18);
    test::RegisterFakes(*f.frame);
    // On type 18 this setting chooses the page: 0 gives diagnosticInfoJorv and 3 gives
    // diagnosticInfoDYL. It is read again at a later press, so the change further down works
    // without a new frame.
    f.host.general.PallantPort = 0;
    f.frame->SendCommand(32840);
    test::FakeDialog* page = Fake(*f.frame, "diagnosticInfoJorv");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->IsWindowVisible());
    // Held, so that the diagnostic watch leaves the page the operator asked for.
    EXPECT_EQ(f.host.general.diagnosticsHold.load(), 1);
    f.frame->SendCommand(32840);
    EXPECT_FALSE(page->IsWindowVisible());
    EXPECT_EQ(f.host.general.diagnosticsHold.load(), 0);
    f.frame->SendCommand(32840);
    EXPECT_TRUE(page->IsWindowVisible());
    EXPECT_EQ(f.host.general.diagnosticsHold.load(), 1);
    EXPECT_EQ(Fake(*f.frame, "diagnosticInfoJorv"), page);
    f.frame->SendCommand(1031);
    EXPECT_EQ(Fake(*f.frame, "diagnosticInfoJorv"), page);
    f.host.general.PallantPort = 3;  // the multiplexer's page from now on
    f.frame->SendCommand(32840);
    EXPECT_NE(Fake(*f.frame, "diagnosticInfoDYL"), nullptr);
}

// The depth warning counts as answered only by its "Done": the program
// taking it away (the towfish went back below its minimum depth) leaves it
// unanswered, so that the watch raises it again.
TEST(MainFrameCommands, DepthWarningTakenAwayIsNotAnswered)
{
    FrameOfType f(4);
    // Registers the real dialog in place of a fake, because its own handling of Done is what
    // records the answer. The factory holds f by reference, so f has to outlive its use.
    f.frame->Dialogs().Register("fishOutOfWater", [&f](int) -> std::unique_ptr<FrameDialog> {
        auto warning = std::make_unique<fishOutOfWater>();
        warning->SetOwner(f.frame.get());
        return warning;
    });
    std::atomic<std::uint8_t>& answered = f.host.state.fishOutOfWaterAcknowledged;
    ASSERT_NE(f.frame->Dialogs().Open("fishOutOfWater"), nullptr);
    // Closes the dialog from the program's side. The slot is empty at once and the flag stays 0;
    // the next Open builds a new dialog, and its Done sets the flag to 1.
    f.frame->Dialogs().Close("fishOutOfWater", 0, false);
    EXPECT_EQ(f.frame->Dialogs().Get("fishOutOfWater"), nullptr);
    EXPECT_EQ(answered.load(), 0);
    FrameDialog* warning = f.frame->Dialogs().Open("fishOutOfWater");
    ASSERT_NE(warning, nullptr);
    platform::ui::DialogDriver(warning->Window()).Click(platform::ui::IDOK);
    EXPECT_EQ(answered.load(), 1);
}

// Opening the calibration turns subsystem 2 off and subsystem 1 on and sets PulseReselect to -1 in
// both. Closing sets PulseReselect to 1 in both but does not bring back the earlier SonarOn
// values, so subsystem 2 stays off.
TEST(MainFrameCommands, MultiPulseCalibrationOnType34)
{
    FrameOfType f(34);
    test::RegisterFakes(*f.frame);
    // The starting values 5 and 0 differ from all results expected below, so a setting left
    // untouched would be noticed.
    for (int i : {1, 2})
        test::ChangeSettings(i, [](SubsystemSettings& s) { s.SonarOn = 5; s.PulseReselect = 0; });
    f.frame->SendCommand(32772);
    ASSERT_NE(Fake(*f.frame, "multiPulseCalibration"), nullptr);
    SonarIF& sonar = SonarIF::Instance();
    EXPECT_EQ(sonar.GetSettings(2).SonarOn, 0);
    EXPECT_EQ(sonar.GetSettings(1).SonarOn, 1);
    EXPECT_EQ(sonar.GetSettings(1).PulseReselect, -1);
    EXPECT_EQ(sonar.GetSettings(2).PulseReselect, -1);
    f.frame->SendCommand(32772);
    EXPECT_EQ(Fake(*f.frame, "multiPulseCalibration"), nullptr);
    EXPECT_EQ(sonar.GetSettings(2).SonarOn, 0);
    EXPECT_EQ(sonar.GetSettings(1).SonarOn, 1);
    EXPECT_EQ(sonar.GetSettings(1).PulseReselect, 1);
    EXPECT_EQ(sonar.GetSettings(2).PulseReselect, 1);
}

// With no display window there are no control pages to show or hide, so command 32852 has just the
// flag and the check mark of its menu item to change. A second press sets the flag again.
TEST(MainFrameCommands, ControlDialogsWithoutADisplayWindowOnlyToggleTheFlag)
{
    FrameOfType f(4);
    EXPECT_TRUE(f.frame->ControlPagesShown());
    f.frame->SendCommand(32852);
    EXPECT_FALSE(f.frame->ControlPagesShown());
    EXPECT_EQ(f.frame->GetMenu().GetSubMenu(1).GetMenuState(2, platform::ui::MF_BYPOSITION) & platform::ui::MF_CHECKED,
              0);
    f.frame->SendCommand(32852);
    EXPECT_TRUE(f.frame->ControlPagesShown());
}

}  // namespace
}  // namespace nerivade

namespace nerivade {
namespace {

TEST(MainFrameCommands, BathymetryWindowsReopenWhereTheyStood)
{
    // The order is binding: the index here is also the index into the saved placements and the one
    // BathymetryWindow takes.
    const char* classes[] = {"BathymetricInterferometryDisplay", "BathymetricBinningDisplay", "SeafloorDisplay",
                             "BathymetricProcessingParameterConfigurationDialog", "BathymetricDataFilteringDialog"};
    struct Case { std::vector<bool> saved; std::vector<bool> opened; };
    const Case cases[] = {
        {{true, false, true, true, true}, {true, false, true, true, false}},  // only the basic controls
        {{false, true, false, false, true}, {false, true, false, false, true}},
        {{false, false, false, false, false}, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        test::FrameOfType f(41);
        test::RegisterFakes(*f.frame);
        for (int i = 0; i < 5; ++i) {
            f.host.saved[static_cast<std::size_t>(i)].open = c.saved[static_cast<std::size_t>(i)];
            // Each window gets its own left edge, so a mix-up would show: window 0 stands at 40
            // and window 2 at 60. All are 360 wide and 300 high.
            f.host.saved[static_cast<std::size_t>(i)].placement.rcNormalPosition = {40 + i * 10, 50, 400 + i * 10, 350};
        }
        BathyDisplayParameters before;
        f.host.store.GetBathyDisplayParameters(before);
        f.frame->RestoreBathymetryWindows();
        BathyDisplayParameters after;
        f.host.store.GetBathyDisplayParameters(after);
        for (int i = 0; i < 5; ++i) {
            test::FakeDialog* d = Fake(*f.frame, classes[i]);
            EXPECT_EQ(d != nullptr, c.opened[static_cast<std::size_t>(i)]) << classes[i];
            if (d) {
                // Where it stood; a dialog of fixed size keeps its size.
                const platform::ui::Rect r = d->GetWindowPlacement().rcNormalPosition;
                EXPECT_EQ(r.left, 40 + i * 10) << classes[i];
                EXPECT_EQ(r.top, 50) << classes[i];
                EXPECT_EQ(f.frame->BathymetryWindow(i), d);
            }
        }
        EXPECT_EQ(after.InterferometryOpen, c.opened[0] ? 1 : 0);
        EXPECT_EQ(after.BinningOpen, c.opened[1] ? 1 : 0);
        EXPECT_EQ(after.SeafloorOpen, c.opened[2] ? 1 : 0);
        // The change count rises by one for each display window opened, but not for the control
        // dialogs: in the first case windows 0, 2 and 3 open and the count rises by 2.
        const int displays = int(c.opened[0]) + int(c.opened[1]) + int(c.opened[2]);
        EXPECT_EQ(after.ChangeCount, before.ChangeCount + displays);

        // A second restore neither makes nor moves a window, nor marks the record again.
        if (test::FakeDialog* d = Fake(*f.frame, classes[1])) {
            // Reached in the second case alone, where the binning window is open. It is moved away
            // from its saved corner at 50, 50, so a restore that placed it again would be noticed.
            d->MoveWindow({5, 5, 300, 200});
            const platform::ui::WindowPlacement moved = d->GetWindowPlacement();
            f.frame->RestoreBathymetryWindows();
            EXPECT_EQ(Fake(*f.frame, classes[1]), d);
            EXPECT_EQ(d->GetWindowPlacement(), moved);
            BathyDisplayParameters again;
            f.host.store.GetBathyDisplayParameters(again);
            EXPECT_EQ(again.ChangeCount, after.ChangeCount);
        }
    }
}

// A Disk page that notes the actions the tool bar asks of it.
struct NotingDiskPage : DisplayControlPage {
    // Static, because the base class takes the template in its constructor, before any ordinary
    // member of the page exists.
    static inline const platform::ui::DialogTemplate Template{214, "Disk", 670, 50, platform::ui::kPage, {}};
    NotingDiskPage() : DisplayControlPage(Template) {}
    void OnPlay() override { calls.push_back("OnPlay"); }
    void OnPause() override { calls.push_back("OnPause"); }
    void OnStop() override { calls.push_back("OnStop"); }
    void OnFastForward() override { calls.push_back("OnFastForward"); }
    void OnRecord() override { calls.push_back("OnRecord"); }
    void OnRecordPause() override { calls.push_back("OnRecordPause"); }
    void OnRecordStop() override { calls.push_back("OnRecordStop"); }
    std::vector<std::string> calls;
};

struct DiskHost : test::WindowHost {
    using WindowHost::WindowHost;
    // Puts the noting page into the Disk slot and leaves the other slots to the base class. The
    // host keeps disk as a plain pointer and never deletes the page, so disk is valid only as long
    // as the page lives.
    DisplayControlPage* CreatePage(int slot, int channel, CSubBottomWindow& window, CSubBottomData& data) override
    {
        if (slot == CSubBottomWindow::kDisk)
            return disk = new NotingDiskPage;
        return WindowHost::CreatePage(slot, channel, window, data);
    }
    NotingDiskPage* disk = nullptr;
};

TEST(MainFrameCommands, RecordAndPlaybackButtonsReachTheDiskPage)
{
    // Type 2 has no Disk tab: the page object still takes the commands.
    for (int type : {4, 2}) {
        FrameOfType f(type);
        // Without a display window the commands do nothing.
        EXPECT_TRUE(f.frame->SendCommand(32799));
        DiskHost display(type);
        CSubBottomWindow window(display);
        // Display and window are local to this pass and are destroyed before the frame, so the
        // frame has to be given nullptr again at the end of the loop body.
        f.frame->SetDisplayWindow(&window);
        ASSERT_TRUE(window.Create(f.frame.get()));
        ASSERT_NE(display.disk, nullptr);
        // Seven commands lead to seven different actions, in the order sent: 32795 gives OnRecord,
        // 32799 gives OnPlay and 32802 gives OnFastForward.
        for (int id : {32795, 32796, 32797, 32799, 32800, 32801, 32802})
            EXPECT_TRUE(f.frame->SendCommand(id)) << id;
        EXPECT_EQ(display.disk->calls, (std::vector<std::string>{"OnRecord", "OnRecordPause", "OnRecordStop", "OnPlay",
                                                                 "OnPause", "OnStop", "OnFastForward"}))
            << "type " << type;
        // Switching a sonar on from the tool bar stops playback.
        display.disk->calls.clear();
        EXPECT_TRUE(f.frame->SendCommand(32786));
        EXPECT_TRUE(f.frame->SendCommand(32816));
        EXPECT_EQ(display.disk->calls, (std::vector<std::string>{"OnStop", "OnStop"})) << "type " << type;
        // The settings are kept in SonarIF and outlive the frame. Left alone, both sonars would
        // already be on when the pass for type 2 begins, and its commands would have nothing to
        // switch on.
        test::ChangeSettings(1, [](SubsystemSettings& s) { s.SonarOn = 0; });
        test::ChangeSettings(2, [](SubsystemSettings& s) { s.SonarOn = 0; });
        f.frame->OnExitNoSave();
        f.frame->SetDisplayWindow(nullptr);
    }
}

}  // namespace
}  // namespace nerivade
