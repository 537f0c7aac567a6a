/*
 * Records the hub's messages into a set of files sharing one base name, QDX with SEG-Y or XTF
 * beside it if chosen, and plays recordings back into the hub. The hub drives it: a call with a
 * message may write that message, and a call without one does timed work and steps the playback.
 * Operator commands change only the settings store; SyncSettings notices the new change count at
 * the next hub call and opens or closes files. Readers on other threads get the copy that Publish
 * makes under statusLock_. XTF pings arrive by their own path, guarded by xtfLock_.
 */
#include "subbottom/StorageManager.h"

#include "core/MessageDiagnostics.h"
#include "core/MessageProcessor.h"
#include "core/MessageTypes.h"
#include "core/PingCounts.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "core/acquisition/MessageLog.h"
#include "platform/clock/Clock.h"
#include "platform/profile/WindowsPath.h"
#include "recording/RecordFileSet.h"
#include "subbottom/DisplayParameterStore.h"
#include "subbottom/GeneralSettings.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StorageSettingsStore.h"
#include "subbottom/SubBottomXtf.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace subbottom {

using namespace nerivade;
namespace clock = platform::clock;

namespace {

// 28 bits, two for each of 14 channels, so MarkPlayed can mark two pings of each channel in a
// newly opened file.
constexpr std::uint32_t PlaybackMarkMask = 0x0FFFFFFF;
// In messages per second, as RunPlayback counts them.
constexpr int MaxPlaybackRate = 10000;

// Only the type changes. Turning a message into a keep-alive is how this class withholds it from
// recording and other use without taking it out of the hub's hands.
void Retype(SonarMessage* message, std::uint16_t type)
{
    SonarMessageHeader h = SonarMessageGetHeader(message);
    h.messageType = type;
    SonarMessageSetHeader(message, h);
}

// The file number a taken base name gets with its numbered name.
int NumberAfter(const std::string& base)
{
    const std::size_t dot = base.find_last_of('.');
    const std::size_t slash = base.find_last_of("\\/");
    // Only an ending of exactly three digits counts as a number: "Line.007" gives 8, "Line" and
    // "Line.12" give 1. A dot before the last slash belongs to a directory and is ignored.
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot) || base.size() - dot - 1 != 3)
        return 1;
    int n = 0;
    for (std::size_t i = dot + 1; i < base.size(); ++i) {
        if (base[i] < '0' || base[i] > '9')
            return 1;
        n = n * 10 + (base[i] - '0');
    }
    return n + 1;
}

std::string Native(const std::string& path) { return platform::profile::NativePath(path); }

} // namespace

void StorageManager::Closer::operator()(std::FILE* f) const
{
    if (f)
        std::fclose(f);
}

StorageManager::StorageManager(StorageSettingsStore& store, MessageProcessor& hub, SonarIF* sonar)
    : store_(store), hub_(hub), sonar_(sonar), log_(vantu::MessageLog::Instance())
{
    // Called for each ping, so a gain, sound speed or mark changed during a recording applies from
    // the next ping on.
    xtfSources_.gainDb = [] {
        const DisplayProcessingParameters& r = DisplayParameterStore::Instance().PeekRecord(0);
        return static_cast<float>(r.Gain + r.SSGain) + r.RefGain0;
    };
    xtfSources_.soundSpeed = [] { return GeneralSettings::Instance().GetWaterSoundSpeed(); };
    xtfSources_.eventMark = [] { return GeneralSettings::Instance().Get().MarkNumber; };
    Publish();
}

StorageManager::~StorageManager() { Shutdown(); }

void StorageManager::Register()
{
    // The exchange makes a repeated call harmless: the observer is added once, and Shutdown
    // removes it only if it was added.
    if (registered_.exchange(true))
        return;
    // The file status is refreshed by the hub's thread at its next call.
    hub_.AddObserver(this);
}

void StorageManager::Shutdown()
{
    // Stops the hub's calls before the files are closed. The destructor comes here too, so a
    // second run must find nothing left to do.
    if (registered_.exchange(false))
        hub_.RemoveObserver(this);
    ClosePlaybackFile();
    CloseRecordFiles();
    Publish();
}

// --- Observer ----------------------------------------------------------------

void StorageManager::PreviewMessage(SonarMessage* message, int source, int)
{
    // While AcquireMode is not 0, live messages become keep-alives, so they neither mix with
    // played data nor get recorded. EndPlayback sets the mode back to 0.
    if (message && SonarMessageType(message) != MessageTypeKeepAlive && settings_.AcquireMode != 0 &&
        source == LiveSource)
        Retype(message, MessageTypeKeepAlive);
}

