/*
 * Shows and stores the sonar's settings and polls its state. ExchangeData copies the settings,
 * moves the shown fields between the copy and the controls, stores the copy if something changed,
 * and then enables the controls that the playback, trigger and multi-ping state permit. The poll
 * compares two remembered counts with the sonar's: one for the pulse list, whose box is refilled
 * first, and one for the settings, which are then reloaded. After that it rewrites the two status
 * lines.
 */
#include "subbottom/windows/CfgSonar.h"

#include "core/windows/pages/PageExchange.h"
#include "subbottom/PulseList.h"
#include "subbottom/SonarIF.h"

#include <cstdio>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using namespace vantu;

namespace {

const PageChoice kRangeOrRate[] = {{0, "Hertz"}, {1, "Meters"}, {0, nullptr}};
const PageChoice kTriggers[] = {{0, "Internal"}, {1, "External"}, {2, "Coupled To"}, {3, "Gated"}, {0, nullptr}};
// Values as stored, not rows: the second row stores 20, the third 21.
const PageChoice kMasters[] = {
    {0, "Sub-bottom(SB)"}, {20, "Sidescan Low(SSL)"}, {21, "Sidescan High(SSH)"}, {0, nullptr}};
const PageChoice kGains[] = {{1, "   1 X"},   {2, "   2 X"},   {4, "   4 X"},   {8, "   8 X"},   {16, "  16 X"},
                             {32, "  32 X"},  {64, "  64 X"},  {128, " 128 X"}, {256, " 256 X"}, {512, " 512 X"},
                             {1024, "1024 X"}, {2048, "2048 X"}, {0, nullptr}};
const PageChoice kFormats[] = {{0, "Envelope"}, {1, "Analytic (Normal)"}, {2, "Raw (Diagostic)"}, {0, nullptr}};
// The status block holds channels 0 .. 62.
constexpr int kLastStatusChannel = SonarStatusLines::Channels - 1;

} // namespace

const DialogTemplate CfgSonar::Template{157, "Sonar Control", 320, 200, kPage, {
    AutoCheckBox(IdSonarOn, "Sub-Bottom Off", 7, 7, 70, 16, Style::PushLike),
    Label("Pulse:", 88, 11, 24, 8),
    DropList(IdPulse, 114, 9, 199, 120),
    Label("Pulse Power % (0-100):", 7, 32, 86, 8),
    Edit(IdPower, 94, 30, 40, 12, Style::RightAlign),
    Label("Ping Rate/Range:", 150, 32, 62, 8),
    Edit(IdPingRate, 214, 30, 46, 12, Style::RightAlign),
    DropList(IdRangeOrRate, 263, 30, 50, 40),
    GroupBox("Triggering", 7, 48, 306, 44),
    Label("Mode:", 14, 62, 24, 8),
    DropList(IdTrigger, 40, 60, 70, 60),
    Label("Master:", 122, 62, 28, 8),
    DropList(IdMaster, 152, 60, 100, 60),
    Label("Delay ms:", 14, 77, 34, 8),
    Edit(IdDelay, 50, 75, 60, 12, Style::RightAlign),
    Label("1/N:", 122, 77, 20, 8),
    Edit(IdDecimator, 152, 75, 40, 12, Style::RightAlign),
    GroupBox("Acquire", 7, 96, 306, 62),
    Label("Initial Depth in Meters:", 14, 110, 88, 8),
    Edit(IdInitialDepth, 104, 108, 50, 12, Style::RightAlign),
    Label("Depth in Meters:", 170, 110, 64, 8),
    Edit(IdDepth, 256, 108, 50, 12, Style::RightAlign),
    Label("A to D Converter Gain", 14, 126, 88, 8),
    DropList(IdGain, 104, 124, 60, 120),
    AutoCheckBox(IdAgc, "AGC Enable", 180, 125, 60, 10),
    Label("Receive Data Format:", 14, 142, 88, 8, Style::Hidden),
    DropList(IdDataFormat, 104, 140, 90, 60, Style::Hidden),
    Edit(IdStatus1, 7, 164, 306, 12, Style::ReadOnly),
    Edit(IdStatus2, 7, 180, 306, 12, Style::ReadOnly),
}};

CfgSonar::CfgSonar(SetupPageServices services) : PropertyPage(Template), services_(std::move(services))
{
    RouteStandardControls();
}

