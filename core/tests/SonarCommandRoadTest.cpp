// The whole command road: settings stored through SonarIF reach a sonar on
// the command link as exact messages, and its replies come back through the
// command hub into the live state.

#include "core/NetworkCommandLink.h"
#include "core/NetworkIO.h"
#include "core/NetworkLinks.h"
#include "core/tests/FixtureSonar.h"
#include "core/tests/SocketLayer.h"
#include "core/tests/SonarTestSupport.h"
#include "platform/testing/Wait.h"

namespace nerivade::test {
namespace {

TEST(SonarCommandRoad, ChangesReachTheSonarAndRepliesComeBack)
{
    SonarRig rig(5); // one controlled subsystem (0) with one input channel
    SocketLayer sockets;
    FixtureSonar commandSonar, dataSonar;
    {
        NetworkLinks links;
        links.SetSystemType(5);
        links.LoadSettings();
        NetworkSettings s = links.GetSettings();
        s[NetworkSettings::SonarCommand].port = commandSonar.Port();
        s[NetworkSettings::SonarData].port = dataSonar.Port();
        s.enableTimeSync = 0;
        links.SetSettings(s);
        NetworkCommandLink road(links);
        rig.sonar.SetLink(&road);
        rig.sonar.LoadSettings();
        ASSERT_TRUE(platform::testing::WaitFor([&] { return road.GetConnectionCounter() & 1; }));

        // The first send after connecting carries everything, the responder last.
        rig.sonar.Update();
        ASSERT_TRUE(platform::testing::WaitFor([&] { return commandSonar.CountReceived(1210, 0) == 1; }));
        EXPECT_EQ(commandSonar.CountReceived(2042, 1), 1);
        EXPECT_EQ(commandSonar.CountReceived(120, 0), 1);
        commandSonar.ClearReceived();

        rig.Change(0, [](SubsystemSettings& x) {
            x.ADCGain[0] = 20.5f;
            x.AGC[0] = 0;
        });
        const std::vector<Command> expected = {Set(140, 0, 0, 20500), Set(141, 0, 0, 0), Query(124, 0),
                                               Query(142, 0)};
        ASSERT_TRUE(platform::testing::WaitFor([&] { return commandSonar.ReceivedMessages().size() >= expected.size(); }));
        std::vector<Command> received;
        for (const FixtureSonar::Received& m : commandSonar.ReceivedMessages()) {
            EXPECT_EQ(m.header.marker, SonarMessageHeader::Marker);
            EXPECT_EQ(m.header.sequence, 250);
            received.push_back({m.header.messageType, m.header.commandType, m.header.subsystem, m.header.channel,
                                m.payload});
        }
        EXPECT_EQ(received, expected);

        // The sonar answers the rate queries on the command link.
        commandSonar.Send(FixtureSonar::Message(124, 2, Words({7000})));
        EXPECT_TRUE(platform::testing::WaitFor([&] { return rig.sonar.Controller().GetReportedPingRate(0) == 7000; }));
        EXPECT_EQ(rig.sonar.Controller().GetAnswerCount(), 1);

        rig.sonar.SetLink(&rig.link);
    }
}

} // namespace
} // namespace nerivade::test
