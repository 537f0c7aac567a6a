#pragma once
// "Seafloor": the last 1000 pings stacked into a depth-coloured perspective
// view, each older ping one pixel further left and two further down, with a
// depth legend. The context menu chooses the palette and clears the history.

#include <array>
#include <memory>

#include "bathymetry/windows/BathyDisplayWindow.h"
#include "platform/ui/Menu.h"

namespace nerivade {

class SeafloorDisplay : public BathyDisplayWindow {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int kHistory = 1000;
    explicit SeafloorDisplay(DisplayParameterStore& store);

    int Palette() const { return palette_; }
    // Frames held (tests).
    int HistoryCount() const;
    // The context menu's commands: 32917 rainbow, 32918 grey, 32921
    // spectrum, 32922 clear the history.
    void OnMenuCommand(int id);

protected:
    void DrawQueued(std::vector<std::unique_ptr<BathyPointFrame>> frames) override;
    void DrawFrame(const BathyPointFrame& frame) override;
    bool DrawIdle() override;
    void OnRButtonUp(unsigned keys, platform::draw::Point p) override;

private:
    void Keep(std::unique_ptr<BathyPointFrame> frame);
    void DrawLegend(const BathyPointFrame& newest);

    std::array<std::unique_ptr<BathyPointFrame>, kHistory> history_;
    int writeIndex_ = 0;
    int palette_ = 2;
    platform::ui::Menu menu_;
};

} // namespace nerivade
