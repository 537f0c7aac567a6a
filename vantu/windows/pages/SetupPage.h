#pragma once
// The set-up pages and set-up dialogs: each copies its data record from
// the owner, exchanges its controls in a fixed order with the exchange
// routines, and hands a changed record back (which raises the owner's
// change count). Refresh, the periodic step, stores what a spin did, reloads
// when the owner's count moved and then does the page's own status work;
// it does nothing while the window is missing or hidden. The sheet's timer
// refreshes the pages; a set-up dialog refreshes itself every 250 ms.
//
//   class SetupAlert : public SetupPage {
//       int Exchange(int toControls) override {
//           AlertSettings s = store.Get();
//           ExchangeContext cx{0, this};
//           PageExchangeInt(cx, toControls, 1098, 0, 1000, &s.Level);
//           RememberOwnerCount();
//           if (cx.changeCount) { store.Set(s); Exchange(1); }
//           return cx.changeCount;
//       }
//       int OwnerChangeCount() override { return store.ChangeCount(); }
//   };

#include "platform/ui/Dialog.h"
#include "platform/ui/PropertyPage.h"

namespace vantu {

class SetupPattern {
public:
    virtual ~SetupPattern() = default;

    // 1 data to controls, 0 controls to data; the changes counted.
    virtual int Exchange(int toControls) = 0;
    // The periodic step.
    void Refresh();

    int PendingStore() const { return storePending_; }

protected:
    virtual platform::ui::Dialog& SetupWindow() = 0;
    // The owner's change count.
    virtual int OwnerChangeCount() = 0;
    // The page's own periodic work, while shown, after any reload.
    virtual void OnRefresh() {}

    void RememberOwnerCount() { lastChangeCount_ = OwnerChangeCount(); }
    // The standard routing for ids 100 … 5000 (after the page's own
    // entries); pages without drop-down lists may leave selections alone.
    void RouteSetupControls(bool selectionStores = true);

    int lastChangeCount_ = -1;
    int storePending_ = 0;
};

// A set-up tab of the "Status And Control" sheet.
class SetupPage : public platform::ui::PropertyPage, public SetupPattern {
public:
    explicit SetupPage(const platform::ui::DialogTemplate& dialogTemplate) : PropertyPage(dialogTemplate) {}

protected:
    platform::ui::Dialog& SetupWindow() override { return *this; }
    bool OnInitDialog() override;
};

// A set-up dialog opened from a page: fills its controls when it starts,
// then refreshes itself on timer 2 every 250 ms while it is open.
class SetupDialog : public platform::ui::Dialog, public SetupPattern {
public:
    static constexpr unsigned RefreshTimer = 2;
    static constexpr unsigned RefreshMs = 250;

    explicit SetupDialog(const platform::ui::DialogTemplate& dialogTemplate, platform::ui::Window* parent = nullptr)
        : Dialog(dialogTemplate, parent) {}

protected:
    platform::ui::Dialog& SetupWindow() override { return *this; }
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
};

} // namespace vantu
