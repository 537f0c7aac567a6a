/*
 * Turns typed numbers, spin clicks and playback buttons into the next value to store, pulling
 * out-of-range input back to a permitted one. The record name functions work in sequence:
 * FilterRecordName edits the caller's string, IllegalCharacterMessage words its result, and
 * RecordNameAcceptable refuses names the filter lets through. PaletteFileNames alone reads the
 * disk.
 */
#include "controlpages/PageRules.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/profile/CScan.h"
#include "platform/profile/WindowsPath.h"

namespace nerivade {

std::optional<long long> ReadWholeNumber(std::string_view text) { return platform::profile::ScanInt(text); }

int ClampWhole(long long value, int low, int high)
{
    // Clamping before the cast keeps a huge entry from wrapping: 5000000000 gives `high`. `low`
    // must not exceed `high`.
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

std::int32_t GainFromEffective(long long typed, float refGain)
{
    const float effective = static_cast<float>(ClampWhole(typed, -699, 699));
    const float gain = effective - refGain;
    // NaN would pass through the clamp below, so a reference gain that is not finite ends here.
    if (!std::isfinite(gain))
        return 0;
    // The bounds fit 32 bits, so the cast is defined even for a huge reference gain; 100 less 30.5
    // gives 69.
    return static_cast<std::int32_t>(std::clamp(std::trunc(gain), -1.0e9f, 1.0e9f));
}

std::int32_t CompressionRule(long long value)
{
    if (value < 0)
        return 0;
    if (value > 30)
        return 30;
    return static_cast<std::int32_t>(value / 5 * 5);
}

std::int32_t GridIntervalStep(std::int32_t interval, int direction)
{
    // The step is applied before the rounding, so 60 goes up to 75 (85 rounded) but down to 25 (35
    // rounded).
    if (direction > 0)
        return std::min<std::int32_t>((interval + 25) / 25 * 25, 500);
    if (direction < 0)
        return std::max<std::int32_t>((interval - 25) / 25 * 25, 25);
    return interval;
}

bool BathymetricType(int t) { return t == 27 || t == 33 || (t >= 41 && t <= 46) || (t >= 50 && t <= 53); }

bool SegyType(int t) { return t == 17 || t == 19; }

std::int32_t StartSpeed(int t) { return BathymetricType(t) ? 100 : 20; }

std::int32_t SlowerSpeed(std::int32_t speed, int t)
{
    if (BathymetricType(t)) {
        if (speed > 1200)
            return 1200;
        return speed > 200 ? speed - 100 : 100;
    }
    if (speed > 400)
        return 400;
    return speed > 40 ? speed - 20 : 20;
}

std::int32_t FasterSpeed(std::int32_t stored, int t)
{
    if (BathymetricType(t)) {
        if (stored >= 1200)
            return 1200;
        return stored >= 100 ? stored + 100 : 100;
    }
    if (stored >= 400)
        return 400;
    // Below 20 the speed climbs by one, so 19 becomes 20 and only then 40.
    return stored >= 20 ? stored + 20 : stored + 1;
}

int PlaybackPercent(std::uint64_t position, std::uint64_t fileSize)
{
    if (fileSize == 0)
        return 0;
    // Multiplying in double avoids 64-bit overflow for large positions. The cast cuts, so 999 of
    // 1000 bytes shows 99.
    const double percent = static_cast<double>(position) * 100.0 / static_cast<double>(fileSize);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

namespace {
// The characters taken out of a record name, in the order they are looked for.
std::string IllegalCharacters()
{
    std::string s;
    // Backspace (8) and carriage return (13) are not in the set and stay in a name.
    for (int c = 1; c <= 31; ++c)
        if (c != 8 && c != 13)
            s.push_back(static_cast<char>(c));
    s += "\"*+,/;:<>=[]{}| ?";
    return s;
}
}  // namespace

FilteredName FilterRecordName(std::string& name)
{
    static const std::string illegal = IllegalCharacters();
    FilteredName f;
    // One pass per character kind: "a:b:c?" becomes "abc" with `removed` 3, while the colon is
    // listed once.
    for (char c : illegal) {
        const auto n = std::count(name.begin(), name.end(), c);
        if (n == 0)
            continue;
        name.erase(std::remove(name.begin(), name.end(), c), name.end());
        f.removed += static_cast<int>(n);
        char item[8];
        std::snprintf(item, sizeof item, " %c ", c);
        f.list += item;
    }
    return f;
}

std::string IllegalCharacterMessage(const FilteredName& f)
{
    if (f.removed == 1)
        return "Illegal Character in Filename: " + f.list;
    return "Illegal Characters in Filename: \n" + f.list;
}

bool RecordNameAcceptable(std::string_view name)
{
    // The filter leaves dots and backslashes alone, so this test is still needed after it. An
    // empty name passes.
    return name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

std::int32_t ZoomLadderStep(std::int32_t code, int direction)
{
    // Codes from 100 are percentages, smaller ones divisors. Zooming out runs 800 to 100, then 2,
    // 3 and on to 75; a code off the ladder, such as 150, lands on 75, or on 100 when zooming in.
    if (direction < 0) {
        if (code >= 200 && code <= 800 && code % 100 == 0)
            return code - 100;
        if (code == 100)
            return 2;
        if (code >= 2 && code <= 74)
            return code + 1;
        return 75;
    }
    if (direction > 0) {
        if (code >= 100 && code <= 700 && code % 100 == 0)
            return code + 100;
        if (code == 800)
            return 800;
        if (code == 2)
            return 100;
        if (code >= 3 && code <= 75)
            return code - 1;
        return 100;
    }
    return code;
}

std::optional<double> ZoomPercentOf(std::int32_t code)
{
    if (code > 99)
        return static_cast<double>(code);
    if (code >= 1)
        return 100.0 / code;
    return std::nullopt;
}

std::vector<std::string> PaletteFileNames(const std::string& folder, std::size_t limit)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(platform::profile::NativePath(folder), ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code lets one unreadable entry be skipped without ending the walk; an
        // error in `ec` ends it with the names found so far.
        std::error_code typeError;
        if (!it->is_regular_file(typeError))
            continue;
        const std::string name = it->path().filename().string();
        // The length test keeps the substr below from underflowing and drops a bare ".qsp".
        if (name.size() <= 4 || name.find_first_of("/\\") != std::string::npos)
            continue;
        std::string extension = name.substr(name.size() - 4);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".qsp")
            names.push_back(name);
    }
    // Directory order is unspecified, so sorting must precede the cut for the limit to keep the
    // same names each time.
    std::sort(names.begin(), names.end());
    if (names.size() > limit)
        names.resize(limit);
    return names;
}

}  // namespace nerivade
