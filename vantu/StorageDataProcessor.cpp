/*
 * Records the data hub's sonar messages into numbered files and plays such files back into the
 * same hub. As a hub observer it compares the settings store's change count on each OnMessage
 * call, and a new mode or playback file closes the current file and opens the next. Recording
 * passes through WriteRecord, which gathers blocks, starts a new file at the size limit and stops
 * on a write error. Playback is driven by the hub's null messages: IdleTick works out how many
 * messages are due and ReadOne posts them. One handle, file_, serves both directions, so state_
 * decides how it is used, and UpdateFileStatus publishes the result to the store.
 */
#include "vantu/StorageDataProcessor.h"

#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/PingCounts.h"
#include "core/SonarMessageHeader.h"
#include "platform/profile/WindowsPath.h"
#include "recording/SegyFileLayout.h"
#include "recording/SegyHeaders.h"
#include "recording/clock/ClockKeeping.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/GeneralSettings.h"
#include "core/acquisition/MessageLog.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/SegyDataProcessor.h"
#include "vantu/SonarIF.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace vantu {

using namespace nerivade;

namespace {

constexpr std::size_t HeaderBytes = SonarMessageHeader::Size;
// A payload shorter than this carries no complete data header, so the methods that read its fields
// check for this size first.
constexpr std::size_t DataHeaderBytes = 240;
// Messages are given this type instead of being removed from the hub; recording passes them over.
constexpr std::uint16_t TypeIgnored = 41;
constexpr std::uint16_t TypeData = 80;
constexpr std::uint16_t TypeSideScan = 82;

// Offsets in the 240-byte data header.
enum DataHeader : std::size_t {
    PingNumber = 8,
    ChannelNumber = 12,
    DataFormat = 34,
    // OutsideRange adds the antenna's longitude offset to this field and the latitude offset to
    // GroupCoordY.
    GroupCoordX = 80,
    GroupCoordY = 84,
    Samples = 114,
    SampleInterval = 116,
    DepthMm = 136,
    MarkNumber = 184,
    NmeaHour = 186,
    NmeaMinute = 188,
    NmeaSecond = 190,
    NmeaCourse = 192,
    NmeaSpeed = 194,
    NmeaDay = 196,
    NmeaYear = 198,
};

std::string JoinPath(const std::string& dir, const std::string& file)
{
    // Names are kept with Windows separators and go through NativePath before a file is opened. An
    // empty folder leaves the file name as it was given.
    return dir.empty() ? file : dir + "\\" + file;
}

bool FileExists(const std::string& name)
{
    // With an error code the test does not throw: a folder, a missing file or a path that cannot
    // be examined all count as no file.
    std::error_code ec;
    return std::filesystem::is_regular_file(platform::profile::NativePath(name), ec);
}

// The playback page names a file as the record page names a recording, by
// its base ("SonarData"), while the recorder writes "SonarData000.qdx" on:
// a name that is no file plays the newest recording of that base (the one
// of the highest index), so the two pages' defaults meet.
std::string PlaybackFileFor(const std::string& named)
{
    if (named.empty() || FileExists(named))
        return named;
    // Counts down so that the first hit has the highest index: with SonarData000.qdx and
    // SonarData002.qdx present, the second is chosen. Without a hit the name is returned
    // unchanged, and opening it then yields the reason shown to the operator.
    for (int i = StorageDataProcessor::MaxIndex; i >= 0; --i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%03d.qdx", i);
        if (FileExists(named + suffix))
            return named + suffix;
    }
    return named;
}

// Rewrites the header in place with only the type changed, so whoever handles the message later
// sees the new type while the payload stays as it was.
void SetType(SonarMessage* message, std::uint16_t type)
{
    SonarMessageHeader h = SonarMessageGetHeader(message);
    h.messageType = type;
    SonarMessageSetHeader(message, h);
}

} // namespace

StorageDataProcessor::StorageDataProcessor(StorageSettingsStore& store, nerivade::MessageProcessor& hub)
    : StorageDataProcessor(store, hub, Options{})
{
}

// gathered_ takes its sizes from options_, as the argument has been moved from by then. Members
// are initialised in the order of their declaration, so options_ has to stay declared ahead of
// gathered_. Construction does not observe the hub; Attach does.
StorageDataProcessor::StorageDataProcessor(StorageSettingsStore& store, nerivade::MessageProcessor& hub, Options options)
    : store_(store), hub_(hub), options_(std::move(options)), gathered_(options_.blockBytes, options_.blockMs)
{
}

StorageDataProcessor::~StorageDataProcessor()
{
    // Leaving the hub comes first, so that it keeps no pointer to a recorder being destroyed. The
    // hub therefore has to outlive this object.
    if (attached_)
        hub_.RemoveObserver(this);
    // Only the handles (and what is gathered for the record file): at process
    // end the store, the log and the path mapping may already be gone.
    gathered_.Write(file_);
    for (std::FILE* f : {file_, alt_, bathy_})
        if (f)
            std::fclose(f);
}

