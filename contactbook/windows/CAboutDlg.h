#pragma once
// "About Nerivade Contact Book": the program's name and version and an OK button.

#include "platform/ui/Dialog.h"

namespace contactbook {

class CAboutDlg : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit CAboutDlg(platform::ui::Window* parent = nullptr) : Dialog(Template, parent) {}
};

} // namespace contactbook
