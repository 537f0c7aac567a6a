/*
 * Draws sounding points coloured by their filter flags, lays the gate lines over them and keeps a
 * status strip along the bottom edge. UpdateDisplay first matches the menu to the store, then
 * takes a waiting status block, then runs the base class's update. DrawFrame paints a frame and
 * keeps it, without its points, so that the mouse handlers can turn pixels back into angles and
 * distances and write them to the shared binning record. Menu commands edit the shared display
 * parameters under a lock and then refresh the check marks.
 */
#include "bathymetry/windows/BathymetricInterferometryDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "bathymetry/BathyParameterStore.h"
#include "bathymetry/BathyStatusMailbox.h"
#include "bathymetry/windows/BathyDisplayDrawing.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/View.h"

namespace nerivade {

namespace pd = platform::draw;
namespace ui = platform::ui;

namespace {

constexpr int kMenu = 401;
constexpr int kUnfiltered = 32902, kGatedPoints = 32915, kAll = 32905, kEchoFilter = 32897, kQualityFilter = 32898,
              kSnrFilter = 32899, kWaterFilter = 32900, kOutlierFilter = 32901, kNadir = 32904, kBlanking = 32916;
constexpr pd::COLORREF kMagenta = pd::RGB(244, 16, 244);
constexpr pd::COLORREF kYellow = pd::RGB(244, 255, 40);
constexpr pd::COLORREF kLightGrey = pd::RGB(216, 216, 216);

// The five filter items: position in the menu, command, bit.
struct FilterItem {
    // Positions count the separators too, so they must follow the order of the popup built in the
    // constructor.
    int position, id;
    std::uint8_t bit;
};
constexpr FilterItem kFilters[] = {{5, kEchoFilter, 0x04},
                                   {6, kQualityFilter, 0x08},
                                   {7, kSnrFilter, 0x10},
                                   {8, kWaterFilter, 0x02},
                                   {9, kOutlierFilter, 0x01}};

// Reads four bytes, lowest first, whatever the byte order of the machine. The remainder keeps the
// sign and limits the result to nine digits: 1234567890 becomes 234567890.
std::int32_t Word(const std::array<std::uint8_t, 24>& p, std::size_t offset)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(p[offset + i]) << (8 * i);
    return static_cast<std::int32_t>(v) % 1000000000;
}

// The flags address items by position, so callers pass a menu index here and not a command id.
unsigned Check(bool on) { return ui::MF_BYPOSITION | (on ? ui::MF_CHECKED : ui::MF_UNCHECKED); }

} // namespace

const ui::DialogTemplate BathymetricInterferometryDisplay::Template{
    400, "Bathymetric Results", 400, 200, ui::DS_CAPTION | ui::DS_SYSMENU | ui::DS_RESIZABLE, {}};

BathymetricInterferometryDisplay::BathymetricInterferometryDisplay(DisplayParameterStore& store,
                                                                   BathyParameterStore& parameters,
                                                                   BathyStatusMailbox& status)
    : BathyDisplayWindow(Template, store, Queue::Interferometry), parameters_(parameters), status_(status)
{
    // The menu resource is registered under its number once; later windows find it there and only
    // load their own menu from it.
    if (ui::MenuResource(kMenu) == nullptr)
        ui::SetMenuResource(
            kMenu, {ui::Popup("&View", {ui::Item(kUnfiltered, "&Unfiltered Points"), ui::Separator(),
                                        ui::Item(kGatedPoints, "&Gated Points"), ui::Item(kAll, "&All Filters"),
                                        ui::Separator(), ui::Item(kEchoFilter, "&Echo Strength Filter"),
                                        ui::Item(kQualityFilter, "&Quality Filter"), ui::Item(kSnrFilter, "&SNR Filter"),
                                        ui::Item(kWaterFilter, "&Water Column Filter"),
                                        ui::Item(kOutlierFilter, "&Outlier Filter"), ui::Separator(),
                                        ui::Item(kNadir, "&Nadir Indicator"),
                                        ui::Item(kBlanking, "&Blanking Indicator")})});
    menu_ = ui::LoadContextMenu(kMenu);
    // Each handler captures its id by value, since the loop variable is gone by the time a command
    // arrives.
    for (int id : {kUnfiltered, kGatedPoints, kAll, kEchoFilter, kQualityFilter, kSnrFilter, kWaterFilter,
                   kOutlierFilter, kNadir, kBlanking})
        On(ui::BN_CLICKED, id, [this, id] { OnMenuCommand(id); });
    // The mailbox is marked open for as long as this window lives; the destructor closes it again.
    status_.SetOpen(true);
}

