// The folder picker against a chooser of the test's own: the caption, the OK
// button and the starting folder it asks for, and what it returns. Each rule
// is also checked on its own from a table.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/windows/CFolderDialog.h"
#include "platform/ui/CommonDialogs.h"

namespace nerivade::test {
namespace {

namespace ui = platform::ui;

// Answers every folder request from its script and keeps what it was asked.
class ScriptedChooser : public ui::CommonDialogs {
public:
    // Left empty, it makes ChooseFolder answer as if the operator had cancelled.
    std::optional<std::string> answer;
    // Holds one entry for each DoModal that reached the chooser, in order, so tests can check the
    // count as well as the last request.
    std::vector<ui::FolderDialogRequest> asked;

    std::optional<ui::FileDialogResult> ChooseFile(const ui::FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(const ui::FolderDialogRequest& request) override
    {
        asked.push_back(request);
        return answer;
    }
    std::optional<ui::COLORREF> ChooseColor(ui::COLORREF, const ui::Window*) override { return std::nullopt; }
};

// Puts the scripted chooser in place of the installed one for the length of a test and builds a
// small folder tree with one folder and one file in it. Both names contain a space, so paths with
// spaces are covered throughout.
class FolderPicker : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetChoosers returns the chooser it replaces; TearDown needs it to leave the following
        // tests with what they had.
        before_ = ui::SetChoosers(chooser);
        // The process id keeps test programs running at the same time out of each other's tree.
        root = std::filesystem::temp_directory_path() / ("folder-picker-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "Survey 12");
        // The temporary stream is closed at the end of this statement, so the file is complete on
        // disk before a test looks at it.
        std::ofstream(root / "Survey 12" / "line 1.qdx") << "x";
    }
    void TearDown() override
    {
        ui::SetChoosers(before_);
        std::filesystem::remove_all(root);
    }
    std::string At(const std::string& name) const { return (root / name).string(); }

