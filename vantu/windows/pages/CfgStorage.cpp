/*
 * Edits the storage settings and drives playback chains as a small state machine stepped by the
 * timer. Buttons set a requested mode, which ExchangeData stores together with the edits in one
 * record. A chain goes from one file to the next by storing a stop, waiting until the recorder has
 * taken it up, and then storing a start with the next name. The recorder's state is trusted just
 * when it has caught up with the last request, which is why the store's change count is noted
 * after a request and not before.
 */
#include "vantu/windows/pages/CfgStorage.h"

#include "core/windows/pages/ChangeCount.h"
#include "platform/clock/Clock.h"
#include "platform/ui/CommonDialogs.h"
#include "vantu/SonarIF.h"
#include "vantu/StorageSettings.h"
#include "core/windows/pages/PageExchange.h"

#include <cstdio>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

const PageChoice kFormats[] = {{0, "Raw (Sonar Data Stream)"}, {1, "Decompressed (Recommended Format)"}, {0, nullptr}};
const PageChoice kRangeTypes[] = {{0, "All Data"}, {1, "Ping Num"}, {2, "Latitude"}, {3, "Longitude"}, {0, nullptr}};
const PageChoice kSources[] = {{0, "Acquire"}, {1, "Playback"}, {0, nullptr}};
// These two must match the values of "Latitude" and "Longitude" in kRangeTypes, since ExchangeData
// picks the format of the range text by them.
constexpr int kRangeLatitude = 2;
constexpr int kRangeLongitude = 3;
// With 60 minutes to a degree, one degree is 600000 units.
constexpr int kUnitsPerMinute = 10000;
// The recorder's paused state as the status line knows it.
constexpr int kPausedState = 6;

} // namespace

// "Save Bathy" is created hidden but still takes part in the exchange.
const DialogTemplate CfgStorage::Template{161, "Disk", 300, 200, kPage, {
    DropList(IdAcquire, 7, 6, 60, 40),
    PushButton(IdRecord, "Record", 74, 5, 50, 14),
    PushButton(IdPlayback, "Playback", 128, 5, 50, 14),
    PushButton(IdStop, "Stop", 182, 5, 50, 14),
    AutoCheckBox(IdPause, "Pause", 236, 5, 50, 14, Style::PushLike),
    GroupBox("Record Settings", 7, 24, 286, 56),
    Label("Dir", 13, 37, 16, 8),
    Edit(IdRecordDir, 32, 35, 200, 12, Style::AutoHScroll),
    PushButton(IdBrowseRecord, "...", 236, 34, 20, 14),
    Label("File", 13, 53, 16, 8),
    Edit(IdRecordFile, 32, 51, 100, 12, Style::AutoHScroll),
    Label("Max File Size MB:", 140, 53, 62, 8),
    Edit(IdMaxSize, 204, 51, 40, 12, Style::RightAlign),
    DropList(IdFormat, 32, 65, 150, 40),
    AutoCheckBox(IdSaveBathy, "Save Bathy", 190, 66, 60, 10, Style::Hidden),
    GroupBox("Playback Settings", 7, 84, 286, 74),
    Label("Dir", 13, 97, 16, 8),
    Edit(IdPlaybackDir, 32, 95, 200, 12, Style::AutoHScroll),
    PushButton(IdBrowsePlayback, "...", 236, 94, 20, 14),
    Label("File", 13, 113, 16, 8),
    Edit(IdPlaybackFile, 32, 111, 100, 12, Style::AutoHScroll),
    Label("Playback Rate", 140, 113, 50, 8),
    Edit(IdRate, 204, 111, 40, 12, Style::RightAlign),
    AutoCheckBox(IdReparse, "Reparse Data", 13, 128, 60, 10),
    AutoCheckBox(IdMarkStart, "Show Mark At File Start", 78, 128, 95, 10),
    AutoCheckBox(IdAutoRepeat, "Auto Repeat", 180, 128, 60, 10),
    Label("Range:", 13, 143, 25, 8),
    DropList(IdRangeType, 40, 141, 60, 60),
    Edit(IdRange, 104, 141, 140, 12, Style::AutoHScroll),
    Edit(IdStatusLine, 7, 164, 286, 12, Style::ReadOnly | Style::AutoHScroll),
    Edit(IdQueueLine, 7, 180, 286, 12, Style::ReadOnly),
}};

