/*
 * Chooses recorded files and runs their playback, singly or as a list. Buttons set requestedMode_,
 * and Exchange(0) writes it with the page's fields to the storage settings store. The state of the
 * file comes back through GetFileStatus, which SheetTick polls to show the status lines and, at
 * the end of a file, to stop and start again with the next name. Start notes the store's change
 * count so that SheetTick can tell the new file's state from that of the one before. list_,
 * nextIndex_ and autoAdvance_ carry the list from tick to tick.
 */
#include "subbottom/windows/CfgPlayback.h"

#include "core/windows/pages/ChangeCount.h"
#include "core/windows/pages/PageExchange.h"
#include "core/windows/pages/PlaybackRefusals.h"
#include "platform/ui/CommonDialogs.h"
#include "recording/RecordOrder.h"
#include "subbottom/ModuleSeams.h"
#include "subbottom/SonarIF.h"
#include "subbottom/StorageSettingsStore.h"

#include <cstdio>

namespace subbottom {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using vantu::ExchangeContext;

namespace {

// This is a state reported in the file status, not the Pause mode that the page requests through
// the settings.
constexpr int PausedState = 6;

} // namespace

// The two source buttons must stay next to each other and in this order, because their index, 0 or
// 1, is what is stored as AcquireMode. Pause is a check box drawn as a button, so its pressed look
// can be read and set as a check mark.
const DialogTemplate CfgPlayback::Template{184, "Playback", 300, 178, kPage, {
    GroupBox("Data Source", 7, 5, 286, 26),
    RadioButton(IdAcquire, "Acquire", 13, 16, 60, 10, Style::Group),
    RadioButton(IdPlaybackSource, "Playback", 80, 16, 60, 10),
    GroupBox("Playback File", 7, 36, 286, 84),
    Label("Dir:", 13, 50, 20, 8),
    Edit(IdDir, 35, 48, 225, 12, Style::AutoHScroll),
    PushButton(IdBrowse, "...", 264, 47, 22, 14),
    Label("File:", 13, 66, 20, 8),
    Edit(IdFile, 35, 64, 160, 12, Style::AutoHScroll),
    Label("Playback Rate:", 13, 84, 56, 8),
    Edit(IdRate, 72, 82, 50, 12, Style::RightAlign),
    AutoCheckBox(IdMarkStart, "Show Mark At File Start", 13, 102, 110, 10),
    AutoCheckBox(IdAutoRepeat, "Auto Repeat", 140, 102, 70, 10),
    PushButton(IdPlayback, "Playback", 7, 126, 50, 14),
    PushButton(IdStop, "Stop", 61, 126, 50, 14),
    AutoCheckBox(IdPause, "Pause", 115, 126, 50, 14, Style::PushLike),
    Edit(IdStatusLine, 7, 146, 286, 12, Style::ReadOnly | Style::AutoHScroll),
    Edit(IdQueueLine, 7, 162, 286, 12, Style::ReadOnly | Style::AutoHScroll),
}};

// The hooks are completed from services_ and not from the parameter, which has been moved from by
// then. This needs services_ to be declared ahead of hooks_ in the class.
CfgPlayback::CfgPlayback(SetupPageServices services, StoragePageHooks hooks)
    : PropertyPage(Template), services_(std::move(services)), hooks_(WithStorageDefaults(std::move(hooks), services_))
{
    On(BN_CLICKED, IdPlayback, [this] { OnPlayback(); });
    On(BN_CLICKED, IdStop, [this] { RequestMode(StorageSettings::PlaybackStopped); });
    On(BN_CLICKED, IdPause, [this] { OnPause(); });
    On(BN_CLICKED, IdBrowse, [this] { ChooseFiles(); });
    // Auto Repeat is not a stored setting. Its check mark is read from the control when playback
    // starts or a list runs out.
    On(BN_CLICKED, IdAutoRepeat, [] {});
    vantu::RouteStoringControls(*this, [this] { Exchange(0); });
}

bool CfgPlayback::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    Exchange(1);
    return r;
}

int CfgPlayback::ChangeCount() const { return services_.sonar ? services_.sonar->GetSonarStorageChangeCount() : 0; }

// The store goes through Exchange(0), so edits still waiting in the page's fields are saved along
// with the mode.
void CfgPlayback::RequestMode(int mode)
{
    requestedMode_ = mode;
    Exchange(0);
}

// The buttons follow the stored mode. Setting the check mark from it as well releases a Pause
// button that was pressed when there was nothing to pause.
void CfgPlayback::ShowButtons(int mode)
{
    const bool stopped = mode == StorageSettings::PlaybackStopped;
    GetDlgItem(IdPlayback).EnableWindow(stopped);
    GetDlgItem(IdStop).EnableWindow(!stopped);
    GetDlgItem(IdPause).EnableWindow(!stopped && mode != 0);
    CheckDlgButton(IdPause, mode == StorageSettings::Pause ? BST_CHECKED : BST_UNCHECKED);
}

