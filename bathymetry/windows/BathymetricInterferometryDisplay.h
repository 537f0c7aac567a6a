#pragma once
// "Bathymetric Results": the soundings of the latest ping across the track,
// coloured by the filter that flagged them, with the reference lines, the
// blanking circle and the angle, range and maximum-swath gates; a status
// strip with the processor's counters. The context menu chooses what is
// shown; dragging a gate with the mouse changes the binning gates.

#include <array>
#include <cstdint>
#include <optional>

#include "bathymetry/windows/BathyDisplayWindow.h"
#include "platform/ui/Menu.h"

namespace nerivade {

class BathyParameterStore;
class BathyStatusMailbox;

class BathymetricInterferometryDisplay : public BathyDisplayWindow {
public:
    static const platform::ui::DialogTemplate Template;
    // Filter bits shared by the points' flags and the display filter flags.
    enum : std::uint8_t { kOutlier = 0x01, kWaterColumn = 0x02, kEcho = 0x04, kQuality = 0x08, kSnr = 0x10,
                          kAllFilters = 0x20, kGated = 0x40, kFilterBits = 0x1F };
    enum class Drag { None = 0, PortAngle = 1, StarboardAngle = 2, PortRange = 3, StarboardRange = 4 };

    // status: where the processor's status blocks arrive (declared open while
    // the window exists).
    BathymetricInterferometryDisplay(DisplayParameterStore& store, BathyParameterStore& parameters,
                                     BathyStatusMailbox& status);
    ~BathymetricInterferometryDisplay() override;

    void UpdateDisplay() override;

    // The colour of a point with flags f under the display filter flags m;
    // none when it is not drawn.
    static std::optional<platform::draw::COLORREF> PointColour(std::uint8_t f, std::uint8_t m, bool unfiltered,
                                                             int binningMethod);
    // A filter command on the filter flags: the bit alone among the five (the
    // all-filters and gated bits keep); chosen again, cleared.
    static std::uint8_t SelectFilter(std::uint8_t flags, std::uint8_t bit);
    // The gate an angle drag to (dx, dy) metres from the reference gives.
    static float GateAngle(double dx, double dy);
    // The status strip's three value texts.
    static std::array<std::string, 3> StatusTexts(const std::array<std::uint8_t, 24>& payload);

    // Context menu 401 (commands as items).
    void OnMenuCommand(int id);
    const platform::ui::Menu& ContextMenu() const { return menu_; }
    Drag DragMode() const { return drag_; }

protected:
    void DrawFrame(const BathyPointFrame& frame) override;
    void DrawBackground() override { DrawStatus(); }
    void OnLButtonDown(unsigned keys, platform::draw::Point p) override;
    void OnMouseMove(unsigned keys, platform::draw::Point p) override;
    void OnLButtonUp(unsigned keys, platform::draw::Point p) override;
    void OnLButtonDblClk(unsigned keys, platform::draw::Point p) override;
    void OnRButtonDblClk(unsigned keys, platform::draw::Point p) override;
    void OnRButtonUp(unsigned keys, platform::draw::Point p) override;

private:
    void UpdateMenu();
    void DrawStatus();
    bool CanDrag() const;
    void DragAngleGate(int x, int y);
    void DragDistanceGate(int x);

    BathyParameterStore& parameters_;
    BathyStatusMailbox& status_;
    platform::ui::Menu menu_;
    BathyPointFrame last_;  // the head of the last frame drawn (no points)
    bool drawn_ = false;
    std::int32_t lastChangeCount_ = -1;
    int lastMethod_ = -1;
    int lastWaterColumn_ = -1;
    Drag drag_ = Drag::None;
    std::optional<platform::draw::Point> pendingCursor_;
    std::array<std::uint8_t, 24> payload_{};
};

} // namespace nerivade
