/*
 * Runs the socket load test from a dialog whose controls, shown and hidden, hold the working
 * values. OnInitDialog fills them from the settings file and starts the timer; the create and UDP
 * handlers read them back, passing the sizes through settings_, and hand them to test_ or udp_.
 * Each statistics tick asks test_ for a new line. When an edit holds no number, settings_ supplies
 * the value instead. Only OnOK gathers the controls again and writes the file, so changes are kept
 * only by leaving that way.
 */
#include "utilities/windows/SocketLoadTestDlg.h"

#include "utilities/windows/ToolAbout.h"

#include <cstdio>

namespace utilities {

using namespace platform::ui::tmpl;
namespace ui = platform::ui;
using S = ui::Style;

// Wider than the 362 units the program had: its statistics line, some 105
// characters, takes about 350 units of the platform's sans-serif face.
const ui::DialogTemplate SocketLoadTestDlg::Template{
    102, "portStorm", 400, 121, ui::DS_CAPTION | ui::DS_SYSMENU | ui::DS_CENTER | ui::DS_MINIMIZEBOX, {
        PushButton(IDC_CREATE_SERVER, "Create Server", 7, 7, 60, 14),
        PushButton(IDC_CREATE_CLIENT, "Create Client", 7, 26, 60, 14),
        Label("Address of Remote (Server Computer)", 75, 29, 125, 8),
        Edit(IDC_REMOTE_ADDRESS, 202, 26, 80, 12),
        AutoCheckBox(IDC_CLIENT_SENDS, "Send Data from Client To Server", 7, 47, 140, 10, S::Disabled),
        AutoCheckBox(IDC_SERVER_SENDS, "Send Data from Server To Client", 150, 47, 140, 10, S::Disabled),
        AutoCheckBox(IDC_AUTO_RESET, "Reset Every 15 Seconds", 7, 62, 100, 10),
        PushButton(IDC_CLEAR, "Clear", 110, 60, 40, 14),
        Edit(IDC_STATISTICS, 7, 80, 386, 14, S::ReadOnly | S::AutoHScroll),
        DefPushButton(ui::IDOK, "Save and Exit", 333, 100, 60, 14),
        // Carried values, never shown.
        Label("Address of Server:", 75, 10, 60, 8, S::Hidden),
        Edit(IDC_SERVER_ADDRESS, 140, 7, 60, 12, S::Hidden | S::Disabled),
        Label("Socket Number:", 205, 10, 50, 8, S::Hidden),
        Edit(IDC_SERVER_PORT, 258, 7, 30, 12, S::Hidden | S::Disabled),
        Edit(IDC_CLIENT_PORT, 290, 26, 30, 12, S::Hidden | S::Disabled),
        Label("Recv Buf Size:", 160, 62, 50, 8, S::Hidden),
        Edit(IDC_RECEIVE_SIZE, 212, 60, 40, 12, S::Hidden | S::Disabled),
        Label("Xmit Buf Size:", 255, 62, 50, 8, S::Hidden),
        Edit(IDC_TRANSMIT_SIZE, 308, 60, 40, 12, S::Hidden | S::Disabled),
        AutoCheckBox(IDC_UDP_READ, "UDP Broadcast Read", 7, 100, 80, 10, S::Hidden),
        AutoCheckBox(IDC_UDP_WRITE, "UDP Broadcast Write", 90, 100, 80, 10, S::Hidden),
        Label("Broadcast Msg Size:", 175, 102, 65, 8, S::Hidden),
        Edit(IDC_BROADCAST_SIZE, 242, 100, 40, 12, S::Hidden),
    }};

// The handler made by AddToolAbout keeps a reference to this template, not a copy, so it has to
// outlive the dialog; as a static member it does.
const ui::DialogTemplate SocketLoadTestDlg::AboutTemplate =
    ToolAboutTemplate("About portStorm", "portStorm Version 1.0");

SocketLoadTestDlg::SocketLoadTestDlg(std::string settingsFile, ui::Window* parent)
    : Dialog(Template, parent), settingsFile_(std::move(settingsFile))
{
    On(ui::BN_CLICKED, IDC_CREATE_SERVER, &SocketLoadTestDlg::OnCreateServer);
    On(ui::BN_CLICKED, IDC_CREATE_CLIENT, &SocketLoadTestDlg::OnCreateClient);
    // Both send boxes share one handler, as do the two UDP boxes below, because each handler reads
    // its whole pair.
    On(ui::BN_CLICKED, IDC_CLIENT_SENDS, &SocketLoadTestDlg::OnSendBoxes);
    On(ui::BN_CLICKED, IDC_SERVER_SENDS, &SocketLoadTestDlg::OnSendBoxes);
    On(ui::BN_CLICKED, IDC_CLEAR, &SocketLoadTestDlg::OnClear);
    On(ui::BN_CLICKED, IDC_UDP_READ, &SocketLoadTestDlg::OnUdp);
    On(ui::BN_CLICKED, IDC_UDP_WRITE, &SocketLoadTestDlg::OnUdp);
}

bool SocketLoadTestDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    AddToolAbout(*this, "portStorm", AboutTemplate);
    settings_ = ReadLoadTestSettings(settingsFile_);
    const auto number = [this](int id, int value) { SetDlgItemText(id, std::to_string(value)); };
    number(IDC_BROADCAST_SIZE, settings_.broadcastMessageSize);
    number(IDC_TRANSMIT_SIZE, settings_.transmitBufferSize);
    number(IDC_RECEIVE_SIZE, settings_.receiveBufferSize);
    number(IDC_SERVER_PORT, settings_.serverPort);
    number(IDC_CLIENT_PORT, settings_.clientPort);
    SetDlgItemText(IDC_SERVER_ADDRESS, settings_.serverAddress);
    SetDlgItemText(IDC_REMOTE_ADDRESS, settings_.clientAddress);
    CheckDlgButton(IDC_AUTO_RESET, settings_.autoReset ? 1 : 0);
    test_.Clear();
    SetTimer(kStatisticsTimer, kStatisticsPeriodMs);
    return true;
}

