// The panels in the main frame's dialog slots: which class each command opens
// on each system type, their lifecycle, the sends as bytes at a sonar on the
// command link, and a picture of each.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "controlpages/windows/ControlPanel.h"
#include "controlpages/windows/ControlPanelFactories.h"
#include "controlpages/windows/ExternalDeviceControls.h"
#include "controlpages/windows/FloatingReadouts.h"
#include "controlpages/windows/controlDialogs.h"
#include "controlpages/windows/diagTabProp.h"
#include "controlpages/windows/tests/PanelTestSupport.h"
#include "controlpages/windows/tests/StripTestSupport.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"
#include "mainframe/MainFrameMenus.h"
#include "mainframe/tests/MainFrameTestSupport.h"
#include "platform/testing/Wait.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;
using State = MainFrameDialogs::State;

// Each row gives a command id, a system type, the class that must open there, its dialog template
// and its title. The type belongs to the key: 32815 opens advancedSSControls on type 4 but
// advancedHeskControls on type 38. The class name is also the slot key passed to Get and the stem
// of the screenshot file, so a repeated name would overwrite its picture. A new row is picked up
// by the command, lifecycle and gallery tests alike.
const CommandCase kCommands[] = {
    {32773, 1, "controlDialogs", 144, "Advanced Sonar Controls"},
    {32815, 4, "advancedSSControls", 176, "Advanced Sonar Controls"},
    {32815, 38, "advancedHeskControls", 391, "Advanced Sonar Controls"},
    {32815, 41, "advancedSibbControls", 415, "Advanced Sonar Controls"},
    {32815, 47, "advancedSLMPDFControls", 423, "Advanced Sonar Controls"},
    {32849, 27, "advancedRulmControls", 187, "Advanced Sonar Controls"},
    {32849, 18, "advancedLSSControls", 293, "Advanced Sonar Controls"},
    {32847, 4, "DualSSXTFControl", 197, "XTF Controls"},
    {32847, 12, "SSXTFControl", 196, "XTF Controls"},
    {32847, 5, "SBXTFControl", 195, "XTF Control"},
    {32927, 5, "SEGYOutputControls", 430, "SEG-Y Controls"},
    {32860, 13, "ExternalDeviceControlDialog", 315, "External Device Controls"},
    {32860, 22, "ExternalDeviceControl1Dialog", 363, "External Device Controls"},
    {32864, 20, "CableCounter1", 330, "Cable Counter"},
    {32879, 4, "diagTabProp", 371, "Sonar Diagnostics"},
    {32865, 4, "FloatingAltitudeDisplay", 331, "Altitude"},
    {32875, 4, "FloatingDepthDisplay", 368, "Depth"},
    {32887, 18, "FloatingIceDisplay", 394, "Ice Draft"},
    {32876, 4, "FloatingPitchRollDisplay", 369, "Pitch/Roll"},
    {32895, 4, "FloatingWaterDepthDisplay", 399, "Water Depth"},
};

// A main frame of one system type with the panels registered in its dialog slots. Members are
// built in declaration order, so the rig exists before the frame and is destroyed after it. That
// matters because the services hold plain pointers into the rig.
struct FramedPanels {
    explicit FramedPanels(int type) : rig(type), frame(type)
    {
        frame.host.state.SystemType = type;
        // The rig's services are copied into a shared object that stays reachable after
        // registration. The gallery relies on this: it fills in displayData, alerts and cable
        // later, before it sends the command.
        services = std::make_shared<ControlPanelServices>(rig.services);
        RegisterControlPanels(frame.frame->Dialogs(), services);
    }
    PanelRig rig;
    FrameOfType frame;
    std::shared_ptr<ControlPanelServices> services;
};

