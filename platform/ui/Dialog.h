#pragma once
// A dialog built from its template: controls addressed by numeric id, data
// exchange between controls and members (UpdateData), modal or modeless.
//
// How a dialog class is written (one pattern for every dialog and page):
//
//   // ConfigAlerts.h
//   class ConfigAlerts : public platform::ui::Dialog {
//    public:
//     static const platform::ui::DialogTemplate Template;
//     explicit ConfigAlerts(Window* parent = nullptr) : Dialog(Template, parent) {
//       On(BN_CLICKED, 1219, &ConfigAlerts::OnAltitudeActive);
//       On(EN_KILLFOCUS, 1098, &ConfigAlerts::OnAltitudeLevel);  // leaving the field
//       On(EN_MAXTEXT, 1098, &ConfigAlerts::OnAltitudeLevel);    // Enter in it
//     }
//    protected:
//     void DoDataExchange(DataExchange& dx) override {
//       dx.Check(1219, m_altitudeActive);
//       dx.Text(1098, m_altitudeLevel);
//     }
//     void OnOK() override { ...; Dialog::OnOK(); }
//    private:
//     void OnAltitudeActive() { UpdateData(true); ...; UpdateData(false); }
//     void OnAltitudeLevel() { ... }
//     int m_altitudeActive = 0;
//     std::string m_altitudeLevel;
//   };
//
//   // ConfigAlerts.cpp: the template beside the class, in dialog units
//   using namespace platform::ui::tmpl;
//   const DialogTemplate ConfigAlerts::Template{163, "Alert Configuration", 680, 143, kPopupCentred, {
//       GroupBox("Minimum Altitude", 7, 7, 136, 60),
//       AutoCheckBox(1219, "Active", 14, 20, 60, 10),
//       Label("Minimum Altitude (M):", 14, 44, 80, 8),
//       Edit(1098, 96, 42, 40, 12, Style::RightAlign),
//       DefPushButton(IDOK, "Done", 620, 122, 50, 14),
//   }};
//
// A dialog (or page) that draws on its own surface, follows the mouse there or
// lays out on resizing overrides the hooks; they run only while its window
// exists and, for painting and the mouse, is shown:
//
//   void OnPaint(platform::draw::DrawingContext& dc) override {  // under the controls
//     dc.FillSolidRect({10, 10, 90, 50}, RGB(0, 0, 160));
//   }
//   void OnLButtonDown(unsigned keys, platform::draw::Point p) override { start_ = p; Invalidate(); }
//   void OnSize(int, int cx, int cy) override { ... }
//
// Modeless: `dlg->Create(mainFrame); dlg->ShowWindow(SW_SHOW);` OK and Cancel
// (and Escape, and the close box) end the dialog, which hides a modeless one;
// the owner destroys and deletes the object. Modal: `dlg.DoModal()` returns
// the EndDialog code. Tests (TEST_MAIN platform_ui_testmain) drive the dialog
// with DialogDriver, answer boxes with process::MessageBoxRecorder and run
// modal dialogs through SetModalHook.

#include <functional>
#include <string>
#include <string_view>

#include "platform/draw/DrawingContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowPlacement.h"

class QMouseEvent;

namespace platform::ui {

class Dialog : public Window {
 public:
  explicit Dialog(const DialogTemplate& dialogTemplate, Window* parent = nullptr);
  ~Dialog() override;

  const DialogTemplate& Template() const { return *template_; }
  int TemplateId() const { return template_->id; }

