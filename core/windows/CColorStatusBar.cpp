/*
 * Paints a status bar whose panes each have their own colours, font and scrolling, taken from a
 * list of pane infos that runs parallel to the bar's panes. OnPaint fills the bar, draws each
 * pane's border and hands the inside to DrawPane, which composes it in a bitmap of its own and
 * copies that back. Each pane remembers its last two looks, so an unchanged pane is copied instead
 * of laid out again. Scroll offsets live in the pane infos and advance as a side effect of
 * painting, so the number of paints sets the scrolling speed.
 */
#include "core/windows/CColorStatusBar.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/draw/Pen.h"
#include "platform/draw/SystemColours.h"

namespace nerivade {

namespace {

using platform::draw::COLORREF;
using platform::draw::DrawingContext;
using platform::draw::GetSysColor;
using platform::draw::Pen;
using platform::draw::Rect;

platform::draw::Font PaneFont() { return platform::draw::Font("MS Sans Serif", -8, 400); }

// Size, format and stride are compared first, because the byte count for memcmp comes from a alone
// and would otherwise run past a smaller b. Padding at the row ends is compared too; a difference
// there merely costs a new layout.
bool SamePixels(const platform::draw::Bitmap& a, const platform::draw::Bitmap& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height() && a.Format() == b.Format() &&
           a.Stride() == b.Stride() &&
           std::memcmp(a.Bits(), b.Bits(), static_cast<std::size_t>(a.Stride()) * static_cast<std::size_t>(a.Height())) == 0;
}

// Draws one connected line through the points and puts the previous pen back. The list must hold
// at least one point, since the first is read without a check.
void Line(DrawingContext& dc, COLORREF colour, std::initializer_list<platform::draw::Point> points)
{
    const Pen old = dc.SelectPen(Pen(platform::draw::PS_SOLID, 1, colour));
    auto p = points.begin();
    dc.MoveTo(p->x, p->y);
    for (++p; p != points.end(); ++p)
        dc.LineTo(p->x, p->y);
    dc.SelectPen(old);
}

}  // namespace

CColorStatusBar::CColorStatusBar() : defaultFont_(PaneFont()) {}

CColorStatusBar::~CColorStatusBar() = default;

void CColorStatusBar::AddPaneInfo(std::unique_ptr<CStatusPaneInfo> info) { infos_.push_back(std::move(info)); }

// Adds one info for each pane the bar has now, so the panes must be set up before. The infos are
// appended: a second call adds another set behind the first.
void CColorStatusBar::AddDefaultPaneInfos()
{
    for (int i = 0; i < GetCount(); ++i)
        AddPaneInfo(std::make_unique<CStatusPaneInfo>(GetSysColor(platform::draw::COLOR_MENU),
                                                      GetSysColor(platform::draw::COLOR_MENUTEXT), PaneFont(), 0, 1));
}

// The bar keeps ownership. The pointer stays valid when more infos are added, because the list
// holds pointers to the infos, not the infos themselves.
CStatusPaneInfo* CColorStatusBar::GetStatusPaneInfo(int index)
{
    if (index < 0 || index >= PaneInfoCount())
        return nullptr;
    return infos_[static_cast<std::size_t>(index)].get();
}

// Copies colours and font only; the pane's flags and scroll offsets stay as they are. Without an
// info the colours return to the menu colours and the font is kept.
void CColorStatusBar::SetPaneColors(int index, const CStatusPaneInfo* info)
{
    CStatusPaneInfo* entry = GetStatusPaneInfo(index);
    if (!entry)
        return;
    if (info) {
        entry->SetBackgroundColor(info->GetBackgroundColor());
        entry->SetTextColor(info->GetTextColor());
        // An info without a font clears the pane's font, which makes drawing fall back to
        // defaultFont_.
        entry->SetFont(info->GetFont() ? std::optional(*info->GetFont()) : std::nullopt);
    } else {
        entry->SetBackgroundColor(GetSysColor(platform::draw::COLOR_MENU));
        entry->SetTextColor(GetSysColor(platform::draw::COLOR_MENUTEXT));
    }
}

void CColorStatusBar::SetPaneTextAndColors(int index, const std::string& text, const CStatusPaneInfo* info)
{
    SetPaneColors(index, info);
    SetPaneText(index, text, true);
    // Requests the repaint here as well, so that a change of colours with the same text shows.
    Invalidate();
}

void CColorStatusBar::OnPaint(DrawingContext& dc)
{
    const Rect client = GetClientRect();
    dc.FillSolidRect(client, GetSysColor(platform::draw::COLOR_BTNFACE));
    const COLORREF shadow = GetSysColor(platform::draw::COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(platform::draw::COLOR_BTNHIGHLIGHT);
    // Panes without an info are left out, border included, as are infos beyond the last pane.
    for (int i = 0; i < GetCount() && i < PaneInfoCount(); ++i) {
        Rect r = GetItemRect(i);
        const unsigned style = GetPaneStyle(i);
        // A bordered pane looks sunken: shadow on the left and top, white on the right and bottom.
        // Pop-out reverses the two sides and takes effect only when the no-borders style is set
        // too.
        if (!(style & platform::ui::SBPS_NOBORDERS)) {
            r.bottom -= 1;
            Line(dc, shadow, {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}});
            Line(dc, platform::draw::RGB(255, 255, 255), {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}});
        } else if (style & platform::ui::SBPS_POPOUT) {
            r.bottom -= 1;
            Line(dc, light, {{r.left, r.bottom}, {r.left, r.top}, {r.right, r.top}});
            Line(dc, shadow, {{r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}});
        }
        DrawPane(i, dc);
    }
    if (!IsFrameMaximized()) {
        const int right = client.right, bottom = client.bottom;
        // The size grip, left out on a maximized frame: diagonals across the corner, for k = 15
        // from 15 pixels left of it to 15 above it. Each light line has two shadow lines beside
        // it, such as 14 and 13 next to 15.
        for (int k : {15, 11, 7, 3})
            Line(dc, light, {{right - k, bottom}, {right, bottom - k}});
        for (int k : {14, 10, 6, 2, 13, 9, 5, 1})
            Line(dc, shadow, {{right - k, bottom}, {right, bottom - k}});
    }
}

