/*
 * Drives the sonar serial dialog with a link that records commands and a configuration source
 * whose payload the test builds byte by byte. Each test sets a payload and the two counters, calls
 * RefreshIfChanged and then checks status text, rows and sent commands. The first test covers
 * display, editing, a replaced configuration and a lost link; the second covers payloads whose
 * counts are zero, too large or negative, or that are too short. A changed payload has to come
 * with a step of changeCount or of the link's counter, or a loaded dialog will not look at it.
 */
#include "core/LittleEndian.h"
#include "core/SonarCommandLink.h"
#include "navigation/windows/SonarSerialConfigurationDialog.h"
#include "platform/ui/DialogDriver.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace nerivade;
using Dlg = SonarSerialConfigurationDialog;
namespace ui = platform::ui;

namespace {

class RecordingLink : public SonarCommandLink {
public:
    struct Sent {
        int type, channel, commandType, subsystem;
        SonarSerialPortEntry entry;
    };
    int GetConnectionCounter() const override { return counter; }
    int SendCommand(const void* payload, int length, int type, int channel, int commandType, int subsystem) override {
        Sent s {type, channel, commandType, subsystem, {}};
        EXPECT_EQ(length, 64);
        // The bytes are copied because the pointer leads into the dialog's own entry, which later
        // edits change. The bound keeps a wrong length, which the check above only reports, from
        // writing past the entry.
        std::memcpy(s.entry.bytes.data(), payload, std::min<std::size_t>(64, static_cast<std::size_t>(length)));
        sent.push_back(s);
        return 0;
    }
    int PostToDataHub(SonarMessage*, int) override { return 1; }
    // Odd, so the link counts as connected unless a test says otherwise.
    int counter = 1;
    std::vector<Sent> sent;
};

class Configuration : public SystemConfigurationSource {
public:
    std::int32_t ChangeCount() const override { return changeCount; }
    bool LivePayload(std::vector<std::uint8_t>& out) const override {
        if (payload.empty()) return false;
        out = payload;
        return true;
    }
    std::int32_t changeCount = 1;
    std::vector<std::uint8_t> payload;
};

struct Port {
    int number, baud, parser;
    std::uint32_t flags;
    int type;
};

// A configuration message payload with one subsystem entry and these ports.
std::vector<std::uint8_t> Payload(const std::vector<Port>& ports, int reportedCount = -1) {
    // The layout is 64 bytes of header, 792 for the one subsystem entry, 64 for each port and 64
    // zero bytes at the end. The first port therefore starts at 856 and the second at 920. The
    // subsystem count is at 12 and the port count at 16.
    std::vector<std::uint8_t> p(64 + 792 + 64 * ports.size() + 64, 0);
    LeWriteI32(p, 12, 1);
    LeWriteI32(p, 16, reportedCount >= 0 ? reportedCount : static_cast<int>(ports.size()));
    for (std::size_t k = 0; k < ports.size(); ++k) {
        const std::size_t at = 64 + 792 + 64 * k;
        LeWriteI32(p, at, ports[k].number);
        LeWriteI32(p, at + 8, ports[k].baud);
        LeWriteI32(p, at + 12, ports[k].parser);
        LeWrite32(p, at + 16, ports[k].flags);
        p[at + 20] = static_cast<std::uint8_t>(ports[k].type);
        p[at + 40] = static_cast<std::uint8_t>(0xA0 + k);  // a byte the dialog must carry unchanged
    }
    return p;
}

class SonarSerialDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No refresh happens here, so each test can set its payload and counters before the dialog
        // first reads them.
        dialog = std::make_unique<Dlg>(link, configuration);
        dialog->SetOwner([this] { ++closed; });
        ASSERT_TRUE(dialog->Create());
        dialog->ShowWindow(ui::SW_SHOW);
    }
    bool Visible(int id) { return dialog->GetDlgItem(id).IsWindowVisible(); }
    bool Enabled(int id) { return dialog->GetDlgItem(id).IsWindowEnabled(); }

    // The link and the configuration come before the dialog, which holds references to both, so
    // they outlive it.
    RecordingLink link;
    Configuration configuration;
    std::unique_ptr<Dlg> dialog;
    int closed = 0;
};

