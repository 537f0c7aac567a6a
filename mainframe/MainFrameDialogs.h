#pragma once
// The main frame's dialog slots: one slot per modeless dialog class, holding
// the dialog object and its open flag. The three record pages share one open
// flag, the image capture page has four slots (index 0..3), and the three
// diagnostic pages have no open flag at all. A slot is empty (no object),
// open (object, flag set) or closed by its user (object, flag clear).
//
// The dialog classes live in the folders above the frame; the application
// registers a factory per class name at start-up, and a command whose class
// is not registered stays disabled:
//
//   dialogs.Register("ConfigAlerts", [](int) { return std::make_unique<ConfigAlerts>(); });
//   dialogs.Toggle("ConfigAlerts");          // opens; a second call closes
//   dialogs.Service("ConfigAlerts");         // the periodic slot rule
//
// User-interface thread only.

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mainframe/FrameDialog.h"

namespace nerivade {

class MainFrameDialogs {
public:
    // Makes the object of a class; index is the image capture slot (else 0).
    using Factory = std::function<std::unique_ptr<FrameDialog>(int index)>;
    enum class State { Empty, Open, Closed };

    // parent: the frame, parent of every dialog window.
    explicit MainFrameDialogs(platform::ui::Window& parent);
    ~MainFrameDialogs();
    MainFrameDialogs(const MainFrameDialogs&) = delete;
    MainFrameDialogs& operator=(const MainFrameDialogs&) = delete;

    // The classes that have a slot, with the dialog template each is made from.
    static const std::vector<std::pair<std::string, int>>& Classes();
    static bool Known(const std::string& className);

    void Register(const std::string& className, Factory factory);
    bool IsRegistered(const std::string& className) const;

    // The toggle: closes an existing dialog (Finish, destroy, flag clear) and
    // returns null; otherwise sets the flag, makes the dialog, gives it the
    // way back, creates its window with the title given (when not empty) and
    // shows it. Null too when the class is not registered.
    FrameDialog* Toggle(const std::string& className, int index = 0, const std::string& title = {});
    // The two halves of the toggle.
    FrameDialog* Open(const std::string& className, int index = 0, const std::string& title = {});
    // `finish` false: the dialog goes without its Finish step, as when the
    // program itself takes it away (the operator did not answer it).
    void Close(const std::string& className, int index = 0, bool finish = true);

    FrameDialog* Get(const std::string& className, int index = 0) const;
    State GetState(const std::string& className, int index = 0) const;
    bool OpenFlag(const std::string& className, int index = 0) const;

    // The slot rule: an empty slot is skipped (false); a closed dialog is
    // destroyed; an open one whose window is shown is refreshed (unless
    // refresh is false).
    bool Service(std::string_view className, int index = 0, bool refresh = true);
    // A chain: only the first slot of the list that holds a dialog is serviced.
    void ServiceFirstOf(std::initializer_list<const char*> classNames);

    // After a configuration load: open dialogs re-read their settings,
    // closed ones are destroyed.
    void ReloadOpenDialogs();

    // Runs before a closed dialog of the class is destroyed by the slot rule,
    // the reload or the frame's command that closes it.
    void SetClosingStep(const std::string& className, std::function<void()> step);

    // Destroys every dialog, whatever its flag.
    void DestroyAll();

private:
    struct Slot {
        std::unique_ptr<FrameDialog> object;
        std::string flag;  // key of the open flag; empty: none
        std::string className;
        int index = 0;
    };
    Slot* Find(const std::string& className, int index);
    const Slot* Find(const std::string& className, int index) const;
    void Destroy(Slot& slot, const std::string& className, bool finish);
    // Puts a dialog object into a slot, or takes it out, keeping `held_`.
    void Hold(Slot& slot, std::unique_ptr<FrameDialog> object);
    std::unique_ptr<FrameDialog> Release(Slot& slot);
    static std::string Key(const std::string& className, int index);
    // Open: the named reload; closed: destroyed. False for an empty slot.
    bool Reload(const std::string& className, int index, void (FrameDialog::*reload)());
    void ReloadFirstOf(std::initializer_list<const char*> classNames, void (FrameDialog::*reload)());

    platform::ui::Window& parent_;
    std::map<std::string, Slot> slots_;
    // The slots that hold a dialog, in no order: the periodic slot rule goes
    // through some fifty classes five times a second, and almost all of their
    // slots are empty.
    std::vector<Slot*> held_;
    std::map<std::string, bool> flags_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::function<void()>> closingSteps_;
};

}  // namespace nerivade
