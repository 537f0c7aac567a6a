/*
 * Shows the settings of the sonar links on a dialog page, writes edits back to them, and sends the
 * sonar its time commands. Everything outside the page is reached through services_, whose gaps
 * the constructor fills, except latencies, which is tested where it is used. The preset buttons
 * and the device search both end in Preset, which stores the settings and then reloads the
 * controls through Exchange(1). Setting the time takes two steps: SetTime sends the clock and
 * remembers the sync error of that moment, and a later OnRefresh sends one correction at most when
 * a different error appears.
 */
#include "vantu/windows/SetupTelemetry.h"

#include "core/acquisition/LinkStatusText.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/DialogTemplate.h"
#include "recording/clock/ClockKeeping.h"
#include "core/windows/pages/PageExchange.h"

#include <cstdio>
#include <cstring>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using T = SetupTelemetry;

namespace {

const DialogTemplate kNetworkPage{0, "Network", 310, 170, kPage, {
    AutoCheckBox(T::IdEnable, "Enable Connection To Sonar", 6, 6, 120, 10),
    AutoCheckBox(T::IdTimeSync, "Enable Continuous Sync", 140, 6, 110, 10),
    Label("TCP/IP Address:", 6, 24, 64, 8), Edit(T::IdHost, 72, 22, 90, 12, Style::AutoHScroll),
    Label("TCP/IP Socket:", 170, 24, 60, 8), Edit(T::IdPort, 232, 22, 50, 12),
    Label("XMIT BUF Size:", 6, 40, 64, 8), Edit(T::IdXmit, 72, 38, 50, 12),
    Label("RECV BUF Size:", 170, 40, 60, 8), Edit(T::IdRecv, 232, 38, 50, 12),
    GroupBox("Set Defaults for Connection:", 6, 56, 298, 32),
    PushButton(T::IdViaOmbu, "Via OMBU", 12, 68, 60, 14), PushButton(T::IdStdBottle, "Std Bottle", 78, 68, 60, 14),
    PushButton(T::IdLocalOmbu, "Local OMBU", 144, 68, 60, 14), PushButton(T::IdLocalHost, "Local Host", 210, 68, 60, 14),
    PushButton(T::IdSearch, "Search Network", 6, 96, 70, 14), PushButton(T::IdCheckTime, "Check Time", 82, 96, 60, 14),
    PushButton(T::IdSetTime, "Set Time", 148, 96, 60, 14),
    AutoCheckBox(T::IdShowLatency, "Show Latency", 216, 98, 70, 10),
    Edit(T::IdStatus, 6, 120, 298, 12, Style::ReadOnly | Style::AutoHScroll),
}};

// Text past 159 characters is cut off by the buffer. The values pass as C varargs, so a
// std::string cannot be given; callers join such parts with + instead.
std::string Format(const char* format, auto... values)
{
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

} // namespace

SetupTelemetry::SetupTelemetry(Services services) : SetupPage(kNetworkPage), services_(std::move(services))
{
    // This has to come first: the default send and statistics below capture the pointer, and
    // Exchange and Preset use it without a test.
    if (!services_.links)
        services_.links = &NetworkLinks::Instance();
    NetworkLinks* links = services_.links;
    if (!services_.send)
        services_.send = [links](int type, int commandType, const std::vector<std::uint8_t>& body) {
            // An empty body goes out as a null pointer with size 0, which is what Check Time
            // sends.
            return links->SendCommand(body.empty() ? nullptr : body.data(), static_cast<int>(body.size()), type, 0,
                                      commandType, 0, 0);
        };
    if (!services_.statistics)
        services_.statistics = [links] {
            NetworkStatus s;
            links->GetLinkState(s);
            return s;
        };
    if (!services_.search)
        services_.search = [] {
            // The finder lives for this one call; the lambda returns the device list by value, so
            // the list outlasts it.
            DeviceFinder finder;
            finder.Search(DeviceFinder::DefaultPort);
            return finder.Devices();
        };
    On(BN_CLICKED, IdViaOmbu, [this] { Preset(OmbuAddress, 1800, 1801); });
    On(BN_CLICKED, IdStdBottle, [this] { Preset(BottleAddress, 1700, 1701); });
    On(BN_CLICKED, IdLocalOmbu, [this] { Preset("127.0.0.1", 1800, 1801); });
    On(BN_CLICKED, IdLocalHost, [this] { Preset("127.0.0.1", 1700, 1701); });
    On(BN_CLICKED, IdSearch, [this] { Search(); });
    On(BN_CLICKED, IdCheckTime, [this] { services_.send(TimeSyncMessage, 1, {}); });
    On(BN_CLICKED, IdSetTime, [this] { SetTime(); });
    // OnRefresh reads this flag to choose between latencies and link counters.
    On(BN_CLICKED, IdShowLatency, [this] { ShowLatencyFlag() = GetButton(IdShowLatency).GetCheck() ? 1 : 0; });
    RouteSetupControls(false);
}

int SetupTelemetry::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    // The controls work on a copy, so the links see either all edits of a pass together or, when
    // nothing changed, no store at all. The page shows the SonarCommand half; the SonarData half
    // passes through as it was.
    NetworkSettings s = services_.links->GetSettings();
    ExchangeContext cx{0, this};
    PageExchangeCheckBool(cx, toControls, IdEnable, &s.EnableNetworkIO);
    PageExchangeCheckBool(cx, toControls, IdTimeSync, &s.EnableTimeSync);
    PageExchangeText(cx, toControls, IdHost, s.SonarCommand.HostName);
    PageExchangeInt(cx, toControls, IdPort, 500, 60000, &s.SonarCommand.Port);
    PageExchangeInt(cx, toControls, IdXmit, 1000, 200000, &s.SonarCommand.XmitSize);
    PageExchangeInt(cx, toControls, IdRecv, 1000, 200000, &s.SonarCommand.RecvSize);
    RememberOwnerCount();
    if (cx.changeCount) {
        services_.links->SetSettings(s);
        // Reloads the controls from what the links now hold and runs RememberOwnerCount again
        // after the store. This nested pass must count no changes, or it would store and recurse
        // once more.
        Exchange(1);
    }
    return cx.changeCount;
}