CfgStorage::CfgStorage(StoragePageServices services) : PropertyPage(Template), services_(std::move(services))
{
    On(BN_CLICKED, IdRecord, [this] { RequestMode(StorageSettings::Record); });
    On(BN_CLICKED, IdStop, [this] {
        // The operator's stop ends a chain too.
        autoPlay_ = 0;
        // Drops a start that still waits for its stop, so it cannot follow the operator's stop.
        restarting_ = false;
        RequestMode(StorageSettings::Stopped);
    });
    On(BN_CLICKED, IdPlayback, [this] {
        // Index 0 means no list: the button plays the file named in the edit, and OnPoll repeats
        // that file or ends the chain.
        playListIndex_ = 0;
        StartPlayback(false);
    });
    On(BN_CLICKED, IdPause, [this] { OnPause(); });
    // The file need not exist, because a recording may create it; the playback chooser below
    // demands an existing one.
    On(BN_CLICKED, IdBrowseRecord, [this] { BrowseDataFile(IdRecordDir, IdRecordFile, false, nullptr); });
    On(BN_CLICKED, IdBrowsePlayback, [this] { ChoosePlaybackFiles(); });
    RouteStandardControls();
    refusals_.Start(services_.store->GetFileStatus().PlaybackProblemCount, false);
}

bool CfgStorage::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    DoIO(1);
    return r;
}

std::uint32_t CfgStorage::Now() const { return services_.tick ? services_.tick() : platform::clock::TickCount(); }

int CfgStorage::GetChangeCount() { return services_.sonar->GetReplyCount() + services_.store->GetChangeCount(); }

const char* CfgStorage::StateName(int state)
{
    static const char* const names[] = {"RECORD", "PLAYBACK", "END OF FILE", "ERROR", "IDLE_R", "IDLE_PB", "PAUSE"};
    // The state is the index into the names: 2 gives "END OF FILE", while 7 or a negative state
    // gives the question marks.
    return state >= 0 && state < int(std::size(names)) ? names[state] : "??????";
}

void CfgStorage::RequestMode(int mode)
{
    requestedMode_ = mode;
    // The exchange stores the mode along with whatever the edits now hold, so names must be in the
    // edits before a start is requested.
    DoIO(0);
}

void CfgStorage::StartPlayback(bool chosenInDialog)
{
    refusals_.Start(services_.store->GetFileStatus().PlaybackProblemCount, chosenInDialog);
    autoPlay_ = 1;
    restarting_ = false;
    // Starts the chain interval now, so an end of file within the next two seconds is not acted on
    // until they have passed.
    lastChainTick_ = Now();
    RequestMode(StorageSettings::Playback);
    awaitingStart_ = true;
    // Has to follow the request: read earlier, the count would be that of the old settings, and
    // the recorder would seem to have taken the start up already.
    requestCount_ = services_.store->GetChangeCount();
}

void CfgStorage::OnPause()
{
    const int mode = services_.store->GetSettings().Mode;
    if (mode != StorageSettings::Playback && mode != StorageSettings::PlaybackPaused) {
        // The click has already toggled the button by itself, so it is set back to match the mode.
        ShowButtons(mode);
        return;
    }
    const int wanted = IsDlgButtonChecked(IdPause) ? StorageSettings::PlaybackPaused : StorageSettings::Playback;
    // The button's new state is the operator's wish; nothing is sent when the mode already agrees
    // with it.
    if (wanted != mode)
        RequestMode(wanted);
}

