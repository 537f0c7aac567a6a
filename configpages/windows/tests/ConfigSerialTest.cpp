// The serial port dialog on ports mapped to pseudo-terminals: the lists it
// offers, the records its choices change and the reopen requests they make,
// the sonar's logical ports from its system configuration (a short or
// malformed one included), and a KP input that reopens on the chosen port.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "configpages/windows/ConfigSerial.h"
#include "configpages/windows/tests/ConfigTestSupport.h"
#include "core/LittleEndian.h"
#include "core/tests/FixtureSonar.h"
#include "navigation/NavigationHost.h"
#include "navigation/NavigationInput.h"
#include "navigation/RemoteSerialRelay.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/tests/PtyPair.h"
#include "recording/KPInput.h"
#include "recording/TopsideHost.h"
#include "platform/testing/Wait.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

// COM 3 and COM 7 are pseudo-terminals; every other number names no device.
struct MappedPorts {
    serialtest::PtyPair three, seven;
    MappedPorts()
    {
        // Any number without a device of its own gets a path that does not exist, so the port
        // lists hold COM3 and COM7 whatever the machine has.
        platform::serial::SetComPortLookup([](int n) { return "/nonexistent/com" + std::to_string(n); });
        platform::serial::SetComPortDevice(3, three.SlavePath());
        platform::serial::SetComPortDevice(7, seven.SlavePath());
    }
    // The mapping is set through free functions and would outlast this object, so it is taken back
    // here. The body runs before the two terminals are destroyed, so no number is left pointing at
    // a closed one.
    ~MappedPorts()
    {
        platform::serial::SetComPortDevice(3, "");
        platform::serial::SetComPortDevice(7, "");
        platform::serial::SetComPortLookup(nullptr);
    }
};

// A rig for the serial dialogs whose reopen requests are only counted, so a test can tell how
// often a choice asked for one. The callbacks capture this object, so it must stay where it was
// built.
struct SerialRig {
    explicit SerialRig(int type, bool testClock = true) : rig(type, testClock)
    {
        rig.services.relay = &relay;
        rig.services.reopenCableCounter = [this] { ++cableReopens; };
        rig.services.reopenKp = [this] { ++kpReopens; };
        rig.services.reopenMuxMonitor = [this] { ++muxReopens; };
        rig.services.reopenRelay = [this](int i) { relayReopens.push_back(i); };
        // The payload is looked up when the dialog asks, so a test can set it after building the
        // rig but must do so before opening the dialog. Without one the answer is false and the
        // output is left untouched.
        rig.services.systemConfiguration = [this](std::vector<std::uint8_t>& out) {
            if (!payload)
                return false;
            out = *payload;
            return true;
        };
    }
    // Declared first, so the ports are mapped before the rig is built and unmapped after it is
    // gone.
    MappedPorts ports;
    ConfigRig rig;
    // Refers into the rig and so has to be declared after it.
    NavigationInput& navigation = rig.navigation;
    RemoteSerialRelay relay;
    std::optional<std::vector<std::uint8_t>> payload;
    int cableReopens = 0, kpReopens = 0, muxReopens = 0;
    // The relay entries asked to reopen, in the order of the requests, repeats included.
    std::vector<int> relayReopens;
};

std::vector<std::string> Items(platform::ui::Dialog& d, int id)
{
    std::vector<std::string> items;
    auto list = d.GetComboBox(id);
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetLBText(i));
    return items;
}

std::string Selected(platform::ui::Dialog& d, int id)
{
    auto list = d.GetComboBox(id);
    const int sel = list.GetCurSel();
    return sel < 0 ? "" : list.GetLBText(sel);
}

// Finds an entry by its exact text, padding included: 9600 would have to be given with its leading
// space. A missing text gives -1, and the first of equal texts wins.
int IndexOf(platform::ui::Dialog& d, int id, const std::string& text)
{
    const auto items = Items(d, id);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == text)
            return static_cast<int>(i);
    return -1;
}

