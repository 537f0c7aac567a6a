#pragma once
// The transmit and receive pages of the display window's control strip. A
// transmit page edits copies of the live sonar settings of its subsystems
// (switch on, range, pulse) and stores them back at once; a receive page only
// shows what the sonar reports with each ping. Both register in the display
// data object, which passes each ping's readouts to their setters.
//
//   auto* page = new proppageTransmit({sonar, systemType, &window, &data});
//   sheet.AddPage(page);          // the window refreshes it every 200 ms

#include <functional>
#include <string>
#include <vector>

#include "controlpages/PingReadings.h"
#include "controlpages/PulseList.h"
#include "display/windows/DisplayControlPage.h"

namespace nerivade {

class CSubBottomData;
class CSubBottomWindow;
class SonarIF;
struct SubsystemSettings;

struct TransmitPageContext {
    SonarIF* sonar = nullptr;  // null: SonarIF::Instance()
    int systemType = 0;
    CSubBottomWindow* owner = nullptr;  // null: no layout updates
    CSubBottomData* data = nullptr;     // null: registers nowhere
};

// What every transmit and receive page shares: the handlers bound as the
// pages bind them, the show-again flag and the per-ping readouts.
class ControlStripPage : public DisplayControlPage {
public:
    ControlStripPage(const platform::ui::DialogTemplate& dialogTemplate, int slot, const TransmitPageContext& context,
                     int meters, int bands);
    ~ControlStripPage() override;

    void SetSignalLevel(int value, int meter) override { readings_.SetSignalLevel(value, meter); }
    void SetFrequencies(float start, float end, int band) override { readings_.SetFrequencies(start, end, band); }
    void SetPulseCount(int count, int band) override { readings_.SetPulseCount(count, band); }
    void SetPulseDuration(float ms, int band) override { readings_.SetPulseDuration(ms, band); }
    const PingReadings& Readings() const { return readings_; }
    bool ShowAgainPending() const { return showAgain_; }

protected:
    SonarIF& Sonar() const;
    int SystemType() const { return context_.systemType; }
    const TransmitPageContext& Context() const { return context_; }

    void BindEdit(int id, std::function<void()> handler);
    void BindCombo(int id, std::function<void()> handler);
    void BindClick(int id, std::function<void()> handler);
    void BindSpin(int id, std::function<void(int)> handler);
    void MarkShowAgain() { showAgain_ = true; }
    void ShowAgain();

    // Sonar On of subsystem `slot` from check box member `on`; maskBit < 0
    // leaves SideScanOnMask alone.
    void ApplySonarOn(int slot, int on, int maskBit);
    // A typed range within low..high, stored with RangeOrRate 1 when it
    // differs; returns the stored range's text.
    std::string ApplyTypedRange(int editId, int slot, float low, float high);
    // One step of a range spin; returns the stored range's text.
    using RangeStep = std::function<float(const SubsystemSettings& copy, int direction)>;
    std::string ApplyRangeStep(int slot, int direction, const RangeStep& step);

    PingReadings readings_;

private:
    int slot_;
    TransmitPageContext context_;
    bool showAgain_ = false;
};

// The "Transmit" page of the two-frequency side-scan types (4, 14, 15): the
// high-frequency row (subsystem 2) above the low-frequency row (subsystem 1).
class proppageTransmit final : public ControlStripPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageTransmit(const TransmitPageContext& context);
    // The window goes first: the focus leaving an edit must not reach a
    // handler of a page half destroyed.
    ~proppageTransmit() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void FillPulseList() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void OnSonarOn(int slot);
    void OnRangeTyped(int slot);
    void OnRangeSpin(int slot, int direction);
    void OnPulse(int slot);
    bool Differs() const;

    int m_lowOn = 0, m_highOn = 0;
    std::string m_lowRange, m_highRange;
    struct Kept {
        int on = 0;
        float range = 0.0f;
        int rangeOrRate = 1;
        std::string pulse;
        int frequency = 0;
    };
    Kept low_, high_;
    std::vector<PulseChoice> lowPulses_, highPulses_;
};

// The "Towfish Control" page of the two-frequency types 20, 28, 32 and 37 to
// 40: switch and range of both frequencies, and the signal meters and
// frequencies of each ping.
class transmitJorvPropPage final : public ControlStripPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit transmitJorvPropPage(const TransmitPageContext& context);
    ~transmitJorvPropPage() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnSonarOn(int slot);
    void OnRangeTyped(int slot);
    void OnRangeSpin(int slot, int direction);

    int m_on[3] = {0, 0, 0};
    std::string m_range[3];
    std::string m_meters[4], m_frequencies[4];
    int keptOn_[3] = {0, 0, 0};
    float keptRange_[3] = {0, 0, 0};
};

// The one-frequency towfish pages: proppageTransmitMP (types 1 and 10, with
// the survey speed list and the number of pulses) and proppageTransmitJorvDF
// (type 30): switch and range of subsystem 1, the two signal meters.
class SingleFrequencyPage : public ControlStripPage {
public:
    ~SingleFrequencyPage() override;
    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

protected:
    SingleFrequencyPage(const platform::ui::DialogTemplate& dialogTemplate, int slot,
                        const TransmitPageContext& context);

    int m_on = 0;
    std::string m_range, m_port, m_starboard;
    int keptOn_ = 0;
    float keptRange_ = 0.0f;
};

class proppageTransmitJorvDF final : public SingleFrequencyPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageTransmitJorvDF(const TransmitPageContext& context);
};

class proppageTransmitMP final : public SingleFrequencyPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageTransmitMP(const TransmitPageContext& context);
    ~proppageTransmitMP() override;
    void FillPulseList() override;
    void RefreshIfChanged() override;
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnSurveySpeed();
    std::string m_pulses;
    bool listFilled_ = false;
};

// The "Signal" pages: signal meters, frequencies and number of pulses of the
// side-scan bands (and, on proppageReceiveC, of the sub-bottom channel).
class proppageReceive : public ControlStripPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageReceive(const TransmitPageContext& context);

    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;

protected:
    proppageReceive(const platform::ui::DialogTemplate& dialogTemplate, int slot, const TransmitPageContext& context,
                    int meters, int bands);
    void FormatReadouts();

    std::vector<std::string> m_meters, m_start, m_end, m_pulses;
};

class proppageReceiveC final : public proppageReceive {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageReceiveC(const TransmitPageContext& context);
    void DoDataExchange(platform::ui::DataExchange& dx) override;
};

// The page of a display window slot (1 .. 15), or null for a slot without one here.
DisplayControlPage* CreateTransmitOrReceivePage(int slot, const TransmitPageContext& context);

}  // namespace nerivade