StorageDataProcessor& StorageDataProcessor::Instance()
{
    // What the recorder calls is made first, so that it outlives it.
    MessageLog::Instance();
    GeneralSettings::Instance();
    DisplayParameterStore::Instance();
    SonarIF::Instance();
    static StorageDataProcessor processor(StorageSettingsStore::Instance(), NetworkLinks::Instance().DataHub(), [] {
        Options o;
        // A subsystem without a channel base counts from 0, so MarkStart then uses the message's
        // own channel number.
        o.channelBase = [](int subsystem) { return SonarChannelBase(subsystem).value_or(0); };
        o.antennaOffset = [](std::span<const std::uint8_t> header, int& dLat, int& dLon) {
            NavComputeAntennaOffset(header, GeneralSettings::Instance().Get().GPSFlags, dLat, dLon);
        };
        return o;
    }());
    return processor;
}

StorageSettingsStore& StorageSettingsStore::Instance()
{
    // The links and their hubs are made first, so that they outlive the
    // store and its recorder.
    NetworkLinks::Instance();
    static StorageSettingsStore store;
    // Runs once, after the store is complete. The attach function reaches
    // StorageDataProcessor::Instance, which calls back into this function, so it must not run
    // while this static is still being initialised: entering an initialiser again from within
    // itself is undefined.
    static const bool wired = [] {
        store.SetAttach([] { StorageDataProcessor::Instance().Attach(); });
        return true;
    }();
    (void)wired;
    return store;
}

void StorageDataProcessor::Attach()
{
    // A second call has no effect, so the recorder is registered with the hub once and each
    // message is recorded once.
    if (attached_)
        return;
    attached_ = true;
    hub_.AddObserver(this);
    UpdateFileStatus();
}

MessageLog& StorageDataProcessor::Log() const { return options_.log ? *options_.log : MessageLog::Instance(); }

// --- Settings ---------------------------------------------------------------

void StorageDataProcessor::ApplySettings()
{
    // The count is read before the settings. If they change between the two reads, the next call
    // sees another count and applies them again; in the opposite order that change could be
    // missed.
    const int count = store_.GetChangeCount();
    if (count == seenCount_)
        return;
    seenCount_ = count;
    const StorageSettings next = store_.GetSettings();
    // Another file name matters only in Playback mode; in the other modes it does not by itself
    // close what is open.
    const bool fileChanged = next.Mode == StorageSettings::Playback
        && (next.PlaybackFile != settings_.PlaybackFile || next.PlaybackDir != settings_.PlaybackDir);
    const int previousMode = lastMode_;
    const bool changed = fileChanged || next.Mode != lastMode_ || next.AcquireMode != lastAcquire_;
    settings_ = next;
    if (changed) {
        lastMode_ = next.Mode;
        lastAcquire_ = next.AcquireMode;
        // Pausing, and resuming the same file, keep the file and its position.
        const bool keep = next.Mode == StorageSettings::PlaybackPaused
            || (next.Mode == StorageSettings::Playback && previousMode == StorageSettings::PlaybackPaused && !fileChanged);
        if (!keep) {
            // A reason belongs to the file it was given for.
            playbackProblem_.clear();
            CloseFiles();
            // The idle state and the dashes stand if OpenFiles finds neither Playback nor Record
            // mode; otherwise it replaces the state.
            state_ = next.AcquireMode ? RecordFileStatus::IdlePlayback : RecordFileStatus::IdleLive;
            fileName_ = "----------";
            OpenFiles();
        }
    }
    // Only now: a status between the two would pair the new count with the
    // old state.
    appliedCount_ = count;
    UpdateFileStatus();
}

// --- Files ------------------------------------------------------------------

void StorageDataProcessor::OpenFiles()
{
    // An open file is left alone, so a caller that wants another one has to call CloseFiles first.
    if (file_)
        return;
    bytesWritten_ = 0;
    bytesAtReopen_ = 0;
    if (settings_.Mode == StorageSettings::Playback) {
        fileName_ = PlaybackFileFor(JoinPath(settings_.PlaybackDir, settings_.PlaybackFile));
        nativeName_ = platform::profile::NativePath(fileName_);
        file_ = std::fopen(nativeName_.c_str(), "rb");
        if (file_) {
            state_ = RecordFileStatus::PlayingBack;
            // Sets bits 0 to 27, two for each of the channels 0 to 13. MarkStart spends them one
            // at a time, so each opening of a file marks its beginning anew.
            markMask_ = (std::uint64_t{1} << 28) - 1;
            // Negative means not yet known: the first ReadOne checks the file and sets 1 for whole
            // messages or 0 for bare pings.
            playbackFormat_ = -1;
            playedFromFile_ = 0;
            burstStartMs_ = ClockMilliseconds();
            burstCount_ = 0;
        } else {
            // Saved at once, since building the text below may call library functions that change
            // errno.
            const int error = errno;
            state_ = RecordFileStatus::Failed;
            RefusePlayback(std::string("cannot be opened: ") + std::strerror(error));
        }
    } else if (settings_.Mode == StorageSettings::Record) {
        OpenRecordFile();
    }
    UpdateFileStatus();
}

