/*
 * Ties each window's name to a function that builds it, so nothing is constructed until the
 * frame's dialog slots ask for it. The display windows receive only the stores they draw from,
 * while the parameter dialogs receive the whole set of services.
 */
#include "bathymetry/windows/BathyWindowFactories.h"

#include <memory>

#include "bathymetry/BathyStatusMailbox.h"
#include "bathymetry/windows/BathymetricBinningDisplay.h"
#include "bathymetry/windows/BathymetricControlsDialog.h"
#include "bathymetry/windows/BathymetricInterferometryDisplay.h"
#include "bathymetry/windows/BathymetricProcessingAdvancedParameterConfigurationDialog.h"
#include "bathymetry/windows/BathymetricUncertaintyDisplay.h"
#include "bathymetry/windows/SeafloorDisplay.h"
#include "mainframe/MainFrameDialogs.h"

namespace nerivade {

void RegisterBathymetryWindows(MainFrameDialogs& dialogs, const BathyDialogServices& services)
{
    // Without both stores nothing is registered, so the factories below can use them unchecked.
    if (!services.parameters || !services.display)
        return;
    DisplayParameterStore& display = *services.display;
    BathyParameterStore& parameters = *services.parameters;
    // Capturing the references by reference binds to the stores themselves, not to these local
    // names, so the lambdas stay valid after this function returns. The processor status is
    // fetched at each creation, not at registration.
    dialogs.Register("BathymetricInterferometryDisplay", [&display, &parameters](int) {
        return std::make_unique<BathymetricInterferometryDisplay>(display, parameters,
                                                                  BathyStatusMailbox::ProcessorStatus());
    });
    dialogs.Register("BathymetricBinningDisplay",
                     [&display](int) { return std::make_unique<BathymetricBinningDisplay>(display); });
    dialogs.Register("BathymetricUncertaintyDisplay",
                     [&display](int) { return std::make_unique<BathymetricUncertaintyDisplay>(display); });
    dialogs.Register("SeafloorDisplay", [&display](int) { return std::make_unique<SeafloorDisplay>(display); });
    // The services are captured by copy, because the caller's object may be gone when the dialog
    // is made.
    dialogs.Register("BathymetricProcessingParameterConfigurationDialog", [services](int) {
        return std::make_unique<BathymetricProcessingParameterConfigurationDialog>(services);
    });
    dialogs.Register("BathymetricDataFilteringDialog",
                     [services](int) { return std::make_unique<BathymetricDataFilteringDialog>(services); });
    dialogs.Register("BathymetricProcessingAdvancedParameterConfigurationDialog", [services](int) {
        return std::make_unique<BathymetricProcessingAdvancedParameterConfigurationDialog>(services);
    });
}

} // namespace nerivade
