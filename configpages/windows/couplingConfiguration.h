#pragma once
// The trigger configuration dialogs: what starts each ping of a sonar
// subsystem (its own trigger, an external one, or another subsystem's ping),
// with a delay and a divisor; on the side-scan pairs with one trigger master,
// the master and its divisors and external delay. Every entry is stored in
// the subsystem's live settings and sent to the sonar.

#include <array>
#include <string>

#include "configpages/windows/ConfigDialog.h"
#include "core/SubsystemSettings.h"

namespace nerivade {

// What the three dialogs share: the typed and stepped fields of a subsystem.
class TriggerDialog : public ConfigDialog {
protected:
    using ConfigDialog::ConfigDialog;

    struct Field {
        int slot;
        std::int32_t SubsystemSettings::*value;
        std::int32_t low, high;
    };
    // A typed value: stored and sent when it differs from the live one.
    void OnTyped(const Field& f, std::string& text);
    void OnStep(const Field& f, std::string& text, int direction);
    // Binds the field's edit and spin.
    void BindField(int editId, int spinId, const Field& f, std::string& text);
    std::int32_t Live(const Field& f);
    // Stores the copy and sends it.
    void Store(int slot, const std::function<void(SubsystemSettings&)>& change);
    // Set on the trigger-master dialog: every store leaves the override at 0.
    bool clearOverride_ = false;
    bool listsFilled_ = false;
};

class couplingConfiguration : public TriggerDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit couplingConfiguration(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void FillTriggerLists();

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    struct Shadow {
        std::int32_t delay = 0, divisor = 0, system = 0, trigger = -1;
    };
    void OnList(int row);
    std::array<std::string, 2> m_delay, m_divisor;
    std::array<Shadow, 2> shadow_;
};

class loneCouplingConfiguration : public TriggerDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit loneCouplingConfiguration(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void FillTriggerList();

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    int Slot() const { return LoneSubsystemIndex(SystemType()); }
    void OnList();
    std::string m_delay, m_divisor;
    std::int32_t shadowDelay_ = 0, shadowDivisor_ = 0, shadowSystem_ = 0, shadowTrigger_ = -1;
    std::int32_t appliedTrigger_ = -1;
};

class couplingConfigurationJorv : public TriggerDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit couplingConfigurationJorv(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;
    void FillTriggerMasterList();

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void EnableExternal(bool enable);
    void OnList();
    std::string m_externalDelay, m_externalDivisor, m_internalDivisor;
    bool externalOffered_ = true;
    std::int32_t shadowMode_ = 0, shadowInternal_ = -1, shadowExternal_ = -1, shadowDelay_ = -1;
    std::int32_t appliedPulseWord_ = -1;
};

}  // namespace nerivade
