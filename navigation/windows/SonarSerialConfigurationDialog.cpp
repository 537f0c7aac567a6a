/*
 * Shows up to four sonar serial ports as editable rows and sends each edit back to the sonar. Data
 * comes in through RefreshIfChanged, which watches the connection counter and the configuration's
 * change count and lets LoadRows copy the reported entries into entries_ and the controls. It goes
 * out through OnEnabled, OnBaud and OnParser, which compare a control with the stored entry, alter
 * the entry where they differ and pass it to Send. rowCount_ says how many elements of entries_
 * are valid: -1 before a load, 0 for a configuration without ports.
 */
#include "navigation/windows/SonarSerialConfigurationDialog.h"

#include "core/SonarCommandLink.h"

#include <cstdio>

namespace nerivade {

namespace ui = platform::ui;
using namespace platform::ui::tmpl;

namespace {

constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

struct ParserItem {
    const char* text;
    int code;
};

// The codes have gaps, so a code is not a position: code 18 sits at position 12. ParserPosition
// returns an index into this table, which fits the combo only because LoadRows inserts the items
// in table order. "None" has to stay first, as position 0 is also the answer for an unknown code.
constexpr ParserItem kParsers[] = {
    {"None", 0},
    {"EM1000 / EM3000 - Binary Heading, Roll, Pitch, Heave with breaks", 1},
    {"Paroscientific Pressure Meter", 2},
    {"EM1000 / EM3000 format - Binary Heading, Roll, Pitch, Heave without breaks", 3},
    {"NMEA / TSS1 - Time, Position, Heading, Roll, Pitch, Heave ", 4},
    {"No Parsing - generates time stamped ASCII messages", 5},
    {"Octans Motion Sensor", 7},
    {"Valeport Mini SVS / AML SV-Xchange - Sound Velocity", 9},
    {"Falmouth Pressure Sensor", 12},
    {"TSS Motion Sensor - Native Binary Format - Heading, Roll, Pitch, Heave", 13},
    {"Paroscientific Depth Sensor", 16},
    {"Phins - Binary Navigation and Attitude", 17},
    {"Ocean Server - $OHPR - Heading, Roll, Pitch", 18},
    {"SBG IG500 IMU - Binary Heading, Roll, Pitch", 19},
};

constexpr int kTypeSerialPortConfiguration = 1400;
constexpr int kSubsystemSerial = 100;

std::vector<ui::ControlTemplate> Controls() {
    std::vector<ui::ControlTemplate> c;
    c.push_back(Label(SonarSerialConfigurationDialog::StatusText, "", 7, 6, 250, 10));
    for (int r = 0; r < SonarSerialConfigurationDialog::RowCount; ++r) {
        const int y = 20 + 68 * r;
        c.push_back(GroupBox(SonarSerialConfigurationDialog::GroupBox(r), "", 7, y, 327, 64));
        // A row's four captions take the ids 1632 + 4r to 1635 + 4r, the run that PortLabel(r)
        // starts: 1636 to 1639 for row 1. RefreshIfChanged shows and hides them by that run.
        c.push_back(Label(1632 + 4 * r, "Port:", 14, y + 12, 30, 8));
        c.push_back(Label(SonarSerialConfigurationDialog::PortText(r), "", 46, y + 12, 30, 8));
        c.push_back(Label(1633 + 4 * r, "Type:", 90, y + 12, 24, 8));
        c.push_back(Label(SonarSerialConfigurationDialog::TypeText(r), "", 116, y + 12, 150, 8));
        c.push_back(AutoCheckBox(SonarSerialConfigurationDialog::EnabledCheck(r), "Enabled", 276, y + 11, 50, 10));
        c.push_back(Label(1634 + 4 * r, "Baud Rate:", 14, y + 28, 40, 8));
        c.push_back(DropList(SonarSerialConfigurationDialog::BaudCombo(r), 58, y + 26, 60, 120));
        c.push_back(Label(1635 + 4 * r, "Parser:", 14, y + 46, 40, 8));
        c.push_back(DropList(SonarSerialConfigurationDialog::ParserCombo(r), 58, y + 44, 268, 160));
    }
    c.push_back(DefPushButton(ui::IDOK, "Done", 284, 287, 50, 14));
    return c;
}

}  // namespace

const ui::DialogTemplate SonarSerialConfigurationDialog::Template {417, "Sonar Serial Configuration", 341, 305,
                                                                    ui::kPopupWithClose, Controls()};

SonarSerialConfigurationDialog::SonarSerialConfigurationDialog(SonarCommandLink& link,
                                                               const SystemConfigurationSource& configuration)
    : Dialog(Template), link_(link), configuration_(configuration) {
    for (int r = 0; r < RowCount; ++r) {
        On(ui::BN_CLICKED, EnabledCheck(r), [this, r] { OnEnabled(r); });
        // One choice can reach the same handler more than once, for instance when the list closes
        // and again when the focus leaves. The handler's comparison with the stored entry keeps
        // that to one command.
        for (ui::NotifyCode code : {ui::CBN_SELENDOK, ui::CBN_SELENDCANCEL, ui::CBN_KILLFOCUS}) {
            On(code, BaudCombo(r), [this, r] { OnBaud(r); });
            On(code, ParserCombo(r), [this, r] { OnParser(r); });
        }
    }
}

int SonarSerialConfigurationDialog::ParserPosition(std::int32_t code) {
    for (int i = 0; i < static_cast<int>(std::size(kParsers)); ++i)
        if (kParsers[i].code == code) return i;
    return 0;
}

const char* SonarSerialConfigurationDialog::PortTypeText(int type) {
    switch (type) {
    case 1: return "Standard Serial Port";
    case 2: return "High Timestamp Accuracy Serial Port";
    case 3: return "Tolk High Timestamp Accuracy Serial Port";
    case 4: return "TCP Client Port";
    case 5: return "UDP Client Port";
    case 6: return "TCP Server Port";
    default: return "Unknown";
    }
}

// The combos take no part in the exchange: LoadRows sets them directly and the handlers query them
// directly.
void SonarSerialConfigurationDialog::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(StatusText, status_);
    for (int r = 0; r < RowCount; ++r) {
        const auto i = static_cast<std::size_t>(r);
        dx.Text(PortText(r), portText_[i]);
        dx.Text(TypeText(r), typeText_[i]);
        dx.Check(EnabledCheck(r), enabled_[i]);
    }
}

