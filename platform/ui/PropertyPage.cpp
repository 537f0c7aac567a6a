/*
 * Gives property pages their default behaviour: data moves between controls and members as the
 * page is entered and left, and the other handlers accept or do nothing.
 */
#include "platform/ui/PropertyPage.h"

#include "platform/ui/PropertySheet.h"

namespace platform::ui {

PropertyPage::PropertyPage(const DialogTemplate& dialogTemplate)
    : Dialog(dialogTemplate), caption_(dialogTemplate.caption) {}

PropertyPage::~PropertyPage() {
  // The sheet must drop its pointer to this page before the page is gone.
  if (sheet_ != nullptr) sheet_->ForgetPage(this);
}

bool PropertyPage::OnSetActive() {
  // The first activation skips the transfer; later ones refresh the controls from the members.
  if (activatedBefore_) UpdateData(false);
  activatedBefore_ = true;
  return true;
}

bool PropertyPage::OnKillActive() { return UpdateData(true); }

bool PropertyPage::OnApply() {
  OnOK();
  SetModified(false);
  return true;
}

void PropertyPage::OnReset() {}

int PropertyPage::OnWizardBack() { return 0; }

int PropertyPage::OnWizardNext() { return 0; }

bool PropertyPage::OnWizardFinish() { return true; }

void PropertyPage::OnOK() {}

void PropertyPage::OnCancel() {}

void PropertyPage::OnUnhandledCommand(int) {}

}  // namespace platform::ui
