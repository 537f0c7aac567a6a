#pragma once
// What Vantu's extensions reach: the links, the displays manager (which
// holds the "Status And Control" sheet) and the tick count; null (empty)
// means the program's own.

#include <cstdint>
#include <functional>
#include <memory>

namespace vantu {

class CfgExtension;
class CfgSheet;
class DisplaysManager;
class NetworkLinks;

struct ExtensionServices {
    NetworkLinks* links = nullptr;
    DisplaysManager* displays = nullptr;
    std::function<std::int64_t()> tickMs; // milliseconds of the tick count

    NetworkLinks& Links() const;
    // The sheet of the displays manager, or null when there is none.
    CfgSheet* Sheet() const;
    std::int64_t TickMs() const;

    // At startup phase 1, when there is a sheet, the extension's page joins
    // it; `make` builds the page the first time.
    template <class Page, class Make>
    void AddPageAtStartup(int phase, std::unique_ptr<Page>& page, Make make) const
    {
        if (phase != 1)
            return;
        CfgSheet* sheet = Sheet();
        if (!sheet)
            return;
        if (!page)
            page = make();
        AddToSheet(*sheet, page.get());
    }

private:
    static void AddToSheet(CfgSheet& sheet, CfgExtension* page);
};

} // namespace vantu
