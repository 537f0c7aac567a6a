#pragma once
// "Playback": live acquisition or playback, the playback folder and file
// (or a list of files), the rate, and play, pause and stop. Several chosen
// files, or one with "Auto Repeat", play one after another: at each end of
// file the page stops, waits 300 ms and plays the next, no more often than
// every 2 s; while that runs it polls even when it is not shown.

#include "core/windows/pages/DoIOHandler.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupPageServices.h"
#include "subbottom/windows/StoragePageHooks.h"

#include <cstdint>

namespace subbottom {

class CfgPlayback : public platform::ui::PropertyPage {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr const char* BrowseTitle = "Select Any Vantu Sonar Data File";
    static constexpr std::uint32_t RestartIntervalMs = 2000;
    static constexpr std::uint32_t RestartWaitMs = 300;
    // The file list holds what the system's 16384-byte multi-select buffer holds.
    static constexpr std::size_t ListBytes = 16384;
    enum : int {
        IdAcquire = 1202, IdPlaybackSource = 1203, IdDir = 1080, IdFile = 1078, IdRate = 1031, IdMarkStart = 1201,
        IdAutoRepeat = 1275, IdPlayback = 1026, IdStop = 1029, IdPause = 1068, IdBrowse = 1273, IdStatusLine = 1020,
        IdQueueLine = 1223,
    };

    explicit CfgPlayback(SetupPageServices services, StoragePageHooks hooks = {});

    // 1 writes the settings into the controls, 0 stores the controls.
    int Exchange(int toControls);
    // The sheet's tick.
    void SheetTick();
    // "...": one or several files to play.
    void ChooseFiles();
    // The list's next file into "File:", stored; false at the list's end
    // (without "Auto Repeat") or without a list.
    bool NextFile();

    bool AutoAdvance() const { return autoAdvance_ != 0; }
    int NextIndex() const { return nextIndex_; }
    const vantu::BrowseFileList& FileList() const { return list_; }

protected:
    bool OnInitDialog() override;

private:
    void RequestMode(int mode);
    // Play, and wait for the manager to take the start up.
    void Start();
    // The list's next 1-based name index, or 0 at its end (without "Auto
    // Repeat") or without a list.
    int StepList();
    void OnPlayback();
    void OnPause();
    void ShowButtons(int mode);
    int ChangeCount() const;

    SetupPageServices services_;
    StoragePageHooks hooks_;
    int requestedMode_ = 2;
    int shownMode_ = -1;
    std::int32_t radio_ = -1;
    int storageCount_ = -1;
    int sonarCount_ = -1;
    int autoAdvance_ = 0;
    int nextIndex_ = -1;
    std::uint32_t lastRestart_ = 0;
    // The store's change count of the last start: until the manager has
    // taken it up, its state is that of the file before.
    int startCount_ = 0;
    bool awaitingStart_ = false;
    vantu::BrowseFileList list_;
};

} // namespace subbottom
