/*
 * Holds the navigation block and the output file settings under one lock, moves them to and from
 * the stored settings, and appends track and digitize lines to text files. Both groups carry a
 * change count that rises with each load or set, so a holder of a copy can tell that it is stale.
 * A file index of -2 means that no output file is chosen yet; the next line to be written then
 * picks one. File names are chosen under the lock, but lines are formatted and appended after it
 * is released.
 */
#include "subbottom/NavigationSettings.h"

#include "core/SettingsSection.h"
#include "core/app/ApplicationModules.h"
#include "platform/profile/WindowsPath.h"
#include "recording/clock/ClockKeeping.h"
#include "subbottom/GeneralSettings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace subbottom {

using namespace nerivade;

namespace {

std::string Cut(std::string text)
{
    if (text.size() > NavigationFiles::NameMax)
        text.resize(NavigationFiles::NameMax);
    return text;
}

bool Exists(const std::string& windowsPath)
{
    // With the error code a failed check gives false instead of throwing, so such a name counts as
    // free.
    std::error_code ec;
    return std::filesystem::exists(platform::profile::NativePath(windowsPath), ec);
}

void Append(const std::string& windowsPath, const std::string& line)
{
    // Opened, written and closed for every line: a crash loses nothing.
    std::ofstream out(platform::profile::NativePath(windowsPath), std::ios::app);
    // A file that cannot be opened drops the line without a report to the caller.
    if (out)
        out << line;
}

// The position part: kind number, then Y and X in the coordinate units.
std::string Position(const SonarDataHeader& h, int first)
{
    char text[96];
    // The stored integers are scaled by unit: 123456 prints as 123.46 with CoordUnits 1, as
    // 12345.60 with 3 and as 12.3456 otherwise.
    if (h.CoordUnits == 1)
        std::snprintf(text, sizeof text, "%1d %10.2f %10.2f ", first, h.GroupCoordY * 0.001, h.GroupCoordX * 0.001);
    else if (h.CoordUnits == 3)
        std::snprintf(text, sizeof text, "%1d %10.2f %10.2f ", first, h.GroupCoordY * 0.1, h.GroupCoordX * 0.1);
    else
        std::snprintf(text, sizeof text, "%1d %10.4f %10.4f ", first, h.GroupCoordY * 0.0001, h.GroupCoordX * 0.0001);
    return text;
}

} // namespace

NavigationSettings& NavigationSettings::Instance()
{
    static NavigationSettings settings;
    return settings;
}

void NavigationSettings::LoadSettings()
{
    NavigationBlock b;
    for (int i = 0; i < 3; ++i) {
        SettingsSection s;
        SettingsOpenSection(s, "Nav" + std::to_string(i));
        auto& in = b.inputs[static_cast<std::size_t>(i)];
        in.Baud = SettingsReadInt(s, "Baud", 4800);
        in.Port = SettingsReadInt(s, "Port", 2);
        in.Enable = SettingsReadInt(s, "Enable", 0);
    }
    SettingsSection s;
    SettingsOpenSection(s, "Nav");
    // These two are set on each load and not read, and SaveSettings does not write them, so a
    // change to them lasts only until the next load.
    b.NmeaTimeSync = 1;
    b.ScopePulseEnable = 0;
    b.TSBias = SettingsReadInt(s, "TSBias", 0);
    b.TSScopeOutPort = SettingsReadInt(s, "TSScopeOutPort", 0);
    b.XYORLatLong = SettingsReadInt(s, "XYORLatLong", 1);
    NavigationFiles f;
    f.NavFile = Cut(SettingsReadString(s, "NavFile", ""));
    f.BottomDigitizeFile = Cut(SettingsReadString(s, "BottomDigitizeFile", ""));
    f.Flags = SettingsReadInt(s, "Flags", 0);
    f.BottomLayer = SettingsReadInt(s, "BottomLayer", 0);
    {
        std::lock_guard hold(lock_);
        // The count continues from the old block, since the fresh one knows nothing of it and
        // readers look for a difference.
        b.changeCount = block_.changeCount + 1;
        block_ = b;
        f.changeCount = files_.changeCount + 1;
        files_ = f;
        trackIndex_ = digitizeIndex_ = -2;
        loaded_ = true;
    }
    // Readers of disabled inputs sleep until the block changes.
    nerivade::ApplicationModules::WakePaused();
}

