/*
 * Runs the framework's folder chooser and keeps one path string that is first the starting folder
 * and later the answer. The constructor settles the caption, whether files are allowed and the
 * starting folder from its arguments. DoModal passes caption, folder and button text on, then
 * overwrites the path with the choice or empties it, so what GetFolderPath returns depends on
 * whether DoModal has run.
 */
#include "core/windows/CFolderDialog.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/profile/WindowsPath.h"
#include "platform/ui/CommonDialogs.h"

namespace nerivade {

namespace ui = platform::ui;

namespace {

constexpr std::string_view kFoldersOnly = " | ||";

// Folds only A to Z, so the comparison does not depend on the locale and bytes of non-ASCII
// characters pass through unchanged.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

} // namespace

std::string FolderDialogCaption(bool select, bool allowFiles, bool multiple)
{
    //  select  allow-files  multiple  caption
    //  set     set          yes       "Select Files or Folders"
    //  set     set          no        "Select File or Folder"
    //  set     clear        yes       "Select Folders"
    //  set     clear        no        "Select Folder"
    //  clear   either       yes       "Open Folders"
    //  clear   either       no        "Open Folder"
    if (!select)
        return multiple ? "Open Folders" : "Open Folder";
    if (allowFiles)
        return multiple ? "Select Files or Folders" : "Select File or Folder";
    return multiple ? "Select Folders" : "Select Folder";
}

std::string FolderDialogOkText(bool select)
{
    return select ? "Select" : "Open";
}

bool FolderDialogAllowsFiles(std::string_view filter)
{
    return !EqualIgnoringCase(filter, kFoldersOnly);
}

PathKind ExaminePath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(platform::profile::NativePath(path), error);
    // A path that does not exist also ends as Unknown, so the picker is given it whole instead of
    // its parent.
    if (error || !std::filesystem::exists(status))
        return PathKind::Unknown;
    return std::filesystem::is_directory(status) ? PathKind::Folder : PathKind::NotFolder;
}

std::string FolderDialogStartFolder(std::string_view path, PathKind kind)
{
    if (kind != PathKind::NotFolder)
        return std::string(path);
    // For a file, "C:/data/run.cfg" gives "C:/data", without the slash.
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// allowFiles_ is declared before caption_ and so is initialised first; the caption reads it, so
// the two members must keep that order.
CFolderDialog::CFolderDialog(bool select, std::optional<std::string> initialPath, std::string_view filter,
                             unsigned flags)
    : select_(select), allowFiles_(FolderDialogAllowsFiles(filter)),
      caption_(FolderDialogCaption(select, allowFiles_, (flags & ui::OFN_ALLOWMULTISELECT) != 0))
{
    if (!initialPath) {
        std::error_code error;
        // On failure current_path returns an empty path instead of throwing, and the starting
        // folder is then empty too.
        initialPath = std::filesystem::current_path(error).string();
    }
    folderPath_ = FolderDialogStartFolder(*initialPath, ExaminePath(*initialPath));
}

int CFolderDialog::DoModal()
{
    ui::FolderDialogRequest request;
    request.title = caption_;
    request.initialFolder = folderPath_;
    request.okText = FolderDialogOkText(select_);
    std::optional<std::string> chosen = ui::ChooseFolder(request);
    if (!chosen) {
        // Emptied so that the starting folder cannot be taken for a choice after a cancel.
        folderPath_.clear();
        return ui::IDCANCEL;
    }
    folderPath_ = std::move(*chosen);
    return ui::IDOK;
}

} // namespace nerivade
