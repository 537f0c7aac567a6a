#pragma once
// A frame window: title, icon, menu bar, tool bars, stacked status bars and a
// client (a view, a splitter or the MDI area), loaded from a numbered resource
// set. Commands from the menu, the tool bars and SendCommand go to the active
// view, its document and then the frame; before a menu opens, and in the
// frame's idle update of tool bar buttons (a few times a second, as the event
// loop goes idle), the update handlers enable, check and retitle the items,
// and items no target handles are disabled.
//
//   class MainFrame : public platform::ui::FrameWindow {
//    public:
//     MainFrame() {
//       OnCommand(32854, [this] { ShowControlBar(toolBar_, !toolBar_->IsVisible()); });
//       OnUpdateCommand(32854, [this](CmdUI& ui) { ui.SetCheck(toolBar_->IsVisible()); });
//     }
//    protected:
//     int OnCreate() override {
//       toolBar_ = CreateToolBar(179, TBSTYLE_FLAT | CBRS_TOOLTIPS | CBRS_GRIPPER);
//       toolBar_->SetButtonInfo(3, 1675, TBBS_SEPARATOR, 46);           // widen the separator
//       Rect r = toolBar_->GetItemRect(3);
//       toolBar_->CreateControl(ControlKind::Edit, 1675, {r.left + 5, r.top + 2, r.right - 5, r.bottom - 2},
//                               Style::RightAlign);   // notifications come to this frame by id
//       statusBar_ = CreateStatusBar({0, 59142, 59137});
//       return 0;
//     }
//   };
//   MainFrame frame;
//   frame.LoadFrame(179);   // menu 179, title string 179, icon image 179
//   frame.ShowWindow(SW_SHOWMAXIMIZED);

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/ui/Accelerators.h"
#include "platform/ui/CommandTarget.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPlacement.h"

namespace platform::ui {

class StatusBar;
class ToolBar;
class View;

// Tool bar and control bar styles.
enum : unsigned {
  TBSTYLE_FLAT = 0x0800,
  CBRS_GRIPPER = 0x00400000,
  CBRS_TOOLTIPS = 0x0010,
  CBRS_FLYBY = 0x8000,
  CBRS_SIZE_DYNAMIC = 0x0040,
  CBRS_TOP = 0x2000,
  CBRS_BOTTOM = 0x8000'0000,
  CBRS_LEFT = 0x1000,
  CBRS_RIGHT = 0x4000,
};

class FrameWindow : public Window, public CommandTarget {
 public:
  FrameWindow();
  ~FrameWindow() override;

  // Builds the window: menu resource, title (string resource, the part before
  // the first "\n") and icon image of the same number where they exist. Runs
  // OnCreate; false (and no window) when it returns -1 or non-zero.
  bool LoadFrame(int resourceId, Window* parent = nullptr);
  bool Create(const std::string& title, int menuId = 0, Window* parent = nullptr);

  // Takes the accelerator table of that number (LoadFrame takes the one of
  // its resource number): while the frame is active its keys run their
  // commands, as SendCommand does, before any control sees the key.
  bool LoadAccelTable(int id);
  // The command a key with these modifiers (FSHIFT, FCONTROL, FALT) runs
  // in this frame, or 0.
  int TranslateAccelerator(int virtualKey, unsigned modifiers) const;

  Menu GetMenu() const;
  // Replaces the menu bar by another menu resource (0: none).
  void SetMenu(int menuId);
  void SetIcon(int imageId);

  // Runs a command as a menu choice would: false when no target takes it or
  // its update handler disables it.
  bool SendCommand(int id);
  bool OnCmdMsg(int id) override;
  bool OnUpdateCmdMsg(CmdUI& ui) override;
  // Runs the update handlers of the menu (all pop-ups) and tool bar buttons now.
  void UpdateCommandUI();
  // Updates one menu before it opens; connects its choices to the route.
  void PrepareMenu(const Menu& menu);

  virtual View* GetActiveView() const { return activeView_; }
  // A document shown here changed its title (MDI children take it as theirs).
  virtual void OnDocumentTitleChanged() {}
  void SetActiveView(View* view);

  // Bars, owned by the frame. Several status bars stack at the bottom in
  // creation order.
  ToolBar* CreateToolBar(int toolBarId, unsigned style = TBSTYLE_FLAT | CBRS_TOOLTIPS | CBRS_GRIPPER,
                         int barId = 0xE800);
  StatusBar* CreateStatusBar(std::span<const int> indicators, int barId = 0xE801);
  StatusBar* CreateStatusBar(std::initializer_list<int> indicators, int barId = 0xE801) {
    return CreateStatusBar(std::span<const int>(indicators.begin(), indicators.size()), barId);
  }
  // Takes an existing bar object (a status bar class of the program's own).
  StatusBar* AddStatusBar(std::unique_ptr<StatusBar> bar, std::span<const int> indicators, int barId = 0xE801);
  void ShowControlBar(ToolBar* bar, bool show);
  void ShowControlBar(StatusBar* bar, bool show);
  void DockControlBar(ToolBar* bar, unsigned side = CBRS_TOP);
  void FloatControlBar(ToolBar* bar, platform::draw::Point screen);
  // Visibility, side and floating of every tool bar, under a name in the
  // application profile.
  void SaveBarState(const std::string& name) const;
  void LoadBarState(const std::string& name);
  // The rectangle left for the client after the bars, in frame client pixels.
  platform::draw::Rect GetClientArea() const;
  void RecalcLayout();

  // The client: a view, a splitter or another window, placed inside the bars.
  void SetClient(Window* client);
  QWidget* ClientParent() const;
  // With true, the client no longer fills the room the bars leave: the frame
  // places it itself with PlaceClient (from its OnSize), as a frame that
  // sizes its own child window does.
  void SetClientPlacedByFrame(bool placed);
  // Moves the client to a rectangle of the frame's client coordinates (the
  // coordinates of OnSize and GetClientArea, tool bars included).
  void PlaceClient(const platform::draw::Rect& rect);

  WindowPlacement GetWindowPlacement() const;
  bool SetWindowPlacement(const WindowPlacement& placement);
  // Items no target handles are disabled (the default); false leaves them.
  bool autoMenuEnable = true;
  bool IsIconic() const;
  bool IsZoomed() const;
  // The smallest and largest size the user may give the window (0: no limit).
  void SetMinTrackSize(platform::draw::Size size);
  void SetMaxTrackSize(platform::draw::Size size);

 protected:
  // After the window and menu exist; 0 goes on, -1 fails the creation.
  virtual int OnCreate() { return 0; }
  virtual void OnSize(int type, int cx, int cy);
  // The message prompt of a command for the first status pane (the part of
  // its string before "\n").
  virtual std::string GetMessageString(int id) const;

 private:
  friend class FrameWidget;
  friend class ToolBar;
  bool Build(const std::string& title, int menuId, int iconId, Window* parent);
  void Route(int id);
  void ApplyUpdate(QAction* action);
  struct Private;
  std::unique_ptr<Private> d_;
  View* activeView_ = nullptr;
  std::vector<Accelerator> accelerators_;
};

}  // namespace platform::ui
