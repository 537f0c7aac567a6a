/*
 * Edits auxiliary sensor settings that live in two records, the general settings and the sonar's
 * serial sensor settings, and sends test and zeroing commands over the network links. Exchange
 * reads both records afresh, runs the controls against them and stores both when one of their
 * fields changed. The serial test is separate: SendSerialTest builds one message body, SendStep
 * posts it, and the send timer repeats SendStep until remaining_ reaches 0. The refresh timer of
 * SetupDialog runs beside it, so OnTimer tells the two apart by id.
 */
#include "vantu/windows/pages/SetupDevices.h"

#include "core/LittleEndian.h"
#include "recording/clock/ClockKeeping.h"
#include "vantu/GeneralSettings.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/SonarIF.h"
#include "core/windows/pages/PageExchange.h"

#include <algorithm>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

const PageChoice kHeaveSources[] = {{0, "Pitch Roll Sensor"}, {1, "Pressure Estimator"}, {0, nullptr}};
// Length of the header before the test text: seconds in bytes 0 to 3, milliseconds in 4 to 7, and
// 8 to 11 left zero.
constexpr std::size_t kStampBytes = 12;
constexpr std::size_t kLastEscapeAt = 196;
constexpr int kTextSize = 199;

// Takes a digit in either case, 'b' and 'B' both giving 11. The -1 for other characters is what
// lets DecodeEscapes tell a hex pair from a single-character escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

const DialogTemplate SetupDevices::Template{172, "Misc Devices", 320, 250, kPopupWithClose, {
    GroupBox("Pitch Roll Sensor", 7, 4, 306, 44),
    Label("XBow Port #:", 14, 17, 50, 8),
    Edit(IdPitchRollPort, 66, 15, 30, 12, Style::RightAlign),
    Label("Pitch Bias:", 104, 17, 40, 8),
    Edit(IdPitchBias, 146, 15, 40, 12, Style::RightAlign),
    Label("Roll Bias:", 194, 17, 36, 8),
    Edit(IdRollBias, 232, 15, 40, 12, Style::RightAlign),
    PushButton(IdCalibrate, "Calibrate XBow", 14, 31, 70, 14),
    Label("PR Sensor :  Heave Scale Factor:", 104, 34, 120, 8),
    Edit(IdHeaveScale, 232, 31, 40, 12, Style::RightAlign),
    GroupBox("Pressure", 7, 50, 306, 44),
    Label("Gain:", 14, 63, 20, 8),
    Edit(IdPressureGain, 36, 61, 60, 12, Style::RightAlign),
    Label("Offset:", 104, 63, 26, 8),
    Edit(IdPressureOffset, 132, 61, 60, 12, Style::RightAlign),
    PushButton(IdZeroPressure, "Zero Pressure", 232, 60, 70, 14),
    Label("Mounting Offset Meters:", 14, 79, 90, 8),
    Edit(IdMountingOffset, 104, 77, 50, 12, Style::RightAlign),
    Label("Time Constant for Pressure Estimator to Heave", 160, 79, 100, 16),
    Edit(IdPressurePings, 264, 77, 40, 12, Style::RightAlign),
    GroupBox("Temperature (Gain, Offset, Chan)", 7, 96, 306, 44),
    Label("Water Temperature", 14, 109, 70, 8),
    Edit(IdTemperatureGain, 90, 107, 70, 12, Style::RightAlign),
    Edit(IdTemperatureOffset, 164, 107, 70, 12, Style::RightAlign),
    Label("Chan", 240, 109, 18, 8),
    Edit(IdTemperatureChannel, 262, 107, 30, 12, Style::RightAlign),
    Label("BottleTemperature", 14, 125, 70, 8),
    Edit(IdBottleGain, 90, 123, 70, 12, Style::RightAlign),
    Edit(IdBottleOffset, 164, 123, 70, 12, Style::RightAlign),
    Edit(IdBottleChannel, 262, 123, 30, 12, Style::RightAlign),
    Label("Heave Sensor Source", 7, 146, 80, 8),
    DropList(IdHeaveSource, 90, 144, 100, 40),
    AutoCheckBox(IdSerialDevices, "Enable Serial Devices", 7, 162, 90, 10),
    AutoCheckBox(IdMiscAnalog, "Enable Misc Analog", 104, 162, 90, 10),
    PushButton(IdDeepTow, "Set to Plinx Deep Tow Defaults", 200, 159, 113, 14),
    GroupBox("Serial Test", 7, 178, 306, 66),
    Label("Chan:", 14, 191, 20, 8),
    Edit(IdTestChannel, 36, 189, 30, 12, Style::RightAlign),
    Label("Repeat", 74, 191, 26, 8),
    Edit(IdRepeat, 102, 189, 40, 12, Style::RightAlign),
    Edit(IdTestText, 14, 207, 292, 12, Style::AutoHScroll),
    PushButton(IdSendTest, "Send Serial Data To Remote Port", 14, 225, 130, 14),
}};

