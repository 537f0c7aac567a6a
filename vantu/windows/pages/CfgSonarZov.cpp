/*
 * Runs the single page of a Zov system with an exchange of its own instead of the shared handler.
 * Exchange copies the record of sonar 0 to or from the controls, forces two fields to fixed values
 * and stores the record if anything counted as a change. Control events call it with 0, while
 * opening the page and a moved settings counter call it with 1.
 */
#include "vantu/windows/pages/CfgSonarZov.h"

#include "vantu/SonarIF.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Gains in thousandths of a decibel.
const PageChoice kZovGains[] = {
    {-12000, "-12.0 DB"}, {-10500, "-10.5 DB"}, {-9000, "- 9.0 DB"}, {-7500, "- 7.5 DB"}, {-6000, "- 6.0 DB"},
    {-4500, "- 4.5 DB"},  {-3000, "- 3.0 DB"},  {-1500, "- 1.5 DB"}, {0, "  0.0 DB"},     {1500, "  1.5 DB"},
    {3000, "  3.0 DB"},   {4500, "  4.5 DB"},   {6000, "  6.0 DB"},  {7500, "  7.5 DB"},  {9000, "  9.0 DB"},
    {10500, " 10.5 DB"},  {12000, " 12.0 DB"},  {0, nullptr}};

int ExchangeGain(ExchangeContext& cx, int toControls, int id, float& gain)
{
    // The integer copy is written back on an operator's change alone, so a gain the table lacks
    // survives a load. Choosing "- 1.5 DB" gives -1500, stored as -1500.0.
    std::int32_t v = GainAsChoice(gain);
    const int r = PageExchangeValue(cx, toControls, id, kZovGains, &v);
    if (r && toControls == 0)
        gain = static_cast<float>(v);
    return r;
}

} // namespace

const DialogTemplate CfgSonarZov::Template{187, "ZovControl", 300, 130, kPage, {
    AutoCheckBox(IdPingOn, "Ping On", 7, 7, 50, 10),
    GroupBox("Ping Range in Meters", 70, 2, 90, 26),
    Edit(IdRange, 78, 12, 60, 12, Style::RightAlign),
    AutoCheckBox(IdTestSignal, "Enable Test Signal", 7, 34, 120, 10),
    AutoCheckBox(IdHighFrequency, "Hi Frequency (400 kHz) input (Dont Check for 120 kHz Input)", 7, 47, 280, 10),
    Label("ADC Gain:", 7, 64, 40, 8),
    DropList(IdGain0, 50, 62, 60, 150),
    DropList(IdGain1, 116, 62, 60, 150),
    Edit(IdRateLine, 7, 82, 286, 12, Style::ReadOnly),
    Edit(IdChannelLine1, 7, 98, 286, 12, Style::ReadOnly),
    Edit(IdChannelLine2, 7, 114, 286, 12, Style::ReadOnly),
}};

CfgSonarZov::CfgSonarZov(SonarPageServices services) : PropertyPage(Template), services_(std::move(services))
{
    On(CBN_SELCHANGE, IdGain0, [this] { Exchange(0); });
    On(CBN_SELCHANGE, IdGain1, [this] { Exchange(0); });
    RouteStoringControls(*this, [this] { Exchange(0); }, false);
}

bool CfgSonarZov::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    Exchange(1);
    return r;
}

int CfgSonarZov::Exchange(int toControls)
{
    // Any direction other than 0 or 1 is refused here, before the forced fields below could cause
    // a store.
    if (!HasWindow() || (toControls != 0 && toControls != 1))
        return 0;
    SonarIF& sonar = *services_.sonar;
    SubsystemSettings s = sonar.GetSettings(sonarIndex_);
    ExchangeContext cx{0, this};
    PageExchangeCheckBool(cx, toControls, IdPingOn, &s.SonarOn);
    PageExchangeFloat(cx, toControls, IdRange, 0.01f, 2000.0f, &s.PingRate, 2);
    // Both switches live in Flags, as bits 1 and 0, and change the same local copy, so one store
    // carries both.
    PageExchangeCheckBit(cx, toControls, IdHighFrequency, &s.Flags, 1);
    PageExchangeCheckBit(cx, toControls, IdTestSignal, &s.Flags, 0);
    ExchangeGain(cx, toControls, IdGain0, s.ADCGain[0]);
    ExchangeGain(cx, toControls, IdGain1, s.ADCGain[1]);
    // Whatever the direction: the ping rate is a range, on subsystem 20.
    if (s.RangeOrRate != 1) {
        // Counted like an operator's change, so that the correction is stored even when the page
        // is just being loaded.
        s.RangeOrRate = 1;
        ++cx.changeCount;
    }
    if (s.SubSystem != ZovSubSystem) {
        s.SubSystem = ZovSubSystem;
        ++cx.changeCount;
    }
    if (cx.changeCount) {
        sonar.SetSettings(s, sonarIndex_);
        // The nested call ends the recursion once the record read back holds both forced values. A
        // record with RangeOrRate 0 and subsystem 0 counts two changes and is stored; the nested
        // pass then finds nothing to force. The outer call still returns 2.
        Exchange(1);
    }
    // Taken after the store, so Refresh does not reload the page for its own change.
    settingsCount_ = sonar.GetSettingsChangeCount();
    return cx.changeCount;
}

void CfgSonarZov::Refresh()
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    if (services_.sonar->GetSettingsChangeCount() != settingsCount_)
        Exchange(1);
    ShowSonarStatusLines(*this, services_, sonarIndex_);
}

} // namespace vantu
