#pragma once

#include "platform/ui/Dialog.h"

namespace nerivade {

// The common behaviour of the system configuration dialogs: "Switch System
// Types" (1033) ends with OK, the continue button (1034) with Cancel.
class VerificationDialog : public platform::ui::Dialog {
public:
    static constexpr int kSwitchButton = 1033;
    static constexpr int kContinueButton = 1034;
    static constexpr int kText = 1450;

    explicit VerificationDialog(const platform::ui::DialogTemplate& dialogTemplate, Window* parent = nullptr);

private:
    void OnSwitch();
    void OnContinue();
};

} // namespace nerivade
