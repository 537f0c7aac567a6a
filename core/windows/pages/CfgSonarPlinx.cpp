/*
 * Shows and stores the mux word, the ADC gain and the pulse power of the Plinx settings.
 * Everything passes through Exchange, which fills the controls with 1 and stores them with 0,
 * working on a copy of the fields that is written back only if something changed. The remembered
 * settings count lets Refresh reload the page only after a change made elsewhere.
 */
#include "core/windows/pages/CfgSonarPlinx.h"

#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"

#include <algorithm>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// In the order of the gain radio buttons, so a button's index is also the index of its gain.
constexpr float kGains[4] = {1.0f, 2.0f, 4.0f, 8.0f};

} // namespace

const DialogTemplate CfgSonarPlinx::Template{171, "Plinx Options", 220, 110, kPage, {
    GroupBox("Input Mode (Mux Setting)", 7, 4, 100, 66),
    RadioButton(IdMuxFirst, "Main ADCs(0)", 14, 16, 86, 10, Style::Group),
    RadioButton(IdMuxFirst + 1, "All 8 Inputs(1)", 14, 29, 86, 10),
    RadioButton(IdMuxFirst + 2, "(2)", 14, 42, 86, 10),
    RadioButton(IdMuxFirst + 3, "(3)", 14, 55, 86, 10),
    GroupBox("Master ADC Gain", 114, 4, 98, 66),
    RadioButton(IdGain1, "1", 121, 16, 60, 10, Style::Group),
    RadioButton(IdGain2, "2", 121, 29, 60, 10),
    RadioButton(IdGain4, "4", 121, 42, 60, 10),
    RadioButton(IdGain8, "8", 121, 55, 60, 10),
    Label("Pulse Power %:", 7, 82, 55, 8),
    Edit(IdPower, 64, 80, 40, 12, Style::RightAlign),
    Spin(IdPowerSpin, 105, 80, 10, 12, Style::AutoBuddy),
}};

CfgSonarPlinx::CfgSonarPlinx(PlinxSettingsAccess& settings) : PropertyPage(Template), settings_(settings)
{
    // A change in a storing control is saved at once through Exchange(0).
    RouteStoringControls(*this, [this] { Exchange(0); }, false);
}

bool CfgSonarPlinx::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    Exchange(1);
    return r;
}

int CfgSonarPlinx::Exchange(int toControls)
{
    if (!HasWindow() || (toControls != 0 && toControls != 1))
        return 0;
    PlinxSettingsAccess::Fields f = settings_.GetPlinxFields();
    if (toControls == 0) {
        muxChoice = GetRadioIndex(IdMuxFirst);
        gainChoice = GetRadioIndex(IdGain1);
    }
    ExchangeContext cx{0, this};
    PageExchangeFloat(cx, toControls, IdPower, -100.0f, 100.0f, &f.OverallPulsePower, 0);
    if (toControls == 1) {
        // A word missing from the table selects no button. The resulting -1 also makes a later
        // store leave that word alone, so editing the power does not overwrite it.
        const auto* word = std::find(std::begin(MuxWords), std::end(MuxWords), f.SpecialOptions);
        muxChoice = word == std::end(MuxWords) ? -1 : int(word - std::begin(MuxWords));
        // A button is chosen only if all channels share its gain: all at 2.0 gives index 1, while
        // a single channel at 4.0 among them gives -1, and storing then keeps the mixed gains.
        gainChoice = -1;
        for (int g = 0; g < 4; ++g)
            if (std::all_of(f.ADCGain.begin(), f.ADCGain.end(), [&](float v) { return v == kGains[g]; }))
                gainChoice = g;
        SetRadioIndex(IdMuxFirst, muxChoice);
        SetRadioIndex(IdGain1, gainChoice);
    } else {
        if (muxChoice >= 0 && muxChoice < 4) {
            if (f.SpecialOptions != MuxWords[muxChoice]) {
                f.SpecialOptions = MuxWords[muxChoice];
                ++cx.changeCount;
            }
            // All eight inputs in use; stored with a word that changed.
            std::fill(f.Enable.begin(), f.Enable.end(), 1);
            // Neither this nor the enabling above raises the change count, so on their own they
            // cause no write.
            f.InputChannels = PlinxSettingsAccess::Channels;
        }
        if (gainChoice >= 0 && gainChoice < 4)
            for (float& gain : f.ADCGain)
                if (gain != kGains[gainChoice]) {
                    // Each channel that differs counts as a change, so the returned number can
                    // exceed the number of controls edited.
                    gain = kGains[gainChoice];
                    ++cx.changeCount;
                }
    }
    if (cx.changeCount) {
        settings_.SetPlinxFields(f);
        // Shows the values as the settings now hold them, after the store.
        Exchange(1);
    }
    // Taken after the store, so that Refresh does not mistake the page's own change for one made
    // elsewhere.
    settingsCount_ = settings_.GetSettingsChangeCount();
    return cx.changeCount;
}

void CfgSonarPlinx::Refresh()
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    // Reloading on every call would keep overwriting a number the operator is still typing.
    if (settings_.GetSettingsChangeCount() != settingsCount_)
        Exchange(1);
}

} // namespace vantu