int CfgPlayback::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    StorageSettingsStore& store = *hooks_.store;
    StorageSettings s = store.GetSettings();
    // The radio index is read in both directions. A store passes it on as AcquireMode, a display
    // replaces it with the stored value, and it is written back to the buttons at the end.
    radio_ = GetRadioIndex(IdAcquire);
    ExchangeContext cx{0, this};
    vantu::PageExchangeInt(cx, toControls, IdRate, 1, 10000, &s.PlaybackRate);
    vantu::PageExchangeText(cx, toControls, IdDir, s.PlaybackDir);
    vantu::PageExchangeText(cx, toControls, IdFile, s.PlaybackFile);
    vantu::PageExchangeCheckBool(cx, toControls, IdMarkStart, &s.MarkFileStart);
    vantu::PageExchangeClampedInt(cx, toControls, &radio_, 1, &s.AcquireMode);
    // requestedMode_ follows a mode that was changed elsewhere. Otherwise the next store would put
    // the old request back.
    if (toControls == 1 && s.PlaybackMode != shownMode_) {
        shownMode_ = requestedMode_ = s.PlaybackMode;
        ShowButtons(s.PlaybackMode);
    }
    if (toControls == 0 && requestedMode_ != s.PlaybackMode) {
        s.PlaybackMode = requestedMode_;
        ++cx.changeCount;
    }
    if (cx.changeCount) {
        // The inner call shows what was stored. It ends the repetition as soon as showing the
        // values counts no change.
        store.SetSettings(s);
        Exchange(1);
    }
    // Both counts are read after the store, so the page's own change does not cause a reload at
    // the next tick.
    storageCount_ = store.GetChangeCount();
    sonarCount_ = ChangeCount();
    SetRadioIndex(IdAcquire, radio_);
    return cx.changeCount;
}

void CfgPlayback::OnPlayback()
{
    if (IsDlgButtonChecked(IdAutoRepeat)) {
        const StorageSettings s = hooks_.store->GetSettings();
        // Auto Repeat turns the stored file into a list of one. With nextIndex_ at 1 the end of
        // the file picks the same name again.
        autoAdvance_ = 1;
        list_ = {s.PlaybackDir, {s.PlaybackFile}};
        nextIndex_ = 1;
    }
    Start();
}

void CfgPlayback::Start()
{
    RequestMode(StorageSettings::Play);
    // The count must be read after the mode is stored, since it marks the change that SheetTick
    // waits for the manager to take up.
    startCount_ = hooks_.store->GetChangeCount();
    awaitingStart_ = true;
}

void CfgPlayback::OnPause()
{
    const int mode = hooks_.store->GetSettings().PlaybackMode;
    // The box has already toggled itself when the click arrives, so outside Play and Pause it is
    // set back to match the mode.
    if (mode != StorageSettings::Play && mode != StorageSettings::Pause) {
        ShowButtons(mode);
        return;
    }
    const int wanted = IsDlgButtonChecked(IdPause) ? StorageSettings::Pause : StorageSettings::Play;
    if (wanted != mode)
        RequestMode(wanted);
}

void CfgPlayback::ChooseFiles()
{
    // The old list is dropped before the dialog opens, so a cancelled choice also ends a list that
    // was playing.
    list_ = {};
    const std::string folder = GetDlgItemText(IdDir);
    FileDialogRequest request;
    request.title = BrowseTitle;
    request.filters = {{"QDX File", "*.qdx"}, {"SGY File", "*.sgy"}, {"All Files", "*.*"}};
    request.initialName = "00000000.000";
    request.initialFolder = folder.empty() ? "." : folder;
    request.flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    request.owner = this;
    const std::optional<FileDialogResult> chosen = ChooseFile(request);
    if (!chosen || chosen->names.empty())
        return;
    // As many names as the system's list buffer holds: the folder, each
    // name and the closing empty string, each ended by a zero byte.
    std::size_t used = chosen->folder.size() + 2;
    // The count starts with the folder, its zero byte and the closing one. A folder of 7
    // characters starts it at 9, and a name of 12 brings it to 22. The first name that does not
    // fit ends the list, and those before it are kept.
    list_.folder = chosen->folder;
    for (const std::string& name : chosen->names) {
        if (name.empty() || used + name.size() + 1 > ListBytes)
            break;
        used += name.size() + 1;
        list_.names.push_back(name);
    }
    if (list_.names.empty())
        return;
    // Split files play in the order they were written.
    nerivade::SortInRecordOrder(list_.names);
    std::string shown = list_.folder;
    // With several files a folder ending in a backslash gets a dot, so "D:\" is shown and stored
    // as "D:\.". list_.folder keeps the plain form.
    if (list_.names.size() > 1 && !shown.empty() && shown.back() == '\\')
        shown += ".";
    SetDlgItemText(IdDir, shown);
    SetDlgItemText(IdFile, list_.names.front());
    Exchange(0);
    // A single file without Auto Repeat is only filled in and waits for the Playback button.
    // Otherwise the first file starts now, so the walk goes on with number 2.
    if (list_.names.size() > 1 || IsDlgButtonChecked(IdAutoRepeat)) {
        autoAdvance_ = 1;
        nextIndex_ = 2;
        Start();
    }
}

