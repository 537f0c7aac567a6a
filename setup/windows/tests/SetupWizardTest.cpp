// The whole wizard, run offscreen in a temporary working folder through the
// frame's real modal loop: the frame and the pages it shows driven with real
// events as a person would, the Yes/No boxes answered by the recorder, the
// settings files checked afterwards; with screenshots of the frame and each
// page in the build tree.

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
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

namespace setup {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace pp = platform::process;
// Limit of one wait. It stays well under the watchdog's two minutes in Run, so a frame or page
// that never comes fails its own assertion before the whole process is ended.
constexpr std::chrono::seconds kPatience{20};

// The folder chooser answers with a folder of the test's choosing.
class ScriptedFolderChooser : public ui::CommonDialogs {
public:
    // Handed back for every folder request, so it must be set before the step that clicks a page's
    // browse button.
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

// `name` is the bare file name without folder or extension. The folder is created on each call, so
// no test depends on another having run first, and a failed save is recorded without stopping the
// steps.
void Shot(ui::Window& window, const std::string& name)
{
    fs::create_directories(SETUP_SCREENSHOT_DIR);
    EXPECT_TRUE(ui::DialogDriver(window).SaveScreenshot(std::string(SETUP_SCREENSHOT_DIR) + "/" + name + ".png"));
}

// The frame as the person sees it while its modal loop runs.
class Wizard {
public:
    explicit Wizard(CNerivadeSetupDlg& frame) : frame_(frame) {}

    // Waits (bounded) until the frame shows its own text holding `part`.
    bool ShowsText(const std::string& part)
    {
        // The frame's text counts only while no page is open, so a text left behind a page cannot
        // satisfy the wait. `part` is a fragment, so it has to be one that the frame's other texts
        // lack.
        return ui::Application::PumpUntil(
            [&] {
                return frame_.OpenPage() == nullptr && frame_.GetDlgItem(CNerivadeSetupDlg::IDC_TEXT).IsWindowVisible() &&
                       frame_.GetDlgItemText(CNerivadeSetupDlg::IDC_TEXT).find(part) != std::string::npos;
            },
            kPatience);
    }
    // Waits (bounded) for the page of that template inside the frame.
    SetupPage* Page(int templateId)
    {
        // The outcome of the wait is dropped on purpose: the open page is looked up and checked
        // again below, which turns a timeout, a different page and a hidden page alike into
        // nullptr for the caller to assert on.
        ui::Application::PumpUntil(
            [&] { return frame_.OpenPage() != nullptr && frame_.OpenPage()->TemplateId() == templateId; }, kPatience);
        SetupPage* page = frame_.OpenPage();
        if (page == nullptr || page->TemplateId() != templateId || !page->IsWindowVisible()) return nullptr;
        // These are EXPECTs because a fatal ASSERT cannot be used in a function that returns a
        // value. They hold for every page: the frame stays visible, takes over the page's caption
        // and hides its own Next button.
        EXPECT_TRUE(frame_.IsWindowVisible());
        EXPECT_EQ(frame_.GetWindowText(), page->Template().caption);
        EXPECT_FALSE(frame_.GetDlgItem(CNerivadeSetupDlg::IDC_NEXT).IsWindowVisible());
        return page;
    }
    // Acts on the frame's own controls only; a page's buttons need a driver made for that page.
    void Click(int id) { ui::DialogDriver(frame_).Click(id); }
    CNerivadeSetupDlg& Frame() { return frame_; }

private:
    CNerivadeSetupDlg& frame_;
};

class SetupWizardTest : public test::WorkingFolder {
protected:
    // Runs the program; `person` acts on the frame from inside its modal
    // loop. A frame still open when the person is done is cancelled, so a
    // failed step ends the test instead of hanging it.
    void Run(const std::function<void(Wizard&)>& person)
    {
        bool acted = false;
        // Posted before InitInstance, because that call does not return until the frame has ended.
        // The callback runs once messages are pumped inside it.
        ui::Application::PostToUiThread([&] {
            CNerivadeSetupDlg* frame = nullptr;
            // The callback may arrive before the frame is up, so it pumps until the running modal
            // dialog is the frame; the cast gives null for any other kind of dialog and the wait
            // goes on.
            ui::Application::PumpUntil(
                [&] { return (frame = dynamic_cast<CNerivadeSetupDlg*>(ui::Dialog::RunningModal())) != nullptr; },
                kPatience);
            // A fatal assertion leaves only this lambda, so `acted` stays false and the check at
            // the end of Run fails as well.
            ASSERT_NE(frame, nullptr) << "the wizard's frame never ran modally";
            Wizard wizard(*frame);
            // An ASSERT inside `person` returns from `person` alone. Control comes back here, so
            // `acted` means that the steps were entered and left, not that they passed.
            person(wizard);
            acted = true;
            if (frame->IsWindowVisible()) {
                ADD_FAILURE() << "the frame was still open at the end";
                // Ends the modal loop so that InitInstance can return and the watchdog can be
                // released.
                frame->EndDialog(ui::IDCANCEL);
            }
        });
        // A page that runs a modal loop of its own under the person's steps
        // (over a hidden frame) would hold them up for good: fail plainly.
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        // The limit has to be kept by another thread, since the UI thread is itself inside the
        // loop that may never end. The `done` predicate covers spurious wake-ups and a
        // notification sent before the wait begins.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> hold(lock);
            if (!finished.wait_for(hold, std::chrono::minutes(2), [&] { return done; })) {
                std::fprintf(stderr, "The wizard's run did not end: a modal loop is waiting under the test's steps\n");
                // Leaves without destructors or exit handlers: the UI thread is still blocked and
                // could not unwind, so an ordinary failure would never be reported.
                std::_Exit(1);
            }
        });
        app_.InitInstance();
        {
            // Set under the lock so that the change cannot fall between the watchdog's test of
            // `done` and its going to sleep, which would lose the notification.
            std::lock_guard<std::mutex> hold(lock);
            done = true;
        }
        finished.notify_one();
        // Must come before the locals go out of scope: the thread uses them by reference, and
        // destroying a thread that is still joinable terminates the program.
        watchdog.join();
        EXPECT_TRUE(acted);
    }

