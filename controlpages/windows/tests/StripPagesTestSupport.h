#pragma once
// The display and set-up pages of the strip under test: a display window's
// host with the records the pages edit, a display data object, and a page
// shown in a sheet as the display window shows it.

#include <memory>

#include "controlpages/windows/DisplaySetupPages.h"
#include "controlpages/windows/TransmitPages.h"
#include "controlpages/windows/tests/PanelTestSupport.h"
#include "display/DisplayParameterStore.h"
#include "display/DisplayProcessingParameters.h"
#include "display/GeneralSettings.h"
#include "display/SystemConfiguration.h"
#include "display/windows/CSubBottomData.h"
#include "display/windows/DisplayWindowHost.h"
#include "platform/ui/PropertySheet.h"

namespace nerivade::test {

// A display window's host whose pages are the program's: the transmit and
// receive pages on the rig's sonar, the display and set-up pages and the
// Disk page on the rig's storage store.
struct StripPagesHost : DisplayWindowHost {
    explicit StripPagesHost(PanelRig& rig, int type) : rig(rig) { app.SystemType = type; }
    ApplicationState& App() override { return app; }
    DisplayParameterStore& Store() override { return store; }
    DisplayControlPage* CreatePage(int slot, int channel, CSubBottomWindow& window, CSubBottomData& data) override
    {
        const int type = app.SystemType.load();
        if (slot >= 1 && slot <= CSubBottomData::kReadoutPageSlots)
            if (DisplayControlPage* page = CreateTransmitOrReceivePage(slot, {&rig.sonar.sonar, type, &window, &data}))
                return page;
        if (DisplayControlPage* page = CreateDisplaySetupPage(slot, data, Disk()))
            return page;
        return DisplayWindowHost::CreatePage(slot, channel, window, data);
    }
    DiskPageContext Disk() { return {&rig.storage, &rig.sonar.sonar, app.SystemType.load(), &store}; }

    PanelRig& rig;
    ApplicationState app;
    GeneralSettings general;
    SystemConfiguration configuration;
    DisplayParameterStore store{general, configuration};
};

// One page of a type in a sheet. testClock: time moves only when the test
// moves it (not for tests whose threads wait on real time).
struct PageRig {
    explicit PageRig(int type, bool testClock = true) : rig(type, testClock), host(rig, type), sheet("Strip")
    {
        data = std::make_unique<CSubBottomData>(host);
    }
    ~PageRig()
    {
        page.reset();
        other.reset();
    }
    template <class Page, class... Args>
    Page& Show(Args&&... args)
    {
        auto* p = new Page(std::forward<Args>(args)...);
        page.reset(p);
        sheet.AddPage(p);
        sheet.Create();
        return *p;
    }
    DisplayProcessingParameters Channel(int channel)
    {
        DisplayProcessingParameters copy = store().LockChannelParameters(channel);
        store().UnlockChannelParameters(channel);
        return copy;
    }
    // Changes a channel record as another page or the display processing would.
    template <class Edit>
    void Change(int channel, Edit edit)
    {
        DisplayProcessingParameters& r = store().LockChannelParameters(channel);
        edit(r);
        store().MarkChannelChanged(r);
        store().UnlockChannelParameters(channel);
    }
    DisplayParameterStore& store() { return host.store; }

    PanelRig rig;
    StripPagesHost host;
    std::unique_ptr<CSubBottomData> data;
    platform::ui::PropertySheet sheet;
    std::unique_ptr<DisplayControlPage> other;
    std::unique_ptr<DisplayControlPage> page;
};

}  // namespace nerivade::test
