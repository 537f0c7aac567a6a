// The "Sed Class Graphs" tab in a sheet of the test's own: the mouse mode
// radios store and follow the setting, the layer results become the three
// graphs with the fitted attenuation line and its texts, the buttons reach
// the waterfall hook, and the graphs' records go to the extension.
#include "vantu/extensions/windows/SedClassGraphs.h"

#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/SedClassLayers.h"
#include "vantu/extensions/windows/SedClassExtension.h"
#include "vantu/extensions/windows/SedClassWindows.h"
#include "vantu/extensions/windows/tests/ExtensionStand.h"
#include "vantu/windows/CPlotWnd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vantu::test {
namespace {

using namespace platform::ui;
using G = SedClassGraphs;

// Declaration order matters here: windows is built from the extension and from pointers into the
// stand, so it comes last and is destroyed first. The constructor fixes the setup that the axis
// and band checks rely on, 4 bands from 2000 to 8000, and hands over the sheet before it runs
// startup phase 1.
struct GraphsRig {
    ExtensionStand stand;
    SedClassIF extension;
    SedClassWindows windows{extension, {&stand.links(), &stand.displays, {}}};

    GraphsRig()
    {
        SedClassProcessingSettings p = extension.GetProcessingSettings();
        p.Bands = 4;
        p.Freq0 = 2000;
        p.Freqn = 8000;
        extension.SetProcessingSettings(p);
        stand.displays.SetCfgSheet(&*stand.sheet);
        extension.OnStartupPhase(1);
    }
    // Dereferences the page pointer without a check, so it may be called only once the windows
    // have made their page.
    G& Page() { return *windows.GraphsPage(); }
    void Show()
    {
        EXPECT_TRUE(stand.sheet->Create());
        stand.sheet->ShowWindow(SW_SHOW);
        // A failed ASSERT leaves only this function, not the calling test, which goes on with its
        // next line.
        ASSERT_EQ(stand.sheet->SelectPageByCaption("Sed Class Graphs"), 1);
        Application::PumpMessages();
        Page().Refresh(0, nullptr);
    }
    // Marked traces whose band echoes fall with frequency.
    void Results()
    {
        // Band 0 gets 4000 at the first mark and 2000 at the second, band 4 gets 2000 and 400. The
        // ratio between the two echoes thus grows from 2 to 5 across the bands instead of staying
        // level, which gives the fitted line a slope to show.
        for (int ping = 1; ping <= 4; ++ping) {
            SedClassTrace* t = extension.Cache().Entry(64, 5, 10);
            ASSERT_NE(t, nullptr);
            (*t)[SedClassTrace::PingWord] = ping;
            t->SetRate(25000.0f);
            t->Mark(0) = 10;
            t->Mark(1) = 40;
            for (int b = 0; b < 5; ++b) {
                t->SetRaw(b, 10, static_cast<std::int16_t>(4000 - 500 * b), 0);
                t->SetRaw(b, 40, static_cast<std::int16_t>(2000 - 400 * b), 0);
            }
            extension.Cache().Advance();
        }
        // Computed once the four traces are complete; a page shows these results only after a
        // further Refresh, which the caller makes.
        for (int r = 0; r < SedClassIF::Graphs; ++r)
            extension.ComputeLayerStatistics(r);
    }
};

TEST(SedClassGraphsPage, MouseModeRadiosStoreAndFollow)
{
    GraphsRig rig;
    rig.Show();
    G& page = rig.Page();
    EXPECT_EQ(page.GetRadioIndex(G::IdNoAction), 0);
    // The radio index counts from IdNoAction and equals the stored mode: this click stores 2, and
    // mode 1 set from outside selects the second radio after a Refresh.
    DialogDriver(page).Click(G::IdInternal);
    EXPECT_EQ(rig.extension.GetDisplaySettings().MouseClickLayerMode, 2);
    SedClassDisplaySettings d = rig.extension.GetDisplaySettings();
    d.MouseClickLayerMode = 1;
    rig.extension.SetDisplaySettings(d);
    page.Refresh(0, nullptr);
    EXPECT_EQ(page.GetRadioIndex(G::IdNoAction), 1);
}

TEST(SedClassGraphsPage, ResultsBecomeGraphsWithTheFittedLine)
{
    GraphsRig rig;
    rig.Show();
    G& page = rig.Page();
    EXPECT_EQ(page.GetDlgItemText(G::IdCoef), "");
    rig.Results();
    page.Refresh(0, nullptr);
    SedClassLayerResult seabed, attenuation;
    {
        // GetLayerResult returns a pointer to the extension's own result, so both are copied while
        // the lock is held and the checks below work on the copies.
        std::lock_guard lock(rig.extension.Lock());
        seabed = *rig.extension.GetLayerResult(0);
        attenuation = *rig.extension.GetLayerResult(2);
    }
    ASSERT_EQ(attenuation.bands.size(), 4u);
    for (int g = 0; g < SedClassIF::Graphs; ++g) {
        ASSERT_NE(page.Graph(g), nullptr);
        int count = 0;
        page.Graph(g)->GetTraceData(0, count);
        EXPECT_EQ(count, 4) << g;
        EXPECT_FLOAT_EQ(page.Graph(g)->XAxisMin(), 2000.0f);
        EXPECT_FLOAT_EQ(page.Graph(g)->XAxisMax(), 8000.0f);
        EXPECT_EQ(page.Graph(g)->drawingStyle, kPlotDots);
    }
    // Graph 0 has a fixed scale whose top is 1.1 times its first band, the band given the
    // strongest echoes in Results(); graph 2 keeps automatic scaling.
    EXPECT_EQ(page.Settings(0).flags & PlotSettings::AutoScaleFlag, 0u);
    EXPECT_FLOAT_EQ(page.Settings(0).yMax, 1.1f * seabed.bands[0]);
    EXPECT_NE(page.Settings(2).flags & PlotSettings::AutoScaleFlag, 0u);
    // The expected line and texts are worked out again from the copied bands with the same
    // sedclass functions, so this checks what the page passes on and shows, not the fit itself.
    const sedclass::FittedLine fit = sedclass::FitLine(attenuation.bands);
    EXPECT_FLOAT_EQ(page.FittedLine().Start(), static_cast<float>(fit.start));
    EXPECT_FLOAT_EQ(page.FittedLine().End(), static_cast<float>(fit.end));
    const sedclass::AttenuationTexts texts =
        sedclass::DescribeAttenuation(fit.end - fit.start, 2000, 8000, 4, attenuation.value);
    // Makes sure that the text comparison below is made on a real coefficient and not on the text
    // for a missing one.
    EXPECT_NE(texts.coefficient, "No Coef");
    EXPECT_EQ(page.GetDlgItemText(G::IdCoef), texts.coefficient);
    EXPECT_EQ(page.GetDlgItemText(G::IdThickness), texts.thickness);

    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(DialogDriver(*rig.stand.sheet).SaveScreenshot((folder / "vantu-sed-class-graphs.png").string()));
}

TEST(SedClassGraphsPage, ButtonsReachTheHookAndRecordsTheExtension)
{
    GraphsRig rig;
    // Has to exist before the first click, so that a message box is recorded and can be counted.
    platform::process::MessageBoxRecorder boxes;
    rig.Show();
    G& page = rig.Page();
    DialogDriver driver(page);
    // Not attached to any views: nothing to classify or reset.
    driver.Click(G::IdClassify);
    driver.Click(G::IdReset);
    EXPECT_TRUE(boxes.Boxes().empty());
    driver.Click(G::IdMatlabSave);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No Data To Write To Matlab File");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Error");

    // 77 is written to graph 1 and read back from its record, then 55 is loaded into graph 0. Two
    // values and two graphs show that each call uses the index it is given, and that a record can
    // be loaded into a graph other than the one it came from.
    page.Settings(1).yMax = 77.0f;
    SedClassIF::PlotRecord record{};
    ASSERT_TRUE(page.GraphToSave(1, record));
    PlotSettings back;
    ASSERT_TRUE(back.FromBytes(record.data(), static_cast<int>(record.size())));
    EXPECT_FLOAT_EQ(back.yMax, 77.0f);
    back.yMax = 55.0f;
    const PlotSettings::Bytes bytes = back.ToBytes();
    std::copy(bytes.begin(), bytes.end(), record.begin());
    page.GraphLoaded(0, record);
    EXPECT_FLOAT_EQ(page.Settings(0).yMax, 55.0f);
}

} // namespace
} // namespace vantu::test
