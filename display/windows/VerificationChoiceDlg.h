/*
 * Declares a dialog that adds only its own template to the behaviour of the shared base.
 */
#pragma once

#include "display/windows/VerificationDialog.h"

namespace nerivade {

class VerificationChoiceDlg : public VerificationDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit VerificationChoiceDlg(Window* parent = nullptr) : VerificationDialog(Template, parent) {}
};

} // namespace nerivade
