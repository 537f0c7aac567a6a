#pragma once
// Accelerator tables: keys that run commands while a frame is active, such as
// Ctrl+N for New. A program registers each table under a resource number
// beside its menus; a frame loaded from that number takes the table, and a
// key pressed anywhere in the frame runs the command before any control
// sees the key.
//
//   SetAcceleratorResource(128, {
//       {FVIRTKEY | FCONTROL, 'N', 57600},
//       {FVIRTKEY, VK_F1, 57670},
//       {FVIRTKEY | FSHIFT, VK_F1, 57671},
//   });

#include <vector>

namespace platform::ui {

// Accelerator flags; the modifier flags must match the keys held exactly.
enum : unsigned { FVIRTKEY = 0x01, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10 };

struct Accelerator {
  unsigned flags = FVIRTKEY;
  int key = 0;  // virtual-key code ('A' … 'Z', '0' … '9', VK_F1 …)
  int command = 0;
};

void SetAcceleratorResource(int id, std::vector<Accelerator> table);
// Null when the program registered no table of that number.
const std::vector<Accelerator>* AcceleratorResource(int id);

// The command of the first entry for the key with exactly these modifiers
// (FSHIFT, FCONTROL, FALT), or 0.
int TranslateAccelerator(const std::vector<Accelerator>& table, int virtualKey, unsigned modifiers);

}  // namespace platform::ui
