#pragma once
// A tool bar of the main frame with its coloured background bands: the
// bands group the buttons of each sonar subsystem (blue, yellow, magenta)
// and depend on the system type and the bar's two band-layout flags.

#include <vector>

#include "platform/draw/Colour.h"
#include "platform/draw/DrawingContext.h"

namespace platform::ui {
class ToolBar;
}

namespace nerivade {

struct ToolBarBand {
    int left = 0;
    int right = -1;  // -1: to the right edge
    platform::draw::COLORREF colour = 0;
};

class CToolBarNew {
public:
    CToolBarNew() = default;

    platform::ui::ToolBar* Bar() const { return bar_; }
    void Attach(platform::ui::ToolBar* bar) { bar_ = bar; }
    std::uint8_t m_bandLayoutA = 0;
    std::uint8_t m_bandLayoutB = 0;

    // The bands of a bar of this system type with these flags, left to right.
    static std::vector<ToolBarBand> Bands(int systemType, int a, int b);
    // Paints the background bands over a width × height bar; returns 0.
    int OnEraseBkgnd(platform::draw::DrawingContext& dc, int width, int height, int systemType) const;

private:
    platform::ui::ToolBar* bar_ = nullptr;
};

}  // namespace nerivade
