/*
 * Runs two dialogs that change shared settings as soon as a control is used, with no separate
 * apply step. Each handler pulls the controls into the members with UpdateData(true), changes the
 * settings object and pushes the members back with UpdateData(false). The network dialog reads the
 * link table afresh for each edit; the time dialog keeps a copy of the permission to notice
 * changes made elsewhere. Both work on the object given by the services, or on the global instance
 * when none is given.
 */
#include "configpages/windows/configNetwork.h"

#include "core/NetworkLinks.h"
#include "core/TimeSyncStatistics.h"

namespace nerivade {

using namespace platform::ui;
using namespace platform::ui::tmpl;

const DialogTemplate configNetwork::Template{178, "Network Configuration", 680, 41, kPopupCentred, {
    Label("Sonar IP Address:", 7, 15, 62, 8),
    Edit(1137, 72, 13, 110, 12, Style::Centre),
    Label("Sonar Port Number:", 200, 15, 68, 8),
    Edit(1135, 270, 13, 40, 12, Style::Centre),
    DefPushButton(IDOK, "Done", 620, 13, 50, 14),
}};

configNetwork::configNetwork(const ConfigPageServices& services) : ConfigDialog(Template, services)
{
    BindEdit(1137, [this] { OnAddress(); });
    BindEdit(1135, [this] { OnPort(); });
    LoadFromSettings();
}

NetworkLinks& configNetwork::Links() const { return Config().links ? *Config().links : NetworkLinks::Instance(); }

void configNetwork::DoDataExchange(DataExchange& dx)
{
    dx.Text(1137, m_address);
    dx.Text(1135, m_port);
}

void configNetwork::LoadFromSettings()
{
    const NetworkSettings s = Links().GetSettings();
    m_address = s[NetworkSettings::SonarCommand].hostName;
    m_port = FormatInt("%4i", s[NetworkSettings::SonarCommand].port);
    MarkShowAgain();
}

void configNetwork::OnAddress()
{
    UpdateData(true);
    NetworkSettings s = Links().GetSettings();
    // Restarting the links drops the sonar's data: only a new, usable host
    // is stored. The entry shows the command link's value, so that is the
    // one compared.
    if (SonarHostAcceptable(m_address) && m_address != s[NetworkSettings::SonarCommand].hostName) {
        s[NetworkSettings::SonarCommand].hostName = m_address;
        // Both links change in one SetSettings call, so this dialog never stores a table where
        // only one of them has the new host.
        s[NetworkSettings::SonarData].hostName = m_address;
        Links().SetSettings(s);
    }
    // Read back from the table, so a refused host is replaced in the entry by the one still
    // stored.
    m_address = Links().GetSettings()[NetworkSettings::SonarCommand].hostName;
    UpdateData(false);
}

void configNetwork::OnPort()
{
    UpdateData(true);
    NetworkSettings s = Links().GetSettings();
    if (const std::optional<std::int32_t> typed = ReadTypedInt(m_port)) {
        // The result of the rule is compared, not the typed number, so an entry that maps to the
        // current port stores nothing. Text that gives no number skips the block, and the stored
        // port is shown again.
        const std::int32_t port = SonarPortRule(*typed);
        if (port != s[NetworkSettings::SonarCommand].port) {
            s[NetworkSettings::SonarCommand].port = port;
            s[NetworkSettings::SonarData].port = port + 1;
            Links().SetSettings(s);
        }
    }
    m_port = FormatInt("%4i", Links().GetSettings()[NetworkSettings::SonarCommand].port);
    UpdateData(false);
}

const DialogTemplate configTimeSet::Template{414, "System Time Set Configuration", 680, 41, kPopupCentred, {
    AutoCheckBox(1219, "Allow Nerivade to Set Computer Time", 7, 7, 160, 10),
    Label(1607, "", 7, 22, 457, 8),
    DefPushButton(IDOK, "Done", 620, 13, 50, 14),
}};

configTimeSet::configTimeSet(const ConfigPageServices& services) : ConfigDialog(Template, services)
{
    BindClick(1219, [this] { OnAllowed(); });
    Load();
}

TimeSyncStatistics& configTimeSet::Time() const
{
    return Config().time ? *Config().time : TimeSyncStatistics::Instance();
}

void configTimeSet::DoDataExchange(DataExchange& dx)
{
    dx.Check(1219, m_allowed);
    dx.Text(1607, m_message);
}

void configTimeSet::Load()
{
    // Fills the members only; LoadFromSettings adds the transfer to the controls once a window
    // exists.
    shadow_ = Time().IsTimeSetAllowed();
    m_allowed = shadow_ ? 1 : 0;
}

void configTimeSet::LoadFromSettings()
{
    Load();
    if (HasWindow())
        UpdateData(false);
}

void configTimeSet::RefreshIfChanged()
{
    if (Time().IsTimeSetAllowed() != shadow_)
        LoadFromSettings();
}

void configTimeSet::OnAllowed()
{
    UpdateData(true);
    if (m_allowed) {
        Time().SetTimeSetAllowed(true);
        // Kept in step with the setting, or the next RefreshIfChanged would take this change for
        // one made elsewhere and reload.
        shadow_ = true;
        // The permission is stored first and stays on when CanSetClock returns false; the message
        // then tells the user.
        m_message = Time().CanSetClock() ? "" : kRefused;
    } else {
        Time().SetTimeSetAllowed(false);
        shadow_ = false;
    }
    UpdateData(false);
}

}  // namespace nerivade
