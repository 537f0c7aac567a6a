#pragma once
// The folder picker: the operator chooses a folder through the window
// framework's folder chooser, which shows the picker's caption and OK button
// text and starts in the folder the caller's path names. NerivadeSetup's
// folder pages and the coverage mapper construct it, run it modally and,
// when it ends with OK, take GetFolderPath:
//
//   CFolderDialog dialog(true, folder, " | ||", OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
//   if (dialog.DoModal() == IDOK) folder = dialog.GetFolderPath();
//
// The chosen folder is the chooser's answer; choosing never changes the
// process's working folder. Each rule the picker follows is a plain function
// below.

#include <optional>
#include <string>
#include <string_view>

namespace nerivade {

// The caption by the select flag ("Select ..." or "Open ..."), whether files
// may be picked too and whether the dialog flags allow several items.
std::string FolderDialogCaption(bool select, bool allowFiles, bool multiple);
// The OK button: "Select" or "Open".
std::string FolderDialogOkText(bool select);
// Files may be picked too unless the filter is " | ||" (compared ignoring
// case), the filter whose one pattern matches no file.
bool FolderDialogAllowsFiles(std::string_view filter);

// What a path names, as far as it can be examined.
enum class PathKind { Folder, NotFolder, Unknown };
PathKind ExaminePath(const std::string& path);
// Where the picker starts: the whole path when it names a folder or cannot
// be examined, else the part before the last '/', empty when there is none.
std::string FolderDialogStartFolder(std::string_view path, PathKind kind);

class CFolderDialog {
public:
    // `select`: the picker selects ("Select") rather than opens ("Open").
    // `initialPath`: a folder or a file in it; none: the current folder.
    // `filter`: " | ||" lists folders only. `flags`: the file dialog's
    // option flags (OFN_ALLOWMULTISELECT changes the caption).
    CFolderDialog(bool select, std::optional<std::string> initialPath, std::string_view filter, unsigned flags);

    // Runs the chooser: IDOK with the chosen folder, else IDCANCEL with an
    // empty folder path.
    int DoModal();
    // The folder chosen (before running: the starting folder).
    std::string GetFolderPath() const { return folderPath_; }

    const std::string& Caption() const { return caption_; }
    bool AllowsFiles() const { return allowFiles_; }

private:
    bool select_;
    bool allowFiles_;
    std::string caption_;
    std::string folderPath_;
};

} // namespace nerivade
