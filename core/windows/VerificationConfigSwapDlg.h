#pragma once
// The confirmation of an array configuration switch: "Switch Sonar Arrays"
// (1033) ends with OK, "Use Current Arrays" (1034) with Cancel. Shown on top
// of every window.

#include "platform/ui/Dialog.h"

namespace nerivade {

class VerificationConfigSwapDlg : public platform::ui::Dialog {
public:
    static constexpr int kSwitchButton = 1033;
    static constexpr int kKeepButton = 1034;
    static const platform::ui::DialogTemplate Template;

    explicit VerificationConfigSwapDlg(Window* parent = nullptr);

private:
    void OnSwitch() { EndDialog(platform::ui::IDOK); }
    void OnKeep() { EndDialog(platform::ui::IDCANCEL); }
};

} // namespace nerivade