bool StorageDataProcessor::OpenRecordFile()
{
    const std::string base = JoinPath(settings_.RecordDir, settings_.RecordFile);
    bytesWritten_ = 0;
    bytesAtReopen_ = 0;
    // Takes the lowest free index, starting again from 0 on each call. With 000 and 001 on disk
    // the new file is 002; when all indices up to MaxIndex are taken, recording fails.
    for (int i = 0; i <= MaxIndex; ++i) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%03d.qdx", i);
        const std::string name = base + suffix;
        const std::string native = platform::profile::NativePath(name);
        // Exclusive: an existing file is never overwritten.
        std::FILE* f = std::fopen(native.c_str(), "wbx");
        if (!f) {
            // Only a name already in use leads on to the next index. Another error, such as a
            // missing folder, ends the search and leaves the state Failed.
            if (errno == EEXIST)
                continue;
            break;
        }
        // Unbuffered: the gathered blocks go to the file in one write each.
        std::setvbuf(f, nullptr, _IONBF, 0);
        // setvbuf has to come before any other operation on the stream, so the handle is shared
        // with the rest of the class only after it.
        file_ = f;
        gathered_.Start();
        fileName_ = name;
        nativeName_ = native;
        fileIndex_ = i;
        state_ = RecordFileStatus::Recording;
        if (settings_.Diagnostics)
            alt_ = std::fopen((native + ".alt").c_str(), "wb");
        Log().OpenFileLog(name);
        return true;
    }
    state_ = RecordFileStatus::Failed;
    return false;
}

void StorageDataProcessor::CloseRecordFile()
{
    // Remembered before the handle is cleared, so that the file log is closed only if a record
    // file was open here.
    const bool wasOpen = file_ != nullptr;
    // What is still gathered in memory has to be written before the handle closes, or the last
    // messages would be lost. A failure here sets the state to Failed, but the file is closed all
    // the same.
    if (file_ && !gathered_.Empty())
        Written(gathered_.Write(file_));
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    if (alt_)
        std::fclose(alt_);
    alt_ = nullptr;
    if (wasOpen)
        Log().CloseFileLog();
}

void StorageDataProcessor::CloseFiles()
{
    // The state tells what the handle is for: a record file needs its gathered bytes written and
    // its log closed, a playback file is merely closed. The caller sets the new state afterwards.
    const bool recording = state_ == RecordFileStatus::Recording;
    if (recording) {
        CloseRecordFile();
    } else {
        if (file_)
            std::fclose(file_);
        file_ = nullptr;
        if (alt_)
            std::fclose(alt_);
        alt_ = nullptr;
    }
    UpdateFileStatus();
}

void StorageDataProcessor::UpdateFileStatus()
{
    RecordFileStatus s;
    s.FileName = fileName_;
    if (file_) {
        // While recording, the size is the count of bytes accepted, which includes those still
        // gathered in memory and not yet on disk. For playback the file itself is asked.
        std::uint64_t size = bytesWritten_;
        if (state_ != RecordFileStatus::Recording) {
            std::error_code ec;
            size = std::filesystem::file_size(nativeName_, ec);
            if (ec)
                size = 0;
        }
        s.FileSizeMiB = static_cast<std::int32_t>(size >> 20);
    }
    s.State = state_;
    s.Reserved = 0;
    // The disk the record files go to: without a record folder they go to
    // the working folder, whose disk fills as well (-1 only when the folder
    // cannot be measured).
    s.FreeSpaceMB = -1;
    {
        std::error_code ec;
        const std::string folder = settings_.RecordDir.empty() ? "." : platform::profile::NativePath(settings_.RecordDir);
        const auto space = std::filesystem::space(folder, ec);
        // Counted in units of 1,000,000 bytes, unlike the file size, which is in MiB. The cap
        // keeps a very large disk from overflowing the 32-bit field.
        if (!ec)
            s.FreeSpaceMB = static_cast<std::int32_t>(std::min<std::uintmax_t>(space.available / 1000000, 2147483647));
    }
    s.FileIndex = fileIndex_;
    s.SettingsCount = appliedCount_;
    s.PlaybackProblem = playbackProblem_;
    s.PlaybackProblemCount = playbackProblemCount_;
    store_.SetFileStatus(s);
}