// Nothing is left to store here, since each edit was sent when it was made.
void SonarSerialConfigurationDialog::OnOK() {
    if (closed_) closed_();
    EndDialog(ui::IDOK);
}

// Leaving early changes neither rowCount_ nor loaded_: rows loaded earlier in the same connection
// stay, and if there are none the next refresh tries again.
void SonarSerialConfigurationDialog::LoadRows() {
    std::vector<std::uint8_t> payload;
    std::vector<SonarSerialPortEntry> entries;
    // A message too short for its own counts is taken as no configuration.
    if (!configuration_.LivePayload(payload) || !ReadSonarSerialPortEntries(payload, RowCount, entries)) return;
    rowCount_ = static_cast<int>(entries.size());
    for (int r = 0; r < rowCount_; ++r) {
        const auto i = static_cast<std::size_t>(r);
        // e refers to the dialog's own copy, not to the local vector. The whole entry is kept, so
        // bytes the dialog does not show go back unchanged with a later command.
        const SonarSerialPortEntry& e = entries_[i] = entries[i];
        portText_[i] = std::to_string(e.Port());
        typeText_[i] = PortTypeText(e.PortType());
        enabled_[i] = (e.Flags() & SonarSerialPortEntry::FlagEnabled) ? 1 : 0;
        ui::ComboBoxCtrl baud = GetComboBox(BaudCombo(r));
        baud.ResetContent();
        for (int rate : kBaudRates) {
            char text[16];
            std::snprintf(text, sizeof text, "%7d", rate);
            baud.SetItemData(baud.InsertString(-1, text), rate);
        }
        // A rate outside the list, such as 28800, is not found and leaves the combo without a
        // selection. OnBaud ignores such a combo, so the reported rate stays in the entry until
        // the operator picks another.
        baud.SetCurSel(baud.FindItemData(e.Baud()));
        ui::ComboBoxCtrl parser = GetComboBox(ParserCombo(r));
        parser.ResetContent();
        for (const ParserItem& p : kParsers) parser.SetItemData(parser.InsertString(-1, p.text), p.code);
        parser.SetCurSel(ParserPosition(e.Parser()));
    }
    loaded_ = true;
}

