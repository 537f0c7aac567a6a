/*
 * Moves the navigation settings between memory and the settings store, with one section for each
 * port and one for the values they share. Load and Save must use the same section and key names.
 * The change count is not stored and Load leaves it as it was, so announcing new values is up to
 * the caller.
 */
#include "vantu/NavigationSettings.h"

#include "core/SettingsSection.h"

#include <cstdio>

namespace vantu {

using namespace nerivade;

namespace {

void OpenPort(SettingsSection& s, int i)
{
    char name[16];
    // Sixteen bytes hold any int: three letters, at most eleven characters of number and the
    // closing zero.
    std::snprintf(name, sizeof name, "Nav%d", i);
    SettingsOpenSection(s, name);
}

} // namespace

void NavigationSettings::Load()
{
    for (int i = 0; i < PortCount; ++i) {
        SettingsSection s;
        OpenPort(s, i);
        // These defaults repeat the initialisers of PortEntry, so the two belong together when one
        // changes.
        Ports[i].Baud = SettingsReadInt(s, "Baud", 4800);
        Ports[i].Port = SettingsReadInt(s, "Port", 2);
        Ports[i].Enable = SettingsReadInt(s, "Enable", 0);
    }
    SettingsSection s;
    SettingsOpenSection(s, "Nav");
    TSEnable = SettingsReadInt(s, "TSEnable", 0);
    TSBias = SettingsReadInt(s, "TSBias", 0);
    TSScopeOutEnable = SettingsReadInt(s, "TSScopeOutEnable", 0);
    TSScopeOutPort = SettingsReadInt(s, "TSScopeOutPort", 0);
    LatLonSource = SettingsReadInt(s, "LatLonSource", PositionGLL);
    TimeSource = SettingsReadInt(s, "TimeSource", TimeZDA);
}

void NavigationSettings::Save() const
{
    for (int i = 0; i < PortCount; ++i) {
        SettingsSection s;
        OpenPort(s, i);
        SettingsWriteInt(s, "Baud", Ports[i].Baud);
        SettingsWriteInt(s, "Port", Ports[i].Port);
        SettingsWriteInt(s, "Enable", Ports[i].Enable);
    }
    SettingsSection s;
    SettingsOpenSection(s, "Nav");
    SettingsWriteInt(s, "TSEnable", TSEnable);
    SettingsWriteInt(s, "TSBias", TSBias);
    SettingsWriteInt(s, "TSScopeOutEnable", TSScopeOutEnable);
    SettingsWriteInt(s, "TSScopeOutPort", TSScopeOutPort);
    SettingsWriteInt(s, "LatLonSource", LatLonSource);
    SettingsWriteInt(s, "TimeSource", TimeSource);
}

} // namespace vantu
