/*
 * Keeps accelerator tables by number under one lock and finds the command for a key by a
 * first-match search of the table it is handed.
 */
#include "platform/ui/Accelerators.h"

#include <map>
#include <mutex>

namespace platform::ui {

namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::map<int, std::vector<Accelerator>>& Tables() {
  static std::map<int, std::vector<Accelerator>> tables;
  return tables;
}

// FVIRTKEY is left out, so it plays no part in the match.
constexpr unsigned kModifiers = FSHIFT | FCONTROL | FALT;

}  // namespace

void SetAcceleratorResource(int id, std::vector<Accelerator> table) {
  std::lock_guard<std::mutex> hold(TableLock());
  Tables()[id] = std::move(table);
}

const std::vector<Accelerator>* AcceleratorResource(int id) {
  std::lock_guard<std::mutex> hold(TableLock());
  auto it = Tables().find(id);
  // Map entries do not move, so the pointer outlasts later registrations; setting the same id
  // again changes the table behind it.
  return it == Tables().end() ? nullptr : &it->second;
}

int TranslateAccelerator(const std::vector<Accelerator>& table, int virtualKey, unsigned modifiers) {
  if (virtualKey == 0) return 0;
  for (const Accelerator& a : table)
    if (a.key == virtualKey && (a.flags & kModifiers) == (modifiers & kModifiers)) return a.command;
  return 0;
}

}  // namespace platform::ui
