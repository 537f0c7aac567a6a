/*
 * Draws the pings of up to two channels as a time graph and, below it, as spectra or a
 * cross-correlation. OnMessage, called by the data hub, copies a matching ping into a one-ping
 * slot per trace; TakeCaptures, run from OnPollVisible, turns filled slots into the shown traces
 * and redraws both graphs. The captured_ and consumed_ counters pass each slot back and forth.
 * OnMessage sees the page's settings only through atomic mirrors and a locked subsystem list, so
 * code that changes such a setting must refresh its mirror. The time graph's zoom also picks the
 * samples that the frequency graph transforms.
 */
#include "vantu/windows/CfgGraph.h"

#include "core/MessageProcessor.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/draw/Colour.h"
#include "vantu/ChannelChoiceTable.h"
#include "vantu/DSPLibIF.h"
#include "vantu/GeneralSettings.h"
#include "vantu/SonarIF.h"
#include "vantu/windows/CPlotWnd.h"

#include <algorithm>
#include <cstdio>

namespace vantu {

using namespace platform::ui;
using namespace platform::ui::tmpl;

// The two picture frames only mark places: OnInitDialog moves the graph windows onto their
// rectangles. The limit of 99 on the file name matches the cut in LoadSettings.
const DialogTemplate CfgGraph::Template{165, "Graph", 330, 262, kPage, {
    Label("Red", 4, 6, 16, 8),
    DropList(IdRed, 22, 4, 96, 200),
    Spin(IdRedSpin, 119, 4, 10, 12),
    Label("Green", 134, 6, 22, 8),
    DropList(IdGreen, 158, 4, 96, 200),
    PushButton(IdNorm, "Norm", 262, 3, 34, 14),
    DropList(IdPlotType, 4, 20, 70, 120),
    DropList(IdWindow, 80, 20, 90, 120),
    AutoCheckBox(IdXCorrelate, "XCorrelate", 176, 21, 50, 10),
    AutoCheckBox(IdZeroMean, "0 Mean", 230, 21, 40, 10),
    AutoCheckBox(IdPause, "Pause", 274, 21, 40, 10),
    Picture(IdPlotTime, 0, 4, 36, 322, 100, Style::EtchedFrame),
    Picture(IdPlotFreq, 0, 4, 140, 322, 94, Style::EtchedFrame),
    GroupBox("IR Capture", 4, 236, 322, 24),
    PushButton(IdSaveTo, "Save To", 10, 244, 40, 13),
    Edit(IdSaveFile, 54, 245, 140, 12, Style::AutoHScroll, 99),
    AutoCheckBox(IdGatedOnly, "Gated Only", 200, 246, 56, 10),
    AutoCheckBox(IdAdcGain, "xADCGain", 260, 246, 56, 10),
}};

namespace {

const PageChoice kPlotTypes[] = {{0, "Envelope"}, {1, "Real"}, {2, "Imag"}, {3, "Angle"}, {4, "Phase0"},
                                 {5, "Phase90"}, {6, "Angle0"}, {0, nullptr}};
const PageChoice kWindows[] = {{0, "Rectangular Window"}, {1, "Hanning"}, {2, "Hamming"}, {3, "Blackman"},
                               {0, nullptr}};

constexpr platform::draw::COLORREF kRed = platform::draw::RGB(255, 0, 0);
constexpr platform::draw::COLORREF kGreen = platform::draw::RGB(0, 255, 0);

} // namespace

CfgGraph::CfgGraph(SonarIF& sonar, nerivade::MessageProcessor& dataHub)
    : PropertyPage(Template), sonar_(sonar), dataHub_(dataHub)
{
    // The mirrors get their keys before OnInitDialog registers the observer, so the first message
    // is already matched against the page's own channels.
    channelMirror_[0] = Channel;
    channelMirror_[1] = Channel2;
    On(BN_CLICKED, IdSaveTo, [this] { SaveCapture(); });
    On(BN_CLICKED, IdNorm, [this] {
        // The value 1 asks for a rescale of the time graph and 2 for one of the frequency graph,
        // hence 3 for both. Each update clears its own bit.
        autoScaleRequests = 3;
        UpdateTimeGraph();
        UpdateFrequencyGraph();
    });
    On(UDN_DELTAPOS, IdRedSpin, [this](Notification& n) {
        StepChannel(n.delta);
        // A zero result lets the spin control carry out its step.
        n.result = 0;
    });
    RouteStandardControls();
}

CfgGraph::~CfgGraph()
{
    // No call of the hub reaches the page after this (removal waits for a
    // dispatch in progress).
    if (observing_)
        dataHub_.RemoveObserver(this);
    if (timeGraph_)
        timeGraph_->DestroyWindow();
    if (freqGraph_)
        freqGraph_->DestroyWindow();
}

bool CfgGraph::OnInitDialog()
{
    const bool r = PropertyPage::OnInitDialog();
    // The channel boxes list the channel keys, labelled from the subsystems.
    std::vector<SubsystemSettings> subsystems;
    for (int i = 0; i < sonar_.GetNumSonars(); ++i)
        subsystems.push_back(sonar_.GetSettings(i));
    std::vector<ChannelChoice> table = ChannelChoiceTableDefault();
    ChannelChoiceTableRelabel(table, subsystems);
    channelLabels_.clear();
    for (const ChannelChoice& c : table)
        channelLabels_.push_back(c.label);
    // The choices point into the strings of channelLabels_, so this loop starts only when that
    // vector is complete: a later push_back could move the strings and leave the pointers
    // dangling. Rebuild both together.
    channelChoices_.clear();
    for (std::size_t i = 0; i < table.size(); ++i)
        channelChoices_.push_back({table[i].key, channelLabels_[i].c_str()});
    channelChoices_.push_back({0, nullptr});
    // The subsystem list has to be filled before AddObserver below, or the first pings would be
    // matched against an empty list.
    MirrorSubsystems();

    timeGraph_ = std::make_unique<CPlotWnd>(&PlotTime, 0);
    freqGraph_ = std::make_unique<CPlotWnd>(&PlotFreq, 1);
    timeGraph_->Create(Widget());
    freqGraph_->Create(Widget());
    timeGraph_->MoveWindow(GetDlgItem(IdPlotTime).GetWindowRect());
    freqGraph_->MoveWindow(GetDlgItem(IdPlotFreq).GetWindowRect());
    for (CPlotWnd* g : {timeGraph_.get(), freqGraph_.get()}) {
        g->SetTraceColor(kRed, 0);
        g->SetTraceColor(kGreen, 1);
        g->ShowWindow(SW_SHOW);
    }
    // The flag keeps the page registered just once if the dialog is initialised again, and tells
    // the destructor whether there is a registration to remove.
    if (!observing_) {
        dataHub_.AddObserver(this);
        observing_ = true;
    }
    DoIO(1);
    return r;
}

void CfgGraph::LoadSettings(const char* section)
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, section);
    // A stored record of the wrong length is refused and the graph keeps its own.
    if (PlotTime.Load(s, "PlotTime") && timeGraph_)
        timeGraph_->RefreshOptions();
    if (PlotFreq.Load(s, "PlotFreq") && freqGraph_)
        freqGraph_->RefreshOptions();
    // Channel must name a key, while Channel2 may be -1 for no second trace. A stored -5 thus
    // becomes 0 for the first and -1 for the second.
    Channel = std::clamp(nerivade::SettingsReadInt(s, "Channel", 0), 0, MaxChannelKey);
    Channel2 = std::clamp(nerivade::SettingsReadInt(s, "Channel2", -1), -1, MaxChannelKey);
    RemoveMean = nerivade::SettingsReadInt(s, "RemoveMean", RemoveMean) != 0;
    SaveFile = std::string(nerivade::SettingsReadString(s, "SaveFile", "")).substr(0, 99);
    Pause = nerivade::SettingsReadInt(s, "Pause", 0) != 0;
    ScaleFreqByFFTSize = nerivade::SettingsReadInt(s, "ScaleFreqByFFTSize", 1) != 0;
    TimePlotType = std::clamp(nerivade::SettingsReadInt(s, "TimePlotType", 0), 0, int(PlotAngle0));
    Window = std::clamp(nerivade::SettingsReadInt(s, "Window", 0), 0, int(WindowBlackman));
    // The order matters: the loaded values go to the mirrors and the controls first, and only then
    // are the controls read back. Reading first would replace the loaded values with the old ones
    // still on the page.
    MirrorControls();
    ++changeCount;
    DoIO(1);
    DoIO(0);
}

