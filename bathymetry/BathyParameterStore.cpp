/*
 * Holds the bathymetry parameters behind one mutex and carries their changes on to the sonar and
 * the display. Values arrive from settings, edits, client limit blocks, array messages and array
 * files, are written into parameters_, and are counted so that pollers see a difference. Helpers
 * whose names end in Locked expect lock_ to be held. Changes that can move the blanking range or
 * the swath gates finish with AfterChange, which takes lock_ itself and so must run after the
 * caller has released it. SetSystemType has to come before LoadSettings, because the system type
 * picks the default element count.
 */
#include "bathymetry/BathyParameterStore.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SettingsSection.h"
#include "core/SonarIF.h"
#include "core/SonarMessageHeader.h"
#include "display/DisplayParameterStore.h"

namespace nerivade {

namespace {

constexpr int kArraySubsystem = 20;
constexpr float kSlantFactor = 1.2f;
constexpr float kMaxSlantRange = 500.0f;
constexpr float kGateAngle = 100.0f;
constexpr int kBlankingSlot = 1;

float Clamp(float v, float lo, float hi)
{
    if (!(v >= lo)) return lo;  // NaN goes low
    return v > hi ? hi : v;
}

bool In(float v, float lo, float hi) { return v >= lo && v <= hi; }

// A value inside the range as read, anything else the fallback.
float ReadFloat(SettingsSection& s, const char* key, float fallback, float lo, float hi, float otherwise)
{
    // A stored value outside the range is not pulled to the nearest limit but replaced: a MaxSwath
    // of 700 becomes 150, not 600. NaN fails both comparisons in In and is replaced as well.
    const float v = SettingsReadFloat(s, key, fallback);
    return In(v, lo, hi) ? v : otherwise;
}

int ReadInt(SettingsSection& s, const char* key, int fallback, int lo, int hi, int otherwise)
{
    const int v = SettingsReadInt(s, key, fallback);
    return v >= lo && v <= hi ? v : otherwise;
}

// The index counts floats, not bytes, so index 4 reads bytes 16 to 19 of a client block.
float ReadFloat(std::span<const std::uint8_t> block, int index) { return LeReadFloat(block, 4 * static_cast<std::size_t>(index)); }

bool ArrayCountsDefault8(int systemType) { return systemType == 27 || systemType == 33; }

} // namespace

BathyParameterStore::BathyParameterStore() : arrays_(kArraySubsystem)
{
    // Matches the default LoadSettings uses for Processing, so a store that has not loaded yet
    // already reports 1.
    parameters_.Block.Processing = 1;
}

BathyParameterStore& BathyParameterStore::Instance()
{
    // Built on first use; the language makes this initialisation happen once even when several
    // threads arrive together.
    static BathyParameterStore store;
    return store;
}

void BathyParameterStore::SetDisplayStore(DisplayParameterStore* display)
{
    // The store does not own the display. AfterChange copies this pointer under the lock and uses
    // it after unlocking, so the display must outlive any change still running, even after null
    // has been set here.
    std::lock_guard<std::mutex> hold(lock_);
    display_ = display;
}

void BathyParameterStore::SetSystemType(int systemType)
{
    // Changes no parameter by itself; the value takes effect when LoadSettings next asks for the
    // element default.
    std::lock_guard<std::mutex> hold(lock_);
    systemType_ = systemType;
}

int BathyParameterStore::SystemType() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return systemType_;
}

std::int32_t BathyParameterStore::BlankingValue(float minProcessingRange)
{
    // Worked through for 0.5 m: 0.5 x -1333.3334 is -666.67, which is sent as -666.
    const double v = static_cast<double>(minProcessingRange) * -1333.3334;
    // Converting a NaN, an infinity or a value beyond 32 bits to an integer is undefined in C++,
    // so these give 0, meaning no blanking distance is passed on.
    if (!std::isfinite(v) || std::fabs(v) >= 2147483647.0) {
        return 0;
    }
    return static_cast<std::int32_t>(v);  // toward zero
}