// A system configuration payload: no subsystems, port entries (logical
// number, in-use word), and `declared` as the entry count when given.
std::vector<std::uint8_t> Configuration(const std::vector<std::pair<int, int>>& ports,
                                        std::optional<int> declared = std::nullopt)
{
    // A block of 64 bytes comes first, then 64 for each port, all zero until written. The count is
    // at byte 16, and each port block holds its logical number at byte 0 and its in-use word at
    // byte 16. The second port thus has them at bytes 128 and 144.
    std::vector<std::uint8_t> p(64 + 64 * ports.size());
    // The size always follows the ports given, so a declared count can be made to disagree with
    // the bytes that are there.
    LeWriteI32(p, 16, declared ? *declared : static_cast<std::int32_t>(ports.size()));
    for (std::size_t k = 0; k < ports.size(); ++k) {
        LeWriteI32(p, 64 + 64 * k, ports[k].first);
        LeWriteI32(p, 64 + 64 * k + 16, ports[k].second);
    }
    return p;
}

TEST(ConfigSerial, ListsThePortsPresentAndStoresChoices)
{
    SerialRig s(1);
    // Any nonzero in-use word lists the port, so 2 and 9 appear in the logical list while 5, with
    // a zero word, is left out.
    s.payload = Configuration({{2, 0x10}, {5, 0}, {9, 1}});
    GeneralSettings& general = s.rig.records.general;
    general.CableCounterPort = 7;
    general.CableCounterBaud = 9600;
    auto d = OpenDialog<ConfigSerial>(s.rig.services);
    // With OFF first, entry 1 is COM3 and entry 2 is COM7 in each port list chosen from below.
    const std::vector<std::string> ports = {"OFF", "COM3", "COM7"};
    EXPECT_EQ(Items(*d, 1243), ports);
    EXPECT_EQ(Items(*d, 1258), ports);
    EXPECT_EQ(Items(*d, 1259), (std::vector<std::string>{"OFF", "COM2", "COM9"}));
    EXPECT_TRUE(d->GetDlgItem(1259).IsWindowEnabled());
    EXPECT_EQ(Selected(*d, 1255), "COM7");
    EXPECT_EQ(Selected(*d, 1254), " 9600");
    EXPECT_EQ(Items(*d, 1242).size(), 7u);

    DialogDriver drive(*d);
    // Navigation rows: stored in the block, under its lock.
    drive.ChooseComboItem(1243, 1);
    // The rate is looked up by its text, so the test does not depend on the order of the list.
    drive.ChooseComboItem(1242, IndexOf(*d, 1242, "19200"));
    drive.Click(1244);
    NavigationInputSettings nav = s.navigation.GetSettings();
    EXPECT_EQ(nav.ports[0].port, 3);
    EXPECT_EQ(nav.ports[0].baud, 19200);
    EXPECT_EQ(nav.ports[0].enable, 1);
    drive.ChooseComboItem(1273, 2);
    EXPECT_EQ(s.navigation.GetSettings().ports[NavigationInputSettings::TimePort].port, 7);

    // The item in force stores nothing and asks for no reopen.
    drive.ChooseComboItem(1255, 2);
    EXPECT_EQ(s.cableReopens, 0);
    // OFF is stored as port 0 and still asks for one reopen, as the open port has to be given up.
    drive.ChooseComboItem(1255, 0);
    EXPECT_EQ(general.CableCounterPort, 0);
    EXPECT_EQ(s.cableReopens, 1);
    drive.ChooseComboItem(1264, 1);
    EXPECT_EQ(general.KPPort, 3);
    EXPECT_EQ(s.kpReopens, 1);
    drive.ChooseComboItem(1249, 2);
    EXPECT_EQ(general.PallantPort, 7);
    EXPECT_EQ(s.muxReopens, 1);

    // A remote row: the port with the shown baud, then the entry reopens.
    drive.ChooseComboItem(1257, IndexOf(*d, 1257, "38400"));
    drive.ChooseComboItem(1258, 2);
    drive.ChooseComboItem(1259, 2);
    EXPECT_EQ(s.relay.GetPort(0), 7);
    EXPECT_EQ(s.relay.GetBaud(0), 38400);
    EXPECT_EQ(s.relay.GetLogicalPort(0), 9);
    // Each of the three choices, the rate included, asks for entry 0 once.
    EXPECT_EQ(s.relayReopens, (std::vector<int>{0, 0, 0}));

    // Changed elsewhere: shown within one refresh.
    nav = s.navigation.GetSettings();
    nav.ports[1].port = 7;
    s.navigation.SetSettings(nav);
    d->RefreshIfChanged();
    EXPECT_EQ(Selected(*d, 1246), "COM7");
    EXPECT_TRUE(s.rig.NoBoxes());
}

