// The gallery of the "Options" sheet: every tab shown in turn with a few
// values in it, saved as pictures for a person to look at.
#include "platform/ui/DialogDriver.h"
#include "subbottom/StatusAlertManager.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/SetupStatus.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace subbottom::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;

// Builds a whole SetupSheet over a PageStand, walks through its pages by index and saves a picture
// of each, then opens the field editor from the status page and saves that too. The checks cover
// only that pages activate and pictures get written, not what they look like.
TEST(OptionsGallery, EveryTab)
{
    PageStand stand;
    // Has to be set before the sheet is built, since the Plinx page is added only when this is on.
    stand.config.PlinxDisplayEnable = 1;
    stand.multiPing.Algorithm = 1;
    stand.displays.Modify(0, [](DisplayProcessingParameters& r) {
        r.Pal = "palettes/grey.pal";
        r.DirectPathEnable = 1;
        r.HeaveSource = 1;
        return true;
    });
    StatusAlertManager status{{}};
    status.LoadSettings();
    StatusSettings custom = status.GetStatusSettings();
    custom.Custom[0].Desc = "Heave";
    custom.Custom[0].Enable = 1;
    custom.Custom[2].Desc.clear();
    custom.Custom[3].Desc.clear();
    status.SetStatusSettings(custom);
    stand.services.statusModule = &status;
    SetupSheet sheet(SetupSheet::DefaultCaption, nullptr, 0, stand.services);
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(SW_SHOW);
    const fs::path folder(SUBBOTTOM_SCREENSHOT_DIR);
    fs::create_directories(folder);
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
        ASSERT_TRUE(sheet.SetActivePage(i));
        // Messages are pumped before the tick and again after it, so that the page is up when
        // polled and the polled values are drawn before the picture is taken.
        Application::PumpMessages();
        sheet.Tick();
        Application::PumpMessages();
        std::string name = sheet.GetTabCaption(i);
        // The caption becomes part of a file name, where a slash would name a folder: "Plinx
        // Options" turns into "Plinx_Options".
        for (char& c : name)
            if (c == ' ' || c == '/')
                c = '_';
        EXPECT_TRUE(DialogDriver(sheet).SaveScreenshot((folder / ("Options-" + std::to_string(i + 1) + "-" + name + ".png")).string()))
            << name;
    }
    // The status bar page's special field editor.
    ASSERT_TRUE(sheet.SetActivePage(sheet.FindPage<SetupStatus>()));
    // The hook must be in place before the click, because it is what closes the modal editor.
    Dialog::SetModalHook([&](Dialog& d) {
        EXPECT_TRUE(DialogDriver(d).SaveScreenshot((folder / "Options-SpecialFieldEditor.png").string()));
        d.EndDialog(IDOK);
    });
    DialogDriver(*sheet.FindPage<SetupStatus>()).Click(SetupStatus::IdEditFields);
    // The hook refers to the local folder path, so it must not outlast this test.
    Dialog::SetModalHook(nullptr);
}

} // namespace
} // namespace subbottom::test
