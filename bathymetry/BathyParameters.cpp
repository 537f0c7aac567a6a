/*
 * Converts the processing and sensor blocks between typed fields and the little-endian bytes
 * exchanged with the processing program. Write and Read of the processing block use the same fixed
 * offsets and have to be changed together. The sensor block has no separate typed form: Get and
 * Set work directly on its bytes.
 */
#include "bathymetry/BathyParameters.h"

#include "core/LittleEndian.h"

namespace nerivade {

// The position in this table is the field number, and field k lies at byte 4k, so AuxAltitude, at
// 2, starts at byte 8. Reordering the names would attach saved settings to other fields, and
// LoadSettings also relies on the first five being switches.
const std::array<const char*, BathyAuxSensorBlock::Fields> kAuxSensorKeys = {
    "AuxPitchRoll", "AuxPressure", "AuxAltitude", "AuxNMEA", "AuxSV",   "AuxRMC",   "AuxRMA",   "AuxGLL",
    "AuxGGA",       "AuxVTG",      "AuxGXY",      "AuxGGU",  "AuxHDG",  "AuxDPT",   "AuxDBT",   "AuxOSD",
    "AuxMTW",       "AuxHDT",      "AuxGGK",      "AuxETC",  "AuxHydro", "AuxPashr", "AuxHeavea"};

std::int32_t BathyAuxSensorBlock::Get(int field) const
{
    // The field number is not checked here; callers keep it from 0 to Fields - 1.
    return LeReadI32(bytes, 4 * static_cast<std::size_t>(field));
}

void BathyAuxSensorBlock::Set(int field, std::int32_t value)
{
    LeWriteI32(bytes, 4 * static_cast<std::size_t>(field), value);
}

std::array<std::uint8_t, BathyProcessingBlock::Size> BathyProcessingBlock::Write() const
{
    // Starting from zeros matters: bytes 44 to 71 belong to no field and go out as 0.
    std::array<std::uint8_t, Size> b{};
    LeWriteI16(b, 0, Processing);
    LeWrite16(b, 2, ProcessingFlags);
    LeWriteFloat(b, 4, PortInstallAngle);
    LeWriteFloat(b, 8, StbdInstallAngle);
    LeWriteFloat(b, 12, MaxSlantRange);
    LeWriteFloat(b, 16, MinProcessingRange);
    LeWriteFloat(b, 20, MaxAltitude);
    LeWriteFloat(b, 24, MinAltitude);
    LeWriteFloat(b, 28, PortElementSpacing);
    LeWriteFloat(b, 32, StbdElementSpacing);
    LeWriteFloat(b, 36, ManualAltitude);
    b[40] = PortArrayElements;
    b[41] = StbdArrayElements;
    b[42] = PortMountingDirection;
    b[43] = StbdMountingDirection;
    LeWriteFloat(b, 72, AutoAmplitudeSensitivity);
    LeWriteI32(b, 76, SNRImprovementLevels);
    LeWriteFloat(b, 80, MaxCrossTrackAverage);
    // Sent in the block's own scale, 32 times the number kept in the settings.
    LeWriteI32(b, 84, AmplitudeThreshold);
    LeWriteFloat(b, 88, MinQualityFactor);
    LeWriteFloat(b, 92, MaxOutputAngle);
    LeWriteI32(b, 96, DecimationFactor);
    LeWriteFloat(b, 100, SpikeFilterDistance);
    LeWriteFloat(b, 104, SpikeFilterZDelta);
    LeWriteFloat(b, 108, UncertaintyScaler);
    LeWriteFloat(b, 112, AveragingStartAngle);
    LeWriteFloat(b, 116, CovarianceMinRegionSize);
    LeWriteFloat(b, 120, SmoothedDataShadingFactor);
    LeWriteFloat(b, 124, BoxcarFilterLength);
    b[128] = AltitudeDataSource;
    b[129] = EffectiveTVG;
    b[130] = EffectiveTVGMax;
    b[131] = SNRThreshold;
    return b;
}

// Returns false on a short input before touching any field, so the old values survive; extra bytes
// at the end are ignored. Values are taken as they come, without range checks, and bytes 44 to 71
// are skipped, so a block written again has zeros there.
bool BathyProcessingBlock::Read(std::span<const std::uint8_t> b)
{
    if (b.size() < Size) {
        return false;
    }
    Processing = LeReadI16(b, 0);
    ProcessingFlags = LeRead16(b, 2);
    PortInstallAngle = LeReadFloat(b, 4);
    StbdInstallAngle = LeReadFloat(b, 8);
    MaxSlantRange = LeReadFloat(b, 12);
    MinProcessingRange = LeReadFloat(b, 16);
    MaxAltitude = LeReadFloat(b, 20);
    MinAltitude = LeReadFloat(b, 24);
    PortElementSpacing = LeReadFloat(b, 28);
    StbdElementSpacing = LeReadFloat(b, 32);
    ManualAltitude = LeReadFloat(b, 36);
    PortArrayElements = b[40];
    StbdArrayElements = b[41];
    PortMountingDirection = b[42];
    StbdMountingDirection = b[43];
    AutoAmplitudeSensitivity = LeReadFloat(b, 72);
    SNRImprovementLevels = LeReadI32(b, 76);
    MaxCrossTrackAverage = LeReadFloat(b, 80);
    AmplitudeThreshold = LeReadI32(b, 84);
    MinQualityFactor = LeReadFloat(b, 88);
    MaxOutputAngle = LeReadFloat(b, 92);
    DecimationFactor = LeReadI32(b, 96);
    SpikeFilterDistance = LeReadFloat(b, 100);
    SpikeFilterZDelta = LeReadFloat(b, 104);
    UncertaintyScaler = LeReadFloat(b, 108);
    AveragingStartAngle = LeReadFloat(b, 112);
    CovarianceMinRegionSize = LeReadFloat(b, 116);
    SmoothedDataShadingFactor = LeReadFloat(b, 120);
    BoxcarFilterLength = LeReadFloat(b, 124);
    AltitudeDataSource = b[128];
    EffectiveTVG = b[129];
    EffectiveTVGMax = b[130];
    SNRThreshold = b[131];
    return true;
}

} // namespace nerivade