void StorageManager::ProcessMessage(SonarMessage* message, int source, int)
{
    // Rests on the playback state rather than on AcquireMode: while a file is playing, live sonar
    // data of subsystems other than 44 is withheld as well.
    if (!message || source != LiveSource || playbackState_ != Playing)
        return;
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    if (h.subsystem != 44 && h.messageType == MessageTypeSonarData)
        Retype(message, MessageTypeKeepAlive);
}

void StorageManager::OnMessage(SonarMessage* message, int source, int)
{
    // Comes first, so that this very message is already handled under the new settings.
    SyncSettings();
    if (message) {
        const std::uint16_t type = SonarMessageType(message);
        // With SEG-Y or XTF beside it, the QDX file too receives sonar data only.
        const bool dataOnly = settings_.StorageFormat == StorageSettings::QdxAndSegy ||
                              settings_.StorageFormat == StorageSettings::QdxAndXtf;
        if (recordState_ == Recording && settings_.StorageFormat != 0 && !(dataOnly && type != MessageTypeSonarData) &&
            type != MessageTypeKeepAlive && source != UnrecordedSource)
            WriteRecordMessage(message);
        if (type == MessageTypeSonarData && recordState_ == Recording && settings_.Diagnostics != 0)
            WriteDiagnostics(message);
    } else {
        // A call without a message is the idle call, where the work that depends on time is done.
        const std::uint32_t t = clock::TickCount();
        // Gathered messages must reach the disk even when no new ones arrive to push them out.
        if (qdx_ && recordState_ == Recording && !qdxGathered_.WriteIfDue(qdx_.get(), t))
            QdxWriteFault();
        // The second test catches the tick count wrapping round to zero; the refresh then happens
        // at once.
        if (t - lastStatusMs_ > StatusIntervalMs || t < lastStatusMs_) {
            lastStatusMs_ = t;
            if (recordState_ != RecordStopped || playbackState_ != PlaybackClosed)
                RefreshFileStatus();
        }
        RunPlayback();
    }
    Publish();
}

void StorageManager::SyncSettings()
{
    // The count is read before the settings. If a change lands between the two reads, the older
    // count is remembered and the next call loads again.
    const int count = store_.GetChangeCount();
    if (count == changeCount_)
        return;
    const StorageSettings s = store_.GetSettings();
    // Compared with the old settings, so this must come before settings_ is replaced.
    const bool playbackChanged = s.PlaybackFile != settings_.PlaybackFile || s.PlaybackMode != settings_.PlaybackMode;
    const bool recordChanged = s.RecordFile != settings_.RecordFile || s.RecordMode != settings_.RecordMode;
    const int previousPlaybackMode = settings_.PlaybackMode;
    settings_ = s;
    segyFormat_.SetOptions({s.SegyRecordFloatOption, s.SegyRecordAsciiOption, s.Flags});
    if (recordChanged) {
        if (settings_.RecordMode != StorageSettings::Record) {
            // Leaving Record mode is what clears a RecordFault. OpenRecordFiles does not start
            // from a fault, so the operator has to stop before recording again.
            recordState_ = RecordStopped;
            CloseRecordFiles();
        } else {
            CloseRecordFiles();
            StartRecordFiles();
        }
    }
    if (playbackChanged || settings_.AcquireMode != lastAcquireMode_) {
        lastAcquireMode_ = settings_.AcquireMode;
        const bool pause = settings_.PlaybackMode == StorageSettings::Pause;
        const bool resume = settings_.PlaybackMode == StorageSettings::Play && previousPlaybackMode == StorageSettings::Pause;
        // Pausing and resuming keep the file open at its place; any other change closes it and
        // starts the chosen file from the beginning.
        if (!pause && !resume) {
            ClosePlaybackFile();
            // OpenPlaybackFile works only from the closed state, so an earlier end or fault is
            // cleared here.
            playbackState_ = PlaybackClosed;
            OpenPlaybackFile();
        }
    }
    changeCount_ = count;
    RefreshFileStatus();
}

// --- Record files ------------------------------------------------------------

std::string StorageManager::TimeStampBase() const
{
    return RecordFileSet::TimeStampName(settings_.RecordDir, clock::WallTimeSeconds());
}

void StorageManager::StartRecordFiles()
{
    qdxBytes_ = 0.0;
    xtfBytes_ = 0.0;
    bytesAtReopen_ = 0.0;
    xtfBytesAtReopen_ = 0.0;
    // Cleared only at the start of a recording, so the warning outlasts the later files of the
    // same recording.
    segyLengthWarning_ = false;
    if (settings_.RecordFile.empty())
        baseName_ = TimeStampBase();
    else
        baseName_ = settings_.RecordDir.empty() ? settings_.RecordFile : settings_.RecordDir + "\\" + settings_.RecordFile;
    qdxWriter_ = &qdxFormat_;
    // Without a SEG-Y writer, each SEG-Y step further on is passed over.
    segyWriter_ = settings_.StorageFormat == StorageSettings::QdxAndSegy ? &segyFormat_ : nullptr;
    OpenRecordFiles();
}

