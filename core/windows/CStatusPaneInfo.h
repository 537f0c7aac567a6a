/*
 * A plain record that a status bar keeps for a pane: each setter replaces one field and triggers
 * no repaint, so a new colour or font shows only once the pane is drawn again.
 */
#pragma once
// The colours and font of one pane of a colour status bar.

#include <optional>

#include "platform/draw/Colour.h"
#include "platform/draw/Font.h"

namespace nerivade {

class CStatusPaneInfo {
public:
    // Scroll flags and offsets are not parameters; they start at 0 and are set afterwards.
    CStatusPaneInfo(platform::draw::COLORREF background, platform::draw::COLORREF text,
                    std::optional<platform::draw::Font> font, int backgroundFlag, int transparentFlag)
        : background_(background), text_(text), font_(std::move(font)), backgroundFlag_(backgroundFlag),
          transparentFlag_(transparentFlag)
    {
    }

    platform::draw::COLORREF GetBackgroundColor() const { return background_; }
    platform::draw::COLORREF GetTextColor() const { return text_; }
    // Null: the bar's default font.
    const platform::draw::Font* GetFont() const { return font_ ? &*font_ : nullptr; }
    void SetBackgroundColor(platform::draw::COLORREF c) { background_ = c; }
    void SetTextColor(platform::draw::COLORREF c) { text_ = c; }
    // Passing nullopt takes the pane back to the bar's default font. A pointer obtained earlier
    // from GetFont must not be used after that, since the font it points to is gone.
    void SetFont(std::optional<platform::draw::Font> font) { font_ = std::move(font); }
    int GetBackgroundFlag() const { return backgroundFlag_; }
    void SetBackgroundFlag(int flag) { backgroundFlag_ = flag; }
    int GetTransparentFlag() const { return transparentFlag_; }
    void SetTransparentFlag(int flag) { transparentFlag_ = flag; }
    int GetVScrollFlag() const { return vScroll_; }
    void SetVScrollFlag(int flag) { vScroll_ = flag; }
    int GetHScrollFlag() const { return hScroll_; }
    void SetHScrollFlag(int flag) { hScroll_ = flag; }
    // Handed out by reference so that a caller can move the offset in place; the reference lasts
    // only as long as this entry.
    int& HOffset() { return hOffset_; }
    int& VOffset() { return vOffset_; }

private:
    platform::draw::COLORREF background_;
    platform::draw::COLORREF text_;
    std::optional<platform::draw::Font> font_;
    int backgroundFlag_;
    int transparentFlag_;
    int vScroll_ = 0;
    int hScroll_ = 0;
    int hOffset_ = 0;
    int vOffset_ = 0;
};

}  // namespace nerivade
