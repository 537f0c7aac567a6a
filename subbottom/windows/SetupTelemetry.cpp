/*
 * Setup page code for the two sonar links. Network settings travel between the controls and the
 * links object through ExchangeData, which also derives the data link's settings from the command
 * link's. The time commands go out as messages whose bodies are little-endian 32-bit words.
 * SetTime and OnPollVisible work as a pair: the first notes the current sync error and arms a
 * pending flag, the second waits for that error to change and then sends one correction. The same
 * poll composes the status line.
 */
#include "subbottom/windows/SetupTelemetry.h"

#include "core/FormatText.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/LinkStatusText.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/windows/pages/PageExchange.h"
#include "recording/clock/ClockKeeping.h"

#include <cstring>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;
using nerivade::FormatText;

namespace {

constexpr int kClientLink = 0; // the links connect, they never listen

// The body holds the value least significant byte first whatever the host's byte order: 1000,
// which is 0x3E8, becomes E8 03 00 00. The cast to unsigned before the shift keeps negative values
// well defined, so -1 gives four FF bytes.
std::vector<std::uint8_t> Int32Body(std::int32_t value)
{
    std::vector<std::uint8_t> body(4);
    for (int i = 0; i < 4; ++i)
        body[std::size_t(i)] = std::uint8_t(std::uint32_t(value) >> (8 * i));
    return body;
}

} // namespace

const DialogTemplate SetupTelemetry::Template{162, "Network", 320, 142, kPage, {
    GroupBox("Configuration", 7, 7, 306, 74),
    Label("TCP/IP Address:", 14, 21, 64, 8),
    Edit(IdHost, 80, 19, 100, 12, Style::AutoHScroll),
    PushButton(IdDefaults, "Reset To Default Address", 190, 18, 116, 14),
    Label("TCP/IP Socket:", 14, 37, 64, 8),
    Edit(IdPort, 80, 35, 50, 12, Style::RightAlign),
    AutoCheckBox(IdEnable, "Enable Connection To Sonar", 190, 37, 116, 10),
    Label("XMIT BUF Size:", 14, 53, 64, 8),
    Edit(IdXmit, 80, 51, 50, 12, Style::RightAlign),
    Label("RECV BUF Size:", 14, 67, 64, 8),
    Edit(IdRecv, 80, 65, 50, 12, Style::RightAlign),
    GroupBox("Topside To Sonar Time Sync", 7, 86, 306, 32),
    AutoCheckBox(IdTimeSync, "Enable Continuous Sync", 14, 99, 100, 10),
    PushButton(IdSetTime, "Set Time", 120, 97, 56, 14),
    PushButton(IdCheckTime, "Check Time", 182, 97, 56, 14),
    AutoCheckBox(IdShowLatency, "Show Latency", 244, 99, 64, 10),
    Edit(IdStatus, 7, 124, 306, 12, Style::ReadOnly | Style::AutoHScroll),
}};

SetupTelemetry::SetupTelemetry(SetupPageServices services) : PropertyPage(Template), services_(std::move(services))
{
    On(BN_CLICKED, IdSetTime, [this] { SetTime(); });
    On(BN_CLICKED, IdCheckTime, [this] { services_.sendCommand(TimeSyncMessage, nerivade::CommandTypeQuery, {}); });
    On(BN_CLICKED, IdShowLatency, [this] { services_.showLatency(GetButton(IdShowLatency).GetCheck() != 0); });
    On(BN_CLICKED, IdDefaults, [this] { ResetToDefaults(); });
    RouteStandardControls();
}