void StorageManager::NextRecordFiles()
{
    qdxBytes_ = 0.0;
    xtfBytes_ = 0.0;
    bytesAtReopen_ = 0.0;
    xtfBytesAtReopen_ = 0.0;
    // A recording without a given name gets a fresh time stamp; a named one moves on from the
    // current base name.
    baseName_ = settings_.RecordFile.empty() ? TimeStampBase() : RecordFileSet::NextExplicitName(baseName_);
    OpenRecordFiles();
}

bool StorageManager::CreateNew(File& file, const std::string& path, bool& taken)
{
    // Cleared so that a value left by an earlier call cannot pass for a taken name.
    errno = 0;
    // Exclusive: an existing file is never overwritten.
    std::FILE* f = std::fopen(Native(path).c_str(), "wbx");
    // Tells a name already in use, where the next name is tried, from a real failure such as a
    // missing directory.
    taken = !f && errno == EEXIST;
    if (!f)
        return false;
    // Unbuffered, so that a failed write shows at once.
    std::setvbuf(f, nullptr, _IONBF, 0);
    file.reset(f);
    return true;
}

bool StorageManager::Reopen(File& file, const std::string& path)
{
    // The old handle is closed first. If opening fails, the file stays empty and the caller has to
    // treat that as a fault.
    file.reset();
    std::FILE* f = std::fopen(Native(path).c_str(), "r+b");
    if (!f || std::fseek(f, 0, SEEK_END) != 0) {
        if (f)
            std::fclose(f);
        return false;
    }
    std::setvbuf(f, nullptr, _IONBF, 0);
    file.reset(f);
    return true;
}

void StorageManager::OpenRecordFiles()
{
    // After a fault nothing is opened until SyncSettings has set the state to stopped.
    if (recordState_ != RecordStopped && recordState_ != Recording)
        return;
    fileNumber_ = 0;
    bool fault = false;
    // Each pass tries to create the whole set under one base name. If "Line.qdx" can be made but
    // "Line.sgy" exists, the new "Line.qdx" is removed and both are tried under the next name, so
    // the files of a set match.
    for (;;) {
        struct Slot {
            File& file;
            std::string& path;
            const char* ending;
            bool wanted;
        };
        Slot slots[] = {
            {qdx_, qdxPath_, ".qdx", true},
            {segy_, segyPath_, ".sgy", settings_.StorageFormat == StorageSettings::QdxAndSegy},
            {xtfFile_, xtfPath_, ".xtf", settings_.StorageFormat == StorageSettings::QdxAndXtf},
        };
        std::vector<std::string> created;
        bool taken = false;
        fault = false;
        for (Slot& s : slots) {
            if (!s.wanted || s.file)
                continue;
            const std::string path = baseName_ + s.ending;
            // Makes the next XTF ping write the file header before its own record.
            if (s.ending == std::string(".xtf"))
                newXtfFile_ = true;
            if (CreateNew(s.file, path, taken)) {
                s.path = path;
                created.push_back(path);
                continue;
            }
            // A failure other than a taken name would recur under any name, so it ends the search.
            fault = !taken;
            break;
        }
        if (!taken && !fault)
            break;
        // The whole set moves to the next name: the files this pass made
        // are closed and, being empty, removed.
        CloseRecordFiles();
        for (const std::string& path : created) {
            std::error_code ec;
            std::filesystem::remove(Native(path), ec);
        }
        // The length limit ends the search when taken names have led to too long a base name.
        if (fault || baseName_.size() > MaxBaseNameLength) {
            fault = true;
            MessageDiagnostic("Record: cannot create the record files of %s\n", baseName_.c_str());
            break;
        }
        // Worked out from the base name before that is replaced: after "Line" the number is 1,
        // after "Line.001" it is 2.
        fileNumber_ = NumberAfter(baseName_);
        baseName_ = RecordFileSet::NumberedName(baseName_);
    }
    if (fault) {
        recordState_ = RecordFault;
    } else {
        recordState_ = Recording;
        // The block buffer starts afresh for the new file, before its format writes the opening
        // part.
        qdxGathered_.Start();
        if (qdxWriter_)
            qdxWriter_->BeginFile(qdx_.get());
        if (segyWriter_ && segy_)
            segyWriter_->BeginFile(segy_.get());
        if (settings_.Diagnostics != 0) {
            // The diagnostics file is an extra: when it cannot be created, recording goes on
            // without it.
            bool taken = false;
            CreateNew(diagnostics_, baseName_ + ".alt", taken);
        }
        log_.OpenFileLog(qdxPath_);
    }
    RefreshFileStatus();
}

void StorageManager::WriteFault()
{
    // Set before the files close, because closing publishes the status and the operator should see
    // the fault in it.
    recordState_ = RecordFault;
    log_.AddLine("RECORD : File write error");
    CloseRecordFiles();
}

