/*
 * Turns sonar messages and program events into time-stamped ring lines, and keeps the text log
 * that goes with an open record file. A message passes the flag tests in LogMessage, gets a
 * summary line with its label and, if selected, a second line with decoded values. OpenFileLog,
 * FileLogTick and CloseFileLog must run in that order on one thread, since the file state has no
 * lock. Settings reach that thread as a copy, renewed when the change count differs from the one
 * last seen.
 */
#include "core/acquisition/MessageLog.h"
#include "core/FormatText.h"

#include "core/LittleEndian.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "platform/profile/WindowsPath.h"
#include "recording/clock/ClockKeeping.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <span>

namespace vantu {

using namespace nerivade;

namespace {

using Payload = std::span<const std::uint8_t>;

using nerivade::FormatText;


// Flag bit a type needs besides bit 0x1 (0 for none).
int TypeFlag(int type)
{
    // A type that yields 0 here is logged with bit 0x1 alone.
    switch (type) {
    case 80:
    case 82:
        return 0x20;
    case 2000:
        return 0x100;
    case 2002:
        return 0x80;
    case 2020:
        return 0x10;
    case 2040:
        return 0x40;
    case 2060:
        return 0x8;
    default:
        return 0;
    }
}

// The payload text up to its first zero, at most `limit` characters.
std::string PayloadText(Payload p, std::size_t from, std::size_t limit)
{
    std::string text;
    for (std::size_t i = from; i < p.size() && text.size() < limit && p[i] != 0; ++i)
        text.push_back(static_cast<char>(p[i]));
    return text;
}

double ReadDouble(Payload p, std::size_t at)
{
    // Copied bytewise because the offset need not be aligned for a double. There is no bounds
    // test, so the caller must have checked for at + 8 bytes.
    double v = 0;
    std::memcpy(&v, p.data() + at, sizeof v);
    return v;
}

// The label of the type; empty when it has none or the payload is too short.
std::string Label(const SonarMessageHeader& h, Payload p)
{
    // Each size test covers the last byte read: a 4-byte ping number at offset 8 needs 12 bytes,
    // and three doubles after the 12-byte stamp need 36. Keep test and offsets in step when
    // changing either.
    switch (h.messageType) {
    case 41:
        return " [Alive]";
    case 80:
        return p.size() >= 12 ? FormatText(" [Segy Data Ping %d]", LeReadI32(p, 8)) : "";
    case 81:
        return " [Window]";
    case 82:
        return p.size() >= 8 ? FormatText(" [SS Data Ping %d]", LeReadI32(p, 4)) : "";
    case 120:
        return h.commandType == 0 && p.size() >= 4 ? FormatText(" [SonarOn %d]", LeReadI32(p, 0)) : "";
    case 123:
        return " [Pulse " + PayloadText(p, 0, 80) + "]";
    case 1240:
        return " [Video]";
    case 2000:
        return " [SERIAL]";
    case 2002:
        return " [NMEA]";
    case 2020:
        return " [PITCHROLL]";
    case 2040:
        return " [AIO]";
    case 2060:
        return " [PRESSURE]";
    case 2070:
        return " [ALTITUDE]";
    case 2080:
        return " [DVL]";
    case 2090:
        return p.size() >= 12 + 24
            ? FormatText(" [SIT %4.1f %4.1f %4.1f]", ReadDouble(p, 12), ReadDouble(p, 20), ReadDouble(p, 28))
            : "";
    case 2111:
        return " [CONTAINERTIME]";
    default:
        return "";
    }
}

// The detail text of the type (payload: 12-byte time stamp, then the body);
// empty when the type has none or the payload does not hold what it reads.
std::string Detail(int type, Payload p)
{
    constexpr std::size_t Stamp = 12;
    if (p.size() < Stamp)
        return "";
    const int t = LeReadI32(p, 0);
    // From here on offsets in b count from the end of the stamp, so b offset 0 is payload offset
    // 12. The reads from p still address the stamp itself.
    const Payload b = p.subspan(Stamp);
    switch (type) {
    case 2000: {
        std::string text = FormatText("SERIAL Time %d : ", t);
        // Serial data may be binary, so a zero does not end the text as it does in PayloadText.
        // Bytes below 26, such as a line feed (10), become 127 and cannot break the line.
        for (std::size_t i = 0; i < b.size() && i < 60; ++i)
            text.push_back(b[i] < 26 || b[i] == 127 ? char(127) : static_cast<char>(b[i]));
        return text;
    }
    case 2002:
        return FormatText("NMEA Time %d ", t) + PayloadText(b, 0, 80);
    case 2020:
        if (b.size() < 28)
            return "";
        return FormatText(" PITCHROLL  P=%d R=%d H=%d C=%d Flgs %X At %d %d", LeReadI16(b, 12), LeReadI16(b, 14),
                      LeReadI16(b, 20), LeRead16(b, 22), LeReadI32(b, 24), t, LeReadI32(p, 4));
    case 2040:
        if (b.size() < 24)
            return "";
        return FormatText("AIO Time %d : %d %d %d %d %d %d %d %d", t, LeReadI16(b, 0), LeReadI16(b, 2), LeReadI16(b, 4),
                      LeReadI16(b, 6), LeReadI16(b, 8), LeReadI16(b, 10), LeReadI16(b, 12), LeReadI16(b, 14));
    case 2060:
        if (b.size() < 24)
            return "";
        return FormatText("PSI %d DegC %d mm/S %d PPM %d  Cond %d  Flag %x", LeReadI32(b, 0), LeReadI32(b, 4),
                      LeReadI32(b, 20), LeReadI32(b, 8), LeReadI32(b, 16), LeRead32(b, 12));
    case 2070:
        return b.size() >= 8 ? FormatText(" ALTITUDE %d", LeReadI32(b, 4)) : "";
    case 2080:
        // The furthest field is the 2-byte value at offset 42, hence 44 bytes.
        if (b.size() < 44)
            return "";
        return FormatText(" DVL V=(%d %d %d) T=%d P=%d R=%d C=%d A=(%d %d %d %d)", LeReadI16(b, 20), LeReadI16(b, 22),
                      LeReadI16(b, 24), LeReadI16(b, 42), LeReadI16(b, 34), LeReadI16(b, 36), LeReadI16(b, 38),
                      LeReadI32(b, 4), LeReadI32(b, 8), LeReadI32(b, 12), LeReadI32(b, 16));
    case 2090:
        if (b.size() < 48)
            return "";
        return FormatText("SIT vel:%f %f %f pos:%f %f %f", ReadDouble(b, 0), ReadDouble(b, 8), ReadDouble(b, 16),
                      ReadDouble(b, 24), ReadDouble(b, 32), ReadDouble(b, 40));
    case 2111:
        return FormatText("Time %d %d", t, LeReadI32(p, 4));
    default:
        return "";
    }
}

std::tm LocalNow()
{
    const TimeValue now = ClockNow();
    const std::time_t seconds = now.seconds;
    std::tm local{};
    // localtime_r fills the caller's buffer. Plain localtime shares one static buffer, which would
    // clash here because lines are added from several threads.
    localtime_r(&seconds, &local);
    return local;
}

} // namespace

void LogSettings::Load()
{
    SettingsSection s;
    SettingsOpenSection(s, "Logging");
    EnablePerFileLog = SettingsReadInt(s, "EnablePerFileLog", 0);
    CommentLine1 = std::string(SettingsReadString(s, "CommentLine1", "")).substr(0, CommentMax);
    CommentLine2 = std::string(SettingsReadString(s, "CommentLine2", "")).substr(0, CommentMax);
    Flags = SettingsReadInt(s, "Flags", 0);
}

void LogSettings::Save() const
{
    SettingsSection s;
    SettingsOpenSection(s, "Logging");
    SettingsWriteInt(s, "EnablePerFileLog", EnablePerFileLog);
    SettingsWriteString(s, "CommentLine1", CommentLine1);
    SettingsWriteString(s, "CommentLine2", CommentLine2);
    SettingsWriteInt(s, "Flags", Flags);
}

MessageLog::MessageLog() = default;

MessageLog::~MessageLog()
{
    // Only the handle is released here; the closing header block and the ring line come from
    // CloseFileLog.
    if (file_)
        std::fclose(file_);
}

MessageLog& MessageLog::Instance()
{
    static MessageLog log;
    return log;
}

void MessageLog::Start()
{
    // fetch_or returns the flags as they were before, so just the first caller goes on, even if
    // two threads start at once.
    if (flags_.fetch_or(Started) & Started)
        return;
    if (!(flags_.load() & Loaded))
        LoadSettings();
}

void MessageLog::LoadSettings()
{
    LogSettings s;
    s.Load();
    SetLogSettings(s);
}

void MessageLog::SaveSettings()
{
    // Without this test a save before any load would overwrite the stored settings with the
    // defaults.
    if (!(flags_.load() & Loaded))
        return;
    GetLogSettings().Save();
}

LogSettings MessageLog::GetLogSettings()
{
    // Loading must come before the lock is taken: LoadSettings ends in SetLogSettings, which locks
    // the same non-recursive mutex.
    if (!(flags_.load() & Loaded))
        LoadSettings();
    std::lock_guard l(settingsLock_);
    return settings_;
}

void MessageLog::SetLogSettings(const LogSettings& settings)
{
    {
        std::lock_guard l(settingsLock_);
        settings_ = settings;
        settings_.CommentLine1 = settings_.CommentLine1.substr(0, LogSettings::CommentMax);
        settings_.CommentLine2 = settings_.CommentLine2.substr(0, LogSettings::CommentMax);
        // Published under the lock so that the flag word used for each message follows the same
        // order of changes as settings_.
        logFlags_.store(settings_.Flags);
    }
    // The settings are in place before Loaded is set and the count raised, so a thread that sees
    // the new count and then copies the settings gets these or later ones.
    flags_.fetch_or(Loaded);
    ++changeCount_;
}

LogSettings MessageLog::RingSettings()
{
    // Does not load anything, unlike GetLogSettings; before the first load the result is the
    // defaults.
    std::lock_guard l(settingsLock_);
    return settings_;
}

void MessageLog::AddLine(const std::string& text)
{
    const std::tm t = LocalNow();
    std::lock_guard l(ringLock_);
    char* slot = ring_[lineCount_ % RingLines];
    // The time and two blanks take 10 characters and the text at most 90, which with the final
    // zero makes 101 of the 106 bytes in a slot.
    std::snprintf(slot, sizeof ring_[0], "%02d:%02d:%02d  %.*s", t.tm_hour, t.tm_min, t.tm_sec, TextMax,
                  text.c_str());
    ++lineCount_;
}

std::optional<std::string> MessageLog::GetLine(int n) const
{
    std::lock_guard l(ringLock_);
    // Line n (counted from 1) lives in slot (n - 1) mod 100; the ten oldest
    // slots are about to be overwritten and are not handed out.
    if (n < 1 || n > lineCount_ || n < lineCount_ - ReadableLines)
        return std::nullopt;
    // The string is built while the lock is held, as a writer may reuse the slot afterwards.
    return std::string(ring_[(n - 1) % RingLines]);
}

int MessageLog::GetLineCount() const
{
    std::lock_guard l(ringLock_);
    return lineCount_;
}

void MessageLog::LogData(const SonarMessage* message)
{
    if (message)
        LogMessage(SonarMessageBytes(message), true);
}

void MessageLog::LogCommand(const SonarMessage* message)
{
    if (message)
        LogMessage(SonarMessageBytes(message), false);
}

void MessageLog::LogMessage(std::span<const std::uint8_t> message, bool data)
{
    // Tested before the header is parsed, so messages cost little while logging is off. The
    // payload is later cut to the bytes present: a header that claims 100 with 40 there gives 40.
    const std::int32_t flags = logFlags_.load();
    if (!(flags & (data ? LogSettings::LogDataMessages : LogSettings::LogCommandMessages)))
        return;
    SonarMessageHeader h;
    if (!h.Read(message))
        return;
    LogSettings s;
    s.Flags = flags;
    // The payload as far as the bytes hold it.
    const Payload p = message.subspan(SonarMessageHeader::Size,
                                      std::min<std::size_t>(h.payloadBytes, message.size() - SonarMessageHeader::Size));
    if (data) {
        // Type 2020 needs 0x1 and 0x10, so Flags 0x11 logs it and 0x1 does not. Commands have no
        // such bits, but those with command type 1 are left out.
        const int need = TypeFlag(h.messageType);
        if (!(s.Flags & LogSettings::LogDataMessages) || (need && !(s.Flags & need)))
            return;
    } else if (!(s.Flags & LogSettings::LogCommandMessages) || h.commandType == 1) {
        return;
    }
    AddLine(FormatText(data ? "SONRDAT : Cmd %d Dir %d Sub %d Chan %d Bytes = %d"
                        : "SONRCMD : Cmd %d Dir %d Sub %d Chan %d Bytes = %d",
                   h.messageType, h.commandType, h.subsystem, h.channel, static_cast<int>(h.payloadBytes))
            + Label(h, p));
    // The detail is a ring line of its own. The lock is released between the two calls, so a line
    // of another thread can fall between summary and detail.
    if (data && (s.Flags & LogSettings::AddDetailLine)) {
        const std::string detail = Detail(h.messageType, p);
        if (!detail.empty())
            AddLine("  " + detail);
    }
}

// With no source set the number stays 0, so it never causes a new header block.
int MessageLog::MarkNumber() const { return sources_.markNumber ? sources_.markNumber() : 0; }

int MessageLog::SonarCount() const
{
    return sources_.sonarSettingsChangeCount ? sources_.sonarSettingsChangeCount() : 0;
}

void MessageLog::SetNoticeSink(NoticeSink sink)
{
    std::lock_guard l(sinkLock_);
    sink_ = std::move(sink);
}

void MessageLog::OpenFileLog(const std::string& recordFileName)
{
    // Ends a log that is still open, so its last block is written; it does nothing when no name is
    // set.
    CloseFileLog();
    fileSettings_ = RingSettings();
    fileSettingsSeen_ = changeCount_.load();
    std::string name = recordFileName;
    // "a.qdx" becomes "a.txt" and "a.dat" becomes "a.dat.txt". The comparison is case-sensitive.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".qdx") == 0)
        name.replace(name.size() - 4, 4, ".txt");
    else
        name += ".txt";
    // Set even when the text log is disabled, because a non-empty name is what tells FileLogTick
    // and CloseFileLog that a record file is open.
    logName_ = name;
    AddLine("RECORD : New File: " + recordFileName);
    messageCount_ = 0;
    headerCount_ = 0;
    if (!fileSettings_.EnablePerFileLog)
        return;
    file_ = std::fopen(platform::profile::NativePath(name).c_str(), "w");
    if (!file_) {
        AddLine("RECORD : Log file not created");
        return;
    }
    const TimeValue now = ClockNow();
    const std::time_t seconds = now.seconds;
    std::tm local{};
    localtime_r(&seconds, &local);
    char created[32];
    std::strftime(created, sizeof created, "%a %b %d %H:%M:%S %Y", &local);
    std::fprintf(file_, "Log File %s Created On %s\n\n", name.c_str(), created);
    WriteHeaderBlock();
}

void MessageLog::WriteHeaderBlock()
{
    if (!fileSettings_.EnablePerFileLog || !file_)
        return;
    ++headerCount_;
    // The time, mark and sonar count are remembered as the baseline against which FileLogTick
    // looks for the next change.
    lastHeaderMs_ = ClockMilliseconds();
    waitingChanges_ = 0;
    markAtHeader_ = MarkNumber();
    sonarCountAtHeader_ = SonarCount();
    if (!fileSettings_.CommentLine1.empty())
        std::fprintf(file_, "=======: %s\n", fileSettings_.CommentLine1.c_str());
    if (!fileSettings_.CommentLine2.empty())
        std::fprintf(file_, "=======: %s\n", fileSettings_.CommentLine2.c_str());
    // The status lines: GPS first, then each sonar and the sensors.
    std::string gps, rest;
    if (sources_.statusLines) {
        const HeaderStatusLines lines = sources_.statusLines(markAtHeader_);
        gps = lines.gps;
        rest = lines.sonarsAndSensors;
    } else {
        gps = FormatText("GPS    : Mark %d\n", markAtHeader_);
    }
    std::fputs(gps.c_str(), file_);
    // blankWarnings_ is not reset for a new file, so the notice is raised at most once in the life
    // of this log. The sink runs under sinkLock_ and must not call SetNoticeSink, which would
    // deadlock.
    if (fileSettings_.CommentLine1.empty() && fileSettings_.CommentLine2.empty() && blankWarnings_ == 0) {
        // Shown on the user-interface thread; the hub goes on at once.
        ++blankWarnings_;
        std::lock_guard l(sinkLock_);
        if (sink_)
            sink_("Please Enter A Comment or Notes in the LOG Options", "Log File Comment / Notes Is Blank");
    }
    std::fputs(rest.c_str(), file_);
    std::fputs("\n", file_);
    // Pushes the block out of the stdio buffer now, since the next one may be long in coming.
    std::fflush(file_);
}

void MessageLog::FileLogTick()
{
    if (logName_.empty())
        return;
    bool changed = false;
    if (fileSettingsSeen_ != changeCount_.load()) {
        fileSettings_ = RingSettings();
        fileSettingsSeen_ = changeCount_.load();
        changed = true;
    }
    ++messageCount_;
    if (!fileSettings_.EnablePerFileLog || !file_)
        return;
    // changed is true for a single tick, so waitingChanges_ keeps a postponed change alive until a
    // block is written.
    if (changed || waitingChanges_ > 0 || MarkNumber() != markAtHeader_ || SonarCount() != sonarCountAtHeader_) {
        const std::uint32_t now = ClockMilliseconds();
        // A change 1500 ms after the last block waits until more than 4000 ms have passed. The
        // difference is taken in 64 bits so that a clock that wrapped or went back gives a
        // negative value, which writes at once.
        const std::int64_t since = std::int64_t(now) - std::int64_t(lastHeaderMs_);
        if (since > HeaderIntervalMs || since < 0)
            WriteHeaderBlock();
        else
            ++waitingChanges_;
    }
}

void MessageLog::CloseFileLog()
{
    if (logName_.empty())
        return;
    // The closing block must be written while the file is open and the name still set.
    WriteHeaderBlock();
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    logName_.clear();
    headerCount_ = -1;
    messageCount_ = 0;
    AddLine("RECORD : File Closed");
}

} // namespace vantu