  // Modeless: builds the window from the template (hidden unless shown),
  // runs OnInitDialog and centres it when the template asks. False when it
  // exists already.
  bool Create(Window* parent = nullptr);
  // Modal: builds, shows and runs the dialog until EndDialog; returns its code
  // (-1 when the window could not be built).
  int DoModal();
  // DoModal for the dialog that is the program's main window: an ordinary
  // top-level window (not a dialog on another's behalf, holding up no other
  // window), which minimises, restores and closes like any other under a
  // window manager; the dialogs it opens are modal over it. Otherwise as
  // DoModal: IsModal is true while it runs and EndDialog ends it.
  int RunAsMainWindow();
  // Builds the window inside another dialog's area, at its top left and over
  // its controls, and shows it (a wizard's page inside its one frame). Ending
  // it hides it; the host destroys it. False when it exists already or the
  // host has no window.
  bool CreateInside(Dialog& host);
  // The innermost dialog whose modal loop is running now; null when none
  // (what the system calls the active modal window).
  static Dialog* RunningModal();
  // The program's exit for programs made of modal windows: every modal
  // window running ends, the innermost first, as its close box would end it
  // but without asking: a dialog with IDCANCEL, a message box with its Cancel
  // (or only) answer. Each loop returns when control comes back to it.
  // With `keep` (a dialog the program runs modally for its whole run), only
  // the windows above it end. True when any window was ended.
  static bool EndAllModal(const Dialog* keep = nullptr);
  void EndDialog(int result);
  bool IsModal() const { return modal_; }
  int GetResult() const { return result_; }

  // Moves values between members and controls; false when a value failed
  // validation (the box was shown and the control has the focus).
  bool UpdateData(bool saveAndValidate = true);

  // Controls by id (empty handles when the window does not exist).
  Control GetDlgItem(int id) { return Control(this, id); }
  EditCtrl GetEdit(int id) { return EditCtrl(this, id); }
  ButtonCtrl GetButton(int id) { return ButtonCtrl(this, id); }
  ComboBoxCtrl GetComboBox(int id) { return ComboBoxCtrl(this, id); }
  ListBoxCtrl GetListBox(int id) { return ListBoxCtrl(this, id); }
  SpinCtrl GetSpin(int id) { return SpinCtrl(this, id); }
  SliderCtrl GetSlider(int id) { return SliderCtrl(this, id); }
  ProgressCtrl GetProgress(int id) { return ProgressCtrl(this, id); }
  TreeCtrl GetTree(int id) { return TreeCtrl(this, id); }
  ListCtrl GetListCtrl(int id) { return ListCtrl(this, id); }

  void SetDlgItemText(int id, std::string_view text) { GetDlgItem(id).SetWindowText(text); }
  std::string GetDlgItemText(int id) { return GetDlgItem(id).GetWindowText(); }
  void CheckDlgButton(int id, int state) { GetButton(id).SetCheck(state); }
  int IsDlgButtonChecked(int id) { return GetButton(id).GetCheck(); }
  // Checks `checkId` and clears the other radio buttons from first to last.
  void CheckRadioButton(int firstId, int lastId, int checkId);
  // Index of the checked button in the radio group that starts at firstId; -1 none.
  int GetRadioIndex(int firstId);
  void SetRadioIndex(int firstId, int index);
  void GotoDlgCtrl(int id);
  void SetDefID(int id);
  int GetDefID() const { return defaultId_; }

  // Dialog units to pixels through the dialog's font.
  Rect MapDialogRect(const Rect& dialogUnits) const;

  // Where the window is, by the rules frames have: the normal rectangle is
  // the restored position and size; a record whose length is not 44 (or a
  // dialog without a window) is refused.
  WindowPlacement GetWindowPlacement() const;
  bool SetWindowPlacement(const WindowPlacement& placement);
  // True from a MoveWindow of the client area's top left to (x, y) until the
  // window system has said the window stands there: a window manager
  // answers in its own time, and may frame or place the window meanwhile,
  // so where the window seems to stand until then is not the operator's
  // doing.
  bool MoveUnanswered(int x, int y) const;
  // Paints the surface again (the paint hook runs) at the next opportunity.
  void Invalidate();

