/*
 * Defines the static template that the dialog's constructor hands to its base: one label and a
 * default OK button.
 */
#include "vantu/windows/CAboutDlg.h"

#include "platform/process/MessageBox.h"

namespace vantu {

using namespace platform::ui::tmpl;

const platform::ui::DialogTemplate CAboutDlg::Template{
    TemplateId, Title, 217, 55, platform::ui::kPopupWithClose, {
        Label(CAboutDlg::Text, 40, 17, 130, 8),
        DefPushButton(platform::process::IDOK, "OK", 178, 7, 32, 14),
    }};

} // namespace vantu
