// Accelerator tables: the lookup rule on its own, and a frame whose table
// runs commands for keys pressed anywhere in it, before the focused control.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

#include "platform/ui/Accelerators.h"
#include "platform/ui/Application.h"
#include "platform/ui/FrameResources.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Resources.h"

namespace {

using namespace platform::ui;

// Checks the path from a key to a command at two levels: TranslateAccelerator is asked directly
// with a table, then the same table is registered under a frame number and key events are sent to
// a frame loaded with that number. The number kFrame keys the title string, the menu and the
// accelerator table alike, so all three are set before LoadFrame. Commands are recorded in the
// order they run, and the tests compare that record.
enum : int { kFrame = 611, kNew = 57600, kOpen = 57601, kHelp = 57670, kContextHelp = 57671 };

const std::vector<Accelerator> kTable = {
    {FVIRTKEY | FCONTROL, 'N', kNew},
    {FVIRTKEY | FCONTROL, 'O', kOpen},
    {FVIRTKEY, VK_F1, kHelp},
    {FVIRTKEY | FSHIFT, VK_F1, kContextHelp},
};

TEST(Accelerators, KeysRunTheirCommandOnlyWithExactlyTheirModifiers) {
  struct Case {
    int key;
    unsigned modifiers;
    // Zero stands for no matching entry, so a command numbered 0 could not be told from a miss.
    int command;
  } cases[] = {
      {'N', FCONTROL, kNew},
      {'O', FCONTROL, kOpen},
      {VK_F1, 0, kHelp},
      {VK_F1, FSHIFT, kContextHelp},
      {'N', 0, 0},                    // the plain letter types
      {'N', FCONTROL | FSHIFT, 0},    // an extra modifier is another key
      {VK_F1, FCONTROL, 0},
      {'X', FCONTROL, 0},
      {0, FCONTROL, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TranslateAccelerator(kTable, c.key, c.modifiers), c.command) << c.key << " " << c.modifiers;
  SetAcceleratorResource(kFrame, kTable);
  ASSERT_NE(AcceleratorResource(kFrame), nullptr);
  EXPECT_EQ(AcceleratorResource(kFrame)->size(), kTable.size());
  EXPECT_EQ(AcceleratorResource(kFrame + 1), nullptr);
}

class KeyFrame : public FrameWindow {
 public:
  KeyFrame() {
    // The id is captured by value because the handler runs long after the loop variable is gone.
    for (int id : {kNew, kOpen, kHelp, kContextHelp}) OnCommand(id, [this, id] { ran.push_back(id); });
  }
  std::vector<int> ran;
};

void Press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent down(QEvent::KeyPress, key, modifiers);
  // sendEvent delivers before it returns, so the event can live on the stack and a command run by
  // the key is already recorded when Press ends.
  QApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &up);
}

TEST(Accelerators, AFrameLoadedWithATableRunsTheCommandsOfItsKeys) {
  SetStrings({{kFrame, "Accelerator Frame"}});
  SetMenuResource(kFrame, {Popup("&File", {Item(kNew, "&New\tCtrl+N"), Item(kOpen, "&Open...\tCtrl+O")})});
  SetAcceleratorResource(kFrame, kTable);
  KeyFrame frame;
  ASSERT_TRUE(frame.LoadFrame(kFrame));
  frame.ShowWindow(SW_SHOW);
  Application::PumpMessages();
  Press(frame.Widget(), Qt::Key_N, Qt::ControlModifier);
  Press(frame.Widget(), Qt::Key_O, Qt::ControlModifier);
  Press(frame.Widget(), Qt::Key_F1, Qt::NoModifier);
  Press(frame.Widget(), Qt::Key_F1, Qt::ShiftModifier);
  Press(frame.Widget(), Qt::Key_N, Qt::NoModifier);  // no accelerator
  EXPECT_EQ(frame.ran, (std::vector<int>{kNew, kOpen, kHelp, kContextHelp}));

  // Keys of another window do not reach this frame's table.
  KeyFrame other;
  ASSERT_TRUE(other.Create("No table"));
  Press(other.Widget(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(other.ran.empty());
  EXPECT_EQ(frame.ran.size(), 4u);

  // A destroyed frame takes no more keys.
  frame.DestroyWindow();
  // Only the window is destroyed; the frame object lives on, so its record can still be read.
  Press(other.Widget(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(frame.ran.size(), 4u);
}

}  // namespace
