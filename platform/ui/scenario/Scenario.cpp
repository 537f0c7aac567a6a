#include "platform/ui/scenario/Scenario.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/ui/Application.h"
#include "platform/ui/QtControls.h"
#include "platform/testing/Wait.h"

namespace platform::ui::scenario {
namespace {

QPointer<QWidget> mainWindow;

std::string Clean(const QString& text)
{
    QString t = text.section('\t', 0, 0);
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == '&' && i + 1 < t.size()) {
            ++i;  // "&&" is one ampersand; "&x" marks x
        }
        out += t[i];
    }
    return out.toStdString();
}

// A window a person would see and close: not a tool tip, menu or drop-down.
bool IsShownWindow(QWidget* w)
{
    if (w == nullptr || !w->isWindow() || !w->isVisible()) return false;
    const Qt::WindowType type = w->windowType();
    return type != Qt::ToolTip && type != Qt::Popup && type != Qt::SplashScreen && type != Qt::Desktop;
}

std::vector<QWidget*> ShownWindows()
{
    std::vector<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (IsShownWindow(w)) out.push_back(w);
    }
    return out;
}

Seen SeenOf(QWidget* w)
{
    Seen s;
    s.title = w->windowTitle().toStdString();
    s.width = w->width();
    s.height = w->height();
    s.visible = w->isVisible();
    return s;
}

void PostKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = w->focusWidget() != nullptr ? w->focusWidget() : w;
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

// A click as the mouse makes it: press and release posted to the button, so
// that whatever the click opens runs in the message loop, not in the caller.
void PostClick(QAbstractButton* b)
{
    const QPointF at(b->width() / 2.0, b->height() / 2.0);
    const QPointF global = b->mapToGlobal(at);
    QCoreApplication::postEvent(
        b, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        b, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// The first enabled, visible button of `w` whose text reads as one of `names`.
QAbstractButton* ButtonNamed(QWidget* w, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->isEnabled() && Clean(b->text()) == name) return b;
        }
    }
    return nullptr;
}

// Watches for windows that were not there before and closes each of them as a
// person would: Escape first, then a closing button, then the title bar's
// close. In `answer` mode (ending the program) boxes get their default button.
class Closer {
public:
    Closer(bool answer) : answer_(answer)
    {
        for (QWidget* w : ShownWindows()) before_.insert(w);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start(50);
    }
    ~Closer() { timer_.stop(); }

    // Takes note of the windows shown since the last look.
    void Scan()
    {
        for (QWidget* w : ShownWindows()) {
            if (before_.count(w) != 0 || w == mainWindow) continue;
            bool known = false;
            for (const Watch& watch : watches_) known = known || watch.window == w;
            if (!known) {
                watches_.push_back({QPointer<QWidget>(w), 0});
                opened.push_back(SeenOf(w));
            }
        }
    }

    void Tick()
    {
        Scan();
        for (Watch& watch : watches_) {
            QWidget* w = watch.window;
            if (w == nullptr || !w->isVisible()) continue;
            const int tick = ++watch.ticks;
            if (answer_) {
                if (tick % 10 == 2) {
                    // A question on the way out is answered to go on (save,
                    // replace the file); otherwise the window's default.
                    auto* box = qobject_cast<QMessageBox*>(w);
                    if (QAbstractButton* go = box != nullptr ? ButtonNamed(w, {"Yes", "Save", "OK"}) : nullptr) {
                        PostClick(go);
                    } else if (box != nullptr && box->defaultButton() != nullptr) {
                        PostClick(box->defaultButton());
                    } else {
                        PostKey(w, Qt::Key_Return);
                    }
                }
                continue;
            }
            // Escape, then a closing button, then the title bar's close.
            if (tick == 2) {
                PostKey(w, Qt::Key_Escape);
                closedWith = "Escape";
            } else if (tick == 30) {
                if (QAbstractButton* b = ButtonNamed(w, {"Cancel", "Close", "OK", "No", "Done", "Exit"})) {
                    closedWith = Clean(b->text());
                    PostClick(b);
                }
            } else if (tick == 60) {
                closedWith = "the title bar";
                QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
            } else if (tick == 90) {
                closedWith = "";
                allClosed = false;  // nothing a person could do closed it
                before_.insert(w);
            }
        }
    }

