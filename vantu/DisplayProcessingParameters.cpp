/*
 * Loads and saves the settings of one numbered display section, and keeps the change count by
 * which private copies of a record notice that it has moved on. Tables of key names and member
 * pointers drive both directions, while the keys with special handling stand in Load and Save
 * themselves. RefreshChangeCount compares the stamp left by MarkChanged with the change count of
 * the General settings, so an edit there also counts here.
 */
#include "vantu/DisplayProcessingParameters.h"

#include "core/SettingsSection.h"
#include "vantu/GeneralSettings.h"

#include <cmath>
#include <cstdio>

namespace vantu {

using namespace nerivade;
using D = DisplayProcessingParameters;

namespace {

// loadDefault applies when the key is missing and can differ from the member's initial value: a
// missing Gain loads as 0, while a fresh record has 40.
struct IntKey {
    const char* key;
    std::int32_t D::*field;
    int loadDefault;
};
struct FloatKey {
    const char* key;
    float D::*field;
    float loadDefault;
};

// Integers saved as "%d". TrackEnabled and DYLOptions are handled apart.
constexpr IntKey IntKeys[] = {
    {"TVG", &D::TVG, 0},
    {"TVGLimit", &D::TVGLimit, 60},
    {"Gain", &D::Gain, 0},
    {"SSGain", &D::SSGain, 0},
    {"TraceZoomFactor", &D::TraceZoomFactor, 1},
    {"ZoomAverage", &D::ZoomAverage, 2},
    {"HeaveSource", &D::HeaveSource, 0},
    {"Holdoff", &D::Holdoff, 0},
    {"MedianFilter", &D::MedianFilter, 0},
    {"DirectPathFreeze", &D::DirectPathFreeze, 0},
    {"DirectPathEnable", &D::DirectPathEnable, 0},
    {"DCFilter", &D::DCFilter, 0},
    {"ClampAtZero", &D::ClampAtZero, 0},
    {"DualChannel", &D::DualChannel, 0},
    {"PalInvert", &D::PalInvert, 0},
    {"EventMarkWidth", &D::EventMarkWidth, 20},
    {"MaxDepth", &D::MaxDepth, 0},
};

// Integers kept as reals in the file ("%f", read and truncated).
constexpr IntKey RealIntKeys[] = {
    {"HeaveTimeConst", &D::HeaveTimeConst, 0},
    {"DirectPathTraces", &D::DirectPathTraces, 0},
};

constexpr FloatKey FloatKeys[] = {
    {"RefGain0", &D::RefGain0, 0},
    {"TVGStart", &D::TVGStart, 0},
    {"TrackRange", &D::TrackRange, 0},
    {"TrackThreshold", &D::TrackThreshold, 0},
    {"DirectPath0", &D::DirectPath0, 0},
    {"DirectPathn", &D::DirectPathn, 0},
    {"ReflectionCoefDBGain", &D::ReflectionCoefDBGain, 0},
    {"RCTimeConst", &D::RCTimeConst, 0},
};

void OpenSection(SettingsSection& s, int n)
{
    // The longest int adds 11 characters to the 17 of the prefix, 29 with the terminator, so 32
    // bytes hold any n.
    char name[32];
    std::snprintf(name, sizeof name, "DisplayProcessing%d", n);
    SettingsOpenSection(s, name);
}

} // namespace

void D::Load(int n)
{
    SettingsSection s;
    OpenSection(s, n);
    for (const IntKey& k : IntKeys)
        this->*k.field = SettingsReadInt(s, k.key, k.loadDefault);
    for (const IntKey& k : RealIntKeys)
        this->*k.field = static_cast<std::int32_t>(SettingsReadFloat(s, k.key, float(k.loadDefault)));
    for (const FloatKey& k : FloatKeys)
        this->*k.field = SettingsReadFloat(s, k.key, k.loadDefault);
    Channel = SettingsReadInt(s, "Channel", n);
    TrackEnabled = SettingsReadInt(s, "TrackEnabled", 1);
    Zoom = SettingsReadFloat(s, "Zoom", 1.0f);
    if (!(Zoom > 0)) // no zoom of zero, below or not a number
        Zoom = 1.0;
    Pal = std::string(SettingsReadString(s, "Pal", "")).substr(0, PalMax);
    ++ChangeCount;
    DYLOptions = 0;
}

void D::Save(int n)
{
    SettingsSection s;
    OpenSection(s, n);
    for (const IntKey& k : IntKeys)
        SettingsWriteInt(s, k.key, this->*k.field);
    for (const IntKey& k : RealIntKeys)
        SettingsWriteFloat(s, k.key, float(this->*k.field));
    for (const FloatKey& k : FloatKeys)
        SettingsWriteFloat(s, k.key, this->*k.field);
    SettingsWriteInt(s, "Channel", Channel);
    SettingsWriteFloat(s, "Zoom", float(Zoom));
    SettingsWriteString(s, "Pal", Pal);
    SettingsWriteInt(s, "DYLOptions", DYLOptions);
    ++ChangeCount;
}

void D::MarkChanged()
{
    // Stamping here keeps the next RefreshChangeCount from counting the same General settings
    // generation a second time.
    GenerationStamp = GeneralSettings::Instance().GetChangeCount();
    ++ChangeCount;
}

int D::RefreshChangeCount()
{
    const int generation = GeneralSettings::Instance().GetChangeCount();
    // The stamp starts at -1 and the generation at 0, so the first refresh of a new record counts
    // a change.
    if (generation != GenerationStamp) {
        GenerationStamp = generation;
        ++ChangeCount;
    }
    return ChangeCount;
}

// Zoom snaps to a whole factor or the reciprocal of one: 2.7 gives 2, and 0.4 gives 1/3 (2.5 -
// 0.25 = 2.25, rounded up to 3). The 0.25 keeps rounding error in 1/x from pushing 1/3 on to 1/4.
// Not-a-number fails both tests and leaves Zoom alone.
int D::SetZoom(double x)
{
    double z = 1.0;
    if (x >= 1)
        z = std::trunc(x);
    else if (x > 0)
        z = 1.0 / std::ceil(1.0 / x - 0.25);
    else
        return 0; // no zoom of zero or below
    if (z == Zoom)
        return 0;
    Zoom = z;
    return 1;
}

} // namespace vantu
