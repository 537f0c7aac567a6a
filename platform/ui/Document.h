#pragma once
// A document: the data its views show. Views register with it; an update
// goes to every view but the sender with a hint number and an optional
// object. A document is a command target after its views.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/CommandTarget.h"

namespace platform::ui {

class View;

class Document : public CommandTarget {
 public:
  Document() = default;
  ~Document() override;

  const std::string& GetTitle() const { return title_; }
  // Also retitles the frames showing the document.
  void SetTitle(const std::string& title);
  const std::vector<View*>& GetViews() const { return views_; }
  void AddView(View* view);
  void RemoveView(View* view);
  void UpdateAllViews(View* sender, std::intptr_t hint = 0, void* object = nullptr);
  bool IsModified() const { return modified_; }
  void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  // Asked before the last frame of the document closes; false keeps it open.
  virtual bool SaveModified() { return true; }

 private:
  std::string title_;
  std::vector<View*> views_;
  bool modified_ = false;
};

}  // namespace platform::ui
