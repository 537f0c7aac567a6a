#pragma once
// The transmit pages of the sub-bottom towfish (subsystem 0): ping rate,
// start delay and data size of the recorded window, and the pulse.
//
//   proppageTransmitSB    type 5: one pulse list
//   proppageTransmitSBPP  types 48, 49: a primary and an alternate pulse
//                         (ping-pong), the actual ping rates
//   proppageTransmitGEO   types 17, 19: the pulses of the selected tow
//                         vehicle, start delay in 5 m steps

#include <string>
#include <vector>

#include "controlpages/windows/TransmitPages.h"

namespace nerivade {

// What proppageTransmitSB and proppageTransmitSBPP share: the switch, the
// ping rate, start delay and data size fields with their spins.
class SubBottomRatePage : public ControlStripPage {
public:
    ~SubBottomRatePage() override;
    void LoadFromSettings() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

protected:
    SubBottomRatePage(const platform::ui::DialogTemplate& dialogTemplate, int slot,
                      const TransmitPageContext& context, int meters);
    // Reloads when the switch or the rate moved elsewhere.
    void ReloadIfChanged();
    virtual void OnSonarOn();

    int m_on = 0;
    std::string m_rate, m_delay, m_size;
    int keptOn_ = 0;
    float keptRate_ = 0.0f;
};

class proppageTransmitSB final : public SubBottomRatePage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageTransmitSB(const TransmitPageContext& context);
    void FillPulseList() override;
    void RefreshIfChanged() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    std::string m_meter;
    std::vector<PulseChoice> pulses_;
};

class proppageTransmitSBPP final : public SubBottomRatePage {
public:
    static const platform::ui::DialogTemplate Template;
    // The pictures of the pulse selection group.
    static constexpr int kImages[4] = {432, 433, 434, 435};
    explicit proppageTransmitSBPP(const TransmitPageContext& context);
    void FillPulseList() override;
    void RefreshIfChanged() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnSonarOn() override;
    void OnPrimary();
    void OnAlternate();

    std::string m_meters[2], m_actualRate;
    std::vector<PulseChoice> primary_, alternate_;  // alternate_ ends with "No Pulse" (empty name)
    bool listsFilled_ = false;
};

class proppageTransmitGEO final : public ControlStripPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageTransmitGEO(const TransmitPageContext& context);
    ~proppageTransmitGEO() override;
    void LoadFromSettings() override;
    void FillPulseList() override;
    void RefreshIfChanged() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnDelayTyped();

    int m_on = 0;
    std::string m_delay, m_meter, m_vehicle;
    int keptOn_ = 0;
    float keptDelay_ = 0.0f;
    int keptFish_ = -1;
    std::vector<PulseChoice> pulses_;
};

// The images 432 .. 435, drawn once.
void RegisterPulseSelectionImages();

}  // namespace nerivade
