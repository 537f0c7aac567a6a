#pragma once
// A sonar settings facade on a test profile with a recording command link, a
// storage settings store, a diagnostic link and a test clock, given to the
// panels as their services; panels opened as modeless windows.

#include <memory>
#include <optional>
#include <string>

#include "controlpages/ControlPanelServices.h"
#include "core/tests/SonarTestSupport.h"
#include "platform/clock/Clock.h"
#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/DialogDriver.h"
#include "recording/DiagInterfaceLink.h"
#include "recording/StorageSettingsStore.h"

namespace nerivade::test {

struct PanelRig {
    // testClock: time moves only when the test moves it (not for tests
    // with real sockets, whose links wait on real time).
    explicit PanelRig(int type, bool testClock = true) : sonar(type)
    {
        if (testClock)
            clock.emplace();
        sonar.LoadAndConnect();
        storage.SetSystemType(type);
        services.sonar = &sonar.sonar;
        services.storage = &storage;
        services.diagnostics = &diagnostics;
        services.commands = &sonar.link;
        services.systemType = [type] { return type; };
    }
    // Fields of the live record of a subsystem, sent as the pages send.
    template <class Edit>
    void Change(int slot, Edit edit)
    {
        sonar.Change(slot, edit);
        sonar.link.Take();
    }
    SubsystemSettings Live(int slot) const { return sonar.sonar.GetSettings(slot); }

    std::optional<platform::clock::ScopedTestClock> clock;
    platform::process::MessageBoxRecorder boxes;
    SonarRig sonar;
    StorageSettingsStore storage;
    DiagInterfaceLink diagnostics;
    ControlPanelServices services;
};

template <class T>
std::unique_ptr<T> OpenPanel(const ControlPanelServices& services)
{
    auto panel = std::make_unique<T>(services);
    panel->Create(nullptr);
    panel->ShowWindow(platform::ui::SW_SHOW);
    return panel;
}

// Types a value and ends the entry with Enter.
inline void Enter(platform::ui::Window& w, int id, const std::string& text)
{
    platform::ui::DialogDriver d(w);
    d.Retype(id, text);
    d.PressKey(id, platform::ui::VK_RETURN);
}

}  // namespace nerivade::test
