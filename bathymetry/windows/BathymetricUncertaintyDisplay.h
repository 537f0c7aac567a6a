#pragma once
// "Angle Uncertainty": the latest ping's soundings as single pixels of angle
// against uncertainty, with degree marks.

#include "bathymetry/windows/BathyDisplayWindow.h"

namespace nerivade {

class BathymetricUncertaintyDisplay : public BathyDisplayWindow {
public:
    static const platform::ui::DialogTemplate Template;
    explicit BathymetricUncertaintyDisplay(DisplayParameterStore& store);

protected:
    void DrawFrame(const BathyPointFrame& frame) override;
};

} // namespace nerivade
