#pragma once
// A status bar of a frame: panes by indicator id, each as wide as its
// string-table text in the bar's font (the text is also the pane's first
// content), the first pane stretching over what is left. Where the first
// pane's text does not fit beside the others, the bar grows by rows: that
// text is broken at its runs of blanks over the rows above, and the other
// panes take the rows below, right-aligned, so that no pane covers another
// and none runs off the bar (up to three rows; on a window narrower still
// the readings that do not fit are left out). The bar paints
// itself into a bitmap through OnPaint, so a program's own status bar class
// overrides OnPaint (or DrawPane) to colour its panes:
//
//   class ColourStatusBar : public platform::ui::StatusBar {
//    protected:
//     void DrawPane(int index, platform::draw::DrawingContext& dc) override {
//       Rect r = GetItemRect(index);
//       dc.FillSolidRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, RGB(200, 0, 0));
//       ...
//     }
//   };
//   frame.AddStatusBar(std::make_unique<ColourStatusBar>(), {0, 59142});

#include <span>
#include <string>
#include <vector>

#include "platform/draw/DrawingContext.h"
#include "platform/ui/Messages.h"

class QWidget;

namespace platform::ui {

class FrameWindow;

// An indicator id of 0 is a separator pane: empty, no string.
constexpr int ID_SEPARATOR = 0;
enum : unsigned { SBPS_NORMAL = 0x0000, SBPS_NOBORDERS = 0x0100, SBPS_POPOUT = 0x0200, SBPS_OWNERDRAW = 0x1000,
                  SBPS_DISABLED = 0x04000000, SBPS_STRETCH = 0x08000000 };

class StatusBar {
 public:
  StatusBar();
  virtual ~StatusBar();
  StatusBar(const StatusBar&) = delete;
  StatusBar& operator=(const StatusBar&) = delete;

  bool SetIndicators(std::span<const int> ids);
  int GetCount() const { return static_cast<int>(panes_.size()); }
  int GetDlgCtrlID() const { return barId_; }
  int CommandToIndex(int id) const;
  int GetItemID(int index) const;
  // False for a pane that does not exist; a text equal to the pane's own
  // changes nothing and repaints nothing.
  bool SetPaneText(int index, const std::string& text, bool update = true);
  std::string GetPaneText(int index) const;
  // A pane's text as laid out: the stretching pane's broken into rows
  // ('\n' between them) where the bar has grown for it.
  std::string GetPaneShownText(int index) const;
  // Rows the bar is laid out in, and the height of one.
  int Rows() const { return rows_; }
  int RowHeight() const { return rowHeight_; }
  void SetPaneInfo(int index, int id, unsigned style, int width);
  void GetPaneInfo(int index, int& id, unsigned& style, int& width) const;
  unsigned GetPaneStyle(int index) const;
  void SetPaneStyle(int index, unsigned style);
  // A pane's rectangle in the bar's client pixels.
  Rect GetItemRect(int index) const;
  Rect GetClientRect() const;
  bool IsVisible() const;
  // The frame holding the bar is maximised (no size grip then).
  bool IsFrameMaximized() const;
  // Repaints at the next opportunity.
  void Invalidate();
  // The font panes are measured and drawn with.
  const platform::draw::Font& GetFont() const { return font_; }
  // Another font: the bar's height follows its cell height and each pane
  // with a string takes that string's width in it again.
  void SetFont(const platform::draw::Font& font);

  // Framework use.
  void Create(FrameWindow& frame, QWidget* parent, int barId);
  QWidget* Widget() const;
  // Paints the whole bar into the bitmap the window then shows.
  void Render(platform::draw::Bitmap& bitmap);
  // Takes the rows the bar's width asks for (a resize may also give rows
  // back; a text that grows only adds them, so that a reading that changes
  // its width at every update does not make the frame lay out again).
  void Fit(bool mayShrink);
  // How many times the bar has been painted (for tests).
  int Paints() const { return paints_; }

 protected:
  // The whole bar: button face, then every pane with its border and text, then the size grip.
  virtual void OnPaint(platform::draw::DrawingContext& dc);
  // One pane's inside: its text, left-aligned and centred vertically.
  virtual void DrawPane(int index, platform::draw::DrawingContext& dc);
  // The font a pane's text is drawn in: the bar's own unless the bar draws otherwise.
  virtual platform::draw::Font PaneTextFont(int index) const;

 private:
  struct Pane {
    int id = 0;
    unsigned style = SBPS_NORMAL;
    int width = 0;
    std::string text;
    std::string shown;
  };
  void Layout();
  int RowsWanted(int width) const;
  // Rows of fixed panes at the width, and the stretching pane's text broken into lines.
  int FixedRows(int avail) const;
  std::vector<std::string> Wrapped(int index, int width) const;
  int StretchIndex() const;
  FrameWindow* frame_ = nullptr;
  int barId_ = 0;
  std::vector<Pane> panes_;
  std::vector<Rect> rects_;
  platform::draw::Font font_;
  int rows_ = 1, rowHeight_ = 0;
  // What the rows were last laid out for.
  struct WrappedLayout {
    bool valid = false;
    int width = 0, rows = 0;
    std::string text;
  } wrapped_;
  int paints_ = 0;
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace platform::ui
