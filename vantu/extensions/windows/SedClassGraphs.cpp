/*
 * Shows the results of the classification in three plots and two text fields, and passes the
 * buttons on to the waterfall hook. Plot settings are restored from stored records before any
 * window exists, and the plots then point to them. The periodic Refresh first stores a pending
 * choice, then reloads the mouse mode if a settings count moved, and finally lets ShowResults
 * redraw when a result was updated. Results are copied under the extension's lock and drawn from
 * the copies.
 */
#include "vantu/extensions/windows/SedClassGraphs.h"

#include "platform/ui/DialogTemplate.h"
#include "vantu/extensions/SedClassLayers.h"
#include "vantu/extensions/windows/SedClassExtension.h"
#include "vantu/windows/CPlotWnd.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using G = SedClassGraphs;

namespace {

// Indexed by graph number: the two echoes first, then the attenuation. ShowResults relies on this
// order when it treats graph 2 differently.
constexpr int PlotIds[SedClassIF::Graphs] = {G::IdPlot0, G::IdPlot1, G::IdPlot2};

std::vector<ControlTemplate> Controls()
{
    std::vector<ControlTemplate> c;
    c.push_back(GroupBox("Mouse Click", 6, 4, 112, 52));
    c.push_back(RadioButton(G::IdNoAction, "No Action", 12, 16, 100, 10, Style::Group));
    c.push_back(RadioButton(G::IdSeabed, "Seabed (0)", 12, 28, 100, 10));
    c.push_back(RadioButton(G::IdInternal, "Internal (1)", 12, 40, 100, 10));
    c.push_back(PushButton(G::IdReset, "Reset", 126, 8, 60, 14));
    c.push_back(PushButton(G::IdClassify, "Classify", 126, 25, 60, 14));
    c.push_back(PushButton(G::IdMatlabSave, "Matlab Save", 126, 42, 60, 14));
    c.push_back(Edit(G::IdCoef, 194, 8, 190, 12, Style::ReadOnly));
    c.push_back(Edit(G::IdThickness, 194, 25, 190, 12, Style::ReadOnly));
    c.push_back(Label("Sediment Water Echo", 6, 62, 120, 8));
    c.push_back(Picture(G::IdPlot0, 0, 6, 72, 186, 86, Style::EtchedFrame));
    c.push_back(Label("Subsurface Interface Echo", 198, 62, 120, 8));
    c.push_back(Picture(G::IdPlot1, 0, 198, 72, 186, 86, Style::EtchedFrame));
    c.push_back(Label("Attenuation", 6, 164, 120, 8));
    c.push_back(Picture(G::IdPlot2, 0, 6, 174, 378, 82, Style::EtchedFrame));
    return c;
}

} // namespace

const DialogTemplate SedClassGraphs::Template{182, "Sed Class Graphs", 390, 262, kPage, Controls()};

// The hook may be null; the buttons then do nothing.
SedClassGraphs::SedClassGraphs(SedClassIF& extension, SedClassExtension* hook)
    : PropertyPage(Template), extension_(extension), hook_(hook)
{
    for (int g = 0; g < SedClassIF::Graphs; ++g) {
        SedClassIF::PlotRecord record{};
        // A graph without a stored record keeps its default settings.
        if (extension_.GetPlotRecord(g, record))
            Settings(g).FromBytes(record.data(), static_cast<int>(record.size()));
    }
    On(BN_CLICKED, IdClassify, [this] {
        if (hook_)
            hook_->Classify();
    });
    On(BN_CLICKED, IdReset, [this] {
        if (hook_)
            hook_->ResetLayers();
    });
    On(BN_CLICKED, IdMatlabSave, [this] {
        if (hook_)
            hook_->ExportTraces();
    });
    RouteStoringControls(*this, [this] { Exchange(0); });
}

// The plots go first because they are children of the page and point to its settings. The page
// window is then destroyed here, while the members its handlers use still exist.
SedClassGraphs::~SedClassGraphs()
{
    for (auto& g : graphs_)
        if (g)
            g->DestroyWindow();
    if (HasWindow())
        DestroyWindow();
}

bool SedClassGraphs::OnInitDialog()
{
    const bool result = PropertyPage::OnInitDialog();
    for (int g = 0; g < SedClassIF::Graphs; ++g) {
        auto& graph = graphs_[static_cast<std::size_t>(g)];
        // The plot works directly on the page's settings entry, so changes made there by
        // ShowResults or a loaded record reach it without a copy.
        graph = std::make_unique<CPlotWnd>(&Settings(g), 0);
        graph->drawingStyle = kPlotDots;
        graph->Create(Widget());
        graph->MoveWindow(GetDlgItem(PlotIds[g]).GetWindowRect());
        graph->ShowWindow(SW_SHOW);
    }
    // Only the attenuation plot gets the line. It is drawn through this pointer, so line_ has to
    // live as long as the plot.
    graphs_[2]->plotExtension = &line_;
    Exchange(1);
    return result;
}

// A record may arrive before the page has been opened. It is then only kept in the settings, which
// the plot picks up when it is created; an existing plot is told to refresh, provided the record
// was accepted.
void SedClassGraphs::GraphLoaded(int graph, const SedClassIF::PlotRecord& record)
{
    if (graph < 0 || graph >= SedClassIF::Graphs)
        return;
    if (Settings(graph).FromBytes(record.data(), static_cast<int>(record.size())) && Graph(graph))
        Graph(graph)->RefreshOptions();
}