void NavigationSettings::SaveSettings()
{
    NavigationBlock b;
    NavigationFiles f;
    {
        std::lock_guard hold(lock_);
        // Before the first load there are only defaults, and saving them would overwrite the
        // stored settings.
        if (!loaded_)
            return;
        b = block_;
        f = files_;
    }
    for (int i = 0; i < 3; ++i) {
        SettingsSection s;
        SettingsOpenSection(s, "Nav" + std::to_string(i));
        const auto& in = b.inputs[static_cast<std::size_t>(i)];
        SettingsWriteInt(s, "Baud", in.Baud);
        SettingsWriteInt(s, "Port", in.Port);
        SettingsWriteInt(s, "Enable", in.Enable);
    }
    SettingsSection s;
    SettingsOpenSection(s, "Nav");
    SettingsWriteInt(s, "TSBias", b.TSBias);
    SettingsWriteInt(s, "XYORLatLong", b.XYORLatLong);
    SettingsWriteString(s, "NavFile", f.NavFile);
    SettingsWriteString(s, "BottomDigitizeFile", f.BottomDigitizeFile);
    SettingsWriteInt(s, "Flags", f.Flags);
    SettingsWriteInt(s, "BottomLayer", f.BottomLayer);
}

NavigationBlock NavigationSettings::GetBlock() const
{
    std::lock_guard hold(lock_);
    return block_;
}

void NavigationSettings::SetBlock(const NavigationBlock& block)
{
    {
        std::lock_guard hold(lock_);
        // The caller's own changeCount is ignored, so a block copied earlier and handed back still
        // raises the count.
        const int count = block_.changeCount;
        block_ = block;
        block_.changeCount = count + 1;
    }
    // Woken after the lock is released, because the sleeping readers check GetChangeCount, which
    // takes the same lock.
    nerivade::ApplicationModules::WakePaused();
}

int NavigationSettings::GetChangeCount() const
{
    std::lock_guard hold(lock_);
    return block_.changeCount;
}

bool NavigationSettings::GetFiles(NavigationFiles& files) const
{
    std::lock_guard hold(lock_);
    // The caller's changeCount tells which state it already holds; when it is current, its copy
    // stays untouched.
    if (files.changeCount == files_.changeCount)
        return false;
    files = files_;
    return true;
}

void NavigationSettings::SetFiles(const NavigationFiles& files)
{
    std::lock_guard hold(lock_);
    // Flag 2 turns digitizing on. While it is off the choice is dropped on each call, so switching
    // it on again picks a file anew.
    if (files.BottomDigitizeFile != files_.BottomDigitizeFile || !(files.Flags & 2))
        digitizeIndex_ = -2;
    // Flag 1 turns the track on, and the exclusive or catches a change either way: flags going
    // from 1 to 3 keep the track file, from 1 to 0 drop it.
    if (files.NavFile != files_.NavFile || ((files.Flags ^ files_.Flags) & 1))
        trackIndex_ = -2;
    const int count = files_.changeCount;
    files_ = files;
    files_.NavFile = Cut(files_.NavFile);
    files_.BottomDigitizeFile = Cut(files_.BottomDigitizeFile);
    files_.changeCount = count + 1;
}

// Tries the plain name, then numbers: with line.nav and line000.nav present the result is
// line001.nav and index 1. The plain name gives index -1. When all are taken, number 999 is used
// again and appended to. Nothing is created here; the file appears with the first line appended.
std::string NavigationSettings::ChooseFile(const std::string& base, const std::string& ext, int& index)
{
    if (!Exists(base + ext)) {
        index = -1;
        return base + ext;
    }
    char number[8];
    for (int i = 0; i <= 999; ++i) {
        std::snprintf(number, sizeof number, "%03d", i);
        if (!Exists(base + number + ext)) {
            index = i;
            return base + number + ext;
        }
    }
    index = 999;
    return base + "999" + ext;
}