TEST(ConfigSerial, LogicalPortsFromShortOrMalformedConfigurations)
{
    struct Case {
        const char* what;
        std::optional<std::vector<std::uint8_t>> payload;
        bool six;
        std::vector<std::string> items;
        bool enabled;
    };
    // One port entry but a count of 1000: reading has to stop at the end of the payload and still
    // list COM4.
    std::vector<std::uint8_t> overstated = Configuration({{4, 1}}, 1000);
    // With no usable configuration the list holds a single placeholder, OFF or NONE depending on
    // the dialog, and is disabled. Ten bytes end before the count at byte 16, so they are treated
    // as no configuration. A negative count lists no ports but leaves the list enabled, because a
    // configuration did arrive.
    const Case cases[] = {
        {"none", std::nullopt, false, {"OFF"}, false},
        {"none, six ports", std::nullopt, true, {"NONE"}, false},
        {"short", std::vector<std::uint8_t>(10, 0xFF), true, {"NONE"}, false},
        {"count beyond the payload", overstated, true, {"OFF", "COM4"}, true},
        {"negative count", Configuration({{4, 1}}, -5), false, {"OFF"}, true},
    };
    for (const Case& c : cases) {
        SerialRig s(c.six ? 4 : 1);
        s.payload = c.payload;
        // Both dialogs derive from this type, so the same checks can run on either.
        std::unique_ptr<SerialConfigDialog> d;
        if (c.six)
            d = OpenDialog<ConfigSerialC>(s.rig.services);
        else
            d = OpenDialog<ConfigSerial>(s.rig.services);
        EXPECT_EQ(Items(*d, 1259), c.items) << c.what;
        // The first entry is selected in every case, so the control is never blank.
        EXPECT_EQ(Selected(*d, 1259), c.items.front()) << c.what;
        EXPECT_EQ(d->GetDlgItem(1259).IsWindowEnabled(), c.enabled) << c.what;
    }
}

TEST(ConfigSerialC, MonitorGroupOnlyWithRemoteDiagnostics)
{
    SerialRig s(4);
    auto d = OpenDialog<ConfigSerialC>(s.rig.services);
    EXPECT_FALSE(d->GetDlgItem(1249).IsWindowVisible());
    EXPECT_TRUE(d->GetDlgItem(1371).IsWindowVisible());
    // The group is hidden until this setting is on. The port is set as well, to show that the
    // group is filled when it appears.
    s.rig.records.general.RemoteDiagnostic = 1;
    s.rig.records.general.PallantPort = 3;
    // Fills the dialog directly, without going through the check for changes.
    d->LoadFromSettings();
    EXPECT_TRUE(d->GetDlgItem(1249).IsWindowVisible());
    EXPECT_EQ(Selected(*d, 1249), "COM3");
}

// The KP input, reading the general settings the dialog changes.
struct KpHost : TopsideHost {
    // Keeps a reference to the settings, so the dialog's store is visible to the input at once;
    // the settings must outlive this host.
    explicit KpHost(GeneralSettings& general) : general_(general) {}
    int SystemType() const override { return 1; }
    NetworkSettings LinkTable() const override { return {}; }
    GeneralSettings& General() override { return general_; }
    MessageProcessor* CommandHub() override { return nullptr; }
    MessageProcessor* DataHub() override { return nullptr; }
    GeneralSettings& general_;
};

TEST(ConfigSerial, KpRowReopensTheKpInputOnTheChosenPort)
{
    SerialRig s(1, false);
    // No port to begin with, so the input must first report NoPort. The open state seen later can
    // then only come from the choice in the dialog.
    s.rig.records.general.KPPort = 0;
    KpHost host(s.rig.records.general);
    KPInput kp;
    kp.SetHost(&host);
    // Replaces the rig's counting callback with a request to the real input.
    s.rig.services.reopenKp = [&kp] { kp.RequestReopen(); };
    kp.Start();
    ASSERT_TRUE(platform::testing::WaitFor([&] { return kp.GetStatus() == KPInput::NoPort; }));
    auto d = OpenDialog<ConfigSerial>(s.rig.services);
    DialogDriver(*d).ChooseComboItem(1264, 1);
    // Nothing is written to the terminal, so the input gets as far as an open port without data.
    EXPECT_TRUE(platform::testing::WaitFor([&] { return kp.GetStatus() == KPInput::OpenNoData; }));
    // The reader holds COM3 now.
    EXPECT_EQ(platform::serial::OpenComPort(3), nullptr);
    // Ends the reader while the host and the settings it reads still exist.
    kp.Stop();
}

}  // namespace
}  // namespace nerivade::test