  // A menu bar from a menu resource across the top of a dialog window
  // (after Create, usually in OnInitDialog). The window grows by the bar's
  // height and the controls move down by it; the surface of the paint and
  // mouse hooks still starts at the window's top left, under the bar. A
  // chosen item reaches the dialog as a click on a control of its id
  // (BN_CLICKED). False when there is no window or no such resource.
  bool SetMenu(int menuId);
  // The bar (an empty handle when the dialog has none).
  Menu GetMenu() const;

  // Tests: while set, DoModal builds and shows the dialog, calls the hook
  // instead of waiting for a person, and returns the EndDialog code (IDCANCEL
  // when the hook did not end it). Returns the hook in force before.
  using ModalHook = std::function<void(Dialog&)>;
  static ModalHook SetModalHook(ModalHook hook);

 protected:
  // After the controls exist: exchanges members into them. True leaves the
  // focus to the framework.
  virtual bool OnInitDialog();
  virtual void DoDataExchange(DataExchange& dx);
  // OK: takes the controls into the members and ends with IDOK.
  virtual void OnOK();
  // Cancel, Escape and the close box: end with IDCANCEL.
  virtual void OnCancel();
  void OnClose() override;
  void OnUnhandledCommand(int id) override;
  // A double click on the dialog's own surface (not on a control), in client
  // pixels; reached through OnLButtonDblClk and OnRButtonDblClk.
  virtual void OnBackgroundDoubleClick(bool rightButton, int x, int y);

  // The paint hook: a context over the client area, already filled with the
  // dialog's background; the controls are drawn over what it paints.
  virtual void OnPaint(platform::draw::DrawingContext& dc);
  // The mouse on the dialog's own surface (not on a control): positions in
  // client pixels, `keys` the buttons held and the shift and control keys
  // (MK_LBUTTON, MK_RBUTTON, MK_MBUTTON, MK_SHIFT, MK_CONTROL) as they are
  // after the event.
  virtual void OnMouseMove(unsigned keys, platform::draw::Point p);
  virtual void OnLButtonDown(unsigned keys, platform::draw::Point p);
  virtual void OnLButtonUp(unsigned keys, platform::draw::Point p);
  virtual void OnLButtonDblClk(unsigned keys, platform::draw::Point p);
  virtual void OnRButtonDown(unsigned keys, platform::draw::Point p);
  virtual void OnRButtonUp(unsigned keys, platform::draw::Point p);
  virtual void OnRButtonDblClk(unsigned keys, platform::draw::Point p);
  // The window's size changed: its kind (SIZE_RESTORED, SIZE_MINIMIZED,
  // SIZE_MAXIMIZED) and the new client size.
  virtual void OnSize(int type, int cx, int cy);
  // A top-level dialog moved: the screen position of its client area.
  virtual void OnMove(int x, int y);

  // Builds the window as a child of another window's area (property pages).
  bool CreateChild(QWidget* parentArea);

 private:
  friend class DialogWidget;
  friend class DialogAreaWidget;
  friend class PropertySheet;
  bool Build(QWidget* parentWidget, bool child);
  void HandleKey(int virtualKey, bool& handled);
  void FocusFirstControl();
  // The toolkit's events on the dialog's own widget; nothing reaches the hooks
  // once the window is gone or going, and painting and the mouse only while
  // it is shown. RouteMouse is true when the event was the dialog's to take.
  enum class MouseEvent { Down, Up, Move, DoubleClick };
  void PaintArea(QWidget* area, platform::draw::Bitmap& surface);
  bool RouteMouse(QWidget* area, MouseEvent kind, QMouseEvent* e);
  void RouteSize(QWidget* area);
  void RouteMove(QWidget* area);
  // Where the window system says the client area of the window now stands.
  void NoteReportedPosition(int x, int y);

  const DialogTemplate* template_;
  int RunModalLoop(bool mainWindow);

  bool modal_ = false;
  bool mainWindow_ = false;
  bool ended_ = false;
  int result_ = 0;
  int defaultId_ = 0;
};

}  // namespace platform::ui
