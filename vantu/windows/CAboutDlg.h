#pragma once
// "About Vantu": the program's name and an OK button, shown by the main
// frame's "&About Vantu..." command.

#include "platform/ui/Dialog.h"

namespace vantu {

class CAboutDlg : public platform::ui::Dialog {
public:
    static constexpr int TemplateId = 100;
    static constexpr const char* Title = "About Vantu";
    static constexpr const char* Text = "Vantu";
    static const platform::ui::DialogTemplate Template;
    explicit CAboutDlg(platform::ui::Window* parent = nullptr) : Dialog(Template, parent) {}
};

} // namespace vantu
