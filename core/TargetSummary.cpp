/*
 * Moves the summary of a saved target between its struct and a 680-byte little-endian record, and
 * reads and sets its two text fields as strings. Reserved fields pass through in both directions,
 * so rewriting a record that was read keeps their values.
 */
#include "core/TargetSummary.h"

#include "core/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace nerivade {

namespace {

template <std::size_t N>
std::string TextOf(const std::array<char, N>& field)
{
    // With no zero in the field the search gives its end, so the string holds all N characters.
    const auto end = std::find(field.begin(), field.end(), '\0');
    return std::string(field.begin(), end);
}

template <std::size_t N>
void SetText(std::array<char, N>& field, const std::string& text)
{
    // Filling first wipes the tail of a longer earlier text; with N - 1 as the limit, a
    // 200-character remark keeps 127 and its zero.
    field.fill('\0');
    std::memcpy(field.data(), text.data(), std::min(text.size(), N - 1));
}

} // namespace

bool TargetSummary::Read(std::span<const std::uint8_t> b)
{
    if (b.size() < Size)
        return false;
    sequenceNumber = LeReadI32(b, 0);
    targetNumber = LeReadI32(b, 4);
    revision = LeReadI32(b, 8);
    reserved12 = LeRead32(b, 12);
    x = LeReadDouble(b, 16);
    y = LeReadDouble(b, 24);
    units = LeReadI16(b, 32);
    reserved34 = LeRead8(b, 34);
    tag = LeRead8(b, 35);
    reserved36 = LeRead32(b, 36);
    std::memcpy(remarks.data(), b.data() + RemarksOffset, RemarksSize);
    std::memcpy(filePath.data(), b.data() + FilePathOffset, FilePathSize);
    remarks.back() = '\0';
    filePath.back() = '\0';
    return true;
}

bool TargetSummary::Write(std::span<std::uint8_t> b) const
{
    if (b.size() < Size)
        return false;
    LeWriteI32(b, 0, sequenceNumber);
    LeWriteI32(b, 4, targetNumber);
    LeWriteI32(b, 8, revision);
    LeWrite32(b, 12, reserved12);
    LeWriteDouble(b, 16, x);
    LeWriteDouble(b, 24, y);
    LeWriteI16(b, 32, units);
    LeWrite8(b, 34, reserved34);
    LeWrite8(b, 35, tag);
    LeWrite32(b, 36, reserved36);
    std::memcpy(b.data() + RemarksOffset, remarks.data(), RemarksSize);
    std::memcpy(b.data() + FilePathOffset, filePath.data(), FilePathSize);
    // The arrays are public and may lack a final zero, so it is forced here in the output, as Read
    // does in the struct.
    b[RemarksOffset + RemarksSize - 1] = 0;
    b[FilePathOffset + FilePathSize - 1] = 0;
    return true;
}

std::string TargetSummary::Remarks() const { return TextOf(remarks); }
std::string TargetSummary::FilePath() const { return TextOf(filePath); }
void TargetSummary::SetRemarks(const std::string& text) { SetText(remarks, text); }
void TargetSummary::SetFilePath(const std::string& text) { SetText(filePath, text); }

} // namespace nerivade
