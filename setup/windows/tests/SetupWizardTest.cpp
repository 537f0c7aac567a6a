// The whole wizard, run offscreen in a temporary working folder: the frame
// and every page driven as a person would, the Yes/No boxes answered by the
// recorder, the settings files checked afterwards; with screenshots of the
// frame and each page in the build tree.

#include "setup/windows/CNerivadeSetupApp.h"
#include "setup/windows/CNerivadeSetupDlg.h"
#include "setup/windows/SetupPages.h"

#include "setup/SetupSequence.h"
#include "setup/tests/SetupTestSupport.h"

#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>

namespace setup {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pp = platform::process;
using Script = std::map<int, std::function<void(ui::Dialog&, ui::DialogDriver&)>>;

// The folder chooser answers with a folder of the test's choosing.
class ScriptedFolderChooser : public ui::CommonDialogs {
public:
    std::string answer;
    ui::FolderDialogRequest asked;
    std::optional<ui::FileDialogResult> ChooseFile(const ui::FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> ChooseFolder(const ui::FolderDialogRequest& r) override
    {
        asked = r;
        return answer;
    }
    std::optional<ui::COLORREF> ChooseColor(ui::COLORREF, const ui::Window*) override { return std::nullopt; }
};

void Shot(ui::DialogDriver& drive, const std::string& name)
{
    fs::create_directories(SETUP_SCREENSHOT_DIR);
    EXPECT_TRUE(drive.SaveScreenshot(std::string(SETUP_SCREENSHOT_DIR) + "/" + name + ".png"));
}

class SetupWizardTest : public test::WorkingFolder {
protected:
    void TearDown() override
    {
        ui::Dialog::SetModalHook(previous_);
        WorkingFolder::TearDown();
    }

    // Runs the program with each dialog (by template id) handled by the
    // script; the frame's own script ends it.
    void Run(const Script& script)
    {
        previous_ = ui::Dialog::SetModalHook([&script](ui::Dialog& dialog) {
            ui::DialogDriver drive(dialog);
            auto it = script.find(dialog.TemplateId());
            ASSERT_NE(it, script.end()) << "no script for dialog " << dialog.TemplateId();
            it->second(dialog, drive);
        });
        app_.InitInstance();
        ui::Dialog::SetModalHook(previous_);
        previous_ = nullptr;
    }

    // Frame: Next, then wait (bounded) for the text the sequencer reaches.
    static bool WaitForText(ui::Dialog& frame, const std::string& start)
    {
        return ui::Application::PumpUntil(
            [&] { return frame.GetDlgItemText(CNerivadeSetupDlg::IDC_TEXT).find(start) != std::string::npos; },
            std::chrono::seconds(20));
    }

