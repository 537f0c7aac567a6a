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
#include <optional>
#include <string>
#include <vector>

#include "controlpages/PingReadings.h"
#include "controlpages/PulseList.h"
#include "controlpages/StepRules.h"
#include "display/windows/DisplayControlPage.h"

namespace nerivade {

class CSubBottomData;
class CSubBottomWindow;
class SonarIF;
struct ChannelStatus;
struct SubsystemSettings;

struct TransmitPageContext {
    SonarIF* sonar = nullptr;  // null: SonarIF::Instance()
    int systemType = 0;
    CSubBottomWindow* owner = nullptr;  // null: no layout updates
    CSubBottomData* data = nullptr;     // null: registers nowhere
    // The per-channel ping statistics; null: StatusSettingsStore's.
    std::function<ChannelStatus()> channelStatus = nullptr;
};

// A number field of a subsystem record that an edit and its spin change.
struct RecordField {
    float SubsystemSettings::*member;
    int rangeOrRate;     // stored with a change; -1 leaves RangeOrRate alone
    const char* format;  // how the edit shows the value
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
    // The tow vehicle selected in the general settings, -1 without one.
    int FishType() const;
    ChannelStatus PingStatistics() const;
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
    // A typed value of edit `editId` brought into range by `rule`, stored in
    // `field` of subsystem `slot` when it differs; returns the text of the
    // value in force. Text without a number stores nothing.
    std::string ApplyTyped(int editId, int slot, const RecordField& field, const std::function<float(double)>& rule);
    // A typed range within low..high, stored with RangeOrRate 1 when it
    // differs; returns the stored range's text.
    std::string ApplyTypedRange(int editId, int slot, float low, float high);
    // A typed range through the system type's range clamp.
    std::string ApplyTypedRangeClamp(int editId, int slot, int clampIndex);
    // One step of a spin (none for direction 0); returns the text of the value in force.
    using RangeStep = std::function<float(const SubsystemSettings& copy, int direction)>;
    std::string ApplyStep(int slot, int direction, const RecordField& field, const RangeStep& step);
    std::string ApplyRangeStep(int slot, int direction, const RangeStep& step);

    // Refills combo `id` with the pulses of subsystem `slot` (only those of
    // tow vehicle `vehicle` when given) and keeps the entries; false, and
    // nothing changed, when the combo or the table is missing.
    bool FillPulseCombo(int id, int slot, std::vector<PulseChoice>& kept, std::optional<int> vehicle = {});
    // The choice of combo `id`: the kept entry's name stored as Pulse of
    // `slot` when it is a new one; true when stored.
    bool ChoosePulseOf(int id, int slot, const std::vector<PulseChoice>& kept);
    // Fills a survey speed combo with `items`; a class of `slot` beyond the
    // last item is stored back as 0. Returns the class shown.
    int FillSurveySpeed(int id, int slot, const std::vector<const char*>& items);
    // A survey speed choice stored in the subsystems `slots`, one send.
    void ChooseSurveySpeed(int id, std::initializer_list<int> slots, int items);

    // The readouts as the pages show them: meters "%5d   ", frequencies
    // "%5.1f " (kHz), durations "%3d " (ms).
    static std::string MeterText(int value);
    static std::string FrequencyText(float kHz);
    static std::string DurationText(float ms);
    // Start and end of band 0, then start and end of band 1.
    void FormatFrequencyPairs(std::string (&texts)[4]) const;

    // The Disk page stops playback (when the window has one).
    void StopPlayback();
    // Reads a subsystem's Sonar On and range into the kept values and the
    // texts the page shows.
    void LoadOnAndRange(int slot, int& keptOn, float& keptRange, int& on, std::string& range);
    // Bits of SideScanOnMask (0 low, 1 high frequency) and the waterfall
    // layout that follows them; nothing without a display window.
    void SetSideScanBit(int bit, bool on);
    void SetSideScanMask(int mask);
    void UpdateSideScanLayout();
    // The display window's page of a slot, or null.
    DisplayControlPage* OwnerPage(int slot) const;
    // A control shown or hidden, enabled or disabled.
    void ShowControl(int id, bool show);
    void EnableControl(int id, bool enable);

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

    // This sonar reports no sweep with a frequency of 0.
    void SetFrequencies(float start, float end, int band) override
    {
        if (start > 0.0f && end > 0.0f)
            ControlStripPage::SetFrequencies(start, end, band);
    }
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
// the survey speed list and the number of pulses), proppageTransmitJorvDF
// (type 30) and proppageTransmitSAS (types 12 and 16, with a pulse list):
// switch and range of subsystem 1, the two signal meters.
class SingleFrequencyPage : public ControlStripPage {
public:
    ~SingleFrequencyPage() override;
    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

protected:
    // steps: the range spin's table; maskBit: the side-scan mask bit of the
    // Sonar On box, or -1 for none.
    SingleFrequencyPage(const platform::ui::DialogTemplate& dialogTemplate, int slot,
                        const TransmitPageContext& context, RangeSteps steps = RangeSteps::Steps5To300,
                        int maskBit = 0, int meters = 2);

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
    int shownSpeed_ = -1;
};

class proppageTransmitSAS final : public SingleFrequencyPage {
public:
    static const platform::ui::DialogTemplate Template;
    explicit proppageTransmitSAS(const TransmitPageContext& context);
    ~proppageTransmitSAS() override;
    void FillPulseList() override;
    bool OnInitDialog() override;

private:
    std::vector<PulseChoice> pulses_;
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
