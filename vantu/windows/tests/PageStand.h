#pragma once
// A page of the control sheet shown on the only tab of a sheet of its own.

#include "platform/ui/Application.h"
#include "platform/ui/PropertyPage.h"
#include "platform/ui/PropertySheet.h"

namespace vantu::test {

struct ShownPage {
    explicit ShownPage(platform::ui::PropertyPage& page) : sheet("Sheet")
    {
        sheet.AddPage(&page);
        sheet.Create();
        sheet.ShowWindow(platform::ui::SW_SHOW);
        platform::ui::Application::PumpMessages();
    }
    ~ShownPage() { sheet.DestroyWindow(); }
    platform::ui::PropertySheet sheet;
};

} // namespace vantu::test
