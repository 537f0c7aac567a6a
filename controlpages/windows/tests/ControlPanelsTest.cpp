// The control panels driven by control id: values in, fields stored; live
// records changed, controls following; invalid entries changing nothing.

#include <gtest/gtest.h>

#include <functional>

#include "controlpages/windows/CableCounter1.h"
#include "controlpages/windows/ExternalDeviceControls.h"
#include "controlpages/windows/XtfControls.h"
#include "controlpages/windows/advancedHeskControls.h"
#include "controlpages/windows/advancedLSSControls.h"
#include "controlpages/windows/advancedSSControls.h"
#include "controlpages/windows/controlDialogs.h"
#include "controlpages/windows/diagTabProp.h"
#include "controlpages/windows/tests/PanelTestSupport.h"
#include "core/MessageTypes.h"
#include "recording/tests/TopsideTestSupport.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

// Drives control panels through their control ids and compares what they leave behind: live
// settings, commands sent, message boxes and the texts shown. Table-driven tests name a panel
// class by string, which is turned into an open panel here (null for an unknown name), and a row's
// action becomes driver calls. Each case builds its own rig, so no stored value carries over to
// the next. A change made directly in the store reaches the controls through RefreshIfChanged, so
// the tests call it before reading them back. Rigs are declared ahead of their panels and
// therefore outlive them.
std::unique_ptr<ControlPanel> Make(const std::string& name, const ControlPanelServices& s)
{
    if (name == "controlDialogs")
        return OpenPanel<controlDialogs>(s);
    if (name == "advancedSSControls")
        return OpenPanel<advancedSSControls>(s);
    if (name == "advancedLSSControls")
        return OpenPanel<advancedLSSControls>(s);
    if (name == "advancedSLMPDFControls")
        return OpenPanel<advancedSLMPDFControls>(s);
    if (name == "advancedHeskControls")
        return OpenPanel<advancedHeskControls>(s);
    if (name == "ExternalDeviceControl1Dialog")
        return OpenPanel<ExternalDeviceControl1Dialog>(s);
    if (name == "ExternalDeviceControlDialog")
        return OpenPanel<ExternalDeviceControlDialog>(s);
    return nullptr;
}

enum class Act { Type, SpinUp, SpinDown, Click, Choose };

struct SonarCase {
    const char* panel;
    int type;
    Act act;
    int id;
    const char* text;  // typed text, or the combo index
    // Subsystem slot read back afterwards. The same control can land in different slots: 1070 on
    // advancedLSSControls is expected in slot 0 for type 5 but in slot 1 for type 12.
    int slot;
    std::function<double(const SubsystemSettings&)> field;
    double expected;
};

// Performs one action of a case on an open panel. The text matters to Type and Choose only; spins
// and clicks ignore it.
void Do(ControlPanel& p, Act act, int id, const char* text)
{
    DialogDriver d(p);
    switch (act) {
    case Act::Type:
        Enter(p, id, text);
        break;
    case Act::SpinUp:
    case Act::SpinDown:
        // Both spin actions share this call, and the flag tells up from down.
        d.ClickSpin(id, act == Act::SpinUp);
        break;
    case Act::Click:
        d.Click(id);
        break;
    case Act::Choose:
        p.RefreshIfChanged();  // lists are filled by the refresh
        d.ChooseComboItem(id, std::atoi(text));
        break;
    }
}

