/*
 * Lays out two popup views of label and value rows and keeps their texts in step with the current
 * target. Each Refresh asks NavigationOffsets or TargetInformation for a set of texts, compares it
 * with the texts last written and sends just the differing ones to the controls. Until a first
 * refresh has found a window, shown_ is false and makes the comparison count as different. Closing
 * a view writes false through the caller's bool, which therefore has to outlive the view.
 */
#include "contactbook/windows/ContactbookInfoWindows.h"

namespace contactbook {

using namespace platform::ui::tmpl;
using platform::ui::Style;

// The ids must match LabelIds and ValueIds row by row, since Refresh reaches the controls through
// those arrays; they are not consecutive (1046 is followed by 1048, 1021 by 1026).
const platform::ui::DialogTemplate navOffsetsDisplay::Template{
    135, "Navigation Offsets", 150, 102, platform::ui::kPopupWithClose, {
        Label(1042, "Lon Offset:", 7, 7, 65, 9), Label(1017, "NA", 75, 7, 68, 9, Style::RightAlign),
        Label(1043, "Lat Offset:", 7, 20, 65, 9), Label(1018, "NA", 75, 20, 68, 9, Style::RightAlign),
        Label(1044, "Heading Offset:", 7, 33, 65, 9), Label(1019, "NA", 75, 33, 68, 9, Style::RightAlign),
        Label(1045, "Pitch Offset:", 7, 46, 65, 9), Label(1020, "NA", 75, 46, 68, 9, Style::RightAlign),
        Label(1046, "Roll Offset:", 7, 59, 65, 9), Label(1021, "NA", 75, 59, 68, 9, Style::RightAlign),
        Label(1048, "Aft Offset:", 7, 72, 65, 9), Label(1026, "NA", 75, 72, 68, 9, Style::RightAlign),
        Label(1049, "Stbd Offset:", 7, 85, 65, 9), Label(1027, "NA", 75, 85, 68, 9, Style::RightAlign),
    }};

const platform::ui::DialogTemplate targetInfoDisplay::Template{
    170, "Target Information", 170, 141, platform::ui::kPopupWithClose, {
        Label(1031, "Target Lon:", 7, 7, 65, 9), Label(1022, "NA", 75, 7, 88, 9, Style::RightAlign),
        Label(1032, "Target Lat:", 7, 20, 65, 9), Label(1023, "NA", 75, 20, 88, 9, Style::RightAlign),
        Label(1033, "Altitude:", 7, 33, 65, 9), Label(1008, "NA", 75, 33, 88, 9, Style::RightAlign),
        Label(1034, "Ground Range:", 7, 46, 65, 9), Label(1009, "NA", 75, 46, 88, 9, Style::RightAlign),
        Label(1035, "Slant Range:", 7, 59, 65, 9), Label(1010, "NA", 75, 59, 88, 9, Style::RightAlign),
        Label(1036, "Navigation Lon:", 7, 72, 65, 9), Label(1011, "NA", 75, 72, 88, 9, Style::RightAlign),
        Label(1037, "Navigation Lat:", 7, 85, 65, 9), Label(1012, "NA", 75, 85, 88, 9, Style::RightAlign),
        Label(1039, "Heading:", 7, 98, 65, 9), Label(1014, "NA", 75, 98, 88, 9, Style::RightAlign),
        Label(1047, "Ping Number:", 7, 111, 65, 9), Label(1024, "NA", 75, 111, 88, 9, Style::RightAlign),
        Label(1102, "System Type:", 7, 124, 65, 9), Label(1103, "NA", 75, 124, 88, 9, Style::RightAlign),
    }};

bool navOffsetsDisplay::Refresh(const target* current)
{
    if (!HasWindow())
        return false;
    const NavigationOffsetTexts next = NavigationOffsets(current);
    bool changed = false;
    for (std::size_t i = 0; i < LabelIds.size(); ++i) {
        // Before the first pass last_ holds nothing that was written, so comparing alone could
        // skip a text equal to its initial value and leave the template's "NA" standing.
        if (!shown_ || next.labels[i] != last_.labels[i]) {
            SetDlgItemText(LabelIds[i], next.labels[i]);
            changed = true;
        }
        if (!shown_ || next.values[i] != last_.values[i]) {
            SetDlgItemText(ValueIds[i], next.values[i]);
            changed = true;
        }
    }
    last_ = next;
    shown_ = true;
    return changed;
}

void navOffsetsDisplay::OnCancel()
{
    open_ = false;
    Dialog::OnCancel();
}

bool targetInfoDisplay::Refresh(const target* current, int headingSource)
{
    if (!HasWindow())
        return false;
    const TargetInformationTexts next = TargetInformation(current, headingSource);
    bool changed = false;
    for (std::size_t i = 0; i < LabelIds.size(); ++i) {
        // The texts are remembered row by row, not as a whole set, because a row may come without
        // a value and must then keep its earlier text for the next comparison.
        if (!shown_ || next.labels[i] != labels_[i]) {
            labels_[i] = next.labels[i];
            SetDlgItemText(LabelIds[i], labels_[i]);
            changed = true;
        }
        // A row without a new value keeps its text.
        if (next.values[i] && (!shown_ || *next.values[i] != values_[i])) {
            // On the first pass, too, a row without a value is passed over, so it goes on showing
            // the template's "NA".
            values_[i] = *next.values[i];
            SetDlgItemText(ValueIds[i], values_[i]);
            changed = true;
        }
    }
    shown_ = true;
    return changed;
}

void targetInfoDisplay::OnCancel()
{
    open_ = false;
    Dialog::OnCancel();
}

} // namespace contactbook
