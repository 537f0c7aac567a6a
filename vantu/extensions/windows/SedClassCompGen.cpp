/*
 * Runs the filter dialog by passing one settings block back and forth between the controls and a
 * generator. Loaded settings go into a working copy, which the edits read and write. Both the
 * Generate button and OK first validate the controls into that copy and then hand it to the
 * generator, but only OK calls Save here. A successful generation is drawn in four plot windows
 * laid over the picture frames of the template, and its file name and count are kept for whoever
 * opened the dialog.
 */
#include "vantu/extensions/windows/SedClassCompGen.h"

#include "platform/process/MessageBox.h"
#include "platform/ui/DialogTemplate.h"
#include "vantu/windows/CPlotWnd.h"

#include <cmath>
#include <vector>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;
using G = SedClassCompGen;

namespace {

// Template units. The left graph ends at 6 + 256 = 262, which leaves 8 before the right column at
// 270; that one ends at 526 in a dialog 532 wide. A wider graph therefore needs kRight and the
// dialog width moved with it.
constexpr int kGraphWidth = 256, kGraphHeight = 104;
constexpr int kRight = 270;

} // namespace

const DialogTemplate SedClassCompGen::Template{183, "Compensation Filter Generate", 532, 346, kPopupCentred, {
    Label("Impulse Resp File:", 6, 8, 66, 8),
    Edit(G::IdIRFile, 74, 6, 188, 12, Style::AutoHScroll),
    Label("Created Comp File:", kRight, 8, 66, 8),
    Edit(G::IdCompFile, kRight + 68, 6, 188, 12, Style::AutoHScroll),
    Label("Low Frequency Zero of Taper in Hz", 6, 24, 180, 8),
    Edit(G::IdFreq0, 200, 22, 62, 12),
    Label("Low Frequency Unity Point of Taper in Hz", 6, 38, 180, 8),
    Edit(G::IdFreq1, 200, 36, 62, 12),
    Label("High Frequency Unity Point of Taper in Hz", 6, 52, 180, 8),
    Edit(G::IdFreq2, 200, 50, 62, 12),
    Label("High Frequency Zero of Taper in Hz", 6, 66, 180, 8),
    Edit(G::IdFreq3, 200, 64, 62, 12),
    Label("Max Compensation Gain (if <= 1.0 => NONE)", kRight, 24, 190, 8),
    Edit(G::IdMaxGain, kRight + 194, 22, 62, 12),
    Label("Extra Shift Amount for Time Series", kRight, 38, 190, 8),
    Edit(G::IdShift, kRight + 194, 36, 62, 12),
    Label("Threshold for Time Series Gating (Percent of Max):", kRight, 52, 190, 8),
    Edit(G::IdTimePercent, kRight + 194, 50, 62, 12),
    PushButton(G::IdGenerate, "Generate Filter", kRight + 194, 66, 62, 14),
    Label("Impulse Response Time MS", 6, 86, kGraphWidth, 8),
    Picture(G::IdPlotIRTime, 0, 6, 96, kGraphWidth, kGraphHeight, Style::EtchedFrame),
    Label("Impulse Response Frequency", kRight, 86, kGraphWidth, 8),
    Picture(G::IdPlotIRFreq, 0, kRight, 96, kGraphWidth, kGraphHeight, Style::EtchedFrame),
    Label("Compensation Time MS", 6, 206, kGraphWidth, 8),
    Picture(G::IdPlotCompTime, 0, 6, 216, kGraphWidth, kGraphHeight, Style::EtchedFrame),
    Label("Compensation Frequency", kRight, 206, kGraphWidth, 8),
    Picture(G::IdPlotCompFreq, 0, kRight, 216, kGraphWidth, kGraphHeight, Style::EtchedFrame),
    DefPushButton(IDOK, "OK (Exit, Save Settings)", 6, 326, 100, 14),
    PushButton(IDCANCEL, "Cancel (Exit)", 112, 326, 60, 14),
}};

SedClassCompGen::SedClassCompGen(Window* parent) : Dialog(Template, parent)
{
    On(BN_CLICKED, IdGenerate, [this] { OnGenerate(); });
}

// The plot windows are destroyed while the settings they point to in plots_ still exist. Entries
// are null when the dialog was never initialised.
SedClassCompGen::~SedClassCompGen()
{
    for (auto& g : graphs_)
        if (g)
            g->DestroyWindow();
}