TEST(ControlPanels, ValuesInFieldsStored)
{
    // Panels must store a level in both elements alike. If the two differ the result is -99, which
    // no case expects, so a store to only one of them fails.
    auto power = [](const SubsystemSettings& s) { return s.PulsePower[0] == s.PulsePower[1] ? s.PulsePower[0] : -99; };
    auto gain = [](const SubsystemSettings& s) { return s.ADCGain[0] == s.ADCGain[1] ? s.ADCGain[0] : -99; };
    // Out-of-range entries are expected at the nearest limit: 150 becomes 100 for power and 0
    // becomes 1 for gain. Spins start from the gain of 10 set below, giving 11 and 9. The AGC case
    // sums both elements, so 2 means both were switched on. Pulse class limits are packed as B *
    // 10 + A: 20 stands for B = 2 with A = 0, and 3 for B = 0 with A = 3.
    const SonarCase cases[] = {
        {"controlDialogs", 1, Act::Type, 1070, "55", 1, power, 55},
        {"controlDialogs", 1, Act::Type, 1070, "150", 1, power, 100},
        {"controlDialogs", 1, Act::Type, 1071, "20", 1, gain, 20},
        {"controlDialogs", 1, Act::Type, 1071, "0", 1, gain, 1},
        {"controlDialogs", 1, Act::SpinUp, 260, "", 1, gain, 11},
        {"controlDialogs", 1, Act::SpinDown, 260, "", 1, gain, 9},
        {"controlDialogs", 1, Act::Click, 1069, "", 1, [](const SubsystemSettings& s) { return s.AGC[0] + s.AGC[1]; }, 2},
        {"controlDialogs", 1, Act::Choose, 1173, "2", 1,
         [](const SubsystemSettings& s) { return s.PulseClassLimitB * 10 + s.PulseClassLimitA; }, 20},
        {"controlDialogs", 1, Act::Choose, 1173, "0", 1,
         [](const SubsystemSettings& s) { return s.PulseClassLimitB * 10 + s.PulseClassLimitA; }, 3},
        {"advancedSSControls", 4, Act::Type, 1113, "40", 2, power, 40},
        {"advancedSSControls", 4, Act::Type, 1070, "30", 1, power, 30},
        {"advancedLSSControls", 5, Act::Type, 1070, "20", 0, power, 20},
        {"advancedLSSControls", 12, Act::Type, 1070, "25", 1, power, 25},
        {"advancedSLMPDFControls", 47, Act::Type, 1070, "35", 1, power, 35},
        {"advancedHeskControls", 28, Act::Choose, 1097, "1", 2, power, 0},
        {"advancedHeskControls", 28, Act::Choose, 1098, "0", 1, power, 100},
        {"ExternalDeviceControl1Dialog", 4, Act::Click, 1033, "", 1,
         [](const SubsystemSettings& s) { return s.AuxPortResetCount; }, 1},
    };
    for (const SonarCase& c : cases) {
        PanelRig rig(c.type);
        // All three slots get the same known start, so the expected values hold whichever slot a
        // panel writes.
        for (int slot : {0, 1, 2})
            rig.Change(slot, [](SubsystemSettings& s) {
                s.PulsePower.fill(70);
                s.ADCGain.fill(10);
                s.AGC.fill(0);
                s.PulseClassLimitA = 3;
                s.PulseClassLimitB = 0;
                s.AuxPortResetCount = 0;
            });
        auto panel = Make(c.panel, rig.services);
        ASSERT_NE(panel, nullptr) << c.panel;
        Do(*panel, c.act, c.id, c.text);
        EXPECT_DOUBLE_EQ(c.field(rig.Live(c.slot)), c.expected) << c.panel << " " << c.id << " " << c.text;
        // Entries beyond a limit are corrected silently; a message box would fail the case.
        EXPECT_TRUE(rig.boxes.Boxes().empty());
    }
}

TEST(ControlPanels, TextsWithoutANumberStoreNothingAndShowTheStoredValue)
{
    struct Case {
        const char* panel;
        int type;
        int id;
        // Text expected after the bad entry. Levels are padded to three characters, as in " 70",
        // while the trigger rate has two decimals.
        const char* shown;
    };
    const Case cases[] = {
        {"controlDialogs", 1, 1070, " 70"},
        {"controlDialogs", 1, 1071, " 10"},
        {"advancedSSControls", 4, 1113, " 70"},
        {"ExternalDeviceControlDialog", 1, 258, "1.00"},
    };
    for (const Case& c : cases) {
        // "nan", "inf" and "0x1p3" are forms the C library's strtod accepts (the last as 8), so a
        // plain conversion would let them through. The empty text covers a cleared field.
        for (const char* text : {"abc", "nan", "inf", "0x1p3", ""}) {
            PanelRig rig(c.type);
            for (int slot : {1, 2})
                rig.Change(slot, [](SubsystemSettings& s) {
                    s.PulsePower.fill(70);
                    s.ADCGain.fill(10);
                });
            // Copies taken before the panel opens, so a store made by merely opening it would show
            // up as well.
            const SubsystemSettings before1 = rig.Live(1), before2 = rig.Live(2);
            const ResponderSettings responder = rig.sonar.sonar.GetResponderSettings();
            auto panel = Make(c.panel, rig.services);
            Enter(*panel, c.id, text);
            EXPECT_EQ(rig.Live(1), before1) << c.panel << " " << text;
            EXPECT_EQ(rig.Live(2), before2) << c.panel << " " << text;
            EXPECT_EQ(rig.sonar.sonar.GetResponderSettings(), responder);
            EXPECT_EQ(panel->GetDlgItemText(c.id), c.shown) << c.panel << " " << text;
            // Not even the unchanged value may go out to the sonar again.
            EXPECT_TRUE(rig.sonar.link.Take().empty());
            EXPECT_TRUE(rig.boxes.Boxes().empty());
        }
    }
}

