/*
 * Turns the request structures into Qt dialogs and the answers back into plain strings and colour
 * values. Callers reach a chooser through Choosers, which gives the installed one or, failing
 * that, a toolkit object that lives as long as the process. A cancelled dialog comes back as an
 * empty optional. The installed pointer is shared between threads and is read and replaced under
 * chooserLock.
 */
#include "platform/ui/CommonDialogs.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <mutex>

#include "platform/process/MessageBox.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/Window.h"

namespace platform::ui {
namespace {

QWidget* OwnerWidget(const Window* owner) { return owner != nullptr ? owner->Widget() : nullptr; }

QString FilterText(const std::vector<std::pair<std::string, std::string>>& filters) {
  QStringList parts;
  for (const auto& [description, patterns] : filters) {
    QString p = QString::fromStdString(patterns);
    // Qt separates patterns with spaces, so "*.qdx;*.txt" under "Data" becomes "Data (*.qdx
    // *.txt)".
    p.replace(';', ' ');
    parts << QString::fromStdString(description) + " (" + p + ")";
  }
  return parts.join(QStringLiteral(";;"));
}

class ToolkitDialogs : public CommonDialogs {
 public:
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest& r) override {
    QFileDialog dialog(OwnerWidget(r.owner), QString::fromStdString(r.title));
    dialog.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (r.save) {
      dialog.setFileMode(QFileDialog::AnyFile);
    } else if ((r.flags & OFN_ALLOWMULTISELECT) != 0) {
      dialog.setFileMode(QFileDialog::ExistingFiles);
    } else {
      // Without OFN_FILEMUSTEXIST an open dialog also accepts a name that does not exist yet.
      dialog.setFileMode((r.flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    // The replace question is asked here rather than by the toolkit's dialog
    // (which a platform's own dialog may answer its own way): No returns to
    // the dialog, Yes takes the file.
    const bool askReplace = r.save && (r.flags & OFN_OVERWRITEPROMPT) != 0;
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!r.filters.empty()) {
      const QStringList names = FilterText(r.filters).split(QStringLiteral(";;"));
      dialog.setNameFilters(names);
      // The request counts from 1 and Qt's list from 0. With three filters, 2 gives index 1, while
      // 0 is raised to the first and 9 lowered to the third.
      const int index = std::clamp(r.filterIndex, 1, static_cast<int>(names.size())) - 1;
      dialog.selectNameFilter(names[index]);
    }
    if (!r.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(r.defaultExtension));
    // Folders and names come in the programs' Windows form (".\\VantuDefaults.Qnf").
    dialog.setDirectory(QString::fromStdString(r.initialFolder.empty() ? "." : profile::NativePath(r.initialFolder)));
    if (!r.initialName.empty()) dialog.selectFile(QString::fromStdString(profile::NativePath(r.initialName)));
    // The working folder never moves: the toolkit's dialog does not change it.
    for (;;) {
      // Each round shows the same dialog object, so folder and filter survive a No. Cancelling in
      // a later round still gives up the whole choice.
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
      const QFileInfo chosen(dialog.selectedFiles().front());
      if (!askReplace || !chosen.exists()) break;
      const std::string question = chosen.fileName().toStdString() + " already exists.\nDo you want to replace it?";
      if (process::MessageBox(question, r.title, process::MB_YESNO | process::MB_ICONWARNING | process::MB_DEFBUTTON2)
          == process::IDYES)
        break;
      dialog.selectFile(chosen.fileName());
    }
    FileDialogResult result;
    const QStringList files = dialog.selectedFiles();
    // The names share one folder, so the first file's folder stands for the rest.
    result.folder = QFileInfo(files.front()).absolutePath().toStdString();
    for (const QString& f : files) result.names.push_back(QFileInfo(f).fileName().toStdString());
    return result;
  }

  std::optional<std::string> ChooseFolder(const FolderDialogRequest& r) override {
    QFileDialog dialog(OwnerWidget(r.owner), QString::fromStdString(r.title),
                       QString::fromStdString(profile::NativePath(r.initialFolder)));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!r.okText.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(r.okText));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString folder = dialog.selectedFiles().front();
    if (folder.isEmpty()) return std::nullopt;
    return QDir::toNativeSeparators(folder).toStdString();
  }

  std::optional<COLORREF> ChooseColor(COLORREF initial, const Window* owner) override {
    // A COLORREF holds red in its lowest byte: 0x00FF8000 reads as red 0, green 128, blue 255.
    const QColor start(static_cast<int>(initial & 0xFF), static_cast<int>((initial >> 8) & 0xFF),
                       static_cast<int>((initial >> 16) & 0xFF));
    const QColor chosen = QColorDialog::getColor(start, OwnerWidget(owner));
    // Qt reports a cancelled colour dialog as an invalid colour.
    if (!chosen.isValid()) return std::nullopt;
    return RGB(chosen.red(), chosen.green(), chosen.blue());
  }
};

std::mutex chooserLock;
// Null means the toolkit's dialogs are in force.
std::shared_ptr<CommonDialogs> installed;

}  // namespace

std::string FileDialogResult::Path() const {
  if (names.empty()) return folder;
  return folder.empty() ? names.front() : folder + "/" + names.front();
}

// The lock covers the choice of object and not the dialog that follows. The reference owns
// nothing, so whoever replaces a chooser keeps the old one alive until calls on it have returned.
CommonDialogs& Choosers() {
  static ToolkitDialogs toolkit;
  std::lock_guard<std::mutex> hold(chooserLock);
  return installed ? *installed : static_cast<CommonDialogs&>(toolkit);
}

// Handing back the previous pointer lets a caller restore it later with a second call.
std::shared_ptr<CommonDialogs> SetChoosers(std::shared_ptr<CommonDialogs> choosers) {
  std::lock_guard<std::mutex> hold(chooserLock);
  return std::exchange(installed, std::move(choosers));
}

}  // namespace platform::ui