TEST(PanelCommands, EachCommandOpensItsClassWhereItsMenuCarriesIt)
{
    for (const CommandCase& c : kCommands) {
        FramedPanels f(c.type);
        CMainFrame& frame = *f.frame.frame;
        ASSERT_TRUE(MenuCarries(MainFrameMenuFor(c.type), c.id)) << c.id << " type " << c.type;
        // Both halves are needed: the frame must recognise the id at all, and must leave its menu
        // item enabled for this type.
        platform::ui::CmdUI ui(c.id);
        EXPECT_TRUE(frame.OnUpdateCmdMsg(ui) && ui.Enabled()) << c.id;
        ASSERT_TRUE(frame.SendCommand(c.id)) << c.id;
        FrameDialog* d = frame.Dialogs().Get(c.className);
        ASSERT_NE(d, nullptr) << c.className;
        EXPECT_EQ(d->Window().TemplateId(), c.resource);
        EXPECT_EQ(d->Window().GetWindowText(), c.title) << c.className;
        EXPECT_TRUE(d->Window().IsWindowVisible());
    }
}

TEST(PanelCommands, Lifecycle)
{
    for (const CommandCase& c : kCommands) {
        FramedPanels f(c.type);
        CMainFrame& frame = *f.frame.frame;
        // The services below are the test's own: the frame's stand-in timer
        // would otherwise run one whenever a busy machine delays a step.
        frame.KillTimer(1);
        MainFrameDialogs& d = frame.Dialogs();
        // rfind with position 0 tests for a prefix. CableCounter1 is named separately because it
        // is closed like the floating windows without sharing their prefix.
        const bool floating = std::string(c.className).rfind("Floating", 0) == 0 || std::string(c.className) == "CableCounter1";
        // Done (the close box of the floating windows): closed, destroyed at the next service.
        frame.SendCommand(c.id);
        if (floating)
            DialogDriver(d.Get(c.className)->Window()).Close();
        else
            DialogDriver(d.Get(c.className)->Window()).Click(platform::ui::IDOK);
        // Closed still keeps the dialog object, which is why Get can be dereferenced on the next
        // line. Only after Service does the slot become Empty.
        EXPECT_EQ(d.GetState(c.className), State::Closed) << c.className;
        EXPECT_FALSE(d.Get(c.className)->Window().IsWindowVisible());
        d.Service(c.className);
        EXPECT_EQ(d.GetState(c.className), State::Empty) << c.className;
        // The command twice: open, then destroyed at once.
        frame.SendCommand(c.id);
        // The command toggles, so no Service call is needed between this and the check: the open
        // panel goes straight to Empty, without resting in Closed.
        frame.SendCommand(c.id);
        EXPECT_EQ(d.GetState(c.className), State::Empty) << c.className;
        // Escape only hides: still open for the frame.
        frame.SendCommand(c.id);
        if (!floating) {
            DialogDriver(d.Get(c.className)->Window()).PressKey(platform::ui::IDOK, platform::ui::VK_ESCAPE);
            EXPECT_EQ(d.GetState(c.className), State::Open) << c.className;
        }
        // A configuration load: the open panel re-reads, nothing is lost.
        frame.ReloadOpenDialogs();
        EXPECT_EQ(d.GetState(c.className), State::Open) << c.className;
        // Ends the third opening with the toggle, which must also work on a panel that Escape has
        // hidden, since its slot still counts as open.
        frame.SendCommand(c.id);
        EXPECT_EQ(d.GetState(c.className), State::Empty) << c.className;
    }
}

