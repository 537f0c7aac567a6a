// The graph window on a dialog, drawn under the offscreen platform, driven
// with the mouse, and its options dialog driven as a person would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/DialogTemplate.h"
#include "vantu/windows/CPlotWnd.h"
#include "vantu/windows/PlotExtension.h"
#include "vantu/windows/PlotOptions.h"

namespace vantu {
namespace {

using namespace platform::ui;
using platform::draw::Bitmap;
using platform::draw::COLORREF;
using platform::draw::Point;

// Control id shared by the template's picture and the host, which looks up that picture to learn
// where the graph goes.
constexpr int kFrame = 1380;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kMarker = RGB(0, 0x64, 0x64);
constexpr COLORREF kHatch = RGB(0x32, 0x32, 0);

const DialogTemplate kHostTemplate{900, "Graph", 260, 170, kPopupCentred, {
    tmpl::Picture(kFrame, 0, 5, 5, 250, 160, Style::EtchedFrame),
}};

// A dialog with the graph placed over its frame, as the graph page does.
struct Host {
    explicit Host(std::uint8_t style = 0) : dialog(kHostTemplate), plot(&settings, style)
    {
        // The dialog must exist first, since the graph is created as a child of its widget and
        // placed on the rectangle of its frame control. Only then is it shown and the messages
        // handled.
        dialog.Create();
        plot.Create(dialog.Widget());
        plot.MoveWindow(dialog.GetDlgItem(kFrame).GetWindowRect());
        dialog.ShowWindow(SW_SHOW);
        Settle();
    }
    ~Host()
    {
        // The child goes before the dialog that is its parent.
        plot.DestroyWindow();
        dialog.DestroyWindow();
    }
    static void Settle()
    {
        // Several rounds, so that messages posted while an earlier round is handled get their turn
        // before the test goes on.
        for (int i = 0; i < 3; ++i) Application::PumpMessages();
    }
    Bitmap Shown()
    {
        Settle();
        return plot.Snapshot();
    }
    PlotSettings settings;
    Dialog dialog;
    CPlotWnd plot;
};

// Right and bottom are exclusive, and the area is clipped to the bitmap, so one that lies partly
// outside is counted as far as it goes and an empty one gives 0.
int CountColour(const Bitmap& b, const PlotArea& r, COLORREF colour)
{
    int n = 0;
    for (int y = std::max(0, r.top); y < std::min(b.Height(), r.bottom); ++y)
        for (int x = std::max(0, r.left); x < std::min(b.Width(), r.right); ++x)
            if (b.GetPixel(x, y) == colour) ++n;
    return n;
}

// Keeps the arguments of the latest call; the -1 values would show that none came. The green pixel
// proves that what the extension draws reaches the picture.
struct RecordingOverlay : PlotExtension {
    void DrawOverlay(platform::draw::DrawingContext& dc, int l, int t, int r, int b, float s, float o) override
    {
        left = l, top = t, right = r, bottom = b, scale = s, offset = o;
        dc.SetPixel(l + 5, t + 5, RGB(0, 255, 0));
    }
    int left = -1, top = -1, right = -1, bottom = -1;
    float scale = 0, offset = 0;
};

TEST(PlotWindow, DrawsFramesAxesTraceMarkersAndTheOverlay)
{
    Host h;
    // Set in the shared settings before any paint, so the first picture already holds the marker
    // line.
    h.settings.flags |= PlotSettings::HorizontalMarkers;
    h.settings.marker1 = 100.0f;
    RecordingOverlay overlay;
    h.plot.plotExtension = &overlay;
    std::vector<float> ramp(200);
    for (int i = 0; i < 200; ++i) ramp[i] = static_cast<float>(i);
    h.plot.SetTraceData(ramp.data(), 200, 0);
    h.plot.SetXRange(0, 100);
    // Setting the data scales the Y range at once, without waiting for a paint: the ramp of 0 to
    // 199 gives exactly those ends.
    EXPECT_EQ(h.settings.yMin, 0.0f);  // auto scaled
    EXPECT_EQ(h.settings.yMax, 199.0f);
    const Bitmap b = h.Shown();
    const PlotArea& p = h.plot.Plot();
    ASSERT_GT(p.Width(), 100);
    ASSERT_GT(p.Height(), 60);
    // The frame has two black lines with a gap: at the left edge columns 0 and 2 are black and
    // column 1 is not.
    EXPECT_EQ(b.GetPixel(0, 0), kBlack);
    EXPECT_EQ(b.GetPixel(2, 10), kBlack);
    EXPECT_NE(b.GetPixel(1, 10), kBlack);
    EXPECT_EQ(b.GetPixel(p.left - 1, p.top + 10), kBlack);  // Y axis
    EXPECT_EQ(b.GetPixel(p.left + 10, p.bottom + 1), kBlack);  // X axis
    // The ramp rises from bottom left to top right.
    const PlotArea leftQuarter{p.left, p.top + p.Height() / 2, p.left + p.Width() / 4, p.bottom + 1};
    const PlotArea rightQuarter{p.right - p.Width() / 4, p.top, p.right, p.top + p.Height() / 2};
    EXPECT_GT(CountColour(b, leftQuarter, kRed), 5);
    EXPECT_GT(CountColour(b, rightQuarter, kRed), 5);
    const int markerY = PlotValueToY(h.settings, p, 100.0f);
    // The area is a single row. Asking for a quarter of the width and not all of it leaves room
    // for the ramp, which crosses value 100 on this same row.
    EXPECT_GT(CountColour(b, PlotArea{p.left, markerY, p.right, markerY + 1}, kMarker), p.Width() / 4);
    // The extension's rectangle takes in the axes: one pixel more on the left and one at the
    // bottom, but the same right edge as the plot.
    EXPECT_EQ(overlay.left, p.left - 1);
    EXPECT_EQ(overlay.bottom, p.bottom + 1);
    EXPECT_EQ(overlay.right, p.right);
    EXPECT_FLOAT_EQ(overlay.scale, PlotTraceMapping(h.settings, p.Height()).s);
    EXPECT_EQ(b.GetPixel(overlay.left + 5, overlay.top + 5), RGB(0, 255, 0));
}

// The same eight samples are shown both ways, so the change from hatched bars to lines comes from
// the number of traces, not from the data.
TEST(PlotWindow, FewSamplesOfOneTraceAreHatchedBarsAndTwoTracesAreLines)
{
    Host h;
    const float eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
    h.plot.SetTraceData(eight, 8, 0);
    h.plot.SetYRange(0, 10);
    // Setting data scales the Y range again while this flag is on, so it is cleared to keep 0 to
    // 10 when the second trace arrives. The flag is changed behind the graph's back, hence the
    // call to Redraw.
    h.settings.flags &= ~static_cast<std::uint32_t>(PlotSettings::AutoScaleFlag);
    h.plot.Redraw();
    Bitmap b = h.Shown();
    EXPECT_GT(CountColour(b, h.plot.Plot(), kHatch), 20);
    h.plot.SetTraceCount(2);
    h.plot.SetTraceColor(RGB(0, 0, 255), 1);
    h.plot.SetTraceData(eight, 8, 1);
    int count = 0;
    ASSERT_NE(h.plot.GetTraceData(1, count), nullptr);
    EXPECT_EQ(count, 8);
    // With two traces the valid indexes are 0 and 1; the next one gives a null pointer.
    EXPECT_EQ(h.plot.GetTraceData(2, count), nullptr);
    b = h.Shown();
    EXPECT_EQ(CountColour(b, h.plot.Plot(), kHatch), 0);
    EXPECT_GT(CountColour(b, h.plot.Plot(), RGB(0, 0, 255)), 20);
}

TEST(PlotWindow, MouseZoomsDragsMarkersAndZoomsOut)
{
    Host h;
    std::vector<float> ramp(100);
    for (int i = 0; i < 100; ++i) ramp[i] = static_cast<float>(i);
    h.plot.SetTraceData(ramp.data(), 100, 0);
    h.Shown();
    // A copy, so all the mouse positions below are worked out from one and the same area.
    const PlotArea p = h.plot.Plot();
    int changes = h.settings.changeCount;

    // A rectangle of 3 pixels changes nothing.
    h.plot.OnLButtonDown(MK_LBUTTON, Point{p.left + 10, p.top + 10});
    h.plot.OnMouseMove(MK_LBUTTON, Point{p.left + 13, p.top + 40});
    EXPECT_TRUE(h.plot.GetRubberBand().has_value());
    h.plot.OnLButtonUp(0, Point{p.left + 13, p.top + 40});
    EXPECT_FALSE(h.plot.GetRubberBand().has_value());
    EXPECT_EQ(h.settings.changeCount, changes);
    EXPECT_EQ(h.settings.xZoomMin, 0.0f);

    h.plot.OnLButtonDown(MK_LBUTTON, Point{p.left + p.Width() / 4, p.top + 5});
    h.plot.OnMouseMove(MK_LBUTTON, Point{p.left + p.Width() / 2, p.bottom - 5});
    h.plot.OnLButtonUp(0, Point{p.left + p.Width() / 2, p.bottom - 5});
    // The zoom is kept as fractions of the full range, 0 to 1, so a drag from a quarter to half of
    // the width gives 0.25 to 0.5. The tolerance covers whole pixel positions.
    EXPECT_NEAR(h.settings.xZoomMin, 0.25f, 0.02f);
    EXPECT_NEAR(h.settings.xZoomMax, 0.5f, 0.02f);
    EXPECT_GT(h.settings.changeCount, changes);

    // A double click undoes the zoom in both directions, which also gives the marker test below
    // the full range to work with.
    h.plot.OnLButtonDblClk(MK_LBUTTON, Point{p.left + 20, p.top + 20});
    EXPECT_EQ(h.settings.xZoomMin, 0.0f);
    EXPECT_EQ(h.settings.xZoomMax, 1.0f);
    EXPECT_EQ(h.settings.yZoomMin, 0.0f);
    EXPECT_EQ(h.settings.yZoomMax, 1.0f);

    // Left of the axis near marker 1 drags it, though the markers are hidden.
    h.settings.marker1 = 50.0f;
    const int y = PlotValueToY(h.settings, p, 50.0f);
    // Four pixels off the marker's row still takes hold of it. No mouse move is sent before the
    // release, so the release position alone must set the new value.
    h.plot.OnLButtonDown(MK_LBUTTON, Point{p.left - 3, y + 4});
    EXPECT_EQ(h.plot.DragMode(), 2);
    h.plot.OnLButtonUp(0, Point{p.left - 3, p.top + p.Height() / 4});
    EXPECT_FLOAT_EQ(h.settings.marker1, PlotYToValue(h.settings, p, p.top + p.Height() / 4));

    // Losing the focus cancels a drag.
    h.plot.OnLButtonDown(MK_LBUTTON, Point{p.left + 10, p.top + 10});
    h.plot.OnMouseMove(MK_LBUTTON, Point{p.left + 60, p.top + 50});
    // The drag was under way, so both the mode and the rubber band must be gone without any button
    // release.
    h.plot.OnKillFocus();
    EXPECT_EQ(h.plot.DragMode(), 0);
    EXPECT_FALSE(h.plot.GetRubberBand().has_value());
}

// Bad arguments leave usable values behind: no trace stored, ranges with a real width and a trace
// count from 1 to 8.
TEST(PlotWindow, RefusesOversizedTracesAndEmptyRanges)
{
    Host h;
    // The buffer really holds as many samples as the call claims, so the refusal comes from the
    // count alone.
    std::vector<float> huge(2000001, 1.0f);
    h.plot.SetTraceData(huge.data(), 2000001, 0);
    h.plot.SetTraceData(nullptr, 0, 0);
    int count = 0;
    EXPECT_EQ(h.plot.GetTraceData(0, count), nullptr);
    // Equal ends would make a range of no width, and the reversed pair 3 and 1 below a negative
    // one. Neither end of either request shows up in the result.
    h.plot.SetXRange(5, 5);
    EXPECT_EQ(h.plot.XAxisMin(), 0.0f);
    EXPECT_EQ(h.plot.XAxisMax(), 10.0f);
    h.plot.SetYRange(3, 1);
    EXPECT_EQ(h.settings.yMin, 0.0f);
    EXPECT_EQ(h.settings.yMax, 20.0f);
    h.plot.SetTraceCount(0);
    EXPECT_EQ(h.plot.TraceCount(), 1);
    h.plot.SetTraceCount(12);
    EXPECT_EQ(h.plot.TraceCount(), 8);
}

// Rows of the options dialog.
enum : int { kXZoomRow = 0, kCommandsRow = 2, kRescaleRow = 3, kExpandYRow = 4, kOptionsRow = 6, kDbRow = 8,
             kTimeConstantRow = 19, kRows = 20 };

// Opens the options with a right click on the graph, then wraps the dialog's repaint callback: the
// new one counts and passes the call on to the old one, which is copied first because the
// assignment replaces it. Repaints before the wrapping are not counted.
struct OptionsRig : Host {
    OptionsRig()
    {
        plot.OnRButtonDown(MK_RBUTTON, Point{40, 40});
        Settle();
        options = plot.Options();
        auto graph = options->repaintGraph;
        options->repaintGraph = [this, graph] {
            ++repaints;
            graph();
        };
    }
    // Column 0 holds the value and column 1 the name, though the columns are shown the other way
    // round. Editing in place works on a list's column 0, so the value has to be there.
    std::string Row(int row) { return options->GetListCtrl(PlotOptions::IDC_PROPERTY_LIST).GetItemText(row, 0); }
    PlotOptions* options = nullptr;
    int repaints = 0;
};

TEST(PlotOptionsDialog, ListsTheOptionsAndEditsTheTimeConstantInPlace)
{
    OptionsRig r;
    ASSERT_NE(r.options, nullptr);
    EXPECT_TRUE(r.options->IsWindowVisible());
    ListCtrl list = r.options->GetListCtrl(PlotOptions::IDC_PROPERTY_LIST);
    ASSERT_EQ(list.GetItemCount(), kRows);
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{1, 0}));
    const char* names[kRows] = {"XZoom", "", "Commands", "Rescale", "Expand Y", "", "Options", "Auto Scale",
                                "DB Scale", "Cursor", "Mean: AVG", "Std Dev: SDEV", "X Min Max",
                                "Horizontal Markers", "Sqrt(Mean Power): RMS", "Sample Size: N", "PSD", "Max Val",
                                "FFT Shift", "Time Constant Pings"};
    for (int i = 0; i < kRows; ++i) EXPECT_EQ(list.GetItemText(i, 1), names[i]) << i;
    EXPECT_EQ(r.Row(kXZoomRow), " 0.0  100.0");
    EXPECT_EQ(r.Row(kRescaleRow), "CLICK");
    EXPECT_EQ(r.Row(7), "Yes");  // Auto Scale, on by default
    EXPECT_EQ(r.Row(kDbRow), "No");
    EXPECT_EQ(r.Row(kTimeConstantRow), "  0.000");

