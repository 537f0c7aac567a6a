/*
 * Ties each panel name to a factory that builds the panel class on demand. RegisterControlPanels
 * calls Add once per class, and Add hands the dialog registry a lambda holding a shared pointer to
 * the services. No panel is constructed during registration.
 */
#include "controlpages/windows/ControlPanelFactories.h"

#include "controlpages/windows/CableCounter1.h"
#include "controlpages/windows/ExternalDeviceControls.h"
#include "controlpages/windows/FloatingReadouts.h"
#include "controlpages/windows/PulseCalibrationDialogs.h"
#include "controlpages/windows/XtfControls.h"
#include "controlpages/windows/advancedHeskControls.h"
#include "controlpages/windows/advancedLSSControls.h"
#include "controlpages/windows/advancedRulmControls.h"
#include "controlpages/windows/advancedSSControls.h"
#include "controlpages/windows/advancedSibbControls.h"
#include "controlpages/windows/controlDialogs.h"
#include "controlpages/windows/diagTabProp.h"
#include "mainframe/MainFrameDialogs.h"

namespace nerivade {

namespace {

// The panel object keeps a reference to the services; the factory's copy of
// the pointer keeps them alive.
template <class T>
void Add(MainFrameDialogs& dialogs, const char* name, const std::shared_ptr<const ControlPanelServices>& services)
{
    // The capture is by value, so each factory is one more owner of the services. The panel
    // receives a plain reference, so it must not be used after the last owner is gone. The int
    // argument is ignored: every call makes a fresh panel, owned by the caller through the
    // returned pointer. T needs a constructor taking the services and must derive from
    // FrameDialog.
    dialogs.Register(name, [services](int) -> std::unique_ptr<FrameDialog> { return std::make_unique<T>(*services); });
}

}  // namespace

// The services must not be null: the pointer is dereferenced when a panel is made, not here, so a
// null one would go unnoticed until then.
void RegisterControlPanels(MainFrameDialogs& dialogs, std::shared_ptr<const ControlPanelServices> services)
{
    // The class and the string are given separately and nothing checks that they agree, so keep
    // them in step when adding a line.
    Add<controlDialogs>(dialogs, "controlDialogs", services);
    Add<advancedSSControls>(dialogs, "advancedSSControls", services);
    Add<advancedHeskControls>(dialogs, "advancedHeskControls", services);
    Add<advancedSibbControls>(dialogs, "advancedSibbControls", services);
    Add<advancedSLMPDFControls>(dialogs, "advancedSLMPDFControls", services);
    Add<advancedRulmControls>(dialogs, "advancedRulmControls", services);
    Add<advancedLSSControls>(dialogs, "advancedLSSControls", services);
    Add<DualSSXTFControl>(dialogs, "DualSSXTFControl", services);
    Add<SSXTFControl>(dialogs, "SSXTFControl", services);
    Add<SBXTFControl>(dialogs, "SBXTFControl", services);
    Add<NoGainSSXTFControl>(dialogs, "NoGainSSXTFControl", services);
    Add<SEGYOutputControls>(dialogs, "SEGYOutputControls", services);
    Add<ExternalDeviceControlDialog>(dialogs, "ExternalDeviceControlDialog", services);
    Add<ExternalDeviceControl1Dialog>(dialogs, "ExternalDeviceControl1Dialog", services);
    Add<CableCounter1>(dialogs, "CableCounter1", services);
    Add<diagTabProp>(dialogs, "diagTabProp", services);
    Add<FloatingAltitudeDisplay>(dialogs, "FloatingAltitudeDisplay", services);
    Add<FloatingDepthDisplay>(dialogs, "FloatingDepthDisplay", services);
    Add<FloatingIceDisplay>(dialogs, "FloatingIceDisplay", services);
    Add<FloatingPitchRollDisplay>(dialogs, "FloatingPitchRollDisplay", services);
    Add<FloatingTemperatureDisplay>(dialogs, "FloatingTemperatureDisplay", services);
    Add<FloatingWaterDepthDisplay>(dialogs, "FloatingWaterDepthDisplay", services);
    Add<multiPulseCalibration>(dialogs, "multiPulseCalibration", services);
    Add<PulseCalibrationJorv>(dialogs, "PulseCalibrationJorv", services);
}

}  // namespace nerivade