void StorageManager::QdxWriteFault()
{
    // Must come first: it closes the file that is then shortened.
    WriteFault();
    // The closed QDX file keeps its whole messages only.
    std::error_code ec;
    // With an error code given, a failed cut is passed over instead of throwing.
    std::filesystem::resize_file(Native(qdxPath_), qdxGathered_.BytesInFile(), ec);
}

void StorageManager::WriteRecordMessage(const SonarMessage* message)
{
    bool newFile = false;
    // The SEG-Y format can ask for a new file before this message; the whole set then moves on,
    // not the SEG-Y file alone.
    if (segy_ && segyWriter_)
        newFile = segyWriter_->NeedsNewFile(message);
    bool split = newFile;
    if (qdx_) {
        // The limit is in megabytes of 1000000 bytes, and zero or less means none. It is tested
        // before writing, so the message that finds 100 MB reached under a limit of 100 goes into
        // the next set.
        if (settings_.MaxRecordSize > 0 && qdxBytes_ * 1e-6 >= settings_.MaxRecordSize) {
            split = true;
        } else if (!newFile && qdxBytes_ - bytesAtReopen_ > ReopenBytes) {
            // Closed and opened again at its end, so that its size on disk
            // stays current.
            bytesAtReopen_ = qdxBytes_;
            // The gathered block goes out first, since the handle it is meant for is about to be
            // closed.
            if (!qdxGathered_.Write(qdx_.get())) {
                QdxWriteFault();
                return;
            }
            if (!Reopen(qdx_, qdxPath_) || (segy_ && !Reopen(segy_, segyPath_))) {
                WriteFault();
                return;
            }
        }
    }
    if (split) {
        CloseRecordFiles();
        CloseXtfFile();
        NextRecordFiles();
    }
    // The move to a new set may have failed, and then there is no file for this message.
    if (!qdx_ || !qdxWriter_)
        return;
    // The QDX messages are gathered and written in blocks (a ping counts as
    // recorded once it is in the file).
    const std::span<const std::uint8_t> whole = QdxFileFormat::WholeMessage(message);
    const SonarMessageHeader header = SonarMessageGetHeader(message);
    // q and s hold the bytes written for QDX and SEG-Y; -1 marks a failure and 0 means nothing was
    // written.
    std::int64_t q = static_cast<std::int64_t>(whole.size());
    if (!whole.empty() &&
        !qdxGathered_.Add(qdx_.get(), whole,
                          header.messageType == MessageTypeSonarData ? PingCountKey(header.subsystem, header.channel) : -1,
                          clock::TickCount()))
        q = -1;
    std::int64_t s = 0;
    if (segy_ && segyWriter_) {
        SonarDataHeader h;
        // A trace above the limit is still written; only the warning in the file status is raised.
        if (SonarMessageType(message) == MessageTypeSonarData && h.Read(SonarMessagePayload(message)) &&
            h.SampleCount() > LongTraceSamples)
            segyLengthWarning_ = true;
        s = segyWriter_->WriteMessage(segy_.get(), message);
    }
    if (q > 0)
        qdxBytes_ += static_cast<double>(q);
    // The QDX result is judged first, because its fault also shortens the file to whole messages.
    if (q < 0) {
        QdxWriteFault();
        return;
    }
    if (s < 0) {
        WriteFault();
        return;
    }
    if (qdx_)
        log_.FileLogTick();
}

void StorageManager::WriteXtfBytes(const void* bytes, std::size_t length, bool checkSize)
{
    if (length == 0)
        return;
    // WriteXtfPing already holds this lock when it calls here, so the lock has to be a recursive
    // one.
    std::lock_guard hold(xtfLock_);
    if (!xtfFile_)
        return;
    bool split = false;
    if (checkSize) {
        // Decided before the write but acted on after it: these bytes still end the old file, and
        // the next record opens the new set. Pieces inside a record pass checkSize as false, so a
        // record is not divided between files.
        split = settings_.MaxRecordSize > 0 && xtfBytes_ * 1e-6 >= settings_.MaxRecordSize;
    } else if (xtfBytes_ - xtfBytesAtReopen_ > ReopenBytes) {
        xtfBytesAtReopen_ = xtfBytes_;
        if (!Reopen(xtfFile_, xtfPath_)) {
            recordState_ = RecordFault;
            CloseXtfFile();
            return;
        }
    }
    if (!WriteAll(xtfFile_.get(), bytes, length)) {
        recordState_ = RecordFault;
        CloseXtfFile();
        return;
    }
    xtfBytes_ += static_cast<double>(length);
    if (split) {
        // The whole set moves on, so that its files keep one name.
        CloseRecordFiles();
        NextRecordFiles();
    }
}

