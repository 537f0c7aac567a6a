/*
 * Edits one sonar's settings record through a dialog page and shows its live status. Data goes
 * both ways through ExchangeData: direction 1 fills the controls from the record, direction 0
 * reads the controls into a local copy, and a counted change stores the copy and reloads the page.
 * The poll compares two counters of the sonar interface with the values last noted, one for the
 * pulse list and one for the settings, and refreshes the part whose counter moved.
 */
#include "vantu/windows/pages/CfgSonar.h"

#include "platform/process/MessageBox.h"
#include "core/acquisition/OverallConfig.h"
#include "vantu/SonarIF.h"
#include "vantu/windows/pages/SetupSonar.h"

#include <algorithm>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Bounds the fixed labels and the configured names that MasterEntries reads. Raising it without
// adding labels would leave null pointers in the array, which cannot become a std::string.
constexpr int kMasterRows = 4;
constexpr const char* kMasterLabels[kMasterRows] = {"SB", "SSL", "SSH", "SSX"};

// The null label has to mark the end of a table, since the value 0 beside it is also that of a
// real choice, here "Hz".
const PageChoice kRangeOrRate[] = {{0, "Hz"}, {1, "Meters"}, {0, nullptr}};
// The record stores these values and not row positions: "Linked" is row 3 counted from 0, but its
// value is 4.
const PageChoice kTriggers[] = {{0, "Internal"}, {1, "External"}, {2, "Coupled"}, {4, "Linked"}, {0, nullptr}};
const PageChoice kWindowUnits[] = {{0, "Samples"}, {1, "MS"}, {2, "Meters"}, {0, nullptr}};
const PageChoice kDataFormats[] = {{0, "Envelope"}, {1, "Analytic"}, {2, "Raw"}, {0, nullptr}};
// The last mask exceeds the largest 32-bit signed value, so without the cast the braces would
// reject it as a narrowing conversion.
const PageChoice kMux[] = {{0x11111111, "MUX:Main ADCs"},
                           {0x22222222, "MUX:Diagnostic ADCs"},
                           {0x44444444, "Mux:3 (Unused)"},
                           {static_cast<std::int32_t>(0x88888888u), "Mux:4 (Unused)"},
                           {0, nullptr}};
const PageChoice kPlinxGains[] = {{1, "1X"}, {2, "2X"}, {4, "4X"}, {8, "8X"}, {0, nullptr}};
const PageChoice kGains[] = {{1, "   1X"},   {2, "   2X"},   {4, "   4X"},   {8, "   8X"},   {16, "  16X"},
                             {32, "  32X"},  {64, "  64X"},  {128, " 128X"}, {256, " 256X"}, {512, " 512X"},
                             {1024, "1024X"}, {2048, "2048X"}, {0, nullptr}};
constexpr int kPlinxChannels = 4; // the gain and AGC of type 5 go to channels 0 … 3

} // namespace

const DialogTemplate CfgSonar::Template{157, "Sonar", 300, 200, kPage, {
    AutoCheckBox(IdPingOn, "Ping On", 7, 7, 50, 10),
    Label("Power %:", 70, 8, 35, 8),
    Edit(IdPower, 106, 6, 40, 12, Style::RightAlign),
    Label("Ping At", 160, 8, 30, 8),
    Edit(IdPingAt, 192, 6, 45, 12, Style::RightAlign),
    DropList(IdRangeOrRate, 240, 6, 52, 60),
    Label("Pulse:", 7, 25, 30, 8),
    DropList(IdPulse, 40, 23, 120, 100),
    PushButton(IdAdvanced, "Advanced Options", 200, 22, 92, 14),
    GroupBox("Triggering", 7, 40, 286, 30),
    DropList(IdTrigger, 14, 52, 60, 60),
    Label("Master:", 80, 54, 28, 8),
    DropList(IdMaster, 108, 52, 60, 60),
    Label("Delay:", 172, 54, 24, 8),
    Edit(IdDelay, 196, 52, 40, 12, Style::RightAlign),
    Label("1/N:", 242, 54, 16, 8),
    Edit(IdCouplingDecimator, 258, 52, 30, 12, Style::RightAlign),
    Label("Data Window Start", 7, 78, 65, 8),
    Edit(IdWindowStart, 74, 76, 50, 12, Style::RightAlign),
    Label("Data Window Size", 130, 78, 62, 8),
    Edit(IdWindowSize, 194, 76, 50, 12, Style::RightAlign),
    DropList(IdWindowUnits, 246, 76, 46, 60),
    Label("Trace / N:", 7, 96, 40, 8),
    Edit(IdTraceDecimator, 50, 94, 30, 12, Style::RightAlign),
    Label("Pixel / N:", 90, 96, 36, 8),
    Edit(IdPixelDecimator, 128, 94, 30, 12, Style::RightAlign),
    Label("Data Format:", 7, 114, 45, 8),
    DropList(IdDataFormat, 54, 112, 60, 60),
    DropList(IdMux, 120, 112, 100, 60),
    Label("ADC Gain:", 7, 132, 40, 8),
    DropList(IdGain, 54, 130, 60, 120),
    AutoCheckBox(IdAgc, "AGC", 124, 131, 40, 10),
    Edit(IdRateLine, 7, 150, 286, 12, Style::ReadOnly),
    Edit(IdChannelLine1, 7, 166, 286, 12, Style::ReadOnly),
    Edit(IdChannelLine2, 7, 182, 286, 12, Style::ReadOnly),
}};