// Returns true once the message has been accepted, which may mean gathered and not yet on disk. On
// failure the record file is closed and the state is Failed, so later calls return at the first
// test.
bool StorageDataProcessor::WriteRecord(std::span<const std::uint8_t> bytes, int pingKey)
{
    if (!file_ || state_ != RecordFileStatus::Recording)
        return false;
    // The limits are tested before the message is added, in whole units. With MaxRecordSize 10 the
    // file changes once ten full units are in it, so messages stay whole and a file may run past
    // its limit by part of a message. A MaxRecordSize of 0 leaves only the total limit.
    const std::uint64_t units = bytesWritten_ / options_.unitBytes;
    if ((settings_.MaxRecordSize > 0 && units >= static_cast<std::uint64_t>(settings_.MaxRecordSize))
        || units > options_.totalLimitUnits) {
        CloseRecordFile();
        if (!OpenRecordFile()) {
            UpdateFileStatus();
            return false;
        }
        UpdateFileStatus();
    } else if (bytesWritten_ - bytesAtReopen_ > options_.reopenBytes) {
        // Closed and opened again at its end, so the size on disk stays current.
        if (!Written(gathered_.Write(file_))) {
            CloseRecordFile();
            UpdateFileStatus();
            return false;
        }
        std::fclose(file_);
        file_ = std::fopen(nativeName_.c_str(), "ab");
        bytesAtReopen_ = bytesWritten_;
        if (!file_) {
            Log().AddLine("RECORD : File write error");
            state_ = RecordFileStatus::Failed;
            CloseRecordFile();
            UpdateFileStatus();
            return false;
        }
        // The reopened stream is a new one and has to be made unbuffered again.
        std::setvbuf(file_, nullptr, _IONBF, 0);
    }
    if (!Written(gathered_.Add(file_, bytes, pingKey, ClockMilliseconds()))) {
        CloseRecordFile();
        UpdateFileStatus();
        return false;
    }
    bytesWritten_ += bytes.size();
    Log().FileLogTick();
    return true;
}

// Takes the result of a write and handles its failure: file_ must still be open, as the cut is
// made through its descriptor. It leaves closing the file to the caller.
bool StorageDataProcessor::Written(bool written)
{
    if (written)
        return true;
    // Cut back to the last whole message.
    if (::ftruncate(::fileno(file_), static_cast<off_t>(gathered_.BytesInFile())) != 0)
        Log().AddLine("RECORD : File not cut back");
    Log().AddLine("RECORD : File write error");
    state_ = RecordFileStatus::Failed;
    return false;
}

// Called on idle ticks, so that gathered messages reach the disk even when no new message arrives
// to push them out.
void StorageDataProcessor::WriteGatheredIfDue()
{
    if (!file_ || state_ != RecordFileStatus::Recording || gathered_.Empty())
        return;
    if (!Written(gathered_.WriteIfDue(file_, ClockMilliseconds()))) {
        CloseRecordFile();
        UpdateFileStatus();
    }
}

void StorageDataProcessor::WriteCompanion(const std::string& text)
{
    if (!alt_)
        return;
    std::fputs(text.c_str(), alt_);
    std::fflush(alt_);
}

void StorageDataProcessor::WriteMessage(const SonarMessage* message)
{
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    const std::span<const std::uint8_t> all = SonarMessageBytes(message);
    const std::size_t whole = HeaderBytes + h.payloadBytes;
    // Only a block that holds all it announces is written.
    if (whole > all.size())
        return;
    // Data messages pass a key made from subsystem and channel, the others -1.
    WriteRecord(all.first(whole), h.messageType == TypeData ? nerivade::PingCountKey(h.subsystem, h.channel) : -1);
}

