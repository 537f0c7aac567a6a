/*
 * Reads the across-track binning settings from their section and writes them back. Load puts each
 * value it rejects back to the default it uses for a missing key, then derives the swath width and
 * the per-side gates from the results. Save leaves those derived values out, because the next Load
 * computes them again.
 */
#include "display/BathyBinningParameters.h"

#include "core/SettingsSection.h"

namespace nerivade {

namespace {
// The angle limit of both sides, degrees.
constexpr float kAngleLimit = 100.0f;
} // namespace

void BathyBinningParameters::Load(float maxSwath) {
    SettingsSection s;
    SettingsOpenSection(s, "BathyBinning");
    binningMethod = SettingsReadInt(s, "binningMethod", 1);
    // 0 (no binning) is the operator's choice and stays.
    if (binningMethod < 0 || binningMethod > 2) {
        binningMethod = 1;
    }
    numberOfBins = SettingsReadInt(s, "numberOfBins", 200);
    if (numberOfBins < 50 || numberOfBins > 400) {
        numberOfBins = 200;
    }
    distanceBinSize = SettingsReadFloat(s, "distanceBinSize", 0.35f);
    // The range test is negated so that a NaN, for which both comparisons are false, also falls
    // back to the default.
    if (!(distanceBinSize >= 0.025f && distanceBinSize <= 4.0f)) {
        distanceBinSize = 0.35f;
    }
    // Computed once both factors have passed their range checks: the defaults give 200 * 0.35 * 2
    // = 140.
    SwathWidth = static_cast<float>(numberOfBins) * distanceBinSize * 2.0f;
    angleBinSize = SettingsReadFloat(s, "angleBinSize", 0.5f);
    if (!(angleBinSize >= 0.25f && angleBinSize <= 2.0f)) {
        angleBinSize = 0.5f;
    }
    FixedLimit = 200.0f;
    AcrossTrackGate = {maxSwath / 2.0f, maxSwath / 2.0f};
    AngleLimit = {kAngleLimit, kAngleLimit};
    maxSwathGate = SettingsReadFloat(s, "maxSwathGate", 10.0f);
    if (!(maxSwathGate >= 2.0f && maxSwathGate <= 24.0f)) {
        maxSwathGate = 10.0f;
    }
    EnableMaxSwathGate = SettingsReadInt(s, "EnableMaxSwathGate", 0);
    if (EnableMaxSwathGate > 1) {
        EnableMaxSwathGate = 0;
    }
    WaterColumnFilter = SettingsReadInt(s, "WaterColumnFilter", 1);
    if (WaterColumnFilter > 1) {
        WaterColumnFilter = 1;
    }
    // Set on every Load, even when all the values came from defaults.
    Flags |= 2;
    ++ChangeCount;
}

void BathyBinningParameters::Save() {
    SettingsSection s;
    SettingsOpenSection(s, "BathyBinning");
    SettingsWriteInt(s, "binningMethod", binningMethod);
    SettingsWriteInt(s, "numberOfBins", numberOfBins);
    SettingsWriteFloat(s, "distanceBinSize", distanceBinSize);
    SettingsWriteFloat(s, "angleBinSize", angleBinSize);
    SettingsWriteFloat(s, "maxSwathGate", maxSwathGate);
    SettingsWriteInt(s, "EnableMaxSwathGate", EnableMaxSwathGate);
    SettingsWriteInt(s, "WaterColumnFilter", WaterColumnFilter);
}

} // namespace nerivade