SetupDevices::SetupDevices(DevicePageServices services, Window* parent)
    : SetupDialog(Template, parent), services_(std::move(services))
{
    // These entries go in before the general routing, because the button ids, 1195 to 1452, fall
    // inside the id range it covers.
    On(BN_CLICKED, IdSendTest, [this] { SendSerialTest(); });
    On(BN_CLICKED, IdCalibrate, [this] { CalibrateXBow(); });
    On(BN_CLICKED, IdZeroPressure, [this] { ZeroPressure(); });
    On(BN_CLICKED, IdDeepTow, [this] { SetDeepTowDefaults(); });
    RouteSetupControls();
}

bool SetupDevices::OnInitDialog()
{
    const bool r = SetupDialog::OnInitDialog();
    Exchange(1);
    return r;
}

int SetupDevices::OwnerChangeCount() { return services_.general->GetChangeCount(); }

void SetupDevices::OnTimer(unsigned id)
{
    if (id == SendTimer)
        SendStep();
    else
        SetupDialog::OnTimer(id);
}

// Walks the text once and writes one byte per plain character or escape: A\0D\t gives 41 0D 09 in
// hex. Since an escape spends two or three characters on its byte, the result is never longer than
// the text.
std::vector<std::uint8_t> SetupDevices::DecodeEscapes(std::string_view text)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < text.size() && out.size() < MaxTestBytes) {
        const char c = text[i];
        if (c != '\\') {
            out.push_back(static_cast<std::uint8_t>(c));
            ++i;
            continue;
        }
        if (i >= kLastEscapeAt || i + 1 >= text.size())
            break;
        const char n = text[i + 1];
        const int high = HexDigit(n);
        // The third character may lie past the end of the text; -1 then sends the escape to the
        // single-character branch.
        const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        // A hex pair wins over a single character: \ab is the byte 171, while \a before a space is
        // just the letter a.
        if (high >= 0 && low >= 0) {
            out.push_back(static_cast<std::uint8_t>(high * 16 + low));
            i += 3;
            continue;
        }
        out.push_back(static_cast<std::uint8_t>(n == 't' ? '\t' : n == 'r' ? '\r' : n == 'n' ? '\n' : n));
        i += 2;
    }
    return out;
}

void SetupDevices::SendSerialTest()
{
    const std::vector<std::uint8_t> bytes = DecodeEscapes(testText_);
    body_.assign(kStampBytes, 0);
    const nerivade::TimeValue now = nerivade::ClockNow();
    nerivade::LeWriteI32(std::span<std::uint8_t>(body_), 0, now.seconds);
    nerivade::LeWriteI32(std::span<std::uint8_t>(body_), 4, now.milliseconds);
    body_.insert(body_.end(), bytes.begin(), bytes.end());
    // The channel is kept with the body, so edits to the page while the test runs do not alter the
    // messages still to come.
    bodyChannel_ = testChannel_;
    // A new test replaces what is left of the last one.
    remaining_ = std::max(1, repeat_);
    tries_ = 0;
    // The first step runs at once, and the timer is needed only for what it leaves. At ten
    // messages a step, a repeat count of 25 takes three steps if the hub has room and no send
    // fails.
    SendStep();
    if (remaining_ > 0)
        SetTimer(SendTimer, SendMs);
}

void SetupDevices::SendStep()
{
    NetworkLinks& links = *services_.links;
    for (int n = 0; n < SendsPerStep && remaining_ > 0; ++n) {
        // A full queue ends the step without counting as a try, so waiting for room never uses up
        // a message.
        if (links.CommandHub().GetQueueCount() >= HubRoom)
            break;
        if (links.SendCommand(body_.data(), int(body_.size()), SerialTestMessage, bodyChannel_, 0, SerialTestSubsystem,
                              NetworkLinks::OwnCommandSource)
            == 0) {
            --remaining_;
            tries_ = 0;
            continue;
        }
        // Failed: tried again next step, given up after SendTries.
        if (++tries_ >= SendTries) {
            // Only this one message is dropped; the next starts with a fresh set of tries. A
            // failure ends the step, so ten tries are spread over ten steps.
            --remaining_;
            tries_ = 0;
        }
        break;
    }
    // SendStep can also be called directly, when there may be no window whose timer could be
    // stopped.
    if (remaining_ == 0 && HasWindow())
        KillTimer(SendTimer);
}

void SetupDevices::CalibrateXBow()
{
    SonarSerialSettings s = services_.sonar->GetSerialSensorSettings();
    // The request is a running count, not a flag: a press stores a value different from the last,
    // such as 5 after 4.
    ++s.CalibrationRequests;
    services_.sonar->SetSerialSensorSettings(s);
}

