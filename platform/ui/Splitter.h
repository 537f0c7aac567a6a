#pragma once
// A static splitter: a fixed grid of panes, each holding a view or a nested
// splitter. Every row and column but the last gets its ideal size (as much as
// is left); the last takes the rest; a pane that would be smaller than its
// minimum is hidden and gives its room to the rest. The user drags the
// 10-pixel bars between panes to set ideal sizes. With WS_HSCROLL or
// WS_VSCROLL the splitter shows one scroll bar per column (under it) or per
// row (beside it), shared by the views of that column or row.
//
//   Splitter outer, section;
//   outer.CreateStatic(frame.ClientParent(), 2, 1);
//   frame.SetClient(&outer);
//   section.CreateStatic(outer, 0, 0, 2, 2, WS_HSCROLL);   // nested in pane (0, 0)
//   section.CreateView(0, 0, traceView);
//   section.SetRowInfo(0, 80, 10);
//   outer.RecalcLayout();

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/Window.h"

namespace platform::ui {

class ScrollBarCtrl;
class View;

enum : unsigned { WS_HSCROLL = 0x00100000, WS_VSCROLL = 0x00200000 };

class Splitter : public Window {
 public:
  static constexpr int kBarSize = 10;

  Splitter();
  ~Splitter() override;

  bool CreateStatic(QWidget* parent, int rows, int cols, unsigned style = 0);
  // Nested in a pane of another splitter.
  bool CreateStatic(Splitter& parent, int row, int col, int rows, int cols, unsigned style = 0);
  // Builds the view's window in the pane; the splitter keeps a pointer, the caller owns the view.
  bool CreateView(int row, int col, View& view);

  int GetRowCount() const { return static_cast<int>(rows_.size()); }
  int GetColumnCount() const { return static_cast<int>(cols_.size()); }
  void SetRowInfo(int row, int ideal, int minimum);
  void SetColumnInfo(int col, int ideal, int minimum);
  // The size the row or column has now (0 when hidden) and its minimum.
  void GetRowInfo(int row, int& current, int& minimum) const;
  void GetColumnInfo(int col, int& current, int& minimum) const;
  // The size asked for (by SetRowInfo, SetColumnInfo or a bar drag).
  int GetRowIdeal(int row) const;
  int GetColumnIdeal(int col) const;
  void RecalcLayout();
  Window* GetPane(int row, int col) const;
  // The pane's widget (where a nested splitter or a view goes).
  QWidget* PaneParent(int row, int col) const;
  ScrollBarCtrl* GetScrollBar(int bar, int index) const;

  // Framework use: a bar drag, in splitter pixels.
  void DragBar(bool rowBar, int index, int position);
  // Called after each bar drag has laid the panes out again.
  void SetDragHandler(std::function<void()> handler) { onDrag_ = std::move(handler); }

 private:
  struct Track {
    int ideal = 0;
    int minimum = 0;
    int current = 0;
  };
  static void Lay(std::vector<Track>& tracks, int total);
  std::vector<Track> rows_, cols_;
  unsigned style_ = 0;
  std::function<void()> onDrag_;
  struct Private;
  std::unique_ptr<Private> d_;
};

}  // namespace platform::ui
