#pragma once
// The hook through which an extension draws over a graph window (CPlotWnd):
// called after the traces with the drawing context, the plot's left, top,
// right and bottom pixels, and the trace mapping (a value v lies at
// bottom - (v x scale + offset)). The window only points at the hook; the
// extension owns it.

#include "platform/draw/DrawingContext.h"

namespace vantu {

class PlotExtension {
public:
    virtual ~PlotExtension() = default;
    virtual void DrawOverlay(platform::draw::DrawingContext& dc, int left, int top, int right, int bottom,
                             float scale, float offset) = 0;
};

} // namespace vantu