    CNerivadeSetupApp app_;
    // Answers are used in the order they were queued, so a test queues them in the order its steps
    // raise the questions.
    pp::MessageBoxRecorder boxes_;
};

TEST_F(SetupWizardTest, PlaybackTypeFinishes)
{
    Write("systemType.ncf", "33");  // out of range: playback
    // The two files name different folders to show which one the pages start from: the data page
    // must offer .\old from the defaults, not .\mine from the last run.
    Write("NerivadeDefaults.Qnf", "[Storage]\nRecordDir=.\\old\n[General]\nPallantPort=0\n");
    Write("NerivadeLastUsed.Qnf", "[Storage]\nRecordDir=.\\mine\n");
    boxes_.Answer(pp::IDYES);  // create the data folder
    boxes_.Answer(pp::IDYES);  // create the target folder
    auto chooser = std::make_shared<ScriptedFolderChooser>();
    chooser->answer = ".\\survey\\targets";
    // The previous choosers are kept and put back after the run, so that later tests do not get
    // this scripted one.
    const auto previousChooser = ui::SetChoosers(chooser);
    Run([](Wizard& wizard) {
        // The fragment does two jobs: "Playback" shows how type 33 was taken, and "This utility"
        // after the blank line marks the welcome text.
        ASSERT_TRUE(wizard.ShowsText("Nerivade Playback configuration\n\nThis utility"));
        Shot(wizard.Frame(), "NerivadeSetup-welcome");
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);

        SetupPage* data = wizard.Page(setupDialogs::Template.id);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetDlgItemText(setupDialogs::IDC_FOLDER), ".\\old");
        EXPECT_EQ(data->GetDlgItemText(setupDialogs::IDC_STATUS),
                  "Select the default Data folder for storage and playback\n");
        Shot(wizard.Frame(), "NerivadeSetup-data-folder");
        ui::DialogDriver drive(*data);
        // This folder does not exist yet, so Next raises the first question and uses up the first
        // queued answer.
        drive.Retype(setupDialogs::IDC_FOLDER, ".\\survey\\sonar");
        drive.Click(SetupPage::IDC_NEXT);

        SetupPage* target = wizard.Page(TargetDataFolderSetup::Template.id);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->GetDlgItemText(TargetDataFolderSetup::IDC_FOLDER), "C:\\Targets");
        Shot(wizard.Frame(), "NerivadeSetup-target-folder");
        ui::DialogDriver driveTarget(*target);
        driveTarget.Click(TargetDataFolderSetup::IDC_BROWSE);  // the folder picker
        EXPECT_EQ(target->GetDlgItemText(TargetDataFolderSetup::IDC_FOLDER), ".\\survey\\targets");
        // The picked folder is missing too, which takes the second answer.
        driveTarget.Click(SetupPage::IDC_NEXT);

        ASSERT_TRUE(wizard.ShowsText("configuration information acquired"));
        // The same button serves as Next and Finish; only its text changes on the summary.
        EXPECT_EQ(wizard.Frame().GetDlgItemText(CNerivadeSetupDlg::IDC_NEXT), "Finish");
        EXPECT_EQ(wizard.Frame().GetWindowText(), "Nerivade Setup");
        Shot(wizard.Frame(), "NerivadeSetup-summary");
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);
    });
    ui::SetChoosers(previousChooser);

    EXPECT_EQ(app_.FrameResult(), ui::IDOK);
    const auto boxes = boxes_.Boxes();
    // Fatal, because the lines below index into the list. Exactly two questions also shows that
    // the Candidates folder is created without asking.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, "Folder not found");
    EXPECT_EQ(boxes[0].text, ".\\survey\\sonar does not exist.\n\nCreate it?");
    EXPECT_EQ(boxes[0].flags, pp::MB_YESNO | pp::MB_ICONQUESTION);
    EXPECT_TRUE(fs::is_directory("survey/sonar"));
    EXPECT_TRUE(fs::is_directory("survey/targets/Candidates"));
    const std::string lastUsed = Read("NerivadeLastUsed.Qnf");
    // The single folder of the data page goes to both the recording and the playback key.
    EXPECT_NE(lastUsed.find("RecordDir=.\\survey\\sonar"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("PlaybackDir=.\\survey\\sonar"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("PallantPort=0"), std::string::npos);
    // The earlier last-used file must survive unchanged under the .old name, while the new one is
    // built from the defaults.
    EXPECT_EQ(Read("NerivadeLastUsed.Qnf.old"), "[Storage]\nRecordDir=.\\mine\n");
    const std::string target = Read("target.ini");
    EXPECT_NE(target.find("targetPath=.\\survey\\targets"), std::string::npos);
    EXPECT_NE(target.find("candidatePath=.\\survey\\targets\\Candidates"), std::string::npos);
}

TEST_F(SetupWizardTest, KaldTypeFinishesThroughEveryPage)
{
    Write("systemType.ncf", "1");
    // Ports 3 and 4 are taken, the serial port is 0, and Nav0 has no Enable key, so the later
    // pages must propose free ports and the written file must gain the missing keys.
    Write("NerivadeDefaultsKald.Qnf",
          "[Storage]\nRecordDir=.\n[Nav0]\nPort=3\n[Nav1]\nPort=4\nEnable=1\n[REMOTESERIAL0]\nport=0\n"
          "[General]\nPressureSource=1\nPallantPort=0\n");
    // Created beforehand so that the target page has nothing to ask; together with "." for the
    // data folder this keeps the recorder empty.
    fs::create_directories("targets");
    Run([](Wizard& wizard) {
        ASSERT_TRUE(wizard.ShowsText("Nerivade Kald-DYL configuration\n\nThis utility"));
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);
        SetupPage* data = wizard.Page(setupDialogs::Template.id);
        ASSERT_NE(data, nullptr);
        ui::DialogDriver(*data).Click(SetupPage::IDC_NEXT);  // "." exists

        SetupPage* target = wizard.Page(TargetDataFolderSetup::Template.id);
        ASSERT_NE(target, nullptr);
        ui::DialogDriver(*target).Retype(TargetDataFolderSetup::IDC_FOLDER, ".\\targets");
        ui::DialogDriver(*target).Click(SetupPage::IDC_NEXT);

        SetupPage* navigation = wizard.Page(NavigationInputSetup::Template.id);
        ASSERT_NE(navigation, nullptr);
        Shot(wizard.Frame(), "NerivadeSetup-navigation");
        ui::DialogDriver(*navigation).ChooseComboItem(NavigationPage::IDC_PRIMARY_BAUD, 3);  // 9600
        ui::DialogDriver(*navigation).Click(SetupPage::IDC_NEXT);

        SetupPage* auxiliary = wizard.Page(MagnetometerOutputSetup::Template.id);
        ASSERT_NE(auxiliary, nullptr);
        // Port lists start at COM1, so the index is the port number less one: with 3 and 4 in use
        // the page proposes port 5, index 4.
        EXPECT_EQ(auxiliary->GetComboBox(MagnetometerOutputSetup::IDC_PORT).GetCurSel(), 4);  // COM5
        ui::DialogDriver(*auxiliary).Click(MagnetometerOutputSetup::IDC_ENABLE);
        ui::DialogDriver(*auxiliary).Click(SetupPage::IDC_NEXT);

        SetupPage* multiplexer = wizard.Page(PallantMonitoring::Template.id);
        ASSERT_NE(multiplexer, nullptr);
        ui::DialogDriver(*multiplexer).Click(PallantMonitoring::IDC_ENABLE);
        ui::DialogDriver(*multiplexer).Click(SetupPage::IDC_NEXT);

        ASSERT_TRUE(wizard.ShowsText("configuration information acquired"));
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);
    });
    EXPECT_EQ(app_.FrameResult(), ui::IDOK);
    EXPECT_TRUE(boxes_.Boxes().empty());
    const std::string lastUsed = Read("NerivadeLastKald.Qnf");
    // Matching several lines at once checks the key order too: keys from the defaults keep their
    // place and new ones follow. In Nav0 Baud and Enable come after Port; in Nav1 Baud comes after
    // the existing Enable.
    EXPECT_NE(lastUsed.find("[Nav0]\nPort=3\nBaud=9600\nEnable=1"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("[Nav1]\nPort=4\nEnable=1\nBaud=4800"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("[REMOTESERIAL0]\nport=5\nbaud=9600"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("PressureSource=2"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("PallantPort=6"), std::string::npos) << lastUsed;  // past 3, 4 and 5
    const std::string target = Read("target.ini");
    // The line end in the fragment makes sure that the path stops there.
    EXPECT_NE(target.find("targetPath=.\\targets\n"), std::string::npos) << target;
    EXPECT_TRUE(fs::is_directory("targets/Candidates"));
}

TEST_F(SetupWizardTest, OmbuTypeGoesStraightToNavigation)
{
    Write("systemType.ncf", "29");
    // Both inputs claim port 5 and the primary has a baud rate the page does not offer, so the
    // page has to repair both before it shows them.
    Write("NerivadeDefaultsOMBU.Qnf", "[Nav0]\nPort=5\nBaud=300\n[Nav1]\nPort=5\nEnable=1\n");
    Run([](Wizard& wizard) {
        ASSERT_TRUE(wizard.ShowsText("Nerivade OMBU configuration"));
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);
        // The first page after the welcome is already navigation: this type is asked for neither
        // folder.
        SetupPage* page = wizard.Page(NavigationInputSetup::Template.id);
        ASSERT_NE(page, nullptr);
        ui::DialogDriver(*page).Click(SetupPage::IDC_BACK);  // back to the welcome
        ASSERT_TRUE(wizard.ShowsText("Nerivade OMBU configuration\n\nThis utility"));
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);

        // Looked up again, since Back closed the page of the first visit and the old pointer must
        // not be used.
        page = wizard.Page(NavigationInputSetup::Template.id);
        ASSERT_NE(page, nullptr);
        using N = NavigationPage;
        ui::DialogDriver drive(*page);
        EXPECT_EQ(page->GetComboBox(N::IDC_PRIMARY_PORT).GetCurSel(), 4);    // COM5
        EXPECT_EQ(page->GetComboBox(N::IDC_SECONDARY_PORT).GetCurSel(), 5);  // moved to COM6
        EXPECT_EQ(page->GetComboBox(N::IDC_PRIMARY_BAUD).GetCurSel(), 2);    // 300 becomes 4800
        // The secondary's port is refused for the primary.
        drive.ChooseComboItem(N::IDC_PRIMARY_PORT, 5);
        EXPECT_EQ(page->GetDlgItemText(N::IDC_STATUS), "Selected Primary Navigation COM Port previously assigned\n");
        // A refused choice puts the old selection back: index 5 is COM6, held by the secondary, so
        // the list returns to index 4, COM5.
        EXPECT_EQ(page->GetComboBox(N::IDC_PRIMARY_PORT).GetCurSel(), 4);
        drive.ChooseComboItem(N::IDC_PRIMARY_PORT, 1);  // COM2
        // An accepted choice also clears the earlier refusal.
        EXPECT_EQ(page->GetDlgItemText(N::IDC_STATUS), "");
        drive.ChooseComboItem(N::IDC_SECONDARY_BAUD, 4);  // 19200
        drive.PressKey(N::IDC_PRIMARY_PORT, 0x0D);        // Enter closes nothing
        // The same page object must still be open after Enter.
        EXPECT_EQ(wizard.Frame().OpenPage(), page);
        // The secondary came enabled from the defaults, so one click switches it off.
        drive.Click(N::IDC_SECONDARY_ENABLE);  // off: its port becomes 0
        drive.Click(SetupPage::IDC_NEXT);

        ASSERT_TRUE(wizard.ShowsText("configuration information acquired"));
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);
    });
    EXPECT_EQ(app_.FrameResult(), ui::IDOK);
    EXPECT_TRUE(boxes_.Boxes().empty());
    const std::string lastUsed = Read("NerivadeLastOMBU.Qnf");
    EXPECT_NE(lastUsed.find("[Nav0]\nPort=2\nBaud=4800\nEnable=1"), std::string::npos) << lastUsed;
    // Switching the input off clears its port but keeps the baud rate chosen before.
    EXPECT_NE(lastUsed.find("[Nav1]\nPort=0\nEnable=0\nBaud=19200"), std::string::npos) << lastUsed;
    EXPECT_NE(lastUsed.find("port=-1"), std::string::npos);  // magnetometer output off
    // target.ini is written with the default folder even though no target page was shown.
    EXPECT_NE(Read("target.ini").find("targetPath=C:\\Targets"), std::string::npos);
}

