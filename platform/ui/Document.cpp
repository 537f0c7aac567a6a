/*
 * Keeps the list of views attached to a document and passes title changes, updates and the
 * document's own end on to them; destruction detaches the views and does not delete them.
 */
#include "platform/ui/Document.h"

#include <algorithm>

#include "platform/ui/FrameWindow.h"
#include "platform/ui/View.h"

namespace platform::ui {

Document::~Document() {
  for (View* v : std::vector<View*>(views_)) v->SetDocument(nullptr);
}

void Document::SetTitle(const std::string& title) {
  title_ = title;
  // Walks a copy, as the other loops here do, because a call into a view may add or remove views.
  for (View* v : std::vector<View*>(views_)) {
    if (FrameWindow* f = v->GetParentFrame()) f->OnDocumentTitleChanged();
  }
}

void Document::AddView(View* view) {
  if (view != nullptr && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void Document::RemoveView(View* view) { std::erase(views_, view); }

void Document::UpdateAllViews(View* sender, std::intptr_t hint, void* object) {
  for (View* v : std::vector<View*>(views_)) {
    if (v != sender) v->OnUpdate(sender, hint, object);
  }
}

}  // namespace platform::ui