    DialogDriver drive(*r.options);
    struct Step {
        const char* typed;
        std::int32_t stored;
        const char* shown;
        int repaints;
    };
    // The time constant is stored in thousandths, 2.5 becoming 2500, and held between 0 and
    // 100000: 200 ends as 100.000 and -1 as 0. The last number is the running total of repaints,
    // so it stays at 2 where the letters are refused.
    const Step steps[] = {
        {"2.5", 2500, "  2.500", 1},
        {"2.50", 2500, "  2.500", 2},  // typed differently: still a change
        {"letters", 2500, "  2.500", 2},
        {"200", 100000, "100.000", 3},
        {"-1", 0, "  0.000", 4},
    };
    for (const Step& s : steps) {
        const int changes = r.settings.changeCount;
        // The edit itself succeeds even for the letters; their refusal shows only in the unchanged
        // value, repaint total and change count.
        ASSERT_TRUE(drive.EditListViewLabel(PlotOptions::IDC_PROPERTY_LIST, kTimeConstantRow, std::string(s.typed)))
            << s.typed;
        EXPECT_EQ(r.settings.timeConstant, s.stored) << s.typed;
        EXPECT_EQ(r.Row(kTimeConstantRow), s.shown) << s.typed;
        EXPECT_EQ(r.repaints, s.repaints) << s.typed;
        EXPECT_EQ(r.settings.changeCount, changes + (std::string(s.typed) == "letters" ? 0 : 1)) << s.typed;
    }
    // Flags, commands and headings are not edited in place.
    EXPECT_FALSE(drive.EditListViewLabel(PlotOptions::IDC_PROPERTY_LIST, kDbRow, std::string("Yes")));
    EXPECT_FALSE(drive.EditListViewLabel(PlotOptions::IDC_PROPERTY_LIST, kOptionsRow, std::string("x")));
}

