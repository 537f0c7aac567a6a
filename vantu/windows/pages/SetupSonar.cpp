/*
 * Edits one sonar's settings record together with the sonar interface's storage settings. Exchange
 * works on copies and stores each only if its own context counted a change; a new frequency shift
 * is also sent as a command right away. The second-pulse list is filled before the first Exchange
 * and again when OnRefresh sees a new reply count. EnableChannels greys out the controls of
 * channels beyond the counts in the settings record.
 */
#include "vantu/windows/pages/SetupSonar.h"

#include "core/LittleEndian.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "core/windows/pages/PageExchange.h"

#include <string>
#include <vector>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Built by a function because the channel rows come from a loop over kChannelIds, the same table
// that Exchange and EnableChannels use to find the controls.
std::vector<ControlTemplate> Controls()
{
    std::vector<ControlTemplate> c = {
        AutoCheckBox(SetupSonar::IdControlled,
                     "Enable Sonar Control (Check to Send Commands to Sonar.  Dont check for listen only operation)",
                     7, 6, 380, 10),
        AutoCheckBox(SetupSonar::IdResend, "Resend Parameters on New Connection to Sonar", 7, 19, 220, 10),
        Label("Center Frequency Shift KHz", 7, 35, 100, 8),
        Edit(SetupSonar::IdFrequencyShift, 110, 33, 50, 12, Style::RightAlign),
        Label("ADC Mux (ADC64 Card Only):", 180, 35, 100, 8),
        Edit(SetupSonar::IdMux, 282, 33, 60, 12, Style::RightAlign),
        GroupBox("Storage In Bottle", 7, 50, 380, 28),
        AutoCheckBox(SetupSonar::IdStorageEnable, "Enable", 14, 62, 40, 10),
        Label("Data Window Start", 70, 63, 65, 8),
        Edit(SetupSonar::IdWindowStart, 136, 61, 50, 12, Style::RightAlign),
        Label("Data Window Size", 200, 63, 65, 8),
        Edit(SetupSonar::IdWindowSize, 266, 61, 50, 12, Style::RightAlign),
        Label("Channel", 7, 86, 30, 8),
        Label("ADC Gain", 45, 86, 40, 8),
        Label("Pulse Power", 95, 86, 45, 8),
        Label("AGC", 150, 86, 20, 8),
        Label("Enable Data", 180, 86, 45, 8),
    };
    for (int ch = 0; ch < SetupSonar::Channels; ++ch) {
        const auto& ids = SetupSonar::kChannelIds[std::size_t(ch)];
        // Rows are 14 units apart from 98 down: channel 3 sits at 98 + 42 = 140.
        const int y = 98 + 14 * ch;
        c.push_back(Label(std::to_string(ch), 14, y + 2, 20, 8));
        c.push_back(Edit(ids.gain, 45, y, 40, 12, Style::RightAlign));
        c.push_back(Edit(ids.power, 95, y, 40, 12, Style::RightAlign));
        c.push_back(AutoCheckBox(ids.agc, "", 153, y + 1, 12, 10));
        c.push_back(AutoCheckBox(ids.enable, "", 190, y + 1, 12, 10));
    }
    c.push_back(Label("Dual Alternating 2nd Pulse (SB Systems Only):", 240, 98, 150, 8));
    c.push_back(DropList(SetupSonar::IdSecondPulse, 240, 110, 140, 80));
    c.push_back(DefPushButton(IDOK, "Close", 330, 232, 50, 14));
    return c;
}

} // namespace

const DialogTemplate SetupSonar::Template{169, "Sonar Advanced Options", 390, 252, kPopupWithClose, Controls()};

SetupSonar::SetupSonar(SonarPageServices services, int sonarIndex, Window* parent)
    : SetupDialog(Template, parent), services_(std::move(services)), sonarIndex_(sonarIndex)
{
    On(CBN_SELCHANGE, IdSecondPulse, [this] { Exchange(0); });
    RouteSetupControls();
}

int SetupSonar::OwnerChangeCount() { return services_.sonar->GetSettingsChangeCount(); }

bool SetupSonar::OnInitDialog()
{
    // The list must be filled first: the base class calls Exchange(1), which selects the second
    // pulse by name among its rows.
    FillSecondPulses();
    return SetupDialog::OnInitDialog();
}

void SetupSonar::OnRefresh()
{
    if (services_.sonar->GetReplyCount() != pulseListCount_)
        FillSecondPulses();
}

