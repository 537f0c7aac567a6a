/*
 * Runs the sonar controller without a sonar: its ports are lambdas that turn a posted command into
 * a row of five numbers, and the test decides when the link is up, when a post fails and how much
 * time passes. A test changes the settings, calls Update and compares the rows gathered since the
 * last Take, while answers from the sonar are fed in by hand. The controller remembers what it has
 * sent, so tests about changes first run one Update and discard the full set that a new link
 * brings. Settings, link state and clock last for the whole test, so the order of its steps
 * matters.
 */
#include "core/LittleEndian.h"
#include "core/MessageDiagnostics.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "subbottom/SonarController.h"
#include "subbottom/tests/SubBottomTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace subbottom::test {
namespace {

using nerivade::LeReadI32;

// The controller with a recording sink and a link counter the test moves.
struct Rig {
    // A row holds type, command type, subsystem, channel and the first payload word. The payloads
    // list grows and is cleared in step with it, so the same index means the same command.
    std::vector<Command> sent;
    std::vector<std::vector<std::uint8_t>> payloads;
    // The tests use 1 and 3 for a link that is up, 0 and 2 for none. A new odd value counts as a
    // reconnect.
    int counter = 1; // connected
    bool refuse = false;
    // Declared before the controller, so the test clock is in place when the controller is built
    // and is still there when it is destroyed.
    platform::clock::ScopedTestClock clock;
    // The lambdas hold this Rig's address, so a Rig has to stay where it was created.
    SonarController controller{SonarController::Ports{
        [this](const void* p, int size, int type, int channel, int commandType, int subsystem) {
            // A nonzero result means not posted. It returns before anything is recorded, so a
            // refused command leaves no row.
            if (refuse)
                return 1;
            const auto* bytes = static_cast<const std::uint8_t*>(p);
            std::vector<std::uint8_t> payload(bytes, bytes + size);
            // The row's order differs from the order of the port's arguments. A payload under four
            // bytes shows as -1, which is how the queries appear, and a longer one shows its first
            // four bytes: "FM 2" reads as 0x32204d46.
            sent.push_back({type, commandType, subsystem, channel,
                            size >= 4 ? LeReadI32(payload, 0) : -1});
            payloads.push_back(payload);
            return 0;
        },
        [this] { return counter; }, [] { return 1500; }}};

