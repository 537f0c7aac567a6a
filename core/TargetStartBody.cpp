/*
 * Moves the two target snippet bodies between structs and little-endian bytes at fixed offsets.
 * Both bodies check the length before reading the first field, while their Write methods take
 * spans of exact extent and so report no failure. The navigation struct checks nothing itself and
 * relies on its caller for the room.
 */
#include "core/TargetStartBody.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace nerivade {

void TargetNavigationOffsets::Read(std::span<const std::uint8_t> b, std::size_t at)
{
    // Entry i sits at byte at + 4 * i, so HeadingOffset, entry 5, is at byte 88 of a start body.
    // Write must keep the same order.
    float* fields[10] = {&XOffset, &YOffset, &LatOffset, &LonOffset, &DepthOffset,
                         &HeadingOffset, &PitchOffset, &RollOffset, &AftOffset, &StarboardOffset};
    for (std::size_t i = 0; i < 10; ++i)
        *fields[i] = LeReadFloat(b, at + 4 * i);
}

void TargetNavigationOffsets::Write(std::span<std::uint8_t> b, std::size_t at) const
{
    const float fields[10] = {XOffset, YOffset, LatOffset, LonOffset, DepthOffset,
                              HeadingOffset, PitchOffset, RollOffset, AftOffset, StarboardOffset};
    for (std::size_t i = 0; i < 10; ++i)
        LeWriteFloat(b, at + 4 * i, fields[i]);
}

bool TargetStartBody::Read(std::span<const std::uint8_t> b)
{
    if (b.size() < Size)
        return false;
    lineCount = LeReadI32(b, 0);
    pingNumber = LeReadI32(b, 4);
    sample = LeReadI32(b, 8);
    zoomCode = LeReadI32(b, 12);
    soundSpeed = LeReadI32(b, 16);
    metresPerPixel = LeReadDouble(b, 24);
    systemType = LeReadI32(b, 32);
    byte36 = LeRead8(b, 36);
    navigation.Read(b, NavigationOffset);
    std::memcpy(palette.data(), b.data() + PaletteOffset, PaletteSize);
    const char* name = reinterpret_cast<const char*>(b.data() + FileNameOffset);
    // The search ends before the field's last byte: a name with no zero yields 511 characters.
    fileName.assign(name, std::find(name, name + FileNameSize - 1, '\0'));
    return true;
}

void TargetStartBody::Write(std::span<std::uint8_t, Size> out) const
{
    // Clearing first supplies the zeros of the gaps and behind the file name.
    std::memset(out.data(), 0, out.size());
    LeWriteI32(out, 0, lineCount);
    LeWriteI32(out, 4, pingNumber);
    LeWriteI32(out, 8, sample);
    LeWriteI32(out, 12, zoomCode);
    LeWriteI32(out, 16, soundSpeed);
    LeWriteDouble(out, 24, metresPerPixel);
    LeWriteI32(out, 32, systemType);
    LeWrite8(out, 36, byte36);
    navigation.Write(out, NavigationOffset);
    std::memcpy(out.data() + PaletteOffset, palette.data(), PaletteSize);
    // A 600-character name is cut to 511, so the cleared last byte still terminates it.
    const std::size_t n = std::min<std::size_t>(fileName.size(), FileNameSize - 1);
    std::memcpy(out.data() + FileNameOffset, fileName.data(), n);
}

bool TargetEndBody::Read(std::span<const std::uint8_t> b)
{
    if (b.size() < Size)
        return false;
    lineCount = LeReadI32(b, 0);
    return true;
}

void TargetEndBody::Write(std::span<std::uint8_t, Size> out) const
{
    LeWriteI32(out, 0, lineCount);
}

} // namespace nerivade