void SonarSerialConfigurationDialog::RefreshIfChanged() {
    const int connection = link_.GetConnectionCounter();
    // Any step of the counter drops the rows, even 1 to 3, where the link went down and came back
    // between two calls.
    if (connection != connectionSeen_) {
        rowCount_ = -1;
        loaded_ = false;
        connectionSeen_ = connection;
    }
    const std::int32_t changeCount = configuration_.ChangeCount();
    // The count alone is not enough: after a reconnect it may be unchanged while the rows are
    // gone. Until a load succeeds, every call runs the whole update.
    if (changeCount == changeCountSeen_ && loaded_) return;
    changeCountSeen_ = changeCount;
    // An odd counter means connected. With an even one rowCount_ is still -1 from the reset above,
    // and a failed load on a fresh connection leaves the same value and so the same status text.
    if (connection & 1) LoadRows();
    status_ = rowCount_ < 0 ? "Sonar Not Connected" : rowCount_ == 0 ? "No Valid Ports" : "";
    // Shown before rows are hidden: hiding the control with the focus runs
    // its change handler, which reads the controls back into the members.
    UpdateData(false);
    for (int r = 0; r < RowCount; ++r) {
        const int ids[] = {PortText(r), TypeText(r), EnabledCheck(r), BaudCombo(r), ParserCombo(r)};
        const int labels[] = {PortLabel(r), PortLabel(r) + 1, PortLabel(r) + 2, PortLabel(r) + 3};
        if (r < rowCount_) {
            for (int id : labels) {
                GetDlgItem(id).ShowWindow(ui::SW_SHOW);
                GetDlgItem(id).EnableWindow(true);
            }
            GetDlgItem(GroupBox(r)).ShowWindow(ui::SW_SHOW);
            for (int id : ids) GetDlgItem(id).ShowWindow(ui::SW_SHOW);
            const auto i = static_cast<std::size_t>(r);
            // A fixed port has its check box and its values disabled. A port that is merely off
            // keeps its check box usable, so that it can be switched on.
            const bool fixed = (entries_[i].Flags() & SonarSerialPortEntry::FlagFixed) != 0;
            GetDlgItem(EnabledCheck(r)).EnableWindow(!fixed);
            for (int id : {PortText(r), TypeText(r), BaudCombo(r), ParserCombo(r)})
                GetDlgItem(id).EnableWindow(!fixed && enabled_[i] != 0);
        } else {
            for (int id : labels) {
                GetDlgItem(id).EnableWindow(false);
                GetDlgItem(id).ShowWindow(ui::SW_HIDE);
            }
            for (int id : ids) {
                GetDlgItem(id).EnableWindow(false);
                GetDlgItem(id).ShowWindow(ui::SW_HIDE);
            }
            GetDlgItem(GroupBox(r)).ShowWindow(ui::SW_HIDE);
        }
    }
    UpdateData(false);
}

// Sends the row's entire entry, so the caller must have changed entries_ first and checked row
// against rowCount_. The channel is the low byte of the port number: 2 for port 2, and also for
// port 258.
void SonarSerialConfigurationDialog::Send(int row) {
    const SonarSerialPortEntry& e = entries_[static_cast<std::size_t>(row)];
    link_.SendCommand(e.bytes.data(), static_cast<int>(e.bytes.size()), kTypeSerialPortConfiguration, e.Port() & 0xFF,
                      0, kSubsystemSerial);
}

void SonarSerialConfigurationDialog::OnEnabled(int row) {
    UpdateData(true);
    const auto i = static_cast<std::size_t>(row);
    if (row < rowCount_) {
        SonarSerialPortEntry& e = entries_[i];
        const bool on = (e.Flags() & SonarSerialPortEntry::FlagEnabled) != 0;
        // Only a difference between check box and flag is sent, and only that flag changes; the
        // entry's other flags are kept.
        if (enabled_[i] && !on) {
            e.SetFlags(e.Flags() | SonarSerialPortEntry::FlagEnabled);
            Send(row);
        } else if (!enabled_[i] && on) {
            e.SetFlags(e.Flags() & ~SonarSerialPortEntry::FlagEnabled);
            Send(row);
        }
    }
    UpdateData(false);
}

void SonarSerialConfigurationDialog::OnBaud(int row) {
    UpdateData(true);
    ui::ComboBoxCtrl combo = GetComboBox(BaudCombo(row));
    const int selected = combo.GetCurSel();
    // Hiding a focused combo runs this for a row that is no longer reported; the row check keeps
    // its leftover entry from being sent.
    if (row < rowCount_ && selected >= 0) {
        SonarSerialPortEntry& e = entries_[static_cast<std::size_t>(row)];
        const auto baud = static_cast<std::int32_t>(combo.GetItemData(selected));
        if (baud != e.Baud()) {
            e.SetBaud(baud);
            Send(row);
        }
    }
    UpdateData(false);
}

void SonarSerialConfigurationDialog::OnParser(int row) {
    UpdateData(true);
    ui::ComboBoxCtrl combo = GetComboBox(ParserCombo(row));
    const int selected = combo.GetCurSel();
    if (row < rowCount_ && selected >= 0) {
        SonarSerialPortEntry& e = entries_[static_cast<std::size_t>(row)];
        // The item data is the parser code, not the position: item 12 yields 18.
        const auto parser = static_cast<std::int32_t>(combo.GetItemData(selected));
        if (parser != e.Parser()) {
            e.SetParser(parser);
            Send(row);
        }
    }
    UpdateData(false);
}

}  // namespace nerivade
