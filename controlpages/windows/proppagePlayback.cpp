/*
 * Plays and records data files by editing the shared storage settings and watching the file status
 * that comes back. Handlers store a mode and set m_playState or m_recordState; Refresh then moves
 * those states on from the status, stores a stop when a file ended or failed, and has
 * UpdateButtonStates adjust the controls. m_progressState follows one playback: 0 started, 1
 * position advanced, 2 waiting for another file after an error, -1 over. Dialogs are modal and the
 * page may be destroyed meanwhile, so code after them tests alive_ before using members.
 */
#include "controlpages/windows/proppagePlayback.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "controlpages/windows/DiskButtonImages.h"
#include "core/SonarIF.h"
#include "display/DisplayParameterStore.h"
#include "platform/process/MessageBox.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "recording/RecordOrder.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

namespace {

// Joins a button id to the word that selects its four pictures.
struct DiskButton {
    int id;
    DiskWord word;
};
// The playback group (bits 0 to 6 of the playback mask), then the record group.
constexpr DiskButton kPlaybackButtons[] = {{1033, DiskWord::Play},        {1034, DiskWord::Pause},
                                           {1035, DiskWord::Stop},        {1036, DiskWord::Start},
                                           {1037, DiskWord::Rewind},      {1038, DiskWord::FastForward},
                                           {1039, DiskWord::End}};
constexpr DiskButton kRecordButtons[] = {{1040, DiskWord::Pause},
                                         {1041, DiskWord::Stop},
                                         {1042, DiskWord::Start},
                                         {1046, DiskWord::End},
                                         {1047, DiskWord::Record}};
constexpr int kPlayId = 1033, kPauseId = 1034, kStopId = 1035, kFastForwardId = 1038;
constexpr int kRecordStopId = 1041, kRecordId = 1047;
constexpr int kPlaybackEdit = 1043, kPlaybackBrowse = 1044, kRecordEdit = 1048, kRecordBrowse = 1049;

// A path's last separator: '/' and, as the settings files write them, '\'.
std::size_t LastSeparator(const std::string& text) { return text.find_last_of("/\\"); }

// An empty tail matches nothing, so an unset name is not taken for a match.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return !tail.empty() && text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

const DialogTemplate proppagePlayback::Template{214, "Disk", DisplaySetupPage::kWidth, DisplaySetupPage::kHeight, kPage, {
    PushButton(1033, "PLAY", 4, 2, 20, 20),
    PushButton(1034, "PAUSE", 25, 2, 20, 20),
    PushButton(1035, "STOP", 46, 2, 20, 20),
    PushButton(1036, "START", 67, 2, 20, 20),
    PushButton(1037, "REWIND", 88, 2, 20, 20),
    PushButton(1038, "FASTFORWARD", 109, 2, 20, 20),
    PushButton(1039, "END", 130, 2, 20, 20),
    Label(1055, "", 156, 8, 176, 8),
    Label("Playback File:", 4, 26, 48, 8),
    Edit(1043, 54, 24, 230, 12),
    PushButton(1044, "Browse ...", 288, 23, 44, 14),
    Label(1045, "", 4, 40, 150, 8),
    Label(1051, "", 156, 40, 60, 8),
    PushButton(1040, "PAUSE", 340, 2, 20, 20),
    PushButton(1041, "STOP", 361, 2, 20, 20),
    PushButton(1042, "START", 382, 2, 20, 20),
    PushButton(1046, "END", 403, 2, 20, 20),
    PushButton(1047, "RECORD", 424, 2, 20, 20),
    Label(1054, "", 450, 8, 216, 8),
    Label("Record File:", 340, 26, 44, 8),
    Edit(1048, 386, 24, 230, 12, 0, 244),
    PushButton(1049, "Browse ...", 620, 23, 44, 14),
    Label(1050, "", 340, 40, 326, 8),
}};

// Changes folder only when the operator chose one; after a cancel it returns false and leaves it
// alone.
bool BrowseForFolder(std::string& folder, const Window* parent)
{
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    FolderDialogRequest request;
    request.initialFolder = folder.empty() ? std::string() : platform::profile::NativePath(folder);
    request.owner = parent;
    const std::optional<std::string> chosen = ChooseFolder(request);
    // Restored before the result is examined, so a cancelled dialog leaves the working directory
    // unchanged too. If it could not be read at the start, there is nothing to restore.
    if (!error)
        std::filesystem::current_path(working, error);
    if (!chosen)
        return false;
    folder = *chosen;
    return true;
}

// Members are loaded before the first ShowAgain, so the fields start with the stored folders and
// names. The record field is bound twice: EN_CHANGE filters the text while it is typed, and the
// edit binding stores it once committed.
proppagePlayback::proppagePlayback(const DiskPageContext& context)
    : DisplaySetupPage(Template, 43, TransmitPageContext{context.sonar, context.systemType, nullptr, nullptr}),
      context_(context), m_speed(StartSpeed(context.systemType))
{
    (void)DiskButtonImage(DiskWord::Play, DiskButtonLook::Up);  // the pictures exist before any window
    BindClick(kPlayId, [this] { OnPlay(); });
    BindClick(kPauseId, [this] { OnPause(); });
    BindClick(kStopId, [this] { OnStop(); });
    BindClick(kFastForwardId, [this] { OnFastForward(); });
    BindClick(kRecordStopId, [this] { OnRecordStop(); });
    BindClick(kRecordId, [this] { OnRecord(); });
    BindClick(kPlaybackBrowse, [this] { OnBrowsePlayback(); });
    BindClick(kRecordBrowse, [this] { OnBrowseRecord(); });
    BindEdit(kPlaybackEdit, [this] { OnPlaybackFileCommit(); });
    BindEdit(kRecordEdit, [this] { OnRecordFileCommit(); });
    On(EN_CHANGE, kRecordEdit, [this] { OnRecordFileChanged(); });
    LoadFromSettings();
    ShowAgain();
}

proppagePlayback::~proppagePlayback()
{
    // Expires the weak pointers first, so a posted task or a handler returning from a dialog finds
    // the page gone. The window is then destroyed here, while the members its messages may reach
    // still exist.
    alive_.reset();
    if (HasWindow())
        DestroyWindow();
}

StorageSettingsStore& proppagePlayback::Storage() const
{
    return context_.storage ? *context_.storage : StorageSettingsStore::Instance();
}

void proppagePlayback::DoDataExchange(DataExchange& dx)
{
    dx.Text(1043, m_playbackFile);
    dx.Text(1045, m_playbackStatus);
    dx.Text(1050, m_recordMessage);
    dx.Text(1051, m_speedText);
    dx.Text(1055, m_playingFile);
    dx.Text(1054, m_recordingFile);
    dx.Text(1048, m_recordFile);
}

bool proppagePlayback::OnInitDialog()
{
    DisplaySetupPage::OnInitDialog();
    auto attach = [this](const DiskButton& b) {
        ButtonCtrl button = GetButton(b.id);
        button.SetBitmaps(DiskButtonImage(b.word, DiskButtonLook::Up), DiskButtonImage(b.word, DiskButtonLook::Down),
                          DiskButtonImage(b.word, DiskButtonLook::Focus),
                          DiskButtonImage(b.word, DiskButtonLook::Disabled));
        button.SizeToContent();
        // Both groups start disabled. PLAY is then enabled if a file is known, and RECORD in any
        // case; later changes come from UpdateButtonStates.
        button.EnableWindow(false);
    };
    for (const DiskButton& b : kPlaybackButtons)
        attach(b);
    for (const DiskButton& b : kRecordButtons)
        attach(b);
    if (!m_playbackFile.empty()) {
        // Puts the loaded name at the head of the playback list as well, as a committed file name
        // does.
        Storage().Change([&](StorageSettings& s) { s.PlaybackList[0] = m_playbackFile; });
        GetDlgItem(kPlayId).EnableWindow(true);
    }
    GetDlgItem(kRecordId).EnableWindow(true);
    return true;
}

void proppagePlayback::LoadFromSettings()
{
    const StorageSettings s = Storage().GetSettings();
    m_playbackFolder = s.PlaybackDir;
    m_playbackFile = s.PlaybackFile;
    m_recordFolder = s.RecordDir;
    m_recordFile = s.RecordFileName;
    Loaded();
}

// ---- Playback ------------------------------------------------------------------

void proppagePlayback::OnPlay()
{
    // PLAY has three meanings. While playing it slows down one step, while paused it resumes at
    // the speed kept in m_speed, and otherwise it starts the single file at the start speed with
    // the play list switched off.
    const int t = SystemType();
    Storage().Change([&](StorageSettings& s) {
        if (m_playState == kPlaying) {
            m_speed = SlowerSpeed(m_speed, t);
        } else if (m_playState == kPausedState) {
            s.PlaybackMode = PlaybackModeValue::kPlay;
        } else {
            s.PlaybackMode = PlaybackModeValue::kPlay;
            s.PlayListActive = 0;
            m_speed = StartSpeed(t);
        }
        s.PlaybackSpeed = m_speed;
    });
    // Starts the progress watch afresh: the next reported position above 0 moves m_progressState
    // to 1.
    m_progressState = 0;
    m_maxPosition = 0;
    m_playState = kPlaying;
    chosenAfterError_.clear();
    StartWatchingProblems(false);
}

void proppagePlayback::StartWatchingProblems(bool chosenInDialog)
{
    // Takes the present problem count as the starting point, so a reason already reported for an
    // earlier file is not news to Refresh.
    refusals_.Start(Storage().GetFileStatus().PlaybackProblemCount, chosenInDialog);
    refusal_.clear();
}

void proppagePlayback::OnFastForward()
{
    // Without a running or paused playback there is no speed to raise.
    if (m_playState != kPlaying && m_playState != kPausedState)
        return;
    const int t = SystemType();
    Storage().Change([&](StorageSettings& s) {
        // Steps up from the stored speed while playing; from pause it merely resumes, at the speed
        // kept in m_speed.
        if (m_playState == kPlaying)
            m_speed = FasterSpeed(s.PlaybackSpeed, t);
        else
            s.PlaybackMode = PlaybackModeValue::kPlay;
        s.PlaybackSpeed = m_speed;
    });
    m_playState = kPlaying;
}

void proppagePlayback::OnPause()
{
    // PlaybackActive and m_speed are left alone, unlike in OnStop, so PLAY can resume from here.
    Storage().Change([](StorageSettings& s) { s.PlaybackMode = kPaused; });
    m_playState = kPausedState;
}

void proppagePlayback::OnStop()
{
    m_playState = kStopped;
    // The next playback begins at the start speed, not at the one last stepped to.
    m_speed = StartSpeed(SystemType());
    Storage().Change([](StorageSettings& s) {
        s.PlaybackMode = kPlaybackStopped;
        s.PlaybackActive = 0;
    });
}

// ---- Recording -----------------------------------------------------------------

void proppagePlayback::OnRecord()
{
    m_recordState = kRecording;
    const int t = SystemType();
    // Without a display store the data counts as not binned.
    const bool binned = context_.display != nullptr && context_.display->GetBinning().binningMethod != 0;
    Storage().Change([&](StorageSettings& s) {
        // The system type decides which output slot is written. SEG-Y types switch QDX off,
        // bathymetric types and 35 and 36 enable exactly one of the binned and processed slots,
        // and the rest enable QDX. Slots not named in the chosen branch keep their setting.
        if (SegyType(t)) {
            s.SlotEnable[kSlotSegy] = 1;
            s.SlotEnable[kSlotQdx] = 0;
        } else if (BathymetricType(t) || t == 35 || t == 36) {
            s.SlotEnable[kSlotBinned] = binned ? 1 : 0;
            s.SlotEnable[kSlotProcessed] = binned ? 0 : 1;
        } else {
            s.SlotEnable[kSlotQdx] = 1;
        }
        s.RecordMode = kRecord;
    });
}

void proppagePlayback::OnRecordPause()
{
    m_recordState = kRecordPaused;
    Storage().Change([](StorageSettings& s) { s.RecordMode = kRecordStopped; });
}

void proppagePlayback::OnRecordStop()
{
    m_recordState = kRecordStoppedState;
    Storage().Change([&](StorageSettings& s) {
        s.RecordMode = kRecordStopped;
        // The stored name replaces whatever the field held without being committed.
        m_recordFile = s.RecordFileName;
    });
}

// ---- Files ---------------------------------------------------------------------

void proppagePlayback::OnBrowsePlayback()
{
    // ChooseFiles returns false both for a cancelled choice and for a destroyed page, so its
    // result cannot tell whether ShowMembers may still be called.
    const std::weak_ptr<int> alive = alive_;
    ChooseFiles(m_playbackFolder, m_playbackFile);
    if (!alive.expired())
        ShowMembers();
}

void proppagePlayback::OnBrowseRecord()
{
    // The choice is modal: the program may end, and the page go, meanwhile.
    const std::weak_ptr<int> alive = alive_;
    // A local copy, because BrowseForFolder writes its result after the dialog closes, when the
    // member may no longer exist.
    std::string folder = m_recordFolder;
    const bool chosen = BrowseForFolder(folder, this);
    if (alive.expired())
        return;
    if (chosen)
        m_recordFolder = folder;
    // Reached after a cancel too: recording is then stored as stopped with the folder unchanged.
    Storage().Change([&](StorageSettings& s) {
        s.RecordMode = kRecordStopped;
        s.RecordDir = m_recordFolder;
        s.RecordFileName = m_recordFile;
    });
    m_recordState = kRecordStoppedState;
    ShowMembers();
}

void proppagePlayback::OnPlaybackFileCommit()
{
    TakeMembers();
    const std::size_t at = LastSeparator(m_playbackFile);
    // A typed path is split at its last separator: "/data/run1.qdx" gives folder "/data" and file
    // "run1.qdx", while "/run1.qdx" keeps "/" as its folder. A bare name leaves the folder as it
    // was. The folder is taken first, since the next line shortens the text it comes from.
    if (at != std::string::npos) {
        m_playbackFolder = at == 0 ? m_playbackFile.substr(0, 1) : m_playbackFile.substr(0, at);
        m_playbackFile = m_playbackFile.substr(at + 1);
    }
    Storage().Change([&](StorageSettings& s) {
        s.PlaybackDir = m_playbackFolder;
        s.PlaybackFile = m_playbackFile;
        s.PlaybackList[0] = m_playbackFile;
    });
    ShowMembers();
}

void proppagePlayback::OnRecordFileCommit()
{
    TakeMembers();
    // Worked out in locals, so that a refused name leaves the record folder untouched.
    std::string folder = m_recordFolder, name = m_recordFile;
    const std::size_t at = LastSeparator(name);
    if (at != std::string::npos) {
        folder = at == 0 ? name.substr(0, 1) : name.substr(0, at);
        name = name.substr(at + 1);
    }
    // Checked after the split, so the last part of the path is judged and not its folders.
    if (!RecordNameAcceptable(name)) {
        // "." and ".." would name the folder itself or the one above it.
        m_recordFile = Storage().GetSettings().RecordFileName;
        ShowMembers();
        return;
    }
    m_recordFolder = folder;
    m_recordFile = name;
    Storage().Change([&](StorageSettings& s) {
        s.RecordDir = m_recordFolder;
        s.RecordFileName = m_recordFile;
    });
    ShowMembers();
}

void proppagePlayback::OnRecordFileChanged()
{
    // The page's own rewrite of the field (the text equals the member) is no
    // typing.
    if (!HasWindow() || GetDlgItemText(kRecordEdit) == m_recordFile)
        return;
    TakeMembers();
    const FilteredName removed = FilterRecordName(m_recordFile);
    ShowMembers();
    // The box is modal, so it comes last: it uses the local result, and no member is touched after
    // it closes.
    if (removed.removed > 0)
        platform::process::MessageBox(IllegalCharacterMessage(removed), "Input Error",
                                      platform::process::MB_ICONERROR | platform::process::MB_OK);
}

// Returns true when a playback was started, and false after a cancel, an empty choice or the end
// of the page. folder and file may refer to the page's own members, so they are not written before
// alive has been tested.
bool proppagePlayback::ChooseFiles(std::string& folder, std::string& file)
{
    const int t = SystemType();
    const bool segy = SegyType(t), several = BathymetricType(t);
    FileDialogRequest request;
    request.title = "Select Any Nerivade Data File";
    request.defaultExtension = segy ? "sgy" : "qdx";
    if (segy)
        request.filters = {{"Nerivade SEG-Y File", "*.sgy"}, {"All Files", "*.*"}};
    else
        request.filters = {{"Nerivade Data File", "*.qdx"}, {"All Files", "*.*"}};
    request.initialFolder = platform::profile::NativePath(folder.empty() ? std::string(".") : folder);
    request.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY |
                    (several ? OFN_ALLOWMULTISELECT | OFN_EXPLORER : 0u);
    request.owner = HasWindow() ? this : nullptr;
    const std::weak_ptr<int> alive = alive_;
    const std::optional<FileDialogResult> chosen = platform::ui::ChooseFile(request);
    if (alive.expired() || !chosen || chosen->names.empty())
        return false;

    std::vector<std::string> names = chosen->names;
    // One chosen file is played as a single file even where the dialog allows several.
    const bool list = several && names.size() > 1;
    if (list) {
        // Cut to the size of PlaybackList, which the copy below would otherwise overrun.
        if (names.size() > static_cast<std::size_t>(StorageSettings::kPlaybackListSize))
            names.resize(StorageSettings::kPlaybackListSize);
        SortInRecordOrder(names);
    }
    folder = chosen->folder;
    file = names.front();
    const bool start = !file.empty();
    if (start) {
        m_playbackStatus.clear();
        m_speedText.clear();
        // Shown as "Speed: 5", since the label divides by 20.
        if (several)
            m_speed = 100;
    }
    Storage().Change([&](StorageSettings& s) {
        if (list) {
            // Emptied first, so a shorter choice leaves no names of the previous list behind it.
            for (std::string& entry : s.PlaybackList)
                entry.clear();
            std::copy(names.begin(), names.end(), s.PlaybackList.begin());
            s.PlayListCount = static_cast<std::int32_t>(names.size());
            s.PlayListActive = 1;
            s.PlayListIndex = 0;
        } else {
            s.PlaybackList[0] = file;
        }
        if (start) {
            s.PlaybackDir = folder;
            s.PlaybackFile = file;
            s.PlaybackSpeed = m_speed;
            // The store makes a playback active with its change to PLAY; a
            // choice made while the mode is PLAY already (after a file that
            // failed) keeps it active, or the store would take it for a stop.
            if (s.PlaybackMode != PlaybackModeValue::kPlay)
                s.PlaybackActive = 0;
            s.PlaybackMode = PlaybackModeValue::kPlay;
        }
    });
    if (start) {
        // The same fresh start as in OnPlay, so the status of the new file is judged from its
        // beginning.
        m_progressState = 0;
        m_maxPosition = 0;
        m_playState = kPlaying;
        // A file of the operator's own choice is news, whatever failed before it.
        chosenAfterError_.clear();
        StartWatchingProblems(true);
    }
    return start;
}

// ---- Refresh -------------------------------------------------------------------

void proppagePlayback::RefreshIfChanged() { Refresh(true); }

// Does the same state work as the visible refresh but neither reads nor writes the page's fields
// and buttons, so a playback that ends while the page is hidden is still stored as stopped.
void proppagePlayback::RefreshWhileHidden() { Refresh(false); }

// Looks at slots 0 to 2; a single one switched on is enough to lock playback out.
bool proppagePlayback::AnySonarOn()
{
    for (int i = 0; i < 3; ++i)
        if (Sonar().GetSettings(i).SonarOn != 0)
            return true;
    return false;
}

// Sets stop as a request: Refresh stores it later, together with a recording stop if there is one.
// Overwriting m_appliedPlayState makes UpdateButtonStates compare afresh.
void proppagePlayback::PlaybackEnded(bool& stop)
{
    m_appliedPlayState = 6;
    m_playState = kStopped;
    stop = true;
}

void proppagePlayback::Refused(const std::string& problem, bool visible, bool& stop)
{
    // Every refused file ends alike: stopped, PLAY ready again, the reason
    // on the page until the next playback.
    refusal_ = problem;
    m_playbackStatus = problem;
    m_speedText.clear();
    // Below 0 the refusal test in Refresh no longer applies, so the same problem is not handled
    // twice.
    m_progressState = -1;
    PlaybackEnded(stop);
    // A box where the page cannot say it, or for a file just chosen.
    refusals_.Tell(problem, visible);
}

void proppagePlayback::Refresh(bool visible)
{
    if (choicePending_)
        return;  // the file choice after "File Error" comes first
    // Fetches half-typed text into the members, as ShowMembers at the end would otherwise write
    // the old text over it.
    if (visible)
        TakeMembers();
    if (ShowAgainPending()) {
        // A file known from the settings makes the page stopped rather than stateless, which lets
        // UpdateButtonStates offer PLAY.
        if (m_playState == kNoState && !m_playbackFile.empty())
            m_playState = kStopped;
        if (m_recordState == 0)
            m_recordState = kRecordStoppedState;
        ShowAgain();
    }
    // Copied into the page's own records, whose names keep their room from
    // one refresh to the next (the page refreshes five times a second).
    Storage().GetFileStatus(status_);
    Storage().GetSettings(settings_);
    const RecordingStatus& status = status_;
    const StorageSettings& settings = settings_;
    bool stopPlayback = false, stopRecording = false;

    if (status.PlaybackStatus == 1) {
        if (settings.PlayListActive == 1) {
            // Keeps a stored index outside the list from reading past the array: -1 becomes 0, and
            // one beyond the end becomes the last entry.
            const int index = std::clamp<int>(settings.PlayListIndex, 0, StorageSettings::kPlaybackListSize - 1);
            m_playbackFile = settings.PlaybackList[static_cast<std::size_t>(index)];
        } else {
            m_playbackFile = settings.PlaybackFile;
        }
    }
    // The label names the file the recorder opened last, refused ones too.
    if (visible && status.PlaybackStatus != 5)
        m_playingFile = status.PlaybackFileName;
    // Three things make a refusal: a playback that is still being watched, a reason in the status,
    // and a problem count that is new since that playback began.
    const bool refused = m_progressState >= 0 && m_progressState < 2 && !status.PlaybackProblem.empty() &&
                         refusals_.IsNews(status.PlaybackProblemCount);
    // Comes before all playback reports: while a sonar is on, playback is locked out and its
    // status is not interpreted.
    if (AnySonarOn()) {
        m_playState = kLockedOut;
    } else if (refused && m_progressState == 0 && status.PlaybackStatus == 3 && status.PlaybackOpenFailed) {
        // A file that cannot be opened: the operator chooses another.
        FileError(visible, status.PlaybackProblem);
        // Skips the rest of the refresh. FileError has already updated a visible page, and
        // choicePending_ turns further refreshes away until the choice has been made.
        return;
    } else if (refused) {
        Refused(status.PlaybackProblem, visible, stopPlayback);
    } else if (m_progressState < 2) {
        // The same status can mean different things by progress. Status 2 ends the playback in
        // either case, 3 is an end after progress but an error before it, and 5 asks for a stop to
        // be stored only when the position had moved.
        switch (status.PlaybackStatus) {
        case 1: {
            const int percent = PlaybackPercent(status.PlaybackPosition, status.PlaybackFileBytes);
            char text[96];
            if (settings.PlayListActive == 0)
                std::snprintf(text, sizeof text, "%d%% Complete ", percent);
            else
                std::snprintf(text, sizeof text, "File %d of %d, %d%% Complete  ", settings.PlayListIndex + 1,
                              settings.PlayListCount, percent);
            m_playbackStatus = text;
            // Whole division: a speed of 100 shows as 5, and 30 as 1.
            m_speedText = FormatWhole("Speed: %d", m_speed / 20);
            // Only a growing position counts as progress. From here on a status of 3 is taken as
            // the end of the file and no longer as a failure to open it.
            if (status.PlaybackPosition > m_maxPosition) {
                m_progressState = 1;
                m_maxPosition = status.PlaybackPosition;
            }
            // The status may still be 1 just after PAUSE, and must not undo the operator's pause.
            if (m_playState != kPausedState)
                m_playState = kPlaying;
            break;
        }
        case 2:
            m_speedText.clear();
            PlaybackEnded(stopPlayback);
            break;
        case 3:
            // Before progress, the report must belong to the file chosen last. With
            // chosenAfterError_ "b.qdx", a status still naming "/data/a.qdx" is ignored, while
            // "/data/b.qdx" brings up the choice again.
            if (m_progressState == 1) {
                m_speedText.clear();
                PlaybackEnded(stopPlayback);
            } else if (m_progressState == 0 && status.PlaybackProblem.empty() &&
                       (chosenAfterError_.empty() || EndsWith(status.PlaybackFileName, chosenAfterError_))) {
                // A report with a reason is news only with a new count
                // (above): one of a file before this playback is not.
                FileError(visible, std::string());
                return;
            }
            break;
        case 5:
            if (m_progressState == 1) {
                PlaybackEnded(stopPlayback);
            } else {
                m_playState = kStopped;
                m_speedText.clear();
            }
            break;
        default:
            if (m_progressState == 1) {
                m_playbackStatus.clear();
                m_speedText.clear();
            }
            break;
        }
    }
    // Overrides the texts set above: a stopped page shows the reason of the last refusal, or
    // nothing.
    if (m_playState == kStopped) {
        m_playbackStatus = refusal_;
        m_speedText.clear();
    }
    if (status.RecordStatus == 0) {
        m_recordingFile = status.RecordBaseName;
    } else if (status.RecordStatus == 3) {
        // After a recording error the stored name returns to the field, and the field and its
        // button are enabled at once so that another can be given.
        m_recordFile = settings.RecordFileName;
        if (visible) {
            GetDlgItem(kRecordEdit).EnableWindow(true);
            GetDlgItem(kRecordBrowse).EnableWindow(true);
        }
        // Asks for a stop only if the settings do not have one yet, since status 3 may persist
        // over many refreshes.
        stopRecording = settings.RecordMode != kRecordStopped;
        m_recordState = kRecordError;
    }
    // Only what is not stopped yet is stored: the store counts every change.
    stopPlayback = stopPlayback && (settings.PlaybackMode != kPlaybackStopped || settings.PlaybackActive != 0);
    if (stopPlayback || stopRecording) {
        // One change carries both stops, so the store counts a single one.
        Storage().Change([&](StorageSettings& s) {
            if (stopPlayback) {
                s.PlaybackMode = kPlaybackStopped;
                s.PlaybackActive = 0;
            }
            if (stopRecording)
                s.RecordMode = kRecordStopped;
        });
    }
    m_recordMessage = status.StatusText;
    if (visible) {
        // States first, texts second, and both only for a visible page.
        UpdateButtonStates();
        ShowMembers();
    }
}

void proppagePlayback::FileError(bool visible, const std::string& problem)
{
    // At 2 the status reports in Refresh are no longer interpreted, so the same failure cannot ask
    // again.
    m_progressState = 2;
    m_playbackStatus = problem.empty() ? std::string("File Error") : "File Error: " + problem;
    // Without the page on the screen the reason comes in a box, before the choice.
    boxBeforeChoice_ = visible ? std::string() : problem;
    m_speedText.clear();
    if (visible) {
        // Disabled directly, without recording it in m_appliedPlayState; RunFileErrorChoice
        // therefore overwrites that value to have the controls set again.
        for (const DiskButton& b : kPlaybackButtons)
            GetDlgItem(b.id).EnableWindow(false);
        ShowMembers();
    }
    // The choice is modal: it runs after the display window's tick, so that
    // the timer never re-enters it.
    choicePending_ = true;
    std::weak_ptr<int> alive = alive_;
    // The task may run after the page is gone, so it tests alive before following the captured
    // pointer.
    Application::PostToUiThread([this, alive] {
        if (alive.lock())
            RunFileErrorChoice();
    });
}

void proppagePlayback::RunFileErrorChoice()
{
    const std::weak_ptr<int> alive = alive_;
    if (!boxBeforeChoice_.empty()) {
        // Moved into a local because the page may be destroyed while the box is open. The member
        // is then cleared explicitly, as a moved-from string has no guaranteed content.
        const std::string problem = std::move(boxBeforeChoice_);
        boxBeforeChoice_.clear();
        platform::process::MessageBox(problem, "Playback", platform::process::MB_ICONERROR | platform::process::MB_OK);
        if (alive.expired())
            return;
    }
    const bool chosen = ChooseFiles(m_playbackFolder, m_playbackFile);
    if (alive.expired())
        return;  // the program ended while the choice was open
    // Refreshes have returned early until now; the next one handles the page again.
    choicePending_ = false;
    m_playbackStatus.clear();
    m_appliedPlayState = 6;
    if (chosen) {
        // A chosen file that fails as well says "File Error" again.
        chosenAfterError_ = m_playbackFile;
    } else {
        // A cancelled choice ends this playback, whereas a successful one has already set progress
        // 0 and the playing state in ChooseFiles.
        m_progressState = -1;
        m_playState = kStopped;
    }
}

void proppagePlayback::EnablePlaybackControls(int playState)
{
    auto enable = [this](int id, bool on) { GetDlgItem(id).EnableWindow(on); };
    const bool playing = playState == kPlaying, paused = playState == kPausedState, locked = playState == kLockedOut;
    // PLAY stays enabled during playback, where it lowers the speed.
    enable(kPlayId, !locked);
    enable(kPauseId, playing);
    enable(kStopId, playing || paused);
    enable(kFastForwardId, playing);
    // These three have no handler bound in the constructor, so they stay disabled in every state.
    for (int id : {1036, 1037, 1039})
        enable(id, false);
    // The file can be changed only while nothing is playing or paused and no sonar locks playback
    // out.
    const bool files = !(playing || paused || locked);
    enable(kPlaybackEdit, files);
    enable(kPlaybackBrowse, files);
}

void proppagePlayback::UpdateButtonStates()
{
    // Controls are touched only when the state differs from the one last applied, not at each
    // refresh.
    if (m_playState != m_appliedPlayState) {
        EnablePlaybackControls(m_playState);
        m_appliedPlayState = m_playState;
    }
    if (m_recordState != m_appliedRecordState) {
        // Every state but recording gives the same controls, so after an error RECORD and the file
        // name are available again.
        const bool recording = m_recordState == kRecording;
        GetDlgItem(kRecordStopId).EnableWindow(recording);
        GetDlgItem(kRecordId).EnableWindow(!recording);
        for (int id : {1040, 1042, 1046})
            GetDlgItem(id).EnableWindow(false);
        GetDlgItem(kRecordEdit).EnableWindow(!recording);
        GetDlgItem(kRecordBrowse).EnableWindow(!recording);
        m_appliedRecordState = m_recordState;
    }
}

}  // namespace nerivade