TEST(ControlPanels, LiveChangesShowWithinOneRefresh)
{
    PanelRig rig(1);
    auto panel = OpenPanel<controlDialogs>(rig.services);
    rig.Change(1, [](SubsystemSettings& s) {
        s.PulsePower.fill(42);
        // Three digits fill the field, so this one shows without a leading blank.
        s.ADCGain.fill(300);
        s.AGC.fill(1);
    });
    panel->RefreshIfChanged();
    EXPECT_EQ(panel->GetDlgItemText(1070), " 42");
    EXPECT_EQ(panel->GetDlgItemText(1071), "300");
    EXPECT_EQ(panel->IsDlgButtonChecked(1069), 1);

    rig.storage.Change([](StorageSettings& s) {
        s.XTFGainSSL = 12;
        s.XtfRev18 = 1;
    });
    auto xtf = OpenPanel<DualSSXTFControl>(rig.services);
    xtf->RefreshIfChanged();
    EXPECT_EQ(xtf->GetDlgItemText(213), " 12");
    EXPECT_FALSE(xtf->GetDlgItem(213).IsWindowEnabled());  // Rev. 34 format: no gains
    // The two link flags get opposite values, so the checks below prove that each row follows its
    // own flag: 213 comes back while 228 is greyed.
    rig.storage.Change([](StorageSettings& s) {
        s.XtfRev18 = 0;
        s.XTFLinkSSL = 0;
        s.XTFLinkSSH = 1;
    });
    xtf->RefreshIfChanged();
    EXPECT_TRUE(xtf->GetDlgItem(213).IsWindowEnabled());
    EXPECT_FALSE(xtf->GetDlgItem(228).IsWindowEnabled());  // high row takes the display's gains
}

TEST(ControlPanels, SteppedPowerStoresOnceAfterASecondAlsoAcrossTheTickWrap)
{
    // The second start lies 256 ms below 2^32. With steps of 200 ms the count passes that limit
    // between the second and the third click, while a stepped level is still waiting to be stored.
    for (std::uint64_t start : {std::uint64_t{5'000'000}, std::uint64_t{0xFFFFFF00}}) {
        PanelRig rig(1);
        rig.clock->SetTickCount(start);
        rig.Change(1, [](SubsystemSettings& s) { s.PulsePower.fill(50); });
        auto panel = OpenPanel<controlDialogs>(rig.services);
        DialogDriver d(*panel);
        // Counts the power commands (type 121) among those sent and ignores the rest.
        auto powerSends = [&] {
            int n = 0;
            for (const Command& c : rig.sonar.link.Take())
                n += c.type == 121 ? 1 : 0;
            return n;
        };
        int sends = 0;
        // Clicks fall at 0, 200 and 400 ms and the last refresh at 600 ms. Only 200 ms have passed
        // since the last click, so nothing may be sent yet, although the field already shows 50 +
        // 3 = 53.
        for (int i = 0; i < 3; ++i) {
            d.ClickSpin(259, true);
            rig.clock->AdvanceMs(200);
            panel->RefreshIfChanged();
            sends += powerSends();
        }
        EXPECT_EQ(sends, 0);
        EXPECT_EQ(panel->GetDlgItemText(1070), " 53");
        // Two more seconds of refreshes carry the panel well past the one second of rest after the
        // last click.
        for (int i = 0; i < 10; ++i) {
            rig.clock->AdvanceMs(200);
            panel->RefreshIfChanged();
            sends += powerSends();
        }
        EXPECT_GT(sends, 0) << start;
        EXPECT_FLOAT_EQ(rig.Live(1).PulsePower[0], 53) << start;
        EXPECT_FLOAT_EQ(rig.Live(1).PulsePower[1], 53) << start;

        // A level set elsewhere stays: the panel follows it.
        rig.Change(1, [](SubsystemSettings& s) { s.PulsePower.fill(20); });
        // Gives a leftover step two seconds to write 53 back over the 20; the level must still be
        // 20 afterwards.
        for (int i = 0; i < 10; ++i) {
            rig.clock->AdvanceMs(200);
            panel->RefreshIfChanged();
        }
        EXPECT_FLOAT_EQ(rig.Live(1).PulsePower[0], 20);
        EXPECT_EQ(panel->GetDlgItemText(1070), " 20");
    }
}