void CfgStorage::ShowButtons(int mode)
{
    const bool stopped = mode == StorageSettings::Stopped;
    // Paused playback counts as playing, so that the same button can resume it. While recording,
    // Stop is the one button of the four left enabled.
    const bool playing = mode == StorageSettings::Playback || mode == StorageSettings::PlaybackPaused;
    GetDlgItem(IdRecord).EnableWindow(stopped);
    GetDlgItem(IdPlayback).EnableWindow(stopped);
    GetDlgItem(IdStop).EnableWindow(!stopped);
    GetDlgItem(IdPause).EnableWindow(playing);
    CheckDlgButton(IdPause, mode == StorageSettings::PlaybackPaused ? BST_CHECKED : BST_UNCHECKED);
}

bool CfgStorage::BrowseDataFile(int folderEdit, int fileEdit, bool mustExist, BrowseFileList* list)
{
    // Emptied before the dialog opens, so cancelling also discards an earlier list.
    if (list)
        *list = {};
    const std::string folder = GetDlgItemText(folderEdit);
    FileDialogRequest request;
    request.title = BrowseTitle;
    request.filters = {{"Data File", "*.*"}};
    request.initialName = "00000000.000";
    request.initialFolder = folder.empty() ? "." : folder;
    // The no-change flag keeps the dialog from moving the program's current directory, on which
    // relative folders such as "." depend.
    request.flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | (mustExist ? OFN_FILEMUSTEXIST : 0u)
        | (list ? OFN_ALLOWMULTISELECT | OFN_EXPLORER : 0u);
    request.owner = this;
    std::optional<FileDialogResult> chosen = ChooseFile(request);
    if (!chosen || chosen->names.empty())
        return false;
    if (list)
        *list = {chosen->folder, chosen->names};
    if (list && chosen->names.size() > 1) {
        std::string shown = chosen->folder;
        // A folder that ends in a separator, such as a drive's root, gets a dot after it in the
        // edit. The list keeps the folder as chosen.
        if (!shown.empty() && (shown.back() == '\\' || shown.back() == '/'))
            shown += ".";
        SetDlgItemText(folderEdit, shown);
        // The list's first name, not an empty one: a store of the folder
        // alone would send a running playback to open the folder.
        SetDlgItemText(fileEdit, chosen->names.front());
    } else {
        SetDlgItemText(folderEdit, chosen->folder);
        SetDlgItemText(fileEdit, chosen->names.front());
    }
    EnsureLoaded();
    DoIO(0);
    return true;
}

void CfgStorage::ChoosePlaybackFiles()
{
    if (!BrowseDataFile(IdPlaybackDir, IdPlaybackFile, true, &playList_))
        return;
    // The list is kept as the chooser's folder and names; the edit gets the
    // first name. A running playback plays it at once.
    refusals_.Start(services_.store->GetFileStatus().PlaybackProblemCount, true);
    SetDlgItemText(IdPlaybackFile, playList_.names.front());
    DoIO(0);
    // A single file without "Auto Repeat" needs no chain; its name is stored and waits for the
    // Playback button.
    if (playList_.names.size() > 1 || IsDlgButtonChecked(IdAutoRepeat)) {
        // The first name is already in the edit, so the chain goes on with the second. With one
        // repeating file, 2 lies past the end and StepPlayList wraps it to 1.
        playListIndex_ = 2;
        StartPlayback(true);
    }
}

// Returns the current position and moves on by one. With three names and a start at 2 it gives 2,
// then 3; the index 4 then wraps to 1 under "Auto Repeat", and otherwise becomes -1 and the result
// is 0. An index of 0 or less means no list is being played.
int CfgStorage::StepPlayList()
{
    if (playListIndex_ <= 0 || playList_.names.empty())
        return 0;
    if (playListIndex_ > int(playList_.names.size())) {
        playListIndex_ = 1;
        if (!IsDlgButtonChecked(IdAutoRepeat)) {
            playListIndex_ = -1;
            return 0;
        }
    }
    return playListIndex_++;
}

int CfgStorage::NextPlaybackFile()
{
    const int next = StepPlayList();
    if (!next)
        return 0;
    // Both edits are filled before the one exchange, so the store gets folder and name together.
    // The position is 1-based, hence the subtraction.
    SetDlgItemText(IdPlaybackDir, playList_.folder);
    SetDlgItemText(IdPlaybackFile, playList_.names[std::size_t(next - 1)]);
    DoIO(0);
    return 1;
}

