#pragma once
// The display hook of an extension: it may draw over each ping column of a
// waterfall, answer clicks on it, draw the range scale panel in the plot's
// place, add to the cursor readout, replace the curves of the pitch and roll
// strip chart with its own values and draw the graph beside that chart.
// Every operation of the base does nothing, so an extension overrides only
// what it needs. The views only point at the hook; the extension owns it and
// a view without a hook draws on its own.
//
// Ping age counts the ping columns of a display backwards: 0 is the newest
// ping; it indexes the display's cache (SonarDataCache::GetRecent).

#include "platform/draw/DrawingContext.h"

#include <optional>
#include <string>

namespace platform::ui {
class View;
}

namespace vantu {

class WaterfallExtension {
public:
    virtual ~WaterfallExtension() = default;

    // A left click on a waterfall at a ping and sample; non-zero consumes it
    // (no range selection starts).
    virtual int OnMouseClick(int /*pingAge*/, int /*sample*/, platform::ui::View* /*view*/, int /*display*/) { return 0; }
    // Text added to the readout of the line under the cursor, or nothing.
    virtual std::optional<std::string> GetReadoutText(int /*pingAge*/, int /*reserved*/, platform::ui::View* /*view*/,
                                                      int /*display*/)
    {
        return std::nullopt;
    }
    // After one waterfall column at x is drawn (rows top … bottom).
    virtual int DrawPingOverlay(platform::draw::DrawingContext& /*dc*/, int /*pingAge*/, int /*firstSample*/, int /*x*/,
                                int /*top*/, int /*bottom*/, int /*display*/)
    {
        return 0;
    }
    // Point `index` of the strip chart's column of a ping: its colour and row
    // (0 … 2 x half - 1); 0 when there are no further points.
    virtual int GetOverlayValue(int /*index*/, int /*pingAge*/, int /*half*/, float /*scale*/, int& /*colour*/,
                                int& /*y*/, platform::ui::View* /*plot*/)
    {
        return 0;
    }
    // Non-zero when the hook drew the range scale panel itself.
    virtual int DrawScalePanel(platform::draw::DrawingContext& /*dc*/, const platform::draw::Rect& /*panel*/,
                               platform::ui::View* /*view*/, int /*display*/)
    {
        return 0;
    }
    // The graph beside the strip chart.
    virtual void DrawGraph(platform::draw::DrawingContext& /*dc*/, platform::ui::View* /*view*/) {}
};

} // namespace vantu
