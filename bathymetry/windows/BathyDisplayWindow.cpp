/*
 * Turns queued point frames into a bitmap that painting only copies to the screen. UpdateDisplay
 * empties the queue and hands the frames to DrawQueued; with no frame waiting it handles a pending
 * resize, and failing that an idle drawing. OnSize only records the new size, so the bitmap is
 * rebuilt later by ResetSurface, just before something is drawn on it.
 */
#include "bathymetry/windows/BathyDisplayWindow.h"

#include "bathymetry/windows/BathyDisplayDrawing.h"
#include "core/MessageQueue.h"
#include "platform/ui/Messages.h"

namespace nerivade {

namespace pd = platform::draw;

BathyDisplayWindow::BathyDisplayWindow(const platform::ui::DialogTemplate& dialogTemplate,
                                       DisplayParameterStore& store, Queue queue)
    : MainFrameDialog(dialogTemplate), store_(store), queue_(queue)
{
}

BathyDisplayWindow::~BathyDisplayWindow() = default;

// Passes the initial client size through OnSize, so the display record holds a real area, and a
// background drawing is pending, before the first update.
bool BathyDisplayWindow::OnInitDialog()
{
    MainFrameDialog::OnInitDialog();
    const pd::Rect client = GetClientRect();
    OnSize(platform::ui::SIZE_RESTORED, client.Width(), client.Height());
    return true;
}

// Must run its lock, change mark and unlock as one sequence. A resize also puts the scales back to
// 0.1.
void BathyDisplayWindow::WriteArea(int cx, int cy)
{
    BathyDisplayParameters& p = store_.LockBathyDisplayParameters();
    const BathyDisplayParameters::Area area{0, 0, cx, cy};
    switch (queue_) {
    case Queue::Interferometry:
        p.InterferometryArea = area;
        p.InterferometryScaleX = p.InterferometryScaleY = 0.1f;
        break;
    case Queue::Binning:
        p.BinningArea = area;
        p.BinningScaleX = p.BinningScaleY = 0.1f;
        break;
    case Queue::Uncertainty:
        p.UncertaintyArea = area;
        p.Reserved = {0.1f, 0.1f};
        break;
    case Queue::Seafloor:
        p.SeafloorArea = area;
        p.SeafloorScaleX = p.SeafloorScaleY = 0.1f;
        break;
    }
    p.MarkChanged();
    store_.UnlockBathyDisplayParameters();
}

// A minimized window is ignored, so the last usable size stays in the record.
void BathyDisplayWindow::OnSize(int type, int cx, int cy)
{
    if (type != platform::ui::SIZE_RESTORED && type != platform::ui::SIZE_MAXIMIZED)
        return;
    width_ = cx;
    height_ = cy;
    WriteArea(cx, cy);
    resized_ = true;
}

void BathyDisplayWindow::ResetSurface()
{
    // A bitmap is at least 1 x 1, even when the client has no width or height.
    if (surface_.Width() != width_ || surface_.Height() != height_)
        surface_ = pd::Bitmap(width_ > 0 ? width_ : 1, height_ > 0 ? height_ : 1);
    pd::DrawingContext dc(surface_);
    dc.FillSolidRect(surface_.Bounds(), pd::RGB(0, 0, 0));
}

void BathyDisplayWindow::UpdateDisplay()
{
    MessageQueue* queue = store_.GetBathyQueue(queue_);
    std::vector<std::unique_ptr<BathyPointFrame>> frames;
    while (MessageQueueEntry* e = MessageQueuePeek(queue)) {
        // Ownership passes to the unique_ptr before the entry is popped. An entry without data is
        // popped too, since the loop would otherwise peek it forever.
        frames.emplace_back(static_cast<BathyPointFrame*>(e->data));
        MessageQueuePop(queue, 0);
        if (frames.back() == nullptr)
            frames.pop_back();
    }
    if (!frames.empty()) {
        ResetSurface();
        DrawQueued(std::move(frames));
        Invalidate();
        return;
    }
    if (resized_) {
        resized_ = false;
        ResetSurface();
        DrawBackground();
        Invalidate();
        return;
    }
    if (DrawIdle())
        Invalidate();
}

bool BathyDisplayWindow::NoDataWhileBinningOff()
{
    if (Binning().binningMethod != 0)
        return false;
    ResetSurface();
    pd::DrawingContext dc(surface_);
    bathydraw::DrawNoData(dc, width_, height_);
    return true;
}

void BathyDisplayWindow::DrawQueued(std::vector<std::unique_ptr<BathyPointFrame>> frames)
{
    // The frames were passed by value, so all of them are freed on return.
    DrawFrame(*frames.back());
}

void BathyDisplayWindow::OnPaint(pd::DrawingContext& dc)
{
    // Until the first ResetSurface there is no bitmap to copy.
    if (!surface_.IsNull())
        dc.BitBlt(0, 0, surface_.Width(), surface_.Height(), surface_, 0, 0);
}

} // namespace nerivade
