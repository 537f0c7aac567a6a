#pragma once
// The main window's status and diagnostic dialogs: the sub-bottom, towfish
// and multiplexer diagnostic pages, the towfish depth warning, and the four
// connection information dialogs. The pages paint the lists their text
// builders make (DiagnosticTexts.h); they read the live records through
// copies on every refresh and repaint only when something shown changed.

#include <array>
#include <memory>
#include <string>

#include "mainframe/DiagnosticPage.h"
#include "mainframe/DiagnosticTexts.h"
#include "platform/draw/Font.h"

namespace nerivade {

class MainFrameDialogs;
class TopsideServer;

// The dialogs of this file in the frame's slots: the diagnostic command's
// pages, the depth warning and the connection information dialogs.
void RegisterStatusDialogs(CMainFrame& frame, TopsideServer& topside);

class diagnosticInfoLask final : public DiagnosticPage {
public:
    static const platform::ui::DialogTemplate Template;
    diagnosticInfoLask();
    void RefreshIfChanged() override;
    void Finish() override;
    const LaskPage& Page() const { return page_; }
    // Shows a built page; a repaint follows when it differs from the one shown.
    void Present(LaskPage page);

protected:
    void OnPaint(platform::draw::DrawingContext& dc) override;
    void OnCancel() override;

private:
    void OnOverride();
    LaskPage page_;
    bool built_ = false;
    platform::draw::Font font_;
};

class diagnosticInfoJorv final : public DiagnosticPage {
public:
    static const platform::ui::DialogTemplate Template;
    diagnosticInfoJorv();
    void RefreshIfChanged() override;
    void Finish() override;
    void SetOverflowHighlight(int on) override;
    const JorvPage& Page() const { return page_; }
    // Shows a built page; a repaint follows when it differs from the one shown.
    void Present(JorvPage page);

protected:
    void OnPaint(platform::draw::DrawingContext& dc) override;
    void OnLButtonDblClk(unsigned keys, platform::draw::Point p) override;
    void OnCancel() override;

private:
    JorvPage page_;
    bool built_ = false;
    bool highlight_ = false;
    bool timeStatus_ = false;
    int paintCount_ = 0;
    platform::draw::Font font_;
};

class diagnosticInfoDYL final : public DiagnosticPage {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int kResetButton = 1034;
    diagnosticInfoDYL();
    void RefreshIfChanged() override;
    void Finish() override;
    void SetOverflowHighlight(int on) override;
    const DylPage& Page() const { return page_; }
    // Shows a built page; a repaint follows when it differs from the one shown.
    void Present(DylPage page);

protected:
    void OnPaint(platform::draw::DrawingContext& dc) override;
    // Escape neither closes the page nor resets the multiplexer.
    void OnCancel() override {}

private:
    DylPage page_;
    bool built_ = false;
    bool highlight_ = false;
    platform::draw::Font font_;
};

class fishOutOfWater final : public DiagnosticPage {
public:
    static const platform::ui::DialogTemplate Template;
    fishOutOfWater();
    // Done: the warning is acknowledged for this run of the program.
    void Finish() override;
};

// The connection information dialogs: one class per link arrangement.
class topsideStatusInfo : public MainFrameDialog {
public:
    struct Column {
        std::array<int, 8> ids{};   // label order; 0: no control
        int entry = 0;              // topside entry; -1 the separate NMEA state
        bool dataLink = false;
    };
    topsideStatusInfo(TopsideServer& topside, int systemType);
    void RefreshIfChanged() override;

protected:
    topsideStatusInfo(TopsideServer& topside, const platform::ui::DialogTemplate& dialogTemplate,
                      std::vector<Column> columns);

private:
    TopsideServer& topside_;
    std::vector<Column> columns_;
};

class topsideStatusInfo2 final : public topsideStatusInfo {
public:
    explicit topsideStatusInfo2(TopsideServer& topside);
};

class topsideStatusInfo4 final : public topsideStatusInfo {
public:
    explicit topsideStatusInfo4(TopsideServer& topside);
};

class topsideStatusInfoRulm final : public topsideStatusInfo {
public:
    explicit topsideStatusInfoRulm(TopsideServer& topside);
};

// Paints a list of texts on a page's surface in the page font.
void PaintTexts(platform::draw::DrawingContext& dc, const platform::draw::Font& font, const PaintItems& items);

}  // namespace nerivade
