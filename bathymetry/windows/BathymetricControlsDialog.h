#pragma once
// The basic and the advanced bathymetric controls: one body, the advanced
// dialog adding the sounding filters and the output flag filters. Every
// accepted entry goes at once into the live records (the parameter store or
// the binning record); a periodic refresh follows changes made elsewhere.
// Unparsable entries show the stored value again; out-of-range ones are
// clamped.

#include <array>
#include <map>
#include <optional>
#include <string>

#include "bathymetry/BathyParameters.h"
#include "bathymetry/windows/BathyDialogServices.h"
#include "display/BathyBinningParameters.h"
#include "mainframe/FrameDialog.h"

namespace nerivade {

class BathymetricControlsDialog : public MainFrameDialog {
public:
    static const platform::ui::DialogTemplate BasicTemplate;
    static const platform::ui::DialogTemplate AdvancedTemplate;

    BathymetricControlsDialog(bool advanced, const BathyDialogServices& services);

    bool Advanced() const { return advanced_; }
    void RefreshIfChanged() override;
    void LoadValues() override;
    void LoadFromSettings() override { LoadValues(); }
    std::string OnToolTipText(int controlId) override;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnBackgroundDoubleClick(bool rightButton, int x, int y) override;

private:
    // A row with an edit and a slider, by index (see the source).
    double RowValue(int row, const BathyParameters& p) const;
    double ApplyRow(int row, double shown);
    void OnRowEdit(int row);
    void OnSlider(int row);
    void OnGateEdit(int id);
    void OnBinCount(int id);
    void OnDistanceBinSize();
    void OnTotalSwath();
    void OnAngleBinSize();
    void OnProcessing();
    void OnExternalLimits();
    void OnMaxSwathGate();
    void OnWaterColumn();
    void OnAutoEcho();
    void OnOutputFilter(int id);
    void OnBinningRadio(int method);
    void OnReset(int side);
    void ShowBinningSet(bool distance, bool show);
    void ShowOutputFilters(bool show);
    void Show(int id, bool show);
    BathyBinningParameters Binning() const;
    void SetText(int id, const char* format, double value);
    void SetCount(int bins);

    const bool advanced_;
    BathyDialogServices services_;
    // Dialog data.
    std::map<int, std::string> texts_;
    int processing_ = 0, externalLimits_ = 0, maxSwathGate_ = 0, autoEcho_ = 0, waterColumn_ = 0;
    std::array<int, 5> outputs_{};
    int radio_ = 0;
    // Values shown at the last load, to see outside changes.
    struct Shown {
        float maxSwath = 0, minRange = 0, maxAltitude = 0, minAltitude = 0;
        int processing = 0;
        float angleBin = 0, distanceBin = 0, totalSwath = 0;
        int bins = 0;
        float gateFactor = 0;
        int enableGate = 0;
        std::array<float, 4> gates{};
        float quality = 0, sensitivity = 0;
        int amplitude = 0, snr = 0, outputs = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown Current() const;
    Shown shown_;
    int lastMethod_ = 3, lastRecordState_ = -1, lastExternal_ = -1, lastSonar1_ = -1, lastSonar2_ = -1,
        lastAutoEcho_ = -1;
    bool refreshNeeded_ = false;
    bool noBinningShown_ = false;
};

// The two dialogs as the main frame knows them.
class BathymetricProcessingParameterConfigurationDialog : public BathymetricControlsDialog {
public:
    explicit BathymetricProcessingParameterConfigurationDialog(const BathyDialogServices& services)
        : BathymetricControlsDialog(false, services) {}
};

class BathymetricDataFilteringDialog : public BathymetricControlsDialog {
public:
    explicit BathymetricDataFilteringDialog(const BathyDialogServices& services)
        : BathymetricControlsDialog(true, services) {}
};

} // namespace nerivade