    bool Busy() const
    {
        for (const Watch& watch : watches_) {
            if (watch.window != nullptr && watch.window->isVisible() && before_.count(watch.window) == 0) return true;
        }
        return false;
    }

    std::vector<Seen> opened;
    bool allClosed = true;
    std::string closedWith;

private:
    struct Watch {
        QPointer<QWidget> window;
        int ticks = 0;
    };
    bool answer_;
    std::set<QWidget*> before_;
    std::vector<Watch> watches_;
    QTimer timer_;
};

QMenuBar* MenuBarOf(QWidget* w)
{
    if (w == nullptr) return nullptr;
    if (auto* bar = w->findChild<QMenuBar*>()) return bar;
    return nullptr;
}

void Collect(QWidget* menu, const std::string& prefix, std::vector<std::string>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const std::string name = prefix + Clean(a->text());
        if (QMenu* popup = a->menu()) {
            Collect(popup, name + " > ", out);
        } else {
            out.push_back(name);
        }
    }
}

// The entries the window adds to its system menu (Alt+Space).
QMenu* SystemMenuOf(QWidget* w)
{
    if (w == nullptr) return nullptr;
    return w->findChild<QMenu*>(QStringLiteral("systemMenuEntries"), Qt::FindDirectChildrenOnly);
}

// Finds `command`'s item, preparing each popup on the way as opening it does.
QAction* Prepare(const std::string& command)
{
    QWidget* menu = MenuBarOf(mainWindow);
    std::string rest = command;
    if (rest.rfind("System > ", 0) == 0) {
        menu = SystemMenuOf(mainWindow);
        rest = rest.substr(9);
    }
    while (menu != nullptr) {
        const auto slash = rest.find(" > ");
        const std::string part = rest.substr(0, slash);
        QAction* found = nullptr;
        for (QAction* a : menu->actions()) {
            if (!a->isSeparator() && Clean(a->text()) == part) {
                found = a;
                break;
            }
        }
        if (found == nullptr) return nullptr;
        if (slash == std::string::npos) return found->menu() == nullptr ? found : nullptr;
        QMenu* popup = found->menu();
        if (popup == nullptr) return nullptr;
        emit popup->aboutToShow();
        menu = popup;
        rest = rest.substr(slash + 3);
    }
    return nullptr;
}

// The menu that holds `action` and the menus that open it, up to the menu
// bar (`bar`, else null): outermost first. Empty when the action is in no menu.
std::vector<QMenu*> MenusOf(QAction* action, QMenuBar*& bar)
{
    std::vector<QMenu*> chain;
    bar = nullptr;
    QAction* item = action;
    while (item != nullptr) {
        QMenu* holder = nullptr;
        for (QObject* o : item->associatedObjects()) {
            if (auto* m = qobject_cast<QMenu*>(o); m != nullptr && m->menuAction() != item) holder = m;
            if (auto* b = qobject_cast<QMenuBar*>(o)) bar = b;
        }
        if (holder == nullptr) break;
        chain.insert(chain.begin(), holder);
        item = holder->menuAction();
    }
    return chain;
}

// Opens the item's menu as a click on its title in the menu bar does (a sub
// menu as the arrow key opens it from its parent) and chooses the item with
// Return, as a person does from the keyboard; the command then runs in the
// message loop, told to the menu bar as a person's choice is. False when the
// menu shows the item disabled.
bool ChooseFromMenu(QAction* action)
{
    QMenuBar* bar = nullptr;
    const std::vector<QMenu*> chain = MenusOf(action, bar);
    if (chain.empty()) return false;
    QMenu* menu = chain.front();
    if (bar != nullptr) {
        bar->setActiveAction(menu->menuAction());  // its update handlers run on the way
    } else {
        const QPoint at = mainWindow != nullptr ? mainWindow->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
        menu->popup(at);
    }
    Application::PumpUntil([menu] { return menu->isVisible(); }, 2s);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        menu->setActiveAction(chain[i]->menuAction());
        QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier));
        QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier));
        menu = chain[i];
        Application::PumpUntil([menu] { return menu->isVisible(); }, 2s);
    }
    if (!action->isEnabled() || !action->isVisible()) {
        for (auto m = chain.rbegin(); m != chain.rend(); ++m) (*m)->hide();
        return false;
    }
    menu->setActiveAction(action);
    QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(menu, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    return true;
}

