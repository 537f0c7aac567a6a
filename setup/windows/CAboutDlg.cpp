/*
 * Lays out two fixed boxes, each a text with an OK button; their classes add no handlers, so
 * closing them is left to the Dialog base.
 */
#include "setup/windows/CAboutDlg.h"

namespace setup {

using namespace platform::ui::tmpl;

const platform::ui::DialogTemplate CAboutDlg::Template{
    100, "About Nerivade Setup", 235, 55, platform::ui::kPopupWithClose, {
        Label("Nerivade Setup Version 1.09", 40, 10, 119, 8),
        PushButton(platform::ui::IDOK, "OK", 178, 7, 50, 14),
    }};

// OK is the default button here, but a plain push button in the about box.
const platform::ui::DialogTemplate ConfigErrorDlg::Template{
    129, "Nerivade Setup", 124, 81, platform::ui::kPopupWithClose, {
        Label("Error - Unsupported System Type:\n\nNo setup available.\n\nPress OK to exit.", 10, 8, 104, 48),
        DefPushButton(platform::ui::IDOK, "OK", 37, 60, 50, 14),
    }};

}  // namespace setup
