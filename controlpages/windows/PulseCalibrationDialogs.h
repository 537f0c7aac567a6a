#pragma once
// "Pulse Calibration" of the multi-pulse side-scan sonars: the operator picks
// the pulse, sets the window of the seafloor echo (offset and region size in
// metres) and the convergence target, has the sonar calibrate or reset the
// power, and accepts the result or goes back to the last accepted or the
// factory settings. The dialogs talk to the sonar through the
// MultiPulseController and change the live settings through SonarIF.
//
//   multiPulseCalibration  the one-pulse-list sonars (1, 10, 26, 27, 34, 47)
//   PulseCalibrationJorv   the two-frequency sonars (13, 22): "High"/"Low"
//
// Done and the frame's closing command run the same finish (once): the
// calibration is stored, the lock released and the sonar told to leave its
// calibration mode.

#include <cstdint>
#include <functional>
#include <string>

#include "controlpages/MultiPulseController.h"
#include "controlpages/windows/ControlPanel.h"
#include "controlpages/windows/PulseListRow.h"

namespace nerivade {

class CSubBottomWindow;

class PulseCalibrationDialog : public ControlPanel {
public:
    static constexpr float OffsetMax = 350.0f;
    static constexpr float RegionMin = 1.0f, RegionMax = 300.0f;
    static constexpr float ConvergenceMin = 0.1f, ConvergenceMax = 100.0f;

    // Takes the way back to the frame and switches the calibrated side-scan
    // displays to calibration viewing.
    void SetMainFrame(std::function<void()> clearOpenFlag) override;
    // From the frame every 200 ms while shown: fills the pulse lists once,
    // sends a changed offset or region when due, follows AGC.
    void RefreshIfChanged() override;
    void LoadFromSettings() override;
    void Finish() override;

    float SeafloorOffset() const { return offset_; }
    float RegionSize() const { return region_; }
    float ConvergencePercent() const { return convergence_; }
    // The subsystem slot calibrated (1 low, 2 high frequency).
    virtual int CalibratedSlot() const = 0;

protected:
    PulseCalibrationDialog(const platform::ui::DialogTemplate& dialogTemplate, const ControlPanelServices& services);

    void DoDataExchange(platform::ui::DataExchange& dx) override;
    static MultiPulseController* Controller() { return MultiPulseController::Instance(); }
    // The waits of the constructors and the initialisation (UI thread).
    static void Settle();
    CSubBottomWindow* DisplayWindow() const;
    // Calibration viewing of the side-scan displays of a frequency.
    void SetCalibrationViewing(bool low, bool high);
    // Binds a pulse list row's choice handler.
    void BindPulseList(PulseListRow& row);

    // Fills the pulse lists; false while a list or table is missing.
    virtual bool FillLists() = 0;
    virtual void FollowFrequency() {}
    virtual void ApplyCalibrationViewing() = 0;
    // What Done stores and sends.
    virtual void FinishCalibration() = 0;

    float offset_ = 0.0f, region_ = 100.0f, convergence_ = 100.0f;
    int m_agc = 0;

private:
    float TwoWayMs(float metres) const;
    void OnAgc();
    void OnOffsetTyped();
    void OnRegionTyped();
    void OnConvergenceTyped();
    void Step(float& value, int direction, float low, float high, const char* format, std::string& text, bool paced);
    void ShowValues();

    std::string m_offset, m_region, m_convergence;
    CalibrationSendPacer pacer_;
    bool listsFilled_ = false;
    bool finished_ = false;
};

class multiPulseCalibration final : public PulseCalibrationDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit multiPulseCalibration(const ControlPanelServices& services);
    int CalibratedSlot() const override { return slot_; }

protected:
    bool OnInitDialog() override;
    bool FillLists() override;
    void ApplyCalibrationViewing() override;
    void FinishCalibration() override;

private:
    int slot_;
    PulseListRow list_;
};

class PulseCalibrationJorv final : public PulseCalibrationDialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr int High = 0, Low = 1;  // radio index
    explicit PulseCalibrationJorv(const ControlPanelServices& services);
    int CalibratedSlot() const override { return code_ == 21 ? 2 : 1; }
    int Code() const { return code_; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool FillLists() override;
    void FollowFrequency() override;
    void ApplyCalibrationViewing() override;
    void FinishCalibration() override;

private:
    void Choose(int frequency);

    int code_ = 20;
    int m_frequency = Low;
    int chosen_ = Low;
    PulseListRow high_{1217, 2}, low_{274, 1};
};

}  // namespace nerivade