// The time to `deadline`, none when past.
std::chrono::milliseconds Left(std::chrono::steady_clock::time_point deadline)
{
    const auto left = deadline - std::chrono::steady_clock::now();
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left), std::chrono::milliseconds(0));
}

// Counts what the message loop takes from its queue (queued calls, posted
// messages, input, deferred deletions) while it lives, and sends a marker
// round the queue.
class QueueWatch : public QObject {
public:
    QueueWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~QueueWatch() override
    {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

    // Posts a marker behind everything queued now (and whatever is queued
    // meanwhile) and runs the loop until it comes back; false when it did not
    // by `deadline`.
    bool RoundTrip(std::chrono::steady_clock::time_point deadline)
    {
        const int expected = ++posted_;
        QCoreApplication::postEvent(this, new QEvent(Marker()), Qt::LowEventPriority);
        return Application::PumpUntil([&] { return returned_ >= expected; }, Left(deadline));
    }

    int queued = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MetaCall:
        case QEvent::DeferredDelete:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            ++queued;
            break;
        default:
            if (e->type() >= QEvent::User && e->type() != Marker()) ++queued;  // the framework's messages
            break;
        }
        return QObject::eventFilter(watched, e);
    }

    bool event(QEvent* e) override
    {
        if (e->type() != Marker()) return QObject::event(e);
        ++returned_;
        return true;
    }

private:
    static QEvent::Type Marker()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    int posted_ = 0;
    int returned_ = 0;
};

// What a command or key opened: the command runs (modal windows run their
// loop inside); then the windows that open later (modeless ones, or after
// messages posted on the way) and those still closing. Done once a turn of
// the loop finds nothing queued before its marker, no new window and none
// left to close; a loaded machine only makes the turns slower.
void Settle(Closer& closer, Outcome& outcome)
{
    QueueWatch watch;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::size_t windows = closer.opened.size();
        const int queued = watch.queued;
        const bool back = watch.RoundTrip(deadline);
        closer.Scan();
        if (closer.Busy()) {
            // Being closed as a person closes it, at the closer's pace; then
            // whatever the closing brought.
            Application::PumpUntil([&] { return !closer.Busy(); }, Left(deadline));
            continue;
        }
        if (back && watch.queued == queued && closer.opened.size() == windows) break;
    }
    closer.Tick();
    outcome.opened = closer.opened;
    outcome.allClosed = closer.allClosed && !closer.Busy();
    outcome.closedWith = closer.closedWith;
}

}  // namespace

void UseScreen(int width, int height)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "scenario-screen.json";
    std::ofstream(file) << "{\"synchronousWindowSystemEvents\": false, \"windowFrameMargins\": true,"
                        << " \"screens\": [{\"name\": \"Scenario\", \"x\": 0, \"y\": 0, \"width\": " << width
                        << ", \"height\": " << height
                        << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n";
    ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file.string()).c_str(), 1);
}

void RunInLoop(std::function<void()> script)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(script));
}

void RunScript(std::function<void()> script)
{
    RunInLoop([script = std::move(script)] {
        script();
        if (mainWindow == nullptr || !mainWindow->isVisible()) return;
        if (auto* dialog = qobject_cast<QDialog*>(mainWindow.data())) {
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        } else {
            Application::Quit(3);
        }
    });
}

void Pump(std::chrono::milliseconds time)
{
    Application::PumpUntil([] { return false; }, time);
}

bool WaitForMainWindow(std::chrono::milliseconds timeout)
{
    const bool shown = Application::PumpUntil(
        [] {
            QWidget* best = nullptr;
            for (QWidget* w : ShownWindows()) {
                if (best == nullptr || w->width() * w->height() > best->width() * best->height()) best = w;
            }
            mainWindow = best;
            return best != nullptr;
        },
        timeout);
    return shown;
}