// Copies what it needs under the lock, then calls the display and the sonar without it, so that
// neither call can hold up or deadlock other users of the store. Two changes at the same time may
// therefore reach this point in either order, each with the values it found when it took its copy.
void BathyParameterStore::AfterChange(bool gates)
{
    float maxSwath = 0;
    float minRange = 0;
    DisplayParameterStore* display = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        maxSwath = parameters_.MaxSwath;
        minRange = parameters_.Block.MinProcessingRange;
        display = display_;
    }
    if (gates && display != nullptr) {
        display->EditBinning([maxSwath](BathyBinningParameters& b) {
            // The swath is a full width and the gates are per side: a swath of 150 gives 75 to
            // each.
            b.AcrossTrackGate = {maxSwath * 0.5f, maxSwath * 0.5f};
            b.AngleLimit = {kGateAngle, kGateAngle};
        });
    }
    SonarIF& sonar = SonarIF::Instance();
    // The slot's settings are read first and written back whole, so that DirectPath is the one
    // field changed.
    SubsystemSettings s = sonar.GetSettings(kBlankingSlot);
    s.DirectPath = BlankingValue(minRange);
    sonar.SetSettings(s, kBlankingSlot);
    sonar.Update();
}

// Derives the slant range from the altitude and half the swath as the two short sides of a right
// triangle, lengthened by a fifth. With altitude 50 and swath 150 that is sqrt(2500 + 5625) =
// 90.1, times 1.2 = 108.2. Altitude 500 with swath 600 would give about 700 and is held at 500.
// The caller holds lock_; both arguments are read and not written.
void BathyParameterStore::UpdateSwathGateLocked(float& maxSwath, float& maxAltitude)
{
    const float half = maxSwath * 0.5f;
    parameters_.Block.MaxSlantRange =
        Clamp(std::sqrt(maxAltitude * maxAltitude + half * half) * kSlantFactor, 0.0f, kMaxSlantRange);
    ++parametersCount_;
}

void BathyParameterStore::UpdateSwathGate()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        UpdateSwathGateLocked(parameters_.MaxSwath, parameters_.Block.MaxAltitude);
    }
    // Must stay outside the block above: std::mutex is not recursive, and AfterChange locks it
    // again.
    AfterChange(true);
}

