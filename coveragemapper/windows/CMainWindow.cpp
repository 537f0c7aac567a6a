/*
 * Drives the chart from window events. Each timer tick lets the chart take from the inbound queue,
 * passes its status text to the frame and invalidates the window if the chart asks for it; the
 * paint that follows copies the finished picture. CreateChart has to succeed before the timer runs
 * and the frame's commands reach the chart.
 */
#include "coveragemapper/windows/CMainWindow.h"

#include "coveragemapper/windows/CMainFrame.h"

namespace coveragemapper {

using platform::draw::Point;

// tags_ is declared before chart_ in the class, so it is already constructed when passed here;
// keep that order.
CMainWindow::CMainWindow(CoverageMapperSettings& settings, CoverageStore& store, TargetList& targets,
                         nerivade::MessageQueue* inbound)
    : chart_(settings, store, targets, tags_), inbound_(inbound)
{
}

CMainWindow::~CMainWindow()
{
    if (HasWindow())
        KillTimer(kTimer);
}

bool CMainWindow::CreateChart(CMainFrame* frame)
{
    if (frame == nullptr || !frame->HasWindow())
        return false;
    frame_ = frame;
    SetParentFrame(frame);
    if (!Create(frame->ClientParent()))
        return false;
    // Done only after Create succeeds, so the frame never gets a chart whose window failed.
    frame->SetClient(this);
    frame->SetChart(this);
    return true;
}

int CMainWindow::OnCreate()
{
    chart_.ResetSurface(GetClientRect().Width(), GetClientRect().Height());
    chart_.MakeTools();
    tags_.Load();
    SetTimer(kTimer, kTimerMs);
    SetCursor(platform::ui::IDC_CROSS);
    return 0;
}

void CMainWindow::OnSize(int type, int cx, int cy)
{
    View::OnSize(type, cx, cy);
    // A minimised window reports a size of zero, so the surface keeps its last real size.
    if (type != platform::ui::SIZE_MINIMIZED)
        chart_.ResetSurface(cx, cy);
}

void CMainWindow::OnDraw(platform::draw::DrawingContext& dc)
{
    const platform::draw::Bitmap& picture = chart_.Picture();
    if (!picture.IsNull())
        dc.BitBlt(0, 0, picture.Width(), picture.Height(), picture, 0, 0);
    chart_.DrawOverlay(dc);
}

void CMainWindow::Tick()
{
    const CoverageChart::TickResult r = chart_.Tick(inbound_);
    if (frame_ != nullptr)
        frame_->ShowChartStatus(r.status);
    if (r.repaint && HasWindow())
        Invalidate(false);
}

void CMainWindow::OnTimer(unsigned id)
{
    if (id == kTimer)
        Tick();
}

void CMainWindow::OnMouseMove(unsigned flags, Point p)
{
    SetCursor(platform::ui::IDC_CROSS);
    chart_.MouseMove(p, (flags & platform::ui::MK_RBUTTON) != 0);
}

void CMainWindow::OnLButtonDown(unsigned, Point p) { chart_.LButtonDown(p); }
void CMainWindow::OnLButtonDblClk(unsigned, Point p) { chart_.LButtonDblClk(p); }
void CMainWindow::OnRButtonDown(unsigned, Point p) { chart_.RButtonDown(p); }

// One message is one zoom step, whatever its size: 240 zooms in once, just as 120 does. A delta of
// 0 is reported as not handled.
bool CMainWindow::OnMouseWheel(unsigned, int delta, Point)
{
    if (delta < 0)
        chart_.ZoomOut();
    else if (delta > 0)
        chart_.ZoomIn();
    return delta != 0;
}

} // namespace coveragemapper
