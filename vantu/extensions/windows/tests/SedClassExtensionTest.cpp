// The sediment classification's waterfall hook on a display cache and trace
// cache of the test's own: clicks, the marks and band separators drawn into a
// bitmap, the scale panel and legend, readout and plot values, and the
// buttons' classify, reset and export.
#include "vantu/extensions/windows/SedClassExtension.h"

#include "core/LittleEndian.h"
#include "core/MessageObserver.h"
#include "core/SonarDataHeader.h"
#include "display/waterfall/SonarDataCache.h"
#include "platform/draw/Bitmap.h"
#include "platform/process/MessageBoxRecorder.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/extensions/SedClassIF.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace vantu::test {
namespace {

using platform::draw::Bitmap;
using platform::draw::DrawingContext;

constexpr int Samples = 64;
// The rig gives the first display channel 9 and the second channel 8, the pair of channels the
// hook puts back when they differ.
constexpr int Full = 2, Blended = 3; // the display pair

// The members are in order of dependence: extension is given the address of displays, and hook
// refers to extension.
struct Rig {
    DisplayParameterStore displays;
    SedClassIF extension{{nullptr, &displays}};
    SonarDataCache lines{60};
    SedClassExtension hook{extension};

    explicit Rig(int bands = 2)
    {
        SedClassProcessingSettings p = extension.GetProcessingSettings();
        p.Bands = bands;
        p.Freq0 = 2000;
        p.Freqn = 6000;
        p.BandWidth = 1000;
        p.ProcessedDataWindow0 = 0;
        p.ProcessedDataWindow1 = 3; // 3 m at 1000 samples/s: 4-sample segments
        extension.SetProcessingSettings(p);
        SedClassDisplaySettings d = extension.GetDisplaySettings();
        // Bit 0 turns on a layer's plot, bit 1 its full band and bit 2 its first band. The seabed
        // thus shows both, and layer 1 the full band only.
        d.PlotShow = {0x7, 0x3};
        // Indexed by layer, then band, with the full band at 0. Band 2 of the seabed gets no
        // colour, which the plot value test relies on.
        d.LayerBandColor[0][0] = 0x0000FF;
        d.LayerBandColor[0][1] = 0x00FF00;
        d.LayerBandColor[1][0] = 0xFF0000;
        d.BlendedWaterfallEnable = 0x7; // full band and band 1
        extension.SetDisplaySettings(d);
        SetChannel(Full, 9, 1.0);
        SetChannel(Blended, 8, 2.0);
        // Each ping adds one line and, where traces exist, one trace, so the same age finds the
        // same ping in both caches.
        for (int ping = 1; ping <= 20; ++ping) {
            SonarDataCacheElement line(8);
            nerivade::SonarDataHeader h;
            h.PingNumber = static_cast<std::uint32_t>(ping);
            h.SampleIntervalInNS = 1000000; // 1000 samples/s
            h.Write(line.header);
            lines.Add(line);
            SedClassTrace* t = extension.Cache().Entry(Samples, bands + 1, 40);
            if (!t)
                continue; // a single band has no traces
            // One peak at sample 20, one tenth of full scale higher for each band: 3277, 6554,
            // 9831. With more than 8 bands the product would pass 32767 and no longer fit the
            // 16-bit sample.
            for (int b = 0; b <= bands; ++b)
                for (int s = 0; s < Samples; ++s)
                    t->SetRaw(b, s, static_cast<std::int16_t>(s == 20 ? 3277 * (b + 1) : 0), 0);
            (*t)[SedClassTrace::PingWord] = ping;
            (*t)[SedClassTrace::SeabedMarkWord] = 0;
            (*t)[SedClassTrace::LayerMarkWord] = 0;
            // Moves on to the next entry, so the samples and words above must be written first.
            extension.Cache().Advance();
        }
        hook.Attach(&lines, Full);
    }
    void SetChannel(int display, int channel, double zoom)
    {
        // The parameters are changed between the lock and unlock calls, and MarkChanged comes
        // before the unlock so that values and change mark appear together.
        DisplayProcessingParameters& p = displays.LockChannelParameters(display);
        p.Channel = channel;
        p.Zoom = zoom;
        p.MarkChanged();
        displays.UnlockChannelParameters(display);
    }
    void Mode(int mode)
    {
        SedClassDisplaySettings d = extension.GetDisplaySettings();
        d.MouseClickLayerMode = mode;
        extension.SetDisplaySettings(d);
    }
};

TEST(SedClassExtension, ClicksMarkOnlyInAMarkingMode)
{
    Rig rig;
    EXPECT_EQ(rig.hook.OnMouseClick(3, 20, nullptr, Full), 0) << "No Action is not consumed";
    rig.Mode(1);
    // Ages -1 and 45 lie outside the 20 lines of the rig, so the click is not consumed even in a
    // marking mode.
    EXPECT_EQ(rig.hook.OnMouseClick(-1, 20, nullptr, Full), 0);
    EXPECT_EQ(rig.hook.OnMouseClick(45, 20, nullptr, Full), 0);
    rig.SetChannel(4, 1, 1.0);
    EXPECT_EQ(rig.hook.OnMouseClick(3, 20, nullptr, 4), 0) << "not a classification display";
    // At zoom 1 a click at 20 marks sample 20, and in mode 1 the mark goes to entry 0, the seabed.
    EXPECT_EQ(rig.hook.OnMouseClick(3, 20, nullptr, Full), 1);
    EXPECT_EQ(rig.lines.GetRecent(3)->layerMarks[0], 20);

    // Not attached to any lines, so it must leave the click alone and give no readout.
    SedClassExtension detached(rig.extension);
    EXPECT_EQ(detached.OnMouseClick(3, 20, nullptr, Full), 0);
    EXPECT_FALSE(detached.GetReadoutText(3, 0, nullptr, Full));
}

TEST(SedClassExtension, MarksDrawnAsBlocksBelowThePlotTop)
{
    Rig rig;
    // Entry 0 is the seabed at sample 30 and entry 1 is layer 1 at sample 12. With sample 10 first
    // and zoom 1 they fall on rows 20 and 2 below the top, far enough apart for the blocks not to
    // overlap.
    rig.lines.GetRecent(4)->layerMarks = {30, 12};
    Bitmap image(40, 100);
    DrawingContext dc(image);
    dc.FillSolidRect({0, 0, 40, 100}, 0xFFFFFF);
    const int top = 10;
    EXPECT_EQ(rig.hook.DrawPingOverlay(dc, 4, 10, 5, top, 90, Full), 1);
    // Seabed: sample 30, first sample 10, zoom 1: row 20 below the top.
    for (int dx = 0; dx < 3; ++dx)
        for (int dy = 0; dy < 3; ++dy) {
            EXPECT_EQ(dc.GetPixel(5 + dx, top + 20 + dy), 0x0000FFu);
            EXPECT_EQ(dc.GetPixel(5 + dx, top + 2 + dy), 0x00FF00u);
        }
    // One pixel to the right and one row below the block are still white, which fixes its size at
    // 3 by 3.
    EXPECT_EQ(dc.GetPixel(8, top + 20), 0xFFFFFFu);
    EXPECT_EQ(dc.GetPixel(5, top + 23), 0xFFFFFFu);
    // No line at that age: nothing.
    EXPECT_EQ(rig.hook.DrawPingOverlay(dc, 50, 10, 5, top, 90, Full), 0);
}

TEST(SedClassExtension, BandSeparatorsFromThePlotTop)
{
    // 4-sample segments at zoom 2 from sample 0: separators at rows 8 and 16
    // below the top with the full band and band 1 in the blended trace; with
    // a single band there are no bands, so only the full band's separator.
    for (int bands : {2, 1}) {
        Rig rig(bands);
        Bitmap image(20, 60);
        DrawingContext dc(image);
        dc.FillSolidRect({0, 0, 20, 60}, 0x808080);
        // Not zero, so that rows counted from the bitmap's top and from the plot's top differ.
        const int top = 7;
        EXPECT_EQ(rig.hook.DrawPingOverlay(dc, 0, 0, 3, top, 40, Blended), 1);
        for (int row : {8, 16}) {
            const bool drawn = row == 8 || bands == 2;
            // A separator is two rows, black above white, so that it shows on dark and bright data
            // alike.
            EXPECT_EQ(dc.GetPixel(3, top + row), drawn ? 0x000000u : 0x808080u) << bands << " " << row;
            EXPECT_EQ(dc.GetPixel(3, top + row + 1), drawn ? 0xFFFFFFu : 0x808080u) << bands << " " << row;
        }
        EXPECT_EQ(dc.GetPixel(3, top + 24), 0x808080u);
        // Bitmap row 8 is only one row below the plot's top. It would be black if the separators
        // were counted from the bitmap's edge.
        EXPECT_EQ(dc.GetPixel(3, 8), 0x808080u);
    }
}

TEST(SedClassExtension, ChannelsOfThePairAreCorrected)
{
    Rig rig;
    // Both displays are given wrong channels, and one drawing call for each must put back 9 and 8.
    rig.SetChannel(Full, 2, 1.0);
    rig.SetChannel(Blended, 0, 1.0);
    Bitmap image(4, 4);
    DrawingContext dc(image);
    rig.hook.DrawPingOverlay(dc, 0, 0, 0, 0, 4, Full);
    rig.hook.DrawPingOverlay(dc, 0, 0, 0, 0, 4, Blended);
    EXPECT_EQ(rig.displays.GetChannelParameters(Full).Channel, 9);
    EXPECT_EQ(rig.displays.GetChannelParameters(Blended).Channel, 8);
}

TEST(SedClassExtension, ScalePanelAndLegendText)
{
    for (int bands : {1, 2}) {
        Rig rig(bands);
        Bitmap image(80, 80);
        DrawingContext dc(image);
        dc.FillSolidRect({0, 0, 80, 80}, 0x808080);
        // Returns 0 for the full-band display, which has no scale panel from the hook.
        EXPECT_EQ(rig.hook.DrawScalePanel(dc, {10, 0, 80, 80}, nullptr, Full), 0);
        EXPECT_EQ(rig.hook.DrawScalePanel(dc, {10, 0, 80, 80}, nullptr, Blended), 1);
        EXPECT_EQ(dc.GetPixel(40, 2), 0xFFFFFFu);
        EXPECT_EQ(dc.GetPixel(10, 2), 0x000000u) << "left edge";
        EXPECT_EQ(dc.GetPixel(40, 8), 0x000000u) << "line after the first segment";
        // A second segment only where the bands are on.
        EXPECT_EQ(dc.GetPixel(40, 16), bands == 2 ? 0x000000u : 0xFFFFFFu) << bands;
        // Wipes the panel, so the legend checks below cannot pick up its pixels.
        dc.FillSolidRect({0, 0, 80, 80}, 0xFFFFFF);
        rig.hook.DrawGraph(dc, nullptr);
        // Full band of both layers, band 1 of the seabed only.
        EXPECT_EQ(dc.GetPixel(2, 8), 0x0000FFu);
        EXPECT_EQ(dc.GetPixel(10, 8), 0xFF0000u);
        EXPECT_EQ(dc.GetPixel(2, 23), 0x00FF00u);
        EXPECT_EQ(dc.GetPixel(10, 23), 0xFFFFFFu);
    }
}

TEST(SedClassExtension, ReadoutAndPlotValues)
{
    Rig rig;
    // A trace exists at age 2 but its marks are 0, which reads as "No Layers". Age 55 has no trace
    // at all and gives "No Data".
    EXPECT_EQ(rig.hook.GetReadoutText(2, 0, nullptr, Full), "SC : No Layers | ");
    EXPECT_EQ(rig.hook.GetReadoutText(55, 0, nullptr, Full), "SC : No Data | ");
    SedClassTrace t(nullptr);
    ASSERT_TRUE(rig.extension.Cache().Get(2, t));
    // Writes through to the cached trace: the readout on the next check finds the mark without
    // anything being put back.
    t.Mark(0) = 20;
    // Magnitudes 0.1, 0.2, 0.3 of full scale: 20, 14, 10.5 dB down.
    EXPECT_EQ(rig.hook.GetReadoutText(2, 0, nullptr, Full), "SC Layer0( 20.0 14.0 10.5 ) Layer1( --- --- --- ) | ");

    int colour = 0, y = 0;
    // The first argument counts through the seabed's three curves (0 to 2) and then layer 1's (3
    // to 5), so 6 is past the end and returns 0.
    EXPECT_EQ(rig.hook.GetOverlayValue(0, 2, 50, 1.0f, colour, y, nullptr), 1);
    EXPECT_EQ(colour, 0x0000FF);
    // 40 dB span 100 rows. The peak is just under 20 dB down, about 49.998 rows, and the cast cuts
    // that to 49.
    EXPECT_EQ(y, static_cast<int>(-20 * std::log10(3277 / 32767.0) / 40 * 100));
    EXPECT_EQ(rig.hook.GetOverlayValue(1, 2, 50, 1.0f, colour, y, nullptr), 1);
    EXPECT_EQ(colour, 0x00FF00);
    // Band 2 of the seabed has no colour; layer 1 has no value.
    EXPECT_EQ(rig.hook.GetOverlayValue(2, 2, 50, 1.0f, colour, y, nullptr), 1);
    // The curve exists, hence the return value of 1, but y = -1 says there is nothing to plot. A
    // return of 0 is kept for an unknown curve or age.
    EXPECT_EQ(y, -1);
    EXPECT_EQ(rig.hook.GetOverlayValue(3, 2, 50, 1.0f, colour, y, nullptr), 1);
    EXPECT_EQ(y, -1);
    EXPECT_EQ(rig.hook.GetOverlayValue(6, 2, 50, 1.0f, colour, y, nullptr), 0);
    // A tiny value is held inside the strip.
    EXPECT_EQ(rig.hook.GetOverlayValue(0, 2, 50, 1e-9f, colour, y, nullptr), 1);
    EXPECT_EQ(y, 99);
    EXPECT_EQ(rig.hook.GetOverlayValue(0, 40, 50, 1.0f, colour, y, nullptr), 0);
}

TEST(SedClassExtension, ButtonsClassifyResetAndExport)
{
    Rig rig;
    platform::process::MessageBoxRecorder boxes;
    const std::string path = (std::filesystem::temp_directory_path() / "sedclass_extension_export.txt").string();
    // Removes a file from an earlier run, so its existence later shows that this test wrote it.
    std::filesystem::remove(path);
    SedClassDisplaySettings d = rig.extension.GetDisplaySettings();
    d.MatlabFile = path;
    d.SearchRange = 3;
    rig.extension.SetDisplaySettings(d);

    rig.hook.ExportTraces();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No Data To Write To Matlab File");

    // The marks at ages 1 and 6 lie two samples either side of the peak at 20, and the ages
    // between have none. Classify must fill the gap and move all six seabed marks onto the peak.
    rig.lines.GetRecent(1)->layerMarks = {18, 40};
    rig.lines.GetRecent(6)->layerMarks = {22, 44};
    rig.hook.Classify();
    for (int age = 1; age <= 6; ++age) {
        EXPECT_EQ(rig.lines.GetRecent(age)->layerMarks[0], 20) << age;
        SedClassTrace t(nullptr);
        ASSERT_TRUE(rig.extension.Cache().Get(age, t));
        // The marks are held in both the line and the trace, and the two must agree after
        // classifying.
        EXPECT_EQ(t.Mark(1), rig.lines.GetRecent(age)->layerMarks[1]);
    }
    {
        // The layer result is read under the extension's lock. The block ends before the export,
        // so the test does not hold the lock during that call.
        std::lock_guard lock(rig.extension.Lock());
        ASSERT_NE(rig.extension.GetLayerResult(0), nullptr);
        // Two results for two bands; the full band is not among them.
        EXPECT_EQ(rig.extension.GetLayerResult(0)->bands.size(), 2u);
    }
    rig.hook.ExportTraces();
    // Still the one box from the first attempt: an export that succeeds is silent.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(path));
    // Clears the marks and the data to export, so the next attempt reports "no data" again and
    // brings the count to two.
    rig.hook.ResetLayers();
    EXPECT_EQ(rig.lines.GetRecent(3)->layerMarks[0], 0);
    rig.hook.ExportTraces();
    EXPECT_EQ(boxes.Boxes().size(), 2u);
    std::filesystem::remove(path);
}

} // namespace
} // namespace vantu::test
