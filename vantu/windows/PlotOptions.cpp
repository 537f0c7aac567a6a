/*
 * Shows a graph's settings as a property list whose rows are bound by address to the fields of the
 * settings record. Edits and clicks change the record in place, and the handlers then go through
 * Changed, which raises the change count, repaints the graph and rewrites the zoom row. The
 * settings pointer must be set before the dialog is initialised, and the record must outlive the
 * list.
 */
#include "vantu/windows/PlotOptions.h"

#include <cstdio>

#include "vantu/windows/PlotValues.h"

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate PlotOptions::Template{IDD, "Graph Options", 151, 161, DS_CAPTION | DS_SYSMENU, {
    ListView(IDC_PROPERTY_LIST, 0, 0, 151, 161, Style::EditLabels | Style::ShowSelAlways),
}};

namespace {

// The option rows below the commands: name and bit of flags.
struct OptionRow {
    const char* name;
    int bit;
};
// The order here is the order on screen. The bit numbers belong to the saved flags, so rows can be
// moved freely but renumbering a bit changes what stored settings mean.
constexpr OptionRow kOptionRows[] = {
    {"Auto Scale", 1},
    {"DB Scale", 0},
    {"Cursor", 2},
    {"Mean: AVG", 3},
    {"Std Dev: SDEV", 4},
    {"X Min Max", 5},
    {"Horizontal Markers", 6},
    {"Sqrt(Mean Power): RMS", 7},
    {"Sample Size: N", 8},
    {"PSD", 13},
    {"Max Val", 15},
    {"FFT Shift", 14},
};
// This must stay the same bit as PlotSettings::ExpandY, which OnListClick tests.
constexpr int kExpandYBit = 9;
constexpr int kRescaleBit = 10;

} // namespace

PlotOptions::PlotOptions() : Dialog(Template)
{
    On(LVN_BEGINLABELEDIT, IDC_PROPERTY_LIST, &PlotOptions::OnBeginLabelEdit);
    On(LVN_ENDLABELEDIT, IDC_PROPERTY_LIST, &PlotOptions::OnEndLabelEdit);
    On(NM_CLICK, IDC_PROPERTY_LIST, &PlotOptions::OnListClick);
}

bool PlotOptions::OnInitDialog()
{
    Dialog::OnInitDialog();
    // Without a record there is nothing to bind, so the list stays empty.
    if (settings == nullptr) return true;
    list_.Attach(GetListCtrl(IDC_PROPERTY_LIST), "Parameter", "Value");
    list_.AddTextItem("XZoom", zoomText_.data(), static_cast<int>(zoomText_.size()), false);
    list_.AddHeading("");
    list_.AddHeading("Commands");
    const std::pair<std::string, std::string> command{"CLICK", "Wait..."};
    list_.AddFlagItem("Rescale", &settings->flags, kRescaleBit, command);
    list_.AddFlagItem("Expand Y", &settings->flags, kExpandYBit, command);
    list_.AddHeading("");
    list_.AddHeading("Options");
    for (const OptionRow& row : kOptionRows) list_.AddFlagItem(row.name, &settings->flags, row.bit);
    // The limit of 100000 is also the largest time constant PlotSettings::FromBytes accepts.
    list_.AddNumberItem("Time Constant Pings", &settings->timeConstant, 0, 100000, 3);
    list_.Refresh();
    UpdateXRangeText();
    return true;
}

void PlotOptions::UpdateXRangeText()
{
    if (settings == nullptr) return;
    // Zoom limits are fractions of the whole, so 0.25 and 0.5 show as 25.0 and 50.0. The row reads
    // this buffer, hence the refresh afterwards.
    std::snprintf(zoomText_.data(), zoomText_.size(), "%4.1f  %4.1f", settings->xZoomMin * 100.0,
                  settings->xZoomMax * 100.0);
    list_.Refresh();
}

void PlotOptions::OnBeginLabelEdit(Notification& n)
{
    // A result of 1 refuses the label edit, as the list view notification defines it.
    n.result = list_.CanEditSelected() ? 0 : 1;
}

void PlotOptions::OnEndLabelEdit(Notification& n)
{
    // The list shows the stored value itself; the edit's own text is not kept.
    n.result = 0;
    if (list_.OnEndEdit(n.text)) Changed();
}

void PlotOptions::OnListClick()
{
    if (settings == nullptr || !list_.OnClick()) return;
    if ((settings->flags & PlotSettings::ExpandY) != 0) {
        // Expand Y is a command and not a lasting option: its bit is cleared as it is carried out,
        // otherwise the next click on another row would run it again.
        settings->flags &= ~static_cast<std::uint32_t>(PlotSettings::ExpandY);
        if (PlotExpandY(*settings)) ++settings->changeCount;
        list_.Refresh();
    }
    Changed();
}

void PlotOptions::Changed()
{
    if (settings == nullptr) return;
    ++settings->changeCount;
    if (repaintGraph) repaintGraph();
    UpdateXRangeText();
}

} // namespace vantu