// Takes the three sizes from their edits into settings_. A leading number is enough, so 4096x
// gives 4096; an empty edit or other text leaves the old value. Either way the edit is rewritten
// to show what settings_ holds.
void SocketLoadTestDlg::CommitSizes()
{
    const auto commit = [this](int id, int& value) {
        int parsed = 0;
        if (std::sscanf(GetDlgItemText(id).c_str(), "%d", &parsed) == 1) value = parsed;
        SetDlgItemText(id, std::to_string(value));
    };
    commit(IDC_RECEIVE_SIZE, settings_.receiveBufferSize);
    commit(IDC_TRANSMIT_SIZE, settings_.transmitBufferSize);
    commit(IDC_BROADCAST_SIZE, settings_.broadcastMessageSize);
    // The edit shows the size the test will send.
    settings_.broadcastMessageSize = CheckedBroadcastMessageSize(settings_.broadcastMessageSize);
    SetDlgItemText(IDC_BROADCAST_SIZE, std::to_string(settings_.broadcastMessageSize));
    udp_.SetMessageSize(settings_.broadcastMessageSize);
}

// For an empty edit sscanf returns EOF, for other text without a number 0, so both give the
// fallback. Unlike CommitSizes, this leaves the edit as it is.
int SocketLoadTestDlg::PortOf(int id, int fallback)
{
    int port = 0;
    return std::sscanf(GetDlgItemText(id).c_str(), "%d", &port) == 1 ? port : fallback;
}