// Builds a complete record in a local variable and swaps it in under the lock at the end, so other
// threads see either the old settings or the new ones, never a half-read mixture.
void BathyParameterStore::LoadSettings()
{
    SettingsSection s;
    SettingsOpenSection(s, "Bathymetric");
    BathyParameters p;
    BathyProcessingBlock& b = p.Block;
    // SystemType takes the lock itself, so it has to be called here, before the locked block
    // further down.
    const int elementDefault = ArrayCountsDefault8(SystemType()) ? 8 : 10;
    const std::uint8_t local = SettingsReadInt(s, "localProcessor", 1) == 1 ? 1 : 0;
    p.ExternalLimits = SettingsReadInt(s, "ExternalLimits", 0) == 1 ? 1 : 0;
    b.Processing = static_cast<std::int16_t>(ReadInt(s, "Processing", 1, 0, 2, 1));
    // Bit value 2 is forced on whatever was stored: 44 becomes 46, and 0 becomes 2.
    b.ProcessingFlags = static_cast<std::uint16_t>(ReadInt(s, "ProcessingFlags", 46, 0, 63, 46) | 2);
    b.PortInstallAngle = ReadFloat(s, "PortInstallAngle", 30.0f, 0.1f, 90.0f, 30.0f);
    b.StbdInstallAngle = ReadFloat(s, "StbdInstallAngle", 30.0f, 0.1f, 90.0f, 30.0f);
    b.PortArrayElements = static_cast<std::uint8_t>(
        ReadInt(s, "PortArrayElements", elementDefault, 8, 10, elementDefault));
    b.StbdArrayElements = static_cast<std::uint8_t>(
        ReadInt(s, "StbdArrayElements", elementDefault, 8, 10, elementDefault));
    p.OutputFilters = static_cast<std::uint8_t>(ReadInt(s, "OutputFilters", 31, 0, 255, 31));
    p.MaxSwath = ReadFloat(s, "MaxSwath", 150.0f, 10.0f, 600.0f, 150.0f);
    b.MinProcessingRange = ReadFloat(s, "MinProcessingRange", 0.5f, 0.0f, 100.0f, 0.5f);
    b.MaxAltitude = ReadFloat(s, "MaxAltitude", 50.0f, 0.0f, 500.0f, 50.0f);
    b.MinAltitude = ReadFloat(s, "MinAltitude", -5.0f, -10.0f, 100.0f, -5.0f);
    b.PortElementSpacing = ReadFloat(s, "PortElementSpacing", 0.00315f, 0.00001f, 0.1f, 0.00315f);
    b.StbdElementSpacing = ReadFloat(s, "StbdElementSpacing", 0.00315f, 0.00001f, 0.1f, 0.00315f);
    p.ArrayInfoOverride = 0;
    std::error_code ec;
    // The error_code form keeps a failed lookup of the current folder from throwing. The result is
    // just the fallback for a missing ArrayDir key.
    const std::string cwd = std::filesystem::current_path(ec).string();
    const std::string arrayDir = SettingsReadString(s, "ArrayDir", cwd.c_str());
    b.PortMountingDirection = static_cast<std::uint8_t>(ReadInt(s, "PortMountingDirection", 0, 0, 1, 0));
    b.StbdMountingDirection = static_cast<std::uint8_t>(ReadInt(s, "StbdMountingDirection", 0, 0, 1, 0));
    b.SNRImprovementLevels = ReadInt(s, "SNRImprovementLevels", 3, 1, 3, 3);
    b.MaxCrossTrackAverage = ReadFloat(s, "MaxCrossTrackAverage", 0.1f, 0.0f, 10.0f, 0.1f);
    b.AutoAmplitudeSensitivity = ReadFloat(s, "AutoAmplitudeSensitivity", 1.0f, 0.5f, 5.0f, 1.0f);
    // The settings hold the threshold in units 32 times coarser than the block does: 10 is stored,
    // 320 goes into the block. SaveSettings divides again, so the two must change together.
    b.AmplitudeThreshold = ReadInt(s, "AmplitudeThreshold", 10, 0, 1000, 10) * 32;
    b.SNRThreshold = static_cast<std::uint8_t>(ReadInt(s, "SNRThreshold", 10, 0, 40, 10));
    b.MinQualityFactor = ReadFloat(s, "MinQualityFactor", 0.65f, 0.0f, 1.0f, 0.65f);
    b.MaxOutputAngle = ReadFloat(s, "MaxOutputAngle", 100.0f, 0.0f, 120.0f, 100.0f);
    b.DecimationFactor = ReadInt(s, "DecimationFactor", 1, 1, 100, 1);
    b.SpikeFilterDistance = ReadFloat(s, "SpikeFilterDistance", 4.0f, 0.0f, 100.0f, 4.0f);
    b.SpikeFilterZDelta = ReadFloat(s, "SpikeFilterZDelta", 1.0f, 0.0f, 100.0f, 1.0f);
    b.UncertaintyScaler = ReadFloat(s, "UncertaintyScaler", 0.25f, 0.01f, 1.0f, 0.25f);
    b.AveragingStartAngle = ReadFloat(s, "AveragingStartAngle", 20.0f, 0.0f, 90.0f, 20.0f);
    b.CovarianceMinRegionSize = ReadFloat(s, "CovarianceMinRegionSize", 0.0f, 0.0f, 10.0f, 0.0f);
    b.SmoothedDataShadingFactor = ReadFloat(s, "SmoothedDataShadingFactor", 0.7f, 0.0f, 1.0f, 0.7f);
    b.BoxcarFilterLength = ReadFloat(s, "BoxcarFilterLength", 0.2f, 0.0f, 50.0f, 0.2f);
    // The engineering dialog's choices are saved, so they are read back too.
    const int source = SettingsReadInt(s, "AltitudeDataSource", 3);
    // The accepted values have a gap, so a plain range check will not do: 2 falls back to 3 like
    // any unknown number.
    b.AltitudeDataSource = static_cast<std::uint8_t>(source == 0 || source == 1 || source == 3 ? source : 3);
    p.TVGType = ReadInt(s, "TVGType", 1, 0, 3, 1);
    p.TVG = static_cast<std::uint8_t>(ReadInt(s, "TVG", 0, 0, 255, 0));
    // The effective gain starts equal to the configured one; the two are separate fields and can
    // differ later.
    b.EffectiveTVG = p.TVG;
    p.TVGMax = static_cast<std::uint8_t>(ReadInt(s, "TVGMax", 60, 1, 255, 60));
    b.EffectiveTVGMax = p.TVGMax;
    for (int k = 0; k < BathyAuxSensorBlock::Fields; ++k) {
        // The first five fields are switches, 0 or 1 and on by default; the rest run from 0 to 256
        // and default to 256. The split follows the order of kAuxSensorKeys.
        const bool flag = k < 5;
        p.AuxSensors.Set(k, ReadInt(s, kAuxSensorKeys[static_cast<std::size_t>(k)], flag ? 1 : 256, 0,
                                    flag ? 1 : 256, 1));
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Values the load does not own stay: array frequency, client blocks.
        p.ArrayFrequency = parameters_.ArrayFrequency;
        p.ClientBlock3030 = parameters_.ClientBlock3030;
        p.ClientBlock3032 = parameters_.ClientBlock3032;
        parameters_ = p;
        localProcessor_ = local;
        arrayDir_ = arrayDir;
        // MaxSlantRange has no settings key, so it is derived here before anyone can see the new
        // record.
        UpdateSwathGateLocked(parameters_.MaxSwath, parameters_.Block.MaxAltitude);
        // This is the bit Loaded tests.
        flags_ |= 2u;
        // The count has already risen once inside UpdateSwathGateLocked. Pollers should look for a
        // different number, not for a step of one.
        ++parametersCount_;
        ++auxCount_;
    }
    AfterChange(true);
}

