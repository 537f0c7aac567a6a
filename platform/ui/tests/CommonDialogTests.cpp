// The common dialogs: a replaced chooser answers the framework's calls, and
// the toolkit's file dialog returns the folder and the chosen names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Resources.h"

using namespace platform::ui;
using namespace std::chrono_literals;

namespace {

// Exercises the file, folder and colour choosers from both sides. A scripted object installed with
// SetChoosers answers at once with fixed values and keeps the file requests it was given. The
// toolkit's dialogs instead hold the caller until they close, so a QTimer started before the call
// ticks in the dialog's own loop, finds the active modal widget, fills it in and accepts it. A
// last test looks up strings by number.
class ScriptedChooser : public CommonDialogs {
 public:
  std::vector<FileDialogRequest> asked;
  std::optional<FileDialogResult> ChooseFile(const FileDialogRequest& r) override {
    asked.push_back(r);
    return FileDialogResult{"/data", {"b.qdx", "a.qdx"}};
  }
  std::optional<std::string> ChooseFolder(const FolderDialogRequest&) override { return std::nullopt; }
  std::optional<COLORREF> ChooseColor(COLORREF initial, const Window*) override { return initial ^ 0xFFFFFFu; }
};

}  // namespace

TEST(CommonDialogs, AReplacedChooserAnswersAndTheToolkitOneComesBack) {
  auto scripted = std::make_shared<ScriptedChooser>();
  // SetChoosers hands back the chooser it replaces; it is kept so that it can be put back for the
  // tests that need the toolkit's dialogs.
  const auto before = SetChoosers(scripted);
  FileDialogRequest request;
  request.title = "Select Any Nerivade Data File";
  request.filters = {{"Nerivade Data File", "*.qdx"}, {"All Files", "*.*"}};
  request.defaultExtension = "qdx";
  request.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_ALLOWMULTISELECT;
  const auto chosen = ChooseFile(request);
  ASSERT_TRUE(chosen);
  // Path joins the folder with the first name only: "/data" and "b.qdx" here, with "a.qdx" left to
  // the names list.
  EXPECT_EQ(chosen->Path(), "/data/b.qdx");
  ASSERT_EQ(scripted->asked.size(), 1u);
  EXPECT_EQ(scripted->asked[0].title, "Select Any Nerivade Data File");
  EXPECT_FALSE(ChooseFolder({"Select Folder", ".", nullptr}));
  // A COLORREF holds red in its lowest byte, so RGB(255, 0, 0) is 0x0000FF, and the scripted XOR
  // with 0xFFFFFF gives 0xFFFF00.
  EXPECT_EQ(ChooseColor(RGB(255, 0, 0)), std::optional<COLORREF>(0xFFFF00u));
  SetChoosers(before);
  EXPECT_NE(&Choosers(), scripted.get());
}

