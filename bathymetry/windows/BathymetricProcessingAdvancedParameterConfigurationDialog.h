#pragma once
// "Bathymetric Processing Engineering Parameters": how the altitude is
// found, the bottom tracking source, the processor's TVG, multipath
// suppression and across-track averaging, and a hidden section that lets an
// engineer override the sonar's array information with the array files of a
// folder. Every accepted entry goes at once into the parameter store.

#include <map>
#include <string>

#include "bathymetry/windows/BathyDialogServices.h"
#include "mainframe/FrameDialog.h"

namespace nerivade {

class BathymetricProcessingAdvancedParameterConfigurationDialog : public MainFrameDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit BathymetricProcessingAdvancedParameterConfigurationDialog(const BathyDialogServices& services);

    void RefreshIfChanged() override;
    void LoadValues() override;
    void LoadFromSettings() override { LoadValues(); }
    void FillComboBoxes();
    std::string OnToolTipText(int controlId) override;

    // The edits' rules: TVG 0..255 (a negative entry gives 0), Max TVG 1..255.
    static int ClampTvg(int value);
    static int ClampTvgMax(int value);

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnBackgroundDoubleClick(bool rightButton, int x, int y) override;

private:
    void OnEdit(int id);
    void OnCombo(int id);
    void OnAutoDetect();
    void OnManualOverride();
    void OnBrowseArrayFolder();
    void SetText(int id, const char* format, double value);

    BathyDialogServices services_;
    std::map<int, std::string> texts_;
    int autoDetect_ = 1, manualOverride_ = 0;
    // The last load and the last combo fill.
    float lastAverage_ = 0, lastManual_ = 0;
    int lastAuto_ = -1, lastTvg_ = -1, lastTvgMax_ = -1, lastTvgType_ = -1;
    int filledSource_ = -1, filledTvgType_ = -1, filledLevels_ = -1;
    bool refreshNeeded_ = false, filled_ = false;
    // The array section.
    bool sectionShown_ = false, sectionEnabled_ = false;
    int appliedShown_ = -1, appliedEnabled_ = -1;
    int appliedAuto_ = -1;
};

} // namespace nerivade
