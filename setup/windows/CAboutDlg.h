#pragma once
// NerivadeSetup's about box and the box of an unsupported system type.

#include "platform/ui/Dialog.h"

namespace setup {

class CAboutDlg : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit CAboutDlg(platform::ui::Window* parent = nullptr) : Dialog(Template, parent) {}
};

class ConfigErrorDlg : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit ConfigErrorDlg(platform::ui::Window* parent = nullptr) : Dialog(Template, parent) {}
};

}  // namespace setup
