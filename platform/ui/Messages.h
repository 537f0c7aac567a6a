#pragma once
// The vocabulary windows and dialogs speak: notification codes as the system's
// dialogs name them, the notification record handed to handlers, window
// messages, show commands, button states and scroll codes.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/draw/Colour.h"
#include "platform/draw/Geometry.h"
#include "platform/process/MessageBox.h"

namespace platform::ui {

// Command ids of the standard buttons are the message box answers.
using platform::process::IDABORT;
using platform::process::IDCANCEL;
using platform::process::IDIGNORE;
using platform::process::IDNO;
using platform::process::IDOK;
using platform::process::IDRETRY;
using platform::process::IDYES;
// The id of controls that nothing addresses.
constexpr int IDC_STATIC = -1;

// Notifications from controls to their dialog, routed to handlers by control id.
enum NotifyCode : int {
  BN_CLICKED,        // push button, check box, radio button
  BN_DOUBLECLICKED,
  EN_CHANGE,         // every change of an edit's text, typed or set
  EN_SETFOCUS,
  EN_KILLFOCUS,
  EN_MAXTEXT,        // an insertion did not fit: text limit, box width, or Enter in a one-line edit
  CBN_SELCHANGE,     // the user moved the selection
  CBN_SELENDOK,      // the drop-down closed with a choice
  CBN_SELENDCANCEL,  // the drop-down closed without one
  CBN_DROPDOWN,
  CBN_CLOSEUP,
  CBN_EDITCHANGE,    // text typed into a drop-down combo's edit
  CBN_SETFOCUS,
  CBN_KILLFOCUS,
  CBN_DBLCLK,
  LBN_SELCHANGE,
  LBN_DBLCLK,
  LBN_SETFOCUS,
  LBN_KILLFOCUS,
  UDN_DELTAPOS,      // spin arrow pressed: Notification::pos and ::delta; result non-zero refuses the step
  NM_CLICK,          // tree or list view clicked: Notification::item or ::index
  NM_DBLCLK,
  NM_RCLICK,
  NM_SETFOCUS,
  NM_KILLFOCUS,
  NM_RELEASEDCAPTURE,  // slider released after a drag
  WM_HSCROLL,        // horizontal slider moved, on every move: ::scrollCode and ::pos
  WM_VSCROLL,        // vertical slider moved
  TVN_SELCHANGED,    // tree selection moved: ::item
  TVN_ITEMCHANGED,   // a tree item's check box changed: ::item
  TVN_KEYDOWN,       // key pressed in a tree: ::key (virtual-key code)
  TVN_BEGINLABELEDIT,  // result non-zero refuses the edit
  TVN_ENDLABELEDIT,  // ::text holds the new label, empty when cancelled; result non-zero keeps it
  LVN_ITEMCHANGED,   // list view selection moved: ::index
  LVN_KEYDOWN,
  LVN_BEGINLABELEDIT,
  LVN_ENDLABELEDIT,
};

// Scroll codes carried by WM_HSCROLL / WM_VSCROLL.
enum : int {
  SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2, SB_PAGELEFT = 2,
  SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5, SB_TOP = 6, SB_LEFT = 6,
  SB_BOTTOM = 7, SB_RIGHT = 7, SB_ENDSCROLL = 8,
  TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4, TB_THUMBTRACK = 5,
  TB_TOP = 6, TB_BOTTOM = 7, TB_ENDTRACK = 8,
};

// Check box states.
enum : int { BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2 };

// Size notification kinds.
enum : int { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// Key state carried by mouse notifications: the buttons held down and the
// shift and control keys.
enum : unsigned { MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                  MK_MBUTTON = 0x0010 };

// Show commands.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4,
             SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8, SW_RESTORE = 9 };

// Window messages of our own start here; WM_USER + n as the system numbers them.
enum : unsigned { WM_USER = 0x0400, WM_APP = 0x8000 };

// Virtual-key codes of the keys the system looks at.
enum : int { VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
             VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
             VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F2 = 0x71 };

// A tree item; 0 is none (and, as a parent, the root).
using TreeItem = std::uint64_t;
constexpr TreeItem TVI_ROOT = 0;

// Rectangles in pixels and colours (0x00BBGGRR) are the drawing layer's.
using platform::draw::COLORREF;
using platform::draw::Rect;
using platform::draw::RGB;

// What a handler receives; the fields that matter depend on the code.
struct Notification {
  int id = 0;
  NotifyCode code = BN_CLICKED;
  int pos = 0;         // spin position before the step; slider position
  int delta = 0;       // spin step: negative for the up (or right) arrow under the default range
  int scrollCode = 0;  // WM_HSCROLL / WM_VSCROLL
  int index = -1;      // list view row
  int key = 0;         // virtual-key code for *_KEYDOWN
  TreeItem item = 0;
  std::optional<std::string> text;  // label edit end; empty when cancelled
  std::intptr_t result = 0;         // the handler's answer
};

}  // namespace platform::ui
