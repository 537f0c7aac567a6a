/*
 * Lays out the About box as a static template and hands it to the Dialog base, which does the
 * rest.
 */
#include "coveragemapper/windows/CAboutDlg.h"

#include "coveragemapper/windows/CoverageMapperResources.h"
#include "platform/process/MessageBox.h"
#include "platform/ui/DialogTemplate.h"

namespace coveragemapper {

namespace {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate& AboutTemplate()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid for every dialog made from it.
    static const DialogTemplate t{kAboutDialog, "About NerivadeCoverageMapper", 235, 55, kPopupWithClose, {
        Picture(IDC_STATIC, kFrameResource, 11, 17, 20, 20),
        Label(IDC_STATIC, CAboutDlg::kText, 40, 17, 150, 8),
        DefPushButton(platform::process::IDOK, "OK", 196, 7, 32, 14),
    }};
    return t;
}

} // namespace

CAboutDlg::CAboutDlg(platform::ui::Window* parent) : Dialog(AboutTemplate(), parent) {}

} // namespace coveragemapper
