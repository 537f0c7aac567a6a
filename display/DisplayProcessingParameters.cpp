/*
 * Fills and stores one display channel's record, counts its changes and converts between range and
 * sample index. Load reads the fields from the channel's profile section and then applies what the
 * system type forces; Save writes them back to the same section. ChangeCount rises on every Load,
 * Save and MarkChanged, and on a RefreshChangeCount that sees a new general settings count, so a
 * stale copy can be told by its count. No method here takes a lock; guarding a shared record is
 * left to the caller.
 */
#include "display/DisplayProcessingParameters.h"

#include <cmath>
#include <cstdio>

#include "core/SettingsSection.h"

namespace nerivade {

DisplayProcessingParameters::DisplayProcessingParameters() = default;

// Storing the general count along with the increment keeps the next RefreshChangeCount from
// counting the same general change again.
void DisplayProcessingParameters::MarkChanged(std::int32_t generalChangeCount) {
    ++ChangeCount;
    GeneralStamp = generalChangeCount;
}

// Tests for a different count, not a larger one. With the initial stamp of -1, a first call with 0
// raises the counter once and a repeat with 0 leaves it alone. However far the general count has
// moved, the record's counter rises by one.
std::int32_t DisplayProcessingParameters::RefreshChangeCount(std::int32_t generalChangeCount) {
    if (generalChangeCount != GeneralStamp) {
        ++ChangeCount;
        GeneralStamp = generalChangeCount;
    }
    return ChangeCount;
}

// Sound travels out and back, hence the factor 2: at 25000 samples per second and 1500 m/s, 30 m
// gives 25000 x 30 x 2 / 1500 = 1000 samples. The fraction is cut towards zero, and a zero sound
// speed gives 1 instead of a division by zero.
std::int32_t DisplayProcessingParameters::SamplesForRange(float rangeMetres) const {
    if (SoundSpeed == 0.0f) {
        return 1;
    }
    const double v = std::trunc(static_cast<double>(SampleRate) * rangeMetres * 2.0 / SoundSpeed);
    // A range that is not a number or beyond any line gives no usable index.
    if (!(v > -2.0e9 && v < 2.0e9)) {
        // Converting such a value to a 32-bit integer would be undefined, so it is pinned to the
        // nearer limit; not-a-number fails both comparisons and gives 0.
        return v > 0 ? 2000000000 : (v < 0 ? -2000000000 : 0);
    }
    return static_cast<std::int32_t>(v);
}

// Inverse of SamplesForRange up to its truncation: 1000 samples at 25000 per second and 1500 m/s
// give 1000 x 1500 / 50000 = 30 m.
float DisplayProcessingParameters::RangeForSamples(std::int32_t samples) const {
    if (SampleRate == 0.0f) {
        return 0.0f;
    }
    return static_cast<float>(samples) * SoundSpeed / (SampleRate * 2.0f);
}

} // namespace nerivade

