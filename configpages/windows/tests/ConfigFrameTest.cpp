// The configuration dialogs in the main frame's dialog slots: which class,
// template and title each command opens on each system type, the open and
// close protocol, the reload after a configuration load, and a picture of
// each dialog at its real size.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "configpages/windows/ConfigPageFactories.h"
#include "configpages/windows/configPrintMP.h"
#include "configpages/windows/tests/ConfigTestSupport.h"
#include "mainframe/MainFrameMenus.h"
#include "mainframe/tests/MainFrameTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using State = MainFrameDialogs::State;

// Sends menu commands to a main frame built for a system type and follows the dialog slot each one
// controls. A row gives the command id, system type, expected class, template id and title; the
// same id can open different classes, as 32776 does for types 4 and 5. A command opens an empty
// slot and empties one that is in use. Done only marks the slot Closed, and a later service
// destroys the dialog. Three tests walk the table with a fresh frame per row, while image capture,
// which needs a channel as well, is handled apart.
const CommandCase kCommands[] = {
    {32776, 4, "configDisplaySS", 164, "Display Configuration"},
    {32776, 41, "configDisplaySibb", 412, "Display Configuration"},
    {32776, 27, "configDisplayRulm", 404, "Display Configuration"},
    {32776, 1, "configDisplayLSS", 295, "Display Configuration"},
    {32776, 17, "configDisplayGeo", 324, "Display Configuration"},
    {32776, 5, "configDisplaySB", 165, "Display Configuration"},
    {32776, 18, "configDisplayIMP", 339, "Display Configuration"},
    {32776, 10, "configDisplayDYLD", 193, "Display Configuration"},
    {32866, 4, "ConfigAlerts", 163, "Alert Configuration"},
    {32778, 4, "configNav", 154, "NMEA Navigation Configuration"},
    {32848, 4, "CNavOffsetsConfig", 200, "Navigation - Fixed Offsets"},
    {32888, 18, "ASLSensorOffsets", 393, "Sensor Placement Configuration"},
    {32874, 4, "configNavOut", 362, "NMEA Navigation Output"},
    {32868, 4, "LaybackConfiguration", 333, "Layback"},
    {32833, 4, "configPrintMP", 166, "Printer Configuration"},
    {32863, 17, "configTowVehicle", 329, "Tow Vehicle Selection"},
    {32853, 4, "configTarget2", 314, "External Features Configuration"},
    {32867, 10, "ConfigSerial", 332, "Serial Configuration"},
    {32867, 4, "ConfigSerialC", 347, "Serial Configuration"},
    {32836, 1, "configNetwork", 178, "Network Configuration"},
    {32923, 4, "configTimeSet", 414, "System Time Set Configuration"},
    {32869, 1, "configRecord", 150, "Record Configuration"},
    {32869, 19, "configRecordGeo", 326, "Record Configuration"},
    {32869, 48, "configRecordSBPP", 431, "Record Configuration"},
    {32835, 4, "couplingConfiguration", 177, "Trigger Configuration"},
    {32835, 30, "loneCouplingConfiguration", 294, "Trigger Configuration"},
    {32835, 20, "couplingConfigurationJorv", 313, "Trigger Configuration"},
};

// Joins a ConfigRig and a main frame of the same system type, and registers the configuration
// dialogs with the frame so that its commands can create them.
struct FramedConfig {
    explicit FramedConfig(int type) : rig(type), frame(type)
    {
        frame.host.state.SystemType = type;
        // The services object is copied, but its pointers and callbacks still lead to this rig's
        // records. Edits made through the rig therefore reach the dialogs, while replacing a
        // member of rig.services later would not.
        services = std::make_shared<ConfigPageServices>(rig.services);
        RegisterConfigPages(frame.frame->Dialogs(), services);
    }
    CMainFrame& Frame() { return *frame.frame; }
    // Declared before the frame and so destroyed after it: the dialogs in the frame's slots use
    // the rig's stores, which must outlive them.
    ConfigRig rig;
    FrameOfType frame;
    std::shared_ptr<ConfigPageServices> services;
};