Seen MainWindow()
{
    return mainWindow != nullptr ? SeenOf(mainWindow) : Seen{};
}

std::vector<std::string> MenuCommands()
{
    std::vector<std::string> out;
    if (QMenuBar* bar = MenuBarOf(mainWindow)) Collect(bar, "", out);
    if (QMenu* system = SystemMenuOf(mainWindow)) Collect(system, "System > ", out);
    return out;
}

Outcome Open(const std::string& command)
{
    Outcome outcome;
    outcome.command = command;
    QPointer<QAction> action = Prepare(command);
    if (action == nullptr) return outcome;
    Closer closer(false);
    if (!ChooseFromMenu(action)) return outcome;
    outcome.enabled = true;
    Settle(closer, outcome);
    return outcome;
}

bool Choose(const std::string& command)
{
    QPointer<QAction> action = Prepare(command);
    return action != nullptr && ChooseFromMenu(action);
}

bool ChooseTab(const std::string& caption, std::chrono::milliseconds timeout)
{
    // The sheet a command opened may show a moment later.
    QPointer<QTabBar> bar;
    int index = -1;
    Application::PumpUntil(
        [&] {
            for (QWidget* w : ShownWindows()) {
                for (QTabBar* b : w->findChildren<QTabBar*>()) {
                    if (!b->isVisible()) continue;
                    for (int i = 0; i < b->count(); ++i) {
                        if (Clean(b->tabText(i)) == caption) {
                            bar = b;
                            index = i;
                            return true;
                        }
                    }
                }
            }
            return false;
        },
        timeout);
    if (bar == nullptr) return false;
    if (bar->rect().contains(bar->tabRect(index))) {
        const QPointF at = bar->tabRect(index).center();
        const QPointF global = bar->mapToGlobal(at);
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(bar, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                             type == QEvent::MouseButtonPress ? Qt::LeftButton
                                                                                              : Qt::NoButton,
                                                             Qt::NoModifier));
    } else {
        // A tab scrolled out of sight: Ctrl+Tab steps to it, as from the keyboard.
        QWidget* sheet = bar->parentWidget() != nullptr ? bar->parentWidget() : bar.data();
        for (int step = 0; step < bar->count() && bar != nullptr && bar->currentIndex() != index; ++step) {
            const int before = bar->currentIndex();
            PostKey(sheet, Qt::Key_Tab, Qt::ControlModifier);
            Application::PumpUntil([&] { return bar == nullptr || bar->currentIndex() != before; }, platform::testing::kEventBound);
        }
    }
    return Application::PumpUntil([&] { return bar != nullptr && bar->currentIndex() == index; }, platform::testing::kEventBound);
}

