/*
 * Loads, saves and converts the display settings of one channel. Load and Save map the fields to
 * keys of a numbered settings section, and Load raises ChangeCount so that holders of copies
 * notice. The unit conversions combine this record's SampleRate with the range unit and sound
 * speed of GeneralSettings, which is why a change there also has to move ChangeCount. MarkChanged
 * and RefreshChangeCount do that through SettingsStamp. The methods take no lock of their own on
 * the record.
 */
#include "subbottom/DisplayProcessingParameters.h"

#include "core/SettingsSection.h"
#include "subbottom/GeneralSettings.h"

#include <cmath>
#include <string>

namespace subbottom {

using namespace nerivade;

namespace {

std::string Section(int n) { return "DisplayProcessing" + std::to_string(n); }

// Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. Casting a double that does not fit an int
// is undefined, so values at or beyond the limits give 0. The negated test also catches NaN, for
// which both comparisons are false.
int TruncToInt(double v)
{
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return 0;
    return static_cast<int>(v);
}

} // namespace

// SampleRate, the two Normalise fields, SettingsStamp and ByteLineGain are not read here and keep
// their values across a load.
void DisplayProcessingParameters::Load(int n)
{
    SettingsSection s;
    SettingsOpenSection(s, Section(n));
    Flags = SettingsReadInt(s, "Flags", 0);
    HorizontalGridSpacing = SettingsReadInt(s, "HorizontalGridSpacing", 0);
    VerticalGridSpacing = SettingsReadInt(s, "VerticalGridSpacing", 0);
    ManualSpeedKt = SettingsReadFloat(s, "ManualSpeedKt", 0.0f);
    TVG = SettingsReadInt(s, "TVG", 0);
    // This fallback and that of Gain differ from the member initialisers, so a loaded record with
    // no stored keys has 60 and 0, while one never loaded has 10 and 40.
    TVGLimit = SettingsReadInt(s, "TVGLimit", 60);
    Gain = SettingsReadInt(s, "Gain", 0);
    SSGain = SettingsReadInt(s, "SSGain", 0);
    RefGain0 = SettingsReadFloat(s, "RefGain0", 0.0f);
    Channel = SettingsReadInt(s, "Channel", n);
    TVGStart = SettingsReadFloat(s, "TVGStart", 0.0f);
    TrackRange = SettingsReadFloat(s, "TrackRange", 0.0f);
    TrackThreshold = SettingsReadFloat(s, "TrackThreshold", 0.0f);
    Holdoff = SettingsReadInt(s, "Holdoff", 0);
    MaxAltitude = SettingsReadInt(s, "MaxAltitude", 0);
    BTTimeConst = SettingsReadFloat(s, "BTTimeConst", 0.0f);
    RCTimeConst = SettingsReadFloat(s, "RCTimeConst", 0.0f);
    (void)SettingsReadFloat(s, "RCCalValue", 0.0f);
    // The stored value is read and dropped, so the value is 0 after each load.
    RCCalValue = 0.0f;
    Zoom = SettingsReadFloat(s, "Zoom", 1.0f);
    TraceZoomFactor = SettingsReadInt(s, "TraceZoomFactor", 1);
    ZoomAverage = SettingsReadInt(s, "ZoomAverage", 2);
    // Stored as a float but held as whole units: 2.7 loads as 2.
    HeaveTimeConst = TruncToInt(SettingsReadFloat(s, "HeaveTimeConst", 0.0f));
    HeaveSource = SettingsReadInt(s, "HeaveSource", 0);
    MedianFilter = SettingsReadInt(s, "MedianFilter", 0);
    DirectPath0 = SettingsReadFloat(s, "DirectPath0", 0.0f);
    DirectPathn = SettingsReadFloat(s, "DirectPathn", 0.0f);
    DirectPathTraces = SettingsReadInt(s, "DirectPathTraces", 0);
    DirectPathFreeze = SettingsReadInt(s, "DirectPathFreeze", 0);
    DirectPathEnable = SettingsReadInt(s, "DirectPathEnable", 0);
    DCFilter = SettingsReadInt(s, "DCFilter", 0);
    ClampAtZero = SettingsReadInt(s, "ClampAtZero", 0);
    PairFlag = 0;
    Pal = SettingsReadString(s, "Pal", "");
    if (Pal.size() > 59)
        Pal.resize(59);
    PalInvert = SettingsReadInt(s, "PalInvert", 0);
    EventMarkWidth = SettingsReadInt(s, "EventMarkWidth", 20);
    MaxDepth = SettingsReadInt(s, "MaxDepth", 0);
    ++ChangeCount;
}

void DisplayProcessingParameters::Save(int n) const
{
    SettingsSection s;
    SettingsOpenSection(s, Section(n));
    SettingsWriteInt(s, "Flags", Flags);
    SettingsWriteInt(s, "HorizontalGridSpacing", HorizontalGridSpacing);
    SettingsWriteInt(s, "VerticalGridSpacing", VerticalGridSpacing);
    SettingsWriteFloat(s, "ManualSpeedKt", ManualSpeedKt);
    SettingsWriteInt(s, "TVG", TVG);
    SettingsWriteInt(s, "TVGLimit", TVGLimit);
    SettingsWriteInt(s, "Gain", Gain);
    SettingsWriteInt(s, "SSGain", SSGain);
    SettingsWriteFloat(s, "RefGain0", RefGain0);
    SettingsWriteInt(s, "Channel", Channel);
    SettingsWriteFloat(s, "TVGStart", TVGStart);
    SettingsWriteFloat(s, "TrackRange", TrackRange);
    SettingsWriteFloat(s, "TrackThreshold", TrackThreshold);
    SettingsWriteInt(s, "Holdoff", Holdoff);
    SettingsWriteInt(s, "MaxAltitude", MaxAltitude);
    SettingsWriteFloat(s, "BTTimeConst", BTTimeConst);
    SettingsWriteFloat(s, "RCTimeConst", RCTimeConst);
    SettingsWriteFloat(s, "RCCalValue", RCCalValue);
    SettingsWriteFloat(s, "Zoom", static_cast<float>(Zoom));
    SettingsWriteInt(s, "TraceZoomFactor", TraceZoomFactor);
    SettingsWriteInt(s, "ZoomAverage", ZoomAverage);
    SettingsWriteFloat(s, "HeaveTimeConst", static_cast<float>(HeaveTimeConst));
    SettingsWriteInt(s, "HeaveSource", HeaveSource);
    SettingsWriteInt(s, "MedianFilter", MedianFilter);
    SettingsWriteFloat(s, "DirectPath0", DirectPath0);
    SettingsWriteFloat(s, "DirectPathn", DirectPathn);
    SettingsWriteInt(s, "DirectPathTraces", DirectPathTraces);
    SettingsWriteInt(s, "DirectPathFreeze", DirectPathFreeze);
    SettingsWriteInt(s, "DirectPathEnable", DirectPathEnable);
    SettingsWriteInt(s, "DCFilter", DCFilter);
    SettingsWriteInt(s, "ClampAtZero", ClampAtZero);
    SettingsWriteString(s, "Pal", Pal);
    SettingsWriteInt(s, "PalInvert", PalInvert);
    SettingsWriteInt(s, "EventMarkWidth", EventMarkWidth);
    SettingsWriteInt(s, "MaxDepth", MaxDepth);
}

// Truncates to a whole sample. At 25000 samples per second, 20 ms gives 20 * 25000 * 0.001 = 500.
int DisplayProcessingParameters::UserUnitsToSample(double value) const
{
    GeneralSettings& g = GeneralSettings::Instance();
    switch (g.GetUserUnits()) {
    case 1:
        return TruncToInt(value * SampleRate * 0.001);
    case 2:
        return TruncToInt(value);
    default: {
        const int c = g.GetWaterSoundSpeed();
        // The factor 2 is for the two-way path: 15 m at 25000 samples per second and 1500 m/s
        // gives 750000 / 1500 = 500 samples. A sound speed of 0 or less gives 0 instead of a
        // division.
        return c > 0 ? TruncToInt(static_cast<float>(value * SampleRate * 2.0) / c) : 0;
    }
    }
}

// The inverse without truncation: 500 samples at 25000 per second give 20 ms, or 15 m at 1500 m/s.
// A sample rate of 0 gives 0 in both of those units; the sample unit does not need the rate.
double DisplayProcessingParameters::SampleToUserUnits(double samples) const
{
    GeneralSettings& g = GeneralSettings::Instance();
    switch (g.GetUserUnits()) {
    case 1:
        return SampleRate > 0 ? samples * 1000.0 / SampleRate : 0.0;
    case 2:
        return samples;
    default:
        return SampleRate > 0 ? samples * g.GetWaterSoundSpeed() / (SampleRate * 2.0) : 0.0;
    }
}

void DisplayProcessingParameters::MarkChanged()
{
    // Taking the stamp here lets one count cover both this edit and a pending general change;
    // otherwise the next RefreshChangeCount would count again.
    SettingsStamp = GeneralSettings::Instance().GetChangeCount();
    ++ChangeCount;
}

int DisplayProcessingParameters::RefreshChangeCount()
{
    const int general = GeneralSettings::Instance().GetChangeCount();
    // The initial stamp of -1 never equals a loaded count, so the first call on a new record
    // raises ChangeCount.
    if (general != SettingsStamp) {
        SettingsStamp = general;
        ++ChangeCount;
    }
    return ChangeCount;
}

// Leaves ChangeCount alone; the result tells the caller whether the record needs marking. Zero,
// negative and NaN values give zoom 1.
int DisplayProcessingParameters::SetZoom(double value)
{
    double zoom = 1.0;
    // Enlargements become whole factors, so 2.7 gives 2. Reductions become 1/n, where n rounds up
    // only if the fraction of 1/value exceeds 0.25: 0.32 gives ceil(2.875) = 3 and zoom 1/3, while
    // 0.3 gives ceil(3.08) = 4 and zoom 1/4.
    if (value >= 1.0)
        zoom = std::floor(value);
    else if (value > 0.0)
        zoom = 1.0 / std::ceil(1.0 / value - 0.25);
    if (zoom == Zoom)
        return 0;
    Zoom = zoom;
    return 1;
}

} // namespace subbottom
