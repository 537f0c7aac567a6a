#pragma once
// The About box: the program icon, the name with its version, and OK.

#include "platform/ui/Dialog.h"

namespace coveragemapper {

class CAboutDlg : public platform::ui::Dialog {
public:
    static constexpr const char* kText = "NerivadeCoverageMapper Version 1.07";
    explicit CAboutDlg(platform::ui::Window* parent = nullptr);
};

} // namespace coveragemapper