void CfgStorage::BeginRestart(int nameIndex)
{
    restarting_ = true;
    restartName_ = nameIndex;
    restartTick_ = Now();
    // Stores the stop but leaves autoPlay_ set, unlike the Stop button, so OnPoll goes on to the
    // start. The name waits in restartName_ until then.
    RequestMode(StorageSettings::Stopped);
    requestCount_ = services_.store->GetChangeCount();
}

bool CfgStorage::RecorderTookUp(int count) const
{
    return ChangeTakenUp(services_.store->GetFileStatus().SettingsCount, count);
}

int CfgStorage::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    StorageSettingsStore& store = *services_.store;
    StorageSettings s = store.GetSettings();
    ExchangeContext cx{0, this};
    PageExchangeInt(cx, toControls, IdRate, 0, 10000, &s.PlaybackRate);
    PageExchangeText(cx, toControls, IdRecordDir, s.RecordDir);
    PageExchangeText(cx, toControls, IdPlaybackDir, s.PlaybackDir);
    PageExchangeText(cx, toControls, IdRecordFile, s.RecordFile);
    PageExchangeText(cx, toControls, IdPlaybackFile, s.PlaybackFile);
    PageExchangeInt(cx, toControls, IdMaxSize, 0, 2000, &s.MaxRecordSize);
    PageExchangeCheckBit(cx, toControls, IdReparse, &s.Flags, 0);
    PageExchangeCheckBool(cx, toControls, IdMarkStart, &s.MarkFileStart);
    PageExchangeCheckBool(cx, toControls, IdSaveBathy, &s.SaveBathyData);
    PageExchangeValue(cx, toControls, IdAcquire, kSources, &s.AcquireMode);
    PageExchangeValue(cx, toControls, IdFormat, kFormats, &s.SegyOnly);
    // The pair is read in the kind of the range type it was shown with.
    if (!PageExchangeValue(cx, toControls, IdRangeType, kRangeTypes, &s.PlaybackRangeType)) {
        // Reached when the range type did not change in this exchange. After a new choice the old
        // text is left unread, since "Latitude" would otherwise interpret a pair typed as ping
        // numbers.
        const PagePair kind = s.PlaybackRangeType == kRangeLatitude ? PagePair::Latitudes
            : s.PlaybackRangeType == kRangeLongitude                ? PagePair::Longitudes
                                                                    : PagePair::Ints;
        PageExchangeTypedValue(cx, toControls, IdRange, kind, &s.PlaybackRange0, &s.PlaybackRange1, kUnitsPerMinute);
    }
    if (toControls == 1 && s.Mode != shownMode_) {
        // A mode that differs from the one shown is taken as the request too; otherwise the next
        // store of any edit would bring the old mode back. The buttons follow at the same time,
        // and shownMode_ starts at -1 so that the first load sets them.
        shownMode_ = requestedMode_ = s.Mode;
        ShowButtons(s.Mode);
    }
    // The request enters the record here and counts as a change by itself, so a button works even
    // when no edit was touched.
    if (toControls == 0 && requestedMode_ != s.Mode) {
        s.Mode = requestedMode_;
        ++cx.changeCount;
    }
    if (cx.changeCount) {
        store.SetSettings(s);
        DoIO(1);
    }
    // Both counts are read after the store, so the next visible poll does not reload for the
    // page's own change.
    storageCount_ = store.GetChangeCount();
    replyCount_ = services_.sonar->GetReplyCount();
    return cx.changeCount;
}

