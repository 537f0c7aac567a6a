#pragma once
// The "Sed Class Graphs" tab: the mouse mode of the full-band waterfall
// (no action, mark the seabed, mark the internal layer), the Reset, Classify
// and Matlab Save buttons, and the three layer results as graphs over
// frequency (seabed echo, internal layer echo, attenuation) with the straight
// line fitted through the attenuation and the coefficient and thickness it
// gives. The graphs' settings records are the extension's stored ones.

#include "platform/ui/PropertyPage.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/windows/SedClassPlotExtension.h"
#include "vantu/windows/CfgSheet.h"
#include "vantu/windows/PlotSettings.h"

#include <array>
#include <memory>

namespace vantu {

class CPlotWnd;
class SedClassExtension;

class SedClassGraphs : public platform::ui::PropertyPage, public CfgExtension {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdNoAction = 1365, IdSeabed = 1366, IdInternal = 1367, IdReset = 1368, IdClassify = 1371,
        IdPlot0 = 1380, IdPlot1 = 1381, IdPlot2 = 1382, IdCoef = 1383, IdThickness = 1384, IdMatlabSave = 1385,
    };

    // hook: the waterfall hook the buttons work through; may be null.
    SedClassGraphs(SedClassIF& extension, SedClassExtension* hook);
    ~SedClassGraphs() override;

    platform::ui::PropertyPage* GetPage() override { return this; }
    // While shown: a pending store, new settings, then new layer results.
    void Refresh(int reserved, CfgSheet* sheet) override;

    // 1 the mouse mode to the radios; 0 the radios stored.
    int Exchange(int toControls);

    PlotSettings& Settings(int graph) { return settings_[static_cast<std::size_t>(graph)]; }
    // Null before the window exists.
    CPlotWnd* Graph(int graph) const { return graphs_[static_cast<std::size_t>(graph)].get(); }
    const SedClassPlotExtension& FittedLine() const { return line_; }

    // The extension's records of the graphs, in and out.
    void GraphLoaded(int graph, const SedClassIF::PlotRecord& record);
    bool GraphToSave(int graph, SedClassIF::PlotRecord& record) const;

protected:
    bool OnInitDialog() override;

private:
    void ShowResults();

    SedClassIF& extension_;
    SedClassExtension* hook_;
    std::array<PlotSettings, SedClassIF::Graphs> settings_{};
    std::array<std::unique_ptr<CPlotWnd>, SedClassIF::Graphs> graphs_;
    std::array<std::int32_t, SedClassIF::Graphs> shownResults_{-1, -1, -1};
    int shownProcessing_ = -1;
    int shownDisplay_ = -1;
    int storePending_ = 0;
    std::int32_t mouseMode_ = -1;
    SedClassPlotExtension line_;
};

} // namespace vantu
