#pragma once
// The sub-bottom recorder and player, an observer of the data hub. On the
// hub's thread it follows the storage settings: it opens, splits and closes
// the record files (QDX always, with SEG-Y or XTF beside it), records the
// messages of the last pass, keeps live data away from the observers during
// playback, writes the diagnostics line, and on idle calls paces the
// playback of a record file into the hub (source 5).
//
// Threads: the files belong to the hub's thread; XTF writes take the XTF
// lock; the file status is published under its own lock, and readers get
// a copy. It is the program's storage module (StorageState).

#include "core/MessageObserver.h"
#include "recording/GatheredWrites.h"
#include "subbottom/DatFileFormat.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/QdxFileFormat.h"
#include "subbottom/SegyFileFormat.h"
#include "subbottom/StorageSettings.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nerivade {
class MessageProcessor;
}
namespace vantu {
class MessageLog;
}

namespace subbottom {

class SonarIF;
class StorageSettingsStore;

using RecordFileStatus = StorageState::FileStatus;

class StorageManager : public nerivade::MessageObserver, public StorageState {
public:
    enum RecordStates { Recording = 0, RecordFault = 3, RecordStopped = 4 };
    enum PlaybackStates { Playing = 1, PlaybackEnded = 2, PlaybackFault = 3, PlaybackClosed = 5 };
    static constexpr int PlaybackSource = 5;
    static constexpr int LiveSource = 2;
    static constexpr int UnrecordedSource = 7;
    static constexpr std::uint64_t ReopenBytes = 5000000;
    static constexpr std::size_t MaxBaseNameLength = 250;
    static constexpr std::uint32_t PaceResetMs = 5000;
    static constexpr std::uint32_t MaxMessagesPerCall = 400;
    static constexpr std::uint32_t StatusIntervalMs = 2000;
    static constexpr std::uint32_t DiagnosticsIntervalMs = 2000;
    static constexpr std::uint32_t LongTraceSamples = 32766;
    static constexpr int MarkedChannels = 14;

    // Where the XTF writer takes the display's gain (dB), sound speed and
    // event mark; the defaults read display 0 and the general settings.
    struct XtfSources {
        std::function<float()> gainDb;
        std::function<int()> soundSpeed;
        std::function<int()> eventMark;
    };

    StorageManager(StorageSettingsStore& store, nerivade::MessageProcessor& hub, SonarIF* sonar);
    // Leaves the hub and closes every file; the hub's thread must have ended.
    ~StorageManager() override;
    StorageManager(const StorageManager&) = delete;
    StorageManager& operator=(const StorageManager&) = delete;

    // Observes the hub, once.
    void Register();
    // Leaves the hub and closes every file once its thread has stopped.
    void Shutdown();
    void SetXtfSources(XtfSources sources) { xtfSources_ = std::move(sources); }

    void PreviewMessage(nerivade::SonarMessage* message, int source, int value) override;
    void ProcessMessage(nerivade::SonarMessage* message, int source, int value) override;
    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;

    // The hub's thread.
    void SyncSettings();
    void StartRecordFiles();
    void NextRecordFiles();
    void OpenRecordFiles();
    void WriteRecordMessage(const nerivade::SonarMessage* message);
    void WriteXtfBytes(const void* bytes, std::size_t length, bool checkSize);
    void WriteDiagnosticsLine(const char* text, std::size_t length);
    void CloseRecordFiles();
    void CloseXtfFile();
    void OpenPlaybackFile();
    void ClosePlaybackFile();
    // Non-zero while the playback may go on.
    int PlaybackStep();
    void RunPlayback();
    void RefreshFileStatus();

    // StorageState.
    int GetAcquireMode() const override;
    void EndPlayback() override;
    bool IsPlaybackActive() const override;
    bool IsPlaybackRunning() const override;
    FileStatus GetFileStatus() const override;
    bool WantsXtfPings() const override;
    void WriteXtfPing(const nerivade::SonarDataHeader& header, std::span<const std::uint8_t> samples) override;
    void ToggleRecord() override;
    void TogglePlayback() override;
    void PlaybackSlower() override;
    void PlaybackFaster() override;
    bool IsRecording() const override;

private:
    struct Closer {
        void operator()(std::FILE* f) const;
    };
    using File = std::unique_ptr<std::FILE, Closer>;

    std::string TimeStampBase() const;
    bool CreateNew(File& file, const std::string& path, bool& taken);
    bool Reopen(File& file, const std::string& path);
    void WriteFault();
    // A failed write of the gathered QDX messages: recording stops and the
    // QDX file is cut back to its last whole message.
    void QdxWriteFault();
    void MarkPlayed(nerivade::SonarMessage* message);
    void WriteDiagnostics(const nerivade::SonarMessage* message);
    void Publish();
    void ChangeSettings(const std::function<bool(StorageSettings&)>& change);
    RecordFileFormat* IdentifyPlaybackFormat(std::FILE* file);
    void PlaybackProblem(const std::string& why);

    StorageSettingsStore& store_;
    nerivade::MessageProcessor& hub_;
    SonarIF* sonar_;
    vantu::MessageLog& log_;
    XtfSources xtfSources_;
    std::atomic<bool> registered_{false};

    QdxFileFormat qdxFormat_;
    SegyFileFormat segyFormat_;
    DatFileFormat datFormat_;
    // Playback reads SEG-Y with a reader of its own, so a SEG-Y file can be
    // played while another is recorded.
    SegyFileFormat segyReader_;

    StorageSettings settings_;
    int recordState_ = RecordStopped;
    int playbackState_ = PlaybackClosed;
    int changeCount_ = -1;
    int lastAcquireMode_ = -1;

    std::string baseName_;
    File qdx_, segy_, xtfFile_, diagnostics_;
    std::string qdxPath_, segyPath_, xtfPath_;
    RecordFileFormat* qdxWriter_ = nullptr;
    RecordFileFormat* segyWriter_ = nullptr;
    // The QDX messages on their way to the file, written in blocks.
    nerivade::GatheredWrites qdxGathered_;
    double qdxBytes_ = 0.0;
    double xtfBytes_ = 0.0;
    double bytesAtReopen_ = 0.0;
    double xtfBytesAtReopen_ = 0.0;
    int fileNumber_ = 0;
    bool newXtfFile_ = false;
    bool segyLengthWarning_ = false;
    std::vector<std::uint8_t> xtfRecord_;

    File playback_;
    std::string playbackPath_;
    RecordFileFormat* playbackFormat_ = nullptr;
    double playbackBytesRead_ = 0.0;
    double playbackFileSize_ = 0.0;
    std::string playbackProblem_;
    std::uint64_t playedFromFile_ = 0;
    std::uint32_t markMask_ = 0;
    std::uint32_t paceBase_ = 0;
    int freeSpaceMb_ = -1;
    std::uint32_t lastDiagnosticsMs_ = 0;
    std::uint32_t lastStatusMs_ = 0;
    std::recursive_mutex xtfLock_;

    mutable std::mutex statusLock_;
    FileStatus status_;
};

} // namespace subbottom
