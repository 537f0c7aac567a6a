// The image capture pages driven as the operator would, on a capture worker
// of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <memory>
#include <optional>

#include "display/windows/PropPageImageCaptureControlDual.h"
#include "display/windows/PropPageImageCaptureControlSingle.h"
#include "display/windows/tests/DisplayWindowTestSupport.h"
#include "platform/profile/WindowsPath.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/PropertySheet.h"
#include "recording/ImageCaptureHandler.h"

namespace nerivade {
namespace {

using platform::ui::DialogDriver;

// A folder chooser that answers what the test says and counts its questions.
struct ScriptedChooser : platform::ui::CommonDialogs {
    // Empty stands for a cancelled dialog. A value set here is not used up: every later folder
    // question gets the same answer until the test changes it.
    std::optional<std::string> answer;
    int asked = 0;
    std::optional<platform::ui::FileDialogResult> ChooseFile(const platform::ui::FileDialogRequest&) override { return {}; }
    std::optional<std::string> ChooseFolder(const platform::ui::FolderDialogRequest&) override {
        ++asked;
        return answer;
    }
    std::optional<platform::draw::COLORREF> ChooseColor(platform::draw::COLORREF, const platform::ui::Window*) override { return {}; }
};

// Installs the scripted chooser for the length of a test and puts the previous one back on the way
// out, so that later tests in the same process do not inherit it.
struct ChooserScope {
    ChooserScope() : chooser(std::make_shared<ScriptedChooser>()), before(platform::ui::SetChoosers(chooser)) {}
    ~ChooserScope() { platform::ui::SetChoosers(before); }
    // Must stay declared ahead of the saved chooser: members are initialised in declaration order,
    // and the initialiser of the second one passes this pointer to SetChoosers.
    std::shared_ptr<ScriptedChooser> chooser;
    std::shared_ptr<platform::ui::CommonDialogs> before;
};

// Drives the single page through its edit boxes and reads the results back from the capture
// handler, so both the stored value and the text shown to the operator are checked.
TEST(ImageCapturePages, MetresAreLimitedAndNonNumbersKeepTheValue) {
    test::WindowHost host(1);
    ImageCaptureHandler capture;
    PropPageImageCaptureControlSingle page(1, capture, host.rig.store);
    // Read before the sheet creates any controls, so the channel is already in use once the page
    // has been constructed.
    EXPECT_EQ(capture.GetParameters(1).InUse, 1);
    platform::ui::PropertySheet sheet("Image Capture");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create());
    DialogDriver driver(page);
    struct Case {
        const char* typed;
        int stored;
        const char* shown;
    };
    // The order matters, as the cases share one page and one handler: "abc" expects 250 because
    // the case before it stored 250. Numbers are held to 0..100000, so 150000 becomes 100000 and
    // -3 becomes 0.
    for (Case c : {Case{"150000", 100000, "100000"}, Case{"-3", 0, "0"}, Case{"250", 250, "250"},
                   Case{"abc", 250, "250"}}) {
        // Taken before the edit so that the check below sees just this edit's effect: a number has
        // to raise the count, even when it was limited, while "abc" has to leave it alone.
        const int changes = capture.GetParameters(1).outputChanges;
        driver.Retype(1652, c.typed);
        // The loss of focus is sent by hand after the typing, and the checks then expect the value
        // to be stored and the box rewritten with what was kept.
        page.Notify(1652, platform::ui::EN_KILLFOCUS);
        EXPECT_EQ(capture.GetParameters(1).UnitsPerNewFile, c.stored) << c.typed;
        EXPECT_EQ(page.GetDlgItemText(1652), c.shown) << c.typed;
        EXPECT_EQ(capture.GetParameters(1).outputChanges > changes, std::string(c.typed) != "abc") << c.typed;
    }
    driver.Retype(1653, "survey");
    page.Notify(1653, platform::ui::EN_KILLFOCUS);
    EXPECT_EQ(capture.GetParameters(1).FileName, "survey");
}

// Follows one check box through a cancelled and an answered folder question. Box 1657 belongs to
// capture channel 2 and display channel 3, box 1654 to capture channel 1 and display channel 2, so
// each click is checked in both stores.
TEST(ImageCapturePages, SwitchingOnWithoutAFolderAsksForOne) {
    test::WindowHost host(0);
    ImageCaptureHandler capture;
    ChooserScope scope;
    PropPageImageCaptureControlDual page(capture, host.rig.store);
    platform::ui::PropertySheet sheet("Image Capture");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create());
    DialogDriver driver(page);
    {
        // The block ends the lock before the click, when the page itself has to work with these
        // parameters.
        auto lock = capture.LockParameters();
        // A folder is set but does not exist, which must count the same as having none.
        capture.Parameters(2).FileDirectory = "/nonexistent/capture";
    }
    // Cancelled: capture stays off and the box is cleared.
    driver.Click(1657);
    EXPECT_EQ(scope.chooser->asked, 1);
    EXPECT_EQ(page.IsDlgButtonChecked(1657), 0);
    EXPECT_EQ(capture.GetParameters(2).PrinterOn, 0);
    EXPECT_EQ(host.rig.store.GetChannelParameters(3).CaptureEnable, 0);
    // A folder chosen: it becomes the channel's and capture goes on.
    const std::string folder = std::filesystem::temp_directory_path().string();
    // The cancelled attempt left the unusable folder in place, so the second click leads to the
    // question again, this time with an answer.
    scope.chooser->answer = folder;
    driver.Click(1657);
    EXPECT_EQ(capture.GetParameters(2).FileDirectory, folder);
    EXPECT_EQ(capture.GetParameters(2).PrinterOn, 1);
    EXPECT_EQ(host.rig.store.GetChannelParameters(3).CaptureEnable, 1);
    // The low-frequency row is a channel of its own.
    EXPECT_EQ(capture.GetParameters(1).PrinterOn, 0);
    // The scripted answer is still set, so this row can be switched on even if it has to ask for a
    // folder of its own.
    driver.Click(1654);
    EXPECT_EQ(capture.GetParameters(1).PrinterOn, 1);
    EXPECT_EQ(host.rig.store.GetChannelParameters(2).CaptureEnable, 1);
    // A change made elsewhere reaches the controls at the next refresh.
    DisplayProcessingParameters& r = host.rig.store.LockChannelParameters(3);
    // The reference is written between the lock and the unlock of the same channel number. The
    // page is not told of the change and finds it in RefreshIfChanged.
    r.CaptureEnable = 0;
    host.rig.store.UnlockChannelParameters(3);
    page.RefreshIfChanged();
    EXPECT_EQ(page.IsDlgButtonChecked(1657), 0);
}