void StorageDataProcessor::WriteBathy(const SonarMessage* message)
{
    if (!settings_.SaveBathyData)
        return;
    const std::span<const std::uint8_t> p = SonarMessagePayload(message);
    if (p.size() < DataHeaderBytes)
        return;
    DisplayParameterStore& displays = DisplayParameterStore::Instance();
    const DisplayProcessingParameters d0 = displays.GetChannelParameters(0);
    // Only pings of the channel shown in display 0 are written, because the bottom below is that
    // display's.
    if (SonarMessageGetHeader(message).channel != d0.Channel)
        return;
    if (!bathy_) {
        // Appended: a new start never truncates what earlier runs wrote.
        bathy_ = std::fopen(platform::profile::NativePath(options_.bathyFile).c_str(), "ab");
        if (!bathy_)
            return;
    }
    const int s = UserUnitsToSample(d0, d0.TVGStart);
    const double rate = d0.SampleRate;
    // Sample number to seconds, times sound speed, halved for the way there and back, in
    // millimetres. Sample 1000 at 20000 samples per second and 1500 m/s gives 0.05 * 1500 * 0.5 *
    // 1000 = 37500. Without a sample rate the depth is 0.
    const double mm = rate > 0 ? s / rate * GeneralSettings::Instance().GetWaterSoundSpeed() * 0.5 * 1000.0 : 0.0;
    std::uint8_t record[24];
    std::span<std::uint8_t> r(record);
    LeWriteI32(r, 0, BathyMarker);
    LeWriteI32(r, 4, LeReadI32(p, PingNumber));
    LeWriteI32(r, 8, LeReadI32(p, GroupCoordY));
    LeWriteI32(r, 12, LeReadI32(p, GroupCoordX));
    // Converting a value that is not finite or does not fit 32 bits would be undefined, so 0 is
    // written for it. The bound of 2e9 lies just under the largest 32-bit value.
    LeWriteI32(r, 16, std::isfinite(mm) && std::fabs(mm) < 2e9 ? static_cast<std::int32_t>(mm) : 0);
    LeWriteI32(r, 20, LeReadI32(p, DepthMm));
    std::fwrite(record, 1, sizeof record, bathy_);
    // Flushed per record, so a reader of the file sees each ping as it comes.
    std::fflush(bathy_);
}

void StorageDataProcessor::WriteDiagnostic(const SonarMessage* message)
{
    if (!settings_.Diagnostics || state_ != RecordFileStatus::Recording || !alt_)
        return;
    const std::span<const std::uint8_t> p = SonarMessagePayload(message);
    if (p.size() < DataHeaderBytes)
        return;
    const std::uint32_t now = ClockMilliseconds();
    // The unsigned difference stays right when the millisecond clock wraps round. The flag lets
    // the first line through whatever the clock reads.
    if (diagnosticWritten_ && now - lastDiagnosticMs_ < DiagnosticIntervalMs)
        return;
    diagnosticWritten_ = true;
    lastDiagnosticMs_ = now;
    char line[200];
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d %d\n", LeReadI32(p, PingNumber),
                  LeReadI32(p, GroupCoordX), LeReadI32(p, GroupCoordY), LeReadI16(p, NmeaCourse),
                  LeReadI16(p, NmeaSpeed), LeReadI16(p, NmeaHour), LeReadI16(p, NmeaMinute), LeReadI16(p, NmeaSecond),
                  LeReadI16(p, NmeaDay), LeReadI16(p, NmeaYear));
    WriteCompanion(line);
}

// --- Observer ----------------------------------------------------------------

void StorageDataProcessor::PreviewMessage(SonarMessage* message, int source, int)
{
    if (!message)
        return;
    const std::uint16_t type = SonarMessageType(message);
    // With SegyOnly 0 messages are written here, before the retyping below; done the other way
    // round, the sonar's data would be missing from the file. Above 0, OnMessage does the writing
    // instead, so a given setting uses one of the two places.
    if (state_ == RecordFileStatus::Recording && settings_.SegyOnly == 0 && type != TypeIgnored
        && source != ClassificationSource)
        WriteMessage(message);
    // With the playback file as the source, the sonar's data is ignored.
    if (settings_.AcquireMode && source == LinkSource)
        SetType(message, TypeIgnored);
}

void StorageDataProcessor::ProcessMessage(SonarMessage* message, int source, int)
{
    if (!message || state_ != RecordFileStatus::PlayingBack || source != LinkSource)
        return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    // During playback, live data pings become ignored so that they do not mix with the played
    // ones. Subsystem 44 and other message types pass.
    if (h.messageType == TypeData && h.subsystem != 44)
        SetType(message, TypeIgnored);
}

void StorageDataProcessor::OnMessage(SonarMessage* message, int source, int)
{
    // Settings are taken over before the message is looked at, so a new mode already holds for
    // this message. A null message is the idle call, which keeps playback and timed writes going.
    ApplySettings();
    if (!message) {
        IdleTick();
        return;
    }
    const std::uint16_t type = SonarMessageType(message);
    if (state_ == RecordFileStatus::Recording && settings_.SegyOnly > 0 && source != ClassificationSource) {
        // SegyOnly 1 records everything not ignored by this point; higher values record data
        // messages only.
        if (settings_.SegyOnly == 1 ? type != TypeIgnored : type == TypeData)
            WriteMessage(message);
    }
    if (type == TypeData) {
        WriteBathy(message);
        WriteDiagnostic(message);
    }
}

// --- Playback ----------------------------------------------------------------

