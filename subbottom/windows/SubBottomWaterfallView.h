#pragma once
// A waterfall of one display channel: every ping a column, the newest at the
// right edge, depth downwards from the first sample, the gained line in a
// sediment palette and the tracked bottom marked in the bottom-track colour.
// Draws into its surface as lines arrive; the frame's timer copies it.

#include "platform/ui/View.h"

#include <cstdint>

namespace subbottom {

struct DisplayRecord;
class SubBottomWaterfallDoc;

class SubBottomWaterfallView : public platform::ui::View {
public:
    static constexpr int ZoomInCommand = 32771;
    static constexpr int ZoomOutCommand = 32772;

    explicit SubBottomWaterfallView(int display = 0);
    int Display() const { return display_; }
    // Columns drawn since the view was made.
    std::uint64_t ColumnsDrawn() const { return columns_; }
    int Zoom() const { return zoom_; }

    void OnInitialUpdate() override;
    void OnUpdate(platform::ui::View* sender, std::intptr_t hint, void* object) override;
    void OnSize(int type, int cx, int cy) override;
    // A click on a bottom point writes a line to the bottom-digitize file.
    void OnLButtonDown(unsigned flags, platform::draw::Point p) override;

private:
    SubBottomWaterfallDoc* Doc() const;
    void Redraw();
    void DrawColumn(int x, const DisplayRecord& record);

    int display_;
    int zoom_ = 1;
    std::uint64_t drawnUpTo_ = 0;
    std::uint64_t columns_ = 0;
};

} // namespace subbottom