TEST(ImageCapturePages, AWindowsFormFolderThatExistsIsAccepted) {
    // The page checks the folder where the capture writes: "C:\\capimg"
    // through the mapping, not as a native name.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("capdrives-" + std::to_string(::getpid()));
    // Under the drive root a drive letter is a plain directory, so C:\capimg is looked up as
    // C/capimg below it. The process id in the root's name keeps parallel runs apart.
    std::filesystem::create_directories(root / "C" / "capimg");
    // The drive root is shared by the whole process, so it is saved here and restored at the end.
    const std::string savedRoot = platform::profile::DriveRoot();
    platform::profile::SetDriveRoot(root.string());
    test::WindowHost host(0);
    ImageCaptureHandler capture;
    ChooserScope scope;
    PropPageImageCaptureControlDual page(capture, host.rig.store);
    platform::ui::PropertySheet sheet("Image Capture");
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create());
    DialogDriver driver(page);
    {
        auto lock = capture.LockParameters();
        capture.Parameters(2).FileDirectory = "C:\\capimg";
    }
    driver.Click(1657);
    // No question means the page found the folder through the mapping. The text of control 1659 is
    // printed if it asked after all.
    EXPECT_EQ(scope.chooser->asked, 0) << page.GetDlgItemText(1659);
    // The path stays in its Windows form; the mapped native path must not replace it.
    EXPECT_EQ(capture.GetParameters(2).FileDirectory, "C:\\capimg");
    EXPECT_EQ(capture.GetParameters(2).PrinterOn, 1);
    EXPECT_EQ(host.rig.store.GetChannelParameters(3).CaptureEnable, 1);
    platform::profile::SetDriveRoot(savedRoot);
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace nerivade
