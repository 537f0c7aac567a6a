/*
 * Keeps one image capture channel's settings in step with its profile section. Load reads keys
 * with defaults, brings bad numbers into their allowed set or range, then marks both the
 * parameters and the output as changed. Save writes the fields without checking them again, so a
 * value set elsewhere goes out as it stands. A key must be spelled alike in both methods, or a
 * saved setting comes back as its default.
 */
#include "recording/ImageCaptureParameters.h"

#include <algorithm>
#include <cstdio>

#include "core/SettingsSection.h"

namespace nerivade {
namespace {

// For on/off settings: anything but 0 and 1, such as 2 or -1, becomes the second argument, which
// need not equal the default used for an absent key.
int ZeroOrOne(int value, int otherwise)
{
    return value == 0 || value == 1 ? value : otherwise;
}

std::string SectionName(int channel)
{
    char name[32];
    std::snprintf(name, sizeof name, "ImageCapture%1d", channel);
    return name;
}

} // namespace

ImageCaptureParameters::ImageCaptureParameters()
{
    Frequency = 20;
    GroundRange = 0;
    SpeedCorrect = 0;
    InvertGray = 0;
    Replication = 1;
    RemoveBanner = 0;
}

void ImageCaptureParameters::Load(int channel, int systemType)
{
    SettingsSection s;
    SettingsOpenSection(s, SectionName(channel));
    Frequency = SettingsReadInt(s, "Frequency", 20);
    if (Frequency != 0 && Frequency != 20 && Frequency != 21)
        Frequency = 20;
    FileName = SettingsReadString(s, "FileName", "");
    FileDirectory = SettingsReadString(s, "FileDirecotry", "");
    UnitsPerNewFile = std::clamp(SettingsReadInt(s, "UnitsPerNewFile", 0), 0, 100000);
    QualityFactor = std::clamp(SettingsReadInt(s, "QualityFactor", 20), 1, 100);
    InvertGray = ZeroOrOne(SettingsReadInt(s, "InvertGray", 0), 0);
    // For types 17 and 19 GroundRange keeps the value it had before the call; nothing here resets
    // it.
    if (systemType != 17 && systemType != 19)
        GroundRange = ZeroOrOne(SettingsReadInt(s, "GroundRange", 0), 0);
    SettingsReadInt(s, "SpeedCorrect", 0);
    SpeedCorrect = 0;
    Replication = SettingsReadInt(s, "Replication", 1);
    // Out of range falls back to 1, not to the nearest limit: 7 gives 1, where the clamped
    // settings around it would stop at their maximum.
    if (Replication < 1 || Replication > 5)
        Replication = 1;
    Decimation = std::clamp(SettingsReadInt(s, "Decimation", 1), 1, 10);
    SampleDecimation = std::clamp(SettingsReadInt(s, "SampleDecimation", 1), 1, 10);
    RemoveBanner = ZeroOrOne(SettingsReadInt(s, "RemoveBanner", 0), 0);
    DepthScaleRemoval = ZeroOrOne(SettingsReadInt(s, "DepthScaleRemoval", 0), 0);
    DepthLabelRemoval = ZeroOrOne(SettingsReadInt(s, "DepthLabelRemoval", 0), 0);
    DepthLabelBackground = ZeroOrOne(SettingsReadInt(s, "DepthLabelBackground", 1), 1);
    DepthLabelText = ZeroOrOne(SettingsReadInt(s, "DepthLabelTextShade", 0), 0);
    // An absent key switches events on, but a stored value other than 0 or 1 switches them off.
    // The number, annotation and background settings below do the same.
    EventsActive = ZeroOrOne(SettingsReadInt(s, "EventsActive", 1), 0);
    EventLabel = ZeroOrOne(SettingsReadInt(s, "EventMarkNumber", 1), 0);
    Annotation = ZeroOrOne(SettingsReadInt(s, "Annotation", 1), 0);
    EventBackground = ZeroOrOne(SettingsReadInt(s, "EventBackground", 1), 0);
    AnnotationText = ZeroOrOne(SettingsReadInt(s, "AnnotationTextShade", 0), 0);
    MarkParametersChanged();
    MarkOutputChanged();
}

void ImageCaptureParameters::Save(int channel) const
{
    SettingsSection s;
    SettingsOpenSection(s, SectionName(channel));
    SettingsWriteInt(s, "Frequency", Frequency);
    SettingsWriteString(s, "FileName", FileName);
    SettingsWriteString(s, "FileDirecotry", FileDirectory);
    const std::pair<const char*, std::int32_t> values[] = {
        {"UnitsPerNewFile", UnitsPerNewFile}, {"QualityFactor", QualityFactor}, {"InvertGray", InvertGray},
        {"GroundRange", GroundRange}, {"SpeedCorrect", SpeedCorrect}, {"Replication", Replication},
        {"Decimation", Decimation}, {"SampleDecimation", SampleDecimation}, {"RemoveBanner", RemoveBanner},
        {"DepthScaleRemoval", DepthScaleRemoval}, {"DepthLabelRemoval", DepthLabelRemoval},
        {"DepthLabelBackground", DepthLabelBackground}, {"DepthLabelTextShade", DepthLabelText},
        {"EventsActive", EventsActive}, {"EventMarkNumber", EventLabel}, {"Annotation", Annotation},
        {"EventBackground", EventBackground}, {"AnnotationTextShade", AnnotationText},
    };
    for (const auto& [key, value] : values)
        SettingsWriteInt(s, key, value);
}

} // namespace nerivade
