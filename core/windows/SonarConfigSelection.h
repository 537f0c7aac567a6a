#pragma once
// "Installed Array Selection": a modeless dialog that shows the array
// configurations the sonar reported and switches the sonar to another one
// after the operator confirmed it (VerificationConfigSwapDlg). The main
// frame creates it, calls Refresh from its periodic update while it is
// visible, and destroys it once Cancel has cleared its open flag; "Done"
// only hides it.

#include "core/InstalledArraySelection.h"
#include "platform/ui/Dialog.h"

#include <functional>
#include <string>

namespace nerivade {

class SonarIF;

class SonarConfigSelection : public platform::ui::Dialog {
public:
    static constexpr int kCombo = 1097;
    static constexpr int kStatusLine = 1649;
    static const platform::ui::DialogTemplate Template;

    // `sonar`: the program's facade when null.
    explicit SonarConfigSelection(Window* parent = nullptr, SonarIF* sonar = nullptr);

    // What Cancel (Escape, the close box) does besides ending the dialog:
    // the main frame clears its flag that the dialog is open.
    void SetMainFrame(std::function<void()> clearOpenFlag) { clearOpenFlag_ = std::move(clearOpenFlag); }

    // Shows the sonar's list again when it or the command link changed.
    void Refresh();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnCancel() override;

private:
    void OnSelectionChanged();

    InstalledArraySelection selection_;
    std::function<void()> clearOpenFlag_;
    std::string statusLine_;
    int chosen_ = -1;
};

} // namespace nerivade