// Takes the id of the send box that belongs to the chosen role: for a server, 1008 is enabled and
// 1007 disabled. Nothing in this class enables the create buttons again, so the choice holds until
// the dialog closes.
void SocketLoadTestDlg::StartCreating(int sendBox)
{
    GetDlgItem(IDC_CREATE_SERVER).EnableWindow(false);
    GetDlgItem(IDC_CREATE_CLIENT).EnableWindow(false);
    GetDlgItem(sendBox).EnableWindow(true);
    GetDlgItem(sendBox == IDC_SERVER_SENDS ? IDC_CLIENT_SENDS : IDC_SERVER_SENDS).EnableWindow(false);
    GetDlgItem(IDC_REMOTE_ADDRESS).EnableWindow(false);
    // Must run before the callers start the test, since they pass the sizes from settings_ and not
    // from the edits.
    CommitSizes();
}

void SocketLoadTestDlg::OnCreateServer()
{
    if (test_.GetMode() != LoadTest::ModeNone) return;
    StartCreating(IDC_SERVER_SENDS);
    test_.CreateServer(GetDlgItemText(IDC_SERVER_ADDRESS), PortOf(IDC_SERVER_PORT, settings_.serverPort),
                       settings_.transmitBufferSize, settings_.receiveBufferSize);
}

void SocketLoadTestDlg::OnCreateClient()
{
    // Turns away only server mode; a call in client mode goes on to CreateClient again, whereas
    // OnCreateServer requires that no mode is set.
    if (test_.GetMode() == LoadTest::ModeServer) return;
    StartCreating(IDC_CLIENT_SENDS);
    test_.CreateClient(GetDlgItemText(IDC_REMOTE_ADDRESS), PortOf(IDC_CLIENT_PORT, settings_.clientPort),
                       settings_.transmitBufferSize, settings_.receiveBufferSize);
}

void SocketLoadTestDlg::OnSendBoxes()
{
    test_.SetClientSends(IsDlgButtonChecked(IDC_CLIENT_SENDS) != 0);
    test_.SetServerSends(IsDlgButtonChecked(IDC_SERVER_SENDS) != 0);
}

void SocketLoadTestDlg::OnClear() { test_.Clear(); }

// Runs when a box is ticked and when it is cleared, so Start is also called with both flags false.
// The sizes and flags are set before it. Mind the argument order: the receive size comes first
// here, the transmit size first in CreateServer and CreateClient.
void SocketLoadTestDlg::OnUdp()
{
    CommitSizes();
    test_.udpRead = IsDlgButtonChecked(IDC_UDP_READ) != 0;
    test_.udpWrite = IsDlgButtonChecked(IDC_UDP_WRITE) != 0;
    udp_.Start(GetDlgItemText(IDC_REMOTE_ADDRESS), PortOf(IDC_CLIENT_PORT, settings_.clientPort),
               settings_.receiveBufferSize, settings_.transmitBufferSize);
}

void SocketLoadTestDlg::UpdateStatistics()
{
    // The reset box is read at each step, so a change to it counts from the next step on and needs
    // no handler.
    SetDlgItemText(IDC_STATISTICS, test_.StatisticsStep(IsDlgButtonChecked(IDC_AUTO_RESET) != 0));
    // A line longer than the box shows its start: the connections and the
    // transmit figures.
    GetEdit(IDC_STATISTICS).SetSel(0, 0);
}

void SocketLoadTestDlg::OnTimer(unsigned id)
{
    if (id == kStatisticsTimer) UpdateStatistics();
}

// SaveAndExit comes through here as well. The controls are read and the file written before
// EndDialog; a port edit without a number keeps the port settings_ already had.
void SocketLoadTestDlg::OnOK()
{
    CommitSizes();
    settings_.serverAddress = GetDlgItemText(IDC_SERVER_ADDRESS);
    settings_.clientAddress = GetDlgItemText(IDC_REMOTE_ADDRESS);
    settings_.serverPort = PortOf(IDC_SERVER_PORT, settings_.serverPort);
    settings_.clientPort = PortOf(IDC_CLIENT_PORT, settings_.clientPort);
    settings_.autoReset = IsDlgButtonChecked(IDC_AUTO_RESET) != 0 ? 1 : 0;
    WriteLoadTestSettings(settingsFile_, settings_);
    EndDialog(ui::IDOK);
}

}  // namespace utilities
