/*
 * Keeps up to 1000 pings in a ring and redraws them all as a stacked view. DrawQueued moves every
 * waiting frame into the ring through Keep, then draws once from the newest. DrawFrame walks back
 * from the write index, so the ring must be filled without gaps. Menu commands change the palette
 * number or empty the ring, and the next drawing shows the result.
 */
#include "bathymetry/windows/SeafloorDisplay.h"

#include <algorithm>
#include <cstdio>

#include "bathymetry/windows/BathyDisplayDrawing.h"
#include "platform/ui/FrameResources.h"

namespace nerivade {

namespace pd = platform::draw;
namespace ui = platform::ui;

namespace {

constexpr int kMenu = 408;
constexpr int kRainbow = 32917, kGrey = 32918, kSpectrum = 32921, kClear = 32922;

} // namespace

const ui::DialogTemplate SeafloorDisplay::Template{
    410, "Seafloor", 300, 180, ui::DS_CAPTION | ui::DS_SYSMENU | ui::DS_RESIZABLE, {}};

SeafloorDisplay::SeafloorDisplay(DisplayParameterStore& store) : BathyDisplayWindow(Template, store, Queue::Seafloor)
{
    // The menu resource is shared by id, so it is registered when absent and a second window uses
    // the one already there.
    if (ui::MenuResource(kMenu) == nullptr)
        ui::SetMenuResource(kMenu, {ui::Popup("Seafloor", {ui::Item(kRainbow, "&Rainbow"), ui::Item(kGrey, "&Grey"),
                                                           ui::Item(kSpectrum, "&Spectrum"), ui::Separator(),
                                                           ui::Item(kClear, "&Clear Display")})});
    for (int id : {kRainbow, kGrey, kSpectrum, kClear})
        On(ui::BN_CLICKED, id, [this, id] { OnMenuCommand(id); });
}

int SeafloorDisplay::HistoryCount() const
{
    return static_cast<int>(std::count_if(history_.begin(), history_.end(), [](const auto& f) { return f != nullptr; }));
}

void SeafloorDisplay::OnMenuCommand(int id)
{
    switch (id) {
    case kRainbow: palette_ = 0; break;
    case kGrey: palette_ = 1; break;
    case kSpectrum: palette_ = 2; break;
    // The write index stays where it is. With all slots empty, DrawQueued finds no newest frame
    // and draws nothing until another ping is kept.
    case kClear:
        for (auto& f : history_)
            f.reset();
        break;
    default: return;
    }
}

void SeafloorDisplay::OnRButtonUp(unsigned, pd::Point p)
{
    if (menu_.IsNull())
        menu_ = ui::LoadContextMenu(kMenu);
    // The ticks are set at every opening, since the palette may have changed since the menu was
    // loaded.
    for (int id : {kRainbow, kGrey, kSpectrum})
        menu_.CheckMenuItem(id, (id == kRainbow ? 0 : id == kGrey ? 1 : 2) == palette_ ? ui::MF_CHECKED
                                                                                        : ui::MF_UNCHECKED);
    menu_.TrackPopupMenu(ClientToScreen(p), *this);
}

// Takes ownership of the frame and puts it in the next slot. Once the ring is full this frees the
// ping from 1000 frames ago; after slot 999 the index returns to 0.
void SeafloorDisplay::Keep(std::unique_ptr<BathyPointFrame> frame)
{
    if (frame->marks[0] == 1.0f)  // the layout changed: the history no longer fits
        for (auto& f : history_)
            f.reset();
    history_[static_cast<std::size_t>(writeIndex_)] = std::move(frame);
    writeIndex_ = (writeIndex_ + 1) % kHistory;
}

void SeafloorDisplay::DrawQueued(std::vector<std::unique_ptr<BathyPointFrame>> frames)
{
    for (auto& f : frames)
        Keep(std::move(f));
    // Adding kHistory keeps the index from going negative: a write index of 0 gives slot 999.
    const auto& newest = history_[static_cast<std::size_t>((writeIndex_ + kHistory - 1) % kHistory)];
    if (newest)
        DrawFrame(*newest);
}

// Draws from the newest ping to the oldest, so where two points share a pixel the older one stays
// visible.
void SeafloorDisplay::DrawFrame(const BathyPointFrame& newestFrame)
{
    const int width = ClientWidth();
    const int height = ClientHeight();
    pd::Bitmap& surface = MutableSurface();
    const auto& palette = bathydraw::SeafloorPalette(palette_);
    // The 33 palette colours are converted to the surface's raw format once, not for every point
    // of up to 1000 pings.
    std::array<std::uint32_t, 33> raw{};
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = surface.RawFor(palette[i]);
    for (int k = 0; k < kHistory; ++k) {
        const auto& slot = history_[static_cast<std::size_t>((writeIndex_ + kHistory - 1 - k) % kHistory)];
        // Slots fill one after another, so the first empty one means that no older ping follows.
        if (!slot)
            break;
        const float e = static_cast<float>(slot->yOrigin);
        const float t = e >= 0.0f && e < height ? height - e : static_cast<float>(height);
        // Raises the view by three quarters of the height, less two pixels per ping of age. At
        // height 400 a point at y 350 is drawn at row 50 for the newest ping and at row 70 for the
        // tenth older one.
        const float lift = 0.75f * height - 2.0f * k;
        for (const BathyPoint& p : slot->points) {
            const float x = p.x - k;
            if (!(x >= 0.0f && x <= width - 1 && p.y - 2.0f * k >= 0.0f && p.y - 2.0f * k <= height))
                continue;
            const int px = static_cast<int>(x);
            const int py = static_cast<int>(p.y - lift);
            if (py < 0 || py >= surface.Height() || px >= surface.Width())
                continue;
            // The colour uses the unshifted p.y, so a depth keeps its colour as its ping ages.
            // SetRaw gets coordinates that the test above has kept inside the surface.
            surface.SetRaw(px, py, raw[static_cast<std::size_t>(bathydraw::SeafloorColourIndex(p.y, e, t))]);
        }
    }
    DrawLegend(newestFrame);
}

void SeafloorDisplay::DrawLegend(const BathyPointFrame& newest)
{
    const int width = ClientWidth();
    const int height = ClientHeight();
    if (width < 100 || height <= 47)
        return;
    // Small windows get fewer rows that each skip colours: height 280 gives 20 rows of 13 pixels
    // and 1.65 colours per row. The size check above leaves at least 3 rows, so the divisions are
    // by non-zero numbers.
    const int rows = std::min(33, height / 14);
    const double perRow = rows >= 33 ? 1.0 : 33.0 / rows;
    const int rowHeight = (height - 16) / rows;
    // Pixels of depth per colour step. With height 280, an origin of 16 and a scale of 4, p is 8
    // and row 10 reads 10 * 8 * 1.65 / 4 = 33.0 metres.
    const double p = (height - newest.yOrigin) / 33.0;
    const double w = newest.yScale;
    const auto& palette = bathydraw::SeafloorPalette(palette_);
    pd::DrawingContext dc(MutableSurface());
    dc.SelectFont(bathydraw::LegendFont());
    dc.SetBkMode(pd::TRANSPARENT);
    dc.SetTextColor(bathydraw::kLabelGrey);
    for (int row = 0; row < rows; ++row) {
        const int y = 8 + row * rowHeight;
        const bool last = row == rows - 1;
        // The last row is forced to colour 0, because truncation can stop short: row 19 of 20
        // would give 32 - 31 = 1.
        const int index = last ? 0 : std::clamp(32 - static_cast<int>(row * perRow), 0, 32);
        dc.FillSolidRect({8, y, 20, y + rowHeight - 1}, palette[static_cast<std::size_t>(index)]);
        // Without a positive scale no depth can be computed, so the row keeps its colour box and
        // gets no text.
        if (!(w > 0.0))
            continue;
        char text[48];
        if (row == 0)
            std::snprintf(text, sizeof text, "<= %6.1f Meters", 0.0);
        else if (last)
            std::snprintf(text, sizeof text, ">= %6.1f Meters", 32.0 * p / w);
        else
            std::snprintf(text, sizeof text, "   %6.1f", row * p * perRow / w);
        dc.TextOut(22, y, text);
    }
}

bool SeafloorDisplay::DrawIdle() { return NoDataWhileBinningOff(); }

} // namespace nerivade