    CNerivadeSetupApp app_;
    pp::MessageBoxRecorder boxes_;
    ui::Dialog::ModalHook previous_;
};

TEST_F(SetupWizardTest, PlaybackTypeFinishes)
{
    Write("systemType.ncf", "33");  // out of range: playback
    Write("NerivadeDefaults.Qnf", "[Storage]\nRecordDir=.\\old\n[General]\nPallantPort=0\n");
    Write("NerivadeLastUsed.Qnf", "[Storage]\nRecordDir=.\\mine\n");
    boxes_.Answer(pp::IDYES);  // create the data folder
    boxes_.Answer(pp::IDYES);  // create the target folder
    Script script;
    script[102] = [](ui::Dialog& frame, ui::DialogDriver& drive) {
        ASSERT_TRUE(WaitForText(frame, "Nerivade Playback configuration\n\nThis utility"));
        Shot(drive, "NerivadeSetup-welcome");
        drive.Click(CNerivadeSetupDlg::IDC_NEXT);
        ASSERT_TRUE(WaitForText(frame, "configuration information acquired"));
        EXPECT_EQ(frame.GetDlgItemText(CNerivadeSetupDlg::IDC_NEXT), "Finish");
        Shot(drive, "NerivadeSetup-summary");
        drive.Click(CNerivadeSetupDlg::IDC_NEXT);
    };
    script[103] = [](ui::Dialog& page, ui::DialogDriver& drive) {
        EXPECT_EQ(page.GetDlgItemText(setupDialogs::IDC_FOLDER), ".\\old");
        EXPECT_EQ(page.GetDlgItemText(setupDialogs::IDC_STATUS),
                  "Select the default Data folder for storage and playback\n");
        Shot(drive, "NerivadeSetup-data-folder");
        drive.Retype(setupDialogs::IDC_FOLDER, ".\\survey\\sonar");
        drive.Click(SetupPage::IDC_NEXT);
    };
    auto chooser = std::make_shared<ScriptedFolderChooser>();
    chooser->answer = ".\\survey\\targets";
    const auto previousChooser = ui::SetChoosers(chooser);
    script[104] = [](ui::Dialog& page, ui::DialogDriver& drive) {
        EXPECT_EQ(page.GetDlgItemText(TargetDataFolderSetup::IDC_FOLDER), "C:\\Targets");
        Shot(drive, "NerivadeSetup-target-folder");
        drive.Click(TargetDataFolderSetup::IDC_BROWSE);  // the folder picker
        EXPECT_EQ(page.GetDlgItemText(TargetDataFolderSetup::IDC_FOLDER), ".\\survey\\targets");
        drive.Click(SetupPage::IDC_NEXT);
    };
    Run(script);
    ui::SetChoosers(previousChooser);

    EXPECT_EQ(app_.FrameResult(), ui::IDOK);
    const auto boxes = boxes_.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Folder not found");
    EXPECT_EQ(boxes[0].text, ".\\survey\\sonar does not exist.\n\nCreate it?");
    EXPECT_EQ(boxes[0].flags, pp::MB_YESNO | pp::MB_ICONQUESTION);
    EXPECT_TRUE(fs::is_directory("survey/sonar"));
    EXPECT_TRUE(fs::is_directory("survey/targets/Candidates"));
    const std::string lastUsed = Read("NerivadeLastUsed.Qnf");
    EXPECT_NE(lastUsed.find("RecordDir=.\\survey\\sonar"), std::string::npos);
    EXPECT_NE(lastUsed.find("PallantPort=0"), std::string::npos);
    EXPECT_EQ(Read("NerivadeLastUsed.Qnf.old"), "[Storage]\nRecordDir=.\\mine\n");
    const std::string target = Read("target.ini");
    EXPECT_NE(target.find("targetPath=.\\survey\\targets"), std::string::npos);
    EXPECT_NE(target.find("candidatePath=.\\survey\\targets\\Candidates"), std::string::npos);
}

TEST_F(SetupWizardTest, OmbuTypeGoesStraightToNavigation)
{
    Write("systemType.ncf", "29");
    Write("NerivadeDefaultsOMBU.Qnf", "[Nav0]\nPort=5\nBaud=300\n[Nav1]\nPort=5\nEnable=1\n");
    Script script;
    script[102] = [](ui::Dialog& frame, ui::DialogDriver& drive) {
        ASSERT_TRUE(WaitForText(frame, "Nerivade OMBU configuration"));
        drive.Click(CNerivadeSetupDlg::IDC_NEXT);
        ASSERT_TRUE(WaitForText(frame, "configuration information acquired"));
        drive.Click(CNerivadeSetupDlg::IDC_NEXT);
    };
    script[105] = [](ui::Dialog& page, ui::DialogDriver& drive) {
        using N = NavigationPage;
        EXPECT_EQ(page.GetComboBox(N::IDC_PRIMARY_PORT).GetCurSel(), 4);    // COM5
        EXPECT_EQ(page.GetComboBox(N::IDC_SECONDARY_PORT).GetCurSel(), 5);  // moved to COM6
        EXPECT_EQ(page.GetComboBox(N::IDC_PRIMARY_BAUD).GetCurSel(), 2);    // 300 becomes 4800
        // The secondary's port is refused for the primary.
        drive.ChooseComboItem(N::IDC_PRIMARY_PORT, 5);
        EXPECT_EQ(page.GetDlgItemText(N::IDC_STATUS), "Selected Primary Navigation COM Port previously assigned\n");
        EXPECT_EQ(page.GetComboBox(N::IDC_PRIMARY_PORT).GetCurSel(), 4);
        drive.ChooseComboItem(N::IDC_PRIMARY_PORT, 1);  // COM2
        EXPECT_EQ(page.GetDlgItemText(N::IDC_STATUS), "");
        drive.ChooseComboItem(N::IDC_SECONDARY_BAUD, 4);  // 19200
        Shot(drive, "NerivadeSetup-navigation");
        drive.Click(N::IDC_SECONDARY_ENABLE);  // off: its port becomes 0
        drive.Click(SetupPage::IDC_NEXT);
    };
    Run(script);
    EXPECT_EQ(app_.FrameResult(), ui::IDOK);
    EXPECT_TRUE(boxes_.Boxes().empty());
    const std::string lastUsed = Read("NerivadeLastOMBU.Qnf");
    EXPECT_NE(lastUsed.find("[Nav0]\nPort=2\nBaud=4800\nEnable=1"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("[Nav1]\nPort=0\nEnable=0\nBaud=19200"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("port=-1"), std::string::npos);  // magnetometer output off
}

TEST_F(SetupWizardTest, CancelLeavesTheOperatorsFile)
{
    Write("systemType.ncf", "1");
    Write("NerivadeDefaultsKald.Qnf", "[Storage]\nRecordDir=.\n");
    const std::string mine = "[Storage]\r\nRecordDir=.\\mine\r\n; note\r\n";
    Write("NerivadeLastKald.Qnf", mine);
    Script script;
    script[102] = [](ui::Dialog& frame, ui::DialogDriver& drive) {
        ASSERT_TRUE(WaitForText(frame, "Nerivade Kald-DYL configuration"));
        drive.Click(CNerivadeSetupDlg::IDC_NEXT);
        ASSERT_TRUE(WaitForText(frame, "configuration Cancelled"));
        Shot(drive, "NerivadeSetup-cancelled");
        drive.Click(ui::IDCANCEL);
    };
    script[103] = [](ui::Dialog&, ui::DialogDriver& drive) { drive.Click(ui::IDCANCEL); };
    Run(script);
    EXPECT_EQ(app_.FrameResult(), ui::IDCANCEL);
    EXPECT_EQ(Read("NerivadeLastKald.Qnf"), mine);
}

TEST_F(SetupWizardTest, KaldPagesBackAndAFailedCandidatesFolder)
{
    Write("systemType.ncf", "10");
    Write("NerivadeDefaultsKald.Qnf", "[Nav0]\nPort=3\n[Nav1]\nPort=4\nEnable=1\n[REMOTESERIAL0]\nport=0\n");
    fs::create_directories("t");
    Write("t/Candidates", "a file where the folder should be");
    int dataVisits = 0;
    Script script;
    script[102] = [](ui::Dialog& frame, ui::DialogDriver& drive) {
        ASSERT_TRUE(WaitForText(frame, "configuration\n\nThis utility"));
        drive.Click(CNerivadeSetupDlg::IDC_NEXT);
        ASSERT_TRUE(WaitForText(frame, "configuration Failure Detected"));
        drive.Click(ui::IDCANCEL);
    };
    script[103] = [&dataVisits](ui::Dialog&, ui::DialogDriver& drive) {
        ++dataVisits;
        drive.Retype(setupDialogs::IDC_FOLDER, ".");
        drive.Click(SetupPage::IDC_NEXT);
    };
    int targetVisits = 0;
    script[104] = [&targetVisits](ui::Dialog& page, ui::DialogDriver& drive) {
        if (++targetVisits == 1) {
            // A file in the folder's place is refused in the status.
            drive.Retype(TargetDataFolderSetup::IDC_FOLDER, ".\\t\\Candidates");
            drive.Click(SetupPage::IDC_NEXT);
            EXPECT_EQ(page.GetDlgItemText(TargetDataFolderSetup::IDC_STATUS),
                      "Select the default data folder for target data storage\n\n\nError: .\\t\\Candidates is not a "
                      "folder.\n");
            drive.Click(SetupPage::IDC_BACK);  // back to the data folder page
            return;
        }
        drive.Retype(TargetDataFolderSetup::IDC_FOLDER, ".\\t");
        drive.Click(SetupPage::IDC_NEXT);  // its Candidates is a file: failure
    };
    Run(script);
    EXPECT_EQ(dataVisits, 2);
    EXPECT_EQ(targetVisits, 2);
    EXPECT_EQ(app_.FrameResult(), ui::IDCANCEL);
}

TEST_F(SetupWizardTest, AuxiliaryAndMultiplexerPages)
{
    SetupState state;
    state.primaryPort = 3;
    state.primaryEnabled = 1;
    state.secondaryPort = 4;
    state.secondaryEnabled = 1;
    state.auxiliaryPort = 0;
    state.multiplexerPort = 0;
    previous_ = ui::Dialog::SetModalHook([&](ui::Dialog& dialog) {
        ui::DialogDriver drive(dialog);
        if (dialog.TemplateId() == MagnetometerOutputSetup::Template.id) {
            using M = MagnetometerOutputSetup;
            EXPECT_EQ(dialog.GetComboBox(M::IDC_PORT).GetCurSel(), 4);  // COM5 proposed
            drive.ChooseComboItem(M::IDC_PORT, 2);                     // COM3: the primary's
            EXPECT_EQ(dialog.GetDlgItemText(M::IDC_STATUS), "Selected Magnetormeter COM Port previously assigned\n");
            drive.Click(M::IDC_ENABLE);
            Shot(drive, "NerivadeSetup-auxiliary");
            drive.Click(SetupPage::IDC_NEXT);
        } else {
            using P = PallantMonitoring;
            EXPECT_EQ(dialog.GetComboBox(P::IDC_PORT).GetCurSel(), 5);  // COM6: past 3, 4 and 5
            drive.ChooseComboItem(P::IDC_PORT, 4);                     // the magnetometer's
            EXPECT_EQ(dialog.GetDlgItemText(P::IDC_STATUS),
                      "Select Pallant Monitoring settings\n\nSelected Port previously assigned");
            drive.ChooseComboItem(P::IDC_PORT, 7);
            EXPECT_EQ(dialog.GetDlgItemText(P::IDC_STATUS), "Select Pallant Monitoring settings\n\n");
            Shot(drive, "NerivadeSetup-multiplexer");
            drive.PressKey(P::IDC_PORT, 0x0D);  // Enter closes nothing
            drive.Click(SetupPage::IDC_BACK);
        }
    });
    MagnetometerOutputSetup auxiliary(state);
    EXPECT_EQ(auxiliary.DoModal(), ui::IDOK);
    EXPECT_EQ(state.pageResult, kResultNext);
    EXPECT_EQ(state.auxiliaryPort, 5);
    EXPECT_EQ(state.magnetometerEnabled, 1);
    PallantMonitoring multiplexer(state);
    EXPECT_EQ(multiplexer.DoModal(), ui::IDOK);
    EXPECT_EQ(state.pageResult, kResultBack);
    EXPECT_EQ(state.multiplexerPort, 8);
}

TEST_F(SetupWizardTest, UnsupportedTypeTouchesNothing)
{
    Write("systemType.ncf", "6");
    bool shown = false;
    previous_ = ui::Dialog::SetModalHook([&](ui::Dialog& dialog) {
        shown = dialog.TemplateId() == 129;
        ui::DialogDriver drive(dialog);
        Shot(drive, "NerivadeSetup-unsupported");
        drive.Click(ui::IDOK);
    });
    EXPECT_FALSE(app_.InitInstance());
    EXPECT_TRUE(shown);
    EXPECT_EQ(app_.FrameResult(), 0);
    EXPECT_FALSE(fs::exists("NerivadeLastUsed.Qnf.old"));
}

}  // namespace
}  // namespace setup