BathymetricInterferometryDisplay::~BathymetricInterferometryDisplay() { status_.SetOpen(false); }

// The first match wins: f holds the point's flags and m the display choices. A point caught by
// both the gate and the selected filter is therefore magenta, and yellow goes before the grey of
// the all-filters view. No value means that the point is not drawn.
std::optional<pd::COLORREF> BathymetricInterferometryDisplay::PointColour(std::uint8_t f, std::uint8_t m,
                                                                         bool unfiltered, int binningMethod)
{
    // With binning method 2 a point whose only flag is the outlier one still counts as unfiltered,
    // in line with UpdateMenu, which disables the outlier filter for that method.
    if (unfiltered && (f == 0 || (binningMethod == 2 && f == kOutlier)))
        return bathydraw::kPointGreen;
    if (f & m & kGated)
        return kMagenta;
    if (f & m & kFilterBits)
        return kYellow;
    if ((f & kFilterBits) && (m & kAllFilters))
        return kLightGrey;
    return std::nullopt;
}

// The filter bits act as a radio group that can also be empty. With 0x04 selected, choosing 0x08
// leaves just 0x08, and choosing 0x04 again leaves none; bits outside the group are kept.
std::uint8_t BathymetricInterferometryDisplay::SelectFilter(std::uint8_t flags, std::uint8_t bit)
{
    const std::uint8_t others = flags & static_cast<std::uint8_t>(~kFilterBits);
    return (flags & kFilterBits) == bit ? others : static_cast<std::uint8_t>(others | bit);
}

