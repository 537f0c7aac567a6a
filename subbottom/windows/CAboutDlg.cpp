/*
 * Defines the template that the about box's constructor hands to Dialog: the main frame's picture,
 * the label showing Text and a default OK button.
 */
#include "subbottom/windows/CAboutDlg.h"

#include "platform/process/MessageBox.h"
#include "subbottom/windows/SubBottomResources.h"

namespace subbottom {

using namespace platform::ui::tmpl;

const platform::ui::DialogTemplate CAboutDlg::Template{
    IDD_ABOUTBOX, "About Nerivade Sub-Bottom", 217, 55, platform::ui::kPopupWithClose, {
        Picture(platform::ui::IDC_STATIC, IDR_MAINFRAME, 11, 17, 20, 20),
        Label(CAboutDlg::Text, 40, 17, 130, 8),
        DefPushButton(platform::process::IDOK, "OK", 178, 7, 32, 14),
    }};

} // namespace subbottom