void SetupDevices::ZeroPressure()
{
    // One command without a body goes to each channel from 0 to 7; unlike the serial test, a
    // failed one is not tried again here.
    for (int channel = 0; channel < PressureChannels; ++channel)
        services_.links->SendCommand(nullptr, 0, ZeroPressureMessage, channel, 0, ZeroPressureSubsystem,
                                     NetworkLinks::OwnCommandSource);
}

void SetupDevices::SetDeepTowDefaults()
{
    GeneralSettingsFields f = services_.general->Get();
    f.PitchBias = 0;
    f.RollBias = 0;
    f.PressureGain = 1.0f;
    f.PressureOffset = 0.0f;
    f.TemperatureChannel = 7;
    f.BottleTemperatureChannel = 5;
    f.TemperatureGain = f.BottleTemperatureGain = -0.0033235f;
    // Float division, about -17.78; with integers it would be cut to -17.
    f.TemperatureOffset = f.BottleTemperatureOffset = -160.0f / 9.0f;
    f.PressureMountingOffset = 0.0f;
    f.HeaveScale = 1.0f;
    services_.general->Set(f);
    SonarSerialSettings s = services_.sonar->GetSerialSensorSettings();
    s.PitchRollChannel = 3;
    // Turns on bits 0 and 1, the "Enable Misc Analog" and "Enable Serial Devices" boxes, and
    // leaves the other flags as they are.
    s.Flags |= 3;
    services_.sonar->SetSerialSensorSettings(s);
    Exchange(1);
}

int SetupDevices::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    GeneralSettings& general = *services_.general;
    GeneralSettingsFields f = general.Get();
    SonarSerialSettings serial = services_.sonar->GetSerialSensorSettings();
    ExchangeContext cx{0, this};
    PageExchangeInt(cx, toControls, IdTestChannel, 0, 15, &testChannel_);
    PageExchangeInt(cx, toControls, IdRepeat, 1, 10000, &repeat_);
    PageExchangeString(cx, toControls, IdTestText, testText_, kTextSize);
    // The test fields are the dialog's own: only the records count below.
    const int own = cx.changeCount;
    PageExchangeInt(cx, toControls, IdPitchRollPort, -1, 15, &serial.PitchRollChannel);
    PageExchangeFloat(cx, toControls, IdPitchBias, -180.0f, 180.0f, &f.PitchBias, 1);
    PageExchangeFloat(cx, toControls, IdRollBias, -180.0f, 180.0f, &f.RollBias, 1);
    PageExchangeFloat(cx, toControls, IdPressureGain, -100000.0f, 1000000.0f, &f.PressureGain, 7);
    PageExchangeFloat(cx, toControls, IdPressureOffset, -1000000.0f, 10000000.0f, &f.PressureOffset, 4);
    PageExchangeFloat(cx, toControls, IdMountingOffset, -10000.0f, 10000.0f, &f.PressureMountingOffset, 2);
    PageExchangeFloat(cx, toControls, IdTemperatureGain, -100000.0f, 1000000.0f, &f.TemperatureGain, 7);
    PageExchangeFloat(cx, toControls, IdTemperatureOffset, -1000000.0f, 10000000.0f, &f.TemperatureOffset, 4);
    PageExchangeInt(cx, toControls, IdTemperatureChannel, 0, 7, &f.TemperatureChannel);
    PageExchangeFloat(cx, toControls, IdBottleGain, -100000.0f, 1000000.0f, &f.BottleTemperatureGain, 7);
    PageExchangeFloat(cx, toControls, IdBottleOffset, -1000000.0f, 10000000.0f, &f.BottleTemperatureOffset, 4);
    PageExchangeInt(cx, toControls, IdBottleChannel, 0, 7, &f.BottleTemperatureChannel);
    PageExchangeInt(cx, toControls, IdPressurePings, 0, 10000, &f.PressurePings);
    PageExchangeFloat(cx, toControls, IdHeaveScale, -1000.0f, 1000.0f, &f.HeaveScale, 3);
    PageExchangeCheckBit(cx, toControls, IdSerialDevices, &serial.Flags, 1);
    PageExchangeCheckBit(cx, toControls, IdMiscAnalog, &serial.Flags, 0);
    PageExchangeValue(cx, toControls, IdHeaveSource, kHeaveSources, &f.HeaveSensorSource);
    RememberOwnerCount();
    if (cx.changeCount) {
        // An edit to the repeat count alone gives a count of 1 with own also 1, so nothing is
        // stored; a new pitch bias gives 1 against 0 and stores both records.
        if (cx.changeCount > own) {
            general.Set(f);
            services_.sonar->SetSerialSensorSettings(serial);
        }
        // Shows the stored values and remembers the owner's count again, since the one noted above
        // was taken before the store.
        Exchange(1);
    }
    return cx.changeCount;
}

} // namespace vantu
