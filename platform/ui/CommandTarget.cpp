/*
 * Keeps handlers in one list, in the order they were added, each covering a range of ids. A
 * command or an update query tries the target's own list first and goes to NextCommandTarget only
 * when nothing there answers, so the nearest target wins.
 */
#include "platform/ui/CommandTarget.h"

namespace platform::ui {

void CommandTarget::OnCommand(int id, std::function<void()> handler) {
  entries_.push_back({id, id, [h = std::move(handler)](int) { h(); }, nullptr});
}

void CommandTarget::OnCommandRange(int firstId, int lastId, std::function<void(int)> handler) {
  entries_.push_back({firstId, lastId, std::move(handler), nullptr});
}

void CommandTarget::OnUpdateCommand(int id, std::function<void(CmdUI&)> handler) {
  entries_.push_back({id, id, nullptr, std::move(handler)});
}

void CommandTarget::OnUpdateCommandRange(int firstId, int lastId, std::function<void(CmdUI&)> handler) {
  entries_.push_back({firstId, lastId, nullptr, std::move(handler)});
}

bool CommandTarget::HandleOwn(int id) {
  for (const Entry& e : entries_) {
    if (e.command && id >= e.first && id <= e.last) {
      auto command = e.command;  // the handler may add entries
      command(id);
      return true;
    }
  }
  return false;
}

bool CommandTarget::UpdateOwn(CmdUI& ui) {
  // An entry with only a command does not end the search, since the update handler for the same id
  // may stand further down. If none turns up, the answer is still true and ui keeps its initial
  // enabled state.
  bool known = false;
  for (const Entry& e : entries_) {
    if (ui.GetID() < e.first || ui.GetID() > e.last) continue;
    if (e.update) {
      auto update = e.update;
      update(ui);
      return true;
    }
    if (e.command) known = true;
  }
  return known;
}

bool CommandTarget::OnCmdMsg(int id) {
  if (HandleOwn(id)) return true;
  CommandTarget* next = NextCommandTarget();
  return next != nullptr && next->OnCmdMsg(id);
}

bool CommandTarget::OnUpdateCmdMsg(CmdUI& ui) {
  if (UpdateOwn(ui)) return true;
  CommandTarget* next = NextCommandTarget();
  return next != nullptr && next->OnUpdateCmdMsg(ui);
}

}  // namespace platform::ui
