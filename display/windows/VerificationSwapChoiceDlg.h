/*
 * Declares a dialog that supplies its own template and leaves the button handling to the base.
 */
#pragma once

#include "display/windows/VerificationDialog.h"

namespace nerivade {

class VerificationSwapChoiceDlg : public VerificationDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit VerificationSwapChoiceDlg(Window* parent = nullptr) : VerificationDialog(Template, parent) {}
};

} // namespace nerivade
