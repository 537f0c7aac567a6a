#pragma once
// The "Compensation Filter Generate" dialog: the operator names the measured
// impulse response and the filter file to create, sets the taper, the gain
// limit, the extra shift and the gating threshold, and generates; four
// graphs show the impulse response and the filter in time and frequency.
// "OK (Exit, Save Settings)" keeps the settings, "Cancel (Exit)" does not.
// Whoever opened it reads, after OK, how many generations succeeded and the
// name of the last file they wrote.

#include "platform/ui/Dialog.h"
#include "vantu/extensions/CompFilterGenerator.h"
#include "vantu/windows/PlotSettings.h"

#include <array>
#include <memory>
#include <string>

namespace vantu {

class CPlotWnd;

class SedClassCompGen : public platform::ui::Dialog {
public:
    static const platform::ui::DialogTemplate Template;
    enum : int {
        IdIRFile = 1397, IdFreq0 = 1398, IdFreq1 = 1399, IdFreq2 = 1400, IdFreq3 = 1401, IdMaxGain = 1402,
        IdShift = 1403, IdPlotIRTime = 1404, IdGenerate = 1405, IdPlotIRFreq = 1406, IdPlotCompFreq = 1407,
        IdCompFile = 1408, IdPlotCompTime = 1409, IdTimePercent = 1410,
    };
    static constexpr const char* FailedTitle = "Error";
    static constexpr const char* NoFileText = "Generate Failed (No File?)";
    static constexpr const char* NoFilterText = "Generate Failed (No Filter In The Band)";
    static constexpr const char* NotWrittenText = "Generate Failed (Comp File Not Written)";

    // The graphs in the order of their frames: response against time,
    // response spectrum, compensation spectrum, filter against time.
    static constexpr std::array<int, 4> GraphFrames{IdPlotIRTime, IdPlotIRFreq, IdPlotCompFreq, IdPlotCompTime};

    explicit SedClassCompGen(platform::ui::Window* parent = nullptr);
    ~SedClassCompGen() override;

    int SuccessCount() const { return successes_; }
    // The file the last successful generation wrote (a name typed after it
    // was never written); empty before one.
    const std::string& CompFileName() const { return written_; }
    // Null before the window exists.
    CPlotWnd* Graph(int i) const { return graphs_[std::size_t(i & 3)].get(); }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void OnGenerate();
    void FillGraphs();

    CompFilterGenerator generator_;
    CompFilterSettings shown_;
    std::array<PlotSettings, 4> plots_;
    std::array<std::unique_ptr<CPlotWnd>, 4> graphs_;
    int successes_ = 0;
    std::string written_;
};

} // namespace vantu
