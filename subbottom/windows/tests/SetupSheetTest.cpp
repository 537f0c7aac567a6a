// The "Options" sheet: its tabs, the poll order under the program's timer
// nesting counter, one box for an exception in a tick, and the image
// capture section it loads and saves.
#include "core/windows/pages/CfgSonarPlinx.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/PropertyPage.h"
#include "subbottom/windows/SetupSheet.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace subbottom::test {
namespace {

using namespace platform::ui;

// Checks the SetupSheet itself, not its pages: which tabs it builds, when and in what order Tick
// runs the poll steps, and when the capture settings are loaded and saved. Blank pages made from
// this template carry poll functions that write down their names, so the order can be compared as
// a list. The timer nesting count in the stand's manager is shared by the sheet and the tests.
const DialogTemplate kBlank{1, "Blank", 100, 40, kPage, {}};

struct SheetStand : PageStand {
    std::unique_ptr<SetupSheet> Make()
    {
        // The sheet is built from the services as they stand at this call, so a test changes the
        // configuration or callbacks first.
        return std::make_unique<SetupSheet>(SetupSheet::DefaultCaption, nullptr, 0, services);
    }
};

TEST(SetupSheet, PlinxOptionsComeLastOnlyWhenTheConfigurationEnablesThem)
{
    SheetStand stand;
    const int without = stand.Make()->GetPageCount();
    stand.config.PlinxDisplayEnable = 1;
    auto sheet = stand.Make();
    // Compared with the count taken without the option, so adding other pages does not break the
    // test.
    ASSERT_EQ(sheet->GetPageCount(), without + 1);
    ASSERT_NE(sheet->FindPage<vantu::CfgSonarPlinx>(), nullptr);
    sheet->Create();
    EXPECT_EQ(sheet->GetTabCaption(sheet->GetPageCount() - 1), "Plinx Options");
}

TEST(SetupSheet, PollsInItsOrderOnlyOutsideOtherTimerBodiesAndOneExceptionEndsTheTick)
{
    SheetStand stand;
    auto sheet = stand.Make();
    std::vector<std::string> polled;
    bool throwing = false;
    // Added out of poll order: the steps decide.
    sheet->AddStepPage(std::make_unique<PropertyPage>(kBlank), SheetStep::Capture, [&] { polled.push_back("capture"); });
    sheet->AddStepPage(std::make_unique<PropertyPage>(kBlank), SheetStep::Status, [&] { polled.push_back("status"); });
    sheet->AddStepPage(std::make_unique<PropertyPage>(kBlank), SheetStep::Logs, [&] {
        polled.push_back("logs");
        if (throwing)
            throw std::runtime_error("page");
    });
    sheet->AddStepPage(std::make_unique<PropertyPage>(kBlank), SheetStep::Sonar, [&] { polled.push_back("sonar"); });

    sheet->Tick();
    EXPECT_EQ(polled, (std::vector<std::string>{"status", "logs", "sonar", "capture"}));

    // A tick while another timer body runs (a box inside the display timer).
    polled.clear();
    // Stands in for another timer body by holding the nesting count up, which must keep the tick
    // from polling.
    ASSERT_TRUE(stand.manager.EnterTimer());
    sheet->Tick();
    stand.manager.LeaveTimer();
    EXPECT_TRUE(polled.empty());
    // The refused tick has to leave the count balanced as well, or later ticks would be shut out.
    EXPECT_EQ(stand.manager.TimerNesting(), 0);

    platform::process::MessageBoxRecorder boxes;
    throwing = true;
    sheet->Tick();
    // The steps after the failing one, sonar and capture, are missing because the exception ends
    // the whole tick.
    EXPECT_EQ(polled, (std::vector<std::string>{"status", "logs"}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Windows Exception In On Timer Setup Sheet");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Timer Exception");
    // The count must also come back down when a step throws.
    EXPECT_EQ(stand.manager.TimerNesting(), 0);
}

TEST(SetupSheet, SavesTheCaptureSectionOnlyOnceLoaded)
{
    SheetStand stand;
    std::vector<std::string> calls;
    // Replaced before the sheet is made, so that it gets these recorders.
    stand.services.loadCapture = [&](const std::string& s) { calls.push_back("load " + s); };
    stand.services.saveCapture = [&](const std::string& s) { calls.push_back("save " + s); };
    auto sheet = stand.Make();
    // Saving before any load must write nothing, since the sheet has not yet read the section it
    // would overwrite.
    sheet->SaveSettings();
    EXPECT_TRUE(calls.empty());
    sheet->LoadSettings();
    sheet->SaveSettings();
    EXPECT_EQ(calls, (std::vector<std::string>{"load JpegCapture0", "save JpegCapture0"}));
    EXPECT_EQ(sheet->GetFlags() & SetupSheet::SettingsLoaded, SetupSheet::SettingsLoaded);
}

} // namespace
} // namespace subbottom::test
