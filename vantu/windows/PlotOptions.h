#pragma once
// "Graph Options": the modeless dialog a right click on a graph window opens.
// It is nothing but a two-column list of the graph's options, which it edits
// in the graph's PlotSettings directly; after every change the graph
// repaints. The close box only hides it; the graph's next right click shows
// it again.

#include <array>
#include <functional>

#include "platform/ui/Dialog.h"
#include "vantu/windows/PlotSettings.h"
#include "vantu/windows/PropertyList.h"

namespace vantu {

class PlotOptions : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int { IDD = 168, IDC_PROPERTY_LIST = 1476 };

    PlotOptions();

    // Writes the visible part of the traces, in percent, into the zoom row.
    void UpdateXRangeText();

    PlotSettings* settings = nullptr;  // the graph's record; not owned
    // Repaints the graph (set by the graph window).
    std::function<void()> repaintGraph;

    PropertyList& List() { return list_; }

protected:
    bool OnInitDialog() override;

private:
    void OnBeginLabelEdit(platform::ui::Notification& n);
    void OnEndLabelEdit(platform::ui::Notification& n);
    void OnListClick();
    void Changed();

    PropertyList list_;
    std::array<char, 60> zoomText_{};
};

} // namespace vantu
