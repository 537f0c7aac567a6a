#pragma once
// The Status page of the display window's control strip: the newest ping's
// position, course, speed, date and time, and the towfish (or sonar)
// sensors, painted at fixed places by system type. Its texts are rebuilt
// from the display data object and the page repaints only when they change.

#include <array>
#include <string>

#include "display/windows/DisplayControlPage.h"
#include "mainframe/DiagnosticTexts.h"
#include "mainframe/StatusReadings.h"
#include "platform/draw/Font.h"

namespace nerivade {

class CSubBottomData;
class GeneralSettings;
class NavigationInput;

// The page's painted texts for a system type; without readings only the
// fixed labels.
PaintItems BuildStatusPage(int systemType, const StatusReadings* readings);

class proppageStatusAlt final : public DisplayControlPage {
public:
    static const platform::ui::DialogTemplate Template;
    // data and general may be null (no values are shown then). The ice value
    // of types 12 and 16 adds the navigation's depth offset (none without
    // navigation).
    proppageStatusAlt(CSubBottomData* data, const GeneralSettings* general, int systemType,
                      const NavigationInput* navigation = nullptr);

    void UpdateStatusTexts() override;
    void RepaintIfChanged() override;
    const PaintItems& Texts() const { return items_; }

protected:
    void OnPaint(platform::draw::DrawingContext& dc) override;

private:
    PaintItems Build() const;
    CSubBottomData* data_;
    const GeneralSettings* general_;
    int systemType_;
    const NavigationInput* navigation_;
    PaintItems items_;
    bool repaint_ = false;
    platform::draw::Font font_;
};

}  // namespace nerivade
