// Recordings Vantu does not play, as an operator meets them: Vantu started
// as its main() starts it against the fixture sonar on loopback, playback
// chosen from the menu and from the Disk page. Each refused file is told
// with its name and the reason: on the Disk page's status line, and in a
// box while the page is not on the screen or when the file was just chosen
// in the file dialog.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/windows/pages/tests/ScriptedChooser.h"
#include "display/waterfall/DisplaysManager.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/scenario/Scenario.h"
#include "programs/Vantu/tests/ScenarioRun.h"
#include "recording/tests/SegyTestFiles.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/windows/pages/CfgStorage.h"

namespace vantu {
namespace {

namespace sc = platform::ui::scenario;
using namespace std::chrono_literals;

TEST(VantuScenario, ARefusedRecordingSaysWhy)
{
    // The data source is the playback file (in the working folder), so
    // Record To File plays it.
    test::ScenarioFolder run("vantu-refusal",
                             "[Storage]\nAcquireMode=1\nPlaybackRate=1000\nPlaybackDir=.\nPlaybackFile=empty.qdx\n");
    ASSERT_TRUE(run.Sonar().Running());
    // A SEG-Y file of another writer, and a file with nothing in it.
    const std::vector<std::uint8_t> segy = nerivade::test::SegyTestFile({});
    std::ofstream("survey.sgy", std::ios::binary)
        .write(reinterpret_cast<const char*>(segy.data()), static_cast<std::streamsize>(segy.size()));
    std::ofstream("empty.qdx").close();
    auto chooser = std::make_shared<test::ScriptedChooser>();
    chooser->answer = platform::ui::FileDialogResult{run.Path().string(), {"survey.sgy"}};
    const auto previous = platform::ui::SetChoosers(chooser);
    test::AsMain vantu;
    ASSERT_TRUE(vantu.app.InitInstance());

    // Boxes are real, shown as the program shows them; while the page
    // shows the refusal itself, a box would be one too many: it is counted
    // and answered here instead.
    bool pageWatched = false;
    int extraBoxes = 0;
    platform::process::MessageBoxHandler shown;
    shown = platform::process::SetMessageBoxHandler([&](const platform::process::MessageBoxRequest& box) {
        if (pageWatched && box.caption == "Playback") {
            ++extraBoxes;
            return platform::process::DefaultMessageBoxAnswer(box.flags);
        }
        return shown(box);
    });

    const std::string nothing = "empty.qdx: the file holds nothing to play";
    const std::string foreign = "survey.sgy: a SEG-Y file; Vantu plays only its own recordings (QDX)";
    bool exited = false;
    std::string afterMenu, afterChoice, afterButton;
    sc::RunScript([&] {
        ASSERT_TRUE(sc::WaitForMainWindow());
        // The control sheet opens on its first tab: the Disk page is not on
        // the screen while the menu plays the file, so a box says why.
        ASSERT_TRUE(sc::Choose("Sonar > Record To File"));
        EXPECT_TRUE(sc::AnswerBox(nothing, "OK", 30s));
        ASSERT_TRUE(sc::ChooseTab("Disk"));
        CfgSheet* sheet = DisplaysManager::Instance().GetCfgSheet();
        ASSERT_NE(sheet, nullptr);
        auto* disk = dynamic_cast<CfgStorage*>(sheet->GetActivePage());
        ASSERT_NE(disk, nullptr);
        EXPECT_TRUE(sc::WaitForText(nothing, 30s));
        afterMenu = disk->GetDlgItemText(CfgStorage::IdStatusLine);

        // A button of the page pressed from the message loop, as a person's
        // click comes: the box it may bring runs a loop of its own.
        auto press = [disk](int button) {
            platform::ui::Application::PostToUiThread([disk, button] { platform::ui::DialogDriver(*disk).Click(button); });
        };
        // Another file chosen with "..." plays at once, in place of the
        // refused one; the operator's eyes are on the choice: a box too.
        press(CfgStorage::IdBrowsePlayback);
        EXPECT_TRUE(sc::AnswerBox(foreign, "OK", 30s));
        EXPECT_TRUE(sc::WaitForText(foreign, 30s));
        afterChoice = disk->GetDlgItemText(CfgStorage::IdStatusLine);

        // Stop, then the page's own Playback: the page on the screen says
        // why, and no box opens (one would be posted before the answer that
        // Responsive waits for).
        press(CfgStorage::IdStop);
        EXPECT_TRUE(sc::WaitForText("IDLE_PB  File:----------", 30s));
        pageWatched = true;
        press(CfgStorage::IdPlayback);
        EXPECT_TRUE(sc::WaitForText(foreign, 30s));
        afterButton = disk->GetDlgItemText(CfgStorage::IdStatusLine);
        EXPECT_TRUE(sc::Responsive());
        pageWatched = false;
        exited = sc::Finish("File > Exit / Save Settings");
    });
    vantu.framework.Run();
    vantu.app.ExitInstance();
    platform::ui::SetChoosers(previous);
    platform::process::SetMessageBoxHandler(shown);

    EXPECT_TRUE(exited);
    EXPECT_EQ(extraBoxes, 0) << "a box for a refusal the page showed";
    // The state, the file and the reason in place of the sizes.
    for (const std::string* line : {&afterMenu, &afterChoice, &afterButton}) {
        EXPECT_TRUE(line->starts_with("ERROR  File:")) << *line;
        EXPECT_EQ(line->find("Size:"), std::string::npos) << *line;
    }
    EXPECT_TRUE(afterMenu.ends_with("empty.qdx  " + nothing)) << afterMenu;
    EXPECT_TRUE(afterChoice.ends_with("survey.sgy  " + foreign)) << afterChoice;
    EXPECT_TRUE(afterButton.ends_with("survey.sgy  " + foreign)) << afterButton;
}

} // namespace
} // namespace vantu
