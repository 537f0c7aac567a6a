#pragma once
// "Binning": the binned soundings of the latest ping as a cross-section,
// five-pixel crosses around the reference lines, distance and depth marks,
// and a strip at the bottom.

#include "bathymetry/windows/BathyDisplayWindow.h"

namespace nerivade {

class BathymetricBinningDisplay : public BathyDisplayWindow {
public:
    static const platform::ui::DialogTemplate Template;
    explicit BathymetricBinningDisplay(DisplayParameterStore& store);

protected:
    void DrawFrame(const BathyPointFrame& frame) override;
    bool DrawIdle() override;
    void DrawBackground() override;
};

} // namespace nerivade
