#pragma once
// Everything the operator can change about one graph window: zoom, Y range,
// averaging, markers and option bits. The owner of the graph keeps the
// record, stores it whole as an 84-byte array in its settings section (field
// by field, little-endian) and the window and its options dialog point at it.

#include <array>
#include <cstdint>

#include "core/SettingsSection.h"

namespace vantu {

struct PlotSettings {
    // Option bits of flags.
    enum : std::uint32_t {
        DbScale = 1u << 0,
        AutoScaleFlag = 1u << 1,
        Cursor = 1u << 2,
        Mean = 1u << 3,
        StdDev = 1u << 4,
        XMinMax = 1u << 5,
        HorizontalMarkers = 1u << 6,
        Rms = 1u << 7,
        SampleSize = 1u << 8,
        ExpandY = 1u << 9,
        Rescale = 1u << 10,
        Psd = 1u << 13,
        FftShift = 1u << 14,
        MaxVal = 1u << 15,
        // The statistics line and the X-value line are shown when any of
        // their bits is set.
        StatisticsMask = 0xA198,
        XLineMask = 0x24,
        // Bits 11 and 12 mean nothing.
        KnownMask = 0xE7FF,
    };
    static constexpr int StoredSize = 84;
    using Bytes = std::array<std::uint8_t, StoredSize>;

    float xZoomMin = 0.0f;  // visible part of each trace, fractions 0..1 of its samples
    float xZoomMax = 1.0f;
    float yZoomMin = 0.0f;  // visible part of the Y range, fractions of it
    float yZoomMax = 1.0f;
    float yMin = 0.0f;  // values at the bottom and top of the Y range
    float yMax = 20.0f;
    std::int32_t timeConstant = 0;  // averaging, thousandths of a ping, 0..100000
    float marker1 = 0.0f;
    float marker2 = 0.0f;
    std::uint32_t flags = AutoScaleFlag | Cursor | XMinMax;  // 38
    std::int32_t changeCount = 0;  // raised by the window's and the options dialog's own changes

    Bytes ToBytes() const;
    // Takes a stored record. A record of the wrong length is refused (false,
    // nothing changed); fields a window cannot draw with fall back to their
    // defaults: zoom limits that are equal, reversed, not numbers or (for X)
    // outside 0..1, a Y range that is not a rising pair of numbers, a time
    // constant outside 0..100000, markers that are not numbers, and the
    // option bits that mean nothing.
    bool FromBytes(const std::uint8_t* bytes, int length);

    // The record under a key of a settings section, as its owners keep it;
    // a missing or unusable record leaves the settings as they are.
    bool Load(nerivade::SettingsSection& section, const char* key);
    bool Save(nerivade::SettingsSection& section, const char* key) const;
};

} // namespace vantu
