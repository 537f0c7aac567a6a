#pragma once
// The chart window: a view filling the frame below the tool bar. Every
// 100 ms it takes what the links queued, stores it and draws it into the
// chart's picture; a paint copies the picture and draws the measurement on
// top. The mouse measures (right button), selects (left) and asks the target
// logger to open a target (left double-click).

#include "coveragemapper/CoverageChart.h"
#include "platform/ui/View.h"

namespace nerivade {
struct MessageQueue;
}

namespace coveragemapper {

class CMainFrame;

class CMainWindow : public platform::ui::View {
public:
    static constexpr unsigned kTimer = 3;
    static constexpr unsigned kTimerMs = 100;

    CMainWindow(CoverageMapperSettings& settings, CoverageStore& store, TargetList& targets,
                nerivade::MessageQueue* inbound);
    ~CMainWindow() override;

    // Creates the window inside the frame's client area; false when the
    // frame has no window.
    bool CreateChart(CMainFrame* frame);
    CoverageChart& Chart() { return chart_; }
    tags& Tags() { return tags_; }
    // One timer tick now (the timer calls it every 100 ms).
    void Tick();

    int OnCreate() override;
    void OnSize(int type, int cx, int cy) override;
    void OnDraw(platform::draw::DrawingContext& dc) override;
    void OnMouseMove(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;
    void OnLButtonDblClk(unsigned flags, platform::draw::Point p) override;
    void OnRButtonDown(unsigned flags, platform::draw::Point p) override;
    bool OnMouseWheel(unsigned flags, int delta, platform::draw::Point p) override;

protected:
    void OnTimer(unsigned id) override;

private:
    tags tags_;
    CoverageChart chart_;
    nerivade::MessageQueue* inbound_;
    CMainFrame* frame_ = nullptr;
};

} // namespace coveragemapper
