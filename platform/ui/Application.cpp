#include "platform/ui/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cstdlib>
#include <future>
#include <map>
#include <mutex>
#include <vector>

#include "platform/process/MessageBox.h"
#include "platform/ui/QtControls.h"

namespace platform::ui {
namespace {

Application* current = nullptr;
std::atomic<bool> closing{false};
std::mutex titleLock;
std::string appTitle;

// The toolkit application with the key hook at the one place every key event
// passes exactly once, before it reaches any window.
class SuiteApplication : public QApplication {
 public:
  SuiteApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  std::map<int, Application::KeyHook> hooks;
  int nextCookie = 1;

  // Top-level windows, the last shown or raised at the back.
  std::vector<QPointer<QWidget>> stack;

  bool notify(QObject* receiver, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && !hooks.empty()) {
      const int vk = VirtualKeyOf(static_cast<QKeyEvent*>(e)->key());
      if (vk != 0) {
        const auto copy = hooks;  // a hook may remove itself
        for (const auto& [cookie, hook] : copy) hook(vk);
      }
    }
    const bool stacking = e->type() == QEvent::Show || e->type() == QEvent::ZOrderChange;
    const bool result = QApplication::notify(receiver, e);
    if (stacking && receiver->isWidgetType()) {
      auto* w = static_cast<QWidget*>(receiver);
      if (w->isWindow()) Stacked(w);
    }
    return result;
  }

  // A window came to the top; a modal window running that it cannot pass
  // (it is none of the modal window's own) goes back above it.
  void Stacked(QWidget* w) {
    std::erase_if(stack, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
    stack.emplace_back(w);
    QWidget* modal = QApplication::activeModalWidget();
    // A modal window of its own (a box over the dialog) is rightly on top.
    if (modal == nullptr || w->isModal() || modal == w || modal->isAncestorOf(w) || w->isAncestorOf(modal)) return;
    modal->raise();  // comes back here as its own change of order
    modal->activateWindow();
  }
};

SuiteApplication* Suite() { return static_cast<SuiteApplication*>(QCoreApplication::instance()); }

// The toolkit drops a stay-on-top flag set before the box is shown; the
// system-modal box sets it on its window once it is up.
class TopmostBox : public QMessageBox {
 public:
  bool topmost = false;
  // What a title bar takes beside its caption: the icon, the buttons, the margins.
  static constexpr int CaptionButtonsWidth = 160;