void StorageManager::WriteXtfPing(const SonarDataHeader& h, std::span<const std::uint8_t> samples)
{
    // Held for the whole ping, so that CloseRecordFiles cannot take the file away between the
    // pieces of one record.
    std::lock_guard hold(xtfLock_);
    if (!xtfFile_)
        return;
    StorageSettings s = store_.GetSettings();
    const double db = s.XtfUseDisplayGains != 0 ? (xtfSources_.gainDb ? xtfSources_.gainDb() : 0.0f) : s.XtfGain;
    XtfPingOptions o;
    // Decibels to an amplitude factor: 20 dB gives 10, 0 dB gives 1.
    o.gain = std::pow(10.0, db * 0.05);
    o.rev18 = s.XtfRev18Format != 0;
    o.soundSpeed = xtfSources_.soundSpeed ? xtfSources_.soundSpeed() : 1500;
    o.eventMark = xtfSources_.eventMark ? xtfSources_.eventMark() : 0;
    const auto count = static_cast<std::int32_t>(h.SampleCount());
    // With this option on, an XTF file holds pings of one sample count. A ping with another count
    // moves the whole set to the next name, unless the file is still new.
    if (!newXtfFile_ && s.XtfNewFileOnSampleCount == 1 && count != s.XtfSampleCount) {
        CloseRecordFiles();
        NextRecordFiles();
        if (!xtfFile_)
            return;
    }
    // A ping that cannot be converted writes nothing and leaves newXtfFile_ set, so the file
    // header waits for the first usable one.
    if (!XtfSubBottomPing(h, samples, o, xtfRecord_))
        return;
    if (newXtfFile_) {
        // Only the sample count changes: taken and stored under the store's
        // lock, so that a change made meanwhile elsewhere is kept.
        store_.Lock();
        StorageSettings now = store_.GetSettings();
        now.XtfSampleCount = count;
        store_.SetSettings(now);
        store_.Unlock();
        const auto header = XtfSubBottomFileHeader(h, xtfPath_);
        WriteXtfBytes(header.data(), header.size(), true);
        // Cleared only after the header is written; from then on the sample count can cause a
        // change of file.
        newXtfFile_ = false;
        if (!xtfFile_)
            return;
    }
    // The record header and two bytes a sample: 1000 samples add 2000 bytes. Only the remainder
    // after them is written with the size check.
    const std::size_t body = XtfRecordHeaderBytes + 2 * std::size_t{h.SampleCount()};
    WriteXtfBytes(xtfRecord_.data(), body, false);
    WriteXtfBytes(xtfRecord_.data() + body, xtfRecord_.size() - body, true);
}

void StorageManager::WriteDiagnosticsLine(const char* text, std::size_t length)
{
    if (length == 0 || !diagnostics_)
        return;
    // A failed write here ends the whole recording, as a failed data write does.
    if (!WriteAll(diagnostics_.get(), text, length))
        WriteFault();
}

void StorageManager::WriteDiagnostics(const SonarMessage* message)
{
    const std::uint32_t t = clock::TickCount();
    // At most one line an interval; the second test lets a line through when the tick count has
    // wrapped round.
    if (!(t - lastDiagnosticsMs_ > DiagnosticsIntervalMs || t < lastDiagnosticsMs_))
        return;
    SonarDataHeader d;
    if (!d.Read(SonarMessagePayload(message)))
        return;
    char line[256];
    const int n = std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d %d %f\n",
                                static_cast<int>(d.PingNumber), d.GroupCoordX, d.GroupCoordY, d.NMEACourse, d.NMEASpeed,
                                d.NMEAHour, d.NMEAMinute, d.NMEASecond, d.NMEADay, d.NMEAYear, static_cast<double>(d.KP));
    // snprintf returns the length it would have needed, which can exceed the buffer, so the count
    // is held to the 255 characters really there.
    if (n > 0)
        WriteDiagnosticsLine(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1));
    // Set only after a readable header, so a ping that could not be read does not use up the
    // interval.
    lastDiagnosticsMs_ = t;
}

void StorageManager::CloseRecordFiles()
{
    // Noted before the handles go, since the file log is closed only if a file was open.
    const bool wasOpen = qdx_ || segy_ || xtfFile_;
    bool cut = false;
    // The last gathered messages are written while the file is still open. A failure is handled on
    // the spot, because WriteFault would call back into this method.
    if (qdx_ && !qdxGathered_.Write(qdx_.get())) {
        recordState_ = RecordFault;
        log_.AddLine("RECORD : File write error");
        cut = true;
    }
    // The formats finish their files through the open handles, so this comes before any reset.
    if (qdx_ && qdxWriter_)
        qdxWriter_->EndFile(qdx_.get());
    if (segy_ && segyWriter_)
        segyWriter_->EndFile(segy_.get());
    qdx_.reset();
    if (cut) {
        // The closed QDX file keeps its whole messages only.
        std::error_code ec;
        std::filesystem::resize_file(Native(qdxPath_), qdxGathered_.BytesInFile(), ec);
    }
    segy_.reset();
    {
        // Waits for an XTF ping that is just being written on another thread.
        std::lock_guard hold(xtfLock_);
        xtfFile_.reset();
    }
    diagnostics_.reset();
    if (wasOpen)
        log_.CloseFileLog();
    RefreshFileStatus();
}