void CfgStorage::OnPollVisible()
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    if (services_.store->GetChangeCount() != storageCount_ || services_.sonar->GetReplyCount() != replyCount_)
        DoIO(1);
    const RecordFileStatus st = services_.store->GetFileStatus();
    char numbers[64];
    // Two integers of at most 11 characters and the fixed text come to 38 characters, well inside
    // the buffer.
    std::snprintf(numbers, sizeof numbers, "  Size: %d  Free: %d", st.FileSizeMiB, st.FreeSpaceMB);
    // A refused playback file says why in place of the sizes.
    const std::string line = RecorderStatusLine(StateName(st.State), st.FileName, numbers,
                                                st.State == RecordFileStatus::Failed ? st.PlaybackProblem : "");
    // Written on a difference alone, so an unchanged line is not set again at every poll.
    if (GetDlgItemText(IdStatusLine) != line)
        SetDlgItemText(IdStatusLine, line);
    char queues[64];
    std::snprintf(queues, sizeof queues, "Queues : Sonar %d Display %d", services_.hubQueue ? services_.hubQueue() : 0,
                  services_.displayQueue ? services_.displayQueue() : 0);
    if (GetDlgItemText(IdQueueLine) != queues)
        SetDlgItemText(IdQueueLine, queues);
}

void CfgStorage::SheetTick()
{
    Poll();
    // Read after the poll, so a refusal reported by then is told in the same step.
    const RecordFileStatus st = services_.store->GetFileStatus();
    if (refusals_.IsNews(st.PlaybackProblemCount))
        refusals_.Tell(st.PlaybackProblem, HasWindow() && IsWindowVisible());
}

void CfgStorage::OnPoll()
{
    // Without a chain the recorder's state needs no action here.
    if (!autoPlay_)
        return;
    const std::uint32_t now = Now();
    if (restarting_) {
        // The stop went out; the start follows after the wait (or at once
        // when the tick count went backwards), once the recorder has taken
        // the stop up: a start stored with the stop not yet taken would
        // leave the recorder with nothing to restart. The next name goes
        // out with the start, never while the recorder still plays: it
        // would open that file at once and play it before the restart too.
        if (!RecorderTookUp(requestCount_) || (now - restartTick_ < RestartWaitMs && now >= restartTick_))
            return;
        restarting_ = false;
        // Name 0 leaves the edits alone and so restarts the same file.
        if (restartName_ > 0 && restartName_ <= int(playList_.names.size())) {
            SetDlgItemText(IdPlaybackDir, playList_.folder);
            SetDlgItemText(IdPlaybackFile, playList_.names[std::size_t(restartName_ - 1)]);
        }
        // Sends the names just set and the playback mode in one store, so the recorder does not
        // see the new name while the old mode still holds.
        RequestMode(StorageSettings::Playback);
        awaitingStart_ = true;
        requestCount_ = services_.store->GetChangeCount();
        // The state is not judged in this step, because it may still be the end of the previous
        // file.
        return;
    }
    if (awaitingStart_) {
        // Until the recorder takes the start up, its state (an end of file
        // above all) is that of the file before.
        if (!RecorderTookUp(requestCount_))
            return;
        awaitingStart_ = false;
    }
    const int state = services_.store->GetFileStatus().State;
    switch (state) {
    case RecordFileStatus::PlaybackEnded:
        // Spaces the steps of a chain by 2000 ms. After a step at tick 10000, a poll at 11500
        // waits and one at 12000 goes on; a tick count that wrapped below the last one goes on at
        // once.
        if (now - lastChainTick_ < ChainIntervalMs && now >= lastChainTick_)
            return;
        lastChainTick_ = now;
        // No list is being played, so "Auto Repeat" concerns the file in the edit, and restart
        // name 0 keeps it.
        if (playListIndex_ < 1) {
            if (IsDlgButtonChecked(IdAutoRepeat))
                BeginRestart(0);
            else
                autoPlay_ = 0;
        } else if (const int next = StepPlayList()) {
            BeginRestart(next);
        } else {
            // The list has run out without "Auto Repeat", so the chain ends and later polls return
            // at the top.
            autoPlay_ = 0;
        }
        return;
    // Playback is under way, idle or paused, so the chain stays armed and waits for the end of the
    // file.
    case RecordFileStatus::PlayingBack:
    case RecordFileStatus::IdlePlayback:
    case kPausedState:
        return;
    // Any other state, such as a failure or a recording, ends the chain, so a later end of file
    // does not start it again.
    default:
        autoPlay_ = 0;
    }
}

} // namespace vantu
