/*
 * Loads the sonar settings into the controller, passes edits to it and writes its live values back
 * on save. The configuration type decides how many subsystems there are and overrides some loaded
 * fields before the records reach the controller. Saving does nothing until a load has finished.
 */
#include "vantu/SonarIF.h"

#include "core/SettingsSection.h"
#include "core/acquisition/NetworkLinks.h"
#include "core/acquisition/OverallConfig.h"

#include <algorithm>
#include <cstdio>

namespace vantu {

using namespace nerivade;

SonarIF::SonarIF(NetworkLinks& links, const OverallConfig* config)
    : config_(config ? config : &OverallConfig::Instance()), controller_(std::make_unique<SonarController>(links))
{
}

SonarIF::~SonarIF() = default;

SonarIF& SonarIF::Instance()
{
    static SonarIF sonar(NetworkLinks::Instance());
    return sonar;
}

void SonarIF::Start()
{
    if (flags_ & Started)
        return;
    flags_ |= Started;
    if (!(flags_ & Loaded))
        LoadSettings();
}

void SonarIF::SetNumSonars(int n)
{
    // A stored count of 9 becomes 4 here, so both the atomic copy and the controller get a count
    // within the array.
    numSonars_ = std::clamp(n, 0, SonarController::MaxSubsystems);
    controller_->SetNumSonars(numSonars_.load());
}

void SonarIF::LoadSettings()
{
    LoadSettings(config_->ConfigurationType.load());
}

void SonarIF::LoadSettings(int t)
{
    configurationType_ = t;
    controller_->SetConfigurationType(t);
    SonarStorageSettings storage;
    storage.Load();
    controller_->SetStorageSettings(storage);
    SonarSerialSettings serial;
    serial.Load();
    controller_->SetSerialSettings(serial);
    // Only types outside 1 … 5 read the stored count, with 3 when there is none.
    if (t == 1) {
        SetNumSonars(3);
    } else if (t >= 2 && t <= 5) {
        SetNumSonars(1);
    } else {
        SettingsSection s;
        SettingsOpenSection(s, "Sonar");
        SetNumSonars(SettingsReadInt(s, "NumSonars", 3));
    }
    // All four records are loaded whatever the count, so raising the count later finds them
    // filled.
    for (int n = 0; n < SonarController::MaxSubsystems; ++n) {
        SubsystemSettings settings;
        settings.Load(n);
        // These overrides follow Load so that they win over the stored values. Type 1, for
        // example, numbers entries 0, 1 and 2 as 0, 20 and 21, while entry 3 keeps its stored
        // number.
        if (t == 5)
            settings.DataType = 1;
        if (t == 2) {
            settings.InputChannels = 4;
            settings.Transducers = 2;
        }
        if (n == 0 && (t == 2 || t == 3))
            settings.SubSystem = 20;
        else if (n == 0 && (t == 1 || t == 4 || t == 5))
            settings.SubSystem = 0;
        else if (n == 1 && t == 1)
            settings.SubSystem = 20;
        else if (n == 2 && t == 1)
            settings.SubSystem = 21;
        QcSettings qc;
        qc.Load(n);
        controller_->SetSettings(settings, n);
        controller_->SetQcSettings(qc, n);
        loaded_[static_cast<std::size_t>(n)] = 2;
    }
    flags_ |= Loaded;
}

void SonarIF::SetSettings(const SubsystemSettings& settings, int n)
{
    // The listener runs before the new record is stored, so it still finds the old SonarOn in the
    // controller.
    if (sonarOnListener_ && settings.SonarOn != controller_->GetSettings(n).SonarOn)
        sonarOnListener_();
    controller_->SetSettings(settings, n);
}

void SonarIF::SaveSettings()
{
    // Before a load the controller does not hold the stored values, and saving would overwrite
    // them.
    if (!(flags_ & Loaded))
        return;
    controller_->GetStorageSettings().Save();
    controller_->GetSerialSettings().Save();
    SettingsSection s;
    SettingsOpenSection(s, "Sonar");
    SettingsWriteInt(s, "NumSonars", numSonars_.load());
    for (int n = 0; n < SonarController::MaxSubsystems; ++n) {
        if (!loaded_[static_cast<std::size_t>(n)])
            continue;
        controller_->GetSettings(n).Save(n);
        controller_->GetQcSettings(n).Save(n);
    }
}

void SonarIF::GetQcSettings(QcSettings& settings, int n) const
{
    QcSettings stored = controller_->GetQcSettings(n);
    // Equal versions leave the caller's record untouched.
    if (stored.version != settings.version)
        settings = stored;
}

std::string SonarIF::FormatRateText(int n) const
{
    char text[100];
    // A reported rate of 12500 prints as 12.500000.
    std::snprintf(text, sizeof text, "Ping Rate %f, ADC Rate %f", controller_->GetReportedPingRate(n) / 1000.0,
                  controller_->GetReportedAdcRate(n) / 1000.0);
    return text;
}

void SonarIF::Update() { controller_->Update(); }

std::optional<int> SonarChannelBase(int subsystem)
{
    SonarIF& sonar = SonarIF::Instance();
    // The search covers all four entries, even those beyond the sonar count.
    for (int i = 0; i < 4; ++i) {
        const SubsystemSettings s = sonar.GetSettings(i);
        if (s.SubSystem == subsystem)
            return s.SubsystemChannelOffset;
    }
    return std::nullopt;
}

} // namespace vantu