bool SedClassGraphs::GraphToSave(int graph, SedClassIF::PlotRecord& record) const
{
    if (graph < 0 || graph >= SedClassIF::Graphs)
        return false;
    const PlotSettings::Bytes bytes = settings_[static_cast<std::size_t>(graph)].ToBytes();
    // The record has to be at least as large as the settings' byte form, since the copy checks no
    // bound.
    std::copy(bytes.begin(), bytes.end(), record.begin());
    return true;
}

// Moves the mouse mode in either direction and returns the number of changes, which is 0 when
// there is no window. The mode is limited to 0 to 2, the position of the radio button in its
// group.
int SedClassGraphs::Exchange(int toControls)
{
    if (!HasWindow())
        return 0;
    // The counts are noted on every pass, so that Refresh does not reload what the page has just
    // shown.
    shownProcessing_ = extension_.GetProcessingChangeCount();
    shownDisplay_ = extension_.GetDisplayChangeCount();
    SedClassDisplaySettings d = extension_.GetDisplaySettings();
    ExchangeContext cx{0, this};
    if (toControls == 1) {
        PageExchangeClampedInt(cx, 1, &mouseMode_, 2, &d.MouseClickLayerMode);
        SetRadioIndex(IdNoAction, mouseMode_);
        return 0;
    }
    mouseMode_ = GetRadioIndex(IdNoAction);
    if (mouseMode_ < 0)
        return 0; // nothing chosen: the mode stays
    const int changes = PageExchangeClampedInt(cx, 0, &mouseMode_, 2, &d.MouseClickLayerMode);
    if (changes) {
        // The whole display block is written back with only the mode changed. The nested call then
        // shows the stored value and notes the new counts; it goes no deeper, as that direction
        // returns early.
        extension_.SetDisplaySettings(d);
        Exchange(1);
    }
    return changes;
}

void SedClassGraphs::Refresh(int /*reserved*/, CfgSheet* /*sheet*/)
{
    if (!HasWindow() || !IsWindowVisible())
        return;
    // The pending store has to come before the reload, which would otherwise put the old mode back
    // over the operator's choice.
    if (storePending_) {
        storePending_ = 0;
        Exchange(0);
    }
    if (extension_.GetProcessingChangeCount() != shownProcessing_
        || extension_.GetDisplayChangeCount() != shownDisplay_)
        Exchange(1);
    ShowResults();
}

void SedClassGraphs::ShowResults()
{
    std::array<SedClassLayerResult, SedClassIF::Graphs> results;
    std::array<bool, SedClassIF::Graphs> present{};
    {
        // Comparison and copy happen under one lock, so the counts noted belong to the data
        // copied. The drawing below needs no lock.
        std::lock_guard lock(extension_.Lock());
        bool moved = false;
        for (int r = 0; r < SedClassIF::Graphs; ++r) {
            const SedClassLayerResult* result = extension_.GetLayerResult(r);
            // A missing result counts as -1, so one that disappears is noticed as a change as
            // well.
            const std::int32_t count = result ? result->updateCount : -1;
            moved = moved || count != shownResults_[static_cast<std::size_t>(r)];
        }
        if (!moved)
            return;
        // One moved count is enough to copy all the results, since the two echo plots share a
        // scale.
        for (int r = 0; r < SedClassIF::Graphs; ++r) {
            const auto at = static_cast<std::size_t>(r);
            const SedClassLayerResult* result = extension_.GetLayerResult(r);
            shownResults_[at] = result ? result->updateCount : -1;
            if (result) {
                results[at] = *result;
                present[at] = true;
            }
        }
    }
    const SedClassProcessingSettings p = extension_.GetProcessingSettings();
    // The highest band value of both echoes sets one common range, so their heights can be
    // compared. With a maximum of 0.5 both axes run from 0 to 0.55.
    float mx = 0;
    for (int r = 0; r < 2; ++r)
        for (float v : results[static_cast<std::size_t>(r)].bands)
            mx = std::max(mx, v);
    for (int r = 0; r < SedClassIF::Graphs; ++r) {
        const auto at = static_cast<std::size_t>(r);
        CPlotWnd* graph = Graph(r);
        if (!present[at] || !graph)
            continue;
        graph->SetXRange(static_cast<float>(p.Freq0), static_cast<float>(p.Freqn));
        if (r < 2) {
            // Automatic scaling is switched off for the echoes, as it would override the common
            // range; the attenuation plot scales itself.
            Settings(r).flags &= ~PlotSettings::AutoScaleFlag;
            graph->SetYRange(0, 1.1f * mx);
        } else {
            Settings(r).flags |= PlotSettings::AutoScaleFlag;
        }
        const std::vector<float>& bands = results[at].bands;
        graph->SetTraceData(bands.data(), static_cast<int>(bands.size()), 0);
        if (r == 2) {
            // The line runs from its value at the first frequency to that at the last. The
            // difference of the two, with the frequency range and the result's value, gives the
            // coefficient and thickness texts. The line is set before Redraw so that it appears
            // together with the new data.
            const sedclass::FittedLine fit = sedclass::FitLine(bands);
            line_.SetLine(static_cast<float>(fit.start), static_cast<float>(fit.end));
            const sedclass::AttenuationTexts texts = sedclass::DescribeAttenuation(
                fit.end - fit.start, p.Freq0, p.Freqn, static_cast<int>(bands.size()), results[at].value);
            SetDlgItemText(IdCoef, texts.coefficient);
            SetDlgItemText(IdThickness, texts.thickness);
        }
        graph->Redraw();
    }
}

} // namespace vantu
