#pragma once
// The display configuration dialogs: sound speed, event mark, manual
// altitude and speed with their overrides, the status display's depth
// source, and per frequency the time-varied gain start, slant-range and
// speed correction, automatic normalisation and gain, and the subsample
// method. One class per family of system types; the families differ in which
// of these groups they carry, so one dialog serves them all, built from the
// family's shape.

#include <array>
#include <string>

#include "configpages/windows/ConfigDialog.h"

namespace nerivade {

class CSubBottomData;
class DisplayParameterStore;
class DisplayProcessingParameters;

class DisplayConfigDialog : public ConfigDialog {
public:
    // What a family carries.
    struct Shape {
        bool manual = true;         // manual altitude and speed with overrides
        bool highGroup = false;     // the high-frequency group (channel record 3)
        bool lowGroup = false;      // the low-frequency group (channel record 2)
        bool tvgStart = false;      // "TVG Start" radios in each frequency group
        int noneSourceId = 0;       // the "None" radio of the depth source group; 0: no group
        const char* sourceTitle = "Status Display";
        int markId = 257;
        bool subBottom = false;     // TVG start and automatic gains on records 0 and 1
        const char* soundLabel = "Sound Speed (M/sec):";
        // In feet: manual depth (with its override) instead of manual
        // altitude, and the sound speed shown in feet per second.
        bool feet = false;
        // One group on channel record 2 with the pulse phase and manual
        // phase of the multi-pulse display; speed correction acts on both
        // frequencies.
        bool phases = false;
    };

    void SetMainFrame(std::function<void()> clearOpenFlag) override;
    void LoadFromSettings() override;
    void RefreshIfChanged() override;

protected:
    DisplayConfigDialog(const platform::ui::DialogTemplate& dialogTemplate, const Shape& shape,
                        const ConfigPageServices& services);
    static platform::ui::DialogTemplate MakeTemplate(int id, const Shape& shape);
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    // One frequency group: its controls and records.
    struct Group {
        int record;
        int tvgFirst, slant, speed, normalize, autoTvg, list;
        std::int32_t CSubBottomData::*slantField;
        std::int32_t CSubBottomData::*speedField;
        std::int32_t CSubBottomData::*pixelField;
        int linesPort, linesStarboard;
    };
    static const Group kHigh, kLow, kPhases;
    bool Carries(const Group& g) const;

    GeneralSettings& General() const;
    DisplayParameterStore& Store() const;
    // Changes a display channel record under the store's lock and marks it.
    void EditChannel(int record, const std::function<void(DisplayProcessingParameters&)>& edit);
    void BindGroup(const Group& g);
    void LoadGroup(const Group& g, int index);
    void FillLists();
    void GeneralChanged();
    double SpeedLimit() const { return shape_.feet ? 50.0 : 20.0; }

    void OnSoundSpeed();
    void OnSoundSpeedSpin(int direction);
    void OnMark();
    void OnManual(bool altitude);
    void OnManualSpin(bool altitude, int direction);
    void OnSource();
    void OnTvgStart(const Group& g, int index);
    void OnCorrection(const Group& g, int index, bool speed);
    void OnAuto(const Group& g, int index, bool tvg);
    void OnSubsample(const Group& g);
    // The sub-bottom family: records 0 and 1 together.
    void OnSubBottomTvgStart();
    void OnSubBottomAuto(bool tvg);
    // The feet family: sound speed and manual depth in feet.
    void StoreSoundSpeed(double metres, bool spin);
    void OnManualDepth(int direction, bool typed);
    // The phases family: pulse phase and manual phase.
    void OnPulsePhase(int direction, bool typed);
    void OnManualPhase(int direction, bool typed);
    void OnPhaseCheck(bool replication);

    Shape shape_;
    CSubBottomData* data_ = nullptr;
    bool listsFilled_ = false;

    std::string m_sound, m_mark, m_altitude, m_speed, m_depth, m_pulsePhase, m_manualPhase;
    int m_replication = 0, m_phaseOverride = 0;
    int m_altitudeOverride = 0, m_speedOverride = 0, m_source = -1, m_depthOverride = 0;
    // Index 0 the high group, 1 the low group (the sub-bottom records in 1).
    std::array<int, 2> m_tvgStart{-1, -1}, m_slant{}, m_speedCorrect{}, m_normalize{}, m_autoTvg{};

    // The live values last loaded.
    struct Shadow {
        std::int32_t speedLow = 0, speedHigh = 0, slantLow = 0, slantHigh = 0, mark = 0, source = 0;
        std::int32_t altitudeOverride = 0, speedOverride = 0, depthSource = 0;
        float sound = 0, depth = 0, speed = 0;
        std::int32_t changes = 0;  // the general settings' change counter
    } shadow_;
};

class configDisplaySS : public DisplayConfigDialog {
public:
    static const Shape kShape;
    static const platform::ui::DialogTemplate Template;
    explicit configDisplaySS(const ConfigPageServices& services) : DisplayConfigDialog(Template, kShape, services) {}
};

class configDisplaySibb : public DisplayConfigDialog {
public:
    static const Shape kShape;
    static const platform::ui::DialogTemplate Template;
    explicit configDisplaySibb(const ConfigPageServices& services) : DisplayConfigDialog(Template, kShape, services) {}
};

class configDisplayRulm : public DisplayConfigDialog {
public:
    static const Shape kShape;
    static const platform::ui::DialogTemplate Template;
    explicit configDisplayRulm(const ConfigPageServices& services) : DisplayConfigDialog(Template, kShape, services) {}
};

class configDisplayLSS : public DisplayConfigDialog {
public:
    static const Shape kShape;
    static const platform::ui::DialogTemplate Template;
    explicit configDisplayLSS(const ConfigPageServices& services) : DisplayConfigDialog(Template, kShape, services) {}
};

class configDisplayGeo : public DisplayConfigDialog {
public:
    static const Shape kShape;
    static const platform::ui::DialogTemplate Template;
    explicit configDisplayGeo(const ConfigPageServices& services) : DisplayConfigDialog(Template, kShape, services) {}
};

class configDisplayDYLD : public DisplayConfigDialog {
public:
    static const Shape kShape;
    static const platform::ui::DialogTemplate Template;
    explicit configDisplayDYLD(const ConfigPageServices& services) : DisplayConfigDialog(Template, kShape, services) {}
};

class configDisplayIMP : public DisplayConfigDialog {
public:
    static const Shape kShape;
    static const platform::ui::DialogTemplate Template;
    explicit configDisplayIMP(const ConfigPageServices& services) : DisplayConfigDialog(Template, kShape, services) {}
};

class configDisplaySB : public DisplayConfigDialog {
public:
    static const Shape kShape;
    static const platform::ui::DialogTemplate Template;
    explicit configDisplaySB(const ConfigPageServices& services) : DisplayConfigDialog(Template, kShape, services) {}
};

}  // namespace nerivade
