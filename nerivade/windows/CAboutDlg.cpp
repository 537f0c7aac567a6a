/*
 * Composes the whole message once in the constructor, from the table row of the system type, and
 * puts it into the template's empty label when the dialog initialises.
 */
#include "nerivade/windows/CAboutDlg.h"

#include "core/app/SystemTypes.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/DialogTemplate.h"

namespace nerivade {

namespace {

using namespace platform::ui;
using namespace platform::ui::tmpl;

constexpr int kProgramIcon = 128;

const DialogTemplate& AboutTemplate()
{
    static const DialogTemplate t{100, "About Nerivade", 217, 55, kPopupWithClose, {
        Picture(IDC_STATIC, kProgramIcon, 11, 17, 20, 20),
        Label(1223, "", 40, 17, 170, 16),
        DefPushButton(platform::process::IDOK, "OK", 178, 34, 32, 14),
    }};
    return t;
}

}  // namespace

const char* const CAboutDlg::kVersion = "1.0";

CAboutDlg::CAboutDlg(int systemType)
    : Dialog(AboutTemplate()), text_(SystemTypeLookup(systemType).about + " Version " + kVersion)
{
}

bool CAboutDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // kTextId is 1223, the id of the empty label in AboutTemplate; the two numbers must stay
    // equal.
    SetDlgItemText(kTextId, text_);
    return true;
}

}  // namespace nerivade
