#pragma once
// The "Graph" tab of the "Status And Control" sheet: taps the data hub and
// shows the last ping of one or two chosen channels as a time graph and,
// below it, the magnitude spectrum of the part visible in the time graph or
// the cross-correlation of the two channels. "Save To" writes the ping shown
// as a numbered capture file, the impulse response the compensation filter
// generator reads. Settings live in section "Graph0".
//
// Threads: OnMessage runs on the data hub's thread and fills `capture` of a
// trace only while its two hand-over counters are equal, then raises
// `captured` (release); the poll copies a capture only while they differ
// (acquire) and raises `consumed` after copying. The hub thread reads
// mirrors of Pause, the channel keys, the "xADCGain" box and the subsystem
// list, never the controls.

#include "core/MessageObserver.h"
#include "platform/ui/PropertyPage.h"
#include "vantu/GraphMath.h"
#include "vantu/windows/PlotSettings.h"
#include "core/windows/pages/DoIOHandler.h"
#include "core/windows/pages/PageExchange.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nerivade {
class MessageProcessor;
}

namespace vantu {

class CPlotWnd;
class DSPLibIF;
class SonarIF;

class CfgGraph : public platform::ui::PropertyPage, public nerivade::MessageObserver, public DoIOHandler {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdRed = 1432, IdRedSpin = 1008, IdGreen = 1434, IdNorm = 1095, IdPlotType = 1431, IdWindow = 1433,
        IdPlotTime = 1294, IdPlotFreq = 1082, IdSaveTo = 1084, IdSaveFile = 1085, IdGatedOnly = 1395,
        IdAdcGain = 1069, IdXCorrelate = 1190, IdZeroMean = 1189, IdPause = 1068,
    };
    static constexpr const char* Section = "Graph0";
    static constexpr int DataMessageType = 80;
    static constexpr std::uint32_t PollLimitMs = 5000;
    static constexpr int PollPauseFactor = 20;
    static constexpr int MaxChannelKey = 63;

    // The page over the sonar interface (subsystem list) and the data hub it
    // observes once its window exists.
    CfgGraph(SonarIF& sonar, nerivade::MessageProcessor& dataHub);
    ~CfgGraph() override;

    void LoadSettings(const char* section);
    void SaveSettings(const char* section);

    // DoIOHandler.
    int GetChangeCount() override { return changeCount; }
    int ExchangeData(int toControls) override;
    void OnPoll() override;
    void OnPollVisible() override;
    platform::ui::Dialog* GetWindow() override { return this; }

    // MessageObserver: takes the captures on the hub's thread.
    void OnMessage(nerivade::SonarMessage* message, int source, int value) override;

    void TakeCaptures();
    void UpdateTimeGraph();
    void UpdateFrequencyGraph();
    void UpdateSpectrum();
    void UpdateCrossCorrelation();
    void SaveCapture();
    void StepChannel(int delta);
    float SamplesToUnits(int samples) const;
    int UnitsToSamples(float units) const;

    CPlotWnd* TimeGraph() const { return timeGraph_.get(); }
    CPlotWnd* FrequencyGraph() const { return freqGraph_.get(); }
    const GraphTrace& Shown(int k) const { return shown_[std::size_t(k & 1)]; }
    int Captured(int k) const { return captured_[std::size_t(k & 1)].load(); }
    int Consumed(int k) const { return consumed_[std::size_t(k & 1)].load(); }

    std::int32_t Channel = 0;
    std::int32_t Channel2 = -1;
    int changeCount = -1;
    std::int32_t Window = 0;
    int freqSettingsSeen = -1;
    std::int32_t Pause = 0;
    std::int32_t RemoveMean = 0;
    std::int32_t ScaleFreqByFFTSize = 1;
    std::string SaveFile;
    std::int32_t TimePlotType = 0;
    int windowStart = 0;
    int windowEnd = 0;
    PlotSettings PlotTime;
    PlotSettings PlotFreq;
    int autoScaleRequests = 0;
    std::uint32_t lastUpdateDuration = 0;
    std::uint32_t lastUpdateTick = 0;

protected:
    bool OnInitDialog() override;

private:
    void MirrorControls();
    void MirrorSubsystems();
    bool EnsureDsp();
    int TimeSettingsCount() const { return timeGraph_ ? PlotTime.changeCount : 0; }

    SonarIF& sonar_;
    nerivade::MessageProcessor& dataHub_;
    bool observing_ = false;
    std::unique_ptr<DSPLibIF> dsp_;
    std::array<GraphTrace, 2> capture_;
    std::array<GraphTrace, 2> shown_;
    float previousSpan_ = -1.0f;
    std::array<std::atomic<int>, 2> consumed_{};
    std::array<std::atomic<int>, 2> captured_{};
    std::unique_ptr<CPlotWnd> timeGraph_;
    std::unique_ptr<CPlotWnd> freqGraph_;

    // What the hub thread reads.
    std::atomic<int> pauseMirror_{0};
    std::array<std::atomic<int>, 2> channelMirror_{};
    std::atomic<bool> adcGainMirror_{false};
    std::mutex subsystemsLock_;
    std::vector<GraphSubsystem> subsystems_;

    // The channel list of the two channel boxes.
    std::vector<std::string> channelLabels_;
    std::vector<PageChoice> channelChoices_;

    // Reused work buffers.
    std::vector<float> values_, work0_, work1_, magnitudes_;
};

} // namespace vantu
