// The gallery of the capture, printer, alerts, status bar, network and
// navigation tabs and the special field editor, each with a few values in
// it, saved as pictures for a person to look at.

#include "platform/ui/DialogDriver.h"
#include "core/acquisition/MessageProcessor.h"
#include "vantu/windows/CfgCapture.h"
#include "vantu/windows/CfgPrinter.h"
#include "vantu/windows/SetupAlert.h"
#include "vantu/windows/SetupNav.h"
#include "vantu/windows/SetupStatus.h"
#include "vantu/windows/SetupTelemetry.h"
#include "vantu/windows/tests/PageStandSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vantu::test {
namespace {

namespace fs = std::filesystem;
using namespace platform::ui;

// Shows the page on a sheet, runs the preparation and saves a picture of the whole sheet under the
// given name. The preparation runs after the page is shown, because it ticks, refreshes or clicks
// live controls. A failed save is reported without ending the test, so the callers' cleanup still
// runs.
void Shoot(PropertyPage& page, const std::string& name, const std::function<void()>& prepare = {})
{
    const fs::path folder(VANTU_SCREENSHOT_DIR);
    fs::create_directories(folder);
    ShownAlone shown(page);
    if (prepare)
        prepare();
    // Handles the messages left by the preparation, so that its changes are drawn before the
    // picture is taken.
    Application::PumpMessages();
    EXPECT_TRUE(DialogDriver(shown.sheet).SaveScreenshot((folder / (name + ".png")).string())) << name;
}

TEST(VantuPagesGallery, CaptureAndPrinter)
{
    JpegCapture capture;
    JpegCaptureSettings s = capture.GetSettings();
    s.GridWidthTracesMaxUnits = 2;
    s.UnitsPerNewFile = 500;
    s.Flags = JpegCaptureSettings::EventMarks | JpegCaptureSettings::PositionText;
    capture.SetSettings(s);
    CfgCapture capturePage(capture, [] { return 3; });
    Shoot(capturePage, "CfgCapture", [&] { capturePage.SheetTick(); });

    // The process number in the name keeps test programs running at the same time from sharing the
    // file.
    const fs::path caps = fs::temp_directory_path() / ("vantu-gallery-cap-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(caps) << "[Raytheon850]\n[ThermalX]\n";
    PrintSources sources;
    sources.CapabilityFile = caps.string();
    PrintManager manager(sources);
    manager.LoadSettings();
    PrintSettings p;
    // Takes the loaded settings first, so the fields not set below keep their loaded values in the
    // picture.
    manager.CopySettingsIfChanged(0, p);
    p.Printer = "Raytheon850";
    p.Port = 0x378;
    // 60 and 40 together fill the line exactly, so neither strip is cut.
    p.Strip[0].Percent = 60;
    p.Strip[1].Percent = 40;
    manager.SetSettings(0, p);
    CfgPrinter printer(manager);
    Shoot(printer, "CfgPrinter", [&] { printer.SheetTick(); });
    fs::remove(caps);
}

TEST(VantuPagesGallery, AlertsStatusBarAndTheFieldEditor)
{
    StatusSettingsStore store;
    StatusAlertBlock a = store.GetAlertSettings();
    // Sets bits 0 to 2 and bit 8, so the picture shows switches both on and off.
    a.AlertFlags = 0x7 | (1 << 8);
    a.RollMin = -15;
    a.RollMax = 15;
    store.SetAlertSettings(a);
    SetupAlert alerts(store);
    Shoot(alerts, "SetupAlert", [&] { alerts.Refresh(); });

    StatusCustomBlock c = store.GetCustomFields();
    c.Custom[0].Desc = "Depth";
    c.Custom[0].Enable = 1;
    c.Custom[1].Desc = "Kp";
    // The page hides the box of a field without a description, so just the two fields named above
    // appear in the picture.
    for (std::size_t i = 2; i < c.Custom.size(); ++i)
        c.Custom[i].Desc.clear();
    store.SetCustomFields(c);
    const fs::path presets = fs::temp_directory_path() / ("vantu-gallery-sc-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(presets) << "[Depth metres]\nField=136\nFormat=0.001,0,6,2|Depth % m\n[Sound Speed]\nField=148\n";
    SetupStatus status(store, presets.string());
    Shoot(status, "SetupStatus", [&] {
        // The hook has to be set before the click: the editor is modal, and the click returns only
        // after it has closed. The hook photographs the editor from inside.
        Dialog::SetModalHook([](Dialog& d) {
            const fs::path folder(VANTU_SCREENSHOT_DIR);
            EXPECT_TRUE(DialogDriver(d).SaveScreenshot((folder / "SetupStatusEditSpecialDlg.png").string()));
            // Ends the modal editor; without this the click would not return and the page's own
            // picture would not be taken.
            d.EndDialog(IDOK);
        });
        DialogDriver(status).Click(SetupStatus::IdEditFields);
        // The hook is global to Dialog, so it is removed before another dialog opens.
        Dialog::SetModalHook(nullptr);
    });
    fs::remove(presets);
}

TEST(VantuPagesGallery, NetworkAndNav)
{
    NetworkLinks links;
    NetworkSettings n = links.GetSettings();
    // Network traffic is switched off before the page is built; the host and port are there just
    // to fill the fields.
    n.EnableNetworkIO = 0;
    n.SonarCommand.HostName = "127.0.0.1";
    n.SonarCommand.Port = 1700;
    links.SetSettings(n);
    SetupTelemetry::Services services;
    services.links = &links;
    // Stands in for the real sender: it discards the message and reports 0.
    services.send = [](int, int, const std::vector<std::uint8_t>&) { return 0; };
    SetupTelemetry network(services);
    Shoot(network, "SetupTelemetry", [&] { network.Refresh(); });

    MessageProcessor hub;
    hub.Start(50);
    NavigationInput::Services ns;
    ns.hub = &hub;
    ns.merge.general = [] { return GeneralSettingsFields{}; };
    {
        // The inner scope destroys the page and the navigation input before the hub they were
        // given is stopped.
        NavigationInput input(ns);
        GeneralSettings general;
        SetupNav nav(input, general);
        Shoot(nav, "SetupNav", [&] {
            nav.Poll();
            DialogDriver(nav).Click(SetupNav::IdShowNav);
        });
    }
    hub.Stop();
}

} // namespace
} // namespace vantu::test
