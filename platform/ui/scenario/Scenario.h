#pragma once
// Drives a whole program the way a person would, for scenario tests: the
// program is started through its own application object on the offscreen
// platform, and a script then works it through real events only. A menu
// command is opened as the menu opens it (the popup prepared, its item
// triggered); every window the command opens is checked and closed with the
// keys or buttons a person would use; nothing reaches into a dialog's code.
//
// The script runs inside the program's message loop (its main loop, or the
// modal loop of a program whose main window is a dialog), so modal windows
// opened by a command run their own loops while the driver keeps watching.

#include "platform/testing/Wait.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui::scenario {

using namespace std::chrono_literals;

// The offscreen screen the program sees; call before the application object
// of the process is made (the scenario test main does it: 1280 x 1024).
void UseScreen(int width, int height);

// A window or view as the test sees it.
struct Seen {
    std::string title;  // a window's title; a view's kind
    int width = 0;
    int height = 0;
    bool visible = false;
};

// What opening one menu command did.
struct Outcome {
    std::string command;       // "File > Open..."
    bool enabled = false;      // false: the menu showed it disabled; not run
    std::vector<Seen> opened;  // every window it opened, as first shown
    bool allClosed = true;     // each of them went with Escape, Cancel, OK or Close
    std::string closedWith;    // how the last one went ("Escape", "Cancel", ...)
};

// Runs `script` once the message loop runs (the next turn of whatever loop
// is running or starts next).
void RunInLoop(std::function<void()> script);

// RunInLoop for a test's whole script: when the script returns (or stops on
// a failed assertion) with the main window still shown, the program is ended
// (its main dialog cancelled, or the message loop left with code 3), so that
// a failing script never leaves the test waiting.
void RunScript(std::function<void()> script);

// Lets the message loop run for a while (timers, paints, sockets).
void Pump(std::chrono::milliseconds time);

// Waits until the program shows its main window (its largest visible
// top-level window); true when it did within `timeout`.
bool WaitForMainWindow(std::chrono::milliseconds timeout = platform::testing::kEventBound);
Seen MainWindow();

// Every command of every menu of the main window, in menu order, as
// "Menu > Sub menu > Command" with the mnemonic marks and shortcuts dropped; the
// entries the window adds to its system menu as "System > Entry".
std::vector<std::string> MenuCommands();

// Opens `command` as the menu does and closes what it opens.
Outcome Open(const std::string& command);

// Chooses `command` as the menu does and leaves what it opens open (a
// modeless window stays for the script to look at); false when the menu
// has no such command or shows it disabled.
bool Choose(const std::string& command);
// Brings up the tab reading `caption` of a shown window's tab bar (a
// property sheet's page) as a person does: a click on it, or Ctrl+Tab while
// it is scrolled out of sight; false when no shown window has such a tab
// within `timeout`, or it did not come up.
bool ChooseTab(const std::string& caption, std::chrono::milliseconds timeout = platform::testing::kEventBound);
// Presses a key in the main window as the keyboard does (a virtual-key code,
// as accelerator tables name keys: VK_F1), with Shift held when `shift`, and
// closes what it opens as Open does. The outcome's command names the key.
Outcome Press(int virtualKey, bool shift = false);

// Chooses the item reading `item` from a drop-down list on the main window's
// tool bars as a person does: the list opened and the item taken with Return.
// False when no shown, enabled list has such an item or the choice did not
// take.
bool ChooseFromToolBarList(const std::string& item);

// Whether the program still answers: an event posted now is handled within
// `timeout` and the main window is still shown.
bool Responsive(std::chrono::milliseconds timeout = platform::testing::kEventBound);

// The views of the main window (the framework's view windows) as they are now.
std::vector<Seen> Views();

// Runs `command` (File > Exit) as the menu does, answering every question it
// asks so as to go on (Yes, Save, OK, else the default button; Return in
// other windows); true when the main window went within 30 s.
bool Finish(const std::string& command);

