#pragma once
// A page of a property sheet, built from its template like a dialog. Its
// window is made the first time its tab is shown; until then the object lives
// without one (HasWindow() is false and its controls answer empty).

#include <string>
#include <string_view>

#include "platform/ui/Dialog.h"

namespace platform::ui {

class PropertySheet;

class PropertyPage : public Dialog {
 public:
  explicit PropertyPage(const DialogTemplate& dialogTemplate);
  // A page deleted before its sheet leaves the sheet.
  ~PropertyPage() override;

  // The tab caption: the template's caption unless set before the page is added.
  void SetCaption(std::string_view caption) { caption_ = std::string(caption); }
  const std::string& Caption() const { return caption_; }
  PropertySheet* GetSheet() const { return sheet_; }

  void SetModified(bool changed = true) { modified_ = changed; }
  bool IsModified() const { return modified_; }

  // The page becomes the shown one. The first time, OnInitDialog has just
  // shown the members; later activations show them again.
  virtual bool OnSetActive();
  // Another page is about to be shown; false keeps this one (a value failed).
  virtual bool OnKillActive();
  // OK or Apply of a modal sheet, for every page that has a window.
  virtual bool OnApply();
  // Cancel of a modal sheet.
  virtual void OnReset();
  // Wizard steps: 0 goes to the neighbour page, -1 stays, any other value is
  // the template number of the page to show.
  virtual int OnWizardBack();
  virtual int OnWizardNext();
  // True ends the wizard.
  virtual bool OnWizardFinish();

 protected:
  // Pages do not end: OK and Cancel belong to the sheet.
  void OnOK() override;
  void OnCancel() override;
  void OnUnhandledCommand(int id) override;

 private:
  friend class PropertySheet;
  PropertySheet* sheet_ = nullptr;
  std::string caption_;
  bool modified_ = false;
  bool activatedBefore_ = false;
};

}  // namespace platform::ui