Outcome Press(int virtualKey, bool shift)
{
    Outcome outcome;
    const int key = QtKeyOf(virtualKey);
    outcome.command = (shift ? "Shift+" : "") + QKeySequence(key).toString().toStdString();
    if (mainWindow == nullptr) return outcome;
    Closer closer(false);
    PostKey(mainWindow, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
    outcome.enabled = true;
    Settle(closer, outcome);
    return outcome;
}

bool ChooseFromToolBarList(const std::string& item)
{
    if (mainWindow == nullptr) return false;
    for (QToolBar* bar : mainWindow->findChildren<QToolBar*>()) {
        for (QComboBox* list : bar->findChildren<QComboBox*>()) {
            const int index = list->findText(QString::fromStdString(item));
            if (index < 0 || !list->isVisible() || !list->isEnabled()) continue;
            QPointer<QComboBox> watched = list;
            list->setFocus(Qt::MouseFocusReason);
            list->showPopup();
            if (!Application::PumpUntil([&] { return watched != nullptr && watched->view()->isVisible(); }, platform::testing::kEventBound))
                return false;
            list->view()->setCurrentIndex(list->model()->index(index, list->modelColumn()));
            QCoreApplication::postEvent(list->view(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(list->view(),
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
            return Application::PumpUntil(
                [&] { return watched != nullptr && !watched->view()->isVisible() && watched->currentIndex() == index; },
                platform::testing::kEventBound);
        }
    }
    return false;
}

bool Responsive(std::chrono::milliseconds timeout)
{
    bool handled = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&handled] { handled = true; }, Qt::QueuedConnection);
    return Application::PumpUntil([&] { return handled; }, timeout) && mainWindow != nullptr &&
           mainWindow->isVisible() &&
           // No window left open over it (a main window made of a dialog may
           // be a modal one itself).
           (QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == mainWindow.data());
}

std::vector<Seen> Views()
{
    std::vector<Seen> out;
    if (mainWindow == nullptr) return out;
    for (QWidget* w : mainWindow->findChildren<QWidget*>()) {
        const QVariant kind = w->property("frameworkView");
        if (!kind.isValid()) continue;
        Seen s = SeenOf(w);
        s.title = kind.toString().toStdString();
        s.visible = w->isVisibleTo(mainWindow);
        out.push_back(s);
    }
    return out;
}

bool Finish(const std::string& command)
{
    QPointer<QAction> action = Prepare(command);
    if (action == nullptr) return false;
    Closer closer(true);
    if (!ChooseFromMenu(action)) return false;  // as a person chooses it
    // Until the main window goes, whatever the program asks on the way.
    const bool gone = Application::PumpUntil([] { return mainWindow == nullptr || !mainWindow->isVisible(); }, 30s);
    Application::PumpUntil([&] { return !closer.Busy(); }, platform::testing::kEventBound);
    closer.Tick();
    for (const Seen& w : closer.opened) std::printf("scenario: %s asked in \"%s\"\n", command.c_str(), w.title.c_str());
    std::fflush(stdout);
    return gone;
}

void ExpectMainWindowAndViews()
{
    const Seen main = MainWindow();
    EXPECT_TRUE(main.visible) << main.title;
    EXPECT_GT(main.width, 0) << main.title;
    EXPECT_GT(main.height, 0) << main.title;
    for (const Seen& view : Views()) {
        if (!view.visible) continue;
        EXPECT_GT(view.width, 0) << view.title << " in " << main.title;
        EXPECT_GT(view.height, 0) << view.title << " in " << main.title;
    }
    for (const std::string& tip : ToolTips())
        EXPECT_FALSE(!tip.empty() && tip.find_first_not_of("0123456789") == std::string::npos)
            << "a tool tip of " << main.title << " is the bare number " << tip;
}

std::vector<std::string> ToolTips()
{
    std::vector<std::string> tips;
    if (mainWindow == nullptr) return tips;
    for (QToolBar* bar : mainWindow->findChildren<QToolBar*>())
        for (QAbstractButton* button : bar->findChildren<QAbstractButton*>())
            tips.push_back(button->toolTip().toStdString());
    return tips;
}

std::vector<std::string> ExpectEveryMenuCommand(const std::vector<std::string>& except)
{
    std::vector<std::string> done;
    for (const std::string& command : MenuCommands()) {
        bool skipped = false;
        for (const std::string& prefix : except) skipped = skipped || command.rfind(prefix, 0) == 0;
        if (skipped) continue;
        const Outcome outcome = Open(command);
        std::printf("scenario: %s: %s, %zu window(s)%s%s\n", command.c_str(), outcome.enabled ? "opened" : "disabled",
                    outcome.opened.size(), outcome.closedWith.empty() ? "" : ", closed with ",
                    outcome.closedWith.c_str());
        std::fflush(stdout);
        if (!outcome.enabled) continue;
        done.push_back(command);
        for (const Seen& opened : outcome.opened) {
            EXPECT_TRUE(opened.visible) << command << ": " << opened.title;
            EXPECT_GT(opened.width, 0) << command << ": " << opened.title;
            EXPECT_GT(opened.height, 0) << command << ": " << opened.title;
        }
        EXPECT_TRUE(outcome.allClosed) << command;
        EXPECT_TRUE(Responsive()) << "after " << command;
    }
    return done;
}

QWidget* TopWindowWidget()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow;
}

Seen TopWindow()
{
    QWidget* w = TopWindowWidget();
    return w != nullptr ? SeenOf(w) : Seen{};
}

std::vector<std::string> Buttons()
{
    std::vector<std::string> out;
    if (QWidget* w = TopWindowWidget()) {
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->isEnabled()) out.push_back(Clean(b->text()));
        }
    }
    return out;
}