void CfgGraph::SaveSettings(const char* section)
{
    nerivade::SettingsSection s;
    nerivade::SettingsOpenSection(s, section);
    // Plot options are written only when their graph exists, so saving a page that was never
    // initialised leaves the stored plot records alone.
    if (timeGraph_)
        PlotTime.Save(s, "PlotTime");
    if (freqGraph_)
        PlotFreq.Save(s, "PlotFreq");
    nerivade::SettingsWriteInt(s, "Channel", Channel);
    nerivade::SettingsWriteInt(s, "Channel2", Channel2);
    nerivade::SettingsWriteInt(s, "RemoveMean", RemoveMean);
    nerivade::SettingsWriteString(s, "SaveFile", SaveFile);
    nerivade::SettingsWriteInt(s, "Pause", Pause);
    nerivade::SettingsWriteInt(s, "ScaleFreqByFFTSize", ScaleFreqByFFTSize);
    nerivade::SettingsWriteInt(s, "TimePlotType", TimePlotType);
    nerivade::SettingsWriteInt(s, "Window", Window);
}

int CfgGraph::ExchangeData(int toControls)
{
    if (!HasWindow())
        return 0;
    ExchangeContext cx{0, this};
    PageExchangeCheckBool(cx, toControls, IdZeroMean, &RemoveMean);
    PageExchangeCheckBool(cx, toControls, IdPause, &Pause);
    PageExchangeString(cx, toControls, IdSaveFile, SaveFile, 100);
    PageExchangeValue(cx, toControls, IdPlotType, kPlotTypes, &TimePlotType);
    PageExchangeValue(cx, toControls, IdRed, channelChoices_, &Channel);
    PageExchangeValue(cx, toControls, IdGreen, channelChoices_, &Channel2);
    PageExchangeValue(cx, toControls, IdWindow, kWindows, &Window);
    if (toControls == 0 && timeGraph_) {
        // The spectrum covers the part of the ping the time graph shows.
        const float span = timeGraph_->XAxisMax() - timeGraph_->XAxisMin();
        // The zoom limits are fractions of the axis: on an axis from 10 to 110 with limits 0.25
        // and 0.75 the window runs from 35 to 85 units, which UnitsToSamples turns into sample
        // numbers.
        const int start = UnitsToSamples(timeGraph_->XAxisMin() + span * PlotTime.xZoomMin);
        const int end = UnitsToSamples(timeGraph_->XAxisMin() + span * PlotTime.xZoomMax);
        // A moved window counts as a change, so zooming the time graph is enough to redraw the
        // frequency graph below.
        if (start != windowStart) {
            windowStart = start;
            ++cx.changeCount;
        }
        if (end != windowEnd) {
            windowEnd = end;
            ++cx.changeCount;
        }
    }
    MirrorControls();
    if (cx.changeCount) {
        ++changeCount;
        UpdateFrequencyGraph();
    }
    // Both counts are equal afterwards, so a later exchange redraws here only when one of them has
    // moved.
    if (changeCount != TimeSettingsCount()) {
        UpdateFrequencyGraph();
        changeCount = TimeSettingsCount();
    }
    if (cx.changeCount)
        DoIO(1);
    return cx.changeCount;
}