TEST(PlotOptionsDialog, ClicksToggleOptionsAndRunTheCommands)
{
    OptionsRig r;
    DialogDriver drive(*r.options);
    // A copy, against which the bytes of the whole settings are compared: clicks on the zoom row,
    // a blank row and the headings must change nothing at all.
    const PlotSettings before = r.settings;
    for (int row : {int(kXZoomRow), 1, int(kCommandsRow), int(kOptionsRow)}) drive.ClickListViewRow(PlotOptions::IDC_PROPERTY_LIST, row);
    EXPECT_EQ(r.settings.ToBytes(), before.ToBytes());
    EXPECT_EQ(r.repaints, 0);

    std::vector<float> wide = {1.0f, 1e-3f, 1e-6f, 0.5f, 1.0f, 1e-3f, 1e-6f, 0.5f, 1.0f, 1e-3f, 1e-6f, 0.5f};
    r.plot.SetTraceData(wide.data(), static_cast<int>(wide.size()), 0);
    // Must be taken before the click, as the same samples drawn in dB are compared with it below.
    const Bitmap linear = r.Shown();
    drive.ClickListViewRow(PlotOptions::IDC_PROPERTY_LIST, kDbRow);
    EXPECT_EQ(r.settings.flags & PlotSettings::DbScale, PlotSettings::DbScale);
    EXPECT_EQ(r.settings.changeCount, before.changeCount + 2);  // the auto scale of the data, then the click
    EXPECT_EQ(r.repaints, 1);
    EXPECT_EQ(r.Row(kDbRow), "Yes");
    const Bitmap db = r.Shown();
    EXPECT_NE(CountColour(linear, r.plot.Plot(), kRed), CountColour(db, r.plot.Plot(), kRed));

    r.settings.yZoomMin = 0.25f;
    r.settings.yZoomMax = 0.75f;
    drive.ClickListViewRow(PlotOptions::IDC_PROPERTY_LIST, kExpandYRow);
    EXPECT_EQ(r.settings.yZoomMin, 0.0f);
    EXPECT_EQ(r.settings.yZoomMax, 1.0f);
    // Unlike Rescale below, this command is carried out by the click itself, so its flag is clear
    // and its row reads CLICK again without a paint.
    EXPECT_EQ(r.settings.flags & PlotSettings::ExpandY, 0u);
    EXPECT_EQ(r.Row(kExpandYRow), "CLICK");

    // "Rescale" waits for the graph's next paint, which auto-scales and clears it.
    r.settings.flags &= ~static_cast<std::uint32_t>(PlotSettings::AutoScaleFlag);
    r.plot.SetYRange(-1000, 1000);
    drive.ClickListViewRow(PlotOptions::IDC_PROPERTY_LIST, kRescaleRow);
    EXPECT_EQ(r.Row(kRescaleRow), "Wait...");
    r.Shown();
    EXPECT_EQ(r.settings.flags & PlotSettings::Rescale, 0u);
    EXPECT_NEAR(r.settings.yMax, 0.0f, 1e-4f);  // the loudest sample, 1.0, in dB

    // A zoom on the graph rewrites the zoom row.
    const PlotArea p = r.plot.Plot();
    r.plot.OnLButtonDown(MK_LBUTTON, Point{p.left, p.top + 5});
    r.plot.OnLButtonUp(0, Point{p.left + p.Width() / 2, p.bottom - 5});
    char zoom[60];
    // Built from the stored fractions and not written out as 50.0, because whole pixels may put
    // the end slightly off one half.
    std::snprintf(zoom, sizeof zoom, "%4.1f  %4.1f", r.settings.xZoomMin * 100.0, r.settings.xZoomMax * 100.0);
    EXPECT_NEAR(r.settings.xZoomMax, 0.5f, 0.01f);
    EXPECT_EQ(r.Row(kXZoomRow), zoom);
}

