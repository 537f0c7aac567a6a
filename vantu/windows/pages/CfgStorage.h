#pragma once
// The "Disk" tab: recording and playback. It edits the live storage
// settings through their store, whose recorder acts on them, and shows the
// recorder's state and the queue depths. Several playback files chosen at
// once are played one after another (and the list, or a single file, may
// repeat): the page steps the chain from its poll, whether shown or not.
// A playback file the recorder refuses is told with its reason: on the
// status line, and in a box when the page is not on the screen or the file
// was just chosen in the file dialog.

#include "platform/ui/PropertyPage.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PlaybackRefusals.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vantu {

class SonarIF;
class StorageSettingsStore;

struct StoragePageServices {
    StorageSettingsStore* store = nullptr;
    SonarIF* sonar = nullptr;
    // Messages waiting in the data hub and in the display queue.
    std::function<int()> hubQueue;
    std::function<int()> displayQueue;
    // Milliseconds, wrapping (the program's tick count when empty).
    std::function<std::uint32_t()> tick;
};

class CfgStorage : public platform::ui::PropertyPage, public DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr const char* BrowseTitle = "Select Any Vantu Sonar Data File";
    static constexpr std::uint32_t ChainIntervalMs = 2000;
    static constexpr std::uint32_t RestartWaitMs = 300;
    enum : int {
        IdRecordFile = 1081, IdRecordDir = 1079, IdMaxSize = 1196, IdFormat = 1442, IdPlaybackFile = 1078,
        IdPlaybackDir = 1080, IdRate = 1031, IdReparse = 1197, IdMarkStart = 1201, IdRangeType = 1443,
        IdRange = 1082, IdAcquire = 1441, IdSaveBathy = 1407, IdRecord = 1027, IdPlayback = 1026, IdStop = 1029,
        IdPause = 1068, IdAutoRepeat = 1275, IdStatusLine = 1020, IdQueueLine = 1223, IdBrowseRecord = 1279,
        IdBrowsePlayback = 1273,
    };

    explicit CfgStorage(StoragePageServices services);

    // The buttons' mode request: stored by the exchange.
    void RequestMode(int mode);
    // The open-file dialog for a data file into a folder and a file edit;
    // with a list, several files may be chosen into it.
    bool BrowseDataFile(int folderEdit, int fileEdit, bool mustExist, BrowseFileList* list);
    // "..." of the playback settings: one file, or a list that starts playing.
    void ChoosePlaybackFiles();
    // The next name of the list into the playback file edit, stored; 0 at
    // the end of the list (without "Auto Repeat") or without a list.
    int NextPlaybackFile();

    bool Chaining() const { return autoPlay_ != 0; }
    int PlayListIndex() const { return playListIndex_; }
    const BrowseFileList& PlayList() const { return playList_; }
    // The recorder state as the status line names it.
    static const char* StateName(int state);

    // The sheet's timer step, with or without the page's window: the poll,
    // then a refused playback file told (a box while the page is not on the
    // screen, or for a file just chosen in the file dialog).
    void SheetTick();

    int GetChangeCount() override;
    int ExchangeData(int toControls) override;
    void OnPollVisible() override;
    void OnPoll() override;
    platform::ui::Dialog* GetWindow() override { return this; }

protected:
    bool OnInitDialog() override;

private:
    std::uint32_t Now() const;
    void OnPause();
    void StartPlayback(bool chosenInDialog);
    // Stop now, start again RestartWaitMs later (a timer step, not a wait)
    // once the recorder has taken the stop up, with the list's name at
    // `nameIndex` (1-based; 0 the same file).
    void BeginRestart(int nameIndex);
    // Steps the list: the 1-based index of the name that plays next, or 0.
    int StepPlayList();
    // The recorder has taken up the store's settings as of `count`.
    bool RecorderTookUp(int count) const;
    void ShowButtons(int mode);

    StoragePageServices services_;
    int storageCount_ = -1;
    int replyCount_ = -1;
    int autoPlay_ = 0;
    int requestedMode_ = 2;
    int shownMode_ = -1;
    std::uint32_t lastChainTick_ = 0;
    BrowseFileList playList_;
    int playListIndex_ = 0;
    // A restart's stop is out (as change `requestCount_`); the start, of
    // the list's name `restartName_`, follows at restartTick_ + wait.
    bool restarting_ = false;
    std::uint32_t restartTick_ = 0;
    int restartName_ = 0;
    // A start is out (as change `requestCount_`) that the recorder has not
    // yet taken up: until then its state is that of the file before.
    bool awaitingStart_ = false;
    int requestCount_ = 0;
    PlaybackRefusals refusals_;
};

} // namespace vantu
