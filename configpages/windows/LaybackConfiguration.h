#pragma once
// The layback configuration: where the cable out and the towfish depth come
// from, the manual values, the towpoint offsets, and how the navigation merge
// works out the layback (manual, hypotenuse, catenary, or as recorded).
// Choosing a cable counter also sets the line format its input parses.

#include <array>
#include <string>

#include "configpages/windows/configNav.h"

namespace nerivade {

class LaybackConfiguration : public NavigationDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit LaybackConfiguration(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void FillLists();

    // The explanation of a calculation method.
    static const char* Explanation(std::int32_t laybackSource);

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    // The values shown, compared by the refresh.
    struct Shown {
        std::int32_t depthSource = 0, cableSource = 0, laybackSource = 0;
        float depth = 0, catenary = 0, layback = 0, cable = 0, aft = 0, starboard = 0, height = 0;
        bool operator==(const Shown&) const = default;
    };
    Shown Live() const;
    void ApplyEnabledStates();
    void OnCableSource();
    void OnSource(int id, std::int32_t GeneralSettings::*field);
    void OnManual(int id, float GeneralSettings::*field, int direction, bool typed);
    void OnCatenary(int direction, bool typed);
    void OnTowpoint(int id, int offset, float limit, int direction, bool typed);

    Shown shown_;
    bool listsFilled_ = false;
    // Edit texts by control id.
    std::array<std::string, 7> m_text;
    std::string m_explanation;
};

}  // namespace nerivade