void StorageDataProcessor::IdleTick()
{
    WriteGatheredIfDue();
    // The file opened by WriteBathy is closed here once the setting is off; turning it on again
    // appends to it.
    if (bathy_ && !settings_.SaveBathyData) {
        std::fclose(bathy_);
        bathy_ = nullptr;
    }
    const std::uint32_t now = ClockMilliseconds();
    // The signed difference copes with the clock wrapping round, and a clock that went back
    // refreshes the status at once instead of holding it up.
    if (static_cast<std::int32_t>(now - lastStatusMs_) >= static_cast<std::int32_t>(StatusIntervalMs)
        || static_cast<std::int32_t>(now - lastStatusMs_) < 0) {
        lastStatusMs_ = now;
        if (state_ != RecordFileStatus::IdleLive && state_ != RecordFileStatus::IdlePlayback)
            UpdateFileStatus();
    }
    if (state_ != RecordFileStatus::PlayingBack || settings_.Mode == StorageSettings::PlaybackPaused
        || settings_.PlaybackRate <= 0)
        return;
    const std::int64_t elapsed = static_cast<std::int32_t>(now - burstStartMs_);
    // After a long gap or a clock that went back, pacing starts afresh from now, so the missed
    // time is not made up with a burst.
    if (elapsed > BurstResetMs || elapsed < 0) {
        burstStartMs_ = now;
        burstCount_ = 0;
        return;
    }
    // Messages due since the last burst. At a rate of 10 per second, 50 ms gives 0 and the start
    // time is kept, so the time adds up; at 100 ms one message is due.
    std::int64_t n = elapsed * settings_.PlaybackRate / 1000 - burstCount_;
    // What exceeds the cap is dropped from the schedule, as the start time moves to now after the
    // burst.
    if (n > MaxMessagesPerTick)
        n = MaxMessagesPerTick;
    if (n <= 0)
        return;
    // ReadOne may end playback and close the file, so the handle is tested before each message.
    for (std::int64_t i = 0; i < n && file_; ++i)
        if (!ReadOne())
            break;
    burstStartMs_ = now;
    burstCount_ = 0;
}

bool StorageDataProcessor::ReadBytes(void* buffer, std::size_t n)
{
    // A short read counts as failure, whether the file ended or could not be read; callers treat
    // both as the end of the file.
    return std::fread(buffer, 1, n, file_) == n;
}

// Closes the file and publishes the final state. A reason is passed when something went wrong;
// null means an ordinary end, which is reported as a problem only if nothing was played.
void StorageDataProcessor::EndPlayback(int state, const char* why)
{
    // A file that ends before anything of it played was no recording.
    if (state == RecordFileStatus::PlaybackEnded && playedFromFile_ == 0) {
        state = RecordFileStatus::Failed;
        if (!why)
            why = "the file holds nothing to play";
    }
    if (why) {
        RefusePlayback(why);
        ++skips_;
    }
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    state_ = state;
    UpdateFileStatus();
}

void StorageDataProcessor::RefusePlayback(const std::string& why)
{
    playbackProblem_ = settings_.PlaybackFile + ": " + why;
    // Counted per refusal, so the same text given twice can still be told apart from one refusal.
    ++playbackProblemCount_;
    Log().AddLine("PLAYBACK : " + playbackProblem_);
}

void StorageDataProcessor::Skip(const char* why)
{
    Log().AddLine(std::string("PLAYBACK : ") + why);
    ++skips_;
}

