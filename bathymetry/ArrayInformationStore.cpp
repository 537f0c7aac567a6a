/*
 * Keeps one 1009 message and up to two 1011 messages of a single sonar subsystem as raw byte
 * blocks, filled by two routes. Messages from the sonar pass through Accept, which checks the
 * header and stores a block that differs from the kept one. Files pass through
 * ReadArrayInformationFile and ReadCalibrationFile, which check the text values and build the same
 * kind of message from them. The array information has to be in place first, because the
 * calibration file's name and its identity check are taken from it. Moving to another subsystem
 * drops what was stored.
 */
#include "bathymetry/ArrayInformationStore.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "core/LittleEndian.h"
#include "core/MessageTypes.h"
#include "core/SonarMessageHeader.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"

namespace nerivade {

namespace {

constexpr std::size_t kIdentifierMax = 14;
constexpr std::size_t kPathMax = 200;
constexpr int kLastTableSection = 99;
constexpr std::size_t kSectionCharacters = 99999;
constexpr float kTableFullScale = 32000.0f;

// Indexed by the numeric value of ArrayFileResult, so the order must follow the enum; a name
// inserted in the middle would shift the later ones.
constexpr const char* kResultNames[] = {
    "NONE", "NOFILE", "SN_OR_PN_BAD", "INVALD_NUMBER_OF_ELEMENTS", "INVALID_SPACING", "INVALID_FREQUENCY",
    "INVALID_INSTALL_ANGLE", "INVALID_MOUNT_DIRECTION", "NOARRAYINFO", "SN_OR_PN_MISMATCH",
    "INVALID_NUMBER_OF_CAL_TABLES", "INVALID_NUMBER_OF_ENTRIES", "INVALID_TABLE_ENTRY", "ENTRIES_NOT_MONOTONIC",
    "NUMBER_OF_TABLES_MISMATCH", "INVALID_PARAMETER", "ANGLEINDICES_MISMATCHTABLE0", "INVALID_HORIZONTAL_OFFSET"};

// The target field must already be zeroed, as nothing but the copied characters is written. The 14
// character limit leaves at least two zero bytes in a 16 byte field.
void WriteText16(std::span<std::uint8_t> b, std::size_t at, const std::string& text)
{
    const std::size_t n = std::min(text.size(), kIdentifierMax);
    std::memcpy(b.data() + at, text.data(), n);  // the rest stays zero: NUL-terminated
}

// Stops after 16 bytes even without a zero, so a full field cannot run on into its neighbour, then
// cuts to the length WriteText16 can write.
std::string ReadText16(std::span<const std::uint8_t> b, std::size_t at)
{
    std::string text;
    for (std::size_t i = 0; i < 16 && b[at + i] != 0; ++i) {
        text.push_back(static_cast<char>(b[at + i]));
    }
    return text.substr(0, kIdentifierMax);
}

// The payload size goes into the header as well as setting the block's length; Accept demands that
// the two agree.
std::vector<std::uint8_t> MakeMessage(std::uint16_t type, int subsystem, int channel,
                                      std::span<const std::uint8_t> payload)
{
    SonarMessageHeader h = SonarMessageHeader::Make(type, CommandTypeReply, static_cast<std::uint8_t>(subsystem),
                                                    static_cast<std::uint8_t>(channel),
                                                    static_cast<std::uint32_t>(payload.size()));
    h.sequence = 0;
    std::vector<std::uint8_t> message(SonarMessageHeader::Size + payload.size());
    h.Write(message);
    std::copy(payload.begin(), payload.end(), message.begin() + SonarMessageHeader::Size);
    return message;
}

bool Readable(const std::string& path)
{
    std::ifstream in(platform::profile::NativePath(path));
    return in.good();
}

// Keys of one section of a named file, written back when missing and asked to.
class KeyReader {
public:
    KeyReader(std::string section, std::string file, bool create)
        : section_(std::move(section)), file_(std::move(file)), create_(create) {}

