#pragma once
// The fitted attenuation line drawn over the attenuation graph: a straight
// green line from the start value at the plot's left to the end value at its
// right, in the graph's own value mapping.

#include "vantu/windows/PlotExtension.h"

namespace vantu {

class SedClassPlotExtension : public PlotExtension {
public:
    static constexpr platform::draw::COLORREF LineColour = 65280; // green

    void SetLine(float start, float end)
    {
        start_ = start;
        end_ = end;
    }
    float Start() const { return start_; }
    float End() const { return end_; }

    void DrawOverlay(platform::draw::DrawingContext& dc, int left, int top, int right, int bottom, float scale,
                     float offset) override;

private:
    float start_ = 0;
    float end_ = 0;
};

} // namespace vantu
