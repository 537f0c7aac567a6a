#pragma once
// A display window of a given layout in a plain host widget under the
// offscreen platform, with its own document, and the helpers the display
// window tests share.

#include "platform/ui/Application.h"
#include "vantu/DisplayParameterStore.h"
#include "display/waterfall/windows/CChildFrameWaterfall.h"
#include "vantu/windows/VantuWaterfallHost.h"

#include <memory>

// After the project headers: the toolkit's keyword macros clash with their names.
#include <QWidget>

namespace vantu::test {

inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        platform::ui::Application::PumpMessages();
}

// The running repaint's bursts, tick by tick.
inline void DrainRepaint(CWaterfallView& view)
{
    for (int i = 0; i < 1000 && view.RepaintRunning(); ++i)
        view.OnTimer(CWaterfallView::RepaintTimer);
}

// Edits display record n under the store's lock and marks it changed.
template <class Edit>
void EditRecord(int display, Edit edit)
{
    DisplayParameterStore& store = DisplayParameterStore::Instance();
    DisplayProcessingParameters& r = store.LockChannelParameters(display);
    edit(r);
    r.MarkChanged();
    store.UnlockChannelParameters(display);
}

struct DisplayWindowRig {
    explicit DisplayWindowRig(FrameLayout layout, int width = 600, int height = 300)
    {
        window = std::make_unique<CChildFrameWaterfall>(document, std::move(layout), VantuWaterfallHost::Instance());
        host.resize(width, height);
        window->Create(&host);
        window->SetDocument(&document);
        window->MoveWindow(platform::draw::Rect{0, 0, width, height});
        host.show();
        Settle();
        window->OnInitialUpdate();
        Settle();
    }
    DisplaysManager manager;
    CWaterfallDoc document{manager};
    QWidget host;
    std::unique_ptr<CChildFrameWaterfall> window;
};

} // namespace vantu::test