    explicit Rig(const SubsystemSettings& s = {}) { controller.SetSettings(s); }
    std::vector<Command> Take()
    {
        // The swap empties the record while handing it over, so the next comparison sees just what
        // came after this call.
        std::vector<Command> out;
        out.swap(sent);
        payloads.clear();
        return out;
    }
    bool Sent(const Command& c) const { return std::find(sent.begin(), sent.end(), c) != sent.end(); }
    int Count(int type) const
    {
        return static_cast<int>(std::count_if(sent.begin(), sent.end(), [type](const Command& c) { return c[0] == type; }));
    }
    void Reply(int type, std::vector<std::uint8_t> payload, int subsystem = 0)
    {
        // Goes straight to the reply handler without building a message around the payload.
        controller.OnReply(type, subsystem, payload);
    }
    static std::vector<std::uint8_t> Word(std::int32_t v)
    {
        std::vector<std::uint8_t> b(4);
        nerivade::LeWriteI32(b, 0, v);
        return b;
    }
};

// The full set after a connect of the default settings, in order.
const std::vector<Command> FullSet = {
    {122, 1, 0, 0, 32},   {140, 0, 0, 0, 8192000}, {140, 1, 0, 0, -1}, {83, 0, 0, 0, 1},
    {124, 0, 0, 0, 4000}, {1101, 0, 0, 0, 273},    {121, 0, 0, 0, 1000}, {121, 0, 0, 1, 1000},
    {140, 0, 0, 0, 1000}, {141, 0, 0, 0, 0},       {83, 0, 0, 0, 1},   {1080, 0, 0, 0, 1},
    {125, 0, 0, 0, 0},    {129, 0, 0, 0, 0},       {129, 1, 0, 0, -1}, {124, 1, 0, 0, -1},
    {142, 1, 0, 0, -1},   {83, 0, 102, 0, 1},      {83, 0, 101, 3, 1}, {83, 0, 101, 2, 1},
    {83, 0, 101, 4, 1},   {40, 1, 0, 0, -1},       {124, 1, 0, 0, -1}};

TEST(SubBottomSonarController, AConnectSendsTheFullSetAndAChangeOnlyItsCommand)
{
    Rig rig;
    rig.controller.Update();
    EXPECT_EQ(rig.Take(), FullSet);
    // Nothing changed: nothing sent.
    rig.controller.Update();
    EXPECT_TRUE(rig.Take().empty());

    struct Case {
        const char* name;
        std::function<void(SubsystemSettings&)> change;
        std::vector<Command> expected;
    };
    // The cases run in order on one controller, and each starts from the settings the previous one
    // left. That is why the range case sends 5500: it is the rate of 5.5 set just before, times
    // 1000. The two queries at the end of each expected list come with any change of settings,
    // even one that sends no command of its own.
    const Case cases[] = {
        {"ping rate", [](SubsystemSettings& s) { s.PingRate = 5.5f; },
         {{124, 0, 0, 0, 5500}, {124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}},
        {"range", [](SubsystemSettings& s) { s.RangeOrRate = 1; },
         {{128, 0, 0, 0, 5500}, {124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}},
        {"sonar on", [](SubsystemSettings& s) { s.SonarOn = 1; },
         {{120, 0, 0, 0, 1}, {124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}},
        {"pulse", [](SubsystemSettings& s) { s.Pulse = "FM 2-12 kHz 20 ms"; },
         {{123, 0, 0, 0, 0x32204d46}, {262, 1, 0, 0, -1}, {124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}},
        {"gain", [](SubsystemSettings& s) { s.ADCGain[0] = 4; },
         {{140, 0, 0, 0, 4000}, {141, 0, 0, 0, 0}, {124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}},
        {"overall power, one transducer", [](SubsystemSettings& s) { s.OverallPulsePower = 50; },
         {{121, 0, 0, 0, 500}, {121, 0, 0, 1, 500}, {124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}},
        {"special options 0 is never sent", [](SubsystemSettings& s) { s.SpecialOptions = 0; },
         {{124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}},
        {"an empty pulse is never sent", [](SubsystemSettings& s) { s.Pulse.clear(); },
         {{124, 1, 0, 0, -1}, {142, 1, 0, 0, -1}}},
    };
    for (const Case& c : cases) {
        SubsystemSettings s = rig.controller.GetSettings();
        c.change(s);
        rig.controller.SetSettings(s);
        rig.controller.Update();
        EXPECT_EQ(rig.Take(), c.expected) << c.name;
    }

    // A reconnect sends everything again but does not switch the transmitter.
    rig.counter = 2;
    rig.controller.Update();
    EXPECT_TRUE(rig.Take().empty());
    rig.counter = 3;
    rig.controller.Update();
    EXPECT_TRUE(rig.Sent({122, 1, 0, 0, 32}));
    // SonarOn is still 1 from the cases above, so its absence here is deliberate: a link that
    // returns must not start the transmitter by itself.
    EXPECT_EQ(rig.Count(120), 0);
    rig.Take();
    // The sonar's re-send request does the same.
    rig.Reply(1010, {});
    rig.controller.Update();
    EXPECT_TRUE(rig.Sent({140, 0, 0, 0, 8192000}));
    EXPECT_EQ(rig.Count(120), 0);
}

TEST(SubBottomSonarController, SettingsBeyondTheRulesSendNothingOrOnlyWhatTheyMay)
{
    struct Case {
        const char* name;
        std::function<void(SubsystemSettings&)> settings;
        std::function<void(Rig&)> check;
    };
    // The values lie just past a limit or far beyond it: 129 is the first subsystem outside the
    // range, and 30 inputs give 8 enables. A power of 1e30 has to be limited before it becomes an
    // integer, because converting a float that does not fit is undefined in C++.
    const Case cases[] = {
        {"subsystem outside 0..128: only the serial settings and the poll",
         [](SubsystemSettings& s) { s.SubSystem = 129; },
         [](Rig& r) {
             EXPECT_EQ(r.sent, (std::vector<Command>{{83, 0, 102, 0, 1}, {83, 0, 101, 3, 1}, {83, 0, 101, 2, 1},
                                                     {83, 0, 101, 4, 1}, {40, 1, 0, 0, -1}, {124, 1, 0, 0, -1}}));
         }},
        {"a slave sends the probes, the channel enables and the queries only",
         [](SubsystemSettings& s) { s.EnableControl = 0; },
         [](Rig& r) {
             EXPECT_EQ(r.Count(121), 0);
             EXPECT_EQ(r.Count(1101), 0);
             EXPECT_TRUE(r.Sent({83, 0, 0, 0, 1}));
             EXPECT_TRUE(r.Sent({140, 0, 0, 0, 8192000}));
         }},
        {"two transducers, three inputs, channels beyond 8 never",
         [](SubsystemSettings& s) {
             s.Transducers = 2;
             s.InputChannels = 30;
             // Just the second transducer is lowered. Its 50 percent is sent as 500 on channel 1.
             s.PulsePower[1] = 50;
         },
         [](Rig& r) {
             EXPECT_TRUE(r.Sent({121, 0, 0, 1, 500}));
             EXPECT_EQ(r.Count(121), 2);
             EXPECT_EQ(r.Count(1080), 8);
         }},
        {"a power out of all proportion is held at the integer limit",
         [](SubsystemSettings& s) { s.OverallPulsePower = 1e30f; },
         [](Rig& r) { EXPECT_TRUE(r.Sent({121, 0, 0, 0, 2147483647})); }},
    };
    for (const Case& c : cases) {
        SubsystemSettings s;
        c.settings(s);
        // The settings are in place before the first Update, so the full set is already shaped by
        // them.
        Rig rig(s);
        rig.controller.Update();
        c.check(rig);
    }
    // Without links the controller never sends.
    Rig none;
    none.counter = 0;
    none.controller.Update();
    EXPECT_TRUE(none.sent.empty());
}

TEST(SubBottomSonarController, RepliesAreKeptOnlyWhenWholeAndForThisSubsystem)
{
    Rig rig;
    rig.controller.Update();
    rig.Take();
    // The counter is shared by the whole program, so the test compares with its value at this
    // point.
    const std::uint64_t diagnostics = nerivade::MessageDiagnosticCount();

    // Pulse list: 5 entries, the third empty, yields two names.
    std::vector<std::uint8_t> list(5 * 360, 0);
    for (int i : {0, 1, 3, 4})
        std::memcpy(list.data() + i * 360, "Pulse X", 7);
    // Overwrites entry 1, which then has no zero byte in its name field. Entry 2 was left zeroed
    // and ends the list, so entries 3 and 4 are not reached.
    std::memset(list.data() + 360, 'N', 200); // a name without its end stays inside its field
    rig.Reply(122, list, 5);
    EXPECT_TRUE(rig.controller.GetPulseNames().empty()) << "not for subsystem 0";
    rig.Reply(122, list);
    const auto names = rig.controller.GetPulseNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].size(), static_cast<std::size_t>(SonarController::PulseNameBytes));

    // Short replies change nothing.
    rig.Reply(124, {1, 2});
    rig.Reply(142, {});
    rig.Reply(262, {9});
    // 1.0 and 1000 are the values held before any valid reply has arrived.
    EXPECT_EQ(rig.controller.GetPingRateReply(), 1.0);
    EXPECT_EQ(rig.controller.GetConverterRateReply(), 1000);
    // One diagnostic for each of the three short replies. The pulse list for subsystem 5 was
    // ignored without one.
    EXPECT_EQ(nerivade::MessageDiagnosticCount(), diagnostics + 3);

    // The gain probe: the first answer is kept, a second one ignored.
    rig.Reply(140, Rig::Word(777));
    rig.Reply(140, Rig::Word(888));
    EXPECT_EQ(rig.controller.GetGainProbeReply(), 777);

    // A converter rate: the window follows, in samples of the new rate;
    // 0 samples of depth asks for 250000.
    SubsystemSettings s = rig.controller.GetSettings();
    s.ADCDepth = 0.0f;
    s.ADCDelay = 15.0f;
    rig.controller.SetSettings(s);
    rig.controller.Update();
    // Clears what the new settings caused, so the first row after the reply is the controller's
    // answer to it. That answer is sent while the reply is handled, without an Update.
    rig.Take();
    rig.Reply(142, Rig::Word(20000 * 1000));
    // front() on an empty vector is undefined, so the test has to stop here if nothing was sent.
    ASSERT_FALSE(rig.sent.empty());
    ASSERT_EQ(rig.sent.front()[0], 81);
    const auto& window = rig.payloads.front();
    // The sound travels down and back: 2 x 15 m / 1500 m/s = 0.02 s, which is 400 samples at 20
    // kHz.
    EXPECT_EQ(nerivade::LeReadI32(window, 4), 400); // 15 m at 1500 m/s and 20 kHz
    EXPECT_EQ(nerivade::LeReadI32(window, 8), 0);
    EXPECT_EQ(nerivade::LeReadI32(window, 12), 250000);

    // The reflection coefficient the sonar reports becomes the setting's.
    const int count = rig.controller.GetSettingsChangeCount();
    rig.Reply(262, Rig::Word(-123));
    EXPECT_EQ(rig.controller.GetSettings().ReflectionCoef, -123);
    // The controller has changed a setting itself, and the counter is how others can notice it.
    EXPECT_EQ(rig.controller.GetSettingsChangeCount(), count + 1);

    // A status shorter than 100 bytes keeps the old one but delays the poll.
    rig.Reply(40, std::vector<std::uint8_t>(100, 7));
    ASSERT_TRUE(rig.controller.GetFreshStatus().has_value());
    rig.clock.AdvanceMs(6000);
    rig.Reply(40, std::vector<std::uint8_t>(20, 1));
    // The whole status is now 12 s old, but the last reply of its type came 6 s ago. The status
    // still counts as fresh, and no poll is due yet.
    rig.clock.AdvanceMs(6000);
    rig.Take();
    rig.controller.Update();
    EXPECT_EQ(rig.Count(40), 0);
    EXPECT_EQ((*rig.controller.GetFreshStatus())[0], 7);
    // Now 17 s since the whole status and 11 s since the short one, so the first is no longer
    // given out and a poll goes out.
    rig.clock.AdvanceMs(5000);
    EXPECT_FALSE(rig.controller.GetFreshStatus().has_value()) << "17 s old";
    rig.controller.Update();
    EXPECT_EQ(rig.Count(40), 1);
}

TEST(SubBottomSonarController, PlaybackStopsTheControllerAfterOneLastUpdate)
{
    FakeStorage storage;
    Rig rig;
    // Set before the first Update, so the full set goes out while playback is already on. After
    // that even a changed ping rate sends nothing.
    storage.acquireMode = 1;
    rig.controller.Update(); // the first update that sees playback still runs
    EXPECT_FALSE(rig.Take().empty());
    SubsystemSettings s = rig.controller.GetSettings();
    s.PingRate = 9;
    rig.controller.SetSettings(s);
    rig.controller.Update();
    EXPECT_TRUE(rig.Take().empty());
    // Replies are not taken either.
    nerivade::SonarMessageHeader h = nerivade::SonarMessageHeader::Make(124, 2, 0, 0, 4);
    auto* m = nerivade::SonarMessageCreate(h, Rig::Word(5000));
    // The message still belongs to the test after the call and is freed here.
    rig.controller.OnMessage(m, SonarController::CommandLink, 0);
    nerivade::SonarMessageFree(m);
    EXPECT_EQ(rig.controller.GetReplyCount(), 0);
}

TEST(SubBottomSonarController, ACommandThatCouldNotBePostedIsSentAgain)
{
    Rig rig;
    rig.controller.Update();
    rig.Take();
    SubsystemSettings s = rig.controller.GetSettings();
    s.Trigger = 2;
    rig.controller.SetSettings(s);
    rig.refuse = true;
    // The command is tried and refused. No setting changes after this, so the next Update can send
    // it only because the failure left it pending.
    rig.controller.Update();
    rig.refuse = false;
    rig.controller.Update();
    EXPECT_TRUE(rig.Sent({125, 0, 0, 0, 2}));
    rig.Take();
    rig.controller.Update();
    // Once posted, the command counts as sent and must not be repeated.
    EXPECT_FALSE(rig.Sent({125, 0, 0, 0, 2}));
}

} // namespace
} // namespace subbottom::test