void StorageManager::CloseXtfFile()
{
    {
        // The inner block lets go of the lock before the status refresh, which asks the file
        // system.
        std::lock_guard hold(xtfLock_);
        xtfFile_.reset();
    }
    RefreshFileStatus();
}

// --- Playback ----------------------------------------------------------------

RecordFileFormat* StorageManager::IdentifyPlaybackFormat(std::FILE* file)
{
    // The first format to claim the file wins, so this order settles a file that more than one
    // would accept.
    for (RecordFileFormat* f : {static_cast<RecordFileFormat*>(&segyReader_), static_cast<RecordFileFormat*>(&datFormat_),
                                static_cast<RecordFileFormat*>(&qdxFormat_)})
        if (f->Identify(file))
            return f;
    return nullptr;
}

void StorageManager::OpenPlaybackFile()
{
    if (playbackState_ != PlaybackClosed)
        return;
    playbackFormat_ = nullptr;
    // In any other mode nothing is opened, and the state stays closed.
    if (!playback_ && settings_.PlaybackMode == StorageSettings::Play) {
        playbackBytesRead_ = 0.0;
        playbackPath_ = settings_.PlaybackDir.empty() ? settings_.PlaybackFile
                                                      : settings_.PlaybackDir + "\\" + settings_.PlaybackFile;
        playbackProblem_.clear();
        playedFromFile_ = 0;
        // The playback page names a file as the record page names a
        // recording, by its base ("SonarData"), while the recorder writes
        // "SonarData.qdx": a name that is no file plays the recording of
        // that base, so the two pages' defaults meet.
        std::error_code ec;
        if (!settings_.PlaybackFile.empty() && !std::filesystem::is_regular_file(Native(playbackPath_), ec)
            && std::filesystem::is_regular_file(Native(playbackPath_ + ".qdx"), ec))
            playbackPath_ += ".qdx";
        playback_.reset(std::fopen(Native(playbackPath_).c_str(), "rb"));
        if (!playback_) {
            // Kept at once, before a later call can change errno.
            const int error = errno;
            playbackState_ = PlaybackFault;
            PlaybackProblem(std::string("cannot be opened: ") + std::strerror(error));
        } else if (!(playbackFormat_ = IdentifyPlaybackFormat(playback_.get()))) {
            playbackState_ = PlaybackFault;
            // A file named as SEG-Y hears what the SEG-Y rules refused.
            const std::string& name = settings_.PlaybackFile;
            const bool segy = name.size() > 4 && (name.compare(name.size() - 4, 4, ".sgy") == 0 ||
                                                  name.compare(name.size() - 4, 4, ".SGY") == 0);
            PlaybackProblem(segy && !segyReader_.Problem().empty()
                                ? segyReader_.Problem()
                                : "not a recording this program plays (QDX, SEG-Y or block file)");
        } else {
            playbackState_ = Playing;
            // Each newly opened file gets its start marks afresh.
            markMask_ = PlaybackMarkMask;
        }
    }
    RefreshFileStatus();
}

void StorageManager::PlaybackProblem(const std::string& why)
{
    std::string name = settings_.PlaybackFile;
    if (name.empty())
        name = playbackPath_;
    playbackProblem_ = name + ": " + why;
    log_.AddLine("PLAYBACK : " + playbackProblem_);
}

void StorageManager::ClosePlaybackFile()
{
    // Leaves playbackState_ alone, so that an end or fault set just before stays visible to the
    // operator.
    if (!playback_)
        return;
    playback_.reset();
    RefreshFileStatus();
}

void StorageManager::MarkPlayed(SonarMessage* message)
{
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    int c = h.channel;
    if (sonar_) {
        const SubsystemSettings s = sonar_->GetSettings();
        // Channels of the sonar's own subsystem are shifted by its offset before their mark bits
        // are chosen.
        if (h.subsystem == s.SubSystem)
            c += s.SubsystemChannelOffset;
    }
    // Two bits a channel in 28 bits: other channels are never marked.
    if (c < 0 || c >= MarkedChannels || h.messageType != MessageTypeSonarData)
        return;
    // Channel 3 uses bits 6 and 7: low is 64 and bits is 192.
    const std::uint32_t low = 1u << (2 * c);
    const std::uint32_t bits = low | (low << 1);
    if (!(markMask_ & bits))
        return;
    const std::span<std::uint8_t> p = SonarMessagePayload(message);
    SonarDataHeader d;
    if (d.Read(p)) {
        d.MarkNumber = 1;
        d.Write(p);
    }
    // The first marked ping clears the low bit, the second clears the pair, and from the third on
    // the test above returns early.
    if (markMask_ & low)
        markMask_ &= ~low;
    else
        markMask_ &= ~bits;
}