TEST_F(SonarSerialDialogTest, RowsFromTheSonarsConfiguration) {
    // Each port brings its own case: port 2 has a baud rate and a parser code that are not in the
    // lists and is off, port 3 is fixed as well as enabled (0x30), port 4 has an unknown type, and
    // port 5 is one more than the dialog has rows for.
    configuration.payload = Payload({{1, 4800, 7, 0x10, 1},
                                     {2, 28800, 6, 0x00, 4},
                                     {3, 9600, 18, 0x30, 6},
                                     {4, 115200, 19, 0x10, 9},
                                     {5, 9600, 0, 0x10, 1}});
    // An even counter means no connection, so the rows stay hidden although a configuration is
    // there.
    link.counter = 0;
    dialog->RefreshIfChanged();
    EXPECT_EQ(dialog->GetDlgItemText(Dlg::StatusText), "Sonar Not Connected");
    for (int r = 0; r < 4; ++r) EXPECT_FALSE(Visible(Dlg::BaudCombo(r)));

    link.counter = 1;
    dialog->RefreshIfChanged();
    EXPECT_EQ(dialog->GetDlgItemText(Dlg::StatusText), "");
    const struct {
        const char* port;
        const char* type;
        int checked;
        const char* baud;  // "" none selected
        const char* parser;
        bool checkEnabled, valuesEnabled;
    } rows[] = {
        {"1", "Standard Serial Port", 1, "   4800", "Octans Motion Sensor", true, true},
        {"2", "TCP Client Port", 0, "", "None", true, false},
        {"3", "TCP Server Port", 1, "   9600", "Ocean Server - $OHPR - Heading, Roll, Pitch", false, false},
        {"4", "Unknown", 1, " 115200", "SBG IG500 IMU - Binary Heading, Roll, Pitch", true, true},
    };
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const auto& e = rows[r];
        EXPECT_TRUE(Visible(Dlg::GroupBox(r)));
        EXPECT_EQ(dialog->GetDlgItemText(Dlg::PortText(r)), e.port);
        EXPECT_EQ(dialog->GetDlgItemText(Dlg::TypeText(r)), e.type);
        EXPECT_EQ(dialog->IsDlgButtonChecked(Dlg::EnabledCheck(r)), e.checked);
        ui::ComboBoxCtrl baud = dialog->GetComboBox(Dlg::BaudCombo(r));
        EXPECT_EQ(baud.GetCount(), 9);
        EXPECT_EQ(baud.GetCurSel() < 0 ? "" : baud.GetLBText(baud.GetCurSel()), e.baud);
        ui::ComboBoxCtrl parser = dialog->GetComboBox(Dlg::ParserCombo(r));
        EXPECT_EQ(parser.GetCount(), 14);
        EXPECT_EQ(parser.GetLBText(parser.GetCurSel()), e.parser);
        EXPECT_EQ(Enabled(Dlg::EnabledCheck(r)), e.checkEnabled);
        EXPECT_EQ(Enabled(Dlg::BaudCombo(r)), e.valuesEnabled);
        EXPECT_EQ(Enabled(Dlg::ParserCombo(r)), e.valuesEnabled);
    }
    // Filling the combos and showing the rows must not count as edits.
    EXPECT_TRUE(link.sent.empty());

    // Changes go to the sonar at once, with the rest of the entry unchanged.
    ui::DialogDriver drive(*dialog);
    drive.Click(Dlg::EnabledCheck(1));
    // Item 8 is 115200, the last of the nine rates.
    drive.ChooseComboItem(Dlg::BaudCombo(1), 8);
    drive.ChooseComboItem(Dlg::BaudCombo(1), 8);  // the same again: nothing
    // Position 12 in the parser list stands for code 18, which is what the command has to carry.
    drive.ChooseComboItem(Dlg::ParserCombo(0), 12);
    ASSERT_EQ(link.sent.size(), 3u);
    EXPECT_EQ(link.sent[0].type, 1400);
    EXPECT_EQ(link.sent[0].channel, 2);
    EXPECT_EQ(link.sent[0].commandType, 0);
    EXPECT_EQ(link.sent[0].subsystem, 100);
    EXPECT_EQ(link.sent[0].entry.Flags(), 0x10u);
    EXPECT_EQ(link.sent[1].entry.Baud(), 115200);
    // The flag set by the first command is still in the second, because the edits add up in the
    // dialog's stored entry.
    EXPECT_EQ(link.sent[1].entry.Flags(), 0x10u);
    // The marker byte of the second port: 0xA0 + 1.
    EXPECT_EQ(link.sent[1].entry.bytes[40], 0xA1);
    EXPECT_EQ(link.sent[2].channel, 1);
    EXPECT_EQ(link.sent[2].entry.Parser(), 18);
    EXPECT_EQ(link.sent[2].entry.Baud(), 4800);

    // A new configuration from the sonar wins over the dialog's copy.
    configuration.payload = Payload({{1, 2400, 0, 0x10, 1}});
    ++configuration.changeCount;
    dialog->RefreshIfChanged();
    ui::ComboBoxCtrl baud = dialog->GetComboBox(Dlg::BaudCombo(0));
    EXPECT_EQ(baud.GetLBText(baud.GetCurSel()), "   2400");
    EXPECT_FALSE(Visible(Dlg::GroupBox(1)));
    EXPECT_FALSE(Visible(Dlg::PortLabel(3)));

    // The link going down forgets the rows.
    link.counter = 2;
    // The change count has not moved here; the step of the connection counter alone makes the
    // refresh go through.
    dialog->RefreshIfChanged();
    EXPECT_EQ(dialog->GetDlgItemText(Dlg::StatusText), "Sonar Not Connected");
    EXPECT_FALSE(Visible(Dlg::GroupBox(0)));

    drive.Click(ui::IDOK);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(dialog->IsWindowVisible());
}

