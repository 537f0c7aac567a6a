#pragma once
// The transmit pages of the side-scan towfish with modes, yards and ping-rate
// sliders, and of the bathymetric sonars.
//
//   proppageTransmitIMP     type 18: range in yards, manual pulse selection
//   proppageTransmitJorvC   type 13: high definition and high speed groups
//   transmitDulvMPPropPage  types 22, 26, 34, 47: mode radios, survey speed
//   transmitRulmPropPage    types 27, 33: one frequency, ping rate slider
//   transmitSibbPropPage    types 41 .. 46, 50 .. 53: two rows, a ping rate
//                           slider, bottom tracking reset on switching on

#include <string>
#include <vector>

#include "controlpages/windows/TransmitPages.h"

namespace nerivade {

class proppageTransmitIMP final : public ControlStripPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageTransmitIMP(const TransmitPageContext& context);
    ~proppageTransmitIMP() override;
    void LoadFromSettings() override;
    void FillPulseList() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnYardsTyped();
    void OnYardsSpin(int direction);

    int m_on = 0, m_manual = 0;
    std::string m_yards, m_port, m_starboard;
    int keptOn_ = 0, keptWholeYards_ = 0, keptManual_ = 0;
    float keptYards_ = 0.0f;
    std::string keptPulse_;
    bool listEnabled_ = false, listEnabledApplied_ = true;
    bool listsFilled_ = false;
    std::vector<PulseChoice> pulses_;
};

class proppageTransmitJorvC final : public ControlStripPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageTransmitJorvC(const TransmitPageContext& context);
    ~proppageTransmitJorvC() override;
    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    // Check boxes: high definition low and high, high speed low and high.
    enum Box { HdLow, HdHigh, HsLow, HsHigh };
    void OnHighDefinition(int slot);
    void OnHighSpeed(int slot);
    void OnRangeTyped(int slot, int editId);
    void OnRangeSpin(int slot, int direction);
    void SetEnabledStates();
    bool ConfigurationAllowsDualHighSpeed() const;

    int m_box[4] = {0, 0, 0, 0};
    std::string m_range[3];  // by subsystem; both edits of a frequency show it
    int loadedBox_[4] = {0, 0, 0, 0};
    float keptRange_[3] = {0, 0, 0};
    int keptMulti_[3] = {0, 0, 0}, keptMode_[3] = {0, 0, 0};
    int keptLock_ = 0;
    bool dualHighSpeed_ = false, dualHighSpeedLoaded_ = false;
};

class transmitDulvMPPropPage final : public ControlStripPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit transmitDulvMPPropPage(const TransmitPageContext& context);
    ~transmitDulvMPPropPage() override;
    void LoadFromSettings() override;
    void FillPulseList() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnSonarOn(int slot);
    void OnHighDefinition();
    void OnHighSpeed();
    int ModeSource() const;
    void EnableRows(bool enable);

    int m_on[3] = {0, 0, 0};
    std::string m_range[3];
    int m_mode = 0;
    std::string m_meters[4], m_frequencies[4], m_pulses[2];
    int keptOn_[3] = {0, 0, 0};
    float keptRange_[3] = {0, 0, 0};
    int keptMulti_ = 0, keptMode_ = 0, keptLock_ = 0;
    bool listFilled_ = false;
    int shownSpeed_ = -1;
};

// What the two bathymetric pages share: the ping rate slider, whose position
// p sets RangeFactor to (p × 5 + 100) / 100, and its per cent text.
class PingRateSliderPage : public ControlStripPage {
protected:
    using ControlStripPage::ControlStripPage;
    // Per cent shown for a range factor: 100 / factor, rounded.
    static int PercentOf(float factor);
    void BindSlider(int id, int slot);
    void SetUpSlider(int id);
};

class transmitRulmPropPage final : public PingRateSliderPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit transmitRulmPropPage(const TransmitPageContext& context);
    ~transmitRulmPropPage() override;
    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    int m_on = 0;
    std::string m_range, m_percent, m_meters[2], m_start, m_end, m_pulses, m_duration;
    int keptOn_ = 0, keptMulti_ = 0, keptMode_ = 0, keptLock_ = 0, keptPercent_ = 0;
    float keptRange_ = 0.0f;
    bool firstRefresh_ = true;
};

class transmitSibbPropPage final : public PingRateSliderPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit transmitSibbPropPage(const TransmitPageContext& context);
    ~transmitSibbPropPage() override;
    // Band 0 is the lower row (subsystem 1), any other the upper row.
    void SetFrequencies(float start, float end, int band) override
    {
        ControlStripPage::SetFrequencies(start, end, band == 0 ? 0 : 1);
    }
    void SetPulseDuration(float ms, int band) override { ControlStripPage::SetPulseDuration(ms, band == 0 ? 0 : 1); }
    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnSonarOn(int slot);
    // The subsystem whose ping rate the slider sets (0: none on this type).
    int SliderSubsystem() const;

    int m_on[3] = {0, 0, 0};
    std::string m_range[3], m_percent, m_meters[4], m_frequencies[4], m_durations[2];
    int keptOn_[3] = {0, 0, 0};
    float keptRange_[3] = {0, 0, 0};
    int keptPercent_ = 0;
    bool firstRefresh_ = true;
};

}  // namespace nerivade
