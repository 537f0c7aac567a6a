#pragma once
// The sediment classification's hook in the waterfalls of one display pair:
// the full band (channel 9) shows the layer marks as small coloured blocks
// and takes the operator's clicks; the blended bands (channel 8) show the
// band separators and label them in the scale panel; the plot row shows the
// band values of the marks and the readout their levels. The page's buttons
// follow, clear and export the marks through it.

#include "display/waterfall/WaterfallExtension.h"
#include "vantu/extensions/SedClassSettings.h"

#include <array>
#include <string>

namespace platform::ui {
class View;
}

namespace vantu {

class DisplaysManager;
class SedClassIF;
class SonarDataCache;
class OverallConfig;

class SedClassExtension : public WaterfallExtension {
public:
    static constexpr const char* Title = "Sediment Classification";
    static constexpr int MaxValues = 42;

    explicit SedClassExtension(SedClassIF& extension);

    // Hooks itself into the views of the last major window of waterfall
    // document 0 (a plot view there names display j): the strip chart, the
    // graph and the waterfalls of displays j and j + 1, whose caches and
    // channels it sets. A layout without such a window is corrected and a
    // restart asked for; nothing is attached then.
    void AttachToViews(DisplaysManager& manager, OverallConfig& config);

    // The display cache of display j (the full band; j + 1 the blended
    // bands) the hooks work on; null detaches.
    void Attach(SonarDataCache* cache, int display);
    SonarDataCache* Cache() const { return cache_; }
    int Display() const { return display_; }

    // Takes the extension's settings when they moved, repainting the views.
    void RefreshSettings();

    int OnMouseClick(int age, int sample, platform::ui::View* view, int display) override;
    std::optional<std::string> GetReadoutText(int age, int reserved, platform::ui::View* view, int display) override;
    int DrawPingOverlay(platform::draw::DrawingContext& dc, int age, int firstSample, int x, int top, int bottom,
                        int display) override;
    int GetOverlayValue(int index, int age, int half, float scale, int& colour, int& y,
                        platform::ui::View* plot) override;
    int DrawScalePanel(platform::draw::DrawingContext& dc, const platform::draw::Rect& panel, platform::ui::View* view,
                       int display) override;
    void DrawGraph(platform::draw::DrawingContext& dc, platform::ui::View* view) override;

    // The page's buttons.
    void Classify();
    void ResetLayers();
    void ExportTraces();

    // Samples per second of the newest line; 1000 without one.
    double DisplaySampleRate() const;

private:
    int Channel(int display) const;
    double Zoom(int display) const;
    // The band segment length of the blended display, in samples.
    int SegmentLength() const;
    int FetchValues(int age);
    void InvalidateViews();

    SedClassIF& extension_;
    SonarDataCache* cache_ = nullptr;
    int display_ = -1;
    platform::ui::View* clicked_ = nullptr;
    platform::ui::View* plot_ = nullptr;
    SedClassProcessingSettings processing_;
    SedClassDisplaySettings settings_;
    int processingCount_ = -1;
    int displayCount_ = -1;
    std::array<float, MaxValues> values_{};
    int valueCount_ = 0;
    int valueBlocks_ = 0; // blocks per layer of the values fetched
};

} // namespace vantu