    // An existing value is returned as it stands, even when empty. With create_ set, a missing key
    // is written back one at a time, so the keys already in the file keep their values.
    std::string Text(const char* key, const char* fallback)
    {
        // Passed as the default so that a missing key can be told from one that is present but
        // empty.
        static const std::string kMissing = "\x01missing\x01";
        std::string value = platform::profile::GetPrivateProfileString(section_, key, kMissing, file_);
        if (value == kMissing) {
            if (create_) {
                platform::profile::WritePrivateProfileString(section_, key, fallback, file_);
            }
            return fallback;
        }
        return value;
    }
    // "%i" also takes hexadecimal and octal, so "0x10" gives 16 and "010" gives 8. Text that does
    // not start with a number gives the fallback.
    int Int(const char* key, int fallback)
    {
        const std::string text = Text(key, std::to_string(fallback).c_str());
        int v = fallback;
        return std::sscanf(text.c_str(), "%i", &v) == 1 ? v : fallback;
    }
    // The fallback makes the trip through text, so a default of 30 is written to the file as
    // "30.000000".
    float Float(const char* key, float fallback)
    {
        char formatted[64];
        std::snprintf(formatted, sizeof formatted, "%f", static_cast<double>(fallback));
        const std::string text = Text(key, formatted);
        float v = fallback;
        return std::sscanf(text.c_str(), "%f", &v) == 1 ? v : fallback;
    }

private:
    std::string section_, file_;
    bool create_;
};

std::string Upper(std::string_view text)
{
    std::string u(text);
    for (char& c : u) {
        // toupper is undefined for negative values, which a plain char above 127 can have, hence
        // the cast first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return u;
}

} // namespace

const char* ArrayFileResultName(int code)
{
    if (code < 0 || code >= static_cast<int>(std::size(kResultNames))) {
        return "OTHER_ERROR";
    }
    return kResultNames[code];
}

std::array<std::uint8_t, ArrayInformationPayload1009::Size> ArrayInformationPayload1009::Write() const
{
    // Zeroed first because the loop leaves gaps: bytes 98 to 99 and 108 to 127 are not written.
    std::array<std::uint8_t, Size> p{};
    // Fields are stored in pairs, side 0 before side 1: the part numbers sit at 16 and 32, the
    // serial numbers at 48 and 64. Read must use the same offsets.
    for (int s = 0; s < 2; ++s) {
        LeWriteI32(p, 0 + 4 * s, ArrayElements[s]);
        LeWriteFloat(p, 8 + 4 * s, ElementSpacing[s]);
        WriteText16(p, 16 + 16 * s, PartNumber[s]);
        WriteText16(p, 48 + 16 * s, SerialNumber[s]);
        LeWriteFloat(p, 80 + 4 * s, Frequency[s]);
        LeWriteFloat(p, 88 + 4 * s, InstallationAngle[s]);
        p[96 + s] = MountingDirection[s];
        LeWriteFloat(p, 100 + 4 * s, InstallationHorizontalOffset[s]);
    }
    return p;
}

bool ArrayInformationPayload1009::Read(std::span<const std::uint8_t> p)
{
    // A short payload leaves the fields as they were; bytes past the first 128 are ignored.
    if (p.size() < Size) {
        return false;
    }
    for (int s = 0; s < 2; ++s) {
        ArrayElements[s] = LeReadI32(p, 0 + 4 * s);
        ElementSpacing[s] = LeReadFloat(p, 8 + 4 * s);
        PartNumber[s] = ReadText16(p, 16 + 16 * s);
        SerialNumber[s] = ReadText16(p, 48 + 16 * s);
        Frequency[s] = LeReadFloat(p, 80 + 4 * s);
        InstallationAngle[s] = LeReadFloat(p, 88 + 4 * s);
        MountingDirection[s] = p[96 + s];
        InstallationHorizontalOffset[s] = LeReadFloat(p, 100 + 4 * s);
    }
    return true;
}

ArrayInformationStore::ArrayInformationStore(int subsystem)
{
    // subsystem_ already holds NoSubsystem here, and SetSubsystem ignores 255, so a default-built
    // store stays without a subsystem.
    SetSubsystem(subsystem);
}

void ArrayInformationStore::SetSubsystem(int subsystem)
{
    // Out of range numbers are ignored silently, and setting the current number again keeps the
    // stored messages. A real change has to clear them, since they describe the former subsystem's
    // arrays.
    if (subsystem <= 254 && subsystem >= 0 && subsystem != subsystem_) {
        subsystem_ = subsystem;
        Reset();
    }
}

void ArrayInformationStore::Reset()
{
    information_.clear();
    information_.shrink_to_fit();
    for (auto& c : calibration_) {
        c.clear();
        c.shrink_to_fit();
    }
    // Counted up rather than set back to zero, so that a caller comparing counts sees the reset as
    // a change.
    ++changeCount_;
    readFlag_ = 0;
}

std::vector<std::uint8_t> ArrayInformationStore::GetCalibration(int side) const
{
    if (side < 0 || side > 1) {
        return {};
    }
    return calibration_[side];
}

bool ArrayInformationStore::MessagesDiffer(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    // The size test must come first: std::equal reads as many bytes from b as a holds.
    return a.size() != b.size() || !std::equal(a.begin(), a.end(), b.begin());
}

// Works on the complete message: the header picks the slot, and the header's bytes are stored and
// compared along with the payload.
bool ArrayInformationStore::Accept(std::span<const std::uint8_t> message)
{
    SonarMessageHeader h;
    if (!h.Read(message) || h.marker != SonarMessageHeader::Marker || h.subsystem != subsystem_) {
        return false;
    }
    const std::size_t payload = message.size() - SonarMessageHeader::Size;
    if (h.payloadBytes != payload) {
        return false;  // the block must be exactly the message it announces
    }
    std::vector<std::uint8_t>* slot = nullptr;
    // The 1009 payload must match its size exactly, while a 1011 payload varies with its tables
    // and is checked for its fixed head alone. The channel is the side, so it must be 0 or 1
    // before it indexes calibration_.
    if (h.messageType == MessageTypeArrayInformation && payload == ArrayInformationPayload1009::Size) {
        slot = &information_;
    } else if (h.messageType == MessageTypeArrayCalibration && h.channel <= 1 && payload >= kCalibrationHeadBytes) {
        slot = &calibration_[h.channel];
    } else {
        return false;
    }
    // A repeat of the stored message leaves changeCount_ alone, so readers are not told of a
    // change that did not happen.
    if (!MessagesDiffer(*slot, message)) {
        return false;
    }
    slot->assign(message.begin(), message.end());
    ++changeCount_;
    return true;
}

// Drops one trailing separator before adding its own, so "data/" and "data" both give "data/name".
// An empty folder means the current directory.
std::string ArrayInformationStore::JoinArrayPath(std::string_view folder, std::string_view fileName)
{
    std::string path(folder);
    if (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        path.pop_back();
    }
    if (path.empty()) {
        path = ".";
    }
    path += "/";
    path += fileName;
    if (path.size() > kPathMax) {
        path.resize(kPathMax);
    }
    return path;
}

bool ArrayInformationStore::IsValidArrayIdentifier(std::string_view text)
{
    // "0" is the default the file readers use for a missing identifier, so it counts as not filled
    // in.
    if (text.empty() || text.size() > kIdentifierMax || text == "0") {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

int ArrayInformationStore::ParseMountingDirection(std::string_view text)
{
    // Compares the start of the text without regard to case: "Fore" and "1" give 1, "aft" gives 0,
    // and "Forward" gives 2 because it does not begin with "FORE".
    const std::string u = Upper(text);
    if (u.starts_with("FORE") || u.starts_with("1")) {
        return 1;
    }
    if (u.starts_with("AFT") || u.starts_with("0")) {
        return 0;
    }
    return 2;
}

std::int32_t ArrayInformationStore::RoundToNearest(float x)
{
    // Adding slightly less than a half before the cast cuts the fraction sends exact halves toward
    // zero: 2.5 becomes 2, 2.6 becomes 3 and -2.6 becomes -3.
    const double v = x >= 0 ? static_cast<double>(x) + 0.4999999 : static_cast<double>(x) - 0.4999999;
    // Casting a value that does not fit is undefined, so large values are held at the integer
    // limits. The negated test also catches NaN, which ends as 0.
    if (!(std::fabs(v) < 2147483647.0)) {
        return v > 0 ? 2147483647 : (v < 0 ? -2147483647 - 1 : 0);
    }
    return static_cast<std::int32_t>(v);
}

// Reads every key before checking any, so that with createMissing a new file receives the full set
// of keys even though its content is then refused. The default "0" serial number makes such a file
// end with SN_OR_PN_BAD until it is filled in.
ArrayFileResult ArrayInformationStore::ReadArrayInformationFile(std::string_view folder, bool createMissing)
{
    // Set before the file is looked for, so ReadFlag tells of an attempt, not of a success.
    readFlag_ = 1;
    const std::string file = JoinArrayPath(folder, "SonarArrayInfo.ini");
    if (!Readable(file) && !createMissing) {
        return ArrayFileResult::NOFILE;
    }
    KeyReader keys("ArrayInformation" + std::to_string(subsystem_), file, createMissing);
    ArrayInformationPayload1009 a;
    std::array<std::string, 2> direction;
    for (int s = 0; s < 2; ++s) {
        a.SerialNumber[s] = keys.Text(s == 0 ? "SerialNumber0" : "SerialNumber1", "0").substr(0, kIdentifierMax);
    }
    for (int s = 0; s < 2; ++s) {
        a.PartNumber[s] = keys.Text(s == 0 ? "PartNumber0" : "PartNumber1", "0").substr(0, kIdentifierMax);
    }
    const char* const names[][7] = {
        {"ArrayElements0", "ElementSpacing0", "Frequency0", "InstallationAngle0", "InstallationHorizontalOffset0",
         "MountingDirection0"},
        {"ArrayElements1", "ElementSpacing1", "Frequency1", "InstallationAngle1", "InstallationHorizontalOffset1",
         "MountingDirection1"}};
    for (int s = 0; s < 2; ++s) a.ArrayElements[s] = keys.Int(names[s][0], 0);
    for (int s = 0; s < 2; ++s) a.ElementSpacing[s] = keys.Float(names[s][1], 0.0f);
    for (int s = 0; s < 2; ++s) a.Frequency[s] = keys.Float(names[s][2], 0.0f);
    for (int s = 0; s < 2; ++s) a.InstallationAngle[s] = keys.Float(names[s][3], 30.0f);
    for (int s = 0; s < 2; ++s) a.InstallationHorizontalOffset[s] = keys.Float(names[s][4], 0.0f);
    std::array<int, 2> mount{};
    for (int s = 0; s < 2; ++s) mount[s] = ParseMountingDirection(keys.Text(names[s][5], "0"));

    for (int s = 0; s < 2; ++s) {
        if (!IsValidArrayIdentifier(a.SerialNumber[s])) return ArrayFileResult::SN_OR_PN_BAD;
    }
    for (int s = 0; s < 2; ++s) {
        if (!IsValidArrayIdentifier(a.PartNumber[s])) return ArrayFileResult::SN_OR_PN_BAD;
    }
    // The checks run side by side, so the first fault of side 0 hides those of side 1. Range tests
    // are written negated because a NaN fails each comparison and is thereby refused.
    for (int s = 0; s < 2; ++s) {
        if (a.ArrayElements[s] < 2 || a.ArrayElements[s] > 12) return ArrayFileResult::INVALD_NUMBER_OF_ELEMENTS;
        if (!(a.ElementSpacing[s] > 0.0f && a.ElementSpacing[s] <= 1.0f)) return ArrayFileResult::INVALID_SPACING;
        if (!(a.Frequency[s] > 0.0f) || !std::isfinite(a.Frequency[s])) return ArrayFileResult::INVALID_FREQUENCY;
        if (!(a.InstallationAngle[s] >= -180.0f && a.InstallationAngle[s] <= 180.0f))
            return ArrayFileResult::INVALID_INSTALL_ANGLE;
        if (mount[s] > 1) return ArrayFileResult::INVALID_MOUNT_DIRECTION;
        if (!(a.InstallationHorizontalOffset[s] >= 0.0f && a.InstallationHorizontalOffset[s] <= 10.0f))
            return ArrayFileResult::INVALID_HORIZONTAL_OFFSET;
        a.MountingDirection[s] = static_cast<std::uint8_t>(mount[s]);
    }
    const auto payload = a.Write();
    // Reached after all checks have passed; a refused file leaves the former message in place.
    information_ = MakeMessage(MessageTypeArrayInformation, subsystem_, 0, payload);
    return ArrayFileResult::NONE;
}

// Gives an empty string when the side is not 0 or 1 or no array information is stored.
std::string ArrayInformationStore::CalibrationFileName(int side) const
{
    ArrayInformationPayload1009 a;
    if (side < 0 || side > 1 || information_.size() < SonarMessageHeader::Size + ArrayInformationPayload1009::Size ||
        !a.Read(std::span<const std::uint8_t>(information_).subspan(SonarMessageHeader::Size))) {
        return {};
    }
    const float f = a.Frequency[side];
    // The name carries whole units of frequency, rounded down: 230.7 gives "230". The bound keeps
    // the cast within a 32 bit long.
    const long frequency = std::isfinite(f) && std::fabs(f) < 1e9f ? static_cast<long>(std::floor(f)) : 0;
    char name[160];
    std::snprintf(name, sizeof name, "ArrayCalibration_%s_%s_%ld.cal", a.PartNumber[side].c_str(),
                  a.SerialNumber[side].c_str(), frequency);
    return name;
}

ArrayFileResult ArrayInformationStore::ReadCalibrationFile(int side, std::string_view folder)
{
    if (side > 1 || side < 0) {
        return ArrayFileResult::INVALID_PARAMETER;
    }
    ArrayInformationPayload1009 a;
    // The empty test has to come before subspan, which must not start past the end of the block.
    if (information_.empty() || !a.Read(std::span<const std::uint8_t>(information_).subspan(SonarMessageHeader::Size))) {
        return ArrayFileResult::NOARRAYINFO;
    }
    const std::string file = JoinArrayPath(folder, CalibrationFileName(side));
    if (!Readable(file)) {
        return ArrayFileResult::NOFILE;
    }
    KeyReader main("Main", file, false);
    const std::string part = main.Text("PartNumber", "0").substr(0, kIdentifierMax);
    const std::string serial = main.Text("SerialNumber", "0").substr(0, kIdentifierMax);
    float frequency = main.Float("Frequency", 0.0f);
    // A frequency or spacing that is missing, zero or negative is taken from the array information
    // instead.
    if (!(frequency > 0.0f)) frequency = a.Frequency[side];
    float spacing = main.Float("ElementSpacing", 0.0f);
    if (!(spacing > 0.0f)) spacing = a.ElementSpacing[side];
    const int tables = main.Int("NumberOfCalibrationTables", 0);
    // Both sides of the comparison have been cut to 14 characters, and letter case counts.
    if (part != a.PartNumber[side] || serial != a.SerialNumber[side]) {
        return ArrayFileResult::SN_OR_PN_MISMATCH;
    }
    if (tables < 1 || tables > kMaxCalibrationTables) {
        return ArrayFileResult::INVALID_NUMBER_OF_CAL_TABLES;
    }

    int entries = 0;
    std::vector<float> angles;
    std::vector<std::vector<float>> values;
    std::array<std::int16_t, kMaxCalibrationTables> sectionNumbers{};
    // Table sections may have gaps in their numbering. With two tables wanted, sections 0 and 2
    // are found and 1 is skipped; the search ends once enough tables are read, or after section
    // 99.
    for (int k = 0; k <= kLastTableSection && static_cast<int>(values.size()) < tables; ++k) {
        const std::vector<std::string> lines = platform::profile::GetPrivateProfileSectionLines(
            "CalibrationTable" + std::to_string(k), file, kSectionCharacters);
        if (lines.empty()) {
            continue;
        }
        const bool first = values.empty();
        int e = 0;
        // The first table found sets the entry count that later ones must repeat, since the
        // message has room for one count and one list of angles.
        if (std::sscanf(lines[0].c_str(), "%i", &e) != 1 || e < 2 || e > kMaxCalibrationEntries ||
            (!first && e != entries)) {
            return ArrayFileResult::INVALID_NUMBER_OF_ENTRIES;
        }
        if (first) {
            entries = e;
            angles.assign(static_cast<std::size_t>(e), 0.0f);
        }
        std::vector<float> table(static_cast<std::size_t>(e), 0.0f);  // missing entries stay zero
        int i = 0;
        for (std::size_t l = 1; l < lines.size() && i < e; ++l) {
            float angle = 0, value = 0;
            if (std::sscanf(lines[l].c_str(), "%f %f", &angle, &value) != 2) {
                continue;  // a line that is not an entry
            }
            if (first) {
                // Angles must strictly rise, so a repeated angle is refused too.
                if (i > 0 && !(angle > angles[static_cast<std::size_t>(i) - 1])) {
                    return ArrayFileResult::ENTRIES_NOT_MONOTONIC;
                }
                angles[static_cast<std::size_t>(i)] = angle;
            } else if (angle != angles[static_cast<std::size_t>(i)]) {
                return ArrayFileResult::ANGLEINDICES_MISMATCHTABLE0;
            }
            // The angle bound also matters for the output: 180 degrees becomes 18000 hundredths,
            // which fits 16 bits.
            if (!(value >= -8.0f && value <= 8.0f) || !(angle >= -180.0f && angle <= 180.0f)) {
                return ArrayFileResult::INVALID_TABLE_ENTRY;
            }
            table[static_cast<std::size_t>(i)] = value;
            ++i;
        }
        // Must precede the push_back, because values.size() is still the index of this table here.
        sectionNumbers[values.size()] = static_cast<std::int16_t>(k);
        values.push_back(std::move(table));
    }
    if (static_cast<int>(values.size()) < tables) {
        return ArrayFileResult::NUMBER_OF_TABLES_MISMATCH;
    }

    const std::size_t n = values.size();
    const std::size_t e = static_cast<std::size_t>(entries);
    // After the head come the shared angles and then the tables, with two bytes per number. Two
    // tables of 100 entries take 136 + 3 * 100 * 2 = 736 bytes.
    std::vector<std::uint8_t> payload(kCalibrationHeadBytes + (n + 1) * e * 2, 0);
    WriteText16(payload, 0, part);
    WriteText16(payload, 16, serial);
    LeWriteFloat(payload, 32, frequency);
    LeWriteFloat(payload, 36, spacing);
    LeWriteI32(payload, 40, static_cast<std::int32_t>(n));
    LeWriteI32(payload, 44, entries);
    for (std::size_t i = 0; i < e; ++i) {
        LeWriteI16(payload, kCalibrationHeadBytes + 2 * i,
                   static_cast<std::int16_t>(RoundToNearest(angles[i] * 100.0f)));
    }
    for (std::size_t t = 0; t < n; ++t) {
        float largest = 0.0f;
        for (float v : values[t]) largest = std::max(largest, std::fabs(v));
        // Each table gets its own scale so that its largest value uses the 16 bit range. With a
        // largest value of 8 the step is 8 / 32000 = 0.00025 and -4 is stored as -16000. The floor
        // of 1 keeps an all-zero table from dividing by zero.
        const float full = std::max(1.0f, largest);
        LeWriteI16(payload, 48 + 2 * t, sectionNumbers[t]);
        LeWriteFloat(payload, 72 + 4 * t, full / kTableFullScale);
        for (std::size_t i = 0; i < e; ++i) {
            LeWriteI16(payload, kCalibrationHeadBytes + 2 * e + 2 * (t * e + i),
                       static_cast<std::int16_t>(RoundToNearest(values[t][i] * kTableFullScale / full)));
        }
    }
    // The side becomes the channel, the same rule by which Accept chooses the slot.
    calibration_[static_cast<std::size_t>(side)] = MakeMessage(MessageTypeArrayCalibration, subsystem_, side, payload);
    return ArrayFileResult::NONE;
}

} // namespace nerivade