bool CfgSonar::OnInitDialog()
{
    // The pulse box is still empty at the load that follows; the poll fills it once the
    // controller's list count differs from the initial 0.
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

int CfgSonar::GetChangeCount()
{
    // Storage and multi-ping changes count as well, because ExchangeData enables controls by
    // playback and by the multi-ping algorithm, which can change while the sonar settings stay the
    // same.
    return services_.sonar->GetSettingsChangeCount() + services_.storageChangeCount()
        + services_.multiPing.changeCount();
}

std::vector<std::string> CfgSonar::PulseNames() const
{
    std::vector<std::string> names;
    // Same source, order and limit of 30 as in RefreshPulseList, so that index i here names row i
    // of the box.
    for (PulseListEntry& e : ParsePulseList(services_.sonar->GetPulseList(), PulseEntriesShown))
        names.push_back(std::move(e.name));
    return names;
}

void CfgSonar::RefreshPulseList()
{
    // Noted before the list is read: a list that arrives in between leaves the counts unequal, and
    // the next poll refreshes again. In the other order it could be missed.
    pulseListCount_ = services_.sonar->Controller()->GetPulseListCount();
    const std::vector<PulseListEntry> entries = ParsePulseList(services_.sonar->GetPulseList(), PulseEntriesShown);
    ComboBoxCtrl box = GetComboBox(IdPulse);
    // With as many rows as entries, only the rows whose text differs are replaced, for example row
    // 4 of 12; any other count rebuilds the box.
    const bool sameCount = box.GetCount() == int(entries.size());
    if (!sameCount)
        box.ResetContent();
    const std::string pulse = services_.sonar->GetSettings().Pulse;
    int selected = -1;
    for (int i = 0; i < int(entries.size()); ++i) {
        const PulseListEntry& e = entries[std::size_t(i)];
        if (!sameCount)
            box.InsertString(-1, e.description);
        else if (box.GetLBText(i) != e.description) {
            // Deleting and inserting at the same index keeps the later rows in place. The deleted
            // row may have been the selected one, so the selection is set anew after the loop.
            box.DeleteString(i);
            box.InsertString(i, e.description);
        }
        if (selected < 0 && e.name == pulse)
            selected = i;
    }
    box.SetCurSel(selected);
}

int CfgSonar::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    SonarIF& sonar = *services_.sonar;
    SubsystemSettings s = sonar.GetSettings();
    ExchangeContext cx{0, this};
    PageExchangeCheckBool(cx, toControls, IdSonarOn, &s.SonarOn);
    // The power is a percentage: a negative one is no power at all.
    PageExchangeFloat(cx, toControls, IdPower, 0.0f, 100.0f, &s.OverallPulsePower, 1);
    // One range serves both units, as RangeOrRate says whether the number is Hertz or meters; it
    // stays above zero.
    PageExchangeFloat(cx, toControls, IdPingRate, 0.01f, 2000.0f, &s.PingRate, 2);
    PageExchangeValue(cx, toControls, IdRangeOrRate, kRangeOrRate, &s.RangeOrRate);
    PageExchangeValue(cx, toControls, IdTrigger, kTriggers, &s.Trigger);
    PageExchangeValue(cx, toControls, IdMaster, kMasters, &s.CouplingSystem);
    PageExchangeInt(cx, toControls, IdDelay, 0, 600000, &s.CouplingDelay);
    PageExchangeInt(cx, toControls, IdDecimator, 1, 1000, &s.CouplingDecimator);
    PageExchangeFloat(cx, toControls, IdInitialDepth, 0.0f, 1000000.0f, &s.ADCDelay, 0);
    PageExchangeFloat(cx, toControls, IdDepth, 0.0f, 1000000.0f, &s.ADCDepth, 0);
    PageExchangeValue(cx, toControls, IdGain, kGains, &s.ADCGain[0]);
    PageExchangeCheckBool(cx, toControls, IdAgc, &s.AGC[0]);
    PageExchangeValue(cx, toControls, IdDataFormat, kFormats, &s.DataType);

    const std::vector<std::string> names = PulseNames();
    ComboBoxCtrl pulses = GetComboBox(IdPulse);
    if (toControls == 1) {
        int at = -1;
        for (int i = 0; i < int(names.size()) && at < 0; ++i)
            if (names[std::size_t(i)] == s.Pulse)
                at = i;
        if (pulses.GetCurSel() != at)
            pulses.SetCurSel(at);
    } else if (toControls == 0) {
        // No selection (the sonar's list lacks the stored pulse, or has not
        // come yet) keeps the pulse rather than commanding an empty one.
        const int sel = pulses.GetCurSel();
        // The names are parsed afresh while the box waits for the next poll, so a new list may be
        // shorter than the box; the bounds check covers that.
        if (sel >= 0 && sel < int(names.size()) && names[std::size_t(sel)] != s.Pulse) {
            s.Pulse = names[std::size_t(sel)];
            ++cx.changeCount;
        }
    }

    if (cx.changeCount)
        sonar.SetSettings(s);
    // Taken after the store, so the next poll does not mistake the page's own change for one made
    // elsewhere.
    settingsCount_ = sonar.GetSettingsChangeCount();
    // The shown state starts at -1, so the first exchange writes the caption; later ones do so
    // only when the state changes.
    if (s.SonarOn != sonarOnShown_) {
        sonarOnShown_ = s.SonarOn;
        SetDlgItemText(IdSonarOn, s.SonarOn == 1 ? "Sub-Bottom On" : "Sub-Bottom Off");
    }

    const bool live = !services_.playbackActive();
    const int probe = sonar.GetGainProbeReply();
    const bool multiPing = services_.multiPing.get().Algorithm != 0;
    for (int id : {IdPulse, IdPower, IdTrigger, IdDataFormat})
        GetDlgItem(id).EnableWindow(live);
    // A probe reply from 1 to 1000 locks gain and AGC; 0, negative replies and 1001 upwards do
    // not.
    for (int id : {IdGain, IdAgc})
        GetDlgItem(id).EnableWindow(live && !(probe >= 1 && probe <= 1000));
    for (int id : {IdPingRate, IdRangeOrRate, IdInitialDepth, IdDepth})
        GetDlgItem(id).EnableWindow(live && !multiPing);
    // These follow the trigger just exchanged, so a new choice takes effect at once. External (1)
    // opens delay and 1/N but not the master, which needs Coupled To (2).
    for (int id : {IdDelay, IdDecimator})
        GetDlgItem(id).EnableWindow(live && s.Trigger != 0);
    GetDlgItem(IdMaster).EnableWindow(live && s.Trigger == 2);
    GetDlgItem(IdSonarOn).EnableWindow(true);
    return cx.changeCount;
}

