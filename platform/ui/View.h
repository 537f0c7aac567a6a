#pragma once
// A view: a child window that shows a document. It draws into its own memory
// bitmap (the surface, kept at the client size) and the window shows that
// bitmap: painting calls OnDraw with a context on the window, whose default
// copies the surface. A view that draws as data arrives marks the surface
// changed, and the owner's timer calls CopyToScreen, which repaints only then.
//
//   class WaterfallView : public platform::ui::View {
//    protected:
//     void OnSize(int, int cx, int cy) override { Surface().Fill(RGB(223, 223, 223)); ... }
//     void OnUpdate(View*, std::intptr_t hint, void* line) override {
//       DrawingContext dc(Surface());
//       dc.ScrollRect({0, 17, cx, cy}, 0, 1);
//       dc.DrawIndexedRow(0, 17, samples, count, palette);
//       MarkChanged();
//     }
//     void OnLButtonDown(unsigned, Point p) override { SetCapture(); start_ = p; }
//     void OnMouseMove(unsigned, Point p) override { SetCursor(IDC_CROSS); ... }
//   };
//
// Mouse positions are client pixels; the flags carry MK_LBUTTON and friends.
// A rubber band drawn with SetRubberBand lies over the picture and goes away
// with SetRubberBand(std::nullopt), leaving the surface untouched.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/draw/Bitmap.h"
#include "platform/draw/DrawingContext.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/Window.h"

namespace platform::ui {

class Document;
class FrameWindow;
class ScrollBarCtrl;

enum : int { IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515, IDC_SIZEALL = 32646,
             IDC_SIZEWE = 32644, IDC_SIZENS = 32645, IDC_HAND = 32649 };
enum : int { SB_HORZ = 0, SB_VERT = 1 };
// One notch of the mouse wheel.
constexpr int WHEEL_DELTA = 120;

struct ScrollInfo {
  int nMin = 0;
  int nMax = 100;
  unsigned nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

class View : public Window, public CommandTarget {
 public:
  View();
  ~View() override;

  // Builds the view's window inside a parent widget (a frame's client, a
  // splitter pane, an MDI child). Runs OnCreate.
  bool Create(QWidget* parent);

  Document* GetDocument() const { return document_; }
  // Registers the view with the document (and leaves the previous one).
  void SetDocument(Document* document);
  FrameWindow* GetParentFrame() const { return frame_; }
  void SetParentFrame(FrameWindow* frame) { frame_ = frame; }

  // The first update, after the view is placed; the default is OnUpdate(nullptr, 0, nullptr).
  virtual void OnInitialUpdate();
  // The document changed; the default repaints.
  virtual void OnUpdate(View* sender, std::intptr_t hint, void* object);

  // The memory bitmap, kept at the client size (recreated, black, on a resize
  // before OnSize runs).
  platform::draw::Bitmap& Surface() { return surface_; }
  void MarkChanged() { changed_ = true; }
  bool IsChanged() const { return changed_; }
  // Repaints from the surface when it changed (or when forced); true when it did.
  bool CopyToScreen(bool force = false);
  void Invalidate(bool erase = true);
  // Paints now what is waiting to be painted.
  void UpdateWindow();
  // How many times the window has painted (for tests).
  int Paints() const { return paints_; }
  // What the window shows now, as the window draws it (for tests and captures).
  platform::draw::Bitmap Snapshot();

  void SetRubberBand(std::optional<platform::draw::Rect> rect);
  const std::optional<platform::draw::Rect>& GetRubberBand() const { return rubberBand_; }

  // Mouse, cursor and keyboard.
  void SetCapture();
  void ReleaseCapture();
  bool HasCapture() const;
  void SetCursor(int cursorId);
  static void SetCursorPos(platform::draw::Point screen);
  static platform::draw::Point GetCursorPos();
  platform::draw::Point ClientToScreen(platform::draw::Point p) const;
  platform::draw::Point ScreenToClient(platform::draw::Point p) const;
  bool HasFocus() const;

  // Scroll bars: the view's own, or the bar its splitter shares along a row or
  // column. The position moves only when the view sets it, as the handlers of
  // OnHScroll and OnVScroll decide.
  void ShowScrollBar(int bar, bool show = true);
  void SetScrollInfo(int bar, const ScrollInfo& info, bool redraw = true);
  ScrollInfo GetScrollInfo(int bar) const;
  int SetScrollPos(int bar, int pos, bool redraw = true);
  int GetScrollPos(int bar) const;
  void SetScrollRange(int bar, int minPos, int maxPos, bool redraw = true);
  ScrollBarCtrl* GetScrollBarCtrl(int bar) const;
  void SetSharedScrollBar(int bar, ScrollBarCtrl* shared);

  // Routed commands reach the view, then its document.
  bool OnCmdMsg(int id) override { return CommandTarget::OnCmdMsg(id); }

  // Message handlers, called by the framework; public so that tests and
  // owners can drive a view as the toolkit would.
  virtual int OnCreate() { return 0; }
  virtual void OnSize(int type, int cx, int cy);
  virtual void OnDraw(platform::draw::DrawingContext& dc);
  // A view whose OnDraw only copies a bitmap of its own, at the client's size,
  // to the top left returns that bitmap here: painting then shows it as it is,
  // without drawing it into the window's copy first. Null (the default): the
  // window paints through OnDraw.
  virtual const platform::draw::Bitmap* Picture() { return nullptr; }
  // The rows of that picture from `first` down may be kept as a ring (a
  // picture that scrolls without moving its rows): the ring's row `top`
  // shows at row `first`, the rows below it follow, and the ring's rows
  // from `first` to `top` show last, at the bottom. With top == first (the
  // default) the picture shows as it is.
  struct PictureRows {
    int first = 0;
    int top = 0;
  };
  virtual PictureRows PictureRing() const { return {}; }
  virtual void OnMouseMove(unsigned flags, platform::draw::Point p);
  virtual void OnLButtonDown(unsigned flags, platform::draw::Point p);
  virtual void OnLButtonUp(unsigned flags, platform::draw::Point p);
  virtual void OnLButtonDblClk(unsigned flags, platform::draw::Point p);
  virtual void OnRButtonDown(unsigned flags, platform::draw::Point p);
  virtual void OnRButtonUp(unsigned flags, platform::draw::Point p);
  virtual void OnRButtonDblClk(unsigned flags, platform::draw::Point p);
  // True when the wheel was used.
  virtual bool OnMouseWheel(unsigned flags, int delta, platform::draw::Point p);
  virtual void OnKeyDown(int virtualKey, int repeat, unsigned flags);
  virtual void OnChar(unsigned character, int repeat, unsigned flags);
  virtual void OnSetFocus();
  virtual void OnKillFocus();
  virtual void OnHScroll(int code, int pos);
  virtual void OnVScroll(int code, int pos);
  virtual void OnActivateView(bool activate);

 protected:
  CommandTarget* NextCommandTarget() override;

 private:
  friend class ViewWidget;
  void Resized(int cx, int cy);
  void Paint(QWidget* canvas);
  Document* document_ = nullptr;
  FrameWindow* frame_ = nullptr;
  platform::draw::Bitmap surface_;
  platform::draw::Bitmap screen_;
  bool changed_ = false;
  int paints_ = 0;
  std::optional<platform::draw::Rect> rubberBand_;
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace platform::ui
