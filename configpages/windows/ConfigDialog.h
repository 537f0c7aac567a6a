#pragma once
// What every configuration dialog shares: the services, the handler binding
// of the control panels, the needs-update flag (MarkShowAgain / ShowAgain),
// and the commit of a typed or stepped number: read the text, bring the
// number into range (or refuse it), store it when there is one, and write
// the value in force back into the text.
//
//   BindEdit(1098, [this] { CommitFloat(m_level, "%6.1f", 0, 2000,
//       [&] { return Alerts().AltitudeWarningLevel; },
//       [&](double v) { auto a = Alerts(); a.AltitudeWarningLevel = v; StoreAlerts(a); }); });

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "configpages/ConfigRules.h"
#include "configpages/windows/ConfigPageServices.h"
#include "controlpages/PanelNumbers.h"
#include "controlpages/windows/ControlPanel.h"
#include "core/AlertSettings.h"

namespace nerivade {

class ConfigDialog : public ControlPanel {
public:
    ConfigDialog(const platform::ui::DialogTemplate& dialogTemplate, const ConfigPageServices& services);

protected:
    const ConfigPageServices& Config() const { return config_; }
    int SystemType() const { return config_.SystemType(); }

    // The alert settings of the status store.
    AlertSettings Alerts() const;
    void StoreAlerts(const AlertSettings& a) const;

    // A typed number: read with "%f" (floats) or "%i"/"%d" (integers) from
    // the text member; when there is one, `store` gets it in range. The text
    // then shows `live()` with `format`. Nothing is stored for text without a
    // number, "nan" or "inf".
    void CommitFloat(std::string& text, const char* format, double low, double high,
                     const std::function<double()>& live, const std::function<void(double)>& store);
    enum class IntRead { I, D };
    void CommitInt(std::string& text, const char* format, std::int32_t low, std::int32_t high,
                   const std::function<std::int32_t()>& live, const std::function<void(std::int32_t)>& store,
                   IntRead read = IntRead::I);
    // A spin step of an integer field: stored when the direction is not 0.
    void StepIntField(std::string& text, const char* format, int direction, std::int32_t low, std::int32_t high,
                      const std::function<std::int32_t()>& live, const std::function<void(std::int32_t)>& store);

    // Fills a drop-down list, each entry with its value as item data, and
    // selects the entry of the value (none when absent).
    void FillList(int id, const std::vector<ListEntry>& entries, std::optional<std::int32_t> select);
    // The list's selected item data; nothing without a selection.
    std::optional<std::int32_t> ListChoice(int id);
    // Enables or shows a group of controls.
    void EnableControls(std::initializer_list<int> ids, bool enable);
    void ShowControls(std::initializer_list<int> ids, bool show);

private:
    const ConfigPageServices& config_;
};

}  // namespace nerivade
