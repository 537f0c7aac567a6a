/*
 * Checks both directions of the talk between the Vantu settings and the sonar. The first part runs
 * over real loopback sockets: settings go in through SonarIF, Update turns them into commands, and
 * a fixture sonar records them and sends replies that lead to further commands. The second part
 * starts no link and hands replies straight to the controller, to see how it treats short or
 * unterminated payloads. Two helpers reduce the recorded traffic to comparable five-number
 * entries. Settings must be loaded and the link up before an Update can show its commands.
 */
#include "core/LittleEndian.h"
#include "core/tests/FixtureSonar.h"
#include "core/tests/SocketLayer.h"
#include "core/acquisition/NetworkLinks.h"
#include "vantu/SonarIF.h"
#include "vantu/tests/FixtureLinks.h"
#include "vantu/tests/VantuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantu::test {
namespace {

using namespace nerivade;

// Commands as the sonar received them: type, command type, subsystem,
// channel and the first payload word (or -1).
using Got = std::array<std::int64_t, 5>;

// The start index counts raw received messages, keep-alives included, so it must come from
// ReceivedMessages and not from an earlier result of this function.
std::vector<Got> Commands(const FixtureSonar& sonar, std::size_t from = 0)
{
    std::vector<Got> out;
    auto all = sonar.ReceivedMessages();
    for (std::size_t i = from; i < all.size(); ++i) {
        const auto& m = all[i];
        // Keep-alives are sent on the link's own schedule and would make exact comparisons depend
        // on timing.
        if (m.header.messageType == 41)
            continue;
        out.push_back({m.header.messageType, m.header.commandType, m.header.subsystem, m.header.channel,
                       m.payload.size() >= 4 ? LeReadI32(m.payload, 0) : -1});
    }
    return out;
}

bool Has(const std::vector<Got>& got, const Got& g)
{
    return std::find(got.begin(), got.end(), g) != got.end();
}

TEST(VantuSonarController, SettingsReachTheSonarAsExactCommands)
{
    TempProfile profile;
    nerivade::test::SocketLayer sockets;
    FixtureSonar commandSonar, dataSonar;
    {
        NetworkLinks links;
        StartLinksOn(links, commandSonar.Port(), dataSonar.Port());
        SonarIF sonar(links);
        sonar.LoadSettings(0);
        sonar.SetNumSonars(1);
        SubsystemSettings sub = sonar.GetSettings(0);
        sub.PulsePower[0] = 50;
        sub.OverallPulsePower = 80;
        sub.WindowUnits = 2;
        sub.ADCDepth = 75;
        sub.ADCPixelDecimator = 2;
        sonar.SetSettings(sub, 0);
        // An odd connection counter means the link is up. Updating earlier would leave no
        // guarantee that the commands reach the sonar.
        ASSERT_TRUE(WaitFor([&] {
            NetworkStatus st;
            links.GetLinkState(st);
            return (st.command.connectionCounter & 1) == 1;
        }));
        for (int i = 0; i < 3; ++i)
            sonar.Update();
        // The status request goes last.
        ASSERT_TRUE(WaitFor([&] { return Has(Commands(commandSonar), {40, 1, 0, 0, -1}); }));
        auto got = Commands(commandSonar);
        // The two percentages multiply to 0.5 * 0.8 = 0.4, sent in thousandths as 400. The ping
        // rate of 4.0 is scaled by 1000 in the same way.
        EXPECT_TRUE(Has(got, {121, 0, 0, 0, 400})) << "power 50 % of 80 %";
        EXPECT_TRUE(Has(got, {124, 0, 0, 0, 4000})) << "PingRate 4.0 as a rate";
        EXPECT_TRUE(Has(got, {120, 0, 0, 0, 0}));

        // The sonar reports 25,000 Hz: 75 m at 750 m/s-per-2 units, decimated by 2.
        Bytes rate(4);
        // Rates travel in thousandths of a hertz. The depth of 75 takes 75 / 750 = 0.1 s, or 2500
        // samples at 25000 Hz, and decimation by 2 leaves 1250. The window depends on the sample
        // rate, so it is sent only once this reply has arrived.
        LeWriteI32(rate, 0, 25000 * 1000);
        commandSonar.Send(FixtureSonar::Message(142, 2, rate, 0));
        ASSERT_TRUE(WaitFor([&] { return commandSonar.CountReceived(81, 0) == 1; }));
        auto all = commandSonar.ReceivedMessages();
        for (const auto& m : all) {
            if (m.header.messageType != 81)
                continue;
            ASSERT_EQ(m.payload.size(), 16u);
            EXPECT_EQ(LeRead16(m.payload, 2), 2);
            EXPECT_EQ(LeRead32(m.payload, 4), 0u);
            EXPECT_EQ(LeRead32(m.payload, 8), 1250u);
            EXPECT_EQ(LeRead32(m.payload, 12), 2500u);
        }
        ASSERT_TRUE(WaitFor([&] { return sonar.GetReplyCount() >= 1; }));

        // Only SonarOn changes: one 120 and the two rate requests.
        ASSERT_TRUE(WaitFor([&] { return commandSonar.CountReceived(124, 1) >= 3; }));
        // What was sent before has reached the sonar once a keep-alive sent
        // after it has: the link sends in order.
        const std::uint8_t word[4] = {0xAF, 0x5E, 0, 0};
        ASSERT_EQ(links.SendCommand(word, 4, 41, 0, 1, 0, NetworkLinks::OwnCommandSource), 0);
        ASSERT_TRUE(WaitFor([&] {
            const auto all = commandSonar.ReceivedMessages();
            return std::any_of(all.begin(), all.end(), [](const FixtureSonar::Received& m) {
                return m.header.messageType == 41 && m.payload.size() >= 4 && LeReadI32(m.payload, 0) == 0x5EAF;
            });
        }));
        const std::size_t before = commandSonar.ReceivedMessages().size();
        sub = sonar.GetSettings(0);
        sub.SonarOn = 1;
        sonar.SetSettings(sub, 0);
        sonar.Update();
        ASSERT_TRUE(WaitFor([&] { return Commands(commandSonar, before).size() >= 3; }));
        // The whole list is compared, order included, so an unchanged setting that was sent again
        // would fail here. The two requests carry no payload and appear with -1.
        EXPECT_EQ(Commands(commandSonar, before),
                  (std::vector<Got>{{120, 0, 0, 0, 1}, {124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}));

        // Configuration type 3: the acquisition window goes to S and S + 1.
        sonar.Controller().SetConfigurationType(3);
        sub.ADCDelay = 10;
        sonar.SetSettings(sub, 0);
        sonar.Update();
        LeWriteI32(rate, 0, 50000 * 1000);
        commandSonar.Send(FixtureSonar::Message(142, 2, rate, 0));
        ASSERT_TRUE(WaitFor([&] { return commandSonar.CountReceived(81, 0) == 3; }));
        all = commandSonar.ReceivedMessages();
        int toS = 0, toNext = 0;
        for (const auto& m : all) {
            // The value 200000 picks out the new windows and skips the first one with 1250, which
            // is the third of the three messages counted.
            if (m.header.messageType != 81 || LeRead32(m.payload, 8) != 200000u)
                continue;
            EXPECT_EQ(LeRead32(m.payload, 4), 0u);
            (m.header.subsystem == 0 ? toS : toNext) += m.header.subsystem <= 1 ? 1 : 0;
        }
        EXPECT_EQ(toS, 1);
        EXPECT_EQ(toNext, 1);
    }
}

TEST(VantuSonarController, ShortRepliesAndPulseNamesAreReadWithinTheirPayload)
{
    TempProfile profile;
    NetworkLinks links;
    SonarIF sonar(links);
    sonar.LoadSettings(0);
    // The source argument stands for the link a reply came in on, 1 by default for the command
    // link. The message is freed right after the call, so the controller must copy what it keeps.
    auto reply = [&](std::uint16_t type, Bytes payload, int source = 1) {
        auto h = SonarMessageHeader::Make(type, 2, 0, 0, 0);
        SonarMessage* m = SonarMessageCreate(h, payload);
        sonar.Controller().OnMessage(m, source, 0);
        SonarMessageFree(m);
    };
    // Each of these is shorter than one four-byte word and must leave the rates at their starting
    // value of 1.
    reply(124, Bytes(2));
    reply(142, {});
    reply(1025, Bytes(3));
    EXPECT_EQ(sonar.FormatRateText(0), "Ping Rate 1.000000, ADC Rate 1.000000");
    Bytes pulses(3 * 360, 'x'); // the first name fills its entry, no terminator
    pulses[360] = 'B';
    pulses[361] = 0;
    // The third entry is empty and so ends the list after two names.
    pulses[720] = 0;
    reply(122, pulses);
    std::vector<std::string> names;
    sonar.GetPulseNames(names, 0);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].size(), 360u);
    EXPECT_EQ(names[1], "B");
    pulses[360] = 0;
    reply(122, pulses);
    sonar.GetPulseNames(names, 0);
    EXPECT_EQ(names.size(), 1u) << "an empty entry ends the list";
    Bytes wordy(4);
    LeWriteI32(wordy, 0, 8000);
    reply(124, wordy, 2);
    EXPECT_EQ(sonar.FormatRateText(0), "Ping Rate 1.000000, ADC Rate 1.000000") << "data-link replies are ignored";
    reply(124, wordy);
    EXPECT_EQ(sonar.FormatRateText(0), "Ping Rate 8.000000, ADC Rate 1.000000");
    // The file name takes up the last 320 of the 332 bytes and has no terminator, so its length
    // must be limited by the payload.
    Bytes bottle(332, 'f');
    LeWrite32(bottle, 0, 3);
    reply(444, bottle);
    EXPECT_EQ(sonar.GetBottleStorageStatus().State, 3u);
    EXPECT_EQ(sonar.GetBottleStorageStatus().File.size(), 320u);
    // One byte short, the reply is ignored as a whole. Its bytes are zero, so a state of 0 would
    // show that it had been read anyway.
    reply(444, Bytes(331));
    EXPECT_EQ(sonar.GetBottleStorageStatus().State, 3u);
}

} // namespace
} // namespace vantu::test