bool SetupTelemetry::OnInitDialog()
{
    // The base class goes first, since the exchange needs a window with its controls in place.
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

int SetupTelemetry::GetChangeCount() { return services_.links->GetSettingsChangeCount(); }

int SetupTelemetry::ExchangeData(int toControls)
{
    // Without a window there are no controls to read or fill, and zero reports that nothing
    // changed.
    if (!HasWindow())
        return 0;
    // The exchange works on a local copy, so the links see no edit until SetSettings below.
    NetworkSettings s = services_.links->GetSettings();
    ExchangeContext cx{0, this};
    PageExchangeCheckBool(cx, toControls, IdEnable, &s.EnableNetworkIO);
    PageExchangeCheckBool(cx, toControls, IdTimeSync, &s.EnableTimeSync);
    const int host = PageExchangeText(cx, toControls, IdHost, s.SonarCommand.HostName);
    // The upper limit of 60000 leaves room for the data link's port, which is one higher and must
    // still fit in 16 bits.
    const int port = PageExchangeInt(cx, toControls, IdPort, 500, 60000, &s.SonarCommand.Port);
    const int xmit = PageExchangeInt(cx, toControls, IdXmit, 1000, 200000, &s.SonarCommand.XmitSize);
    const int recv = PageExchangeInt(cx, toControls, IdRecv, 1000, 200000, &s.SonarCommand.RecvSize);
    // Nothing is stored unless the exchange counted a change. Each data link field follows only
    // when its own control changed: a command port edited to 1700 makes the data port 1701, while
    // toggling a check box alone leaves the data link's host, port and buffers as they were.
    if (cx.changeCount) {
        // The data link follows the command link: same host and buffers,
        // the next port.
        if (host)
            s.SonarData.HostName = s.SonarCommand.HostName;
        if (port)
            s.SonarData.Port = s.SonarCommand.Port + 1;
        if (xmit)
            s.SonarData.XmitSize = s.SonarCommand.XmitSize;
        if (recv)
            s.SonarData.RecvSize = s.SonarCommand.RecvSize;
        // Both links are set to the connecting role on each store, whatever the settings held
        // before.
        s.SonarCommand.HandlerType = kClientLink;
        s.SonarData.HandlerType = kClientLink;
        services_.links->SetSettings(s);
    }
    return cx.changeCount;
}

void SetupTelemetry::SetTime()
{
    // The sync error is noted before the commands go out, because OnPollVisible takes a value
    // other than this one as the sign that the new time has had its effect. A second press starts
    // over with a fresh value.
    syncErrorAtSet_ = services_.linkState().command.timeDifferenceWord;
    setTimePending_ = 1;
    // One clock reading supplies both words, so the seconds and milliseconds belong to the same
    // instant. The body is eight bytes, seconds first.
    const nerivade::TimeValue now = nerivade::ClockNow();
    std::vector<std::uint8_t> body = Int32Body(now.seconds);
    const std::vector<std::uint8_t> ms = Int32Body(now.milliseconds);
    body.insert(body.end(), ms.begin(), ms.end());
    services_.sendCommand(TimeSyncMessage, nerivade::CommandTypeSet, body);
    services_.sendCommand(TimeSyncMessage, nerivade::CommandTypeQuery, {});
}

void SetupTelemetry::ResetToDefaults()
{
    // Only the hosts and ports return to their defaults, 1600 and 1601 for the ports. Buffer sizes
    // and the enable flags keep their stored values, and DoIO then shows the result.
    NetworkSettings s = services_.links->GetSettings();
    s.SonarCommand.HostName = DefaultHost;
    s.SonarData.HostName = DefaultHost;
    s.SonarCommand.Port = DefaultCommandPort;
    s.SonarData.Port = DefaultCommandPort + 1;
    services_.links->SetSettings(s);
    DoIO(1);
}

std::optional<std::int32_t> SetupTelemetry::TimeCorrection(std::int32_t syncError)
{
    return TimeSyncCorrection(syncError);
}

std::string SetupTelemetry::CounterText(const NetworkStatus& s) { return LinkCounterText(s); }

void SetupTelemetry::OnPollVisible()
{
    // One snapshot serves both the text and the pending correction below, so the two agree within
    // a poll.
    const NetworkStatus st = services_.linkState();
    std::string text;
    if (GetButton(IdShowLatency).GetCheck()) {
        text = "Time in ms :: Ping: ";
        for (int ms : services_.clockOffsets())
            text += FormatText("%d ", ms);
        // A word of zero is left out of the line. Others are shown as whole eighths with the low
        // three bits in brackets: 85 reads 10(5).
        if (const std::int32_t v = st.command.clockSetWord)
            text += FormatText(" SyncC: %d(%d)", v / 8, v & 7);
        if (const std::int32_t v = st.data.clockSetWord)
            text += FormatText(" SyncD: %d(%d)", v / 8, v & 7);
        if (const std::int32_t v = st.command.timeDifferenceWord)
            text += FormatText(" Sync Error: %d(%d)", v / 8, v & 7);
        const nerivade::TimeValue now = nerivade::ClockNow();
        // Only minutes, seconds and milliseconds are shown, without the hour: 3725 seconds into
        // the day gives 02:05.
        const std::int64_t secondOfDay = now.seconds % 86400;
        text += FormatText(" %02d:%02d:%04d", int(secondOfDay / 60 % 60), int(secondOfDay % 60), int(now.milliseconds));
    } else {
        text = CounterText(st);
    }
    // This runs whether or not latency is shown. The flag is cleared before the correction is
    // worked out, so one Set Time leads to at most one correction, and none when TimeCorrection
    // returns an empty value.
    if (setTimePending_ && st.command.timeDifferenceWord != syncErrorAtSet_) {
        setTimePending_ = 0;
        if (const auto b = TimeCorrection(st.command.timeDifferenceWord))
            services_.sendCommand(TimeCorrectionMessage, nerivade::CommandTypeSet, Int32Body(*b));
    }
    // The control is written only when the text differs, which spares it a rewrite on each poll.
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

} // namespace subbottom