TEST_F(SetupWizardTest, CancelOnTheSecondPageWritesNothing)
{
    Write("systemType.ncf", "1");
    const std::string defaults = "[Storage]\nRecordDir=.\n";
    Write("NerivadeDefaultsKald.Qnf", defaults);
    // The carriage returns and the note line are there so that reading and rewriting the file,
    // even with equal values, would show in the comparison.
    const std::string mine = "[Storage]\r\nRecordDir=.\\mine\r\n; note\r\n";
    Write("NerivadeLastKald.Qnf", mine);
    Run([](Wizard& wizard) {
        ASSERT_TRUE(wizard.ShowsText("Nerivade Kald-DYL configuration"));
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);
        // Cancelling a page does not end the wizard: the frame shows its cancelled text and Next
        // starts again at the data page. The second round ends there, leaving the frame for its
        // own Cancel.
        for (int attempt = 0; attempt < 2; ++attempt) {
            SetupPage* data = wizard.Page(setupDialogs::Template.id);
            ASSERT_NE(data, nullptr);
            ui::DialogDriver(*data).Click(SetupPage::IDC_NEXT);
            SetupPage* target = wizard.Page(TargetDataFolderSetup::Template.id);
            ASSERT_NE(target, nullptr);
            // Escape on the page first, its Cancel button the second time.
            if (attempt == 0) {
                ui::DialogDriver(*target).PressKey(TargetDataFolderSetup::IDC_FOLDER, 0x1B);
            } else {
                ui::DialogDriver(*target).Click(ui::IDCANCEL);
            }
            ASSERT_TRUE(wizard.ShowsText("configuration Cancelled"));
            if (attempt == 0) wizard.Click(CNerivadeSetupDlg::IDC_NEXT);  // starts again
        }
        Shot(wizard.Frame(), "NerivadeSetup-cancelled");
        wizard.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(app_.FrameResult(), ui::IDCANCEL);
    EXPECT_EQ(Read("NerivadeLastKald.Qnf"), mine);
    EXPECT_EQ(Read("NerivadeDefaultsKald.Qnf"), defaults);
    // The data page was accepted twice, yet nothing may reach the disk before the wizard is
    // finished.
    EXPECT_FALSE(fs::exists("target.ini"));
}

TEST_F(SetupWizardTest, KaldPagesBackAndAFailedCandidatesFolder)
{
    Write("systemType.ncf", "10");
    Write("NerivadeDefaultsKald.Qnf", "[Nav0]\nPort=3\n[Nav1]\nPort=4\nEnable=1\n[REMOTESERIAL0]\nport=0\n");
    fs::create_directories("t");
    // A plain file under this name keeps the wizard from creating its Candidates folder inside t,
    // although t itself is a valid target.
    Write("t/Candidates", "a file where the folder should be");
    Run([](Wizard& wizard) {
        ASSERT_TRUE(wizard.ShowsText("configuration\n\nThis utility"));
        wizard.Click(CNerivadeSetupDlg::IDC_NEXT);
        // The first visit tries the file itself as target and goes back; the second picks the
        // folder around it, which passes the page's check and fails only afterwards.
        for (int visit = 1; visit <= 2; ++visit) {
            SetupPage* data = wizard.Page(setupDialogs::Template.id);
            ASSERT_NE(data, nullptr);
            ui::DialogDriver(*data).Retype(setupDialogs::IDC_FOLDER, ".");
            ui::DialogDriver(*data).Click(SetupPage::IDC_NEXT);
            SetupPage* target = wizard.Page(TargetDataFolderSetup::Template.id);
            ASSERT_NE(target, nullptr);
            ui::DialogDriver drive(*target);
            if (visit == 1) {
                // A file in the folder's place is refused in the status.
                drive.Retype(TargetDataFolderSetup::IDC_FOLDER, ".\\t\\Candidates");
                drive.Click(SetupPage::IDC_NEXT);
                // The page stays open on a refusal, so `target` is still valid and its status
                // holds the prompt followed by the error.
                EXPECT_EQ(target->GetDlgItemText(TargetDataFolderSetup::IDC_STATUS),
                          "Select the default data folder for target data storage\n\n\nError: .\\t\\Candidates is "
                          "not a folder.\n");
                drive.Click(SetupPage::IDC_BACK);  // back to the data folder page
            } else {
                drive.Retype(TargetDataFolderSetup::IDC_FOLDER, ".\\t");
                drive.Click(SetupPage::IDC_NEXT);  // its Candidates is a file: failure
            }
        }
        ASSERT_TRUE(wizard.ShowsText("configuration Failure Detected"));
        // A failure leaves the frame open too, so it has to be closed here and its result is a
        // cancel.
        wizard.Click(ui::IDCANCEL);
    });
    EXPECT_EQ(app_.FrameResult(), ui::IDCANCEL);
    EXPECT_FALSE(fs::exists("target.ini"));
}

TEST_F(SetupWizardTest, AuxiliaryAndMultiplexerPages)
{
    // The two pages are run without the frame, on one state that they share. Ports 3 and 4 are
    // taken before the first page opens.
    SetupState state;
    state.primaryPort = 3;
    state.primaryEnabled = 1;
    state.secondaryPort = 4;
    state.secondaryEnabled = 1;
    state.auxiliaryPort = 0;
    state.multiplexerPort = 0;
    // Called for each page that DoModal runs below; it tells them apart by template and must click
    // a button that closes the page.
    const auto previous = ui::Dialog::SetModalHook([&](ui::Dialog& dialog) {
        ui::DialogDriver drive(dialog);
        if (dialog.TemplateId() == MagnetometerOutputSetup::Template.id) {
            using M = MagnetometerOutputSetup;
            EXPECT_EQ(dialog.GetComboBox(M::IDC_PORT).GetCurSel(), 4);  // COM5 proposed
            // The refused port leaves the proposal standing, which is why auxiliaryPort ends as 5.
            drive.ChooseComboItem(M::IDC_PORT, 2);                     // COM3: the primary's
            EXPECT_EQ(dialog.GetDlgItemText(M::IDC_STATUS), "Selected Magnetormeter COM Port previously assigned\n");
            drive.Click(M::IDC_ENABLE);
            Shot(dialog, "NerivadeSetup-auxiliary");
            drive.Click(SetupPage::IDC_NEXT);
        } else {
            using P = PallantMonitoring;
            EXPECT_EQ(dialog.GetComboBox(P::IDC_PORT).GetCurSel(), 5);  // COM6: past 3, 4 and 5
            drive.ChooseComboItem(P::IDC_PORT, 4);                     // the magnetometer's
            EXPECT_EQ(dialog.GetDlgItemText(P::IDC_STATUS),
                      "Select Pallant Monitoring settings\n\nSelected Port previously assigned");
            // Index 7 is COM8, which is free, so the refusal disappears and only the prompt
            // remains.
            drive.ChooseComboItem(P::IDC_PORT, 7);
            EXPECT_EQ(dialog.GetDlgItemText(P::IDC_STATUS), "Select Pallant Monitoring settings\n\n");
            Shot(dialog, "NerivadeSetup-multiplexer");
            drive.PressKey(P::IDC_PORT, 0x0D);  // Enter closes nothing
            drive.Click(SetupPage::IDC_BACK);
        }
    });
    MagnetometerOutputSetup auxiliary(state);
    EXPECT_EQ(auxiliary.DoModal(), ui::IDOK);
    EXPECT_EQ(state.pageResult, kResultNext);
    EXPECT_EQ(state.auxiliaryPort, 5);
    EXPECT_EQ(state.magnetometerEnabled, 1);
    // Has to run after the auxiliary page: its proposal of COM6 depends on port 5 having been
    // stored in the state.
    PallantMonitoring multiplexer(state);
    EXPECT_EQ(multiplexer.DoModal(), ui::IDOK);
    // DoModal returns IDOK for Back as well as Next; only pageResult tells them apart. The chosen
    // port is stored on Back too: index 7 gives port 8.
    EXPECT_EQ(state.pageResult, kResultBack);
    EXPECT_EQ(state.multiplexerPort, 8);
    ui::Dialog::SetModalHook(previous);
}

TEST_F(SetupWizardTest, UnsupportedTypeTouchesNothing)
{
    Write("systemType.ncf", "6");
    bool shown = false;
    const auto previous = ui::Dialog::SetModalHook([&](ui::Dialog& dialog) {
        shown = dialog.TemplateId() == 129;
        ui::DialogDriver drive(dialog);
        Shot(dialog, "NerivadeSetup-unsupported");
        drive.Click(ui::IDOK);
    });
    // Called directly and not through Run, because this type ends in a message dialog and the
    // frame that Run waits for never opens.
    EXPECT_FALSE(app_.InitInstance());
    ui::Dialog::SetModalHook(previous);
    EXPECT_TRUE(shown);
    // Still 0, neither IDOK nor IDCANCEL, since no frame was run.
    EXPECT_EQ(app_.FrameResult(), 0);
    EXPECT_FALSE(fs::exists("NerivadeLastUsed.Qnf.old"));
}

}  // namespace
}  // namespace setup