TEST(ControlPanels, ResponderAndTriggerRate)
{
    PanelRig rig(1);
    auto panel = OpenPanel<ExternalDeviceControlDialog>(rig.services);
    // The rate is held between 0.125 and 5: 7 is stored as 5, and 0.1 as 0.125.
    Enter(*panel, 258, "7");
    EXPECT_FLOAT_EQ(rig.sonar.sonar.GetResponderSettings().TriggerRate, 5);
    EXPECT_EQ(panel->GetDlgItemText(258), "5.00");
    Enter(*panel, 258, "0.1");
    EXPECT_FLOAT_EQ(rig.sonar.sonar.GetResponderSettings().TriggerRate, 0.125f);
    Enter(*panel, 258, "1.5");
    DialogDriver d(*panel);
    // Stepping down from 1.5 gives 0.75, but stepping up from there gives 1, so up does not simply
    // undo down. A stepped rate is shown with three decimals, a typed one with two.
    d.ClickSpin(259, false);
    EXPECT_FLOAT_EQ(rig.sonar.sonar.GetResponderSettings().TriggerRate, 0.75f);
    d.ClickSpin(259, true);
    EXPECT_FLOAT_EQ(rig.sonar.sonar.GetResponderSettings().TriggerRate, 1);
    EXPECT_EQ(panel->GetDlgItemText(258), "1.000");
    d.Click(1219);
    EXPECT_EQ(rig.sonar.sonar.GetResponderSettings().ResponderParameter, 1);
    d.Click(1285);  // external trigger
    EXPECT_EQ(rig.sonar.sonar.GetResponderSettings().TriggerMode, 1);
    // The rate field is greyed under the external trigger and comes back once 1286 is clicked;
    // both show after a refresh.
    panel->RefreshIfChanged();
    EXPECT_FALSE(panel->GetDlgItem(258).IsWindowEnabled());
    d.Click(1286);
    panel->RefreshIfChanged();
    EXPECT_TRUE(panel->GetDlgItem(258).IsWindowEnabled());
}

TEST(ControlPanels, FishPowerAndPolarityReachTheDiagnosticProcessor)
{
    namespace tt = topsidetest;
    PanelRig rig(4, false);
    tt::FakeHost host(4);
    host.General().RemoteDiagnostic = 1;
    // The test plays the processor itself: a TCP server on the host's diagnostic port, opened
    // before the link starts.
    tt::Client processor(host.Port(NetworkSettings::DiagnosticIO), ESocket::TcpServer);
    processor.Socket().Open();
    rig.diagnostics.SetHost(&host);
    rig.diagnostics.Start();
    ASSERT_TRUE(rig.diagnostics.IsRunning());
    // The panel is open while the link comes up: before the processor's
    // first answer the controls show greyed.
    auto panel = OpenPanel<advancedSSControls>(rig.services);
    ASSERT_FALSE(processor.ReceiveType(MessageTypeDiagnosticStatus).empty());
    // Waits until the link reports a state other than 0. Otherwise the greyed control below could
    // merely mean that nothing was connected yet.
    ASSERT_TRUE(tt::WaitFor([&] {
        std::int32_t state = 0, failures = 0;
        rig.diagnostics.GetLinkState(state, failures);
        return state != 0;
    }));
    panel->RefreshIfChanged();
    EXPECT_TRUE(panel->GetDlgItem(1219).IsWindowVisible());
    EXPECT_FALSE(panel->GetDlgItem(1219).IsWindowEnabled());
    // The status as it arrives decides: fish power on enables them, off greys
    // them again (and switches the fish power off).
    const auto answer = [&](std::int32_t fishPower) {
        tt::Bytes block(DiagInterfaceLink::StatusBytes);
        block[0] = 1;
        // The fish power is a little-endian 32-bit value at byte 4 of the status block.
        LeWriteI32(block, 4, fishPower);
        ASSERT_TRUE(processor.Send(tt::Message(MessageTypeDiagnosticStatus, 2, block)));
        // The status arrives asynchronously, so the refresh must wait until the link holds it.
        // Byte 0 is 1 in both answers, so it is the fish power that tells the new one from the
        // last.
        ASSERT_TRUE(tt::WaitFor([&] {
            std::uint8_t status[DiagInterfaceLink::StatusBytes] = {};
            rig.diagnostics.GetStatus(status);
            return status[0] == 1 && LeReadI32(std::span<const std::uint8_t>(status, sizeof status), 4) == fishPower;
        }));
        panel->RefreshIfChanged();
    };
    answer(1);
    ASSERT_TRUE(panel->GetDlgItem(1219).IsWindowEnabled());
    // Each click is sent (the link also sends the values in force once it
    // has its answer, and status requests come between).
    struct Click {
        int id;
        std::uint16_t type;
        std::int32_t value;
    };
    const Click clicks[] = {{1219, MessageTypeDiagnosticSettings1, 0},  // fish power off
                            {1220, MessageTypeDiagnosticSettings2, 1},  // trigger polarity +
                            {1221, MessageTypeDiagnosticSettings2, -1}};
    // 1220 and 1221 send the same message type, so only the first word tells their messages apart.
    // Up to ten messages are read to get past others of that type; an empty one means nothing more
    // came.
    for (const Click& c : clicks) {
        DialogDriver(*panel).Click(c.id);
        bool sent = false;
        for (int i = 0; i < 10 && !sent; ++i) {
            const tt::Bytes m = processor.ReceiveType(c.type);
            if (m.empty())
                break;
            sent = tt::WordOf(m, 0) == c.value;
        }
        EXPECT_TRUE(sent) << c.id;
    }
    answer(-1);
    EXPECT_FALSE(panel->GetDlgItem(1219).IsWindowEnabled());
    EXPECT_FALSE(panel->GetDlgItem(1220).IsWindowEnabled());
    // The link was given a pointer to the host, which is destroyed before the rig because it was
    // declared later. The link therefore has to stop here.
    rig.diagnostics.Stop();
}