// Measures the angle from the positive dy axis, so the sign of dx has no effect and the caller
// picks the side. Equal dx and dy give 45 degrees, and dx of zero with positive dy gives 0, raised
// to 15. A zero-length vector has no direction and yields the upper limit.
float BathymetricInterferometryDisplay::GateAngle(double dx, double dy)
{
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0)
        return 100.0f;
    // Rounding could push the ratio just past 1, where acos returns NaN, hence the inner clamp.
    const double degrees = std::acos(std::clamp(dy / length, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    return static_cast<float>(std::clamp(degrees, 15.0, 100.0));
}

// The values start at bytes 0, 8, 12 and 16. The last text holds two of them, at most 23
// characters with the separator, which fits its buffer.
std::array<std::string, 3> BathymetricInterferometryDisplay::StatusTexts(const std::array<std::uint8_t, 24>& payload)
{
    char a[32], b[32], c[48];
    std::snprintf(a, sizeof a, "%d", Word(payload, 0));
    std::snprintf(b, sizeof b, "%d", Word(payload, 8));
    std::snprintf(c, sizeof c, "%d / %d", Word(payload, 12), Word(payload, 16));
    return {a, b, c};
}

void BathymetricInterferometryDisplay::OnMenuCommand(int id)
{
    BathyDisplayParameters& p = Store().LockBathyDisplayParameters();
    switch (id) {
    case kUnfiltered: p.DisplayUnfilteredPoints = p.DisplayUnfilteredPoints ? 0 : 1; break;
    case kGatedPoints: p.DisplayFilterFlags ^= kGated; break;
    case kAll: p.DisplayFilterFlags ^= kAllFilters; break;
    case kNadir: p.DisplayNadirIndicator = p.DisplayNadirIndicator ? 0 : 1; break;
    case kBlanking: p.DisplayBlankingIndicator = p.DisplayBlankingIndicator ? 0 : 1; break;
    default:
        for (const FilterItem& f : kFilters)
            if (f.id == id)
                p.DisplayFilterFlags = SelectFilter(p.DisplayFilterFlags, f.bit);
        break;
    }
    // Marking the change belongs inside the lock. The unlock comes before UpdateMenu, which reads
    // the store and may lock it itself.
    p.MarkChanged();
    Store().UnlockBathyDisplayParameters();
    UpdateMenu();
}

void BathymetricInterferometryDisplay::UpdateMenu()
{
    BathyDisplayParameters p;
    Store().GetBathyDisplayParameters(p);
    const BathyBinningParameters b = Binning();
    // The filter selection is checked again whenever the binning changes
    // what it runs, too.
    if (p.GetChangeCount() != lastChangeCount_ || b.binningMethod != lastMethod_ ||
        b.WaterColumnFilter != lastWaterColumn_) {
        // The count is taken from the copy read above. If the selection is cleared below,
        // MarkChanged moves the live count on, and the next call sets the check marks again.
        lastChangeCount_ = p.GetChangeCount();
        menu_.CheckMenuItem(0, Check(p.DisplayUnfilteredPoints != 0));
        menu_.CheckMenuItem(12, Check(p.DisplayBlankingIndicator != 0));
        menu_.CheckMenuItem(11, Check(p.DisplayNadirIndicator != 0));
        menu_.CheckMenuItem(2, Check(p.DisplayFilterFlags & kGated));
        menu_.CheckMenuItem(3, Check(p.DisplayFilterFlags & kAllFilters));
        const std::uint8_t selected = p.DisplayFilterFlags & kFilterBits;
        for (const FilterItem& f : kFilters)
            menu_.CheckMenuItem(f.position, Check(selected == f.bit));
        // A filter that the binning does not run cannot stay selected; the
        // all-filters and gated choices are the operator's and keep.
        if ((selected == kOutlier && b.binningMethod == 2) || (selected == kWaterColumn && b.WaterColumnFilter == 0)) {
            menu_.CheckMenuItem(selected == kOutlier ? 9 : 8, Check(false));
            // Edits the live record and not the copy, so that other fields changed since the read
            // are not overwritten.
            BathyDisplayParameters& live = Store().LockBathyDisplayParameters();
            live.DisplayFilterFlags &= static_cast<std::uint8_t>(~kFilterBits);
            live.MarkChanged();
            Store().UnlockBathyDisplayParameters();
        }
    }
    // The remembered method and water column setting are updated only from here on, because the
    // first test above compares against their old values.
    if (b.binningMethod != lastMethod_) {
        lastMethod_ = b.binningMethod;
        if (b.binningMethod == 2)
            menu_.CheckMenuItem(9, Check(false));
        menu_.EnableMenuItem(9, ui::MF_BYPOSITION | (b.binningMethod == 2 ? ui::MF_GRAYED : ui::MF_ENABLED));
    }
    if (b.WaterColumnFilter != lastWaterColumn_) {
        lastWaterColumn_ = b.WaterColumnFilter;
        if (b.WaterColumnFilter == 0)
            menu_.CheckMenuItem(8, Check(false));
        menu_.EnableMenuItem(8, ui::MF_BYPOSITION | (b.WaterColumnFilter == 0 ? ui::MF_GRAYED : ui::MF_ENABLED));
    }
}

void BathymetricInterferometryDisplay::UpdateDisplay()
{
    UpdateMenu();
    if (std::optional<std::vector<std::uint8_t>> block = status_.Take()) {
        // A short block replaces only the leading bytes and leaves the rest as they were; a longer
        // one is cut to the payload size.
        std::copy_n(block->begin(), std::min(block->size(), payload_.size()), payload_.begin());
        DrawStatus();
        Invalidate();
    }
    BathyDisplayWindow::UpdateDisplay();
}

void BathymetricInterferometryDisplay::DrawFrame(const BathyPointFrame& frame)
{
    // The mouse handlers need only the origin, scales, area and marks, so the points are dropped
    // from the kept copy.
    last_ = frame;
    last_.points.clear();
    drawn_ = true;
    BathyDisplayParameters p;
    Store().GetBathyDisplayParameters(p);
    const BathyBinningParameters b = Binning();
    const int width = ClientWidth();
    const int height = ClientHeight();
    const int plotHeight = height - 20;
    pd::DrawingContext dc(MutableSurface());
    for (const BathyPoint& pt : frame.points) {
        // Written as a negated range test so that NaN coordinates are skipped as well. With a
        // height of 200 the plot has rows 0 to 179, and 179 is the last one accepted.
        if (!(pt.x >= 0.0f && pt.x <= width - 1 && pt.y >= 0.0f && pt.y <= height - 21))
            continue;
        if (const auto colour = PointColour(pt.flag, p.DisplayFilterFlags, p.DisplayUnfilteredPoints != 0,
                                            b.binningMethod))
            dc.SetPixel(static_cast<int>(pt.x), static_cast<int>(pt.y), *colour);
    }
    const int rx = frame.xOrigin;
    const int ry = frame.yOrigin;
    const auto& m = frame.marks;
    // With the origin outside the plot no gates or marks are drawn, but the points and the strip
    // still are.
    if (rx >= 0 && rx < width && ry >= 0 && ry < plotHeight) {
        if (p.DisplayBlankingIndicator) {
            const int ax = static_cast<int>(frame.xScale * m[9]);
            const int ay = static_cast<int>(frame.yScale * m[9]);
            dc.SelectPen(pd::Pen(pd::PS_DOT, 1, kMagenta));
            // The ellipse is filled in black, so it covers points already plotted inside it; the
            // lines drawn later stay visible on top.
            dc.SelectBrush(pd::Brush::Solid(pd::RGB(0, 0, 0)));
            dc.Ellipse(rx - ax, ry - ay, rx + ax, ry + ay);
        }
        dc.SelectPen(pd::Pen(pd::PS_DASH, 1, kMagenta));
        // One stroke runs from the port end of the angle line through the origin to the starboard
        // end.
        dc.MoveTo(static_cast<int>(m[5]), static_cast<int>(m[6]));
        dc.LineTo(rx, ry);
        dc.LineTo(static_cast<int>(m[7]), static_cast<int>(m[8]));
        for (float gate : {m[3], m[4]}) {
            dc.MoveTo(static_cast<int>(gate), 0);
            dc.LineTo(static_cast<int>(gate), plotHeight);
        }
        if (b.EnableMaxSwathGate) {
            const int tick = bathydraw::TickLength(frame.area[3] - frame.area[1] - 20, 20);
            dc.SelectPen(pd::Pen(pd::PS_DOT, 1, kMagenta));
            for (float gate : {m[1], m[2]}) {
                dc.MoveTo(static_cast<int>(gate), 0);
                dc.LineTo(static_cast<int>(gate), tick);
            }
        }
        bathydraw::DrawReferenceAndMarks(dc, frame, width, plotHeight, height, bathydraw::MarkStyle{});
    }
    // Comes after the plot so that anything drawn past its lower edge is wiped before the status
    // text goes on.
    dc.FillSolidRect({0, plotHeight, width, height}, pd::RGB(0, 0, 0));
    DrawStatus();
}

void BathymetricInterferometryDisplay::DrawStatus()
{
    const int width = ClientWidth();
    const int height = ClientHeight();
    // This also runs from UpdateDisplay with no new frame, so the surface may still have the size
    // from before a resize.
    if (MutableSurface().Width() != width || MutableSurface().Height() != height)
        ResetSurface();
    pd::DrawingContext dc(MutableSurface());
    bathydraw::FillStrip(dc, width, height, 14);
    dc.SelectFont(bathydraw::StatusFont());
    dc.SetBkMode(pd::TRANSPARENT);
    dc.SetTextColor(pd::RGB(0, 0, 0));
    const auto texts = StatusTexts(payload_);
    const int y = height - 14;
    // Each value at its column, or just after its label where the face is
    // wider than the columns allow.
    auto pair = [&dc, y](int x, const char* label, int valueX, const std::string& value) {
        // A value moves right only if its label needs the room: a label 100 pixels wide at x 0
        // puts the value at 104 instead of 90.
        dc.TextOut(x, y, label);
        dc.TextOut(std::max(valueX, x + dc.GetTextExtent(label).cx + 4), y, value);
    };
    if (width > 150)
        pair(0, "Processed Pings:", 90, texts[0]);
    if (width > 330)
        pair(170, "Detected Altitudes:", 280, texts[1]);
    if (width >= 531)
        pair(350, "Angle Sets:", 410, texts[2]);
}

// The kept marks are pixel positions, valid only while the client area has the size they were
// computed for. The xScale test also protects the division in DragDistanceGate, which has no check
// of its own.
bool BathymetricInterferometryDisplay::CanDrag() const
{
    return drawn_ && last_.area == std::array<std::int32_t, 4>{0, 0, ClientWidth(), ClientHeight()} &&
           last_.xOrigin > 0 && last_.yOrigin > 0 && last_.xScale != 0.0f;
}

void BathymetricInterferometryDisplay::DragAngleGate(int x, int y)
{
    if (last_.yScale == 0.0f)
        return;
    // Each axis is divided by its own scale, so the angle is right even when they differ. With
    // scales 2 and 1, a pointer 40 pixels right and 20 down gives 20 and 20, hence 45 degrees.
    const double dx = (x - last_.xOrigin) / static_cast<double>(last_.xScale);
    const double dy = (y - last_.yOrigin) / static_cast<double>(last_.yScale);
    if (dx == 0.0 && dy == 0.0)
        return;
    const float angle = GateAngle(dx, dy);
    // The side follows the pointer and not the drag mode, so a drag across the origin goes on with
    // the other side's gate.
    const std::size_t side = x < last_.xOrigin ? 0 : 1;
    Store().EditBinning([&](BathyBinningParameters& b) { b.AngleLimit[side] = angle; });
}

void BathymetricInterferometryDisplay::DragDistanceGate(int x)
{
    const float half = parameters_.GetParameters().MaxSwath / 2.0f;
    const float metres = std::abs(x - last_.xOrigin) / std::abs(last_.xScale);
    // The inner max keeps the bounds in order when half the swath is below 2.5, as std::clamp
    // requires. With MaxSwath 100 and xScale 4, a pointer 240 pixels left of the origin means 60,
    // cut to 50.
    const float gate = std::clamp(metres, 2.5f, std::max(2.5f, half));
    const std::size_t side = x < last_.xOrigin ? 0 : 1;
    Store().EditBinning([&](BathyBinningParameters& b) { b.AcrossTrackGate[side] = gate; });
}

void BathymetricInterferometryDisplay::OnLButtonDown(unsigned, pd::Point p)
{
    if (!CanDrag())
        return;
    const bool port = p.x < last_.xOrigin;
    const float endX = port ? last_.marks[5] : last_.marks[7];
    const float endY = port ? last_.marks[6] : last_.marks[8];
    const float gateX = port ? last_.marks[3] : last_.marks[4];
    const double run = endX - last_.xOrigin;
    // Height of the angle line at the pointer's x. A vertical line has no single height there, so
    // the pointer's own y is used, h becomes 0 and the angle gate is chosen.
    const double lineY = run != 0.0 ? last_.yOrigin + (endY - last_.yOrigin) * (p.x - last_.xOrigin) / run : p.y;
    const double h = p.y - lineY;
    // Compares the horizontal distance to the range gate with the vertical distance to the angle
    // line; a tie goes to the angle. At (100, 80), with the gate at x 60 and the line at y 90, 40
    // against 10 picks the angle.
    if (std::abs(p.x - gateX) >= std::abs(h)) {
        drag_ = port ? Drag::PortAngle : Drag::StarboardAngle;
        // The cursor jump onto the line is only stored here, so a click without movement shifts
        // neither cursor nor gate.
        pendingCursor_ = pd::Point{p.x, static_cast<int>(lineY)};
    } else {
        drag_ = port ? Drag::PortRange : Drag::StarboardRange;
        pendingCursor_ = pd::Point{static_cast<int>(gateX), p.y};
    }
}

void BathymetricInterferometryDisplay::OnMouseMove(unsigned, pd::Point p)
{
    // Checked again on each move, since a resize or a new frame during the drag can make the kept
    // geometry unusable.
    if (drag_ == Drag::None || !CanDrag())
        return;
    if (pendingCursor_) {
        ui::View::SetCursorPos(ClientToScreen(*pendingCursor_));
        pendingCursor_.reset();
    }
    if (drag_ == Drag::PortAngle || drag_ == Drag::StarboardAngle)
        DragAngleGate(p.x, p.y);
    else
        DragDistanceGate(p.x);
}

void BathymetricInterferometryDisplay::OnLButtonUp(unsigned, pd::Point)
{
    drag_ = Drag::None;
    pendingCursor_.reset();
}

void BathymetricInterferometryDisplay::OnLButtonDblClk(unsigned, pd::Point p)
{
    // A double click sets the range gate on the clicked side directly, so a stored cursor jump
    // must not follow it.
    pendingCursor_.reset();
    if (CanDrag())
        DragDistanceGate(p.x);
}

void BathymetricInterferometryDisplay::OnRButtonDblClk(unsigned, pd::Point p)
{
    if (CanDrag())
        DragAngleGate(p.x, p.y);
}

void BathymetricInterferometryDisplay::OnRButtonUp(unsigned, pd::Point p)
{
    // Refreshed first so that the popup opens with the current check marks and disabled items.
    UpdateMenu();
    menu_.TrackPopupMenu(ClientToScreen(p), *this);
}

} // namespace nerivade