 protected:
  void showEvent(QShowEvent* e) override {
    QMessageBox::showEvent(e);
    // The box sizes itself to its text; a short text under a longer caption
    // would leave the title bar too narrow to show the caption whole.
    const QFontMetrics metrics(font());
    const int captionWidth = metrics.horizontalAdvance(windowTitle()) * 5 / 4 + CaptionButtonsWidth;
    if (width() < captionWidth) setFixedWidth(captionWidth);
    if (topmost && windowHandle() != nullptr) {
      windowHandle()->setFlags(windowHandle()->flags() | Qt::WindowStaysOnTopHint);
    }
  }
};

QMessageBox::StandardButton ButtonOf(int answer) {
  switch (answer) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

// The box's caption, text, icon and buttons; its answers by button.
std::map<QAbstractButton*, int> FillBox(TopmostBox& dialog, const process::MessageBoxRequest& box) {
  dialog.setWindowTitle(QString::fromStdString(box.caption));
  dialog.setText(QString::fromStdString(box.text));
  dialog.setTextFormat(Qt::PlainText);
  switch (box.flags & process::MB_ICONMASK) {
    case process::MB_ICONHAND: dialog.setIcon(QMessageBox::Critical); break;
    case process::MB_ICONQUESTION: dialog.setIcon(QMessageBox::Question); break;
    case process::MB_ICONEXCLAMATION: dialog.setIcon(QMessageBox::Warning); break;
    case process::MB_ICONASTERISK: dialog.setIcon(QMessageBox::Information); break;
    default: break;
  }
  std::map<QAbstractButton*, int> answers;
  for (const int answer : process::MessageBoxButtons(box.flags)) {
    answers[dialog.addButton(ButtonOf(answer))] = answer;
  }
  const int preferred = process::DefaultMessageBoxAnswer(box.flags);
  for (const auto& [button, answer] : answers) {
    if (answer == preferred) dialog.setDefaultButton(static_cast<QPushButton*>(button));
  }
  // Escape answers Cancel where there is one, else the only button.
  if (const auto buttons = process::MessageBoxButtons(box.flags); buttons.size() == 1) {
    dialog.setEscapeButton(dialog.buttons().front());
  }
  const unsigned mode = box.flags & process::MB_MODEMASK;
  if (mode == process::MB_SYSTEMMODAL || (box.flags & process::MB_TOPMOST) != 0) {
    dialog.topmost = true;
  }
  return answers;
}

// Notices still up; the ones left go with the application.
std::vector<QPointer<QWidget>>& Notices() {
  static std::vector<QPointer<QWidget>> notices;
  return notices;
}

// A notice: shown without a loop of its own, holding up no window; it goes
// when the operator answers it.
void ShowNotice(const process::MessageBoxRequest& box) {
  auto* dialog = new TopmostBox;
  std::erase_if(Notices(), [](const QPointer<QWidget>& w) { return w.isNull(); });
  Notices().emplace_back(dialog);
  FillBox(*dialog, box);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::NonModal);
  QObject::connect(dialog, &QMessageBox::finished, dialog, &QWidget::close);
  dialog->show();
}

int ShowBox(const process::MessageBoxRequest& box) {
  TopmostBox dialog;
  const std::map<QAbstractButton*, int> answers = FillBox(dialog, box);
  const int preferred = process::DefaultMessageBoxAnswer(box.flags);
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.exec();
  auto it = answers.find(dialog.clickedButton());
  if (it != answers.end()) return it->second;
  // Closed without a button: the Cancel answer where the box has one.
  for (const int answer : process::MessageBoxButtons(box.flags)) {
    if (answer == IDCANCEL) return IDCANCEL;
  }
  return process::MessageBoxButtons(box.flags).size() == 1 ? process::MessageBoxButtons(box.flags).front()
                                                           : preferred;
}

}  // namespace

// Boxes from other threads are shown on the user-interface thread while the
// caller waits; once the application is closing the caller gets the default
// answer rather than waiting for a box that will never be shown.
int ShowMessageBox(const process::MessageBoxRequest& box) {
  if (closing || QCoreApplication::instance() == nullptr) {
    std::fprintf(stderr, "[%s] %s\n", box.caption.c_str(), box.text.c_str());
    return process::DefaultMessageBoxAnswer(box.flags);
  }
  if (!box.waits) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [box] { ShowNotice(box); }, Qt::QueuedConnection);
    return process::IDOK;
  }
  if (Application::IsUiThread()) return ShowBox(box);
  auto answer = std::make_shared<std::promise<int>>();
  std::future<int> result = answer->get_future();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [box, answer] { answer->set_value(ShowBox(box)); }, Qt::QueuedConnection);
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (closing) return process::DefaultMessageBoxAnswer(box.flags);
  }
  return result.get();
}

struct Application::Private {
  std::unique_ptr<SuiteApplication> app;
  process::MessageBoxHandler previousBox;
};

Application::Application(int& argc, char** argv, std::string title) : d_(std::make_unique<Private>()) {
  closing = false;
  d_->app = std::make_unique<SuiteApplication>(argc, argv);
  {
    std::lock_guard<std::mutex> hold(titleLock);
    appTitle = title;
  }
  if (!title.empty()) QApplication::setApplicationName(QString::fromStdString(title));
  current = this;
  d_->previousBox = process::SetMessageBoxHandler(ShowMessageBox);
  // Once the loop ends the program joins its workers: a box a worker raises
  // then must not wait for a user-interface thread that is waiting for it.
  QObject::connect(d_->app.get(), &QCoreApplication::aboutToQuit, [] { closing = true; });
}

Application::~Application() {
  closing = true;
  for (const QPointer<QWidget>& notice : Notices()) delete notice.data();
  Notices().clear();
  process::SetMessageBoxHandler(std::move(d_->previousBox));
  current = nullptr;
  d_->app.reset();
}

Application* Application::Instance() { return current; }

std::vector<std::string> Application::WindowTitlesTopFirst() {
  std::vector<std::string> titles;
  if (current == nullptr) return titles;
  const auto& stack = Suite()->stack;
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (!it->isNull() && (*it)->isVisible()) titles.push_back((*it)->windowTitle().toStdString());
  return titles;
}

bool Application::DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int Application::Run() {
  closing = false;
  return QApplication::exec();
}

void Application::Quit(int exitCode) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
  }
}

void Application::PostToUiThread(std::function<void()> work) {
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
  }
}

bool Application::IsUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void Application::PumpMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool Application::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    PumpMessages();
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
}

int Application::AddKeyDownHook(KeyHook hook) {
  const int cookie = d_->app->nextCookie++;
  d_->app->hooks[cookie] = std::move(hook);
  return cookie;
}

void Application::RemoveKeyDownHook(int cookie) { d_->app->hooks.erase(cookie); }

std::string ApplicationTitle() {
  std::lock_guard<std::mutex> hold(titleLock);
  return appTitle;
}

}  // namespace platform::ui
