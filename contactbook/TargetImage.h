#pragma once
// The pictures of the main dialog without widgets: where the main image, the
// bottom-confirmation strip and the recent-target thumbnails lie, their
// colour tables, the rendering of a target's stored lines into them, the RGB
// image buffer that the writers save, and the list of recent targets.
//
// Every picture is a buffer of pixel codes: 0 … 255 an entry of its image
// table (a sample's display value), 256 + k entry k of the overlay table
// (256 is the no-data colour), Background where nothing was drawn. A surface
// turns the codes into colours for the screen. The main picture is also kept
// as red, green and blue bytes, rows of w pixels from the top, with the value
// 223 where nothing was drawn.
//
// Rendering fills the image-geometry record (areas, the stored line of each
// row or column, range at the nadir edge, scale) that the measurements read.

#include "contactbook/TargetGeometry.h"
#include "contactbook/TargetView.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace contactbook {

struct ContactbookSettings;
class TargetReception;

inline constexpr int MaxThumbnails = 6;
// The most the recent targets keep of their lines' samples together.
inline constexpr std::size_t MaxRecentSampleBytes = 64u << 20;

struct ImageLayout {
    PixelRect main;
    PixelRect strip;
    std::array<PixelRect, MaxThumbnails> slots{};
    int verticalSlots = 0;
    int horizontalSlots = 0;
    int VisibleThumbnails() const { return std::min(verticalSlots, horizontalSlots); }
};

// The areas of a client rectangle W x H; controlRow is the height of the row
// of controls below the strip.
ImageLayout LayoutImageAreas(int width, int height, int controlRow = 30);

using Rgb = std::array<std::uint8_t, 3>;
using ColourTable256 = std::array<Rgb, 256>;

// Overlay entries: 0 no data, 1 pink, 2 light grey, 3 red.
const std::array<Rgb, 4>& OverlayColours();
// A grey ramp, entry i = (i, i, i).
ColourTable256 GreyTable();
// A target's palette planes (red, green, blue) as a table.
ColourTable256 PaletteTable(const std::array<std::uint8_t, 768>& planes);

// One picture of pixel codes.
struct CodeImage {
    static constexpr std::uint16_t Background = 0xFFFF;
    static constexpr std::uint16_t NoData = 256;
    static constexpr std::uint16_t Red = 259;
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> codes;
    ColourTable256 table = GreyTable();

    void Resize(int w, int h);
    void Clear() { std::fill(codes.begin(), codes.end(), Background); }
    std::uint16_t At(int x, int y) const { return codes[static_cast<std::size_t>(y) * width + x]; }
    void Set(int x, int y, std::uint16_t code)
    {
        if (x >= 0 && y >= 0 && x < width && y < height)
            codes[static_cast<std::size_t>(y) * width + x] = code;
    }
    // The colour of a code; Background gives the given background.
    Rgb Colour(std::uint16_t code, Rgb background) const;
};

// Along-track rows of a line from the line before it in a pass (true in
// *gap when the pings lie more than 4 s apart).
double AlongTrackRows(const SonarLine& previous, const SonarLine& line, double scale, bool* gap = nullptr);

// The display value of a sample: the first byte of its two-byte slot.
int SampleValue(const SonarLine& line, int index);
// Samples a line holds: its header's count, cut to the bytes stored.
int StoredSamples(const SonarLine& line);

// What the picture needs from the dialog: repainting and the controls
// refreshed after a redraw, bringing the window forward, a report.
class DisplayHost {
public:
    virtual ~DisplayHost() = default;
    virtual void Repaint() {}
    virtual void BringToForeground() {}
    virtual void Report(const std::string& /*text*/, const std::string& /*caption*/) {}
};

class TargetDisplay : public TargetView {
public:
    static constexpr Rgb BackgroundColour{240, 240, 240};

    TargetDisplay(ContactbookSettings& settings, DisplayHost* host = nullptr);
    ~TargetDisplay() override;

    // The controller whose current target and scale are drawn.
    void SetReception(TargetReception* reception) { reception_ = reception; }
    void SetHost(DisplayHost* host) { host_ = host; }

    // Places areas and slots for a client size; nothing when unchanged and
    // not forced. Rebuilds the pictures and redraws.
    void Layout(int width, int height, bool force = false, int controlRow = 30);
    const ImageLayout& Areas() const { return layout_; }
    void InitPalettes();

    // TargetView
    void SetPalette(const std::array<std::uint8_t, 768>& planes) override;
    void RedrawTarget(target& current) override;
    void ShowTarget(target& current) override;
    void RenderTargetImage() override;
    void ClearImageAreas() override;
    void ResetMarkers() override;
    void AddRecentTarget(std::unique_ptr<target> old) override;
    void BringToForeground() override;
    void Report(const std::string& text, const std::string& caption) override;

    void RenderThumbnails();
    // A left click released at a point: the recent target of the slot under
    // it becomes current and the current one goes into the recent list.
    // False when no filled slot holds the point.
    bool SwapThumbnail(PixelPoint p);

    const CodeImage& Main() const { return main_; }
    const CodeImage& Strip() const { return strip_; }
    const CodeImage& Thumbnail(int i) const { return thumbnails_[static_cast<std::size_t>(i)]; }
    // The main picture as red, green, blue bytes, w x h pixels from the top;
    // empty while no target is drawn.
    const std::vector<std::uint8_t>& ImageBuffer() const { return buffer_; }
    bool HasImage() const { return imageDrawn_; }
    int TargetPosition() const { return targetPosition_; }
    // The picture drawn is a sub-bottom one: the target position is a row.
    bool SubBottomDrawn() const { return subBottomDrawn_; }
    int StripStartSample() const { return stripStart_; }
    double Scale() const;
    const ImageGeometry& Geometry() const { return geometry_; }
    // The first stored line of each row (side-scan) or column (sub-bottom).
    const std::vector<int>& FirstLines() const { return firstLines_; }
    const std::vector<std::unique_ptr<target>>& Recent() const { return recent_; }
    target* Current() const;
    GeometryOptions Options() const;

    // Called whenever the live measurement's markers must go.
    std::function<void()> onResetMarkers;

private:
    void RenderImage(target& t);
    // The controller's scale, or the target's own without a controller.
    double ScaleFor(const target& t) const;
    void RenderSideScan(target& t);
    void RenderSubBottom(target& t);
    void RenderStrip(target& t);
    void RenderThumbnail(const target& t, CodeImage& image);
    void PutBufferPixel(int x, int y, std::uint16_t code);

    ContactbookSettings& settings_;
    DisplayHost* host_ = nullptr;
    TargetReception* reception_ = nullptr;
    ImageLayout layout_;
    int clientWidth_ = -1, clientHeight_ = -1;
    CodeImage main_, strip_;
    std::array<CodeImage, MaxThumbnails> thumbnails_;
    std::vector<std::uint8_t> buffer_;
    bool imageDrawn_ = false;
    ImageGeometry geometry_;
    std::vector<int> firstLines_;
    int targetPosition_ = 0;
    bool subBottomDrawn_ = false;
    int stripStart_ = 0;
    std::vector<std::unique_ptr<target>> recent_;
};

} // namespace contactbook