TEST(ConfigCommands, EachCommandOpensTheClassOfTheSystemType)
{
    for (const CommandCase& c : kCommands) {
        // A new frame for each row, so no slot or setting carries over from the previous command.
        FramedConfig f(c.type);
        CMainFrame& frame = f.Frame();
        EXPECT_EQ(CMainFrame::DialogClassFor(c.id, c.type), c.className);
        // Asserts that this system type's menu offers the command at all; the steps after it would
        // otherwise test something a user cannot reach.
        ASSERT_TRUE(MenuCarries(MainFrameMenuFor(c.type), c.id)) << c.id << " type " << c.type;
        platform::ui::CmdUI ui(c.id);
        // The update handler must both recognise the command and leave it enabled.
        EXPECT_TRUE(frame.OnUpdateCmdMsg(ui) && ui.Enabled()) << c.id;
        ASSERT_TRUE(frame.SendCommand(c.id)) << c.id;
        FrameDialog* d = frame.Dialogs().Get(c.className);
        // Stops the test here, since the lines below dereference the dialog.
        ASSERT_NE(d, nullptr) << c.className;
        EXPECT_EQ(d->Window().TemplateId(), c.resource);
        EXPECT_EQ(d->Window().GetWindowText(), c.title) << c.className;
        EXPECT_TRUE(d->Window().IsWindowVisible());
        // Centred, no close box.
        EXPECT_EQ(d->Window().Template().style & platform::ui::DS_SYSMENU, 0u) << c.className;
        EXPECT_NE(d->Window().Template().style & platform::ui::DS_CENTER, 0u) << c.className;
    }
    // No trigger dialog for type 17.
    EXPECT_EQ(CMainFrame::DialogClassFor(32835, 17), "");
}

// Walks each row through the slot states Empty, Open and Closed. Each sequence ends with the slot
// Empty, which the next one needs, because a command sent to an occupied slot removes the dialog
// instead of opening one.
TEST(ConfigCommands, Lifecycle)
{
    for (const CommandCase& c : kCommands) {
        FramedConfig f(c.type);
        CMainFrame& frame = f.Frame();
        // The services below are the test's own: the frame's stand-in timer
        // would otherwise run one whenever a busy machine delays a step.
        frame.KillTimer(1);
        MainFrameDialogs& d = frame.Dialogs();
        // Done: closed, destroyed at the next service.
        frame.SendCommand(c.id);
        DialogDriver(d.Get(c.className)->Window()).Click(platform::ui::IDOK);
        EXPECT_EQ(d.GetState(c.className), State::Closed) << c.className;
        // The window is hidden but the object still exists, so Get can be used until the service
        // below destroys it.
        EXPECT_FALSE(d.Get(c.className)->Window().IsWindowVisible());
        d.Service(c.className);
        EXPECT_EQ(d.GetState(c.className), State::Empty) << c.className;
        // Done, then the command before the service: removed; the next opens.
        frame.SendCommand(c.id);
        DialogDriver(d.Get(c.className)->Window()).Click(platform::ui::IDOK);
        // On a Closed slot the command only clears it. Without a service in between, a user has to
        // send it again to see the dialog.
        frame.SendCommand(c.id);
        EXPECT_EQ(d.GetState(c.className), State::Empty) << c.className;
        // The command twice: open, then destroyed at once.
        frame.SendCommand(c.id);
        frame.SendCommand(c.id);
        EXPECT_EQ(d.GetState(c.className), State::Empty) << c.className;
        // Escape hides but the dialog still counts as open and is not refreshed.
        frame.SendCommand(c.id);
        // Unlike Done, Escape hides the window without changing the slot's state.
        DialogDriver(d.Get(c.className)->Window()).PressKey(platform::ui::IDOK, platform::ui::VK_ESCAPE);
        EXPECT_EQ(d.GetState(c.className), State::Open) << c.className;
        EXPECT_FALSE(d.Get(c.className)->Window().IsWindowVisible());
        // A service destroys only what is Closed, so the hidden dialog survives it.
        d.Service(c.className);
        EXPECT_EQ(d.GetState(c.className), State::Open) << c.className;
        // The slot still counts as Open, so this command removes the hidden dialog and it takes
        // the next one to show a window again.
        frame.SendCommand(c.id);
        EXPECT_EQ(d.GetState(c.className), State::Empty) << c.className;
        frame.SendCommand(c.id);
        EXPECT_TRUE(d.Get(c.className)->Window().IsWindowVisible()) << c.className;
        // A configuration load: the open dialog re-reads and stays open.
        frame.ReloadOpenDialogs();
        EXPECT_EQ(d.GetState(c.className), State::Open) << c.className;
        // Empties the slot once more, showing that a reload leaves the usual open and close
        // behaviour intact.
        frame.SendCommand(c.id);
        EXPECT_EQ(d.GetState(c.className), State::Empty) << c.className;
    }
}

