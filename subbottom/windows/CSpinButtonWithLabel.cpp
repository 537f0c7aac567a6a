#include "subbottom/windows/CSpinButtonWithLabel.h"

#include "platform/draw/DrawingContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ToolBar.h"

#include <algorithm>

namespace subbottom {

using namespace platform::draw;

namespace {

struct SharedFonts {
    Font value{"Times Roman", -12, FW_NORMAL};
    Font label{"Times Roman", -9, FW_NORMAL};
};

// Gain 0, gain 1, gain 2 and the TVG.
constexpr CSpinButtonWithLabel::Layout Map[] = {{32794, 133, 100, 55, 22},
                                                {32798, 159, 100, 55, 22},
                                                {32809, 160, 100, 55, 22},
                                                {32796, 134, 130, 55, 22}};

int instances = 0;
std::unique_ptr<SharedFonts> fonts;

} // namespace

std::span<const CSpinButtonWithLabel::Layout> CSpinButtonWithLabel::ButtonMap() { return Map; }

const CSpinButtonWithLabel::Layout* CSpinButtonWithLabel::LayoutOf(int command)
{
    for (const Layout& l : Map)
        if (l.command == command)
            return &l;
    return nullptr;
}

CSpinButtonWithLabel::CSpinButtonWithLabel(const Layout& layout) : layout_(layout)
{
    if (instances++ == 0)
        fonts = std::make_unique<SharedFonts>();
    // The label is the string's part after its first line break.
    std::string text = platform::ui::LoadString(layout.controlId);
    if (text.empty())
        text = platform::ui::LoadString(layout.command);
    const std::size_t brk = text.find('\n');
    label_ = brk == std::string::npos ? text : text.substr(brk + 1);
}

CSpinButtonWithLabel::~CSpinButtonWithLabel()
{
    if (--instances == 0)
        fonts.reset();
}

int CSpinButtonWithLabel::InstanceCount() { return instances; }

bool CSpinButtonWithLabel::Create(platform::ui::FrameWindow& frame, platform::ui::ToolBar& bar)
{
    const int index = bar.CommandToIndex(layout_.command);
    if (index < 0)
        return false;
    frame_ = &frame;
    bar_ = &bar;
    index_ = index;
    // Seven pixels taller than the bar's buttons, and at least tall enough
    // that the value (5 pixels below the top) and the label (4 above the
    // bottom) stand one above the other without touching; the arrows are
    // centred in it.
    // Wide enough that a signed two-digit value ("-40 Gain") stands clear of
    // the gripper in this platform's fonts, which run wider than the ones
    // the map's widths were made for.
    layout_.wholeWidth = std::max(layout_.wholeWidth, layout_.valueWidth + TextWidth());
    bar.SetButtonInfo(index, layout_.controlId, platform::ui::TBBS_SEPARATOR, layout_.wholeWidth,
                      std::max(bar.GetButtonSize().cy + 7, TextHeight()));
    const Rect item = bar.GetItemRect(index);
    const Rect spin = SpinRect();
    // Enter on the arrows goes no further.
    if (!bar.CreateControl(platform::ui::ControlKind::Spin, layout_.controlId,
                           {item.left + spin.left, item.top + spin.top, item.left + spin.right, item.top + spin.bottom},
                           platform::ui::Style::WantReturn))
        return false;
    PlaceSpin();
    return true;
}

int CSpinButtonWithLabel::TextWidth() const
{
    if (!fonts)
        return 0;
    Bitmap scratch(1, 1);
    DrawingContext dc(scratch);
    dc.SelectFont(fonts->value);
    const int value = dc.GetTextExtent("-88 Gain").cx;
    dc.SelectFont(fonts->label);
    const int label = dc.GetTextExtent(label_).cx;
    // 2 pixels between the text and the arrows, a margin at the button's left.
    return std::max(value, label) + 2 + LeftMargin;
}

int CSpinButtonWithLabel::TextHeight()
{
    if (!fonts)
        return 0;
    Bitmap scratch(1, 1);
    DrawingContext dc(scratch);
    dc.SelectFont(fonts->value);
    const int value = dc.GetTextMetrics().height;
    dc.SelectFont(fonts->label);
    const int label = dc.GetTextMetrics().height;
    return ValueTop + value + label + LabelBottom;
}

Rect CSpinButtonWithLabel::SpinRect() const
{
    const int whole = layout_.wholeWidth;
    const int height = bar_ && index_ >= 0 ? bar_->GetItemRect(index_).Height() : layout_.height;
    const int top = std::max(0, (height - layout_.height) / 2);
    const int left = labelShown_ ? std::max(whole - layout_.valueWidth, 0) : 0;
    return {left, top, whole, top + std::min(layout_.height, height)};
}

void CSpinButtonWithLabel::SetHorizontal(bool horizontal)
{
    labelShown_ = horizontal;
    PlaceSpin();
}

void CSpinButtonWithLabel::PlaceSpin()
{
    if (frame_)
        platform::ui::SpinCtrl(frame_, layout_.controlId).MoveWindow(SpinRect());
}

void CSpinButtonWithLabel::SetWindowText(const std::string& text)
{
    value_ = text;
    // The value is painted on the bar: paint it again now, not at the next
    // resize.
    if (bar_)
        bar_->Invalidate();
}

void CSpinButtonWithLabel::Paint(DrawingContext& dc) const
{
    if (!bar_ || index_ < 0 || !labelShown_ || !fonts)
        return;
    const Rect r = bar_->GetItemBarRect(index_);
    if (r.IsEmpty())
        return;
    const int right = r.right - layout_.valueWidth - 2;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    const Font old = dc.SelectFont(fonts->value);
    const unsigned align = dc.SetTextAlign(TA_RIGHT | TA_TOP);
    dc.TextOut(right, r.top + ValueTop, value_);
    dc.SelectFont(fonts->label);
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(right, r.bottom - LabelBottom, label_);
    dc.SelectFont(old);
    dc.SetTextAlign(align);
    dc.FrameRect(r, Brush::Solid(RGB(240, 240, 240)));
}

} // namespace subbottom
