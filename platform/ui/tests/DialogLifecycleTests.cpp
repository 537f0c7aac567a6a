// Modal and modeless lifecycles, Enter and Escape, timers, messages from other
// threads, the key hook and message boxes raised on worker threads.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <QScreen>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/process/MessageBoxRecorder.h"
#include "platform/process/WindowTitleRegistry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogDriver.h"
#include "platform/ui/SystemMenu.h"
#include "platform/testing/TestFolder.h"
#include "platform/testing/Wait.h"

using namespace platform::ui;
namespace pp = platform::process;
using namespace std::chrono_literals;

namespace {

using namespace platform::ui::tmpl;

// A confirmation with two buttons of its own and no default button.
const DialogTemplate kConfirm{422, "Sonar Array Configuration Change", 240, 70, kPopupCentred | DS_TOPMOST, {
    Label("Please confirm that your arrays match the chosen configuration.", 7, 7, 226, 20),
    AutoCheckBox(1035, "Do not ask again", 7, 30, 120, 10),
    PushButton(1033, "Switch Sonar Arrays", 20, 48, 90, 14),
    PushButton(1034, "Use Current Arrays", 130, 48, 90, 14),
}};

class ConfirmDialog : public Dialog {
 public:
  ConfirmDialog() : Dialog(kConfirm) {
    On(BN_CLICKED, 1033, [this] { EndDialog(IDOK); });
    On(BN_CLICKED, 1034, [this] { EndDialog(IDCANCEL); });
  }
};

// A configuration dialog: one-line fields committed on Enter, "Done" closes.
const DialogTemplate kAlerts{163, "Alert Configuration", 200, 60, kPopupCentred, {
    AutoCheckBox(1219, "Active", 7, 7, 60, 10),
    Edit(1098, 80, 6, 50, 12, Style::RightAlign),
    DefPushButton(IDOK, "Done", 143, 40, 50, 14),
}};

class AlertsDialog : public Dialog {
 public:
  explicit AlertsDialog(bool* openFlag = nullptr) : Dialog(kAlerts), openFlag_(openFlag) {
    On(EN_MAXTEXT, 1098, [this] { ++commits; });
    On(EN_KILLFOCUS, 1098, [this] { ++commits; });
    OnMessage(WM_USER + 1, [this](std::uintptr_t w, std::intptr_t l) {
      posted.push_back({w, l});
      onUiThread = onUiThread && Application::IsUiThread();
      return std::intptr_t{0};
    });
    OnMessage(WM_USER + 2, [](std::uintptr_t w, std::intptr_t l) {
      return static_cast<std::intptr_t>(w) + l;
    });
  }
  int commits = 0;
  std::vector<std::pair<std::uintptr_t, std::intptr_t>> posted;
  bool onUiThread = true;
  std::vector<unsigned> ticks;

 protected:
  void OnOK() override {
    if (openFlag_ != nullptr) *openFlag_ = false;  // the owner deletes the dialog at its next update
    Dialog::OnOK();
  }
  void OnTimer(unsigned id) override { ticks.push_back(id); }

 private:
  bool* openFlag_;
};

}  // namespace

