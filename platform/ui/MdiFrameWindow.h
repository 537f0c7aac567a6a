#pragma once
// A frame holding several child windows, each showing one view of a document
// (the multiple-document interface). Commands go to the active child's view,
// its document, then this frame. A child is titled after its document
// ("Survey", or "Survey:1", "Survey:2" when the document has several
// children). Closing the last child of a document asks the document
// (SaveModified) first; when it refuses, the child stays open; when it agrees,
// a document the frame owns is deleted with it. A child whose view
// canCloseChild refuses stays open.
//
//   class MainFrame : public MdiFrameWindow {
//     int OnCreate() override { if (MdiFrameWindow::OnCreate() != 0) return -1; ...; return 0; }
//   };
//   Document* doc = frame.AddDocument(std::make_unique<DisplayDocument>());
//   frame.CreateChild(*doc, std::make_unique<WaterfallPlot>());

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/FrameWindow.h"

namespace platform::ui {

class Document;
class MdiFrameWindow;

class MdiChildWindow : public Window {
 public:
  MdiChildWindow(MdiFrameWindow& frame, Document& document, std::unique_ptr<View> view);
  ~MdiChildWindow() override;
  View* GetView() const { return view_.get(); }
  Document* GetDocument() const { return document_; }
  MdiFrameWindow& GetMdiFrame() const { return frame_; }

 protected:
  void OnClose() override;

 private:
  friend class MdiFrameWindow;
  MdiFrameWindow& frame_;
  Document* document_;
  std::unique_ptr<View> view_;
};

class MdiFrameWindow : public FrameWindow {
 public:
  MdiFrameWindow();
  ~MdiFrameWindow() override;

  // The frame keeps the document until its last child closes.
  Document* AddDocument(std::unique_ptr<Document> document);
  // A new child showing the view of the document: created, titled, shown
  // (maximised when it is the first and maximiseFirstChild is set), given its
  // initial update and activated. Null when the view's window cannot be built.
  MdiChildWindow* CreateChild(Document& document, std::unique_ptr<View> view);
  bool maximiseFirstChild = true;
  // Whether the operator may close the child showing a view (none: always).
  std::function<bool(const View& view)> canCloseChild;

  std::vector<MdiChildWindow*> GetChildren() const;
  MdiChildWindow* MDIGetActive(bool* maximised = nullptr) const;
  void MDIActivate(MdiChildWindow* child);
  void MDIMaximize(MdiChildWindow* child);
  void MDIRestore(MdiChildWindow* child);
  void MDITile(bool horizontal = true);
  void MDICascade();
  // Closes a child by the same rules as its close box; true when it closed.
  bool CloseChild(MdiChildWindow* child);

  View* GetActiveView() const override;
  void OnDocumentTitleChanged() override;

 protected:
  // Builds the area the children live in; a derived frame calls it first.
  int OnCreate() override;

 private:
  friend class MdiChildWindow;
  void Retitle();
  std::vector<std::unique_ptr<MdiChildWindow>> children_;
  std::vector<std::unique_ptr<Document>> documents_;
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace platform::ui
