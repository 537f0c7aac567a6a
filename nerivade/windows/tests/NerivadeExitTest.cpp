// Nerivade's exits keep what the operator set: File > "Exit / Save Settings"
// whose replace question is answered No goes back to its save dialog, and a
// save the file system refuses (a read-only file, a full disk, a folder in
// the file's place) is told in a box naming the file and why before the
// program ends, with the save dialog offered for another file.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <sys/resource.h>

#include "core/app/SystemTypes.h"
#include "core/SettingsRefusals.h"
#include "mainframe/CMainFrame.h"
#include "nerivade/windows/CVantu2App.h"
#include "nerivade/windows/tests/RunFolder.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "recording/CoverageMapperLink.h"
#include "tools/SeafloorSonar.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
namespace process = platform::process;
using platform::ui::Application;
using namespace std::chrono_literals;

constexpr int kType = 4;
constexpr int kExitSaveSettings = 57665;

// Nerivade started in a run folder of its own against the fixture sonar.
class ExitRun {
public:
    ExitRun()
        : folder_(test::EnterRunFolder("nerivade-exit", kType)),
          current_((folder_ / "base" / SystemTypeLookup(kType).currentFile).string())
    {
        tools::SeafloorSonar::Options options;
        options.pingsPerSecond = 10;
        options.samples = 300;
        sonar_ = std::make_unique<tools::SeafloorSonar>(options);
        std::ofstream f(current_);
        test::WriteSonarLinks(f, sonar_->CommandPort(), sonar_->DataPort());
    }
    ~ExitRun()
    {
        sonar_.reset();
        std::error_code ec;
        fs::permissions(current_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::current_path(platform::testing::ProcessFolder());
    }
    const fs::path& Folder() const { return folder_; }
    void StopSonar() { sonar_.reset(); }
    const std::string& Current() const { return current_; }
    bool Saved(const std::string& file) const
    {
        return platform::profile::GetPrivateProfileString("Position", "maximized", "-none-", file) != "-none-";
    }

    // Starts the program, lets `during` run once its loop runs, and waits
    // for the frame to go.
    void Run(const std::function<void(CVantu2App&)>& during)
    {
        CVantu2App app;
        ASSERT_TRUE(app.InitInstance(""));
        Application::PostToUiThread([&] { during(app); });
        EXPECT_TRUE(Application::PumpUntil([&] { return !app.MainFrame()->HasWindow(); }, 60s));
        app.ExitInstance();
    }

private:
    fs::path folder_;
    std::string current_;
    std::unique_ptr<tools::SeafloorSonar> sonar_;
    // The companions count as running, so none is started.
    process::WindowTitleRegistry::Entry contactBook_ = process::WindowTitleRegistry::Register("Nerivade Contact Book");
    process::WindowTitleRegistry::Entry mapper_ =
        process::WindowTitleRegistry::Register(CoverageMapperLink::MapperWindowTitle);
};

// The save dialog's Save button, pressed.
void PressSave(QFileDialog* dialog)
{
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
                b->click();
                return;
            }
    ADD_FAILURE() << "no Save button";
}

TEST(NerivadeExit, ReplaceAnsweredNoReturnsToTheSaveDialog)
{
    ExitRun run;
    process::MessageBoxRecorder boxes;
    boxes.Answer(process::IDNO);
    boxes.Answer(process::IDYES);
    // The operator at the dialog, which runs its own loop: Save, No to the
    // question, and the dialog is back; Save again, Yes.
    int pressed = 0;
    QTimer operatorAtTheDialog;
    QObject::connect(&operatorAtTheDialog, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || boxes.Boxes().size() != static_cast<std::size_t>(pressed))
            return;
        ++pressed;
        PressSave(dialog);
    });
    operatorAtTheDialog.start(20);
    run.Run([&](CVantu2App& app) { app.MainFrame()->SendCommand(kExitSaveSettings); });
    operatorAtTheDialog.stop();
    EXPECT_EQ(pressed, 2);
    const auto asked = boxes.Boxes();
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& box : asked)
        EXPECT_NE(box.text.find("already exists.\nDo you want to replace it?"), std::string::npos) << box.text;
    EXPECT_TRUE(run.Saved(run.Current()));
}

// The sonar link drops while Exit's save dialog waits: the diagnostic
// window that opens for it goes below the dialog, which still answers.
TEST(NerivadeExit, TheSaveDialogStaysAboveTheDiagnosticWindowAndAnswers)
{
    ExitRun run;
    process::MessageBoxRecorder boxes;
    boxes.Answer(process::IDYES);  // replace the current file
    std::vector<std::string> stacked;
    int step = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (step == 0 && dialog != nullptr && dialog->isVisible()) {
            run.StopSonar();
            step = 1;
        } else if (step == 1 && dialog != nullptr) {
            const std::vector<std::string> titles = Application::WindowTitlesTopFirst();
            if (std::find(titles.begin(), titles.end(), "Diagnostic Information") == titles.end())
                return;
            stacked = titles;
            step = 2;
            PressSave(dialog);
        }
    });
    watcher.start(20);
    run.Run([&](CVantu2App& app) {
        // Both frequencies on: a sonar meant to run that cannot be reached.
        app.MainFrame()->SendCommand(32786);
        app.MainFrame()->SendCommand(32816);
        app.MainFrame()->SendCommand(kExitSaveSettings);
    });
    watcher.stop();
    ASSERT_EQ(step, 2) << "no diagnostic window while the save dialog waited";
    ASSERT_FALSE(stacked.empty());
    EXPECT_EQ(stacked.front(), "Select A Nerivade Configuration");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(run.Saved(run.Current()));
}

