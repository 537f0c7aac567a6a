#pragma once
// The navigation configuration dialogs: the primary navigation input's line
// speed with the latest sentences it received (configNav), the fixed offsets
// the navigation merge applies (CNavOffsetsConfig), the sensor placement of
// the ice-profiling type (ASLSensorOffsets) and the NMEA output switches
// (configNavOut). The navigation settings block is read and changed under
// the navigation lock.

#include <array>
#include <cstdint>
#include <string>

#include "configpages/windows/ConfigDialog.h"

namespace nerivade {

struct NavigationInputSettings;

// The navigation block of the services, taken and released around a read or
// a change.
class NavigationDialog : public ConfigDialog {
protected:
    using ConfigDialog::ConfigDialog;
    NavigationInput& Navigation() const { return *Config().navigation; }
    // A copy of the block, read under the navigation lock.
    NavigationInputSettings ReadBlock() const;
    // Copy, change and store under the lock; `change` returns false to store nothing.
    void ChangeBlock(const std::function<bool(NavigationInputSettings&)>& change);
};

class configNav : public NavigationDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit configNav(const ConfigPageServices& services);

    void RefreshIfChanged() override;
    void MarkForUpdate() override { MarkShowAgain(); }

private:
    void FillBaudList(std::int32_t baud);
    void OnBaudChanged();

    std::int32_t shownBaud_ = 0;
    bool loaded_ = false;
    bool sentencesFilled_ = false;
    std::uint32_t sentencesTick_ = 0;
};

class CNavOffsetsConfig : public NavigationDialog {
public:
    static const platform::ui::DialogTemplate Template;
    struct Field {
        int id;
        int offset;    // index in the offset sets
        double limit;  // magnitude limit, exclusive
        const char* format;
    };
    static const std::array<Field, 10> kFields;
    explicit CNavOffsetsConfig(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnOffset(std::size_t i);
    std::array<std::string, 10> m_text;
    std::array<float, 10> shadow_{};
};

class ASLSensorOffsets : public ConfigDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit ASLSensorOffsets(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void OnOffset(bool pressureSensor);
    std::string m_array, m_pressure;
    float shadowArray_ = 0, shadowPressure_ = 0;
};

class configNavOut : public ConfigDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit configNavOut(const ConfigPageServices& services);

    void RefreshIfChanged() override;
    void MarkForUpdate() override { MarkShowAgain(); }

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    std::array<int, 4> m_checks{};
};

}  // namespace nerivade