// Works from a copy taken under the lock, so that writing the settings does not hold up the other
// threads. Fewer keys are written than LoadSettings reads: the install angles, element counts,
// spacings and mounting directions, which array messages can replace at run time, are among those
// left out.
void BathyParameterStore::SaveSettings()
{
    BathyParameters p;
    std::string dir;
    std::uint8_t local = 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        p = parameters_;
        dir = arrayDir_;
        local = localProcessor_;
    }
    const BathyProcessingBlock& b = p.Block;
    SettingsSection s;
    SettingsOpenSection(s, "Bathymetric");
    SettingsWriteInt(s, "localProcessor", local);
    SettingsWriteInt(s, "ExternalLimits", p.ExternalLimits);
    SettingsWriteInt(s, "ProcessingFlags", b.ProcessingFlags);
    SettingsWriteFloat(s, "MaxSwath", p.MaxSwath);
    SettingsWriteFloat(s, "MinProcessingRange", b.MinProcessingRange);
    SettingsWriteFloat(s, "MaxAltitude", b.MaxAltitude);
    SettingsWriteFloat(s, "MinAltitude", b.MinAltitude);
    SettingsWriteString(s, "ArrayDir", dir);
    SettingsWriteInt(s, "SNRImprovementLevels", b.SNRImprovementLevels);
    SettingsWriteFloat(s, "MaxCrossTrackAverage", b.MaxCrossTrackAverage);
    SettingsWriteFloat(s, "AutoAmplitudeSensitivity", b.AutoAmplitudeSensitivity);
    // Integer division undoes the factor applied on loading, 320 back to 10. A value that is not a
    // multiple of 32 loses its remainder: 330 is also saved as 10.
    SettingsWriteInt(s, "AmplitudeThreshold", b.AmplitudeThreshold / 32);
    SettingsWriteInt(s, "SNRThreshold", b.SNRThreshold);
    SettingsWriteFloat(s, "MinQualityFactor", b.MinQualityFactor);
    SettingsWriteFloat(s, "MaxOutputAngle", b.MaxOutputAngle);
    SettingsWriteInt(s, "DecimationFactor", b.DecimationFactor);
    SettingsWriteFloat(s, "SpikeFilterDistance", b.SpikeFilterDistance);
    SettingsWriteFloat(s, "SpikeFilterZDelta", b.SpikeFilterZDelta);
    SettingsWriteFloat(s, "AveragingStartAngle", b.AveragingStartAngle);
    SettingsWriteFloat(s, "BoxcarFilterLength", b.BoxcarFilterLength);
    SettingsWriteInt(s, "AltitudeDataSource", b.AltitudeDataSource);
    SettingsWriteInt(s, "TVGType", p.TVGType);
    SettingsWriteInt(s, "TVG", p.TVG);
    SettingsWriteInt(s, "TVGMax", p.TVGMax);
    SettingsWriteInt(s, "OutputFilters", p.OutputFilters);
    for (int k = 0; k < BathyAuxSensorBlock::Fields; ++k) {
        SettingsWriteInt(s, kAuxSensorKeys[static_cast<std::size_t>(k)], p.AuxSensors.Get(k));
    }
}