    std::shared_ptr<ScriptedChooser> chooser = std::make_shared<ScriptedChooser>();
    std::filesystem::path root;

private:
    std::shared_ptr<ui::CommonDialogs> before_;
};

TEST(FolderPickerRules, CaptionTable)
{
    // Files are named in the caption only when selecting. The "Open" rows come in pairs that
    // differ in allowFiles alone and expect the same caption.
    struct Row {
        bool select, allowFiles, multiple;
        const char* caption;
    } rows[] = {
        {true, true, true, "Select Files or Folders"},
        {true, true, false, "Select File or Folder"},
        {true, false, true, "Select Folders"},
        {true, false, false, "Select Folder"},
        {false, true, true, "Open Folders"},
        {false, false, true, "Open Folders"},
        {false, true, false, "Open Folder"},
        {false, false, false, "Open Folder"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FolderDialogCaption(r.select, r.allowFiles, r.multiple), r.caption)
            << r.select << r.allowFiles << r.multiple;
    EXPECT_EQ(FolderDialogOkText(true), "Select");
    EXPECT_EQ(FolderDialogOkText(false), "Open");
}

TEST(FolderPickerRules, OnlyTheNoFileFilterListsFoldersAlone)
{
    // The match is exact, character for character: one space more or less in front, or one closing
    // bar fewer, and the text counts as a filter that lets files through.
    struct Row {
        const char* filter;
        bool allowFiles;
    } rows[] = {
        {" | ||", false},
        {"", true},                                // no filter of the caller's own
        {"Nerivade Data File (*.qdx)|*.qdx||", true},
        {"NERIVADE DATA FILE (*.QDX)|*.QDX||", true},  // other letter cases are still a real filter
        {" | |", true},
        {"  | ||", true},
        {"| ||", true},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FolderDialogAllowsFiles(r.filter), r.allowFiles) << '"' << r.filter << '"';
}

TEST(FolderPickerRules, StartingFolderTable)
{
    struct Row {
        const char* path;
        PathKind kind;
        const char* start;
    } rows[] = {
        {"/data/Survey 12", PathKind::Folder, "/data/Survey 12"},
        {"/data/Survey 12/", PathKind::Folder, "/data/Survey 12/"},           // trailing separator kept
        {"/data/Survey 12/line 1.qdx", PathKind::NotFolder, "/data/Survey 12"}, // a file: its folder
        {"/data/Survey 12/missing", PathKind::Unknown, "/data/Survey 12/missing"}, // cannot be examined: whole
        {"line 1.qdx", PathKind::NotFolder, ""},                               // no separator: the default
        {"missing", PathKind::Unknown, "missing"},
        {"/line 1.qdx", PathKind::NotFolder, ""},                              // a file in the root
        {"", PathKind::Unknown, ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FolderDialogStartFolder(r.path, r.kind), r.start) << r.path;
}

TEST_F(FolderPicker, AsksTheChooserWithTheCaptionOfEveryRowAndTheOkText)
{
    // Ties the separate rules together: whether files are allowed comes from the filter and
    // whether several may be chosen from OFN_ALLOWMULTISELECT. The other flags vary between rows
    // without changing the caption.
    struct Row {
        bool select;
        const char* filter;
        unsigned flags;
        const char* caption;
        const char* ok;
    } rows[] = {
        {true, "Data (*.qdx)|*.qdx||", ui::OFN_ALLOWMULTISELECT, "Select Files or Folders", "Select"},
        {true, "Data (*.qdx)|*.qdx||", ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST, "Select File or Folder", "Select"},
        {true, " | ||", ui::OFN_ALLOWMULTISELECT | ui::OFN_HIDEREADONLY, "Select Folders", "Select"},
        {true, " | ||", ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST, "Select Folder", "Select"},
        {false, "Data (*.qdx)|*.qdx||", ui::OFN_ALLOWMULTISELECT, "Open Folders", "Open"},
        {false, " | ||", ui::OFN_ALLOWMULTISELECT, "Open Folders", "Open"},
        {false, "", ui::OFN_HIDEREADONLY, "Open Folder", "Open"},
        {false, " | ||", 0, "Open Folder", "Open"},
    };
    for (const Row& r : rows) {
        CFolderDialog dialog(r.select, At("Survey 12"), r.filter, r.flags);
        EXPECT_EQ(dialog.Caption(), r.caption);
        dialog.DoModal();
        // Asserted because back() on an empty vector is undefined; a dialog that never reached the
        // chooser stops the test here.
        ASSERT_FALSE(chooser->asked.empty());
        EXPECT_EQ(chooser->asked.back().title, r.caption);
        EXPECT_EQ(chooser->asked.back().okText, r.ok);
    }
    // No answer is scripted, so every DoModal ends as a cancel, and eight rows must leave exactly
    // eight requests: none skipped and none asked twice.
    EXPECT_EQ(chooser->asked.size(), std::size(rows));
}

TEST_F(FolderPicker, StartsWhereThePathSays)
{
    // Taken before any dialog is made, as the last row expects the folder that is current at
    // construction.
    const std::string cwd = std::filesystem::current_path().string();
    // An empty path and no path are different cases: the empty string is passed on as it is, and
    // only nullopt is replaced by the current folder.
    struct Row {
        std::optional<std::string> path;
        std::string start;
    } rows[] = {
        {At("Survey 12"), At("Survey 12")},
        {At("Survey 12") + "/", At("Survey 12") + "/"},
        {At("Survey 12/line 1.qdx"), At("Survey 12")},
        {At("Survey 12/missing/deeper"), At("Survey 12/missing/deeper")},
        {At("Survey 12/line 1.qdx/"), At("Survey 12/line 1.qdx/")},  // a file taken as a folder: cannot be examined
        {std::string(), std::string()},
        {std::nullopt, cwd},  // no path: the current folder
    };
    for (const Row& r : rows) {
        CFolderDialog dialog(true, r.path, " | ||", ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST);
        // The starting folder is settled by the constructor, so it can be read before DoModal, and
        // the chooser must then be given the same one.
        EXPECT_EQ(dialog.GetFolderPath(), r.start) << r.path.value_or("(none)");
        dialog.DoModal();
        ASSERT_FALSE(chooser->asked.empty());
        EXPECT_EQ(chooser->asked.back().initialFolder, r.start) << r.path.value_or("(none)");
    }
}

TEST_F(FolderPicker, OkReturnsTheChosenFolderAndCancelReturnsNothing)
{
    const std::string cwd = std::filesystem::current_path().string();
    // The answer differs from the starting folder root, so the check on GetFolderPath can't pass
    // by returning the start.
    chooser->answer = At("Survey 12");
    CFolderDialog chosen(true, root.string(), " | ||", ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST);
    EXPECT_EQ(chosen.DoModal(), ui::IDOK);
    EXPECT_EQ(chosen.GetFolderPath(), At("Survey 12"));
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);  // choosing never moves the working folder

    chooser->answer = std::nullopt;
    CFolderDialog cancelled(true, root.string(), " | ||", ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST);
    EXPECT_EQ(cancelled.DoModal(), ui::IDCANCEL);
    // After a cancel the path is empty and not the starting folder, so a caller that ignores the
    // result of DoModal does not get a folder nobody chose.
    EXPECT_EQ(cancelled.GetFolderPath(), "");
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
}

} // namespace
} // namespace nerivade::test
