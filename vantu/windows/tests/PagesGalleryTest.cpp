// Screenshots of the Wizard, Live Video, Graph, Logs and QC tabs of the
// control sheet at their real size, with log lines and a ping of a tone
// on the graph, for a person to look at.
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "core/acquisition/MessageLog.h"
#include "vantu/windows/CPlotWnd.h"
#include "vantu/windows/CfgGraph.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/windows/tests/GraphPageTestSupport.h"
#include "vantu/windows/tests/PageStandSupport.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantu::test {
namespace {

using platform::ui::Application;

// Opens the whole control sheet over a three-sonar stand, selects five tabs by caption and saves a
// picture of each. The Graph tab first gets two tone pings through the data hub and waits until
// the second trace is there. The assertions cover selecting the pages, the arrival of the trace
// and the saving of the files; how the pages look is left to the viewer.
TEST(PagesGallery, WizardLiveVideoGraphLogsAndQc)
{
    SonarStand stand;
    CfgSheet sheet(CfgSheet::DefaultCaption, nullptr, 0, stand.services);
    ASSERT_TRUE(sheet.Create());
    sheet.ShowWindow(platform::ui::SW_SHOW);
    for (int i = 1; i <= 30; ++i)
        MessageLog::Instance().AddLine("Sonar 20 reply " + std::to_string(i) + ": settings accepted");

    const std::filesystem::path folder = VANTU_SCREENSHOT_DIR;
    std::filesystem::create_directories(folder);
    for (const char* caption : {"Wizard", "Live Video", "Graph", "Logs", "QC"}) {
        ASSERT_EQ(sheet.SelectPageByCaption(caption), 1) << caption;
        Application::PumpMessages();
        if (std::string(caption) == "Graph") {
            CfgGraph* graph = sheet.GetGraphPage();
            ASSERT_NE(graph, nullptr);
            // Channels count across the subsystems: 20 starts at base 2, so its channel 1, on
            // which the second ping is sent, is 3.
            graph->Channel2 = 3;
            graph->DoIO(1);
            DispatchData(stand.links.DataHub(), TonePayload(3000, 0.05, 0), 0, 0);
            DispatchData(stand.links.DataHub(), TonePayload(3000, 0.2, 1), 20, 1);
            graph->lastUpdateTick = 0;
            // The sheet is ticked by hand inside the condition. 4096 is the next power of two
            // above the 3000 given for each tone.
            ASSERT_TRUE(Application::PumpUntil([&] {
                sheet.Tick();
                int n = 0;
                graph->FrequencyGraph()->GetTraceData(1, n);
                return n == 4096;
            }, platform::testing::kEventBound));
            graph->autoScaleRequests = 3;
            graph->UpdateTimeGraph();
            graph->UpdateFrequencyGraph();
        }
        // Each tick is followed by a pump, so that what it changed is handled before the picture
        // is taken.
        for (int i = 0; i < 3; ++i) {
            sheet.Tick();
            Application::PumpMessages();
        }
        std::string name = caption;
        // "Live Video" is saved as page-Live-Video.png.
        std::replace(name.begin(), name.end(), ' ', '-');
        EXPECT_TRUE(platform::ui::DialogDriver(sheet).SaveScreenshot((folder / ("page-" + name + ".png")).string()));
    }
    sheet.DestroyWindow();
}

} // namespace
} // namespace vantu::test
