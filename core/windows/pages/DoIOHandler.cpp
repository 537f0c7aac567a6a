/*
 * Carries a settings page between its controls and its data. Control notifications and the timer's
 * Poll both end in DoIO, which loads or stores through the page's ExchangeData and then notes the
 * data's change count. While a page is being filled it stands in a shared list, and the routed
 * store, edit and spin handlers drop notifications for listed pages. Typed text is stored when an
 * Enter flag is found set, whereas a spin step is just marked and waits for a poll of the visible
 * page.
 */
#include "core/windows/pages/DoIOHandler.h"

#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Dialog.h"
#include "core/windows/pages/EnterFlags.h"
#include "core/windows/pages/PageExchange.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

namespace vantu {

using namespace platform::ui;

namespace {

// The pages whose controls an exchange routine is writing (user-interface
// thread only; nested fills of one page count once each).
std::vector<const Window*>& Filling()
{
    static std::vector<const Window*> pages;
    return pages;
}

} // namespace

PageFill::PageFill(const Window* page) : page_(page) { Filling().push_back(page_); }

PageFill::~PageFill()
{
    std::vector<const Window*>& pages = Filling();
    // Fills of one page may nest, so the search runs from the newest entry and removes a single
    // one; an outer fill keeps its own entry and the page stays active.
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
        if (*it == page_) {
            // erase needs a forward iterator, and base() of a reverse iterator points one element
            // further on, hence the step by next first.
            pages.erase(std::next(it).base());
            break;
        }
}

bool PageFill::Active(const Window* page)
{
    const std::vector<const Window*>& pages = Filling();
    // A fill may have been opened with a null page; asking for null still answers false.
    return page && std::find(pages.begin(), pages.end(), page) != pages.end();
}

void RoutePageControls(Window& page, const PageRoutes& routes)
{
    const int first = PageFirstControlId, last = PageLastControlId;
    const Window* self = &page;
    page.OnRange(EN_SETFOCUS, first, last, [](Notification&) { ClearEnterFlags(); });
    if (routes.store) {
        // The handler takes its own copy of the function, so the routes may be a temporary, but it
        // keeps the page by address.
        auto store = [f = routes.store, self](Notification&) {
            if (!PageFill::Active(self))
                f();
        };
        page.OnRange(EN_KILLFOCUS, first, last, store);
        page.OnRange(BN_CLICKED, first, last, store);
        if (routes.selectionStores)
            page.OnRange(CBN_SELCHANGE, first, last, store);
    }
    if (routes.editChanged) {
        auto changed = [f = routes.editChanged, self](Notification&) {
            if (!PageFill::Active(self))
                f();
        };
        page.OnRange(EN_CHANGE, first, last, changed);
        // Enter in a one-line edit: the key hook has just set the flags.
        page.OnRange(EN_MAXTEXT, first, last, changed);
    }
    if (routes.spin)
        page.OnRange(UDN_DELTAPOS, first, last, [f = routes.spin, self](Notification&) {
            if (!PageFill::Active(self))
                f();
        });
}

void RouteStoringControls(Window& page, std::function<void()> store, bool selectionStores)
{
    PageRoutes routes;
    // Copies store into the lambda before the move below empties it; in the other order Enter
    // would call an empty function.
    routes.editChanged = [store] {
        if (TakeEnterFlag(EnterFlag::Second))
            store();
    };
    routes.store = std::move(store);
    routes.selectionStores = selectionStores;
    RoutePageControls(page, routes);
}

void DoIOHandler::RouteStandardControls()
{
    Dialog* page = GetWindow();
    if (!page)
        return;
    RoutePageControls(*page, {[this] { OnControlChanged(); }, [this] { OnEditChanged(); }, [this] { OnSpinDelta(); }});
}

void DoIOHandler::EnsureLoaded()
{
    if (loaded)
        return;
    // Set before the load because DoIO calls EnsureLoaded again; otherwise the two would recurse
    // without end.
    loaded = 1;
    DoIO(1);
}

void DoIOHandler::DoIO(int toControls)
{
    // A store on a page not yet loaded fills the controls first, so ExchangeData(0) does not read
    // controls that were never written.
    EnsureLoaded();
    if (toControls == 1) {
        // Whatever the page writes into its controls while loading them is
        // not the operator's edit.
        const PageFill fill(GetWindow());
        ExchangeData(1);
    } else if (ExchangeData(toControls) != 0) {
        // A counted store may have clamped or refused what was typed, so the controls are
        // rewritten from the data.
        const PageFill fill(GetWindow());
        ExchangeData(1);
    }
    // Read after the exchange, so a count moved by this very store does not look like a foreign
    // change to the next poll.
    lastChangeCount = GetChangeCount();
}

void DoIOHandler::Poll()
{
    Dialog* page = GetWindow();
    if (!page || !page->HasWindow())
        return;
    OnPoll();
    if (!page->IsWindowVisible())
        return;
    // Taken before the pending store: if that store moves the count from 7 to 8, n is still 7, and
    // one more reload follows that leaves lastChangeCount at 8.
    const int n = GetChangeCount();
    if (storePending) {
        storePending = 0;
        EnsureLoaded();
        DoIO(0);
    }
    if (n != lastChangeCount) {
        lastChangeCount = n;
        EnsureLoaded();
        DoIO(1);
    }
    OnPollVisible();
}

void DoIOHandler::OnControlChanged()
{
    EnsureLoaded();
    DoIO(0);
}

void DoIOHandler::OnEditChanged()
{
    if (!TakeEnterFlag(EnterFlag::Page))
        return;
    EnsureLoaded();
    DoIO(0);
}

bool DoIOHandler::BrowseForFile(int editId, bool mustExist, BrowseFileList* multiSelect, const std::string& title,
                                const std::string& filterName, const std::string& extension, bool cutExtension)
{
    Dialog* page = GetWindow();
    if (!page)
        return false;
    const std::string text = page->GetDlgItemText(editId);
    FileDialogRequest request;
    request.title = title;
    request.filters = {{filterName, "*." + extension}};
    // "data\a.cfg" splits into folder "data" and name "a.cfg"; both kinds of slash count.
    const std::size_t cut = text.find_last_of("/\\");
    request.initialFolder = cut == std::string::npos ? "." : text.substr(0, cut);
    request.initialName = cut == std::string::npos ? text : text.substr(cut + 1);
    request.flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | (mustExist ? OFN_FILEMUSTEXIST : 0u)
        | (multiSelect ? OFN_ALLOWMULTISELECT | OFN_EXPLORER : 0u);
    request.owner = page;
    if (multiSelect)
        *multiSelect = {};
    std::optional<FileDialogResult> chosen = ChooseFile(request);
    if (!chosen || chosen->names.empty())
        return false;
    std::string path;
    if (multiSelect && chosen->names.size() > 1) {
        multiSelect->folder = chosen->folder;
        multiSelect->names = chosen->names;
        path = chosen->folder + "\\";
    } else {
        if (multiSelect)
            *multiSelect = {chosen->folder, chosen->names};
        path = chosen->Path();
    }
    std::error_code error;
    // The error-code overload does not throw when the folder can't be read; an empty folder is
    // then passed on and the path stays as chosen.
    const std::string working = std::filesystem::current_path(error).string();
    page->SetDlgItemText(editId, BrowsePathResult(path, error ? std::string() : working, extension, cutExtension));
    EnsureLoaded();
    DoIO(0);
    return true;
}

} // namespace vantu