std::string CfgSonar::StatusLine1(const SonarStatusLines& status, int acquireMode)
{
    // A period of 250 ms gives 4.00 Hz; a zero or negative period shows 0.00 instead of being
    // divided by.
    const double pingRate = status.pingPeriodMs > 0 ? 1000.0 / status.pingPeriodMs : 0.0;
    char text[120];
    std::snprintf(text, sizeof text, "%s Ping Rate %7.2f Hz  Sample Rate %7.3f kHz",
                  acquireMode == 1 ? "Playback: " : "Acquire: ", pingRate, status.sampleRateHz * 0.001);
    return text;
}

std::string CfgSonar::StatusLine2(const SonarStatusLines& status, int channelOffset, int inputChannels)
{
    std::string line;
    for (int i = 0; i < StatusChannels && i < inputChannels; ++i) {
        const int ch = channelOffset + i;
        const auto at = std::size_t(ch);
        // The first channel out of range or with ping number 0 ends the line, so later channels
        // are not shown even if they have data. With offset 61 and three inputs, channels 61 and
        // 62 can appear and 63 stops the loop.
        if (ch < 0 || ch > kLastStatusChannel || at >= status.pingNumber.size() || at >= status.adcGain.size()
            || at >= status.signalMeter.size() || status.pingNumber[at] == 0)
            break;
        char text[96];
        std::snprintf(text, sizeof text, "Ping Number:%d   ADC Gain:%d   Signal Meter:%d", status.pingNumber[at],
                      status.adcGain[at], status.signalMeter[at]);
        line += text;
    }
    return line;
}

void CfgSonar::OnPollVisible()
{
    SonarIF& sonar = *services_.sonar;
    // Comes before the reload below, since that selects the stored pulse by row and needs the new
    // rows in the box.
    if (sonar.Controller()->GetPulseListCount() != pulseListCount_)
        RefreshPulseList();
    if (sonar.GetSettingsChangeCount() != settingsCount_)
        DoIO(1);
    const SonarStatusLines status = services_.status();
    const SubsystemSettings s = sonar.GetSettings();
    const std::string line1 = StatusLine1(status, services_.acquireMode());
    const std::string line2 = StatusLine2(status, s.SubsystemChannelOffset, s.InputChannels);
    if (GetDlgItemText(IdStatus1) != line1)
        SetDlgItemText(IdStatus1, line1);
    if (GetDlgItemText(IdStatus2) != line2)
        SetDlgItemText(IdStatus2, line2);
}

} // namespace subbottom
