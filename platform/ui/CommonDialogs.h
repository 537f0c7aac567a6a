#pragma once
// The system's common dialogs behind one replaceable chooser: file open and
// save, the folder picker and the colour chooser. The program uses the
// toolkit's dialogs; a test installs a chooser that answers from a script.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Messages.h"

namespace platform::ui {

class Window;

enum : unsigned {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_NOCHANGEDIR = 0x8,
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_EXPLORER = 0x80000,
};

struct FileDialogRequest {
  bool save = false;
  std::string title;
  // Pairs of description and patterns ("Nerivade Data File", "*.qdx"; patterns separated by ';').
  std::vector<std::pair<std::string, std::string>> filters;
  int filterIndex = 1;           // 1-based, as the system counts
  std::string defaultExtension;  // without the dot; added when the name has none
  std::string initialFolder;
  std::string initialName;
  unsigned flags = 0;
  const Window* owner = nullptr;
};

struct FileDialogResult {
  std::string folder;              // where the files are
  std::vector<std::string> names;  // one or more names in that folder
  std::string Path() const;        // folder + "/" + the first name
};

struct FolderDialogRequest {
  std::string title;
  std::string initialFolder;  // empty: the chooser's own default
  const Window* owner = nullptr;
  std::string okText = {};    // the OK button's text; empty: the toolkit's
};

class CommonDialogs {
 public:
  virtual ~CommonDialogs() = default;
  // Nothing when the user cancels. No chooser changes the process's working
  // folder.
  virtual std::optional<FileDialogResult> ChooseFile(const FileDialogRequest& request) = 0;
  virtual std::optional<std::string> ChooseFolder(const FolderDialogRequest& request) = 0;
  virtual std::optional<COLORREF> ChooseColor(COLORREF initial, const Window* owner) = 0;
};

// The chooser in force (the toolkit's unless replaced).
CommonDialogs& Choosers();
// Installs a chooser and returns the one in force before (null: the toolkit's).
std::shared_ptr<CommonDialogs> SetChoosers(std::shared_ptr<CommonDialogs> choosers);

// The calls dialogs make.
inline std::optional<FileDialogResult> ChooseFile(const FileDialogRequest& request) {
  return Choosers().ChooseFile(request);
}
inline std::optional<std::string> ChooseFolder(const FolderDialogRequest& request) {
  return Choosers().ChooseFolder(request);
}
inline std::optional<COLORREF> ChooseColor(COLORREF initial, const Window* owner = nullptr) {
  return Choosers().ChooseColor(initial, owner);
}

}  // namespace platform::ui