// Returns the number of the next file counted from 1, or 0 when there is none. After the first of
// three files it gives 2, then 3, then 0, or 1 again with Auto Repeat. A nextIndex_ of 0 or less
// means that no walk is under way.
int CfgPlayback::StepList()
{
    if (nextIndex_ <= 0)
        return 0;
    // The walk ends at the list's end: an emptied list has none.
    if (nextIndex_ > static_cast<int>(list_.names.size())) {
        if (!IsDlgButtonChecked(IdAutoRepeat) || list_.names.empty()) {
            nextIndex_ = -1;
            return 0;
        }
        nextIndex_ = 1;
    }
    return nextIndex_++;
}

// Stores the next name without stopping or starting, so the playback mode stays as it is.
bool CfgPlayback::NextFile()
{
    const int next = StepList();
    if (!next)
        return false;
    SetDlgItemText(IdFile, list_.names[static_cast<std::size_t>(next - 1)]);
    Exchange(0);
    return true;
}

void CfgPlayback::SheetTick()
{
    // A hidden page still works through its list, because autoAdvance_ keeps the tick running.
    if (!HasWindow() || !(IsWindowVisible() || autoAdvance_))
        return;
    if (hooks_.store->GetChangeCount() != storageCount_ || ChangeCount() != sonarCount_)
        Exchange(1);
    const StorageState::FileStatus st = hooks_.storage->GetFileStatus();
    char numbers[96];
    // Sizes are shown in millions of bytes, so 12,500,000 bytes appear as 12.5.
    std::snprintf(numbers, sizeof numbers, "  %7.1f of %7.1f MB", st.playbackBytesRead * 0.000001,
                  st.playbackFileSize * 0.000001);
    // A refused file says why in place of the byte counts.
    const bool refused = st.playbackState == 3;
    const std::string line = vantu::RecorderStatusLine(StorageStateText(st.playbackState), st.playbackPath, numbers,
                                                       refused ? st.playbackProblem : std::string());
    // The text is written only when it differs, which spares the control a redraw on each tick.
    if (GetDlgItemText(IdStatusLine) != line)
        SetDlgItemText(IdStatusLine, line);
    const std::string queues = StorageQueueLine(hooks_);
    if (GetDlgItemText(IdQueueLine) != queues)
        SetDlgItemText(IdQueueLine, queues);

    // Until the manager takes the last start up, its state (an end of file
    // above all) is that of the file before.
    if (awaitingStart_ && !vantu::ChangeTakenUp(st.settingsCount, startCount_))
        return;
    awaitingStart_ = false;
    switch (st.playbackState) {
    case 1:
    case 5:
    case PausedState:
        return;
    case 2: {
        const std::uint32_t now = hooks_.tick();
        // Restarts are kept more than RestartIntervalMs apart. The second test covers the tick
        // counter wrapping round: with the last restart at 4294967000 and now at 200, the restart
        // may go ahead.
        if (!autoAdvance_ || !(now - lastRestart_ > RestartIntervalMs || now < lastRestart_))
            return;
        lastRestart_ = now;
        // With no walk under way, Auto Repeat gives -1, which restarts the file already named in
        // the field. A result of 0 ends the automatic playback.
        const int next = nextIndex_ > 0 ? StepList() : (IsDlgButtonChecked(IdAutoRepeat) ? -1 : 0);
        if (!next) {
            autoAdvance_ = 0;
            return;
        }
        // The stop has to be stored first. With the mode still at Play, the request in Start would
        // be no change, and the same file would not be played again. The wait leaves the manager
        // time to act on the stop.
        RequestMode(StorageSettings::PlaybackStopped);
        hooks_.wait(RestartWaitMs);
        // The next name goes out with the start, not while the manager
        // still plays: it would open that file at once and play it before
        // the restart too.
        if (next > 0 && next <= static_cast<int>(list_.names.size()))
            SetDlgItemText(IdFile, list_.names[static_cast<std::size_t>(next - 1)]);
        Start();
        return;
    }
    default:
        // Other states, that of a refused file among them, end the automatic playback, so a list
        // does not carry on past a file that fails.
        autoAdvance_ = 0;
    }
}

} // namespace subbottom