void SetupTelemetry::Preset(const std::string& host, int commandPort, int dataPort)
{
    // Starting from the current settings keeps the fields a preset does not name, such as
    // EnableTimeSync. Both links get the same host but their own port: Std Bottle gives 1700 for
    // commands and 1701 for data.
    NetworkSettings s = services_.links->GetSettings();
    s.EnableNetworkIO = 1;
    s.SonarCommand.HostName = host;
    s.SonarData.HostName = host;
    s.SonarCommand.Port = commandPort;
    s.SonarData.Port = dataPort;
    s.SonarCommand.XmitSize = 100000;
    s.SonarCommand.RecvSize = 100000;
    s.SonarData.RecvSize = 100000;
    services_.links->SetSettings(s);
    Exchange(1);
}

// When the name has no terminator, find returns npos and the minimum falls to NameBytes - 1. The
// name is joined on at the end rather than formatted, so the buffer in Format cannot shorten it.
std::string SetupTelemetry::DeviceText(int index, int count, const DeviceFinder::Device& d)
{
    // The name comes from the network: at most its field, printable only.
    std::string name = d.name.substr(0, std::min(d.name.find('\0'), DeviceFinder::NameBytes - 1));
    // The cast matters where char is signed: bytes from 128 up would otherwise count as negative
    // and be blanked too.
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32)
            c = ' ';
    // The top byte comes first: 0xC0 in bits 24 to 31 prints as 192.
    const std::string ip = Format("%u.%u.%u.%u", d.ip >> 24 & 0xFF, d.ip >> 16 & 0xFF, d.ip >> 8 & 0xFF, d.ip & 0xFF);
    return Format("Device %d of %d : ", index, count) + ip + " : " + name;
}