bool Click(const std::string& button)
{
    QWidget* w = TopWindowWidget();
    QAbstractButton* b = w != nullptr ? ButtonNamed(w, {button}) : nullptr;
    if (b == nullptr) return false;
    PostClick(b);
    return true;
}

namespace {

// Opens the main window's context menu with a right click on its background:
// the menu, or null when none opened.
QMenu* OpenContextMenu()
{
    if (mainWindow == nullptr) return nullptr;
    const QPoint at(4, mainWindow->height() - 4);
    QCoreApplication::postEvent(mainWindow,
                                new QContextMenuEvent(QContextMenuEvent::Mouse, at, mainWindow->mapToGlobal(at)));
    QMenu* menu = nullptr;
    Application::PumpUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; },
                           platform::testing::kEventBound);
    return menu;
}

// Opens the menu bar's menu `title` as a click on it does: the menu, or null.
QMenu* OpenBarMenu(const std::string& title)
{
    QMenuBar* bar = MenuBarOf(mainWindow);
    if (bar == nullptr) return nullptr;
    for (QAction* a : bar->actions()) {
        if (a->menu() == nullptr || Clean(a->text()) != title) continue;
        bar->setActiveAction(a);  // its update handlers run on the way
        QMenu* menu = a->menu();
        return Application::PumpUntil([menu] { return menu->isVisible(); }, platform::testing::kEventBound) ? menu : nullptr;
    }
    return nullptr;
}

}  // namespace

Outcome OpenFromContextMenu(const std::string& entry)
{
    Outcome outcome;
    outcome.command = "Context > " + entry;
    Closer closer(false);
    QMenu* menu = OpenContextMenu();
    if (menu == nullptr) return outcome;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isEnabled() || Clean(a->text()) != entry) continue;
        menu->setActiveAction(a);
        PostKey(menu, Qt::Key_Return);
        outcome.enabled = true;
        Settle(closer, outcome);
        return outcome;
    }
    PostKey(menu, Qt::Key_Escape);
    return outcome;
}

// Opens the entries of the main window's system menu as Alt+Space does.
QMenu* OpenSystemMenu()
{
    QMenu* menu = SystemMenuOf(mainWindow);
    if (menu == nullptr) return nullptr;
    menu->popup(mainWindow->mapToGlobal(QPoint(0, 0)));
    return Application::PumpUntil([menu] { return menu->isVisible(); }, platform::testing::kEventBound) ? menu : nullptr;
}

bool SaveMenuPicture(const std::string& title, const std::string& name)
{
    QMenu* menu = title == "Context" ? OpenContextMenu() : title == "System" ? OpenSystemMenu() : OpenBarMenu(title);
    if (menu == nullptr) return false;
    Pump(100ms);  // painted as it shows
    std::filesystem::create_directories(SCENARIO_SCREENSHOT_DIR);
    const std::string path = std::string(SCENARIO_SCREENSHOT_DIR) + "/" + name;
    const bool saved = menu->grab().save(QString::fromStdString(path), "PNG");
    menu->hide();
    if (QMenuBar* bar = MenuBarOf(mainWindow)) bar->setActiveAction(nullptr);
    Pump(50ms);
    return saved;
}

bool WaitForText(const std::string& fragment, std::chrono::milliseconds timeout)
{
    const QString wanted = QString::fromStdString(fragment);
    return Application::PumpUntil(
        [&] {
            for (QWidget* w : ShownWindows()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->text().contains(wanted))
                    return true;
                for (QLabel* label : w->findChildren<QLabel*>())
                    if (label->isVisible() && label->text().contains(wanted)) return true;
                for (QLineEdit* edit : w->findChildren<QLineEdit*>())
                    if (edit->isVisible() && edit->text().contains(wanted)) return true;
                for (QPlainTextEdit* edit : w->findChildren<QPlainTextEdit*>())
                    if (edit->isVisible() && edit->toPlainText().contains(wanted)) return true;
                for (QTextEdit* edit : w->findChildren<QTextEdit*>())
                    if (edit->isVisible() && edit->toPlainText().contains(wanted)) return true;
            }
            return false;
        },
        timeout);
}

