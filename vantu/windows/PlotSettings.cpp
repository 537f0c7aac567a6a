/*
 * Converts a graph's settings to and from a fixed-size byte record and keeps that record in a
 * settings section. Values are written byte by byte, lowest first, so the format does not depend
 * on the machine. Reading checks the values and puts defaults in place of unusable ones, so one
 * bad field does not cost the rest.
 */
#include "vantu/windows/PlotSettings.h"

#include <cmath>
#include <cstring>

namespace vantu {

namespace {

constexpr int kTimeConstantMax = 100000;

void Put32(std::uint8_t* at, std::uint32_t v)
{
    // 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(at[i]) << (8 * i);
    return v;
}

void PutFloat(std::uint8_t* at, float f)
{
    std::uint32_t v;
    // Copying the bits is the defined way to see a float as an integer; a pointer cast would break
    // the aliasing rules.
    std::memcpy(&v, &f, 4);
    Put32(at, v);
}

float GetFloat(const std::uint8_t* at)
{
    const std::uint32_t v = Get32(at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Offsets of the stored record.
enum : int {
    // Each field takes four bytes. The 40 bytes from 36 up to the flags at 76 are reserved:
    // ToBytes leaves them zero and FromBytes ignores them. Moving an offset makes saved records
    // unreadable.
    kXZoomMin = 0, kXZoomMax = 4, kYZoomMin = 8, kYZoomMax = 12, kYMin = 16, kYMax = 20, kTimeConstant = 24,
    kMarker1 = 28, kMarker2 = 32, kReserved = 36, kFlags = 76, kChangeCount = 80,
};
static_assert(kChangeCount + 4 == PlotSettings::StoredSize);

// Equal limits fail too, so an accepted pair always spans a range above zero.
bool RisingPair(float low, float high) { return std::isfinite(low) && std::isfinite(high) && low < high; }

} // namespace

PlotSettings::Bytes PlotSettings::ToBytes() const
{
    Bytes b{};
    PutFloat(&b[kXZoomMin], xZoomMin);
    PutFloat(&b[kXZoomMax], xZoomMax);
    PutFloat(&b[kYZoomMin], yZoomMin);
    PutFloat(&b[kYZoomMax], yZoomMax);
    PutFloat(&b[kYMin], yMin);
    PutFloat(&b[kYMax], yMax);
    Put32(&b[kTimeConstant], static_cast<std::uint32_t>(timeConstant));
    PutFloat(&b[kMarker1], marker1);
    PutFloat(&b[kMarker2], marker2);
    Put32(&b[kFlags], flags);
    Put32(&b[kChangeCount], static_cast<std::uint32_t>(changeCount));
    return b;
}

bool PlotSettings::FromBytes(const std::uint8_t* bytes, int length)
{
    // A null pointer or any other length is refused before anything changes, and the object keeps
    // its values.
    if (bytes == nullptr || length != StoredSize) return false;
    const PlotSettings defaults;
    // Fields are gathered in a local copy and assigned together at the end.
    PlotSettings s;
    s.xZoomMin = GetFloat(bytes + kXZoomMin);
    s.xZoomMax = GetFloat(bytes + kXZoomMax);
    // A bad pair is replaced as a whole, because one stored limit beside one default might not
    // rise. Here 0.2 to 1.5 is dropped, as the zoom must lie within 0 to 1.
    if (!RisingPair(s.xZoomMin, s.xZoomMax) || s.xZoomMin < 0.0f || s.xZoomMax > 1.0f) {
        s.xZoomMin = defaults.xZoomMin;
        s.xZoomMax = defaults.xZoomMax;
    }
    s.yZoomMin = GetFloat(bytes + kYZoomMin);
    s.yZoomMax = GetFloat(bytes + kYZoomMax);
    // The vertical zoom has to rise but has no fixed bounds.
    if (!RisingPair(s.yZoomMin, s.yZoomMax)) {
        s.yZoomMin = defaults.yZoomMin;
        s.yZoomMax = defaults.yZoomMax;
    }
    s.yMin = GetFloat(bytes + kYMin);
    s.yMax = GetFloat(bytes + kYMax);
    if (!RisingPair(s.yMin, s.yMax)) {
        s.yMin = defaults.yMin;
        s.yMax = defaults.yMax;
    }
    s.timeConstant = static_cast<std::int32_t>(Get32(bytes + kTimeConstant));
    if (s.timeConstant < 0 || s.timeConstant > kTimeConstantMax) s.timeConstant = defaults.timeConstant;
    s.marker1 = GetFloat(bytes + kMarker1);
    if (!std::isfinite(s.marker1)) s.marker1 = defaults.marker1;
    s.marker2 = GetFloat(bytes + kMarker2);
    if (!std::isfinite(s.marker2)) s.marker2 = defaults.marker2;
    // Bits outside KnownMask are dropped, so they do not return at the next save.
    s.flags = Get32(bytes + kFlags) & KnownMask;
    s.changeCount = static_cast<std::int32_t>(Get32(bytes + kChangeCount));
    *this = s;
    return true;
}

bool PlotSettings::Load(nerivade::SettingsSection& section, const char* key)
{
    int count = 0;
    const std::uint8_t* bytes = nerivade::SettingsReadBytes(section, key, nullptr, 0, count);
    // The count starts at 0, and FromBytes turns down null or a wrong length, so a failed load
    // leaves the current settings in place.
    return FromBytes(bytes, count);
}

bool PlotSettings::Save(nerivade::SettingsSection& section, const char* key) const
{
    const Bytes b = ToBytes();
    return nerivade::SettingsWriteBytes(section, key, b.data(), StoredSize);
}

} // namespace vantu