bool BathyParameterStore::Loaded() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return (flags_ & 2u) != 0;
}

std::uint32_t BathyParameterStore::Flags() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return flags_;
}

void BathyParameterStore::SetFlag(std::uint32_t bit)
{
    std::lock_guard<std::mutex> hold(lock_);
    flags_ |= bit;
}

// Returns a copy, so altering it has no effect on the store. Writing a changed copy back with
// SetParameters can undo what another thread changed in between; Edit avoids that.
BathyParameters BathyParameterStore::GetParameters() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return parameters_;
}

BathyProcessingBlock BathyParameterStore::ProcessingBlock() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return parameters_.Block;
}

BathyAuxSensorBlock BathyParameterStore::AuxSensorBlock() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return parameters_.AuxSensors;
}

std::array<std::uint8_t, 128> BathyParameterStore::ArrayInformation() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return arrayInformation_;
}

std::vector<std::uint8_t> BathyParameterStore::ArrayCalibration(int side) const
{
    std::lock_guard<std::mutex> hold(lock_);
    return arrays_.GetCalibration(side);
}

bool BathyParameterStore::LocalProcessor() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return localProcessor_ != 0;
}

void BathyParameterStore::SetLocalProcessor(bool on)
{
    std::lock_guard<std::mutex> hold(lock_);
    localProcessor_ = on ? 1 : 0;
}

std::uint32_t BathyParameterStore::ParametersChangeCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return parametersCount_;
}

std::uint32_t BathyParameterStore::AuxSensorChangeCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return auxCount_;
}

std::uint32_t BathyParameterStore::ArrayResetCount() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return resetCount_;
}

std::uint32_t BathyParameterStore::ClientBlock3030Count() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return client3030Count_;
}

std::uint32_t BathyParameterStore::ClientBlock3032Count() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return client3032Count_;
}

// The count is unsigned and starts at 0, so a side other than 0 or 1 gets a large fixed number
// that does not change between polls.
std::uint32_t BathyParameterStore::CalibrationChangeCount(int side) const
{
    if (side < 0 || side > 1) {
        return 2147483647u;
    }
    std::lock_guard<std::mutex> hold(lock_);
    return calibrationCount_[static_cast<std::size_t>(side)];
}