void SetupTelemetry::Search()
{
    const std::vector<DeviceFinder::Device> devices = services_.search();
    if (devices.empty()) {
        platform::process::MessageBox("No Devices Found (Note: Find Requires Sonar 15.5 or higher)", "Find Failed",
                                      platform::process::MB_OK);
        return;
    }
    const int n = static_cast<int>(devices.size());
    // Offers the devices one at a time. The first Yes applies the preset and ends the search; No
    // to all of them leaves the settings untouched.
    for (int i = 0; i < n; ++i) {
        const DeviceFinder::Device& d = devices[std::size_t(i)];
        if (platform::process::MessageBox(DeviceText(i + 1, n, d), "Choose This One?", platform::process::MB_YESNO)
            != platform::process::IDYES)
            continue;
        Preset(Format("%u.%u.%u.%u", d.ip >> 24 & 0xFF, d.ip >> 16 & 0xFF, d.ip >> 8 & 0xFF, d.ip & 0xFF), 1700, 1701);
        return;
    }
}

void SetupTelemetry::SetTime()
{
    // Must be read before the commands go out, since OnRefresh takes any other value as the answer
    // to them.
    syncErrorAtSet_ = services_.statistics().command.timeDifferenceWord;
    setTimePending_ = 1;
    const nerivade::TimeValue now = nerivade::ClockNow();
    // Seconds fill bytes 0 to 3 and milliseconds bytes 4 to 7, in the machine's own byte order.
    std::vector<std::uint8_t> body(8);
    std::memcpy(body.data(), &now.seconds, 4);
    std::memcpy(body.data() + 4, &now.milliseconds, 4);
    services_.send(TimeSyncMessage, 0, body);
    // The same request as Check Time, sent after the new clock.
    services_.send(TimeSyncMessage, 1, {});
}

std::optional<std::int32_t> SetupTelemetry::TimeCorrection(std::int32_t syncError)
{
    return TimeSyncCorrection(syncError);
}

std::string SetupTelemetry::CounterText(const NetworkStatus& s) { return LinkCounterText(s); }

void SetupTelemetry::OnRefresh()
{
    // One snapshot serves both the status text and the correction below, so the two agree.
    const NetworkStatus st = services_.statistics();
    std::string text;
    if (ShowLatencyFlag()) {
        text = "Time in ms :: Ping: ";
        if (services_.latencies)
            for (int l : services_.latencies())
                text += Format("%d ", l);
        // The word is shown as whole eighths and remainder: 83 gives 10(3), and -13 gives -1(-5)
        // because division rounds toward zero. A word of 0 prints nothing.
        if (const std::int32_t v = st.command.clockSetWord)
            text += Format(" SyncC: %d(%d)", v / 8, v % 8);
        if (const std::int32_t v = st.data.clockSetWord)
            text += Format(" SyncD: %d(%d)", v / 8, v % 8);
        if (const std::int32_t v = st.command.timeDifferenceWord)
            text += Format(" Sync Error: %d(%d %d)", v / 8, v % 8, st.command.replyDelay);
        const nerivade::TimeValue now = nerivade::ClockNow();
        // Stays below 86,400,000, so it fits an int. The clock shows minutes, seconds and
        // four-digit milliseconds without the hour: 3,725,042 prints as 02:05:0042.
        const int msOfDay = static_cast<int>((now.seconds % 86400) * 1000 + now.milliseconds);
        text += Format(" %02d:%02d:%04d", msOfDay / 60000 % 60, msOfDay / 1000 % 60, msOfDay % 1000);
    } else {
        text = CounterText(st);
    }
    // With 40 remembered, refreshes that still read 40 keep waiting and the first other value ends
    // the wait. The flag is cleared before TimeCorrection is asked, so even an empty answer uses
    // up the one attempt.
    if (setTimePending_ && st.command.timeDifferenceWord != syncErrorAtSet_) {
        setTimePending_ = 0;
        if (const auto e = TimeCorrection(st.command.timeDifferenceWord)) {
            std::vector<std::uint8_t> body(4);
            std::memcpy(body.data(), &*e, 4);
            services_.send(TimeCorrectionMessage, 0, body);
        }
    }
    // Unchanged text is not written again, which leaves the control alone on a quiet refresh.
    if (GetDlgItemText(IdStatus) != text)
        SetDlgItemText(IdStatus, text);
}

} // namespace vantu
