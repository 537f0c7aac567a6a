#pragma once
// The network configuration: the sonar's host and command port in the link
// table; the data link follows (same host, the port after the command port).
// A changed value is stored and restarts both sonar links; an unchanged one
// leaves the links alone.

#include <string>

#include "configpages/windows/ConfigDialog.h"

namespace nerivade {

class configNetwork : public ConfigDialog {
public:
    static const platform::ui::DialogTemplate Template;
    explicit configNetwork(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override { ShowAgain(); }

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    NetworkLinks& Links() const;
    void OnAddress();
    void OnPort();

    std::string m_address, m_port;
};

// The permission to set the computer's clock from the synchronised time.
class configTimeSet : public ConfigDialog {
public:
    static const platform::ui::DialogTemplate Template;
    static constexpr const char* kRefused = "Cannot set computer time. Check system configuration.";
    explicit configTimeSet(const ConfigPageServices& services);

    void LoadFromSettings() override;
    void RefreshIfChanged() override;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    TimeSyncStatistics& Time() const;
    void Load();
    void OnAllowed();

    int m_allowed = 0;
    bool shadow_ = false;
    std::string m_message;
};

}  // namespace nerivade
