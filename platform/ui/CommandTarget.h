#pragma once
// Commands (menu items, tool bar buttons, accelerators) by id, and the update
// handlers that enable, check and retitle their items. Frames, views and
// documents are command targets; a frame routes a command to its active view,
// the view to its document, and then takes it itself. An item whose command
// nobody handles is disabled.
//
//   OnCommand(32854, [this] { OnViewToolbar(); });
//   OnUpdateCommand(32854, [this](CmdUI& ui) { ui.SetCheck(m_bToolbarsShown); });

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

// What the update handlers decided for one item.
class CmdUI {
 public:
  explicit CmdUI(int id) : id_(id) {}
  int GetID() const { return id_; }
  void Enable(bool enable = true) { enabled_ = enable; }
  void SetCheck(int check = 1) { checked_ = check != 0; }
  void SetText(std::string text) { text_ = std::move(text); }

  bool Enabled() const { return enabled_; }
  std::optional<bool> Checked() const { return checked_; }
  const std::optional<std::string>& Text() const { return text_; }

 private:
  int id_;
  bool enabled_ = true;
  std::optional<bool> checked_;
  std::optional<std::string> text_;
};

class CommandTarget {
 public:
  virtual ~CommandTarget() = default;

  void OnCommand(int id, std::function<void()> handler);
  void OnCommandRange(int firstId, int lastId, std::function<void(int id)> handler);
  void OnUpdateCommand(int id, std::function<void(CmdUI&)> handler);
  void OnUpdateCommandRange(int firstId, int lastId, std::function<void(CmdUI&)> handler);

  // Runs the command if this target or the next in its route handles it.
  virtual bool OnCmdMsg(int id);
  // Fills ui from the update handler along the route; false when no target
  // has a command or update handler for the id.
  virtual bool OnUpdateCmdMsg(CmdUI& ui);

 protected:
  // The targets after this one (a view answers its document).
  virtual CommandTarget* NextCommandTarget() { return nullptr; }
  bool HandleOwn(int id);
  bool UpdateOwn(CmdUI& ui);

 private:
  struct Entry {
    int first, last;
    std::function<void(int)> command;
    std::function<void(CmdUI&)> update;
  };
  std::vector<Entry> entries_;
};

}  // namespace platform::ui