TEST(PanelCommands, SendsReachTheSonarAsBytes)
{
    // No test clock here, because the links of a real socket wait on real time.
    PanelRig rig(1, false);
    {
        // The road is declared inside its own block after the rig, so the connection is taken down
        // while the rig it was built on still exists.
        SonarRoad road(rig, 1);
        rig.sonar.sonar.LoadSettings();
        // Replaces the rig's recording link before any panel is opened, so that the panels send
        // over the connection.
        rig.services.commands = &road.Link();
        ASSERT_TRUE(road.WaitConnected());
        rig.sonar.sonar.Update();
        // What the update sends is not watched below; the panels' sends are.

        const SubsystemSettings s1 = rig.Live(1);
        const int sub = s1.SubSystem;
        auto panel = OpenPanel<controlDialogs>(rig.services);
        panel->RefreshIfChanged();  // the two gain queries
        Enter(*panel, 1070, "55");
        Enter(*panel, 1071, "20");
        DialogDriver(*panel).Click(1069);
        auto device = OpenPanel<ExternalDeviceControlDialog>(rig.services);
        DialogDriver(*device).Click(1219);
        DialogDriver(*device).Click(1033);
        auto diag = OpenPanel<diagTabProp>(rig.services);
        DialogDriver(*diag).Click(1304);

        // The typed 55 is a percentage of the overall pulse power, sent in tenths: an overall
        // power of 100 gives 100 * 55 / 100 * 10 = 550.
        const std::int32_t power = static_cast<std::int32_t>(s1.OverallPulsePower * 55.0f / 100.0f * 10.0f);
        // In order: the two gain queries, the power on both channels, the typed gain 20 as 20000
        // with the unchanged AGC, then the same gain with the AGC toggled. The toggle takes
        // channel 0's old value for both channels, so they end up equal even if they differed
        // before.
        std::vector<Command> expected = {Query(140, 20, 0), Query(140, 20, 1), Set(121, sub, 0, power),
                                         Set(121, sub, 1, power), Set(140, sub, 0, 20000), Set(141, sub, 0, s1.AGC[0]),
                                         Set(140, sub, 1, 20000), Set(141, sub, 1, s1.AGC[1]),
                                         Set(140, sub, 0, 20000), Set(141, sub, 0, s1.AGC[0] ? 0 : 1),
                                         Set(140, sub, 1, 20000), Set(141, sub, 1, s1.AGC[0] ? 0 : 1)};
        // Read after the device panel's clicks, so the expected payload is built from the settings
        // as those clicks left them.
        ResponderSettings responder = rig.sonar.sonar.GetResponderSettings();
        const auto bytes = responder.ToBytes();
        expected.push_back({1210, 0, 90, 0, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
        for (int ch = 0; ch <= 10; ++ch)
            expected.push_back({2061, 0, 101, ch, {}});
        std::vector<std::uint8_t> diagnostic(SonarController::DiagnosticPayloadSize);
        diagnostic[0] = 2;
        expected.push_back({1003, 1, 0, 0, diagnostic});
        const std::set<int> watched = {140, 141, 121, 1210, 2061, 1003};
        std::vector<Command> received;
        // The bytes arrive asynchronously, so this polls until enough watched commands are in. The
        // comparison after it then checks order, content and any surplus received by that time.
        ASSERT_TRUE(platform::testing::WaitFor([&] {
            received = road.Received(watched);
            return received.size() >= expected.size();
        }));
        EXPECT_EQ(received, expected);
    }
}

TEST(PanelGallery, EveryPanelAndReadoutAtItsRealSize)
{
    const std::filesystem::path folder = std::filesystem::path(CONTROLPAGES_SCREENSHOT_DIR);
    std::filesystem::create_directories(folder);
    for (const CommandCase& c : kCommands) {
        FramedPanels f(c.type);
        CMainFrame& frame = *f.frame.frame;
        StripHost displayHost;
        displayHost.app.SystemType = c.type;
        auto data = std::make_unique<CSubBottomData>(displayHost);
        data->altitude = 12345;
        data->depth = 30.5f;
        // The field is unsigned, so the negative pitch is stored as its 16-bit pattern: -5000
        // becomes 60536.
        data->pitch = static_cast<std::uint16_t>(-5000);
        data->roll = 300;
        AlertSettings alerts;
        alerts.PitchWarningEnable = 1;
        alerts.PitchWarningLevel = 20;
        // The callback hands out a pointer to data, which is declared after f and therefore
        // destroyed before it. The command at the end of the loop body destroys the panel first,
        // so no panel is left to ask for it.
        f.services->displayData = [&] { return data.get(); };
        f.services->alerts = [alerts] { return alerts; };
        f.services->cable = [] { return std::pair<float, float>{152.4f, 0.8f}; };
        frame.SendCommand(c.id);
        FrameDialog* d = frame.Dialogs().Get(c.className);
        ASSERT_NE(d, nullptr);
        // Called by hand so that the readouts take up the values above before the picture, without
        // depending on the frame's timer.
        d->RefreshIfChanged();
        const std::string file = (folder / (std::string(c.className) + ".png")).string();
        EXPECT_TRUE(DialogDriver(d->Window()).SaveScreenshot(file)) << file;
        frame.SendCommand(c.id);
    }
}

}  // namespace
}  // namespace nerivade::test
