/*
 * Runs the application object's start-up steps, singly or through InitInstance, against small
 * settings files written for each case. Each case gets its own WorkFolder, made before the
 * application because the type and settings files are looked up relative to the current directory.
 * Message boxes and exit codes are collected by a recorder and file dialogs are answered by
 * ScriptedChooser, so nothing waits for an operator. The tests follow the start in order: system
 * type, second instance, settings file, window positions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

#include "core/app/SystemTypes.h"
#include "nerivade/windows/CAboutDlg.h"
#include "nerivade/windows/CVantu2App.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/profile/Profile.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/CommonDialogs.h"

namespace nerivade {
namespace {

namespace fs = std::filesystem;
namespace process = platform::process;

// A working folder of its own, the current directory while the test runs,
// with the window-title registry and the drive root inside it.
class WorkFolder {
public:
    WorkFolder()
    {
        // The process id keeps parallel test processes apart and the counter keeps folders within
        // one process apart.
        static int count = 0;
        path_ = fs::temp_directory_path() / ("nerivade-start-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
        fs::create_directories(path_ / "registry");
        // The old directory has to be read before the change below, as the destructor returns to
        // it.
        before_ = fs::current_path();
        fs::current_path(path_);
        ::setenv("NERIVADE_WINDOW_REGISTRY", (path_ / "registry").c_str(), 1);
        root_ = platform::profile::DriveRoot();
        platform::profile::SetDriveRoot((path_ / "drives").string());
    }
    ~WorkFolder()
    {
        // Process-wide settings are put back first, and the current directory is left before the
        // folder is deleted, so the process never stands in a removed directory.
        platform::profile::SetApplicationProfile("");
        platform::profile::SetDriveRoot(root_);
        fs::current_path(before_);
        fs::remove_all(path_);
    }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // the application reads the full text.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(path_ / name) << text; }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_, before_;
    std::string root_;
};

// Answers the configuration file dialog from the test.
class ScriptedChooser : public platform::ui::CommonDialogs {
public:
    std::optional<std::string> answer;
    int asked = 0;
    bool lastSave = false;
    std::string lastInitialName;
    // Records how it was asked, then answers. An unset answer acts as Cancel; a set one is split
    // into folder and file name, so "/w/Chosen.Qnf" is returned as "/w" and "Chosen.Qnf".
    std::optional<platform::ui::FileDialogResult> ChooseFile(const platform::ui::FileDialogRequest& r) override
    {
        ++asked;
        lastSave = r.save;
        lastInitialName = r.initialName;
        EXPECT_EQ(r.title, "Select A Nerivade Configuration");
        EXPECT_EQ(r.defaultExtension, "Qnf");
        if (!answer)
            return std::nullopt;
        fs::path p(*answer);
        return platform::ui::FileDialogResult{p.parent_path().string(), {p.filename().string()}};
    }
    std::optional<std::string> ChooseFolder(const platform::ui::FolderDialogRequest&) override { return std::nullopt; }
    std::optional<platform::ui::COLORREF> ChooseColor(platform::ui::COLORREF, const platform::ui::Window*) override
    {
        return std::nullopt;
    }
};

// Each refusal must give exactly one stop box, exit code -1 and no main frame. The leading number
// decides: "6 trailing" is refused as type 6, while "garbage 4" counts as unreadable.
TEST(NerivadeStart, RefusedTypesShowTheConfigurationErrorAndExit)
{
    // baseSettings stays null for cases refused on the type alone; only the last case, whose type
    // 4 is accepted, needs a settings file to fail on its base folder.
    struct Case { const char* file; const char* text; const char* baseSettings = nullptr; };
    const Case cases[] = {
        {"2", "Discontinued Nerivade Type\nSystem Not Supported"},
        {"25", "Discontinued Nerivade Type\nSystem Not Supported"},
        {"5", "Unimplemented Nerivade Type\nType Not Supported"},
        {"6 trailing", "Unimplemented Nerivade Type\nType Not Supported"},
        {"8", "Illegal Nerivade Type\nType Not Supported"},
        // A damaged installation is not run as the playback system.
        {"", "Unreadable Nerivade Type\nNo Type In .\\systemType.ncf"},
        {"garbage 4", "Unreadable Nerivade Type\nNo Type In .\\systemType.ncf"},
        {"54", "Illegal Nerivade Type 54\nType Not Supported"},
        {"-3", "Illegal Nerivade Type -3\nType Not Supported"},
        {"4", "Base Folder Not Found\nmissing\\base", "[QuorvaneNerivade]\nBaseFolder=missing\\base\n"},
    };
    for (const Case& c : cases) {
        WorkFolder work;
        work.Write("systemType.ncf", c.file);
        if (c.baseSettings)
            work.Write("QuorvaneNerivade.ini", c.baseSettings);
        process::MessageBoxRecorder boxes;
        CVantu2App app;
        EXPECT_FALSE(app.InitInstance());
        // ASSERT rather than EXPECT, since the lines below index the first box.
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.file;
        EXPECT_EQ(boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Configuration Error");
        EXPECT_EQ(boxes.Boxes()[0].flags & process::MB_ICONMASK, process::MB_ICONSTOP);
        EXPECT_EQ(boxes.ExitCodes(), std::vector<int>{-1});
        EXPECT_EQ(app.MainFrame(), nullptr);
    }
}

TEST(NerivadeStart, TypeFileVariantsAndRemapping)
{
    struct Case { const char* file; bool present; int type; };
    // A missing type file gives type 0, unlike the empty file refused above. Type 11 becomes 15,
    // 31 and 35 become 0, and blanks or line breaks before the number are skipped.
    const Case cases[] = {
        {"", false, 0}, {"11", true, 15}, {"31", true, 0}, {"35", true, 0}, {"27 with text", true, 27},
        {" \n 4\n", true, 4},
    };
    for (const Case& c : cases) {
        WorkFolder work;
        if (c.present)
            work.Write("systemType.ncf", c.file);
        process::MessageBoxRecorder boxes;
        CVantu2App app;
        EXPECT_TRUE(app.ReadSystemType()) << c.file;
        EXPECT_EQ(app.State().SystemType.load(), c.type) << c.file;
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST(NerivadeStart, SecondInstanceIsRefusedByExactTitleWithAMessage)
{
    struct Case { int type; const char* running; bool refused; };
    const Case cases[] = {
        {1, "Quorvane  Nerivade - Kald-DYL Demo", true},
        {10, "Quorvane  Nerivade - Kald-DYL  ", true},
        {1, "Quorvane  Nerivade - Kald-DYL", false},  // trailing blanks count
        {4, "Quorvane  Nerivade - Vorn-C  Dual Frequency Side-Scan", true},
        {26, "Quorvane  Nerivade - Turv    Focused Side-Scan", true},  // by its own window title
        {4, "Quorvane  Nerivade - Turv      ", false},
    };
    for (const Case& c : cases) {
        WorkFolder work;
        work.Write("systemType.ncf", std::to_string(c.type));
        // The registration must be held while the application looks for it. Being declared after
        // the work folder, it is released before the registry folder is deleted.
        auto running = process::WindowTitleRegistry::Register(c.running);
        ASSERT_TRUE(running.IsHeld());
        process::MessageBoxRecorder boxes;
        CVantu2App app;
        EXPECT_EQ(app.ReadSystemType(), !c.refused) << c.type << " / " << c.running;
        if (c.refused) {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            std::string title = c.running;
            // The box shows the title without its trailing blanks, though the comparison counts
            // them: "Kald-DYL  " is matched with both blanks and shown as "Kald-DYL". Blanks
            // inside the title stay.
            title.erase(title.find_last_not_of(' ') + 1);
            EXPECT_EQ(boxes.Boxes()[0].text, "Nerivade Is Already Running\n" + title);
            EXPECT_EQ(boxes.Boxes()[0].caption, "Nerivade");
        } else {
            EXPECT_TRUE(boxes.Boxes().empty());
        }
        EXPECT_TRUE(boxes.ExitCodes().empty());  // the start fails; the program ends with status 1
    }
}

// A missing current settings file: the file dialog, answered both ways.
TEST(NerivadeStart, MissingCurrentSettingsFileAsksForOne)
{
    // The first pass cancels the dialog, the second picks a file. The load runs in both, but after
    // a cancel the configuration file name stays empty.
    for (bool choose : {false, true}) {
        WorkFolder work;
        work.Write("systemType.ncf", "4");
        work.Write("NerivadeDefaultsVorn.Qnf", "[Message]\nEnableTimeSync=0\n");
        work.Write("Chosen.Qnf", "[Message]\nEnableTimeSync=1\n");
        auto chooser = std::make_shared<ScriptedChooser>();
        if (choose)
            chooser->answer = work.Path() + "/Chosen.Qnf";
        // The chooser is process-wide, so the previous one is kept and put back once the
        // application is gone.
        auto previous = platform::ui::SetChoosers(chooser);
        {
            CVantu2App app;
            // The type comes first because the name the dialog proposes depends on it: type 4
            // proposes the Vorn defaults file.
            ASSERT_TRUE(app.ReadSystemType());
            app.MakeWorkers();
            app.ChooseSettingsFiles();
            app.LoadStartConfiguration();
            EXPECT_EQ(chooser->asked, 1);
            EXPECT_FALSE(chooser->lastSave);
            EXPECT_EQ(chooser->lastInitialName, ".\\NerivadeDefaultsVorn.Qnf");
            const auto trace = app.Modules().Trace();
            EXPECT_NE(std::find(trace.begin(), trace.end(), "NetworkLinks::LoadSettings"), trace.end());
            EXPECT_EQ(app.Modules().GetConfigurationFile(), choose ? work.Path() + "/Chosen.Qnf" : "");
            EXPECT_EQ(platform::profile::ApplicationProfile(), "");  // as it was before the load
        }
        platform::ui::SetChoosers(previous);
    }
}

TEST(NerivadeStart, WindowPositionsReadWithTheirDefaultsAndGarbage)
{
    struct Case { int type; const char* file; bool maximized; int left; int status; int special; };
    // With no keys, type 4 starts maximised and type 27 does not; a key in the file overrides
    // either. "left=junk" gives -1, the same as a missing key.
    const Case cases[] = {
        {4, "", true, -1, 3, 0},
        {27, "", false, -1, 3, 0},
        {4, "[Position]\nmaximized=0\nleft=junk\nstatus=2\n", false, -1, 2, 0},
        {27, "[Position]\nmaximized=1\nleft=10\n", true, 10, 3, 0},
        // The combined layouts show one section alone by its number.
        {29, "[Position]\nspecialDisplay=2\n", true, -1, 3, 2},
        {50, "[Position]\nspecialDisplay=3\n", true, -1, 3, 3},
    };
    for (const Case& c : cases) {
        WorkFolder work;
        work.Write("systemType.ncf", std::to_string(c.type));
        work.Write("Current.Qnf", c.file);
        CVantu2App app;
        ASSERT_TRUE(app.ReadSystemType());
        // The file is named directly, so the positions are read without going through the file
        // dialog.
        app.Modules().SetConfigurationFile(work.Path() + "/Current.Qnf");
        app.RestoreWindowPositions();
        EXPECT_EQ(app.MainPosition().flag, c.maximized) << c.type << c.file;
        EXPECT_EQ(app.MainPosition().placement.rcNormalPosition.left, c.left);
        EXPECT_EQ(app.MainPosition().placement.showCmd, c.status);
        EXPECT_EQ(app.MainPosition().placement.length, 44);
        EXPECT_EQ(app.SpecialDisplay(), c.special) << c.type << c.file;
        // No case writes bathymetry positions, so these windows must all show their defaults.
        for (const auto& b : app.BathymetryPositions()) {
            EXPECT_FALSE(b.flag);
            EXPECT_EQ(b.placement.showCmd, 1);
        }
    }
}

TEST(NerivadeStart, AboutTextOfTheType)
{
    EXPECT_EQ(CAboutDlg(4).Text(), std::string("Nerivade Vorn-C Version ") + CAboutDlg::kVersion);
    // rfind with position 0 tests only the start of the text, leaving the version number open. The
    // two blanks after "Kald-DYL" are part of the expected text.
    EXPECT_EQ(CAboutDlg(10).Text().rfind("Nerivade Kald-DYL  Demo Version ", 0), 0u);
}

}  // namespace
}  // namespace nerivade
