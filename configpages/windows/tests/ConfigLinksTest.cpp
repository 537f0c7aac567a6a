// The dialogs that reach the sonar: the trigger dialogs' stores as the
// commands the sonar receives, and the network dialog's link table with the
// reconnection to another sonar.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configpages/windows/configNetwork.h"
#include "configpages/windows/couplingConfiguration.h"
#include "configpages/windows/tests/ConfigTestSupport.h"
#include "core/NetworkCommandLink.h"
#include "core/NetworkIO.h"
#include "core/tests/FixtureSonar.h"
#include "core/tests/SocketLayer.h"
#include "platform/testing/Wait.h"

namespace nerivade::test {
namespace {

using platform::ui::DialogDriver;

// The sonar links of the rig pointed at a command and a data sonar on loopback.
void PointLinksAt(NetworkLinks& links, int commandPort, int dataPort)
{
    // The settings are changed in a local copy and handed back whole, so both sonar entries change
    // in a single store.
    NetworkSettings s = links.GetSettings();
    // The command entry goes back to its defaults before host and port are set, while the data
    // entry keeps its other fields.
    s[NetworkSettings::SonarCommand] = {};
    s[NetworkSettings::SonarCommand].hostName = "127.0.0.1";
    s[NetworkSettings::SonarCommand].port = commandPort;
    s[NetworkSettings::SonarData].hostName = "127.0.0.1";
    s[NetworkSettings::SonarData].port = dataPort;
    s.enableTimeSync = 0;
    links.SetSettings(s);
}

// Builds the type 129 command a test expects. The payload order is system, divisor, delay, and the
// delay goes out as a thousand times the milliseconds in the settings: 4000 becomes 4000000. The
// product is a 32-bit value, so delays above 2147483 would overflow.
Command Coupling(int sub, std::int32_t system, std::int32_t divisor, std::int32_t delayMs)
{
    return SetWords(129, sub, 0, {system, divisor, delayMs * 1000});
}

// Keeps the trigger (125) and coupling (129) commands in the order they were sent and drops the
// rest, so a test can compare exact lists whatever else the dialog sends. The list comes in by
// value, which lets the kept commands be moved out of it.
std::vector<Command> Watched(std::vector<Command> sent)
{
    std::vector<Command> out;
    for (Command& c : sent)
        if (c.type == 125 || c.type == 129)
            out.push_back(std::move(c));
    return out;
}

// Each step of the two-row trigger dialog on system type 4 with what it sends.
TEST(couplingConfiguration, EntriesAndRepairsSendTheTriggerAndCoupling)
{
    ConfigRig rig(4);
    // Slot 2 is the row with list 1097, delay 1126 and divisor 1130; slot 1 is the row with list
    // 1098 and delay 1128.
    rig.panels.Change(2, [](SubsystemSettings& s) {
        s.Trigger = 0;
        s.CouplingSystem = 0;
        s.CouplingDelay = 10;
        s.couplingDecimator = 2;
    });
    // Trigger 2 means coupled, but system 5 has no entry in the list. Opening the dialog must
    // replace it with 0, keeping delay 0 and divisor 1. The trigger value itself stays 2, so no
    // type 125 command is expected with the repair.
    rig.panels.Change(1, [](SubsystemSettings& s) {
        s.Trigger = 2;
        s.CouplingSystem = 5;
        s.CouplingDelay = 0;
        s.couplingDecimator = 1;
    });
    // Commands are addressed by subsystem number, not by slot, so the numbers are read from the
    // live settings.
    const int high = rig.Live(2).SubSystem, low = rig.Live(1).SubSystem;
    auto d = OpenDialog<couplingConfiguration>(rig.services);
    // Opening repaired the coupling the list cannot show.
    EXPECT_EQ(Watched(rig.panels.sonar.link.Take()), (std::vector<Command>{Coupling(low, 0, 1, 0)}));
    // Entry 2 is the coupling to system 0 that the repair left, and entry 0 is the internal
    // trigger of the other row.
    EXPECT_EQ(d->GetComboBox(1098).GetCurSel(), 2);
    EXPECT_EQ(d->GetComboBox(1097).GetCurSel(), 0);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<Command> sent;
    };
    // Declared before the steps because their lambdas capture it by reference.
    DialogDriver drive(*d);
    // The steps build on each other, so their order matters. The delay 5000 is cut to 4000 and
    // every later coupling command carries that value. The divisor goes from 2 to 1 (0 is raised),
    // to 8 (9 is cut), stays at 8 for nan, and the spin takes it to 7. A choice in the list sends
    // the trigger, and a coupled entry sends the coupling after it.
    const Step steps[] = {
        {"delay 5000", [&] { Enter(*d, 1126, "5000"); }, {Coupling(high, 0, 2, 4000)}},
        {"the same delay", [&] { Enter(*d, 1126, "4000"); }, {}},
        {"divisor 0", [&] { Enter(*d, 1130, "0"); }, {Coupling(high, 0, 1, 4000)}},
        {"divisor 9", [&] { Enter(*d, 1130, "9"); }, {Coupling(high, 0, 8, 4000)}},
        {"divisor nan", [&] { Enter(*d, 1130, "nan"); }, {}},
        {"delay spin up at the top", [&] { drive.ClickSpin(1127, true); }, {}},
        {"divisor spin down", [&] { drive.ClickSpin(1131, false); }, {Coupling(high, 0, 7, 4000)}},
        {"external", [&] { drive.ChooseComboItem(1097, 1); }, {Set(125, high, 0, 1)}},
        {"coupled to the low side-scan", [&] { drive.ChooseComboItem(1097, 3); },
         {Set(125, high, 0, 2), Coupling(high, 20, 7, 4000)}},
        {"low row internal", [&] { drive.ChooseComboItem(1098, 0); }, {Set(125, low, 0, 0)}},
    };
    for (const Step& step : steps) {
        step.act();
        // Take empties the link, so each step is compared with its own commands only. An empty
        // expected list therefore proves that the step sent nothing.
        EXPECT_EQ(Watched(rig.panels.sonar.link.Take()), step.sent) << step.what;
    }
    // The trigger choices made after the last entries have not touched the divisor and delay of
    // the row.
    EXPECT_EQ(Shown(*d, 1130), "7");
    EXPECT_EQ(Shown(*d, 1126), "4000");
    // A change made elsewhere shows after one refresh.
    rig.panels.Change(1, [](SubsystemSettings& s) { s.CouplingDelay = 250; });
    d->RefreshIfChanged();
    EXPECT_EQ(Shown(*d, 1128), "250");
    EXPECT_TRUE(rig.NoBoxes());
}

// A side-scan row coupled to its own subsystem (no entry shows it, and the
// subsystem would wait for its own ping) is repaired to the sub-bottom.
TEST(couplingConfiguration, ARowCoupledToItselfIsRepaired)
{
    for (const int slot : {2, 1}) {
        ConfigRig rig(4);
        // The row's own number is read from the live settings, so the case holds for either slot
        // without a fixed number.
        const std::int32_t own = rig.Live(slot).SubSystem;
        rig.panels.Change(slot, [&](SubsystemSettings& s) {
            s.Trigger = 2;
            s.CouplingSystem = own;
            s.CouplingDelay = 0;
            s.couplingDecimator = 1;
        });
        // Drops whatever the setup sent, so the next Take holds only what opening the dialog
        // sends.
        rig.panels.sonar.link.Take();
        auto d = OpenDialog<couplingConfiguration>(rig.services);
        // Only the coupled system is replaced by 0. Delay and divisor go out as they were, and the
        // trigger stays 2, so a type 125 command here would fail the test.
        EXPECT_EQ(Watched(rig.panels.sonar.link.Take()), (std::vector<Command>{Coupling(own, 0, 1, 0)})) << slot;
        EXPECT_EQ(rig.Live(slot).CouplingSystem, 0) << slot;
        EXPECT_EQ(d->GetComboBox(slot == 2 ? 1097 : 1098).GetCurSel(), 2) << slot;  // " Coupled to Sub-Bottom"
    }
}

TEST(loneCouplingConfiguration, ListOfTheTypeAndFieldsFollowTheTrigger)
{
    ConfigRig rig(5);
    // Type 5 offers two entries, internal and external, so a trigger of 2 matches neither and the
    // list shows no selection. Unlike the two-row dialog, the test expects an empty selection here
    // and no replacement entry.
    rig.panels.Change(0, [](SubsystemSettings& s) {
        s.Trigger = 2;
        s.CouplingSystem = 0;
    });
    auto d = OpenDialog<loneCouplingConfiguration>(rig.services);
    EXPECT_EQ(d->GetComboBox(1098).GetCount(), 2);
    EXPECT_EQ(d->GetComboBox(1098).GetCurSel(), -1);
    DialogDriver(*d).ChooseComboItem(1098, 0);
    EXPECT_EQ(rig.Live(0).Trigger, 0);
    // The enabled state of the fields is checked after a refresh, while the trigger value is
    // already stored by the choice itself.
    d->RefreshIfChanged();
    EXPECT_FALSE(d->GetDlgItem(1128).IsWindowEnabled());
    EXPECT_FALSE(d->GetDlgItem(1133).IsWindowEnabled());
    DialogDriver(*d).ChooseComboItem(1098, 1);
    // With the external trigger the delay field opens again, the reverse of the internal case
    // above.
    d->RefreshIfChanged();
    EXPECT_EQ(rig.Live(0).Trigger, 1);
    EXPECT_TRUE(d->GetDlgItem(1128).IsWindowEnabled());
}

TEST(couplingConfigurationJorv, MasterListOfTheTypeAndTheOverrideLeftAtZero)
{
    {
        // Type 28 offers no external trigger: a live external master becomes 21.
        ConfigRig rig(28);
        // Mode 257 is the external master. With only two entries on this type, opening must change
        // the stored mode and also clear the override from 1 to 0.
        rig.panels.Change(1, [](SubsystemSettings& s) {
            s.CouplingMode = 257;
            s.ExternalCouplingControl = 1;
        });
        auto d = OpenDialog<couplingConfigurationJorv>(rig.services);
        EXPECT_EQ(rig.Live(1).CouplingMode, 21);
        EXPECT_EQ(rig.Live(1).ExternalCouplingControl, 0);
        EXPECT_EQ(d->GetComboBox(1097).GetCount(), 2);
        EXPECT_FALSE(d->GetDlgItem(1126).IsWindowVisible());
        EXPECT_FALSE(d->GetDlgItem(1453).IsWindowVisible());
    }
    {
        ConfigRig rig(20);
        // On type 20 the list has a third entry for 257, so the fields for the external trigger
        // exist. They stay disabled as long as the mode is 21.
        rig.panels.Change(1, [](SubsystemSettings& s) {
            s.CouplingMode = 21;
            s.ExternalCouplingControl = 1;
        });
        auto d = OpenDialog<couplingConfigurationJorv>(rig.services);
        EXPECT_TRUE(d->GetDlgItem(1126).IsWindowVisible());
        EXPECT_FALSE(d->GetDlgItem(1126).IsWindowEnabled());
        // The choice stores the mode and enables the delay field at once; no refresh is needed
        // before the entries below.
        DialogDriver(*d).ChooseComboItem(1097, 2);
        EXPECT_EQ(rig.Live(1).CouplingMode, 257);
        EXPECT_TRUE(d->GetDlgItem(1126).IsWindowEnabled());
        // Both entries are out of range and are clamped, not refused: the delay 5000 is cut to
        // 4000, and the divisor 0 is raised to 1.
        Enter(*d, 1126, "5000");
        Enter(*d, 1132, "0");
        EXPECT_EQ(rig.Live(1).ExternalCouplingDelay, 4000);
        EXPECT_EQ(rig.Live(1).InternalCouplingDecimator, 1);
        // The override started at 1, so this shows that the dialog cleared it along the way.
        EXPECT_EQ(rig.Live(1).ExternalCouplingControl, 0);
    }
    {
        // A multi-pulse side-scan on type 13 holds the master.
        ConfigRig rig(13);
        // The pulse mode is set on slot 2, while the list and divisor it locks belong to the
        // master settings that the cases above read from slot 1.
        rig.panels.Change(2, [](SubsystemSettings& s) { s.PulseMode = 1; });
        auto d = OpenDialog<couplingConfigurationJorv>(rig.services);
        EXPECT_FALSE(d->GetDlgItem(1097).IsWindowEnabled());
        EXPECT_FALSE(d->GetDlgItem(1132).IsWindowEnabled());
    }
}

// The trigger and coupling commands as bytes at a sonar on the command link.
TEST(couplingConfiguration, SendsReachTheSonarAsBytes)
{
    // Declared first and so destroyed last, after the sonars and the link that use sockets.
    SocketLayer sockets;
    FixtureSonar commandSonar, dataSonar;
    // The rig runs without its test clock, as in the other tests here that wait for real
    // connections.
    ConfigRig rig(4, false);
    // The ports must be in the links before the command link is built on them, so that it connects
    // to these two sonars.
    PointLinksAt(rig.links, commandSonar.Port(), dataSonar.Port());
    NetworkCommandLink road(rig.links);
    SonarIF& sonar = rig.panels.sonar.sonar;
    sonar.SetLink(&road);
    // The sonar must not keep a pointer to the local command link. This object is declared after
    // the link and so runs before the link is destroyed, also when the ASSERT below leaves the
    // test early.
    struct Restore {
        ConfigRig& rig;
        ~Restore() { rig.panels.sonar.sonar.SetLink(&rig.panels.sonar.link); }
    } restore{rig};
    rig.services.commands = &road;
    // An odd connection counter is taken as connected; nothing is sent through the dialog before
    // that.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return road.GetConnectionCounter() & 1; }));
    // System 9 has no entry in the list, so opening the dialog has a repair to send. Divisor 3 and
    // delay 40 must come through that repair unchanged.
    rig.panels.sonar.Change(1, [](SubsystemSettings& s) {
        s.Trigger = 2;
        s.CouplingSystem = 9;
        s.couplingDecimator = 3;
        s.CouplingDelay = 40;
    });
    (void)platform::testing::WaitFor([&] { return commandSonar.CountReceived(129, 0) > 0; });
    // Forgets the commands of the setup. Late ones can still arrive, which the comparison below
    // allows for.
    commandSonar.ClearReceived();
    const int high = sonar.GetSettings(2).SubSystem, low = sonar.GetSettings(1).SubSystem;
    // The dialog is not asked to change these two values of the upper row, so the expected
    // coupling command has to repeat them as they were before it opened.
    const std::int32_t highDivisor = sonar.GetSettings(2).couplingDecimator;
    const std::int32_t highSystem = sonar.GetSettings(2).CouplingSystem;

    auto d = OpenDialog<couplingConfiguration>(rig.services);  // repairs the coupling to 0
    Enter(*d, 1126, "125");
    Enter(*d, 1126, "125");  // the same value: nothing
    DialogDriver(*d).ChooseComboItem(1097, 1);
    // The delay 125 appears once although it is entered twice, and travels as 125000.
    const std::vector<Command> expected = {Coupling(low, 0, 3, 40), Coupling(high, highSystem, highDivisor, 125),
                                           Set(125, high, 0, 1)};
    // What the connection's first full update sent may still be arriving
    // ahead of these on the same stream: the dialog's sends are the last ones.
    std::vector<Command> received;
    // Each poll rebuilds the list from all messages received so far, so a partial list from an
    // earlier poll cannot mix with the next.
    const bool arrived = platform::testing::WaitFor([&] {
        received.clear();
        for (const FixtureSonar::Received& m : commandSonar.ReceivedMessages())
            if (m.header.messageType == 125 || m.header.messageType == 129)
                received.push_back({m.header.messageType, m.header.commandType, m.header.subsystem, m.header.channel,
                                    m.payload});
        // Only as many messages as expected are kept, counted from the end: with five received and
        // three expected, the first two are erased. A stray command between or after the dialog's
        // own would still break the match.
        if (received.size() > expected.size())
            received.erase(received.begin(), received.end() - static_cast<std::ptrdiff_t>(expected.size()));
        return received == expected;
    });
    EXPECT_TRUE(arrived);
    // Repeats the comparison outside the wait so that a failure prints both lists and not just a
    // false.
    EXPECT_EQ(received, expected);
}

TEST(configNetwork, EntriesStoreOnlyChangedUsableValues)
{
    SocketLayer sockets;
    FixtureSonar commandSonar, dataSonar;
    ConfigRig rig(1, false);
    PointLinksAt(rig.links, commandSonar.Port(), dataSonar.Port());
    auto d = OpenDialog<configNetwork>(rig.services);
    // One entry typed into a field, the host and command port expected afterwards, and whether the
    // links' change count may move.
    struct Case {
        int id;
        const char* typed;
        const char* host;
        int port;
        bool stored;
    };
    // The cases share one dialog and run in order, so a refused entry must leave the values of the
    // case before it. Hexadecimal is accepted: 0x6A4 is 1700, so typing 1700 next is no change.
    // Port 0 becomes 1600, while 70000, negative, empty and unreadable entries are refused, as are
    // host names that are empty or contain a space.
    const Case cases[] = {
        {1135, "0x6A4", "127.0.0.1", 1700, true}, {1135, "1700", "127.0.0.1", 1700, false},
        {1135, "0", "127.0.0.1", 1600, true},     {1135, "70000", "127.0.0.1", 1600, false},
        {1135, "-3", "127.0.0.1", 1600, false},   {1135, "", "127.0.0.1", 1600, false},
        {1135, "nan", "127.0.0.1", 1600, false},  {1137, "", "127.0.0.1", 1600, false},
        {1137, "two words", "127.0.0.1", 1600, false}, {1137, "localhost", "localhost", 1600, true},
        {1137, "localhost", "localhost", 1600, false},
    };
    for (const Case& c : cases) {
        // Taken afresh for each case, so a store by an earlier entry is not counted again.
        const int before = rig.links.GetChangeCount();
        Enter(*d, c.id, c.typed);
        const NetworkSettings s = rig.links.GetSettings();
        EXPECT_EQ(s[NetworkSettings::SonarCommand].hostName, c.host) << c.typed;
        EXPECT_EQ(s[NetworkSettings::SonarData].hostName, c.host) << c.typed;
        EXPECT_EQ(s[NetworkSettings::SonarCommand].port, c.port) << c.typed;
        // The dialog has a single port field, and the data port always follows it by one: 1700
        // gives 1701.
        EXPECT_EQ(s[NetworkSettings::SonarData].port, c.port + 1) << c.typed;
        EXPECT_EQ(rig.links.GetChangeCount() != before, c.stored) << c.typed;
        // After a refused entry the field has to go back to the port in force, padded to four
        // places.
        EXPECT_EQ(Shown(*d, 1135), FormatInt("%4i", c.port)) << c.typed;
        EXPECT_EQ(Shown(*d, 1137), c.host) << c.typed;
    }
    EXPECT_TRUE(rig.NoBoxes());
}

TEST(configNetwork, ChangedPortReconnectsToAnotherSonar)
{
    SocketLayer sockets;
    FixtureSonar first, firstData, second;
    ConfigRig rig(1, false);
    PointLinksAt(rig.links, first.Port(), firstData.Port());
    NetworkCommandLink road(rig.links);
    // The first connection must be up before the counts are taken, or it would be counted as a
    // reconnection later.
    ASSERT_TRUE(platform::testing::WaitFor([&] { return first.Connections() >= 1; }));
    auto d = OpenDialog<configNetwork>(rig.services);
    const int connections = first.Connections();
    const int changes = rig.links.GetChangeCount();
    // Tabbing through the unchanged fields leaves the links alone.
    DialogDriver drive(*d);
    // Leaving a field or pressing Return commits it, so these moves commit unchanged text. A store
    // at this point would raise the change count and could drop a working connection.
    drive.Focus(1137);
    drive.Focus(1135);
    drive.Focus(1137);
    drive.PressKey(1137, platform::ui::VK_RETURN);
    EXPECT_EQ(rig.links.GetChangeCount(), changes);
    EXPECT_EQ(first.Connections(), connections);

    // One entry moves the links to the second sonar. The data port becomes the next number, where
    // this test sets up no sonar, so only the command connection is waited for.
    Enter(*d, 1135, std::to_string(second.Port()));
    EXPECT_TRUE(platform::testing::WaitFor([&] { return second.Connections() >= 1; }));
    EXPECT_EQ(rig.links.GetSettings()[NetworkSettings::SonarCommand].port, second.Port());
    // The first sonar sees no further connection: the link has moved and did not also reconnect to
    // the old port.
    EXPECT_EQ(first.Connections(), connections);
}

}  // namespace
}  // namespace nerivade::test