// Takes the record as given: MaxSlantRange is not derived again and the display gates stay as they
// are. Call UpdateSwathGate afterwards if the swath or altitude changed.
void BathyParameterStore::SetParameters(const BathyParameters& parameters)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        parameters_ = parameters;
        ++parametersCount_;
    }
    AfterChange(false);
}

bool BathyParameterStore::Edit(const std::function<bool(BathyParameters&)>& edit, bool gates)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The edit works directly on the live record and nothing is rolled back, so an edit that
        // returns false must have left every field as it found it. It runs with lock_ held, which
        // is why a call back into the store would deadlock.
        if (!edit(parameters_)) {
            return false;
        }
        ++parametersCount_;
        if (gates) {
            UpdateSwathGateLocked(parameters_.MaxSwath, parameters_.Block.MaxAltitude);
        }
    }
    AfterChange(gates);
    return true;
}

// Replaces the processing block alone; MaxSwath, the sensor block and the client blocks stay. The
// block's own MaxSlantRange is kept as passed in.
void BathyParameterStore::SetProcessingBlock(const BathyProcessingBlock& block)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        parameters_.Block = block;
        ++parametersCount_;
    }
    AfterChange(false);
}

void BathyParameterStore::SetAuxSensorBlock(const BathyAuxSensorBlock& block)
{
    std::lock_guard<std::mutex> hold(lock_);
    parameters_.AuxSensors = block;
    // Has its own counter, and needs no AfterChange because neither the blanking nor the gates
    // depend on the sensor block.
    ++auxCount_;
}

// Keeps the first 128 bytes exactly as received and ignores a shorter block. The limits inside do
// not take effect until ApplyExternalLimits3030 runs.
void BathyParameterStore::SetClientBlock3030(std::span<const std::uint8_t> block)
{
    if (block.size() < 128) {
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    std::copy_n(block.begin(), 128, parameters_.ClientBlock3030.begin());
    ++parametersCount_;
    ++client3030Count_;
}

void BathyParameterStore::SetClientBlock3032(std::span<const std::uint8_t> block)
{
    if (block.size() < 128) {
        return;
    }
    std::lock_guard<std::mutex> hold(lock_);
    std::copy_n(block.begin(), 128, parameters_.ClientBlock3032.begin());
    ++parametersCount_;
    ++client3032Count_;
}

void BathyParameterStore::SetArrayFrequency(float kHz)
{
    // Negative values and NaN both fail this test and leave the present frequency in force.
    if (kHz >= 0.0f) {
        std::lock_guard<std::mutex> hold(lock_);
        parameters_.ArrayFrequency = kHz;
    }
}

// Turns the last 3032 block into altitude and swath limits, and does nothing until one has been
// received. The larger of floats 4 and 5 is subtracted from the minimum altitude: with float 0 at
// 5 and those two at 2 and 3, MinAltitude becomes 2.
void BathyParameterStore::ApplyExternalLimits3032()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (client3032Count_ == 0) {
            return;
        }
        const auto& f = parameters_.ClientBlock3032;
        float a = Clamp(ReadFloat(f, 4), 0.0f, 100.0f);
        const float f5 = ReadFloat(f, 5);
        // If float 5 is NaN both comparisons are false and float 4 decides alone.
        if (f5 > 100.0f) a = 100.0f;
        else if (f5 > a) a = f5;
        BathyProcessingBlock& b = parameters_.Block;
        // Clamped twice because the subtraction can leave the range again: -9 less 3 is -12, which
        // is held at -10.
        b.MinAltitude = Clamp(Clamp(ReadFloat(f, 0), -10.0f, 100.0f) - a, -10.0f, 100.0f);
        b.MaxAltitude = Clamp(ReadFloat(f, 1), 0.0f, 500.0f);
        parameters_.MaxSwath = Clamp(ReadFloat(f, 2), 10.0f, 600.0f);
        UpdateSwathGateLocked(parameters_.MaxSwath, b.MaxAltitude);
    }
    AfterChange(true);
}