// The tool tips of the buttons on the main window's tool bars, as a person
// hovering over each would read them (empty: none).
std::vector<std::string> ToolTips();

// The checks every scenario makes, as test expectations:
// - the main window is shown with a size, and each of its shown views has one;
//   no button of its tool bars has a bare number for a tool tip;
void ExpectMainWindowAndViews();
// - every menu command but those starting with one of `except` opens what it
//   opens visible and with a size, that closes as a person closes it, and the
//   program still answers afterwards. Returns the commands opened.
std::vector<std::string> ExpectEveryMenuCommand(const std::vector<std::string>& except);

// The topmost window (the active modal one, else the main window) and the
// texts of its enabled buttons.
Seen TopWindow();
std::vector<std::string> Buttons();
// Clicks the topmost window's button reading `button` with a posted mouse
// press and release; returns at once (what the click opens runs in the
// message loop). False when there is no such button.
bool Click(const std::string& button);

// Opens the main window's context menu as a right click on its background
// does, chooses `entry` from it with Return as a person does, and closes
// what it opens as Open does. The outcome's command is "Context > entry"
// (not enabled when no menu opened or it has no such enabled entry).
Outcome OpenFromContextMenu(const std::string& entry);

// Opens the menu `menu` of the main window's menu bar ("View"), its context
// menu ("Context") or its system menu's entries ("System") as a person does,
// saves a picture of it as it shows (PNG, `name` in the build tree's
// screenshots folder) and closes it again. False when there is no such menu
// or the picture was not saved.
bool SaveMenuPicture(const std::string& menu, const std::string& name);

// Waits until a shown window has a label, edit or box whose text holds
// `fragment`; true when one did within `timeout`.
bool WaitForText(const std::string& fragment, std::chrono::milliseconds timeout = platform::testing::kEventBound);

// Waits until a message box whose text holds `fragment` shows (modal boxes
// run loops of their own, so it is watched from a timer) and answers it
// with `button`, as a person reads and closes it; true when one did within
// `timeout` and it closed.
bool AnswerBox(const std::string& fragment, const std::string& button, std::chrono::milliseconds timeout = platform::testing::kEventBound);
// Walks a program through a sequence of modal windows (a wizard) as a person
// would: every tenth of a second, the topmost window's first button of
// `preference` that it shows is clicked (posted mouse events), once per
// window shown, at most `limit` clicks. Runs in whatever loop runs, from its
// making to its end.
class ClickThrough {
public:
    ClickThrough(std::vector<std::string> preference, int limit = 30);
    ~ClickThrough();
    ClickThrough(const ClickThrough&) = delete;
    ClickThrough& operator=(const ClickThrough&) = delete;

    // Every window clicked in, as it was when clicked, with the button.
    struct Step {
        Seen window;
        std::string button;
    };
    std::vector<Step> Steps() const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

// The scenario of a program with menus, scheduled with RunScript: once the
// main window shows and `settle` of the message loop has passed, the window
// and its views are checked (ExpectMainWindowAndViews, at least one view when
// `views`), every menu command but `exitCommand` and the others of "File > Exit..." is opened and closed
// (ExpectEveryMenuCommand), then `more` runs (what the menus do not reach:
// keys, tool bar lists), and `exitCommand` ends the run (Finish; an empty
// one: the title bar's close box), setting `exited`. The caller then runs the program's loop.
// `first` runs before the menus are worked: the program as it started.
void ScheduleEveryCommandThenExit(const std::string& exitCommand, std::chrono::milliseconds settle, bool views,
                                  bool& exited, std::function<void()> more = {}, std::function<void()> first = {});

// Closes the main window when it is a dialog (the program's whole run), with
// `button` ("Cancel", "OK", "Close") or, empty, with Escape.
bool CloseMainDialog(const std::string& button = "");

}  // namespace platform::ui::scenario
