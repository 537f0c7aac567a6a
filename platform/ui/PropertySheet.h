#pragma once
// A property sheet: a tab strip of pages, shown as a child window of another
// window, as a modeless window, as a modal dialog with OK, Cancel and Apply,
// or as a wizard with Back, Next (or Finish) and Cancel. Pages are added in tab
// order; the sheet does not own them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Window.h"

namespace platform::ui {

class PropertyPage;

enum : int { ID_APPLY_NOW = 0x3021, ID_WIZBACK = 0x3023, ID_WIZNEXT = 0x3024, ID_WIZFINISH = 0x3025 };
enum : unsigned { PSWIZB_BACK = 1, PSWIZB_NEXT = 2, PSWIZB_FINISH = 4, PSWIZB_DISABLEDFINISH = 8 };
enum : int { PSBTN_BACK = 0, PSBTN_NEXT = 1, PSBTN_FINISH = 2, PSBTN_OK = 3, PSBTN_APPLYNOW = 4, PSBTN_CANCEL = 5 };

class PropertySheet : public Window {
 public:
  explicit PropertySheet(std::string caption, Window* parent = nullptr, int selectPage = 0);
  ~PropertySheet() override;

  void AddPage(PropertyPage* page);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* GetPage(int index) const;
  int GetPageIndex(const PropertyPage* page) const;
  int GetActiveIndex() const { return active_; }
  PropertyPage* GetActivePage() const { return GetPage(active_); }
  // Shows the page (creating its window the first time); false when the
  // shown page refuses to be left or the index is bad.
  bool SetActivePage(int index);
  bool SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }
  void SetTabCaption(int index, std::string_view caption);
  std::string GetTabCaption(int index) const;
  void SetTitle(std::string_view title);

  // Embedded: a child window of `parent` at (x, y) in its client pixels.
  bool CreateChild(Window* parent, int x, int y);
  // Modeless top-level window, without buttons (closing hides it).
  bool Create(Window* parent = nullptr);
  // Modal, with OK, Cancel and Apply (or the wizard's buttons); returns IDOK,
  // IDCANCEL or ID_WIZFINISH.
  int DoModal();
  void SetWizardMode() { wizard_ = true; }
  bool IsWizard() const { return wizard_; }
  void SetWizardButtons(unsigned flags);
  void PressButton(int button);
  void EndDialog(int result);
  int GetResult() const { return result_; }

  // Tests: while set, DoModal calls the hook instead of waiting for a person.
  using ModalHook = std::function<void(PropertySheet&)>;
  static ModalHook SetModalHook(ModalHook hook);

 protected:
  // After the sheet's window and its first page exist.
  virtual bool OnInitDialog();
  // The close box or Escape: a modal sheet cancels, a modeless one hides.
  void OnClose() override;

 private:
  friend class SheetWidget;
  friend class PropertyPage;
  void ForgetPage(PropertyPage* page);
  enum class Mode { Child, Modeless, Modal };
  bool Build(QWidget* parentWidget, Mode mode);
  void Activate(int index);
  void OnTabChanged(int index);
  void HandleKey(int virtualKey, bool& handled);
  void UpdateButtons();
  void Finish(bool ok);

  std::string caption_;
  std::vector<PropertyPage*> pages_;
  int active_ = -1;
  int firstPage_ = 0;
  bool wizard_ = false;
  bool switching_ = false;
  bool modal_ = false;
  bool ended_ = false;
  int result_ = 0;
  unsigned wizardButtons_ = PSWIZB_BACK | PSWIZB_NEXT;
  Mode mode_ = Mode::Modeless;
};

}  // namespace platform::ui
