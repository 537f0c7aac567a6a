/*
 * Holds the menu and tool bar templates by number for the whole process, filled by the Set
 * functions and read through pointers into the two maps, with one mutex around each access to
 * them.
 */
#include "platform/ui/FrameResources.h"

#include <map>
#include <mutex>

namespace platform::ui {
namespace {

struct Store {
  std::mutex lock;
  std::map<int, std::vector<MenuItemTemplate>> menus;
  std::map<int, ToolBarTemplate> toolBars;
};

// Created on first use, so a registration made during static initialisation in another source file
// still finds a constructed store.
Store& TheStore() {
  static Store store;
  return store;
}

}  // namespace

void SetMenuResource(int id, std::vector<MenuItemTemplate> items) {
  std::lock_guard hold(TheStore().lock);
  TheStore().menus[id] = std::move(items);
}

// Entries are never removed, only replaced before use, so the pointer stays valid.
const std::vector<MenuItemTemplate>* MenuResource(int id) {
  std::lock_guard hold(TheStore().lock);
  auto it = TheStore().menus.find(id);
  return it == TheStore().menus.end() ? nullptr : &it->second;
}

void SetToolBarResource(int id, ToolBarTemplate toolBar) {
  std::lock_guard hold(TheStore().lock);
  TheStore().toolBars[id] = std::move(toolBar);
}

const ToolBarTemplate* ToolBarResource(int id) {
  std::lock_guard hold(TheStore().lock);
  auto it = TheStore().toolBars.find(id);
  return it == TheStore().toolBars.end() ? nullptr : &it->second;
}

}  // namespace platform::ui
