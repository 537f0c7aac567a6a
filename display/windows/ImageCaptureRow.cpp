/*
 * Runs one channel's line of capture controls: on/off, metres per file, name, folder and status.
 * Load copies the shared values into the members that Exchange ties to the controls, and keeps
 * second copies that RefreshIfChanged compares to notice changes made elsewhere. The edit handlers
 * read the controls first, then write to the capture parameters under their lock. The on/off state
 * lives in two places, the capture parameters and the display record, and both are written
 * together.
 */
#include "display/windows/ImageCaptureRow.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include "display/DisplayParameterStore.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/Dialog.h"
#include "recording/ImageCaptureHandler.h"

namespace nerivade {

namespace {

// A result of zero or more shows the next file name; a negative one that is neither of the two
// named codes falls through to the last text.
std::string StatusText(const std::string& next, int result) {
    if (result >= 0) return next;
    if (result == ImageCaptureChannel::kResultFolderMissing) return "Error: Invalid Folder";
    if (result == ImageCaptureChannel::kResultBufferError) return "Error: Buffer Error";
    return "Error: JPEF Error";
}

} // namespace

ImageCaptureRow::ImageCaptureRow(Ids ids, int captureChannel, int displayRecord, ImageCaptureHandler& capture,
                                 DisplayParameterStore& store)
    : ids_(ids), channel_(captureChannel), record_(displayRecord), capture_(capture), store_(store) {
    auto lock = capture_.LockParameters();
    capture_.Parameters(channel_).InUse = 1;
}

// Works on copies, so no lock is held while the texts are built. It only sets refresh_; the
// controls are filled later by RefreshIfChanged.
void ImageCaptureRow::Load() {
    const ImageCaptureParameters p = capture_.GetParameters(channel_);
    loadedEnable_ = store_.GetChannelParameters(record_).CaptureEnable;
    captureOn_ = loadedEnable_;
    loadedMetres_ = p.UnitsPerNewFile;
    metres_ = std::to_string(p.UnitsPerNewFile);
    loadedName_ = name_ = p.FileName;
    loadedFolder_ = folder_ = p.FileDirectory;
    loadedNext_ = capture_.NextFileName(channel_);
    loadedResult_ = capture_.LastResult(channel_);
    status_ = StatusText(loadedNext_, loadedResult_);
    refresh_ = true;
}

void ImageCaptureRow::RefreshIfChanged(platform::ui::Dialog& page) {
    const ImageCaptureParameters p = capture_.GetParameters(channel_);
    if (store_.GetChannelParameters(record_).CaptureEnable != loadedEnable_ || p.UnitsPerNewFile != loadedMetres_ ||
        p.FileName != loadedName_ || p.FileDirectory != loadedFolder_ || capture_.NextFileName(channel_) != loadedNext_ ||
        capture_.LastResult(channel_) != loadedResult_)
        Load();
    // refresh_ stays set until the page has a window, so values loaded earlier still reach the
    // controls.
    if (refresh_ && page.HasWindow()) {
        page.UpdateData(false);
        refresh_ = false;
    }
}

// One routine for both directions: UpdateData(true) fills the members from the controls,
// UpdateData(false) the controls from the members.
void ImageCaptureRow::Exchange(platform::ui::DataExchange& dx) {
    dx.Check(ids_.check, captureOn_);
    dx.Text(ids_.metres, metres_);
    dx.Text(ids_.name, name_);
    dx.Text(ids_.status, status_);
}

void ImageCaptureRow::OnCaptureClicked(platform::ui::Dialog& page) {
    page.UpdateData(true);
    page.UpdateData(false);
    const std::string folder = capture_.GetParameters(channel_).FileDirectory;
    std::error_code ec;
    // The folder is checked where the capture writes: through the mapping
    // of Windows-form names ("C:\\capimg").
    if (captureOn_ != 0 && !std::filesystem::is_directory(platform::profile::NativePath(folder), ec)) {
        status_ = "Error: Invalid Folder";
        page.SetDlgItemText(ids_.status, status_);
        const auto chosen = platform::ui::ChooseFolder({"Image Capture Folder", folder_, &page});
        if (chosen && *chosen != folder) {
            folder_ = *chosen;
            // Taken after the chooser has closed, so the parameters are not locked while the
            // operator browses, and released with this block before the lock below.
            auto lock = capture_.LockParameters();
            capture_.Parameters(channel_).FileDirectory = folder_;
        } else {
            captureOn_ = 0;
            page.CheckDlgButton(ids_.check, 0);
        }
    }
    {
        auto lock = capture_.LockParameters();
        ImageCaptureParameters& p = capture_.Parameters(channel_);
        p.PrinterOn = captureOn_;
        // Tells the capture side that its output settings differ; the handlers here call it after
        // changing a value, while still holding the lock.
        p.MarkOutputChanged();
    }
    DisplayProcessingParameters& r = store_.LockChannelParameters(record_);
    r.CaptureEnable = captureOn_;
    store_.MarkChannelChanged(r);
    store_.UnlockChannelParameters(record_);
}

// Takes the leading number of the text: "12abc" gives 12, 200000 is cut to 100000 and -5 to 0.
// Text without a number, or one too large for an int, keeps the stored value, and the box is
// rewritten with whatever is in force.
void ImageCaptureRow::OnMetresEdited(platform::ui::Dialog& page) {
    page.UpdateData(true);
    int value = 0;
    // std::from_chars does not skip leading blanks itself.
    const char* first = metres_.data();
    while (first < metres_.data() + metres_.size() && *first == ' ') ++first;
    const auto [end, error] = std::from_chars(first, metres_.data() + metres_.size(), value);
    auto lock = capture_.LockParameters();
    ImageCaptureParameters& p = capture_.Parameters(channel_);
    if (error == std::errc() && end != first) {
        p.UnitsPerNewFile = std::clamp(value, 0, 100000);
        p.MarkOutputChanged();
    }
    metres_ = std::to_string(p.UnitsPerNewFile);
    page.SetDlgItemText(ids_.metres, metres_);
}

void ImageCaptureRow::OnNameEdited(platform::ui::Dialog& page) {
    page.UpdateData(true);
    auto lock = capture_.LockParameters();
    ImageCaptureParameters& p = capture_.Parameters(channel_);
    // An unchanged name is not marked, so merely leaving the field does not signal a change.
    if (name_ != p.FileName) {
        p.FileName = name_;
        p.MarkOutputChanged();
    }
}

void ImageCaptureRow::OnBrowse(platform::ui::Dialog& page) {
    const auto chosen = platform::ui::ChooseFolder({"Image Capture Folder", folder_, &page});
    if (!chosen) return;
    auto lock = capture_.LockParameters();
    ImageCaptureParameters& p = capture_.Parameters(channel_);
    // Compared with the stored folder, not the row's copy, which may be older.
    if (*chosen != p.FileDirectory) {
        folder_ = *chosen;
        p.FileDirectory = *chosen;
        p.MarkOutputChanged();
    }
}

} // namespace nerivade
