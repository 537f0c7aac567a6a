#pragma once
// The mix-in of a settings page that keeps its controls and its data in
// step without OK or Apply: the data's change count is the only truth, the
// page reloads its controls whenever that count moved, and stores its
// controls as soon as the user commits an edit, clicks, picks or spins. The
// owning sheet's timer calls Poll.
//
//   class CfgSonar : public platform::ui::PropertyPage, public DoIOHandler {
//       CfgSonar() : PropertyPage(Template) {
//           On(CBN_SELCHANGE, 135, [this] { DoIO(0); });   // own entries first
//           RouteStandardControls();                       // then ids 100 … 5000
//       }
//       int GetChangeCount() override { return sonar.GetReplyCount(); }
//       int ExchangeData(int toControls) override;        // the exchange routines
//       platform::ui::Dialog* GetWindow() override { return this; }
//   };

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {
class Dialog;
class Window;
} // namespace platform::ui

namespace vantu {

// The standard reactions of a page to its controls with ids 100 … 5000,
// routed after the page's own entries (the first matching entry wins):
// an edit losing the focus, a click and (when `selectionStores`) a combo
// selection store; a text change (and Enter in an edit) goes to
// `editChanged`; a spin step to `spin`. An edit gaining the focus clears the
// Enter flags, so an Enter pressed elsewhere does not commit its first
// keystroke.
struct PageRoutes {
    std::function<void()> store;
    std::function<void()> editChanged;
    std::function<void()> spin; // may be empty
    bool selectionStores = true;
};
// While an exchange routine writes a page's control, the notifications the
// write raises (a text set raises EN_CHANGE as typing does) are the page's
// own doing, not the operator's: the routed reactions below ignore them, so
// a page half-way through loading never stores its half-filled controls.
class PageFill {
public:
    explicit PageFill(const platform::ui::Window* page);
    ~PageFill();
    PageFill(const PageFill&) = delete;
    PageFill& operator=(const PageFill&) = delete;
    static bool Active(const platform::ui::Window* page);

private:
    const platform::ui::Window* page_;
};

constexpr int PageFirstControlId = 100;
constexpr int PageLastControlId = 5000;
void RoutePageControls(platform::ui::Window& page, const PageRoutes& routes);
// The routing of a page that stores by itself: a commit stores, a text
// change stores only after Enter (and clears the flag).
void RouteStoringControls(platform::ui::Window& page, std::function<void()> store, bool selectionStores = true);

// The files a multi-selection chose: the folder and the names in it.
struct BrowseFileList {
    std::string folder;
    std::vector<std::string> names;
};

class DoIOHandler {
public:
    virtual ~DoIOHandler() = default;

    // The change count of the data the page shows.
    virtual int GetChangeCount() = 0;
    // 1 writes the data into the controls, 0 reads the controls into the
    // data and applies it; returns the changes counted.
    virtual int ExchangeData(int toControls) = 0;
    // At the end of each poll while the page is visible.
    virtual void OnPollVisible() {}
    // At the start of each poll, shown or not.
    virtual void OnPoll() {}
    // The window that carries the mix-in.
    virtual platform::ui::Dialog* GetWindow() = 0;

    // Loads the controls the first time.
    void EnsureLoaded();
    // Exchanges in the direction; a counted store reloads at once.
    void DoIO(int toControls);
    // The timer step: pending spin store first, then a reload when the
    // data's count moved; nothing while the window is missing or hidden
    // (OnPoll runs whenever the window exists).
    void Poll();
    void OnControlChanged();
    // Stores only when the Enter flag was set (and clears it).
    void OnEditChanged();
    void OnSpinDelta() { storePending = 1; }

    // Offers the open-file dialog for the edit: one filter "*.<extension>",
    // the edit's folder part as the starting folder ("." when none) and its
    // name part as the proposed name. The chosen path, relative to the
    // working folder when under it and without the extension when
    // `cutExtension`, goes into the edit and the page stores. With a list,
    // several files may be chosen: the list gets them, the edit the folder
    // followed by '\'. Cancel leaves the edit (and empties the list).
    bool BrowseForFile(int editId, bool mustExist, BrowseFileList* multiSelect, const std::string& title,
                       const std::string& filterName, const std::string& extension, bool cutExtension);

    int lastChangeCount = -1;
    int storePending = 0;
    int loaded = 0;

protected:
    // The standard routing for ids 100 … 5000, after the page's own entries.
    void RouteStandardControls();
};

} // namespace vantu