// Makes the same choice of font as DrawPane, so that text measured with it matches what is
// painted; an index out of range gets the default font.
platform::draw::Font CColorStatusBar::PaneTextFont(int index) const
{
    if (index >= 0 && index < PaneInfoCount())
        if (const platform::draw::Font* font = infos_[static_cast<std::size_t>(index)]->GetFont())
            return *font;
    return defaultFont_;
}

void CColorStatusBar::DrawPane(int index, DrawingContext& dc)
{
    CStatusPaneInfo* info = GetStatusPaneInfo(index);
    if (!info)
        return;
    Rect r = GetItemRect(index);
    // One pixel on each side is left to the border drawn by OnPaint. A pane with nothing left
    // inside returns before any drawing state is changed or a bitmap is made.
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    if (!backgroundCopy_)
        dc.FillSolidRect(r, GetSysColor(platform::draw::COLOR_BTNFACE));
    if (info->GetBackgroundFlag())
        dc.FillSolidRect(r, info->GetBackgroundColor());
    // The font, mode and text colour set on dc are copied to the pane's own context further down;
    // the old values are kept for the restore at the end.
    const platform::draw::Font oldFont = dc.SelectFont(info->GetFont() ? *info->GetFont() : defaultFont_);
    const int oldMode = dc.SetBkMode(info->GetTransparentFlag() ? platform::draw::TRANSPARENT : platform::draw::OPAQUE);
    const COLORREF oldText = dc.SetTextColor((GetPaneStyle(index) & platform::ui::SBPS_DISABLED)
                                                 ? platform::draw::RGB(128, 128, 128)
                                                 : info->GetTextColor());
    // Text position relative to the pane; scrolling panes move it one pixel per paint.
    Rect local{0, 0, r.right - r.left, r.bottom - r.top};
    if (info->GetVScrollFlag()) {
        local.top += info->VOffset();
        local.bottom += info->VOffset();
        // Lowered after use: this paint shows the old offset and the next one the text a pixel
        // higher.
        --info->VOffset();
        if (local.bottom <= r.top) {
            local.top = r.bottom;
            local.bottom = 2 * r.bottom - r.top;
            info->VOffset() = r.bottom;
        }
    }
    if (info->GetHScrollFlag()) {
        local.left += info->HOffset();
        local.right += info->HOffset();
        --info->HOffset();
        // The text has left on the left side and starts again beyond the right edge. In a pane 100
        // wide, offset -101 puts the right end at -1, so the text moves to 100 to 200 and the
        // offset becomes 100.
        if (local.right < 0) {
            local.left = r.right - r.left;
            local.right = 2 * local.left;
            info->HOffset() = r.right - r.left;
        }
    }
    // Clip to the pane: draw into a pane-sized bitmap and copy it over.
    platform::draw::Bitmap pane(r.Width(), r.Height());
    DrawingContext paneDc;
    paneDc.SelectBitmap(&pane);
    // Starts from the pixels already on the bar, so that transparent text keeps the fill behind
    // it.
    paneDc.BitBlt(0, 0, r.Width(), r.Height(), dc, r.left, r.top);
    paneDc.SelectFont(dc.GetFont());
    paneDc.SetBkMode(dc.GetBkMode());
    paneDc.SetTextColor(dc.GetTextColor());
    paneDc.SetBkColor(dc.GetBkColor());
    // The bar repaints whole whenever one pane changes: a pane whose text,
    // look and background are those of one of its last two paints shows that
    // paint's pixels again instead of laying its text out anew.
    if (paneImages_.size() < static_cast<std::size_t>(GetCount()))
        paneImages_.resize(static_cast<std::size_t>(GetCount()));
    PaneLooks& looks = paneImages_[static_cast<std::size_t>(index)];
    // The text as laid out: a long one broken over the rows of a grown bar.
    const std::string text = GetPaneShownText(index);
    // All that affects the result is compared, the pixels last because they cost most. The
    // position is included, so a scrolling pane is laid out anew as it moves.
    auto same = [&](const PaneImage& look) {
        return look.text == text && look.local == local && look.font == paneDc.GetFont() &&
               look.bkMode == paneDc.GetBkMode() && look.textColour == paneDc.GetTextColor() &&
               look.bkColour == paneDc.GetBkColor() && SamePixels(look.background, pane);
    };
    if (same(looks[0])) {
        // The assignment replaces the contents of the bitmap selected into paneDc, so the copy to
        // the bar below needs no other path.
        pane = looks[0].painted;
    } else if (same(looks[1])) {
        // The look just used moves to the front, leaving the other as the one to be replaced. A
        // pane switching between two looks, such as two colours in turn, thus keeps finding both.
        std::swap(looks[0], looks[1]);
        pane = looks[0].painted;
    } else {
        // After the swap the older look is in front and is overwritten, while the latest one moves
        // to second place.
        std::swap(looks[0], looks[1]);
        PaneImage& look = looks[0];
        // Has to be taken before the text is drawn, since the next paint compares its bare
        // background with this one.
        look.background = pane;
        look.local = local;
        std::size_t from = 0;
        // For "ab\ncd" the rows are 0 to 2 and 3 to 5; from then becomes 6, past the length of 5,
        // and the loop ends. With <= an empty text still passes once, and a closing line break
        // gives an empty last row.
        for (int row = 0; from <= text.size(); ++row) {
            const std::size_t end = std::min(text.find('\n', from), text.size());
            Rect line = local;
            line.top += row * RowHeight();
            line.bottom = line.top + RowHeight();
            paneDc.DrawText(text.substr(from, end - from), line, platform::draw::DT_LEFT | platform::draw::DT_TOP);
            from = end + 1;
        }
        look.text = text;
        look.font = paneDc.GetFont();
        look.bkMode = paneDc.GetBkMode();
        look.textColour = paneDc.GetTextColor();
        look.bkColour = paneDc.GetBkColor();
        // Taken after the last row, so it holds background and text together.
        look.painted = pane;
    }
    dc.BitBlt(r.left, r.top, r.Width(), r.Height(), paneDc, 0, 0);
    // The context is shared with the panes still to be painted, so it gets back the state it came
    // with.
    dc.SelectFont(oldFont);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(oldText);
}

}  // namespace nerivade