TEST(ModalDialogs, EndWithTheirButtonsEscapeAndNeverByEnterWithoutADefault) {
  struct Case {
    const char* what;
    std::function<void(Dialog&)> drive;
    int result;
  };
  const Case cases[] = {
      {"first button", [](Dialog& d) { DialogDriver(d).Click(1033); }, IDOK},
      {"second button", [](Dialog& d) { DialogDriver(d).Click(1034); }, IDCANCEL},
      {"escape", [](Dialog& d) { DialogDriver(d).PressKey(1033, VK_ESCAPE); }, IDCANCEL},
      {"close box", [](Dialog& d) { DialogDriver(d).Close(); }, IDCANCEL},
      {"enter presses the focused button", [](Dialog& d) { DialogDriver(d).PressKey(1034, VK_RETURN); }, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConfirmDialog dialog;
    bool wasShown = false;
    Dialog::SetModalHook([&](Dialog& d) {
      wasShown = d.IsWindowVisible() && d.IsModal();
      c.drive(d);
    });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_TRUE(wasShown);
    EXPECT_FALSE(dialog.HasWindow());  // a modal dialog's window ends with it
  }
  // Without a default button and without an OK button, Enter elsewhere does nothing.
  ConfirmDialog dialog;
  bool stillOpen = false;
  Dialog::SetModalHook([&](Dialog& d) {
    DialogDriver(d).PressKey(1035, VK_RETURN);
    stillOpen = d.IsWindowVisible();
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);  // ended by the hook's fallback
  EXPECT_TRUE(stillOpen);
  Dialog::SetModalHook(nullptr);
}

TEST(ModelessDialogs, DoneHidesEscapeHidesAndTheOwnerDestroys) {
  bool open = true;
  AlertsDialog dialog(&open);
  EXPECT_FALSE(dialog.HasWindow());
  ASSERT_TRUE(dialog.Create());
  EXPECT_FALSE(dialog.Create());  // once
  EXPECT_FALSE(dialog.IsWindowVisible());
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dialog.IsWindowVisible());

  DialogDriver x(dialog);
  x.Retype(1098, "12");
  x.PressKey(1098, VK_RETURN);  // commits the field, does not press "Done"
  EXPECT_EQ(dialog.commits, 1);
  EXPECT_TRUE(dialog.IsWindowVisible());
  EXPECT_TRUE(open);

  x.PressKey(1219, VK_RETURN);  // Enter elsewhere presses "Done"
  EXPECT_EQ(dialog.commits, 2);  // leaving the field committed it too
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(dialog.HasWindow());
  EXPECT_FALSE(open);
  EXPECT_EQ(dialog.GetResult(), IDOK);

  open = true;
  dialog.ShowWindow(SW_SHOW);
  x.PressKey(1219, VK_ESCAPE);  // cancel hides without the owner knowing
  EXPECT_FALSE(dialog.IsWindowVisible());
  EXPECT_TRUE(open);
  EXPECT_EQ(dialog.GetResult(), IDCANCEL);

  dialog.DestroyWindow();
  EXPECT_FALSE(dialog.HasWindow());
  ASSERT_TRUE(dialog.Create());  // a new window from the same object
  dialog.ShowWindow(SW_SHOW);
  EXPECT_TRUE(dialog.IsWindowVisible());
}

TEST(ModelessDialogs, CentreOnTheScreenAndCanBeFoundByTitle) {
  const auto folder = std::filesystem::temp_directory_path() / ("titles-" + std::to_string(::getpid()));
  ::setenv("NERIVADE_WINDOW_REGISTRY", folder.c_str(), 1);
  {
    AlertsDialog dialog;
    EXPECT_FALSE(pp::WindowTitleRegistry::IsRegistered("Alert Configuration"));
    ASSERT_TRUE(dialog.Create());  // hidden windows count too
    EXPECT_TRUE(pp::WindowTitleRegistry::IsRegistered("Alert Configuration"));
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    const Rect r = dialog.GetWindowRect();
    EXPECT_NEAR((r.left + r.right) / 2, work.center().x(), 2);
    EXPECT_NEAR((r.top + r.bottom) / 2, work.center().y(), 2);

    dialog.SetWindowText("Image Capture Configuration SSL");
    EXPECT_FALSE(pp::WindowTitleRegistry::IsRegistered("Alert Configuration"));
    EXPECT_TRUE(pp::WindowTitleRegistry::IsRegistered("Image Capture Configuration SSL"));
    dialog.DestroyWindow();
    EXPECT_FALSE(pp::WindowTitleRegistry::IsRegistered("Image Capture Configuration SSL"));
    ASSERT_TRUE(dialog.Create());
  }
  EXPECT_FALSE(pp::WindowTitleRegistry::IsRegistered("Alert Configuration"));
  platform::testing::UseProcessWindowRegistry();
  std::filesystem::remove_all(folder);
}

TEST(ModelessDialogs, CentreOnTheirOwner) {
  AlertsDialog owner;
  ASSERT_TRUE(owner.Create());
  owner.MoveWindow({40, 30, 440, 330});
  owner.ShowWindow(SW_SHOW);
  ConfirmDialog child;
  child.Create(&owner);
  child.CenterWindow();
  const Rect o = owner.GetWindowRect();
  const Rect c = child.GetWindowRect();
  EXPECT_NEAR((c.left + c.right) / 2, (o.left + o.right) / 2, 2);
  EXPECT_NEAR((c.top + c.bottom) / 2, (o.top + o.bottom) / 2, 2);
}

// A move asked of a shown window is unanswered until the window system says
// the window stands there (a window manager answers in its own time); each
// answer answers the moves asked before it, and a move to where the window
// already stands asks nothing.
TEST(ModelessDialogs, MovesAreUnansweredUntilTheWindowSystemPutsTheWindowThere) {
  AlertsDialog d;
  ASSERT_TRUE(d.Create());
  d.ShowWindow(SW_SHOW);
  const Rect r = d.GetWindowPlacement().rcNormalPosition;
  const auto by = [&](int dx, int dy) { return Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
  d.MoveWindow(by(0, 0));
  EXPECT_FALSE(d.MoveUnanswered(r.left, r.top));
  d.MoveWindow(by(30, 20));
  d.MoveWindow(by(50, 40));
  EXPECT_TRUE(d.MoveUnanswered(r.left + 30, r.top + 20));
  EXPECT_TRUE(d.MoveUnanswered(r.left + 50, r.top + 40));
  EXPECT_TRUE(Application::PumpUntil([&] { return !d.MoveUnanswered(r.left + 50, r.top + 40); },
                                     platform::testing::kEventBound));
  EXPECT_FALSE(d.MoveUnanswered(r.left + 30, r.top + 20));
  EXPECT_EQ(d.GetWindowPlacement().rcNormalPosition, by(50, 40));
}

TEST(WindowMessages, TimersPostsAndSendsFromOtherThreadsArriveOnTheUserInterfaceThread) {
  auto dialog = std::make_unique<AlertsDialog>();
  ASSERT_TRUE(dialog->Create());
  dialog->SetTimer(3, 5);
  ASSERT_TRUE(Application::PumpUntil([&] { return dialog->ticks.size() >= 3; }, platform::testing::kEventBound));
  dialog->KillTimer(3);
  const std::size_t ticks = dialog->ticks.size();
  Application::PumpUntil([] { return false; }, 30ms);
  EXPECT_EQ(dialog->ticks.size(), ticks);
  EXPECT_EQ(dialog->ticks.front(), 3u);

  std::intptr_t sent = 0;
  std::thread worker([&] {
    for (std::uintptr_t i = 0; i < 50; ++i) dialog->PostMessage(WM_USER + 1, i, -static_cast<std::intptr_t>(i));
    sent = dialog->SendMessage(WM_USER + 2, 5, 6);  // waits for the user-interface thread
  });
  ASSERT_TRUE(Application::PumpUntil([&] { return sent != 0; }, platform::testing::kEventBound));
  worker.join();
  EXPECT_EQ(sent, 11);
  ASSERT_EQ(dialog->posted.size(), 50u);  // in order, each once
  for (std::uintptr_t i = 0; i < 50; ++i) EXPECT_EQ(dialog->posted[i].first, i);
  EXPECT_TRUE(dialog->onUiThread);
  EXPECT_EQ(dialog->SendMessage(WM_USER + 9), 0);  // nobody handles it

  // A worker keeps only the handle: once the object is gone, posts fail.
  const Window::Handle handle = dialog->GetHandle();
  EXPECT_TRUE(Window::PostMessage(handle, WM_USER + 1));
  dialog.reset();
  EXPECT_FALSE(Window::PostMessage(handle, WM_USER + 1));
  Application::PumpMessages();  // the message queued before is dropped with its window
}

TEST(KeyHook, SeesEveryKeyDownOnce) {
  std::vector<int> keys;
  const int cookie = Application::Instance()->AddKeyDownHook([&](int vk) { keys.push_back(vk); });
  AlertsDialog dialog;
  ASSERT_TRUE(dialog.Create());
  dialog.ShowWindow(SW_SHOW);
  DialogDriver x(dialog);
  x.PressKey(1098, VK_RETURN);  // taken by the edit
  x.PressKey(1219, VK_F2);      // passed up to the dialog
  x.Type(1098, "7");
  Application::Instance()->RemoveKeyDownHook(cookie);
  x.PressKey(1098, VK_RETURN);
  EXPECT_EQ(keys, (std::vector<int>{VK_RETURN, VK_F2, '7'}));
}

TEST(MessageBoxes, WorkerThreadBoxesAreAnsweredAndTheWorkerGoesOn) {
  pp::MessageBoxRecorder boxes;
  boxes.Answer(IDYES);
  std::atomic<int> answer{0};
  std::atomic<bool> after{false};
  std::thread worker([&] {
    answer = pp::MessageBox("Create it?", "Folder not found", pp::MB_YESNO | pp::MB_ICONQUESTION);
    after = true;
  });
  worker.join();
  EXPECT_EQ(answer, IDYES);
  EXPECT_TRUE(after);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
}

// A short text under a longer caption: the box is wide enough for its
// title bar to show the caption whole.
TEST(MessageBoxes, TheCaptionIsNeverCut) {
  const pp::MessageBoxHandler before = pp::SetMessageBoxHandler(ShowMessageBox);
  int width = 0, captionWidth = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    width = box->width();
    captionWidth = QFontMetrics(box->font()).horizontalAdvance(box->windowTitle());
    box->button(QMessageBox::Ok)->click();
  });
  closer.start(5);
  const int answer = pp::MessageBox("ASCII Log Error", "Can't create file of the target log", pp::MB_OK | pp::MB_ICONERROR);
  closer.stop();
  pp::SetMessageBoxHandler(before);
  EXPECT_EQ(answer, IDOK);
  ASSERT_GT(captionWidth, 0);
  // The caption, and the title bar's icon and buttons beside it.
  EXPECT_GE(width, captionWidth + 100);
}

