#pragma once
// The Measurements window: a modeless view beside the main dialog showing
// the nine measurement texts of the current target. Closing it clears its
// open flag; the main dialog then destroys it at its next tick.

#include "platform/ui/Dialog.h"

namespace contactbook {

class target;

class mensurationDisplay : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int FirstText = 1067;

    mensurationDisplay(bool& openFlag, platform::ui::Window* parent = nullptr)
        : Dialog(Template, parent), open_(openFlag)
    {
    }

    // The texts again from the target (none: "NA").
    void Refresh(const target* current);

protected:
    void OnCancel() override;
    void OnOK() override { OnCancel(); }

private:
    bool& open_;
};

} // namespace contactbook