// "&Load Configuration ..." with dialogs open shows the loaded values at
// the next service; a closed dialog is destroyed.
TEST(ConfigCommands, LoadConfigurationShowsTheLoadedValues)
{
    FramedConfig f(1);
    CMainFrame& frame = f.Frame();
    MainFrameDialogs& d = frame.Dialogs();
    frame.SendCommand(32866);
    frame.SendCommand(32869);
    frame.SendCommand(32836);
    // Gives the alert dialog a service before the values change, so the later check needs a real
    // re-read and not just a first fill.
    d.Service("ConfigAlerts");
    f.rig.ChangeAlerts([](AlertSettings& a) { a.AltitudeWarningLevel = 42; });
    // The settings are read as a whole, changed in one port and written back, which keeps the
    // other links as they were.
    NetworkSettings s = f.rig.links.GetSettings();
    s[NetworkSettings::SonarCommand].port = 4321;
    f.rig.links.SetSettings(s);
    // Leaves configRecord Closed while the other two stay Open, so the reload meets both states.
    DialogDriver(d.Get("configRecord")->Window()).Click(platform::ui::IDOK);
    frame.ReloadOpenDialogs();
    // The reload itself has to clear the closed slot, as no service is called for it here.
    EXPECT_EQ(d.GetState("configRecord"), State::Empty);
    d.Service("ConfigAlerts");
    d.Service("configNetwork");
    EXPECT_EQ(Shown(d.Get("ConfigAlerts")->Window(), 1098), "  42.0");
    EXPECT_EQ(Shown(d.Get("configNetwork")->Window(), 1135), "4321");
}

TEST(ConfigCommands, ImageCaptureChannelsHaveTheirOwnSlotsAndTitles)
{
    struct Capture {
        int id, channel;
        const char* title;
    };
    FramedConfig f(4);
    CMainFrame& frame = f.Frame();
    frame.KillTimer(1);  // a service would destroy the closed slot before it is looked at
    MainFrameDialogs& d = frame.Dialogs();
    // Command ids do not follow channel order: 32933 is channel 1 and 32932 is channel 2. Channel
    // 3 has no suffix, so its title ends in a space.
    for (const Capture c : {Capture{32930, 0, "Image Capture Configuration SB"},
                            Capture{32933, 1, "Image Capture Configuration SSL"},
                            Capture{32932, 2, "Image Capture Configuration SSH"},
                            Capture{32944, 3, "Image Capture Configuration "}}) {
        ASSERT_TRUE(frame.SendCommand(c.id)) << c.id;
        // The four dialogs share one class name, so the channel is what tells their slots apart;
        // all four stay open together.
        FrameDialog* dialog = d.Get("configImageCapture", c.channel);
        ASSERT_NE(dialog, nullptr) << c.id;
        EXPECT_EQ(dialog->Window().GetWindowText(), c.title);
        // The cast relies on the slot's class name, and checks that the dialog was built for the
        // channel it is filed under.
        EXPECT_EQ(static_cast<configImageCapture&>(dialog->Window()).Channel(), c.channel);
    }
    // Done clears the flag of its own channel only.
    DialogDriver(d.Get("configImageCapture", 2)->Window()).Click(platform::ui::IDOK);
    // Closed and not yet Empty, because the timer is stopped and nothing services the slot.
    EXPECT_EQ(d.GetState("configImageCapture", 2), State::Closed);
    EXPECT_EQ(d.GetState("configImageCapture", 1), State::Open);
}

TEST(ConfigGallery, EveryDialogAtItsRealSize)
{
    const std::filesystem::path folder = std::filesystem::path(CONFIGPAGES_SCREENSHOT_DIR);
    // Creates missing parent folders and accepts a folder left by an earlier run.
    std::filesystem::create_directories(folder);
    for (const CommandCase& c : kCommands) {
        FramedConfig f(c.type);
        CMainFrame& frame = f.Frame();
        frame.SendCommand(c.id);
        FrameDialog* d = frame.Dialogs().Get(c.className);
        ASSERT_NE(d, nullptr);
        // Brings the controls up to date before the picture is taken, since no service is called
        // in this loop.
        d->RefreshIfChanged();
        // Class names are unique in the table, so no picture overwrites another.
        const std::string file = (folder / (std::string(c.className) + ".png")).string();
        EXPECT_TRUE(DialogDriver(d->Window()).SaveScreenshot(file)) << file;
        frame.SendCommand(c.id);
    }
    // Image capture is not in the table; channel 1 supplies the one picture for its dialog.
    FramedConfig f(4);
    f.Frame().SendCommand(32933);
    FrameDialog* capture = f.Frame().Dialogs().Get("configImageCapture", 1);
    ASSERT_NE(capture, nullptr);
    capture->RefreshIfChanged();
    EXPECT_TRUE(DialogDriver(capture->Window()).SaveScreenshot((folder / "configImageCapture.png").string()));
}

}  // namespace
}  // namespace nerivade::test
