#pragma once
// A value field with up-down arrows and a short label on the main frame's
// tool bar, for the display gains and the TVG. It occupies a widened
// separator of the bar: the spin arrows take the value width at the right,
// the value text (set by the frame) and the label are painted to their left
// while the bar lies horizontally. Its arrows reach the frame as the
// registered notification message: up 513, down 514, reset 515 (right
// button), with the control id in the low half of the word parameter.

#include "platform/draw/DrawingContext.h"
#include "platform/draw/Font.h"
#include "platform/ui/Messages.h"

#include <memory>
#include <span>
#include <string>

namespace platform::draw {
class DrawingContext;
}
namespace platform::ui {
class FrameWindow;
class ToolBar;
} // namespace platform::ui

namespace subbottom {

class CSpinButtonWithLabel {
public:
    // "WM_SECTOOLBARWNDNOTIFY" as this program registers it.
    static constexpr unsigned ToolBarWndNotify = platform::ui::WM_APP + 0x513;
    static constexpr int Up = 513;
    static constexpr int Down = 514;
    static constexpr int Reset = 515;

    struct Layout {
        int command = 0;
        int controlId = 0;
        int wholeWidth = 100;
        int valueWidth = 55;
        int height = 22;
    };

    // The frame's button map: the spin button a command becomes on the tool
    // bar, or null for a plain button.
    static const Layout* LayoutOf(int command);
    static std::span<const Layout> ButtonMap();

    explicit CSpinButtonWithLabel(const Layout& layout);
    ~CSpinButtonWithLabel();

    // Widens the bar's item of the command into this control; false when
    // the bar has no such item.
    bool Create(platform::ui::FrameWindow& frame, platform::ui::ToolBar& bar);
    // The value text as the frame sends it.
    void SetWindowText(const std::string& text);
    const std::string& GetValueText() const { return value_; }
    const std::string& GetLabel() const { return label_; }
    bool LabelShown() const { return labelShown_; }
    const Layout& GetLayout() const { return layout_; }
    // The bar was docked along a side (vertical: the label hides and the
    // arrows take the whole button) or along the top (the label and value at
    // the left, the arrows in the value width at the right).
    void SetHorizontal(bool horizontal);
    // The arrows' rectangle on their button (0, 0 at its top left).
    platform::draw::Rect SpinRect() const;
    // Paints value and label beside the arrows (the bar's background pass).
    void Paint(platform::draw::DrawingContext& dc) const;
    // The code a spin step gives: up for a negative step, down otherwise.
    static int CodeOfStep(int delta) { return delta < 0 ? Up : Down; }
    // Instances alive, which share the two fonts.
    static int InstanceCount();

private:
    // The value's top and the label's bottom within the button.
    static constexpr int ValueTop = 5;
    static constexpr int LabelBottom = 4;
public:
    // The least room between the button's left edge and its texts.
    static constexpr int LeftMargin = 4;
private:
    // The height the value and the label need, one above the other.
    static int TextHeight();
    // The width the widest value the frame sends, or the label, needs left
    // of the arrows, clear of the bar's gripper.
    int TextWidth() const;
    // Puts the arrows where the label's state wants them.
    void PlaceSpin();

    Layout layout_;
    std::string value_ = "--------------------";
    std::string label_;
    bool labelShown_ = true;
    platform::ui::FrameWindow* frame_ = nullptr;
    platform::ui::ToolBar* bar_ = nullptr;
    int index_ = -1;
};

} // namespace subbottom