TEST(ControlPanels, SegyListsAreFilledAndAnInvalidFormatCorrected)
{
    PanelRig rig(5);
    // 3 is not among the formats offered. The refresh selects the first entry and also corrects
    // the stored value to 1; the second entry stores 5.
    rig.storage.Change([](StorageSettings& s) { s.SegyFormat = 3; });
    auto panel = OpenPanel<SEGYOutputControls>(rig.services);
    panel->RefreshIfChanged();
    EXPECT_EQ(panel->GetComboBox(1676).GetCount(), 2);
    EXPECT_EQ(panel->GetComboBox(1676).GetCurSel(), 0);
    EXPECT_EQ(rig.storage.GetSettings().SegyFormat, 1);
    DialogDriver(*panel).ChooseComboItem(1676, 1);
    EXPECT_EQ(rig.storage.GetSettings().SegyFormat, 5);

    // A change the playback makes meanwhile survives a panel's edit.
    auto xtf = OpenPanel<SBXTFControl>(rig.services);
    xtf->RefreshIfChanged();
    const int before = rig.storage.GetSettings().XTFSizeChange;
    // Changed after the panel's last refresh. An edit that wrote back everything the panel had
    // loaded would undo this speed.
    rig.storage.Change([](StorageSettings& s) { s.PlaybackSpeed = 7; });
    DialogDriver(*xtf).Click(1161);
    EXPECT_EQ(rig.storage.GetSettings().PlaybackSpeed, 7);
    EXPECT_EQ(rig.storage.GetSettings().XTFSizeChange, before == 0 ? 1 : 0);
}

TEST(ControlPanels, DiagnosticResultsInRed)
{
    PanelRig rig(4);
    auto panel = OpenPanel<diagTabProp>(rig.services);
    DialogDriver(*panel).Click(1304);  // Interface Board
    std::vector<Command> sent = rig.sonar.link.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 1003);
    // The second word is shown in hexadecimal: 26 becomes 1A.
    rig.sonar.Feed(Reply(1003, 0, Words({2, 26}, SonarController::DiagnosticPayloadSize)));
    panel->RefreshIfChanged();
    EXPECT_EQ(panel->GetDlgItemText(1309), "Failed:  1A");
    EXPECT_EQ(panel->Failed(4), 1);
    // Starting the test again clears the old result, although no new reply has been fed.
    DialogDriver(*panel).Click(1304);
    panel->RefreshIfChanged();
    EXPECT_EQ(panel->GetDlgItemText(1309), "");

    PanelRig subBottom(5);
    auto sb = OpenPanel<diagTabProp>(subBottom.services);
    EXPECT_FALSE(sb->GetDlgItem(1294).IsWindowEnabled());
    EXPECT_FALSE(sb->GetDlgItem(1295).IsWindowEnabled());
}

TEST(ControlPanels, CableCounterShowsTheCurrentReading)
{
    PanelRig rig(4);
    std::pair<float, float> reading{123.456f, 0.5f};
    // Set before the panel opens, as the panel is handed these services. Readings are shown
    // rounded to two decimals, so 123.456 appears as 123.46.
    rig.services.cable = [&] { return reading; };
    auto panel = OpenPanel<CableCounter1>(rig.services);
    panel->RefreshIfChanged();
    EXPECT_EQ(panel->GetDlgItemText(1239), "123.46");
    EXPECT_EQ(panel->GetDlgItemText(1051), "0.50");
}

}  // namespace
}  // namespace nerivade::test
