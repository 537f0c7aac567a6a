#pragma once
// The "Bottom Track" pages ("Ice Track" on the ice profiler): whether the
// bottom tracker runs on a display channel, its detection threshold, search
// range and minimum altitude, the indicator line of the tracked bottom, and
// the source of the track. Every change of a tracker field asks the display
// processing to restart the tracker (TrackReset).
//
//   auto* page = new BottomTrackPage(BottomTrackKind::MP, &data);
//
// MP: channel 2 (3 on the types whose tracked side-scan is the high one);
//     on the bathymetric types greyed while the bathymetric processing runs.
// SS: the channel of the chosen frequency ("High" 3, "Low" 2); "TrackBottom"
//     switches both.
// SBPP: the channel of the chosen sub-bottom source; switching the source
//     carries the tracker over to it.
// IMP: channel 2, in yards. Zov: channel 0, no source choice.

#include <cstdint>
#include <string>

#include "controlpages/windows/DisplaySetupPage.h"

namespace nerivade {

class GeneralSettings;

enum class BottomTrackKind { MP, SS, SBPP, IMP, Zov };

class BottomTrackPage final : public DisplaySetupPage {
public:
    static const platform::ui::DialogTemplate& TemplateOf(BottomTrackKind kind);
    static int SlotOf(BottomTrackKind kind);

    static constexpr const char* kSidescanOnly = "Sidescan only bottom track available";
    static constexpr const char* kBathymetric = "Bathymetric Processing used for altitude determination";

    // sonar: where the bathymetric check reads Sonar On (null: SonarIF::Instance()).
    BottomTrackPage(BottomTrackKind kind, CSubBottomData* data, SonarIF* sonar = nullptr);
    ~BottomTrackPage() override;

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    // The display channel the tracker fields edit now.
    int Channel();

private:
    enum Field { Threshold, Range, Holdoff };
    GeneralSettings* General() const;
    void OnTyped(Field field);
    void OnSpin(Field field, int direction);
    void OnOffsetTyped();
    void OnOffsetSpin(int direction);
    void OnTrackBottom();
    void OnIndicator();
    void OnSource();
    void OnFrequency();
    void BathymetricCheck();
    std::string& TextOf(Field field);
    void Restart(DisplayProcessingParameters& record);

    BottomTrackKind kind_;
    int fixedChannel_ = 2;
    bool bathymetricKind_ = false;
    bool bathymetricShown_ = false;

    int m_track = 0, m_indicator = 0, m_source = 0, m_frequency = 0;
    std::string m_threshold, m_offset, m_range, m_holdoff, m_status;

    std::int32_t indicatorShadow_ = 0, offsetShadow_ = 0, enableShadow_ = 0, holdoffShadow_ = 0;
    float rangeShadow_ = 0, thresholdShadow_ = 0;
    std::int32_t sourceShadow_ = 0, frequencyShadow_ = 0;
};

}  // namespace nerivade