// Returns 1 when a message was taken from the file, even if the hub refused it, and 0 to end the
// current burst. A 0 does not always mean the end: with a full queue or a skipped ping the file
// stays open and a later tick goes on.
int StorageDataProcessor::ReadOne()
{
    if (!file_)
        return 0;
    // Leaves a quarter of the queue to other senders. With a size of 100 reading stops at 76
    // waiting messages; nothing has been read yet, so no message is lost.
    if (hub_.GetQueueCount() > hub_.GetQueueSize() * 3 / 4)
        return 0;
    // The exchange takes the request and clears it in one step, so a seek asked for meanwhile is
    // kept for the next call. The distance counts from the current position.
    if (const std::int64_t seek = pendingSeek_.exchange(0); seek != 0)
        std::fseek(file_, static_cast<long>(seek), SEEK_CUR);

    std::uint8_t head[HeaderBytes];
    std::size_t have = 0;
    if (playbackFormat_ < 0) {
        if (const std::string why = ForeignFile(); !why.empty()) {
            EndPlayback(RecordFileStatus::Failed, why.c_str());
            return 0;
        }
        if (!ReadBytes(head, 2)) {
            EndPlayback(RecordFileStatus::PlaybackEnded, nullptr);
            return 0;
        }
        // The first two bytes decide for the whole file. They stay in head and have becomes 2, so
        // the read that follows fetches only the rest of the header.
        playbackFormat_ = LeRead16(std::span<const std::uint8_t>(head, 2), 0) == SonarMessageHeader::Marker ? 1 : 0;
        have = 2;
    }

    SonarMessage* message = nullptr;
    if (playbackFormat_ == 1) {
        if (!ReadBytes(head + have, HeaderBytes - have)) {
            EndPlayback(RecordFileStatus::PlaybackEnded, nullptr);
            return 0;
        }
        SonarMessageHeader h;
        h.Read(std::span<const std::uint8_t>(head, HeaderBytes));
        if (h.marker != SonarMessageHeader::Marker) {
            EndPlayback(RecordFileStatus::Failed, "bad marker in the played file");
            return 0;
        }
        // Tested before allocating, so a damaged length cannot ask for a huge block. Subtracting
        // on the limit's side avoids an overflow in the sum.
        if (h.payloadBytes > MaxMessageBytes - HeaderBytes) {
            EndPlayback(RecordFileStatus::Failed, "message longer than the limit in the played file");
            return 0;
        }
        // From here on each early return has to free the message, until Post accepts it.
        message = SonarMessageAllocateUnfilled(HeaderBytes + h.payloadBytes);
        if (!message) {
            EndPlayback(RecordFileStatus::Failed, "no memory for a played message");
            return 0;
        }
        std::span<std::uint8_t> bytes = SonarMessageBytes(message);
        std::memcpy(bytes.data(), head, HeaderBytes);
        if (!ReadBytes(bytes.data() + HeaderBytes, h.payloadBytes)) {
            SonarMessageFree(message);
            EndPlayback(RecordFileStatus::PlaybackEnded, h.payloadBytes ? "the played file ends inside a message" : nullptr);
            return 0;
        }
    } else {
        std::uint8_t dh[DataHeaderBytes];
        std::memcpy(dh, head, have);
        if (!ReadBytes(dh + have, DataHeaderBytes - have)) {
            EndPlayback(RecordFileStatus::PlaybackEnded, nullptr);
            return 0;
        }
        std::span<std::uint8_t> d(dh);
        const std::uint32_t samples = LeRead16(d, Samples);
        std::uint32_t sampleBytes = samples * 2;
        const int format = LeReadI16(d, DataFormat);
        // For these formats the interval tells how samples is counted. Above 999 it is the number
        // of 4-byte samples. Otherwise it counts 2-byte words: samples 2000 with interval 50 means
        // 4000 bytes, and the header is rewritten to 1000 samples and interval 50000.
        if (format == 1 || format == 9) {
            const std::uint32_t interval = LeRead32(d, SampleInterval);
            if (interval > 999) {
                sampleBytes = samples * 4;
            } else {
                // The interval of this file is in microseconds.
                LeWrite16(d, Samples, static_cast<std::uint16_t>(samples / 2));
                LeWrite32(d, SampleInterval, interval * 1000);
            }
        }
        if (sampleBytes == 0) {
            EndPlayback(RecordFileStatus::Failed, "bare ping without samples");
            return 0;
        }
        if (sampleBytes >= MaxBareSampleBytes) {
            // Too large to post: stepped over whole.
            if (std::fseek(file_, static_cast<long>(sampleBytes), SEEK_CUR) != 0) {
                EndPlayback(RecordFileStatus::Failed, "bare ping past the end");
                return 0;
            }
            Skip("bare ping too large to post");
            return 0;
        }
        // A bare ping has no message header, so one is made around it, with the low byte of its
        // channel number as the channel.
        const SonarMessageHeader h = SonarMessageHeader::Make(
            TypeData, 0, 0, static_cast<std::uint8_t>(LeRead32(d, ChannelNumber) & 0xFF), DataHeaderBytes + sampleBytes);
        message = SonarMessageAllocateUnfilled(HeaderBytes + DataHeaderBytes + sampleBytes);
        if (!message) {
            EndPlayback(RecordFileStatus::Failed, "no memory for a played ping");
            return 0;
        }
        SonarMessageHeader zeroed = h;
        zeroed.protocolVersion = 0;
        zeroed.sequence = 0;
        SonarMessageSetHeader(message, zeroed);
        std::span<std::uint8_t> bytes = SonarMessageBytes(message);
        std::memcpy(bytes.data() + HeaderBytes, dh, DataHeaderBytes);
        if (!ReadBytes(bytes.data() + HeaderBytes + DataHeaderBytes, sampleBytes)) {
            SonarMessageFree(message);
            EndPlayback(RecordFileStatus::PlaybackEnded, "the played file ends inside a ping");
            return 0;
        }
    }

    // Read once, so the tests below go by the type in the file even after the message has been
    // retyped.
    const std::uint16_t type = SonarMessageType(message);
    if (!(settings_.Flags & 1) && (type == 2002 || type == 2020 || type == 2040 || type == 2060))
        SetType(message, TypeIgnored);
    // A ping outside the range is still posted, as an ignored message, so it counts towards the
    // playback rate like the others.
    if (type == TypeData && settings_.PlaybackRangeType != 0 && OutsideRange(SonarMessagePayload(message)))
        SetType(message, TypeIgnored);
    // MarkStart reads the type afresh, so pings just set to ignored use up no marks and the first
    // pings inside the range get them.
    if (settings_.MarkFileStart)
        MarkStart(message);
    // Logged before posting, since an accepted message belongs to the hub and may no longer be
    // touched here. A refused one is still ours and is freed.
    Log().LogData(message);
    ++playedFromFile_;
    if (hub_.Post(message, PlaybackSource, 0) != 0) {
        SonarMessageFree(message);
        ++skips_;
    }
    return 1;
}

