#include "subbottom/windows/CSpinButtonWithLabel.h"

#include "platform/draw/DrawingContext.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Resources.h"
#include "platform/ui/ToolBar.h"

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

bool CSpinButtonWithLabel::Create(platform::ui::FrameWindow&, platform::ui::ToolBar& bar)
{
    const int index = bar.CommandToIndex(layout_.command);
    if (index < 0)
        return false;
    bar_ = &bar;
    index_ = index;
    // Seven pixels taller than the bar's buttons: room for the value above
    // the label; the arrows are centred in it.
    bar.SetButtonInfo(index, layout_.controlId, platform::ui::TBBS_SEPARATOR, layout_.wholeWidth,
                      bar.GetButtonSize().cy + 7);
    const Rect r = bar.GetItemRect(index);
    const int spinWidth = layout_.valueWidth;
    const int top = r.top + std::max(0, (r.Height() - layout_.height) / 2);
    // Enter on the arrows goes no further.
    return bar.CreateControl(platform::ui::ControlKind::Spin, layout_.controlId,
                             {r.right - spinWidth, top, r.right, top + layout_.height}, platform::ui::Style::WantReturn);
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
    dc.TextOut(right, r.top + 5, value_);
    dc.SelectFont(fonts->label);
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(right, r.bottom - 4, label_);
    dc.SelectFont(old);
    dc.SetTextAlign(align);
    dc.FrameRect(r, Brush::Solid(RGB(240, 240, 240)));
}

} // namespace subbottom