namespace nerivade {

namespace {
// Load and Save both take the section name from here, so they address the same section for the
// same index.
void SectionFor(SettingsSection& s, int channelIndex) {
    char name[32];
    std::snprintf(name, sizeof name, "DisplayProcessing%d", channelIndex);
    SettingsOpenSection(s, name);
}
} // namespace

void DisplayProcessingParameters::Load(int channelIndex, int systemType) {
    SettingsSection s;
    SectionFor(s, channelIndex);
    Holdoff = SettingsReadInt(s, "Holdoff", 0);
    // Both sides start from the first side's keys.
    TVG = TVG2 = SettingsReadInt(s, "TVG", 0);
    RefTVG = SettingsReadFloat(s, "RefTVG", 0.0f);
    TVGLimit = TVGLimit2 = SettingsReadInt(s, "TVGLimit", 60);
    // Folded to 0 or 1 because the field is one byte wide: a stored 256 would otherwise narrow to
    // 0 and read as off.
    AutoTvgOn = SettingsReadInt(s, "AutoTvgOn", 0) != 0 ? 1 : 0;
    TVGOrigin = SettingsReadInt(s, "TVGOrigin", 1) != 0 ? 1 : 0;
    OverlapSuppression = SettingsReadInt(s, "OverlapSuppression", 0) != 0 ? 1 : 0;
    AutoNormalizeOn = SettingsReadInt(s, "AutoNormalizeOn", 0) != 0 ? 1 : 0;
    if (AutoNormalizeOn) {
        NormalizeRequests = 1;
        NormalizeRequests2 = 1;
    }
    Gain = Gain2 = SettingsReadInt(s, "Gain", 0);
    // The gain offsets are not kept in the profile: Save leaves them out and each load returns
    // them to zero.
    GainOffset = GainOffset2 = 0;
    RefGain0 = RefGain1 = SettingsReadFloat(s, "RefGain0", 0.0f);
    Compression = Compression2 = SettingsReadInt(s, "Compression", 0);
    // A missing key maps the channel to itself: index 2 gets 2 for both sides.
    Channel = SettingsReadInt(s, "Channel", channelIndex);
    Channel2 = SettingsReadInt(s, "Channel2", channelIndex);
    TVGStart = SettingsReadFloat(s, "TVGStart", 0.0f);
    TrackRange = SettingsReadFloat(s, "TrackRange", 0.0f);
    TrackThreshold = SettingsReadFloat(s, "TrackThreshold", 0.0f);
    TrackEnable = SettingsReadInt(s, "TrackEnable", 0);
    LayerStart = SettingsReadFloat(s, "LayerStart", 0.0f);
    LayerRange = SettingsReadFloat(s, "LayerRange", 0.0f);
    LayerThreshold = SettingsReadFloat(s, "LayerThreshold", 0.0f);
    LayerEnable = SettingsReadInt(s, "LayerEnable", 0);
    LayerHoldOff = SettingsReadInt(s, "LayerHoldOff", 0);
    Zoom = SettingsReadFloat(s, "Zoom", 1.0f);
    const float heave = SettingsReadFloat(s, "HeaveTimeConst", 0.0f);
    // The key holds a float but the field is whole, so 12.7 becomes 12. The limits keep the cast
    // defined; not-a-number or a value outside them becomes 0.
    HeaveTimeConst = heave > -2.0e9f && heave < 2.0e9f ? static_cast<std::int32_t>(heave) : 0;
    HeaveSource = SettingsReadInt(s, "HeaveSource", 0);
    ZoomAverage = SettingsReadInt(s, "ZoomAverage", 0);
    DirectPath0 = SettingsReadFloat(s, "DirectPath0", 0.0f);
    DirectPathn = SettingsReadFloat(s, "DirectPathn", 0.0f);
    DirectPathTraces = SettingsReadInt(s, "DirectPathTraces", 0);
    DirectPathFreeze = SettingsReadInt(s, "DirectPathFreeze", 0);
    DirectPathEnable = SettingsReadInt(s, "DirectPathEnable", 0);
    DirectPath02 = SettingsReadFloat(s, "DirectPath02", 0.0f);
    DirectPathn2 = SettingsReadFloat(s, "DirectPathn2", 0.0f);
    DirectPathTraces2 = DirectPathTraces;
    DirectPathFreeze2 = DirectPathFreeze;
    DirectPathEnable2 = DirectPathEnable;
    // Must follow the reads, since it overrides what the profile gave for these two system types.
    if (systemType == 17 || systemType == 19) {
        TrackEnable = 1;
        LayerEnable = 0;
        Compression = 0;
        GainOffset = 0;
        Channel = 0;
        TVGOrigin = 0;
    }
    ++ChangeCount;
}

void DisplayProcessingParameters::Save(int channelIndex) {
    SettingsSection s;
    SectionFor(s, channelIndex);
    SettingsWriteInt(s, "Holdoff", Holdoff);
    SettingsWriteInt(s, "TVG", TVG);
    SettingsWriteInt(s, "TVG2", TVG2);
    SettingsWriteFloat(s, "RefTVG", RefTVG);
    SettingsWriteInt(s, "TVGLimit", TVGLimit);
    SettingsWriteInt(s, "TVGLimit2", TVGLimit2);
    SettingsWriteInt(s, "AutoTvgOn", AutoTvgOn);
    SettingsWriteInt(s, "TVGOrigin", TVGOrigin);
    SettingsWriteInt(s, "OverlapSuppression", OverlapSuppression);
    SettingsWriteInt(s, "AutoNormalizeOn", AutoNormalizeOn);
    SettingsWriteInt(s, "Gain", Gain);
    SettingsWriteInt(s, "Gain2", Gain2);
    SettingsWriteFloat(s, "RefGain0", RefGain0);
    SettingsWriteInt(s, "Compression", Compression);
    SettingsWriteInt(s, "Compression2", Compression2);
    SettingsWriteInt(s, "Channel", Channel);
    SettingsWriteInt(s, "Channel2", Channel2);
    SettingsWriteFloat(s, "TVGStart", TVGStart);
    SettingsWriteFloat(s, "TrackRange", TrackRange);
    SettingsWriteFloat(s, "TrackThreshold", TrackThreshold);
    SettingsWriteInt(s, "TrackEnable", TrackEnable);
    SettingsWriteFloat(s, "LayerStart", LayerStart);
    SettingsWriteFloat(s, "LayerRange", LayerRange);
    SettingsWriteFloat(s, "LayerThreshold", LayerThreshold);
    SettingsWriteInt(s, "LayerEnable", LayerEnable);
    SettingsWriteInt(s, "LayerHoldOff", LayerHoldOff);
    SettingsWriteFloat(s, "Zoom", static_cast<float>(Zoom));
    SettingsWriteFloat(s, "HeaveTimeConst", static_cast<float>(HeaveTimeConst));
    SettingsWriteInt(s, "HeaveSource", HeaveSource);
    SettingsWriteInt(s, "ZoomAverage", ZoomAverage);
    SettingsWriteFloat(s, "DirectPath0", DirectPath0);
    SettingsWriteFloat(s, "DirectPathn", DirectPathn);
    SettingsWriteFloat(s, "DirectPathTraces", static_cast<float>(DirectPathTraces));
    SettingsWriteInt(s, "DirectPathFreeze", DirectPathFreeze);
    SettingsWriteInt(s, "DirectPathEnable", DirectPathEnable);
    SettingsWriteFloat(s, "DirectPath02", DirectPath02);
    SettingsWriteFloat(s, "DirectPathn2", DirectPathn2);
    SettingsWriteFloat(s, "DirectPathTraces2", static_cast<float>(DirectPathTraces2));
    SettingsWriteInt(s, "DirectPathFreeze2", DirectPathFreeze2);
    SettingsWriteInt(s, "DirectPathEnable2", DirectPathEnable2);
    // A save counts as a change too, although no parameter has a new value.
    ++ChangeCount;
}

} // namespace nerivade