CfgSonar::CfgSonar(SonarPageServices services, int sonarIndex)
    : PropertyPage(Template), services_(std::move(services)), sonarIndex_(sonarIndex)
{
    On(CBN_SELCHANGE, IdPulse, [this] { DoIO(0); });
    On(BN_CLICKED, IdAdvanced, [this] { OpenAdvancedOptions(); });
    RouteStandardControls();
}

// Defined here because the header just forward-declares SetupSonar, and deleting it through the
// unique_ptr needs the complete type.
CfgSonar::~CfgSonar() = default;

int CfgSonar::GetChangeCount() { return services_.sonar->GetReplyCount(); }

bool CfgSonar::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    // On other systems the list is greyed out, yet ExchangeData still passes SpecialOptions
    // through it.
    GetDlgItem(IdMux).EnableWindow(services_.SystemType() == OverallConfig::TypeSBPlinx);
    DoIO(1);
    return r;
}

std::vector<std::pair<std::int32_t, std::string>> CfgSonar::MasterEntries(const SonarPageServices& services)
{
    std::vector<std::pair<std::int32_t, std::string>> entries;
    // Keeps the row index inside the label table whatever the interface reports: 6 sonars give 4
    // rows, and a negative count gives none.
    const int n = std::clamp(services.sonar->GetNumSonars(), 0, kMasterRows);
    for (int i = 0; i < n; ++i) {
        // The conditional yields a temporary string, and binding it to the const reference keeps
        // it alive to the end of this pass. Without a configuration it is empty, so row 1 falls
        // back to "SSL".
        const std::string& name = services.config ? services.config->SonarName[std::size_t(i)] : std::string();
        entries.emplace_back(services.sonar->GetSettings(i).SubSystem, name.empty() ? kMasterLabels[i] : name);
    }
    return entries;
}

void CfgSonar::OpenAdvancedOptions()
{
    // The dialog is made on the first request and kept, so later requests show the same one again.
    // It receives the index the page has at that first opening.
    if (!advanced_) {
        advanced_ = std::make_unique<SetupSonar>(services_, sonarIndex_, this);
        advanced_->Create(this);
    }
    advanced_->ShowWindow(SW_SHOW);
}

void CfgSonar::RefillPulseList()
{
    // The stored pulse name is needed to choose the entry again, because emptying the list drops
    // the selection.
    const SubsystemSettings s = services_.sonar->GetSettings(sonarIndex_);
    std::vector<std::string> names;
    services_.sonar->GetPulseNames(names, sonarIndex_);
    ComboBoxCtrl pulses = GetComboBox(IdPulse);
    pulses.ResetContent();
    for (const std::string& name : names)
        if (!name.empty())
            pulses.InsertString(-1, name);
    // A search from -1 covers the whole list. A name that is not found gives -1, which clears the
    // selection instead of picking some other pulse.
    pulses.SetCurSel(pulses.FindStringExact(-1, s.Pulse));
    pulseListCount_ = services_.sonar->GetReplyCount();
}