// Publishes what OnMessage needs, since it must not touch the controls or the plain members. The
// gain box is read directly because ExchangeData keeps no member for it; without a window its
// mirror keeps the last value.
void CfgGraph::MirrorControls()
{
    pauseMirror_.store(Pause);
    channelMirror_[0].store(Channel);
    channelMirror_[1].store(Channel2);
    if (HasWindow())
        adcGainMirror_.store(IsDlgButtonChecked(IdAdcGain) != 0);
}

void CfgGraph::MirrorSubsystems()
{
    std::vector<GraphSubsystem> list;
    for (int i = 0; i < sonar_.GetNumSonars(); ++i) {
        const SubsystemSettings s = sonar_.GetSettings(i);
        list.push_back({s.SubSystem, s.SubsystemChannelOffset});
    }
    // The new list is built before the lock is taken, so OnMessage waits at most for a comparison
    // and a move, not for the calls to the sonar.
    std::lock_guard l(subsystemsLock_);
    if (list.size() != subsystems_.size()
        || !std::equal(list.begin(), list.end(), subsystems_.begin(), [](const GraphSubsystem& a, const GraphSubsystem& b) {
               return a.subSystem == b.subSystem && a.channelOffset == b.channelOffset;
           }))
        subsystems_ = std::move(list);
}

