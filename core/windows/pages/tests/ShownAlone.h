#pragma once
// A plain sheet showing one page as its only tab, for the page tests of
// both programs.

#include "platform/ui/Application.h"
#include "platform/ui/PropertySheet.h"

namespace vantu::test {

struct ShownAlone {
    explicit ShownAlone(platform::ui::PropertyPage& page) : sheet("Sheet")
    {
        sheet.AddPage(&page);
        sheet.Create();
        sheet.ShowWindow(platform::ui::SW_SHOW);
        platform::ui::Application::PumpMessages();
    }
    ~ShownAlone() { sheet.DestroyWindow(); }
    platform::ui::PropertySheet sheet;
};

} // namespace vantu::test