// How the file system refuses the save.
struct Refusal {
    const char* name;
    std::function<void(const ExitRun&)> beforeStart;
    std::function<void(const ExitRun&)> beforeExit;
    const char* reason;
};

void FileSizeLimit(rlim_t bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

const Refusal kRefusals[] = {
    {"ReadOnlyFile", [](const ExitRun& r) { fs::permissions(r.Current(), fs::perms::owner_write, fs::perm_options::remove); },
     nullptr, "read-only"},
    // A full disk, as a normal user can have it: a file size limit that the
    // new settings file passes (the signal it would raise ignored).
    {"FullFileSystem", nullptr,
     [](const ExitRun&) {
         std::signal(SIGXFSZ, SIG_IGN);
         FileSizeLimit(64);
     },
     "File too large"},
};

class NerivadeRefusedSave : public ::testing::TestWithParam<int> {};

TEST_P(NerivadeRefusedSave, IsToldBeforeTheEndWithAnotherFileOffered)
{
    const Refusal& refusal = kRefusals[GetParam()];
    ExitRun run;
    if (refusal.beforeStart)
        refusal.beforeStart(run);
    const std::string elsewhere = (run.Folder() / "elsewhere.Qnf").string();
    struct Chooser : platform::ui::CommonDialogs {
        std::string answer;
        int asked = 0;
        std::optional<platform::ui::FileDialogResult> ChooseFile(const platform::ui::FileDialogRequest&) override
        {
            ++asked;
            const fs::path p(answer);
            return platform::ui::FileDialogResult{p.parent_path().string(), {p.filename().string()}};
        }
        std::optional<std::string> ChooseFolder(const platform::ui::FolderDialogRequest&) override { return {}; }
        std::optional<platform::ui::COLORREF> ChooseColor(platform::ui::COLORREF, const platform::ui::Window*) override
        {
            return {};
        }
    };
    auto chooser = std::make_shared<Chooser>();
    chooser->answer = elsewhere;
    const auto previous = platform::ui::SetChoosers(chooser);
    process::MessageBoxRecorder boxes;
    boxes.Answer(process::IDYES);  // save elsewhere
    boxes.Answer(process::IDNO);   // and no further when that is refused too
    const std::string before = [&] {
        std::ifstream in(run.Current());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    run.Run([&](CVantu2App& app) {
        if (refusal.beforeExit)
            refusal.beforeExit(run);
        app.State().exitRequest = 1;  // the close box's exit, saving to the current file
    });
    FileSizeLimit(RLIM_INFINITY);
    platform::ui::SetChoosers(previous);

    const auto asked = boxes.Boxes();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().caption, SettingsSaveWatch::Caption);
    EXPECT_NE(asked.front().text.find(run.Current()), std::string::npos) << asked.front().text;
    EXPECT_NE(asked.front().text.find(refusal.reason), std::string::npos) << asked.front().text;
    EXPECT_EQ(chooser->asked, 1);
    // The refused file is whole as it was; with room again the other file took the settings.
    std::ifstream in(run.Current());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), before);
    if (std::string(refusal.name) == "ReadOnlyFile") {
        EXPECT_TRUE(run.Saved(elsewhere));
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, NerivadeRefusedSave, ::testing::Range(0, static_cast<int>(std::size(kRefusals))),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(kRefusals[info.param].name); });

// A folder in the current file's place: said at the start in a box that
// holds up nothing, the program runs, and its exit tells the refused save.
TEST(NerivadeExit, AFolderInTheFilesPlaceIsToldAtTheStartAndAtTheEnd)
{
    ExitRun run;
    fs::remove(run.Current());
    fs::create_directories(run.Current());
    process::MessageBoxRecorder boxes;
    boxes.Answer(process::IDNO);
    run.Run([&](CVantu2App& app) {
        const auto atStart = boxes.Boxes();
        ASSERT_FALSE(atStart.empty());
        EXPECT_FALSE(atStart.front().waits);
        EXPECT_EQ(atStart.front().caption, "Settings Not Read");
        EXPECT_NE(atStart.front().text.find("a folder"), std::string::npos) << atStart.front().text;
        app.State().exitRequest = 1;
    });
    const auto asked = boxes.Boxes();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked.back().caption, SettingsSaveWatch::Caption);
    EXPECT_NE(asked.back().text.find("a folder"), std::string::npos) << asked.back().text;
    EXPECT_TRUE(fs::is_directory(run.Current()));
}

} // namespace
} // namespace nerivade
