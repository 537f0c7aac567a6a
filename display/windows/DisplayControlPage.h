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
    // The status page.
    virtual void RepaintIfChanged() {}
    virtual void UpdateStatusTexts() {}
};

} // namespace nerivade