// Reads one message and hands it on. Zero tells RunPlayback to stop for this call; any other value
// lets it go on.
int StorageManager::PlaybackStep()
{
    if (!playback_ || !playbackFormat_)
        return 0;
    // Holds back above three quarters of the queue, leaving room for other messages. Nothing has
    // been read yet, so no record is lost.
    if (hub_.GetQueueCount() > 3 * hub_.GetQueueSize() / 4)
        return 0;
    std::int64_t count = 0;
    SonarMessage* message = playbackFormat_->ReadMessage(playback_.get(), count);
    if (!message || count < 0) {
        SonarMessageFree(message);
        // No message and a count of zero is the regular end of the file; anything else that lands
        // here is damage.
        playbackState_ = !message && count == 0 ? PlaybackEnded : PlaybackFault;
        if (playbackState_ == PlaybackFault) {
            const std::string why = playbackFormat_->Problem();
            PlaybackProblem(why.empty() ? "a damaged record ends the playback" : why);
        } else if (playedFromFile_ == 0) {
            playbackState_ = PlaybackFault;
            PlaybackProblem("the file holds nothing to play");
        }
        ClosePlaybackFile();
        return 0;
    }
    ++playedFromFile_;
    playbackBytesRead_ += static_cast<double>(count);
    const std::uint16_t type = SonarMessageType(message);
    // Recorded navigation, analog, pressure and attitude messages take effect again only if the
    // operator asked for it; otherwise they pass as keep-alives.
    if ((type == MessageTypeNmeaText && settings_.ReparseNav == 0) ||
        (type == MessageTypeAnalogInputs && settings_.ReparseAnalogIO == 0) ||
        (type == MessageTypePressure && settings_.ReparsePressure == 0) ||
        (type == MessageTypeAttitude && settings_.ReparsePitch == 0))
        Retype(message, MessageTypeKeepAlive);
    if (settings_.MarkFileStart != 0)
        MarkPlayed(message);
    log_.LogData(message);
    const SonarMessageHeader h = SonarMessageGetHeader(message);
    // Played sonar data of subsystems other than 0 is not posted. The result is at least 1, so
    // that a zero count does not stop the loop.
    if (h.messageType == MessageTypeSonarData && h.subsystem != 0) {
        SonarMessageFree(message);
        return static_cast<int>(std::max<std::int64_t>(count, 1));
    }
    // On zero the hub has taken the message over; on any other result it is still ours to free.
    if (const int refused = hub_.Post(message, PlaybackSource, 0); refused != 0) {
        SonarMessageFree(message);
        return refused;
    }
    return 1;
}

void StorageManager::RunPlayback()
{
    if (playbackState_ != Playing || settings_.PlaybackMode == StorageSettings::Pause || settings_.PlaybackRate <= 0)
        return;
    const std::uint32_t t = clock::TickCount();
    // After a pause or a long gap the clock starts anew, so the missed time is not made up in one
    // burst.
    if (t - paceBase_ > PaceResetMs)
        paceBase_ = t;
    // At 20 messages a second, 100 ms make 2 due. The product is formed in 64 bits, as time and
    // rate together can exceed 32.
    const std::uint64_t due =
        std::uint64_t{t - paceBase_} * static_cast<std::uint32_t>(settings_.PlaybackRate) / 1000;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(due, MaxMessagesPerCall));
    // The base time stays where it is, so short intervals add up: at 20 a second, 30 ms give
    // nothing yet and 50 ms give one message.
    if (n == 0)
        return;
    for (std::uint32_t i = 0; i < n; ++i)
        if (!PlaybackStep())
            break;
    paceBase_ = t;
}

void StorageManager::RefreshFileStatus()
{
    if (playback_) {
        std::error_code ec;
        // Asked again at each refresh; a failed query reports 0.
        const auto size = std::filesystem::file_size(Native(playbackPath_), ec);
        playbackFileSize_ = ec ? 0.0 : static_cast<double>(size);
    }
    if (settings_.RecordDir.empty()) {
        // -1 says that no record directory is set, while 0 also stands for a failed query.
        freeSpaceMb_ = -1;
    } else {
        std::error_code ec;
        const auto space = std::filesystem::space(Native(settings_.RecordDir), ec);
        // Megabytes are capped at the largest int, so the conversion holds on a very large disk.
        freeSpaceMb_ = ec ? 0 : static_cast<int>(std::min<double>(static_cast<double>(space.available) * 1e-6, 2147483647.0));
    }
    Publish();
}

