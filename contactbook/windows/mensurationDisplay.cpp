/*
 * Shows nine measurement texts of a target in a popup of label and value rows. Refresh writes the
 * whole set anew on each call, without comparing it with what is shown. Closing the view writes
 * false through the owner's bool before the base Dialog handles the cancel.
 */
#include "contactbook/windows/mensurationDisplay.h"

#include "contactbook/TargetGeometry.h"

namespace contactbook {

using namespace platform::ui::tmpl;
using platform::ui::Style;

// The value ids must run without a gap from FirstText, 1067 to 1075, in the order of
// MeasurementTexts, because Refresh counts them up.
const platform::ui::DialogTemplate mensurationDisplay::Template{
    171, "Measurements", 150, 128, platform::ui::kPopupWithClose, {
        Label("X Distance:", 7, 7, 60, 9), Label(1067, "NA", 70, 7, 73, 9, Style::RightAlign),
        Label("Y Distance:", 7, 20, 60, 9), Label(1068, "NA", 70, 20, 73, 9, Style::RightAlign),
        Label("Total Distance:", 7, 33, 60, 9), Label(1069, "NA", 70, 33, 73, 9, Style::RightAlign),
        Label("Length:", 7, 46, 60, 9), Label(1070, "NA", 70, 46, 73, 9, Style::RightAlign),
        Label("Width:", 7, 59, 60, 9), Label(1071, "NA", 70, 59, 73, 9, Style::RightAlign),
        Label("Area:", 7, 72, 60, 9), Label(1072, "NA", 70, 72, 73, 9, Style::RightAlign),
        Label("Shadow Range:", 7, 85, 60, 9), Label(1073, "NA", 70, 85, 73, 9, Style::RightAlign),
        Label("Shadow Length:", 7, 98, 60, 9), Label(1074, "NA", 70, 98, 73, 9, Style::RightAlign),
        Label("Height:", 7, 111, 60, 9), Label(1075, "NA", 70, 111, 73, 9, Style::RightAlign),
    }};

void mensurationDisplay::Refresh(const target* current)
{
    if (!HasWindow())
        return;
    const std::array<std::string, 9> texts = MeasurementTexts(current);
    // Text 3, for example, goes to control 1070, the Length row.
    for (int i = 0; i < 9; ++i)
        SetDlgItemText(FirstText + i, texts[static_cast<std::size_t>(i)]);
}

void mensurationDisplay::OnCancel()
{
    open_ = false;
    Dialog::OnCancel();
}

} // namespace contactbook
