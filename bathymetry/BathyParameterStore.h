#pragma once
// Nerivade's single holder of what the bathymetry processing program is
// told: the processing and auxiliary-sensor blocks, the topside clients'
// limit blocks, the array information and calibrations, and the settings
// section "Bathymetric". Every operation takes the store's lock, so no
// thread ever reads a block while another replaces it; every change raises a
// change counter, which the processor link and the dialogs poll.
//
// The blanking range goes to the sonar as DirectPath of sonar subsystem
// index 1, -(metres x 1333.3334), after every change of the processing block.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "bathymetry/ArrayInformationStore.h"
#include "bathymetry/BathyParameters.h"

namespace nerivade {

class DisplayParameterStore;

class BathyParameterStore {
public:
    BathyParameterStore();
    static BathyParameterStore& Instance();

    // The binning record whose gates follow the swath (null: none).
    void SetDisplayStore(DisplayParameterStore* display);
    void SetSystemType(int systemType);
    int SystemType() const;

    void LoadSettings();
    void SaveSettings();
    bool Loaded() const;
    std::uint32_t Flags() const;
    void SetFlag(std::uint32_t bit);

    BathyParameters GetParameters() const;
    BathyProcessingBlock ProcessingBlock() const;
    BathyAuxSensorBlock AuxSensorBlock() const;
    std::array<std::uint8_t, 128> ArrayInformation() const;
    std::vector<std::uint8_t> ArrayCalibration(int side) const;
    bool LocalProcessor() const;
    void SetLocalProcessor(bool on);

    std::uint32_t ParametersChangeCount() const;
    std::uint32_t AuxSensorChangeCount() const;
    std::uint32_t ArrayResetCount() const;
    std::uint32_t ClientBlock3030Count() const;
    std::uint32_t ClientBlock3032Count() const;
    std::uint32_t CalibrationChangeCount(int side) const;

    // Replaces the whole record (settings loaded, tests); writers that change
    // a field use Edit instead.
    void SetParameters(const BathyParameters& parameters);
    // Changes fields of the record in force under the store's lock, so that
    // a change made meanwhile on another thread (the data thread's TVG, an
    // operator's edit, a client's limits) is never written back over. The
    // edit returns whether it changed anything; only then is the change
    // counted and passed on (blanking, and with gates the swath gates).
    // The edit must not call the store.
    bool Edit(const std::function<bool(BathyParameters&)>& edit, bool gates = false);
    void SetProcessingBlock(const BathyProcessingBlock& block);
    void SetAuxSensorBlock(const BathyAuxSensorBlock& block);
    void SetClientBlock3030(std::span<const std::uint8_t> block);
    void SetClientBlock3032(std::span<const std::uint8_t> block);
    void SetArrayFrequency(float kHz);
    void UpdateSwathGate();
    void ApplyExternalLimits3030();
    void ApplyExternalLimits3032();

    bool AcceptArrayInformation(std::span<const std::uint8_t> message);
    bool AcceptArrayCalibration(std::span<const std::uint8_t> message);
    void ApplyArrayInformation(std::span<const std::uint8_t> payload);
    int LoadArrayFiles(int load);
    // Empties the array store (a reset from the sonar).
    void ResetArrayStore();
    void MarkArrayReset();
    void SetArrayDir(const std::string& folder);
    std::string GetArrayDir() const;

    // The blanking value last sent to the sonar.
    static std::int32_t BlankingValue(float minProcessingRange);

private:
    void UpdateSwathGateLocked(float& maxSwath, float& maxAltitude);
    void ApplyArrayInformationLocked(std::span<const std::uint8_t> payload);
    void AfterChange(bool gates);  // outside the lock: gates, blanking

    mutable std::mutex lock_;
    std::uint8_t localProcessor_ = 0;
    std::array<std::uint8_t, 128> arrayInformation_{};
    std::string arrayDir_;
    ArrayInformationStore arrays_;
    std::uint32_t flags_ = 0;
    BathyParameters parameters_;
    std::uint32_t parametersCount_ = 0, client3030Count_ = 0, client3032Count_ = 0, auxCount_ = 0,
                  resetCount_ = 0;
    std::array<std::uint32_t, 2> calibrationCount_{};
    int systemType_ = 0;
    DisplayParameterStore* display_ = nullptr;
};

} // namespace nerivade