bool AnswerBox(const std::string& fragment, const std::string& button, std::chrono::milliseconds timeout)
{
    const QString wanted = QString::fromStdString(fragment);
    QPointer<QMessageBox> answered;
    bool clicked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (clicked) return;
        for (QWidget* w : ShownWindows()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->text().contains(wanted)) continue;
            if (QAbstractButton* b = ButtonNamed(box, {button})) {
                answered = box;
                clicked = true;
                PostClick(b);
            }
            return;
        }
    });
    watch.start(100);
    // The box goes when answered (and with it, often, its object).
    const bool closed =
        Application::PumpUntil([&] { return clicked && (answered == nullptr || !answered->isVisible()); }, timeout);
    watch.stop();
    return closed;
}

struct ClickThrough::Private {
    std::vector<std::string> preference;
    int limit = 0;
    std::vector<Step> steps;
    QPointer<QWidget> lastWindow;
    QString lastTitle;
    int waited = 0;
    QTimer timer;

    void Tick()
    {
        if (static_cast<int>(steps.size()) >= limit) return;
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr) {
            for (QWidget* shown : ShownWindows()) w = shown;
        }
        if (w == nullptr || !w->isVisible()) return;
        // One click per window shown: wait for the last one to go or change
        // (a wizard page may keep its window and change its text), a second
        // at most.
        if (w == lastWindow && w->windowTitle() == lastTitle && ++waited < 10) return;
        for (const std::string& name : preference) {
            if (ButtonNamed(w, {name}) == nullptr) continue;
            mainWindow = w;
            steps.push_back({SeenOf(w), name});
            lastWindow = w;
            lastTitle = w->windowTitle();
            waited = 0;
            Click(name);
            return;
        }
    }
};

ClickThrough::ClickThrough(std::vector<std::string> preference, int limit) : d_(std::make_unique<Private>())
{
    d_->preference = std::move(preference);
    d_->limit = limit;
    QObject::connect(&d_->timer, &QTimer::timeout, [p = d_.get()] { p->Tick(); });
    d_->timer.start(100);
}

ClickThrough::~ClickThrough() { d_->timer.stop(); }

std::vector<ClickThrough::Step> ClickThrough::Steps() const { return d_->steps; }

void ScheduleEveryCommandThenExit(const std::string& exitCommand, std::chrono::milliseconds settle, bool views,
                                  bool& exited, std::function<void()> more, std::function<void()> first)
{
    exited = false;
    RunScript([exitCommand, settle, views, &exited, more = std::move(more), first = std::move(first)] {
        ASSERT_TRUE(WaitForMainWindow());
        Pump(settle);
        ExpectMainWindowAndViews();
        if (views) {
            EXPECT_FALSE(Views().empty()) << MainWindow().title;
        }
        if (first) first();
        // Every way out of the program waits for the end.
        EXPECT_FALSE(ExpectEveryMenuCommand({"File > Exit", exitCommand.empty() ? "File > Exit" : exitCommand}).empty());
        if (more) more();
        if (!exitCommand.empty()) {
            exited = Finish(exitCommand);
        } else if (mainWindow != nullptr) {
            // The title bar's close box.
            QMetaObject::invokeMethod(mainWindow.data(), "close", Qt::QueuedConnection);
            exited = Application::PumpUntil([] { return mainWindow == nullptr || !mainWindow->isVisible(); }, 30s);
        }
    });
}

bool CloseMainDialog(const std::string& button)
{
    QPointer<QWidget> w = mainWindow;
    if (w == nullptr) return false;
    if (button.empty()) {
        PostKey(w, Qt::Key_Escape);
    } else if (QAbstractButton* b = ButtonNamed(w, {button})) {
        PostClick(b);
    } else {
        return false;
    }
    return Application::PumpUntil([&] { return w == nullptr || !w->isVisible(); }, platform::testing::kEventBound);
}

}  // namespace platform::ui::scenario