std::string NavigationSettings::TrackLine(const TrackPoint& p, int userUnits, int soundSpeed)
{
    const SonarDataHeader& h = p.header;
    const bool metric = h.CoordUnits == 1 || h.CoordUnits == 3;
    // The kind is 2 for metric coordinates plus 1 for a mark, so a marked metric ping gives 3.
    std::string line = Position(h, (metric ? 2 : 0) + (p.marked ? 1 : 0));
    // An interval of 0 gives rate 0 and a bottom of 0 rather than a division by zero.
    const double rate = h.SampleIntervalInNS ? 1e9 / h.SampleIntervalInNS : 0.0;
    const double seconds = rate > 0 ? p.bottomSample / rate : 0.0;
    const double speed = soundSpeed <= 100 ? 1500.0 : soundSpeed;
    // The echo travels down and back, hence the half. At 50000 ns per sample, sample 400 is 0.02
    // s: 20.00 in milliseconds, or 15.00 as depth at speed 1500. Speeds up to 100 count as unset
    // and become 1500.
    const double bottom = userUnits != 0 ? seconds * 1000.0 : seconds * speed / 2.0;
    char rest[160];
    std::snprintf(rest, sizeof rest, "%d %3.1f %d %d %d %d %5.1f %d %7.2f %d\n", h.NMEACourse, h.NMEASpeed * 0.1, 0,
                  h.NMEAHour, h.NMEAMinute, h.NMEASecond, static_cast<double>(p.reflectionCoefDb),
                  static_cast<int>(h.PingNumber), bottom, 0);
    return line + rest;
}

std::string NavigationSettings::DigitizeLine(const TrackPoint& p, double bottomDepth, double clickedDepth, int layer)
{
    const SonarDataHeader& h = p.header;
    const bool metric = h.CoordUnits == 1 || h.CoordUnits == 3;
    // Marks are not shown here, so the kind is just 0 or 2.
    std::string line = Position(h, metric ? 2 : 0);
    int day = 0;
    // The call returns the month and fills in the day, so it must come before the line is
    // formatted.
    const int month = TimeDayOfYearToMonthDay(h.NMEADay, h.NMEAYear, day);
    char rest[200];
    std::snprintf(rest, sizeof rest, "%3.1f %3.1f %d %3.1f %d %d %d %d %d %d %d %6.2f %d\n", bottomDepth, clickedDepth,
                  h.NMEACourse, h.NMEASpeed * 0.1, h.NMEAHour, h.NMEAMinute, h.NMEASecond, month, day, h.NMEAYear,
                  static_cast<int>(h.PingNumber), static_cast<double>(p.reflectionCoefDb), layer);
    return line + rest;
}

void NavigationSettings::WriteTrackLine(const TrackPoint& point)
{
    std::string file;
    {
        std::lock_guard hold(lock_);
        if (!(files_.Flags & 1) || files_.NavFile.empty())
            return;
        // At most one line a second, and every marked ping.
        const std::int64_t second = point.header.MillisecondsToday / 1000;
        // Tested for equality, not order, so a clock that steps back still yields lines.
        if (!point.marked && second == lastTrackSecond_)
            return;
        // A marked ping also claims its second: after one at 12345 ms, an unmarked ping at 12900
        // ms is skipped.
        lastTrackSecond_ = second;
        if (trackIndex_ == -2)
            trackFile_ = ChooseFile(files_.NavFile, ".nav", trackIndex_);
        file = trackFile_;
    }
    const GeneralSettingsFields g = GeneralSettings::Instance().Get();
    Append(file, TrackLine(point, g.UserUnits, g.WaterSoundSpeed));
}

void NavigationSettings::WriteDigitizeLine(const TrackPoint& point, double bottomDepth, double clickedDepth)
{
    std::string file;
    int layer = 0;
    {
        std::lock_guard hold(lock_);
        if (!(files_.Flags & 2) || files_.BottomDigitizeFile.empty())
            return;
        if (digitizeIndex_ == -2)
            digitizeFile_ = ChooseFile(files_.BottomDigitizeFile, ".dat", digitizeIndex_);
        // Name and layer are copied under one lock, so they belong to the same settings. Unlike
        // the track, there is no limit per second.
        file = digitizeFile_;
        layer = files_.BottomLayer;
    }
    Append(file, DigitizeLine(point, bottomDepth, clickedDepth, layer));
}

std::string NavigationSettings::TrackFileName() const
{
    std::lock_guard hold(lock_);
    // Empty until a line has caused a file to be chosen, and again after a change has dropped the
    // choice.
    return trackIndex_ == -2 ? std::string() : trackFile_;
}

std::string NavigationSettings::DigitizeFileName() const
{
    std::lock_guard hold(lock_);
    return digitizeIndex_ == -2 ? std::string() : digitizeFile_;
}

} // namespace subbottom
