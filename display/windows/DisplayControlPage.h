#pragma once

// The control pages the display window holds in its sheet: each is a property
// page with the refresh and reload operations the window calls. A page class
// overrides what it has; the rest do nothing.

#include "platform/ui/PropertyPage.h"

namespace nerivade {

class DisplayControlPage : public platform::ui::PropertyPage {
public:
    using platform::ui::PropertyPage::PropertyPage;
    // Every 200 ms while the page is shown.
    virtual void RefreshIfChanged() {}
    // The Disk page's bookkeeping while it is not shown.
    virtual void RefreshWhileHidden() {}
    // After a configuration load.
    virtual void LoadFromSettings() {}
    // The image capture pages' reload.
    virtual void LoadValues() {}
    // The transmit pages' pulse list, after the sonar's pulse table changed.
    virtual void FillPulseList() {}
    // The Disk page's actions: the main frame's tool bar, the start-up's
    // command-line playback and the transmit pages' Sonar On call them
    // whether or not the page's tab was ever opened.
    virtual void OnPlay() {}
    virtual void OnPause() {}
    virtual void OnStop() {}
    virtual void OnFastForward() {}
    virtual void OnRecord() {}
    virtual void OnRecordPause() {}
    virtual void OnRecordStop() {}
    // The print page's printer-on flag.
    virtual void PrinterOnFlagClear() {}
    // The status page.
    virtual void RepaintIfChanged() {}
    virtual void UpdateStatusTexts() {}
    // Per-ping readouts the display data object passes on; they show at the
    // page's next refresh. Meter and band indices are the page's own.
    virtual void SetSignalLevel(int /*value*/, int /*meter*/) {}
    virtual void SetFrequencies(float /*startKHz*/, float /*endKHz*/, int /*band*/) {}
    virtual void SetPulseCount(int /*count*/, int /*band*/) {}
    virtual void SetPulseDuration(float /*ms*/, int /*band*/) {}
};

} // namespace nerivade