TEST(MessageBoxes, TheApplicationsBoxIsShownOnTheUserInterfaceThreadWhileTheWorkerWaits) {
  const pp::MessageBoxHandler before = pp::SetMessageBoxHandler(ShowMessageBox);
  struct Seen {
    QString title, text;
    bool onTop = false;
    bool uiThread = false;
  } seen;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    seen = {box->windowTitle(), box->text(),
            box->windowHandle() != nullptr && box->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint),
            Application::IsUiThread()};
    box->button(QMessageBox::No)->click();
  });
  closer.start(5);
  std::atomic<int> answer{0};
  std::thread worker([&] {
    answer = pp::MessageBox("Switch now?", "Confirm", pp::MB_YESNOCANCEL | pp::MB_SYSTEMMODAL);
  });
  const bool answered = Application::PumpUntil([&] { return answer != 0; }, platform::testing::kEventBound);
  worker.join();
  closer.stop();
  pp::SetMessageBoxHandler(before);
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer, IDNO);
  EXPECT_EQ(seen.title.toStdString(), "Confirm");
  EXPECT_EQ(seen.text.toStdString(), "Switch now?");
  EXPECT_TRUE(seen.onTop);
  EXPECT_TRUE(seen.uiThread);
}

namespace {

// A dialog with a menu bar: its items arrive as clicks of their ids, the
// window grows by the bar and the controls keep their place under it.
TEST(DialogMenu, ItemsReachTheRoutesAndTheControlsMoveUnderTheBar) {
  SetMenuResource(9136, {
      Popup("&File", {Item(9001, "&Open"), Separator(), Item(9002, "E&xit")}),
      Popup("&View", {Item(9003, "&Measurements")}),
  });
  ConfirmDialog dlg;
  EXPECT_FALSE(dlg.SetMenu(9136));  // no window yet
  std::vector<int> chosen;
  dlg.On(BN_CLICKED, 9001, [&] { chosen.push_back(9001); });
  dlg.On(BN_CLICKED, 9003, [&] { chosen.push_back(9003); });
  ASSERT_TRUE(dlg.Create());
  EXPECT_TRUE(dlg.GetMenu().IsNull());
  const Rect before = dlg.GetClientRect();
  const int buttonTop = dlg.GetDlgItem(1033).Widget()->y();
  ASSERT_TRUE(dlg.SetMenu(9136));
  EXPECT_FALSE(dlg.SetMenu(9136));  // one bar only
  const int grown = dlg.GetClientRect().Height() - before.Height();
  EXPECT_GT(grown, 0);
  EXPECT_EQ(dlg.GetDlgItem(1033).Widget()->y(), buttonTop + grown);
  EXPECT_EQ(dlg.GetMenu().GetMenuString(9003), "&Measurements");

  DialogDriver driver(dlg);
  EXPECT_TRUE(driver.ChooseMenuItem(9003));
  EXPECT_TRUE(driver.ChooseMenuItem(9001));
  EXPECT_EQ(chosen, (std::vector<int>{9003, 9001}));
  dlg.GetMenu().EnableMenuItem(9001, MF_GRAYED);
  EXPECT_FALSE(driver.ChooseMenuItem(9001));
  EXPECT_FALSE(driver.ChooseMenuItem(4242));
}

}  // namespace

