/*
 * Decides when a set-up page moves data. Routed controls store through Exchange(0), while a spin
 * only sets storePending_ for the next Refresh to act on. SetupDialog calls Refresh from its own
 * timer.
 */
#include "vantu/windows/pages/SetupPage.h"

#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/EnterFlags.h"

namespace vantu {

void SetupPattern::Refresh()
{
    platform::ui::Dialog& w = SetupWindow();
    if (!w.HasWindow() || !w.IsWindowVisible())
        return;
    // Storing comes before the reload check, or a reload could overwrite the spun value in its
    // control before it was saved.
    if (storePending_) {
        storePending_ = 0;
        Exchange(0);
    }
    const int n = OwnerChangeCount();
    if (n != lastChangeCount_) {
        lastChangeCount_ = n;
        Exchange(1);
    }
    OnRefresh();
}

void SetupPattern::RouteSetupControls(bool selectionStores)
{
    PageRoutes routes;
    routes.store = [this] { Exchange(0); };
    routes.editChanged = [this] {
        if (TakeEnterFlag(EnterFlag::Page))
            Exchange(0);
    };
    routes.spin = [this] { storePending_ = 1; };
    routes.selectionStores = selectionStores;
    RoutePageControls(SetupWindow(), routes);
}

bool SetupPage::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    Exchange(1);
    return r;
}

bool SetupDialog::OnInitDialog()
{
    const bool r = Dialog::OnInitDialog();
    Exchange(1);
    SetTimer(RefreshTimer, RefreshMs);
    return r;
}

void SetupDialog::OnTimer(unsigned id)
{
    if (id == RefreshTimer)
        Refresh();
    else
        Dialog::OnTimer(id);
}

} // namespace vantu