int CfgSonar::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    SonarIF& sonar = *services_.sonar;
    const bool plinx = services_.SystemType() == OverallConfig::TypeSBPlinx;
    SubsystemSettings s = sonar.GetSettings(sonarIndex_);

    // Must outlive the exchange below: the choices in master point into these strings and own no
    // text themselves.
    const auto entries = MasterEntries(services_);
    std::vector<PageChoice> master;
    for (const auto& e : entries)
        master.push_back({e.first, e.second.c_str()});
    // Ends the built list in the way the last entries end the fixed tables.
    master.push_back({});

    ExchangeContext cx{0, this};
    PageExchangeCheckBool(cx, toControls, IdPingOn, &s.SonarOn);
    // The same field holds hertz or meters, depending on RangeOrRate, so these limits apply to
    // both.
    PageExchangeFloat(cx, toControls, IdPingAt, 0.01f, 2000.0f, &s.PingRate, 2);
    PageExchangeFloat(cx, toControls, IdPower, -100.0f, 100.0f, &s.OverallPulsePower, 1);
    PageExchangeInt(cx, toControls, IdTraceDecimator, 1, 1000, &s.ADCFrameDecimator);
    PageExchangeInt(cx, toControls, IdPixelDecimator, 1, 1000, &s.ADCPixelDecimator);
    PageExchangeInt(cx, toControls, IdCouplingDecimator, 1, 1000, &s.CouplingDecimator);
    PageExchangeFloat(cx, toControls, IdWindowStart, 0.0f, 1000000.0f, &s.ADCDelay, 0);
    PageExchangeFloat(cx, toControls, IdWindowSize, 0.0f, 1000000.0f, &s.ADCDepth, 0);
    PageExchangeInt(cx, toControls, IdDelay, 0, 600000, &s.CouplingDelay);
    PageExchangeValue(cx, toControls, IdWindowUnits, kWindowUnits, &s.WindowUnits);
    PageExchangeValue(cx, toControls, IdTrigger, kTriggers, &s.Trigger);
    // The direction test keeps a mere load of the page from raising the warning. The counter is
    // read before it is raised: the first change sees 0 and shows the box, the second sees 1 and
    // stays silent.
    if (PageExchangeValue(cx, toControls, IdDataFormat, kDataFormats, &s.DataType) && toControls == 0 && plinx) {
        // Said once per page; the change stays.
        if (formatWarnings_++ == 0)
            platform::process::MessageBox(FormatWarningText, FormatWarningCaption, platform::process::MB_OK);
    }
    PageExchangeValue(cx, toControls, IdMux, kMux, &s.SpecialOptions);
    PageExchangeValue(cx, toControls, IdRangeOrRate, kRangeOrRate, &s.RangeOrRate);
    PageExchangeValue(cx, toControls, IdMaster, master, &s.CouplingSystem);
    // The page shows channel 0 alone. On a Plinx system a change by the operator is copied to
    // channels 1 to 3, while a load must leave their values as they are.
    if (PageExchangeCheckBool(cx, toControls, IdAgc, &s.AGC[0]) && toControls == 0 && plinx)
        std::fill(s.AGC.begin() + 1, s.AGC.begin() + kPlinxChannels, s.AGC[0]);
    // The record keeps gains as floats and the list works on integers, so the exchange runs on a
    // converted copy.
    std::int32_t gain = GainAsChoice(s.ADCGain[0]);
    // The tables differ in length, hence the span as their common type. Writing back on an
    // operator's change alone leaves an unlisted stored gain untouched. Choosing "4X" puts 4.0
    // into channels 0 to 3 on a Plinx system and into channel 0 elsewhere.
    if (PageExchangeValue(cx, toControls, IdGain, plinx ? std::span<const PageChoice>(kPlinxGains) : kGains, &gain)
        && toControls == 0)
        std::fill(s.ADCGain.begin(), s.ADCGain.begin() + (plinx ? kPlinxChannels : 1), static_cast<float>(gain));

    // A pulse the sonar does not list leaves the list without a choice and
    // the name as stored.
    PageExchangeListedName(cx, toControls, IdPulse, s.Pulse);

    // The copy is stored whole and once, after all fields are read. The reload then shows what the
    // interface holds after the store.
    if (cx.changeCount) {
        sonar.SetSettings(s, sonarIndex_);
        DoIO(1);
    }
    // Read after the store, so that the page's own change does not look like a foreign one at the
    // next poll.
    settingsCount_ = sonar.GetSettingsChangeCount();
    return cx.changeCount;
}

void CfgSonar::OnPollVisible()
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    // The pulse list is rebuilt before a possible reload, so that the reload can find the stored
    // name among the current entries.
    if (services_.sonar->GetReplyCount() != pulseListCount_)
        RefillPulseList();
    if (services_.sonar->GetSettingsChangeCount() != settingsCount_)
        DoIO(1);
    ShowSonarStatusLines(*this, services_, sonarIndex_);
}

} // namespace vantu
