#include "core/LittleEndian.h"
#include "core/tests/SocketLayer.h"
#include "subbottom/SonarController.h"
#include "subbottom/SubBottomLinks.h"
#include "subbottom/tests/SubBottomTestSupport.h"
#include "tools/SeafloorSonar.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace subbottom::test {
namespace {

using nerivade::tools::SeafloorSonar;

std::vector<Command> Received(const SeafloorSonar& sonar, std::size_t from = 0)
{
    std::vector<Command> out;
    const auto all = sonar.Commands();
    for (std::size_t i = from; i < all.size(); ++i) {
        const auto& m = all[i];
        if (m.type == 41 || m.type == 22 || m.type == 23)
            continue; // the link's own keep-alive and time messages
        out.push_back({m.type, m.commandType, m.subsystem, m.channel,
                       m.payload.size() >= 4 ? nerivade::LeReadI32(m.payload, 0) : -1});
    }
    return out;
}

// The sub-bottom links against the fixture sonar on 127.0.0.1: the full set
// after the connect, one command for one changed field, everything again
// after the sonar's re-send request, and the replies taken.
TEST(SubBottomSonarLink, TheFixtureSonarSeesTheCommandsAndAnswers)
{
    TempProfile profile;
    nerivade::test::SocketLayer sockets;
    SeafloorSonar::Options options;
    options.pingsPerSecond = 0;
    SeafloorSonar sonar(options);
    ASSERT_TRUE(sonar.Running());

    vantu::NetworkLinks* linksSeen = nullptr;
    SonarController controller{SonarController::Ports{
        [&linksSeen](const void* p, int size, int type, int channel, int commandType, int subsystem) {
            return linksSeen->SendCommand(p, size, type, channel, commandType, subsystem,
                                          vantu::NetworkLinks::OwnCommandSource);
        },
        [&linksSeen] { return CommandLinkCounter(*linksSeen); }, [] { return 1500; }}};
    {
        vantu::NetworkLinks links(SubBottomLinkVariant());
        linksSeen = &links;
        links.LoadSettings();
        vantu::NetworkSettings s = links.GetSettings();
        s.SonarCommand.HostName = s.SonarData.HostName = "127.0.0.1";
        s.SonarCommand.Port = sonar.CommandPort();
        s.SonarData.Port = sonar.DataPort();
        links.SetSettings(s);
        links.CommandHub().AddObserver(&controller);
        links.Start();
        controller.SetSettings(SubsystemSettings{});
        ASSERT_TRUE(WaitFor([&] { return (CommandLinkCounter(links) & 1) == 1; }));

        controller.Update();
        const std::vector<Command> connectSet = {
            {122, 1, 0, 0, 32}, {140, 0, 0, 0, 8192000}, {140, 1, 0, 0, -1}, {83, 0, 0, 0, 1},
            {124, 0, 0, 0, 4000}, {1101, 0, 0, 0, 273}, {121, 0, 0, 0, 1000}, {121, 0, 0, 1, 1000},
            {140, 0, 0, 0, 1000}, {141, 0, 0, 0, 0}, {1080, 0, 0, 0, 1}, {125, 0, 0, 0, 0},
            {129, 0, 0, 0, 0}, {129, 1, 0, 0, -1}, {142, 1, 0, 0, -1}, {83, 0, 102, 0, 1},
            {83, 0, 101, 3, 1}, {83, 0, 101, 2, 1}, {83, 0, 101, 4, 1}, {40, 1, 0, 0, -1}};
        auto dump = [&](std::size_t from) {
            std::string t;
            for (const Command& c : Received(sonar, from))
                t += std::to_string(c[0]) + "/" + std::to_string(c[1]) + " s" + std::to_string(c[2]) + " c" +
                     std::to_string(c[3]) + " " + std::to_string(c[4]) + "\n";
            return t;
        };
        ASSERT_TRUE(WaitFor([&] { return InOrder(Received(sonar), connectSet); })) << dump(0);
        // The replies: pulse names, the gain probe, the converter rate and,
        // after it, the acquisition window.
        ASSERT_TRUE(WaitFor([&] { return controller.GetPulseNames().size() == 3 && controller.GetGainProbeReply() == 1000; }));
        ASSERT_TRUE(WaitFor([&] { return InOrder(Received(sonar), {{81, 0, 0, 0, 65537}}); }));
        EXPECT_EQ(controller.GetPulseNames()[2], "FM 2-12 kHz 20 ms");
        EXPECT_TRUE(WaitFor([&] { return controller.GetFreshStatus().has_value(); })) << "the status reply";
        // Let the replies' own sends settle before counting.
        ASSERT_TRUE(WaitFor([&] { return links.CommandHub().GetQueueCount() == 0; }));
        controller.Update();
        // What the update sent has reached the sonar once a keep-alive sent
        // after it has: the link sends in order.
        const std::uint8_t word[4] = {0xAF, 0x5E, 0, 0};
        ASSERT_EQ(links.SendCommand(word, 4, 41, 0, 1, 0, vantu::NetworkLinks::OwnCommandSource), 0);
        ASSERT_TRUE(WaitFor([&] {
            const auto all = sonar.Commands();
            return std::any_of(all.begin(), all.end(), [](const auto& m) {
                return m.type == 41 && m.payload.size() >= 4 && nerivade::LeReadI32(m.payload, 0) == 0x5EAF;
            });
        }));

        // One changed field: its command and the two rate queries.
        std::size_t mark = sonar.Commands().size();
        SubsystemSettings changed = controller.GetSettings();
        changed.Trigger = 3;
        controller.SetSettings(changed);
        controller.Update();
        ASSERT_TRUE(WaitFor([&] { return Received(sonar, mark).size() >= 3; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // The status poll may fall due on a slow run: it is not the change's.
        std::vector<Command> afterChange = Received(sonar, mark);
        std::erase_if(afterChange, [](const Command& c) { return c[0] == 40 && c[1] == 1; });
        EXPECT_EQ(afterChange, (std::vector<Command>{{125, 0, 0, 0, 3}, {124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}));

        // The sonar asks for everything again.
        mark = sonar.Commands().size();
        controller.OnReply(1010, 0, {});
        controller.Update();
        // All but the status poll, which keeps its 10 s period.
        std::vector<Command> resendSet(connectSet.begin(), connectSet.end() - 1);
        for (Command& c : resendSet)
            if (c[0] == 125)
                c[4] = 3; // the trigger as changed above
        ASSERT_TRUE(WaitFor([&] { return InOrder(Received(sonar, mark), resendSet); })) << dump(mark);
        const std::vector<Command> again = Received(sonar, mark);
        EXPECT_EQ(std::count_if(again.begin(), again.end(), [](const Command& c) { return c[0] == 120; }), 0);
        links.Stop();
    }
}

} // namespace
} // namespace subbottom::test