TEST_F(SonarSerialDialogTest, NoPortsAndMessagesThatDoNotHoldTheirEntries) {
    configuration.payload = Payload({});
    dialog->RefreshIfChanged();
    EXPECT_EQ(dialog->GetDlgItemText(Dlg::StatusText), "No Valid Ports");

    // Counts that reach past the message show only the entries it holds.
    configuration.payload = Payload({{1, 4800, 7, 0x10, 1}}, 1000);
    ++configuration.changeCount;
    dialog->RefreshIfChanged();
    EXPECT_TRUE(Visible(Dlg::GroupBox(0)));
    EXPECT_TRUE(Visible(Dlg::GroupBox(1)));  // the zero entry after it still lies inside
    EXPECT_FALSE(Visible(Dlg::GroupBox(2)));

    std::vector<std::uint8_t> shortMessage(40, 0xFF);
    configuration.payload = shortMessage;
    ++configuration.changeCount;
    // Both 1 and 3 are odd, so only the step shows the reconnect. Without it the two rows loaded
    // before would stay, as a failed load leaves them alone.
    link.counter = 3;  // reconnected: the rows are forgotten and cannot be loaded
    dialog->RefreshIfChanged();
    EXPECT_EQ(dialog->GetDlgItemText(Dlg::StatusText), "Sonar Not Connected");

    std::vector<std::uint8_t> negative = Payload({{1, 4800, 7, 0x10, 1}});
    // Written by hand, since Payload takes a negative count as a request for the real one. The
    // dialog treats -3 as a readable configuration with no ports, not as a failed load.
    LeWriteI32(negative, 16, -3);
    configuration.payload = negative;
    ++configuration.changeCount;
    dialog->RefreshIfChanged();
    EXPECT_EQ(dialog->GetDlgItemText(Dlg::StatusText), "No Valid Ports");
}

}  // namespace