// Works like the 3032 variant with another layout and tighter limits: the offsets are floats 6 and
// 7, and the altitude stops at 350 instead of 500.
void BathyParameterStore::ApplyExternalLimits3030()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (client3030Count_ == 0) {
            return;
        }
        auto& f = parameters_.ClientBlock3030;
        float a = Clamp(ReadFloat(f, 6), 0.0f, 100.0f);
        const float f7 = ReadFloat(f, 7);
        if (f7 > 100.0f) a = 100.0f;
        else if (f7 > a) a = f7;
        BathyProcessingBlock& b = parameters_.Block;
        b.MinAltitude = Clamp(Clamp(ReadFloat(f, 0), -10.0f, 100.0f) - a, -10.0f, 100.0f);
        b.MaxAltitude = Clamp(ReadFloat(f, 1), 0.0f, 350.0f);
        float e = Clamp(ReadFloat(f, 2), 0.0f, 350.0f);
        const float f3 = ReadFloat(f, 3);
        if (f3 > 350.0f) e = 350.0f;
        else if (f3 > e) e = f3;
        // Floats 2 and 3 are taken as distances to one side, and the larger is doubled into a full
        // swath: 40 and 60 give 120. The largest distance, 350, would give 700 and is held at 600.
        parameters_.MaxSwath = Clamp(2.0f * e, 10.0f, 600.0f);
        UpdateSwathGateLocked(parameters_.MaxSwath, b.MaxAltitude);
        // Floats 4 and 5 are made positive in the stored block itself, at bytes 16 and 20, so
        // later readers of the record get the positive values. Running this twice changes nothing
        // more.
        LeWriteFloat(f, 16, std::fabs(ReadFloat(f, 4)));
        LeWriteFloat(f, 20, std::fabs(ReadFloat(f, 5)));
    }
    AfterChange(true);
}