void CfgGraph::OnPoll()
{
    MirrorSubsystems();
}

void CfgGraph::OnPollVisible()
{
    // An update may run as soon as either pause is over: PollLimitMs, or PollPauseFactor times the
    // length of the last update. Slow drawing thus lengthens the pause, but never beyond
    // PollLimitMs. A tick below the last one means the counter wrapped, and the update runs at
    // once.
    const std::uint32_t now = platform::clock::TickCount();
    if (!(now < lastUpdateTick || now > lastUpdateTick + PollLimitMs
          || now > lastUpdateTick + PollPauseFactor * lastUpdateDuration))
        return;
    lastUpdateTick = now;
    // A difference leads to an exchange from the controls, which works out the sample window again
    // from the current zoom.
    if (timeGraph_ && PlotTime.changeCount != changeCount)
        DoIO(0);
    if (freqGraph_ && PlotFreq.changeCount != freqSettingsSeen) {
        UpdateFrequencyGraph();
        freqSettingsSeen = PlotFreq.changeCount;
    }
    TakeCaptures();
    lastUpdateDuration = platform::clock::TickCount() - now;
}

// Runs in the hub's dispatch, so it only copies the ping and leaves all drawing to the poll. While
// paused it drops data messages before reading them.
void CfgGraph::OnMessage(nerivade::SonarMessage* message, int, int)
{
    if (!message || nerivade::SonarMessageType(message) != DataMessageType || pauseMirror_.load())
        return;
    const nerivade::SonarMessageHeader header = nerivade::SonarMessageGetHeader(message);
    const auto payload = nerivade::SonarMessagePayload(static_cast<const nerivade::SonarMessage*>(message));
    std::array<GraphSubsystem, SonarController::MaxSubsystems> list;
    std::size_t n = 0;
    {
        // The list is copied so that the lock is not held during matching and reading. Entries
        // beyond MaxSubsystems are left out.
        std::lock_guard l(subsystemsLock_);
        n = std::min(subsystems_.size(), list.size());
        std::copy_n(subsystems_.begin(), n, list.begin());
    }
    const std::span<const GraphSubsystem> subsystems(list.data(), n);
    for (std::size_t k = 0; k < 2; ++k) {
        // Unequal counters mean the page has not taken the last ping yet, so this one is dropped
        // for the trace. With both at 5 the slot is free; filling it makes captured_ 6, and it
        // stays closed until TakeCaptures brings consumed_ to 6.
        if (captured_[k].load(std::memory_order_acquire) != consumed_[k].load(std::memory_order_acquire))
            continue;
        const int key = channelMirror_[k].load();
        if (key < 0 || !GraphChannelMatches(key, header.commandType, header.subsystem, header.channel, subsystems))
            continue;
        // The counter rises only after a successful read, so a refused payload leaves the slot
        // free. The release order makes the slot's contents visible to TakeCaptures before the new
        // count.
        if (GraphReadCapture(payload, adcGainMirror_.load(), capture_[k]))
            captured_[k].fetch_add(1, std::memory_order_release);
    }
}