// Returns why the file cannot be played, or an empty string if it may be. It leaves the file at
// its beginning, where the format test of ReadOne expects it.
std::string StorageDataProcessor::ForeignFile()
{
    // Vantu plays its own recordings: whole sonar messages, or the bare
    // pings of its older files. SEG-Y and XTF files would be read as bare
    // pings and play garbage, or nothing.
    std::uint8_t start[nerivade::SegyTextHeaderSize + nerivade::SegyBinaryHeaderSize];
    const std::size_t got = std::fread(start, 1, sizeof start, file_);
    std::fseek(file_, 0, SEEK_SET);
    std::string lower = settings_.PlaybackFile;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto endsWith = [&lower](const char* tail) {
        const std::size_t n = std::strlen(tail);
        return lower.size() >= n && lower.compare(lower.size() - n, n, tail) == 0;
    };
    std::string why;
    // The length test comes first, because after a short read the rest of start is not filled. A
    // file that begins with the message marker is not taken for SEG-Y by its contents, though its
    // name can still rule it out.
    const bool segyHeaders = got == sizeof start &&
                             nerivade::ReadSegyBinaryHeader(std::span<const std::uint8_t>(
                                                                start + nerivade::SegyTextHeaderSize,
                                                                nerivade::SegyBinaryHeaderSize),
                                                            why)
                                 .has_value() &&
                             LeRead16(std::span<const std::uint8_t>(start, 2), 0) != SonarMessageHeader::Marker;
    if (endsWith(".sgy") || endsWith(".segy") || segyHeaders)
        return "a SEG-Y file; Vantu plays only its own recordings (QDX)";
    // An XTF file begins with its format byte 123 and system type 1.
    if (endsWith(".xtf") || (got >= 2 && start[0] == 123 && start[1] == 1))
        return "an XTF file; Vantu plays only its own recordings (QDX)";
    return {};
}

bool StorageDataProcessor::OutsideRange(std::span<const std::uint8_t> p) const
{
    // A payload too short to hold the fields counts as inside the range and is left as it is.
    if (p.size() < DataHeaderBytes)
        return false;
    int dLat = 0;
    int dLon = 0;
    if (options_.antennaOffset && settings_.PlaybackRangeType >= 2)
        options_.antennaOffset(p.first(DataHeaderBytes), dLat, dLon);
    std::int64_t value = 0;
    switch (settings_.PlaybackRangeType) {
    case 1:
        value = LeReadI32(p, PingNumber);
        break;
    case 2:
        // Summed in 64 bits, as a coordinate near the 32-bit limit plus its offset could overflow.
        value = std::int64_t{LeReadI32(p, GroupCoordY)} + dLat;
        break;
    case 3:
        value = std::int64_t{LeReadI32(p, GroupCoordX)} + dLon;
        break;
    default:
        return false;
    }
    // Both bounds belong to the range: with 100 to 200, pings 100 and 200 are played and 99 and
    // 201 are not.
    return value < settings_.PlaybackRange0 || value > settings_.PlaybackRange1;
}

void StorageDataProcessor::MarkStart(SonarMessage* message)
{
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.messageType != TypeData && h.messageType != TypeSideScan)
        return;
    int channel = h.channel;
    if (options_.channelBase)
        channel += options_.channelBase(h.subsystem);
    // Two bits per channel in a 64-bit mask: channels past 31 are not marked.
    if (channel < 0 || channel >= 32)
        return;
    // Channel 3, for example, has bits 6 and 7. Its first message clears bit 6, its second bit 7,
    // and later ones return below untouched, so the first two messages of a channel are marked.
    const std::uint64_t low = std::uint64_t{1} << (2 * channel);
    const std::uint64_t high = low << 1;
    if (!(markMask_ & (low | high)))
        return;
    std::span<std::uint8_t> p = SonarMessagePayload(message);
    if (h.messageType == TypeData && p.size() >= DataHeaderBytes)
        LeWriteI16(p, MarkNumber, 1);
    else if (h.messageType == TypeSideScan && p.size() >= 36)
        LeWrite16(p, 34, 0);
    // The bit is spent even if the payload was too short to hold the field.
    if (markMask_ & low)
        markMask_ &= ~low;
    else
        markMask_ &= ~high;
}

} // namespace vantu
