/*
 * Ties the classification to the waterfall views of one display pair. AttachToViews finds the pair
 * and registers this object with its views, which then call the drawing, click and readout
 * methods. Those methods work on private copies of the settings, which RefreshSettings renews when
 * a change count moved, and on the layer marks held in the display cache. Band values come from
 * the extension's own cache, matched to a display line by ping number. That cache is read and
 * changed under the extension's lock, while message boxes and repaints wait until the lock is
 * released.
 */
#include "vantu/extensions/windows/SedClassExtension.h"

#include "core/SonarDataHeader.h"
#include "core/acquisition/OverallConfig.h"
#include "display/waterfall/DisplaysManager.h"
#include "display/waterfall/windows/CWaterfallView.h"
#include "display/waterfall/windows/PlotView.h"
#include "display/waterfall/SonarDataCache.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/View.h"
#include "vantu/DisplayParameterStore.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/SedClassLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace vantu {

namespace {

// Display channels from 8 up belong to the classification. The methods below compare against these
// two numbers, so their order matters.
constexpr int FullBandChannel = 9;
constexpr int BlendedChannel = 8;
constexpr platform::draw::COLORREF Black = 0x000000, White = 0xFFFFFF;

std::string Format(const char* format, double v)
{
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

} // namespace

SedClassExtension::SedClassExtension(SedClassIF& extension) : extension_(extension) {}

// Must run before the hooks can do anything: until a cache is attached they return early. Each
// early return leaves the views without a hook.
void SedClassExtension::AttachToViews(DisplaysManager& manager, OverallConfig& config)
{
    int count = 0;
    // Counts the leading windows that have splits and stops at the first empty one. With splits 2,
    // 3, 0 the count is 2 and w is 1, the last window in use. With a single window w is also 1,
    // which is the first free slot, so the check below sets up a new window there. No window at
    // all gives 0 and the message.
    while (count < std::min<int>(OverallConfig::Windows, 10) && config.NumSplits[static_cast<std::size_t>(count)] != 0)
        ++count;
    const int w = count > 1 ? count - 1 : count;
    if (w == 0) {
        platform::process::MessageBox(
            "There is a problem with the Vantu Ini File.  To Few or Too Many Major Windows", Title);
        return;
    }
    const auto wi = static_cast<std::size_t>(w);
    if (w >= OverallConfig::Windows) // every slot in use: no window to add
        return;
    // The changed layout is not applied to the open views, so the method asks for a restart and
    // leaves without attaching.
    if (config.NumSplits[wi] < 3 || config.HasPlot[wi] == 0) {
        config.NumSplits[wi] = 3;
        config.HasPlot[wi] = 1;
        platform::process::MessageBox("You Must Restart Before Running Sediment Classification Extensions", Title);
        return;
    }
    auto* doc = dynamic_cast<platform::ui::Document*>(manager.GetDocument(0));
    if (!doc)
        return;
    // The highest display number among the plot views wins, which picks the last pair when several
    // windows have a plot row.
    int j = -1;
    for (platform::ui::View* v : doc->GetViews())
        if (auto* plot = dynamic_cast<PlotView*>(v))
            j = std::max(j, plot->Display());
    if (j < 0)
        return;
    Attach(manager.GetDocument(0)->GetDisplayCache(j), j);
    if (!cache_)
        return;
    // The casts are tried in turn, and a view of another display simply falls through. Waterfalls
    // are taken for both displays of the pair, plots for the first only.
    for (platform::ui::View* v : doc->GetViews()) {
        if (auto* plot = dynamic_cast<PlotView*>(v); plot && plot->Display() == j)
            plot->SetWaterfallExtension(this);
        else if (auto* xy = dynamic_cast<XYPlotView*>(v); xy && xy->Display() == j)
            xy->SetWaterfallExtension(this);
        else if (auto* fall = dynamic_cast<CWaterfallView*>(v); fall && (fall->Display() == j || fall->Display() == j + 1))
            fall->SetWaterfallExtension(this);
    }
    const int cacheSize = extension_.GetProcessingSettings().TraceCacheSize;
    // Cache size and channel are written only where they differ, so a layout that already fits
    // causes no new cache configuration and no change mark.
    for (auto [display, channel] : {std::pair{j, FullBandChannel}, std::pair{j + 1, BlendedChannel}}) {
        DisplaysManager::CacheConfig c = manager.GetCacheConfig(display);
        if (c.size != cacheSize) {
            c.size = cacheSize;
            manager.SetCacheConfig(display, c);
        }
        // The parameters stay locked until the matching unlock below; no return may be put between
        // the two.
        DisplayProcessingParameters& p = extension_.Displays().LockChannelParameters(display);
        if (p.Channel != channel) {
            p.Channel = channel;
            p.MarkChanged();
        }
        extension_.Displays().UnlockChannelParameters(display);
    }
}

// Without a cache the display is -1. DrawPingOverlay must then leave before it compares displays,
// since display_ + 1 would match display 0.
void SedClassExtension::Attach(SonarDataCache* cache, int display)
{
    cache_ = cache;
    display_ = cache ? display : -1;
}

void SedClassExtension::RefreshSettings()
{
    // The count is stored before the settings are copied. If they change in between, the stored
    // count is already out of date and the next call copies again. Both counts start at -1.
    if (extension_.GetDisplayChangeCount() != displayCount_) {
        displayCount_ = extension_.GetDisplayChangeCount();
        settings_ = extension_.GetDisplaySettings();
        if (clicked_)
            clicked_->Invalidate(false);
        if (plot_)
            plot_->Invalidate(true);
    }
    // A change of the processing settings alone is taken over without a repaint.
    if (extension_.GetProcessingChangeCount() != processingCount_) {
        processingCount_ = extension_.GetProcessingChangeCount();
        processing_ = extension_.GetProcessingSettings();
    }
}

int SedClassExtension::Channel(int display) const
{
    return extension_.Displays().GetChannelParameters(display).Channel;
}

double SedClassExtension::Zoom(int display) const
{
    return extension_.Displays().GetChannelParameters(display).Zoom;
}

// Falls back to 1000 when there is no line, its header cannot be read or the interval is 0, which
// would otherwise divide by zero. An interval of 50000 ns gives 20000 samples per second.
double SedClassExtension::DisplaySampleRate() const
{
    const SonarDataCacheElement* newest = cache_ ? cache_->GetRecent(0) : nullptr;
    if (!newest)
        return 1000;
    nerivade::SonarDataHeader h;
    if (!h.Read(newest->header) || h.SampleIntervalInNS == 0)
        return 1000;
    return 1.0 / (h.SampleIntervalInNS * 1e-9);
}

// Uses the copied settings, so callers refresh them first. A window from 0 to 15 at 20000 samples
// per second gives 15 * 20000 / 750 = 400 samples. An empty or reversed window gives 0 or less,
// which the callers test for.
int SedClassExtension::SegmentLength() const
{
    return static_cast<int>((processing_.ProcessedDataWindow1 - processing_.ProcessedDataWindow0) *
                            DisplaySampleRate() / 750);
}

void SedClassExtension::InvalidateViews()
{
    if (clicked_)
        clicked_->Invalidate(false);
    if (plot_)
        plot_->Invalidate(true);
}

int SedClassExtension::OnMouseClick(int age, int sample, platform::ui::View* view, int display)
{
    RefreshSettings();
    // Returning 0 leaves the click unhandled: the display shows an ordinary channel, or no mark
    // was set.
    if (Channel(display) < BlendedChannel)
        return 0;
    // Remembered even if no mark is set, because later setting changes and classification runs
    // repaint this view.
    clicked_ = view;
    if (!cache_ || !sedclass::ClickMark(*cache_, age, sample, settings_.MouseClickLayerMode))
        return 0;
    if (view)
        view->Invalidate(false);
    return 1;
}

// Returns -1 when the line or its ping number is missing, otherwise the number of values, where 0
// means no layer values. The old values are cleared first, so a failed fetch cannot show those of
// another line.
int SedClassExtension::FetchValues(int age)
{
    valueCount_ = 0;
    valueBlocks_ = 0;
    values_.fill(0);
    const SonarDataCacheElement* line = cache_ && age >= 0 ? cache_->GetRecent(age) : nullptr;
    if (!line)
        return -1;
    const std::uint32_t ping = sedclass::LinePingNumber(*cache_, age);
    if (ping == 0)
        return -1;
    // Held over the block search and the value fetch, so both see the same state of the cache.
    std::lock_guard lock(extension_.Lock());
    // The bands of the entry itself: the cache may hold another shape than
    // the settings name.
    for (int a = age - 4; a <= age + 3; ++a) {
        // The two caches need not be aligned, so entries from four before to three after the given
        // age are compared by ping number. The block count is limited to 21 because two layers
        // share the 42 values. Without a match it stays 0, which callers treat as no data.
        SedClassTrace t(nullptr);
        if (extension_.Cache().Get(a, t) && t.PingNumber() == ping) {
            valueBlocks_ = std::clamp(t.BlockCount(), 0, MaxValues / 2);
            break;
        }
    }
    valueCount_ = extension_.GetLayerBandValues(values_, ping, age);
    return valueCount_;
}

std::optional<std::string> SedClassExtension::GetReadoutText(int age, int, platform::ui::View*, int display)
{
    RefreshSettings();
    // No text at all for displays outside the classification; from here on the readout answers, if
    // only to say that nothing was found.
    if (!cache_ || Channel(display) < BlendedChannel)
        return std::nullopt;
    if (FetchValues(age) < 0 || valueBlocks_ == 0)
        return std::string("SC : No Data | ");
    if (valueCount_ == 0)
        return std::string("SC : No Layers | ");
    std::string text = "SC";
    for (int layer = 0; layer < 2; ++layer) {
        text += " Layer" + std::to_string(layer) + "( ";
        for (int b = 0; b < valueBlocks_; ++b) {
            // Layer 0 fills the first valueBlocks_ places and layer 1 the next. A value of 0.1
            // prints as 20.0; 0 has no logarithm and prints as dashes.
            const float v = values_[static_cast<std::size_t>(b + layer * valueBlocks_)];
            text += v != 0 ? Format("%3.1f ", -20 * std::log10(v)) : std::string("--- ");
        }
        text += ")";
    }
    return text + " | ";
}

int SedClassExtension::DrawPingOverlay(platform::draw::DrawingContext& dc, int age, int firstSample, int x, int top,
                                       int bottom, int display)
{
    RefreshSettings();
    if (!cache_)
        return 0;
    // Read before the correction below and used for the rest of this call, so a corrected channel
    // takes effect with the next one.
    const int channel = Channel(display);
    // The pair shows its channels whatever the operator chose.
    const int want = display == display_ ? FullBandChannel : display == display_ + 1 ? BlendedChannel : -1;
    if (want >= 0 && channel < want) {
        DisplayProcessingParameters& p = extension_.Displays().LockChannelParameters(display);
        p.Channel = want;
        p.MarkChanged();
        extension_.Displays().UnlockChannelParameters(display);
    }
    const double z = Zoom(display);
    if (channel > BlendedChannel) {
        const SonarDataCacheElement* line = age >= 0 ? cache_->GetRecent(age) : nullptr;
        if (!line)
            return 0;
        for (int k = 0; k < 2; ++k) {
            const int s = line->layerMarks[static_cast<std::size_t>(k)];
            // Bit 0 of LayerShow switches both layers, bit 1 is layer 0 and bit 2 layer 1: the
            // value 5 shows only layer 1. A mark of 0 or less means none is set.
            if (s <= 0 || (settings_.LayerShow & 1) == 0 || (settings_.LayerShow & (2 << k)) == 0)
                continue;
            // Mark 500 with first sample 400 and zoom 0.5 lands 50 rows below the top. Marks
            // scrolled out of the plot are skipped.
            const int y = static_cast<int>((s - firstSample) * z);
            if (y > 0 && y < bottom - top)
                dc.FillSolidRect(platform::draw::Rect{x, top + y, x + 3, top + y + 3},
                                 static_cast<platform::draw::COLORREF>(k == 0 ? settings_.LayerColor0
                                                                               : settings_.LayerColor1));
        }
        return 1;
    }
    if (channel == BlendedChannel) {
        const int l = SegmentLength();
        if (l <= 0)
            return 1;
        // The first separator lies at the end of the first segment. With 400 samples per segment,
        // zoom 0.5 and first sample 100 it is drawn at row 200 - 50 = 150, the next at 350.
        int o = l;
        const std::size_t segments = BlendedBlocks(processing_, settings_).size();
        for (std::size_t segment = 0; segment < segments; ++segment) {
            // Rows counted from the plot top, as the marks are.
            const int y = static_cast<int>(o * z - firstSample * z);
            if (y > 0 && y + 1 < bottom - top) {
                // A black pixel over a white one keeps the separator visible on dark and on light
                // data.
                dc.SetPixel(x, top + y, Black);
                dc.SetPixel(x, top + y + 1, White);
            }
            o += l;
        }
        return 1;
    }
    return 0;
}

// The caller has to start each line with index 0, since only that fetches the values which the
// higher indexes read. A return of 0 means there is no value at this index; 1 with y at -1 means
// the value exists but is not to be drawn.
int SedClassExtension::GetOverlayValue(int index, int age, int half, float scale, int& colour, int& y,
                                       platform::ui::View* plot)
{
    plot_ = plot;
    if (index == 0)
        FetchValues(age);
    if (!cache_ || age < 0 || valueCount_ == 0 || valueBlocks_ == 0)
        return 0;
    if (index < 0 || index >= 2 * valueBlocks_)
        return 0;
    // With 5 blocks per layer, index 7 is band 2 of layer 1.
    const int layer = index / valueBlocks_;
    const int band = index % valueBlocks_;
    const float v = values_[static_cast<std::size_t>(index)];
    RefreshSettings();
    y = -1;
    const std::int32_t show = settings_.PlotShow[static_cast<std::size_t>(layer)];
    // Bit 0 of PlotShow switches the layer and the bits above it the bands. The column test has to
    // come before the colour table is read, as the cache may hold more bands than the table has
    // columns.
    if (v != 0 && (show & 1) && (show & (2 << band)) && band < SedClassDisplaySettings::BandColumns) {
        colour = settings_.LayerBandColor[static_cast<std::size_t>(layer)][static_cast<std::size_t>(band)];
        if (colour != SedClassDisplaySettings::NoColor) {
            // The full height stands for 40 dB. With half = 50, a scaled value of 0.1 is 20 dB and
            // gives row 50; 0.01 would give 100 and is limited to 99.
            y = static_cast<int>(-20 * std::log10(v * scale) / 40 * 2 * half);
            y = std::clamp(y, 1, std::max(2 * half - 1, 1));
        } else {
            y = -1;
        }
    }
    return 1;
}

int SedClassExtension::DrawScalePanel(platform::draw::DrawingContext& dc, const platform::draw::Rect& panel,
                                      platform::ui::View*, int display)
{
    if (!cache_ || Channel(display) != BlendedChannel)
        return 0;
    RefreshSettings();
    dc.FillSolidRect(panel, White);
    dc.SelectPen(platform::draw::Pen(platform::draw::PS_SOLID, 1, Black));
    dc.MoveTo(panel.left, panel.top);
    dc.LineTo(panel.left, panel.bottom);
    const double z = Zoom(display);
    const int l = SegmentLength();
    int a = 0;
    for (const int c : l > 0 ? BlendedBlocks(processing_, settings_) : std::vector<int>{}) {
        const int f = sedclass::BlockFrequency(c, processing_.Bands, processing_.Freq0, processing_.Freqn);
        const std::string label = c == 0 ? std::string("Full BW") : Format("%4.2f kHz", f / 1000.0);
        dc.TextOut(panel.left + 1, panel.top + static_cast<int>((a + l / 2) * z), label);
        a += l;
        const int y = panel.top + static_cast<int>(a * z);
        dc.MoveTo(panel.left, y);
        dc.LineTo(panel.right, y);
    }
    return 1;
}

void SedClassExtension::DrawGraph(platform::draw::DrawingContext& dc, platform::ui::View*)
{
    RefreshSettings();
    int y = 3;
    // Limited to the columns of the colour table, which is indexed by band below.
    const int bands = std::clamp(processing_.Bands, 0, SedClassDisplaySettings::BandColumns - 1);
    for (int b = 0; b <= bands; ++b) {
        const bool shown[2] = {(settings_.PlotShow[0] & (2 << b)) != 0, (settings_.PlotShow[1] & (2 << b)) != 0};
        // A band hidden in both layers takes no row, so the legend closes up: y advances only for
        // rows drawn.
        if (!shown[0] && !shown[1])
            continue;
        for (int layer = 0; layer < 2; ++layer) {
            if (!shown[layer])
                continue;
            const auto colour =
                settings_.LayerBandColor[static_cast<std::size_t>(layer)][static_cast<std::size_t>(b)];
            dc.FillSolidRect(platform::draw::Rect{8 * layer, y + 4, 8 * layer + 6, y + 11},
                             static_cast<platform::draw::COLORREF>(colour));
        }
        const int f = sedclass::BlockFrequency(b, processing_.Bands, processing_.Freq0, processing_.Freqn);
        dc.TextOut(14, y, b == 0 ? std::string("Full") : Format("%3.1f kHz", f / 1000.0));
        y += 15;
    }
}

// Follows the marks under the lock and releases it before the statistics are computed. Those are
// renewed for every graph even if no mark was followed; only the repaint depends on that.
void SedClassExtension::Classify()
{
    if (!cache_)
        return;
    RefreshSettings();
    int followed = 0;
    {
        std::lock_guard lock(extension_.Lock());
        followed = sedclass::Classify(*cache_, extension_.Cache(), settings_.SearchRange);
    }
    for (int r = 0; r < SedClassIF::Graphs; ++r)
        extension_.ComputeLayerStatistics(r);
    if (followed > 0)
        InvalidateViews();
}

void SedClassExtension::ResetLayers()
{
    int cleared = 0;
    {
        std::lock_guard lock(extension_.Lock());
        // The display cache is passed as a pointer and may be null here, unlike in Classify, so no
        // check comes first.
        cleared = sedclass::ResetLayers(cache_, extension_.Cache());
    }
    if (cleared > 0)
        InvalidateViews();
}

void SedClassExtension::ExportTraces()
{
    RefreshSettings();
    sedclass::ExportResult result;
    {
        // The lock is held for the whole export so that the traces cannot change meanwhile. The
        // messages come after it, so an open box keeps no other user of the lock waiting.
        std::lock_guard lock(extension_.Lock());
        result = sedclass::ExportTraces(extension_.Cache(), processing_, settings_, settings_.MatlabFile);
    }
    if (result == sedclass::ExportResult::NoData)
        platform::process::MessageBox("No Data To Write To Matlab File", "Error");
    else if (result == sedclass::ExportResult::CannotOpen)
        platform::process::MessageBox("Cannot open matlab file", "Error");
}

} // namespace vantu