namespace {

const DialogTemplate kTagList{9200, "Tags", 120, 40, kPopupCentred, {
    DropList(1104, 7, 7, 100, 60),
}};

// An owner-drawn list: each item is drawn by the dialog's function on a
// surface of the item's size, with its text, data and state.
TEST(OwnerDrawnCombo, ItemsAreDrawnByTheFunction) {
  Dialog dlg(kTagList);
  ASSERT_TRUE(dlg.Create());
  dlg.ShowWindow(SW_SHOW);
  ComboBoxCtrl box = dlg.GetComboBox(1104);
  box.SetItemData(box.AddString("Mine"), 40);
  box.SetItemData(box.AddString("Wreck"), 41);
  box.SetCurSel(1);
  std::vector<std::string> drawn;
  box.SetOwnerDraw([&](ComboBoxCtrl::DrawItem& item) {
    drawn.push_back(item.text + "/" + std::to_string(item.data) + (item.selected ? "*" : ""));
    item.dc.FillSolidRect(item.rect, item.index == 0 ? platform::draw::RGB(255, 0, 0) : platform::draw::RGB(0, 0, 255));
  }, 20);
  auto* combo = qobject_cast<QComboBox*>(box.Widget());
  ASSERT_NE(combo, nullptr);
  box.ShowDropDown(true);
  Application::PumpMessages();
  const QImage list = combo->view()->grab().toImage();
  box.ShowDropDown(false);
  Application::PumpMessages();
  ASSERT_FALSE(drawn.empty());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Mine/40"), drawn.end());
  EXPECT_NE(std::find(drawn.begin(), drawn.end(), "Wreck/41*"), drawn.end());
  EXPECT_EQ(combo->view()->sizeHintForRow(0), 20);
  const QPoint inFirst = combo->view()->visualRect(combo->model()->index(0, 0)).center();
  EXPECT_EQ(list.pixelColor(inFirst * list.devicePixelRatio()), QColor(255, 0, 0));
}

}  // namespace

namespace {

// System menu entries: an entry with text is added, one without is left
// out, and a chosen entry arrives as a command of its id.
TEST(SystemMenu, EntriesArriveAsCommands) {
  ConfirmDialog dlg;
  EXPECT_FALSE(AppendSystemMenuItem(dlg, 16, "&About..."));  // no window yet
  ASSERT_TRUE(dlg.Create());
  int about = 0;
  dlg.On(BN_CLICKED, 16, [&] { ++about; });
  EXPECT_TRUE(AppendSystemMenuSeparator(dlg));
  EXPECT_TRUE(AppendSystemMenuItem(dlg, 16, "&About..."));
  EXPECT_FALSE(AppendSystemMenuItem(dlg, 17, ""));
  EXPECT_EQ(SystemMenuItemCount(dlg), 2);
  EXPECT_TRUE(ChooseSystemMenuItem(dlg, 16));
  EXPECT_FALSE(ChooseSystemMenuItem(dlg, 17));
  EXPECT_EQ(about, 1);
}

}  // namespace