bool SedClassCompGen::OnInitDialog()
{
    // The working copy is filled before the base class initialises the dialog, so that a transfer
    // to the controls there finds the loaded values and not the defaults.
    generator_.settings.Load();
    shown_ = generator_.settings;
    const bool result = Dialog::OnInitDialog();
    for (std::size_t i = 0; i < graphs_.size(); ++i) {
        // Each plot keeps a pointer to its entry in plots_, so that array must outlive graphs_;
        // the member order in the class sees to it.
        graphs_[i] = std::make_unique<CPlotWnd>(&plots_[i], 0);
        graphs_[i]->Create(Widget());
        // The picture control serves only as a placeholder: the plot takes over its rectangle, so
        // moving a frame in the template moves the graph too.
        graphs_[i]->MoveWindow(GetDlgItem(GraphFrames[i]).GetWindowRect());
        graphs_[i]->ShowWindow(SW_SHOW);
    }
    return result;
}

void SedClassCompGen::DoDataExchange(DataExchange& dx)
{
    // The exchange works on the copy, never on the generator's settings, so input that fails
    // validation leaves the generator as it was.
    CompFilterSettings& s = shown_;
    dx.Text(IdIRFile, s.IRFile);
    dx.MaxChars(s.IRFile, CompFilterSettings::FileNameMax);
    dx.Text(IdCompFile, s.CompFile);
    dx.MaxChars(s.CompFile, CompFilterSettings::FileNameMax);
    dx.Text(IdFreq0, s.Freq0);
    dx.Text(IdFreq1, s.Freq1);
    dx.Text(IdFreq2, s.Freq2);
    dx.Text(IdFreq3, s.Freq3);
    dx.Text(IdMaxGain, s.MaxGain);
    dx.Text(IdShift, s.Shift);
    dx.Text(IdTimePercent, s.TimePercent);
    dx.MinMax(s.TimePercent, CompFilterSettings::TimePercentMin, CompFilterSettings::TimePercentMax);
}

void SedClassCompGen::OnOK()
{
    // Input that fails validation keeps the dialog open and saves nothing.
    if (!UpdateData(true))
        return;
    generator_.settings = shown_;
    generator_.settings.Save();
    EndDialog(IDOK);
}

void SedClassCompGen::OnGenerate()
{
    if (!UpdateData(true))
        return;
    // The generator gets the values now in the edits, but they are not saved at this point.
    generator_.settings = shown_;
    switch (generator_.Generate()) {
    case CompFilterGenerator::Result::Ok:
        FillGraphs();
        ++successes_;
        // The name is taken from the settings just used, and only on success. If the operator then
        // types another name or a later run fails, the name of the last file written stays.
        written_ = generator_.settings.CompFile;
        break;
    case CompFilterGenerator::Result::NoImpulseResponse:
        platform::process::MessageBox(NoFileText, FailedTitle);
        break;
    case CompFilterGenerator::Result::NoFilter:
        platform::process::MessageBox(NoFilterText, FailedTitle);
        break;
    case CompFilterGenerator::Result::NotWritten:
        platform::process::MessageBox(NotWrittenText, FailedTitle);
        break;
    case CompFilterGenerator::Result::TaperNotMonotonic: // the generator said so
        break;
    }
}

void SedClassCompGen::FillGraphs()
{
    // The graphs exist only after OnInitDialog; before that there is nothing to fill.
    if (!graphs_[0])
        return;
    const ImpulseResponse& r = generator_.Response();
    // The interval is scaled by 1e-9 to seconds, and the time axes are then multiplied by 1000 for
    // milliseconds. An interval of 10000 with 200 samples gives 1e-5 * 200 * 1000 = 2 ms.
    const double interval = r.interval * 1e-9;
    const double fs = generator_.SampleRate();

    const auto show = [this](int graph, const std::vector<float>& data, double xMax) {
        CPlotWnd& g = *graphs_[std::size_t(graph)];
        g.SetTraceData(data.data(), static_cast<int>(data.size()), 0);
        g.SetXRange(0.0f, static_cast<float>(xMax));
        g.AutoScale();
        g.Redraw();
    };
    // The input holds real and imaginary parts in turn, so the result is half as long: {3, 4, 0,
    // 1} becomes {5, 1}. An odd last value would be dropped.
    const auto magnitudes = [](const std::vector<float>& bins) {
        std::vector<float> m(bins.size() / 2);
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = std::hypot(bins[2 * i], bins[2 * i + 1]);
        return m;
    };
    // A complex response is shown as its magnitude, a real one as it stands with its sign.
    show(0, r.IsComplex() ? magnitudes(r.values) : r.values, interval * r.Samples() * 1000);
    show(1, magnitudes(generator_.ImpulseSpectrum()), fs);
    show(2, magnitudes(generator_.CompensationSpectrum()), fs);
    const std::vector<float>& filter = generator_.TimeSeries();
    show(3, filter, interval * 0.5 * double(filter.size()) * 1000);
}

} // namespace vantu