TEST(CommonDialogs, ToolkitFileDialogReturnsTheFolderAndEveryChosenName) {
  // The process number in the name keeps test runs going on at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() / ("choose-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const char* name : {"a.qdx", "b.qdx", "c.txt"}) std::ofstream(folder / name) << "x";
  const std::string cwd = std::filesystem::current_path();

  QTimer picker;
  QObject::connect(&picker, &QTimer::timeout, [] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // A tick can come before the dialog is up; returning leaves the work to the next tick, 10 ms
    // later.
    if (dialog == nullptr) return;
    // Two names go into one text, each in quotes and parted by a space.
    dialog->selectFile(QStringLiteral("\"b.qdx\" \"a.qdx\""));
    // QFileDialog makes accept protected, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  picker.start(10);
  FileDialogRequest request;
  request.title = "Select Files";
  request.filters = {{"Nerivade Data File", "*.qdx"}};
  request.initialFolder = folder.string();
  request.flags = OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR;
  const auto chosen = ChooseFile(request);
  picker.stop();
  ASSERT_TRUE(chosen);
  // The expected folder is made canonical because the temporary directory may be reached through a
  // symbolic link.
  EXPECT_EQ(std::filesystem::path(chosen->folder), std::filesystem::canonical(folder));
  std::vector<std::string> names = chosen->names;
  // Sorted first, since the order of the names is not what is being checked.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.qdx", "b.qdx"}));
  EXPECT_EQ(std::filesystem::current_path().string(), cwd);  // the working folder stays
  std::filesystem::remove_all(folder);
}

TEST(CommonDialogs, ToolkitFileDialogProposesAWindowsFormNameThatOpens) {
  // The programs propose their settings file as ".\\VantuDefaults.Qnf": the
  // operator accepting the proposal gets that file, not "File not found".
  const auto folder = std::filesystem::temp_directory_path() / ("propose-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "sub");
  std::ofstream(folder / "sub" / "VantuDefaults.Qnf") << "[General]\n";
  const std::filesystem::path cwd = std::filesystem::current_path();
  // The request below names its folder and file relative to ".", so the working folder decides
  // what they mean.
  std::filesystem::current_path(folder);

  std::string proposed;
  bool refused = false;
  QTimer picker;
  // Each tick handles one state. The first tick that sees the file dialog notes the proposed name
  // and queues an accept. If a later tick finds another modal widget, or the dialog still open,
  // the name counts as refused and the window is rejected, so that ChooseFile returns and the test
  // fails instead of hanging.
  QObject::connect(&picker, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (modal != nullptr && dialog == nullptr) {  // the toolkit's "File not found" box
      refused = true;
      QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
      return;
    }
    if (dialog == nullptr) return;
    if (refused) {
      QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
      return;
    }
    if (!proposed.empty()) {  // still open after the accept: the name was refused
      refused = true;
      QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
      return;
    }
    const QStringList selected = dialog->selectedFiles();
    // The "-" keeps proposed from staying empty when nothing is selected, as a non-empty value
    // also marks that the accept was already tried.
    proposed = selected.isEmpty() ? std::string("-") : selected.front().toStdString();
    // Queued, so this handler returns before accept runs; a box opened by a direct call would run
    // its loop inside the handler.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  picker.start(10);
  FileDialogRequest request;
  request.title = "Select A Vantu Configuration";
  request.filters = {{"Vantu Default Values", "*.Qnf"}};
  request.initialFolder = ".\\sub";
  request.initialName = ".\\sub\\VantuDefaults.Qnf";
  request.flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  const auto chosen = ChooseFile(request);
  picker.stop();
  // Put back before the assertions, because a failed ASSERT_TRUE leaves the test at once and later
  // tests would start in this folder.
  std::filesystem::current_path(cwd);
  EXPECT_FALSE(refused);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::filesystem::path(chosen->Path()), std::filesystem::canonical(folder / "sub" / "VantuDefaults.Qnf"));
  EXPECT_EQ(std::filesystem::path(proposed).filename(), "VantuDefaults.Qnf");
  std::filesystem::remove_all(folder);
}

TEST(CommonDialogs, ToolkitFolderChooserShowsTheCaptionAndOkTextAndReturnsTheFolder) {
  const auto folder = std::filesystem::temp_directory_path() / ("folders-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "Survey 12");
  const std::string cwd = std::filesystem::current_path();

  std::string title, ok, shown;
  QTimer picker;
  QObject::connect(&picker, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    // The texts are copied while the dialog exists, since the checks run only after ChooseFolder
    // has returned.
    title = dialog->windowTitle().toStdString();
    ok = dialog->labelText(QFileDialog::Accept).toStdString();
    shown = dialog->directory().absolutePath().toStdString();
    dialog->selectFile(QString::fromStdString((folder / "Survey 12").string()));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  picker.start(10);
  FolderDialogRequest request;
  request.title = "Select Folder";
  request.initialFolder = folder.string();
  request.okText = "Select";
  const auto chosen = ChooseFolder(request);
  picker.stop();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::filesystem::path(*chosen), folder / "Survey 12");
  EXPECT_EQ(title, "Select Folder");
  EXPECT_EQ(ok, "Select");
  EXPECT_EQ(std::filesystem::path(shown), std::filesystem::canonical(folder));
  EXPECT_EQ(std::filesystem::current_path().string(), cwd);  // the working folder stays
  std::filesystem::remove_all(folder);
}

TEST(Resources, StringTableByNumber) {
  SetStrings({{157, "D0"}, {59152, "SSL"}, {161, "XTRA SONAR"}});
  EXPECT_EQ(LoadString(59152), "SSL");
  EXPECT_TRUE(HasString(161));
  // An unset number reads as an empty string and not as an error; HasString tells whether the
  // number is known.
  EXPECT_EQ(LoadString(4), "");
  EXPECT_FALSE(HasString(4));
}
