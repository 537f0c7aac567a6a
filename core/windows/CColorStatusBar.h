#pragma once
// The main window's status bar: every pane carries its own background, text
// colour and font, so that status panes can turn red, yellow or green. The
// bar paints itself whole: borders, panes and size grip.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/windows/CStatusPaneInfo.h"
#include "platform/draw/Bitmap.h"
#include "platform/ui/StatusBar.h"

namespace nerivade {

class CColorStatusBar : public platform::ui::StatusBar {
public:
    CColorStatusBar();
    ~CColorStatusBar() override;

    // Appends the colours of the next pane (pane i takes entry i).
    void AddPaneInfo(std::unique_ptr<CStatusPaneInfo> info);
    // One entry per pane with the menu colours and a pane font of its own,
    // as the frame sets its bars up.
    void AddDefaultPaneInfos();
    int PaneInfoCount() const { return static_cast<int>(infos_.size()); }
    // Null outside the list; callers change the entry and then set the text.
    CStatusPaneInfo* GetStatusPaneInfo(int index);
    // Copies background, text colour and font from info; null restores the menu colours.
    void SetPaneColors(int index, const CStatusPaneInfo* info);
    void SetPaneTextAndColors(int index, const std::string& text, const CStatusPaneInfo* info);
    void SetBackgroundCopy(bool on) { backgroundCopy_ = on; }
    // The next paint lays every pane's text out anew.
    void ForgetPaneImages() { paneImages_.clear(); }

protected:
    void OnPaint(platform::draw::DrawingContext& dc) override;
    void DrawPane(int index, platform::draw::DrawingContext& dc) override;
    platform::draw::Font PaneTextFont(int index) const override;

private:
    // What a pane painted, and from what.
    struct PaneImage {
        std::string text;
        platform::draw::Rect local{};
        platform::draw::Font font;
        int bkMode = 0;
        platform::draw::COLORREF textColour = 0;
        platform::draw::COLORREF bkColour = 0;
        platform::draw::Bitmap background;  // the pane before its text
        platform::draw::Bitmap painted;     // the pane with its text
    };
    // A pane's last two looks, the latest first: a blinking pane alternates
    // between two.
    using PaneLooks = std::array<PaneImage, 2>;

    std::vector<std::unique_ptr<CStatusPaneInfo>> infos_;
    std::vector<PaneLooks> paneImages_;
    platform::draw::Font defaultFont_;
    bool backgroundCopy_ = false;
};

}  // namespace nerivade
