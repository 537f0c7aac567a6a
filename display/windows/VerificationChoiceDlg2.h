/*
 * Declares a dialog that differs from its siblings in its template, which has Continue as its one
 * button.
 */
#pragma once

#include "display/windows/VerificationDialog.h"

namespace nerivade {

class VerificationChoiceDlg2 : public VerificationDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit VerificationChoiceDlg2(Window* parent = nullptr) : VerificationDialog(Template, parent) {}
};

} // namespace nerivade
