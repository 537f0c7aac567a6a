#pragma once
// "About Nerivade Sub-Bottom": the program's icon, its name and version, and
// an OK button.

#include "platform/ui/Dialog.h"

namespace subbottom {

class CAboutDlg : public platform::ui::Dialog {
public:
    static constexpr const char* Text = "Nerivade - Sub-Bottom Version 4.09";
    static const platform::ui::DialogTemplate Template;
    explicit CAboutDlg(platform::ui::Window* parent = nullptr) : Dialog(Template, parent) {}
};

} // namespace subbottom
