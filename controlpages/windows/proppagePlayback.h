#pragma once
// The "Disk" page: playback and recording. It plays nothing itself: every
// button changes fields of the live storage settings under the store's lock,
// and the refresh follows what the recorder publishes (progress, end of the
// data, file errors, record errors). The page object exists on every system
// type, with or without its tab: the main frame's tool bar, the start-up's
// command-line playback and the transmit pages' Sonar On call its handlers
// directly, and the display window runs RefreshWhileHidden while its window
// is not shown.
//
//   proppagePlayback disk({&storage, &sonar, systemType, &displayStore});
//   disk.OnPlay();                 // plays the file of the live settings
//   disk.RefreshWhileHidden();     // every 200 ms

#include <cstdint>
#include <memory>
#include <string>

#include "controlpages/windows/DisplaySetupPage.h"
#include "core/windows/pages/PlaybackRefusals.h"
#include "recording/RecordingStatus.h"
#include "recording/StorageSettings.h"

namespace nerivade {

class DisplayParameterStore;
class StorageSettingsStore;
struct RecordingStatus;
struct StorageSettings;

struct DiskPageContext {
    StorageSettingsStore* storage = nullptr;  // null: the program's store
    SonarIF* sonar = nullptr;                 // null: SonarIF::Instance()
    int systemType = 0;
    DisplayParameterStore* display = nullptr;  // the binning method; null reads 0
};

// The folder choice of the Disk page and the image capture pages: true when
// the operator chose one (`folder` then holds it). The working folder is kept.
bool BrowseForFolder(std::string& folder, const platform::ui::Window* parent);

class proppagePlayback final : public DisplaySetupPage {
public:
    static const platform::ui::DialogTemplate Template;
    // Playback and record states of the page.
    enum PlayState { kNoState = 0, kStopped = 1, kPlaying = 2, kPausedState = 3, kLockedOut = 7 };
    enum RecordState { kRecordStoppedState = 1, kRecordPaused = 3, kRecording = 5, kRecordError = 6 };

    explicit proppagePlayback(const DiskPageContext& context);
    ~proppagePlayback() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void RefreshWhileHidden() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;

    void OnPlay() override;
    void OnPause() override;
    void OnStop() override;
    void OnFastForward() override;
    void OnRecord() override;
    void OnRecordPause() override;
    void OnRecordStop() override;
    void OnBrowsePlayback();
    void OnBrowseRecord();
    void OnPlaybackFileCommit();
    void OnRecordFileCommit();
    void OnRecordFileChanged();
    // The playback file choice; true when a playback was started.
    bool ChooseFiles(std::string& folder, std::string& file);
    void UpdateButtonStates();

    int PlayStateNow() const { return m_playState; }
    int RecordStateNow() const { return m_recordState; }
    int Speed() const { return m_speed; }
    int ProgressState() const { return m_progressState; }
    const std::string& PlaybackStatusText() const { return m_playbackStatus; }
    const std::string& SpeedText() const { return m_speedText; }
    const std::string& RecordMessage() const { return m_recordMessage; }
    // A file choice after "File Error" waits for the end of the timer tick.
    bool FileChoicePending() const { return choicePending_; }

private:
    StorageSettingsStore& Storage() const;
    void Refresh(bool visible);
    void PlaybackEnded(bool& stop);
    void FileError(bool visible, const std::string& problem);
    void Refused(const std::string& problem, bool visible, bool& stop);
    void StartWatchingProblems(bool chosenInDialog);
    void RunFileErrorChoice();
    void EnablePlaybackControls(int playState);
    bool AnySonarOn();

    DiskPageContext context_;
    RecordingStatus status_;     // the store's file status and settings, as
    StorageSettings settings_;   // the last refresh took them
    std::string m_playbackFolder, m_recordFolder;
    std::string m_playbackFile, m_playbackStatus, m_recordFile, m_recordMessage, m_speedText, m_recordingFile,
        m_playingFile;
    int m_playState = kNoState;
    int m_appliedPlayState = 6;
    int m_recordState = 0;
    int m_appliedRecordState = 6;
    std::int32_t m_speed = 20;
    int m_progressState = -1;
    std::uint64_t m_maxPosition = 0;
    bool choicePending_ = false;
    // The file chosen after "File Error": its own failure is told apart from
    // the report of the file that failed before it.
    std::string chosenAfterError_;
    // The recorder's refusals since the playback started, and the reason
    // the stopped page keeps showing.
    vantu::PlaybackRefusals refusals_;
    std::string refusal_;
    std::string boxBeforeChoice_;
    // Posted work finds the page gone through this token.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace nerivade