void CfgGraph::TakeCaptures()
{
    bool taken = false;
    for (std::size_t k = 0; k < 2; ++k) {
        if (captured_[k].load(std::memory_order_acquire) == consumed_[k].load(std::memory_order_relaxed))
            continue;
        GraphShowCapture(capture_[k], RemoveMean != 0, shown_[k]);
        // This gives the slot back to OnMessage, so it must follow the last use of capture_[k];
        // any earlier and a new ping could overwrite it while it is being read.
        consumed_[k].fetch_add(1, std::memory_order_release);
        taken = true;
    }
    // Both slots are emptied before one redraw, so two new traces do not draw the graphs twice.
    if (taken) {
        UpdateTimeGraph();
        UpdateFrequencyGraph();
    }
}

void CfgGraph::UpdateTimeGraph()
{
    if (!timeGraph_)
        return;
    timeGraph_->SetTraceCount(Channel2 < 0 ? 1 : 2);
    // Only trace 0 sets c and s, and trace 1 is computed with the same pair. If trace 0 is empty
    // they stay 1 and 0.
    float c = 1.0f, s = 0.0f;
    for (int k = 0; k < 2; ++k) {
        const GraphTrace& t = shown_[std::size_t(k)];
        const int count = t.Count();
        if (count == 0)
            continue;
        if (k == 0)
            GraphPhaseReference(t, TimePlotType, PlotTime.xZoomMin, PlotTime.xZoomMax, c, s);
        GraphTimeValues(t, TimePlotType, c, s, values_);
        const float x0 = SamplesToUnits(t.startDepth);
        // Samples have one interval fewer than their count: 1001 samples span 1000 intervals.
        const float span = SamplesToUnits(count - 1);
        timeGraph_->SetXRange(x0, x0 + span);
        // A new span shifts the samples under an unchanged zoom, so the window is worked out
        // again. This has to follow SetXRange, because ExchangeData reads the limits from the
        // graph.
        if (span != previousSpan_)
            DoIO(0);
        previousSpan_ = span;
        timeGraph_->SetTraceData(values_.data(), count, k);
    }
    // Scaling waits until the traces are set, so that it fits the new data.
    if (autoScaleRequests & 1) {
        autoScaleRequests &= ~1;
        timeGraph_->AutoScale();
    }
}

void CfgGraph::UpdateFrequencyGraph()
{
    if (HasWindow() && IsDlgButtonChecked(IdXCorrelate))
        UpdateCrossCorrelation();
    else
        UpdateSpectrum();
}

// The DSP object is made on first use. If that fails the pointer stays null, the caller skips its
// drawing and the next call tries again.
bool CfgGraph::EnsureDsp()
{
    if (!dsp_)
        dsp_ = DSPLibIF::Create(0);
    return dsp_ != nullptr;
}

// Transforms the sample window of each trace. The axis ends at 1e9 / sampleInterval, so an
// interval of 40000 gives 25000.
void CfgGraph::UpdateSpectrum()
{
    if (!freqGraph_)
        return;
    freqGraph_->SetTraceCount(Channel2 >= 0 ? 2 : 1);
    const GraphTransformPlan plan = GraphPlanTransform(windowStart, windowEnd, ScaleFreqByFFTSize != 0);
    freqGraph_->amplitudeScale = plan.amplitudeScale;
    for (int k = 0; k < 2; ++k) {
        const GraphTrace& t = shown_[std::size_t(k)];
        if (t.Count() == 0 || !EnsureDsp())
            continue;
        if (!GraphSpectrum(*dsp_, t, windowStart, windowEnd, plan, Window, work0_, magnitudes_))
            continue;
        // Without a sample interval there is no frequency axis to give.
        if (t.sampleInterval > 0)
            freqGraph_->SetXRange(0.0f, 1e9f / static_cast<float>(t.sampleInterval));
        freqGraph_->SetTraceData(magnitudes_.data(), plan.points, k);
    }
    if (autoScaleRequests & 2) {
        autoScaleRequests &= ~2;
        freqGraph_->AutoScale();
    }
}