void StorageManager::Publish()
{
    // Assigned in place: on the idle calls nothing has changed, and the
    // strings keep their storage.
    std::lock_guard hold(statusLock_);
    // Filled under one lock, so a reader gets values that belong together. The change count in it
    // tells which settings they reflect.
    FileStatus& s = status_;
    s.baseName = baseName_;
    s.qdxPath = qdxPath_;
    s.segyPath = segyPath_;
    s.xtfPath = xtfPath_;
    s.playbackPath = playbackPath_;
    s.qdxBytes = qdxBytes_;
    s.xtfBytes = xtfBytes_;
    s.playbackBytesRead = playbackBytesRead_;
    s.playbackFileSize = playbackFileSize_;
    s.recordState = recordState_;
    s.playbackState = playbackState_;
    s.playbackProblem = playbackProblem_;
    s.freeSpaceMb = freeSpaceMb_;
    s.fileNumber = fileNumber_;
    s.segySizeExceeded = segyLengthWarning_;
    s.settingsCount = changeCount_;
}

// --- StorageState ------------------------------------------------------------

int StorageManager::GetAcquireMode() const { return store_.GetSettings().AcquireMode; }

bool StorageManager::IsPlaybackActive() const { return store_.IsPlaybackActive(); }

bool StorageManager::IsPlaybackRunning() const
{
    // Both are needed: after a file has ended the setting still says Play, but the published state
    // no longer does.
    return store_.GetSettings().PlaybackMode == StorageSettings::Play && GetFileStatus().playbackState == Playing;
}

StorageState::FileStatus StorageManager::GetFileStatus() const
{
    std::lock_guard hold(statusLock_);
    return status_;
}

bool StorageManager::WantsXtfPings() const
{
    // Asks the store, not settings_, so the answer may change before the hub's thread has opened
    // or closed the file; WriteXtfPing returns while none is open.
    const StorageSettings s = store_.GetSettings();
    return s.RecordMode == StorageSettings::Record && s.StorageFormat == StorageSettings::QdxAndXtf;
}

// Tells what the operator asked for, not how it went; a write fault shows only in the file status.
bool StorageManager::IsRecording() const { return store_.GetSettings().RecordMode == StorageSettings::Record; }

void StorageManager::ChangeSettings(const std::function<bool(StorageSettings&)>& change)
{
    // Reading, changing and storing happen under one lock, so two changes at once cannot undo each
    // other. A change that returns false leaves the store and its count as they were.
    store_.Lock();
    StorageSettings s = store_.GetSettings();
    if (change(s))
        store_.SetSettings(s);
    store_.Unlock();
}

void StorageManager::EndPlayback()
{
    ChangeSettings([](StorageSettings& s) {
        // Live messages pass again once the hub's next call has taken over the new settings.
        s.AcquireMode = 0;
        return true;
    });
}

void StorageManager::ToggleRecord()
{
    ChangeSettings([](StorageSettings& s) {
        // Swaps 0 with 2 and 1 with 3, so the lowest bit of the mode is kept; any other value
        // stays.
        switch (s.RecordMode) {
        case 1: s.RecordMode = 3; break;
        case 3: s.RecordMode = 1; break;
        case 0: s.RecordMode = 2; break;
        case 2: s.RecordMode = 0; break;
        default: break;
        }
        return true;
    });
}

void StorageManager::TogglePlayback()
{
    ChangeSettings([](StorageSettings& s) {
        // From stopped it starts playing; from Play it only pauses, so the file keeps its place.
        if (s.PlaybackMode == StorageSettings::Play)
            s.PlaybackMode = StorageSettings::Pause;
        else if (s.PlaybackMode == StorageSettings::Pause || s.PlaybackMode == StorageSettings::PlaybackStopped)
            s.PlaybackMode = StorageSettings::Play;
        return true;
    });
}

void StorageManager::PlaybackSlower()
{
    ChangeSettings([](StorageSettings& s) {
        // The rate stops at 1, as RunPlayback does nothing at zero. Halving drops the fraction: 5
        // becomes 2.
        if (s.PlaybackRate <= 1)
            return false;
        s.PlaybackRate /= 2;
        return true;
    });
}

void StorageManager::PlaybackFaster()
{
    ChangeSettings([](StorageSettings& s) {
        if (s.PlaybackRate >= MaxPlaybackRate)
            return false;
        // Zero cannot be doubled, so it goes to 1. Doubling from 8192 gives 16384, which the limit
        // below brings to 10000.
        s.PlaybackRate = s.PlaybackRate == 0 ? 1 : s.PlaybackRate * 2;
        if (s.PlaybackRate > MaxPlaybackRate - 2)
            s.PlaybackRate = MaxPlaybackRate;
        return true;
    });
}

} // namespace subbottom
