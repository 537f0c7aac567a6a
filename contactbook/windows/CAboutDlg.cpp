/*
 * Lays out the about box as one constant template, two labels and a default OK button, which the
 * class's constructor passes to Dialog.
 */
#include "contactbook/windows/CAboutDlg.h"

namespace contactbook {

using namespace platform::ui::tmpl;

const platform::ui::DialogTemplate CAboutDlg::Template{
    100, "About Nerivade Contact Book", 217, 55, platform::ui::kPopupWithClose, {
        Label("Nerivade Contact Book Version 1.62", 40, 10, 119, 8),
        Label("Nerivade topside sonar suite", 40, 25, 119, 8),
        DefPushButton(platform::ui::IDOK, "OK", 178, 7, 32, 14),
    }};

} // namespace contactbook