// Needs both channels and draws one trace. On an early return the rescale request stays set and is
// met by a later update.
void CfgGraph::UpdateCrossCorrelation()
{
    if (!freqGraph_ || Channel2 < 0)
        return;
    freqGraph_->SetTraceCount(1);
    const GraphTransformPlan plan = GraphPlanTransform(windowStart, windowEnd, ScaleFreqByFFTSize != 0);
    freqGraph_->amplitudeScale = plan.amplitudeScale;
    if (!EnsureDsp()
        || !GraphCrossCorrelation(*dsp_, shown_[0], shown_[1], windowStart, windowEnd, plan, work0_, work1_,
                                  magnitudes_))
        return;
    // The axis counts sample offsets from 0, so 1024 points end at 1023 intervals, converted to
    // the user's units.
    freqGraph_->SetXRange(0.0f, SamplesToUnits(plan.points - 1));
    freqGraph_->SetTraceData(magnitudes_.data(), plan.points, 0);
    if (autoScaleRequests & 2) {
        autoScaleRequests &= ~2;
        freqGraph_->AutoScale();
    }
}

// Saves trace 0 only, and the file name moves on only after a successful write.
void CfgGraph::SaveCapture()
{
    const GraphTrace& t = shown_[0];
    if (t.values.empty() || SaveFile.empty())
        return;
    const std::optional<GraphCaptureName> name = GraphCaptureFileName(SaveFile);
    if (!name)
        return;
    std::optional<GraphByteRange> range;
    // The range is in bytes at four per value, so 1000 values make 4000. Without "Gated Only" it
    // stays empty.
    if (HasWindow() && IsDlgButtonChecked(IdGatedOnly))
        range = GraphGatedBytes(t.values.size() * 4, t.format, PlotTime.xZoomMin, PlotTime.xZoomMax);
    if (!GraphWriteCapture(name->path, t, range))
        return;
    // The number is padded to three digits: stem "ping" and 7 give "ping007". The twelve
    // characters hold any positive int and its terminator.
    if (name->number > 0) {
        char number[12];
        std::snprintf(number, sizeof number, "%03d", name->number);
        SaveFile = name->stem + number;
        DoIO(1);
    }
}

// A negative delta raises the key and a positive one lowers it, held within 0 and MaxChannelKey.
// The mirror is set at once so that the next ping is matched against the new key.
void CfgGraph::StepChannel(int delta)
{
    if (delta < 0)
        Channel = std::min(Channel + 1, MaxChannelKey);
    else if (delta > 0)
        Channel = std::max(Channel - 1, 0);
    channelMirror_[0].store(Channel);
    ++changeCount;
}

// Uses the sample interval of trace 0 whichever trace is drawn, so both share one scale.
float CfgGraph::SamplesToUnits(int samples) const
{
    GeneralSettings& g = GeneralSettings::Instance();
    return GraphSamplesToUnits(samples, shown_[0].sampleInterval, g.GetUserUnits(), g.GetWaterSoundSpeed());
}

// Takes the same interval, units and sound speed as SamplesToUnits; the two must stay matched, or
// the zoom would select other samples than the time graph shows.
int CfgGraph::UnitsToSamples(float units) const
{
    GeneralSettings& g = GeneralSettings::Instance();
    return GraphUnitsToSamples(units, shown_[0].sampleInterval, g.GetUserUnits(), g.GetWaterSoundSpeed());
}

} // namespace vantu
