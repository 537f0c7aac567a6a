/*
 * Keeps the child windows of a multiple-document frame on top of a QMdiArea. Each MdiChildWindow
 * pairs one view with a document and wraps one QMdiSubWindow; the frame's list of children, in
 * creation order, drives activation, tiling, titles and closing. OnCreate has to build the area
 * before CreateChild can add to it. Closing goes through CloseChild, which drops the child from
 * the list at once but deletes it later from the event queue.
 */
#include "platform/ui/MdiFrameWindow.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>

#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowImpl.h"

namespace platform::ui {

struct MdiFrameWindow::Private {
  QPointer<QMdiArea> area;
};

MdiChildWindow::MdiChildWindow(MdiFrameWindow& frame, Document& document, std::unique_ptr<View> view)
    : frame_(frame), document_(&document), view_(std::move(view)) {}

MdiChildWindow::~MdiChildWindow() {
  Impl().alive = false;
  view_.reset();  // before the window that holds its widget
}

void MdiChildWindow::OnClose() { frame_.CloseChild(this); }

MdiFrameWindow::MdiFrameWindow() : d_(std::make_unique<Private>()) {}

// Children go before documents because their views still point at them. Clearing alive first makes
// the activation handler ignore signals raised while the sub-windows disappear.
MdiFrameWindow::~MdiFrameWindow() {
  Impl().alive = false;
  children_.clear();
  documents_.clear();
}

int MdiFrameWindow::OnCreate() {
  QWidget* holder = ClientParent();
  if (holder == nullptr) return -1;
  auto* area = new QMdiArea(holder);
  holder->layout()->addWidget(area);
  d_->area = area;
  // The signal can also carry a null sub-window; no child matches then, and each view is told it
  // is inactive.
  QObject::connect(area, &QMdiArea::subWindowActivated, &Impl(), [this](QMdiSubWindow* sub) {
    if (!Impl().alive) return;
    for (auto& c : children_) {
      const bool active = c->Widget() == sub;
      if (c->view_) c->view_->OnActivateView(active);
    }
  });
  return 0;
}

Document* MdiFrameWindow::AddDocument(std::unique_ptr<Document> document) {
  documents_.push_back(std::move(document));
  return documents_.back().get();
}

MdiChildWindow* MdiFrameWindow::CreateChild(Document& document, std::unique_ptr<View> view) {
  QMdiArea* area = d_->area;
  if (area == nullptr || !view) return nullptr;
  auto child = std::make_unique<MdiChildWindow>(*this, document, std::move(view));
  auto* sub = new QMdiSubWindow;
  // The MdiChildWindow goes on using this widget until it is deleted itself, so Qt must not delete
  // it on close.
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  sub->setWidget(content);
  View* v = child->view_.get();
  // The view is built before the sub-window joins the area, so a failure only has to delete sub,
  // which takes content with it.
  if (!v->Create(content)) {
    delete sub;
    return nullptr;
  }
  layout->addWidget(v->Widget());
  v->SetDocument(&document);
  v->SetParentFrame(this);
  area->addSubWindow(sub);
  child->Impl().Attach(sub, content);
  child->Impl().ready = true;
  // Read before the push below, which would make the list non-empty.
  const bool first = children_.empty();
  // The child must be listed before it is shown, or the activation handler would not find it and
  // its view would miss the call.
  children_.push_back(std::move(child));
  MdiChildWindow* result = children_.back().get();
  sub->resize(320, 240);
  if (first && maximiseFirstChild) sub->showMaximized();
  else sub->show();
  Retitle();
  v->OnInitialUpdate();
  area->setActiveSubWindow(sub);
  return result;
}

std::vector<MdiChildWindow*> MdiFrameWindow::GetChildren() const {
  std::vector<MdiChildWindow*> list;
  // A child being destroyed with the frame is already gone from the list.
  for (const auto& c : children_)
    if (c) list.push_back(c.get());
  return list;
}

MdiChildWindow* MdiFrameWindow::MDIGetActive(bool* maximised) const {
  QMdiSubWindow* sub = d_->area ? d_->area->activeSubWindow() : nullptr;
  // activeSubWindow is null while the application is inactive; currentSubWindow still names the
  // child that was in use, so commands keep their target.
  if (sub == nullptr && d_->area) sub = d_->area->currentSubWindow();
  for (const auto& c : children_) {
    if (c && c->Widget() == sub && sub != nullptr) {
      if (maximised != nullptr) *maximised = sub->isMaximized();
      return c.get();
    }
  }
  if (maximised != nullptr) *maximised = false;
  return nullptr;
}

void MdiFrameWindow::MDIActivate(MdiChildWindow* child) {
  if (child != nullptr && d_->area) d_->area->setActiveSubWindow(static_cast<QMdiSubWindow*>(child->Widget()));
}

void MdiFrameWindow::MDIMaximize(MdiChildWindow* child) {
  if (child != nullptr && child->Widget() != nullptr) child->Widget()->showMaximized();
}

void MdiFrameWindow::MDIRestore(MdiChildWindow* child) {
  if (child != nullptr && child->Widget() != nullptr) child->Widget()->showNormal();
}

void MdiFrameWindow::MDITile(bool horizontal) {
  QMdiArea* area = d_->area;
  if (area == nullptr) return;
  // Side by side (vertical tiling) or one above the other, in creation order.
  std::vector<QMdiSubWindow*> shown;
  for (const auto& c : children_)
    if (c->Widget() != nullptr && c->Widget()->isVisible()) shown.push_back(static_cast<QMdiSubWindow*>(c->Widget()));
  if (shown.empty()) return;
  const QSize size = area->viewport()->size();
  const int n = static_cast<int>(shown.size());
  // The last window takes the rounding remainder. With a height of 500 and three windows, h is
  // 166, the tops are 0, 166 and 332, and the last is 168 high. Each is first restored, since a
  // maximised window would not keep its tile.
  for (int i = 0; i < n; ++i) {
    shown[i]->showNormal();
    if (horizontal) {
      const int h = size.height() / n;
      shown[i]->setGeometry(0, i * h, size.width(), i == n - 1 ? size.height() - i * h : h);
    } else {
      const int w = size.width() / n;
      shown[i]->setGeometry(i * w, 0, i == n - 1 ? size.width() - i * w : w, size.height());
    }
  }
}

void MdiFrameWindow::MDICascade() {
  if (d_->area) d_->area->cascadeSubWindows();
}

bool MdiFrameWindow::CloseChild(MdiChildWindow* child) {
  // A child already closed but still waiting for deletion is no longer listed, so a second close
  // returns false here.
  auto it = std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return false;
  if (canCloseChild && child->view_ && !canCloseChild(*child->view_)) return false;
  Document* doc = child->document_;
  int frames = 0;
  for (const auto& c : children_)
    if (c->document_ == doc) ++frames;
  // Only the last child of a document asks about saving: with two children open, frames is 2 and
  // the first closes without a question. Everything that can refuse comes before the list changes.
  if (frames == 1 && doc != nullptr && !doc->SaveModified()) return false;
  // The child may be closing from inside its own event: let it go after this event.
  std::unique_ptr<MdiChildWindow> going = std::move(*it);
  children_.erase(it);
  if (going->Widget() != nullptr) going->Widget()->hide();
  if (GetActiveView() == going->view_.get()) SetActiveView(nullptr);
  // The document may be freed later in this call while the view lives on until the queued
  // deletion, so the view lets go of it now.
  if (going->view_) going->view_->SetDocument(nullptr);
  auto* raw = going.release();
  QMetaObject::invokeMethod(&Impl(), [raw] { delete raw; }, Qt::QueuedConnection);
  if (frames == 1) {
    // Finds only documents handed over through AddDocument; one owned elsewhere is left alone.
    std::erase_if(documents_, [doc](const auto& d) { return d.get() == doc; });
  }
  Retitle();
  return true;
}

// With no current child, the view stored by SetActiveView is used instead.
View* MdiFrameWindow::GetActiveView() const {
  MdiChildWindow* active = MDIGetActive();
  return active != nullptr ? active->GetView() : FrameWindow::GetActiveView();
}

void MdiFrameWindow::OnDocumentTitleChanged() { Retitle(); }

// Numbers are worked out afresh from creation order. Children on documents A, B, A become "A:1",
// "B", "A:2"; once the first closes, the last is plain "A". Anything that changes the list or a
// document's title has to call this.
void MdiFrameWindow::Retitle() {
  for (const auto& c : children_) {
    if (c->document_ == nullptr || c->Widget() == nullptr) continue;
    int count = 0, index = 0;
    for (const auto& other : children_) {
      if (other->document_ != c->document_) continue;
      ++count;
      if (other == c) index = count;
    }
    std::string title = c->document_->GetTitle();
    if (count > 1) title += ":" + std::to_string(index);
    c->Widget()->setWindowTitle(QString::fromStdString(title));
  }
}

}  // namespace platform::ui