void SetupSonar::FillSecondPulses()
{
    const SubsystemSettings s = services_.sonar->GetSettings(sonarIndex_);
    std::vector<std::string> names;
    services_.sonar->GetPulseNames(names, sonarIndex_);
    ComboBoxCtrl list = GetComboBox(IdSecondPulse);
    // Clearing the list also drops its selection, hence the selection by name further down.
    list.ResetContent();
    // Position -1 appends, so "Disabled" takes row 0 and the pulses follow from row 1.
    list.InsertString(-1, "Disabled");
    for (const std::string& name : names)
        list.InsertString(-1, name);
    ExchangeContext cx{0, this};
    std::string name = s.SecondPulse;
    PageExchangeListedName(cx, 1, IdSecondPulse, name, 1);
    pulseListCount_ = services_.sonar->GetReplyCount();
}

void SetupSonar::EnableChannels(const SubsystemSettings& s)
{
    // The last count is kept so that the controls are touched only when it moves, not on each
    // exchange. With 2 transducers, the power edits of channels 0 and 1 are enabled and the rest
    // disabled.
    if (s.Transducers != enabledTransducers_) {
        enabledTransducers_ = s.Transducers;
        for (int c = 0; c < Channels; ++c)
            GetDlgItem(kChannelIds[std::size_t(c)].power).EnableWindow(s.Transducers > c);
    }
    if (s.InputChannels != enabledInputs_) {
        enabledInputs_ = s.InputChannels;
        for (int c = 0; c < Channels; ++c) {
            const auto& ids = kChannelIds[std::size_t(c)];
            for (int id : {ids.gain, ids.agc, ids.enable})
                GetDlgItem(id).EnableWindow(s.InputChannels > c);
        }
        GetDlgItem(IdMux).EnableWindow(services_.config && services_.config->PlinxDisplayEnable != 0);
    }
}

int SetupSonar::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    SonarIF& sonar = *services_.sonar;
    SubsystemSettings s = sonar.GetSettings(sonarIndex_);
    SonarStorageSettings storage = sonar.GetSonarStorageSettings();
    ExchangeContext cx{0, this};
    // A separate count: changing only the resend box stores the storage settings and leaves the
    // sonar's settings record unwritten.
    ExchangeContext storageCx{0, this};
    PageExchangeCheckBit(cx, toControls, IdControlled, &s.Flags, 2);
    PageExchangeCheckBit(storageCx, toControls, IdResend, &storage.Flags, 0);
    PageExchangeFloat(cx, toControls, IdWindowStart, 0.0f, 1000000.0f, &s.ADCStorageDelay, 0);
    PageExchangeFloat(cx, toControls, IdWindowSize, 0.0f, 1000000.0f, &s.ADCStorageDepth, 0);
    const std::int32_t shiftBefore = s.ReportedValue;
    PageExchangeScaled(cx, toControls, IdFrequencyShift, -9000000, 9000000, &s.ReportedValue, 3);
    // Compared with the value before, not with the change count, which also covers the fields
    // exchanged above. Loading the controls sends nothing. The record holds hertz and the page
    // shows kilohertz, so 1.5 typed becomes 1500 and goes out as the bytes DC 05 00 00.
    if (toControls == 0 && s.ReportedValue != shiftBefore) {
        // The sonar hears of a new shift at once, in hertz.
        std::uint8_t body[4];
        nerivade::LeWriteI32(body, 0, s.ReportedValue);
        services_.links->SendCommand(body, 4, CentreFrequencyMessage, 0, 0, s.SubSystem, NetworkLinks::OwnCommandSource);
    }
    EnableChannels(s);
    PageExchangeInt(cx, toControls, IdMux, 0, -1, &s.SpecialOptions, PageHex);
    PageExchangeCheckBool(cx, toControls, IdStorageEnable, &s.EnableStorage);
    for (int c = 0; c < Channels; ++c) {
        const auto& ids = kChannelIds[std::size_t(c)];
        const auto k = std::size_t(c);
        PageExchangeFloat(cx, toControls, ids.gain, 1.0f, 10000.0f, &s.ADCGain[k], 0);
        PageExchangeFloat(cx, toControls, ids.power, -100.0f, 100.0f, &s.PulsePower[k], 1);
        PageExchangeCheckBool(cx, toControls, ids.agc, &s.AGC[k]);
        PageExchangeCheckBool(cx, toControls, ids.enable, &s.Enable[k]);
    }
    // "Disabled" first; a second pulse the sonar has not listed (yet) is
    // shown as no choice and kept, whatever else is edited.
    PageExchangeListedName(cx, toControls, IdSecondPulse, s.SecondPulse, 1);
    if (cx.changeCount) {
        // Stored whole, then read back so that the controls show what the sonar interface now
        // holds.
        sonar.SetSettings(s, sonarIndex_);
        Exchange(1);
    }
    if (storageCx.changeCount)
        sonar.SetSonarStorageSettings(storage);
    // Taken after the stores, so that the dialog's own change does not look like someone else's
    // and cause a reload at the next refresh.
    RememberOwnerCount();
    return cx.changeCount + storageCx.changeCount;
}

} // namespace vantu