bool BathyParameterStore::AcceptArrayInformation(std::span<const std::uint8_t> message)
{
    SonarMessageHeader h;
    if (!h.Read(message) || h.messageType != MessageTypeArrayInformation || h.channel > 1) {
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    // The order matters: with the override set, the message is refused before arrays_ is offered
    // it, so neither the array store nor the parameters change.
    if (parameters_.ArrayInfoOverride != 0 || !arrays_.Accept(message)) {
        return false;
    }
    ApplyArrayInformationLocked(message.subspan(SonarMessageHeader::Size));
    return true;
}

bool BathyParameterStore::AcceptArrayCalibration(std::span<const std::uint8_t> message)
{
    SonarMessageHeader h;
    if (!h.Read(message) || h.messageType != MessageTypeArrayCalibration || h.channel > 1) {
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    if (parameters_.ArrayInfoOverride != 0) {
        return false;
    }
    // The array store is moved to the sender's subsystem before it is offered the message, but
    // just for 0, 20 and 21. The move stays even when the message is then refused.
    if (h.subsystem != arrays_.Subsystem() && (h.subsystem == 0 || h.subsystem == 20 || h.subsystem == 21)) {
        arrays_.SetSubsystem(h.subsystem);
    }
    if (!arrays_.Accept(message)) {
        return false;
    }
    const std::span<const std::uint8_t> payload = message.subspan(SonarMessageHeader::Size);
    const float frequency = LeReadFloat(payload, 32);
    if (frequency >= 0.0f) {
        parameters_.ArrayFrequency = frequency;
    }
    // The spacing is checked as the array information's is.
    const float spacing = LeReadFloat(payload, 36);
    // A spacing out of range is skipped without refusing the message; the calibration still counts
    // as accepted. Channel 0 is port, 1 is starboard.
    if (In(spacing, 0.00001f, 0.1f)) {
        (h.channel == 0 ? parameters_.Block.PortElementSpacing : parameters_.Block.StbdElementSpacing) = spacing;
    }
    ++parametersCount_;
    ++calibrationCount_[h.channel];
    return true;
}

// Keeps the raw 128 bytes for ArrayInformation, then takes over the fields one by one. A field
// outside its range leaves the value in force, so 12 port elements are ignored while a good port
// angle in the same message is used. The caller holds lock_.
void BathyParameterStore::ApplyArrayInformationLocked(std::span<const std::uint8_t> payload)
{
    if (payload.size() < 128) {
        return;
    }
    std::copy_n(payload.begin(), 128, arrayInformation_.begin());
    ArrayInformationPayload1009 a;
    a.Read(payload);
    BathyProcessingBlock& b = parameters_.Block;
    if (In(a.InstallationAngle[0], 0.1f, 90.0f)) b.PortInstallAngle = a.InstallationAngle[0];
    if (In(a.InstallationAngle[1], 0.1f, 90.0f)) b.StbdInstallAngle = a.InstallationAngle[1];
    if (a.ArrayElements[0] >= 8 && a.ArrayElements[0] <= 10) b.PortArrayElements = static_cast<std::uint8_t>(a.ArrayElements[0]);
    if (a.ArrayElements[1] >= 8 && a.ArrayElements[1] <= 10) b.StbdArrayElements = static_cast<std::uint8_t>(a.ArrayElements[1]);
    if (a.MountingDirection[0] < 2) b.PortMountingDirection = a.MountingDirection[0];
    if (a.MountingDirection[1] < 2) b.StbdMountingDirection = a.MountingDirection[1];
    if (In(a.ElementSpacing[0], 0.00001f, 0.1f)) b.PortElementSpacing = a.ElementSpacing[0];
    if (In(a.ElementSpacing[1], 0.00001f, 0.1f)) b.StbdElementSpacing = a.ElementSpacing[1];
    ++parametersCount_;
}

void BathyParameterStore::ApplyArrayInformation(std::span<const std::uint8_t> payload)
{
    std::lock_guard<std::mutex> hold(lock_);
    ApplyArrayInformationLocked(payload);
}

// With 1, reads the array files from arrayDir_; with any other value, empties the array store.
// Returns 0 when the information file could not be used, in which case no counter moves, and
// otherwise returns its argument. The lock is held during the file reading, so other callers wait.
int BathyParameterStore::LoadArrayFiles(int load)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (load == 1) {
        // Only information read now counts: what the sonar sent before does not.
        if (arrays_.ReadArrayInformationFile(arrayDir_, false) != ArrayFileResult::NONE) {
            return 0;
        }
        // The results are not looked at: a load goes through on the information file alone, with
        // or without calibrations.
        arrays_.ReadCalibrationFile(0, arrayDir_);
        arrays_.ReadCalibrationFile(1, arrayDir_);
        const std::vector<std::uint8_t>& info = arrays_.GetArrayInformation();
        // The array store keeps the message with its header, while the helper expects the payload
        // alone.
        ApplyArrayInformationLocked(std::span<const std::uint8_t>(info).subspan(SonarMessageHeader::Size));
    } else {
        arrays_.Reset();
    }
    ++parametersCount_;
    // Both sides are counted, since a load or a reset concerns both calibrations.
    ++calibrationCount_[0];
    ++calibrationCount_[1];
    return load;
}

void BathyParameterStore::ResetArrayStore()
{
    std::lock_guard<std::mutex> hold(lock_);
    // Empties the array store alone; values already taken over into parameters_ and
    // arrayInformation_ stay in force.
    arrays_.Reset();
}

void BathyParameterStore::MarkArrayReset()
{
    std::lock_guard<std::mutex> hold(lock_);
    ++resetCount_;
}

void BathyParameterStore::SetArrayDir(const std::string& folder)
{
    std::lock_guard<std::mutex> hold(lock_);
    arrayDir_ = folder;
}

std::string BathyParameterStore::GetArrayDir() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return arrayDir_;
}

} // namespace nerivade