TEST(PlotOptionsDialog, TheCloseBoxHidesItAndTheNextRightClickShowsIt)
{
    OptionsRig r;
    PlotOptions* first = r.options;
    DialogDriver(*first).Close();
    Host::Settle();
    EXPECT_FALSE(first->IsWindowVisible());
    r.plot.OnRButtonDown(MK_RBUTTON, Point{30, 30});
    Host::Settle();
    // The close box only hides the dialog: the next right click shows the same object, so the
    // pointer kept from before is still good.
    EXPECT_EQ(r.plot.Options(), first);
    EXPECT_TRUE(first->IsWindowVisible());
}

TEST(PlotGallery, AGraphWithMarkersAndItsOptions)
{
    // The pictures go below the working directory. Only the saving is checked; what they show is
    // not compared with anything.
    const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
    std::filesystem::create_directories(folder);
    OptionsRig r;
    r.settings.flags |= PlotSettings::HorizontalMarkers | PlotSettings::Mean | PlotSettings::Rms |
                        PlotSettings::StdDev | PlotSettings::SampleSize | PlotSettings::MaxVal;
    r.plot.SetTraceCount(2);
    r.plot.SetTraceColor(RGB(0, 0, 255), 1);
    std::vector<float> a(400), b(400);
    for (int i = 0; i < 400; ++i) {
        // The first trace runs from about 2 to 27 and the second from 2 to 14, so both markers, at
        // 18 and 4, fall within the data.
        a[i] = static_cast<float>(10 * std::sin(i * 0.05) + 12 + (i % 17) * 0.3);
        b[i] = static_cast<float>(6 * std::cos(i * 0.02) + 8);
    }
    r.plot.SetTraceData(a.data(), 400, 0);
    r.plot.SetTraceData(b.data(), 400, 1);
    r.plot.SetXRange(0, 40);
    r.settings.marker1 = 18.0f;
    r.settings.marker2 = 4.0f;
    r.plot.OnMouseMove(0, Point{120, 60});
    r.plot.Redraw();
    r.Shown();
    EXPECT_TRUE(DialogDriver(r.dialog).SaveScreenshot((folder / "plot-window.png").string()));
    EXPECT_TRUE(DialogDriver(*r.options).SaveScreenshot((folder / "plot-options.png").string()));
}

} // namespace
} // namespace vantu
