// Settings changes stored through SonarIF and the exact commands that leave
// for the sonar on Update.

#include "core/tests/SonarTestSupport.h"

#include <algorithm>

namespace nerivade::test {
namespace {

// Order and repeats survive the filter, so a comparison with an expected list still checks the
// sequence in which the chosen types left. The order of the types argument plays no part.
std::vector<Command> OfTypes(const std::vector<Command>& all, std::initializer_list<int> types)
{
    std::vector<Command> out;
    for (const Command& c : all)
        if (std::find(types.begin(), types.end(), c.type) != types.end())
            out.push_back(c);
    return out;
}

TEST(SonarCommandSender, OneChangedEnableSendsOnlyThatFieldAndTheRateQueries)
{
    SonarRig rig(4); // slots 1 and 2 installed and controlled
    rig.LoadAndConnect();

    // Slot 1 speaks for subsystem 20 and slot 2 for 21. Change sends as well as stores: Take
    // follows it with no Update in between.
    rig.Change(1, [](SubsystemSettings& s) { s.Enable[1] = 0; });

    const std::vector<Command> expected = {
        Set(83, 20, 1, 0), Set(83, 20, 1, 0), // channel pass, then the gain pass
        Query(124, 20), Query(142, 20), Query(124, 21), Query(142, 21),
    };
    // The whole list is compared, so one command too many fails the test. Take also empties the
    // link, which the second check below relies on.
    EXPECT_EQ(rig.link.Take(), expected);

    // Nothing stored, nothing sent.
    rig.sonar.Update();
    EXPECT_TRUE(rig.link.Take().empty());
}

TEST(SonarCommandSender, PingRateGoesOutAsRateOrScaledRange)
{
    // Values leave in thousandths: a rate of 12.5 goes out in type 124 as 12500, a range of 75
    // with a factor of 2 in type 128 as 75 * 2 * 1000 = 150000. In the last row the retardation of
    // 2 drops out along with the factor of 5, leaving 75 * 1000 = 75000.
    struct Case {
        int rangeOrRate;
        float pingRate, rangeFactor, retardation;
        Command expected;
    } cases[] = {
        {0, 12.5f, 1.0f, 1.0f, Set(124, 20, 0, 12500)},
        {1, 75.0f, 2.0f, 1.0f, Set(128, 20, 0, 150000)},
        {1, 75.0f, 1.0f, 2.0f, Set(128, 20, 0, 150000)},
        {1, 75.0f, 5.0f, 2.0f, Set(128, 20, 0, 75000)}, // a factor beyond 4 is not applied
    };
    for (const Case& c : cases) {
        SonarRig rig(4);
        rig.LoadAndConnect();
        rig.Change(1, [&](SubsystemSettings& s) {
            s.RangeOrRate = c.rangeOrRate;
            s.PingRate = c.pingRate;
            s.RangeFactor = c.rangeFactor;
            s.RetardationFactor = c.retardation;
        });
        // Type 124 is also the rate query that follows a change, so the front of the filtered list
        // is compared: the new value must leave before the query.
        EXPECT_EQ(OfTypes(rig.link.Take(), {124, 128}).front(), c.expected) << c.pingRate << " " << c.rangeFactor;
    }
}

TEST(SonarCommandSender, ReconnectSendsEverythingAndALinkDownSendsNothing)
{
    SonarRig rig(4);
    rig.sonar.LoadSettings();

    // Down: stored settings wait.
    rig.Change(2, [](SubsystemSettings& s) { s.ADCGain[0] = 8.0f; });
    EXPECT_TRUE(rig.link.Take().empty());
    EXPECT_GT(rig.host.refreshes, 0);

    // Up: start-up queries, then the whole of every active controlled slot.
    rig.link.SetCounter(1);
    // An odd connection counter means connected. This Update sees the new connection and sends
    // without a further settings change.
    rig.sonar.Update();
    std::vector<Command> all = rig.link.Take();
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(all[0], Query(2042, 102));
    EXPECT_EQ(all[1], Query(182, 0));
    EXPECT_EQ(all[2], Query(200, 0));
    EXPECT_EQ(rig.host.systemCheckClears, 1);
    EXPECT_EQ(rig.host.fishClears, 1);
    const std::vector<Command> structure = {
        Set(133, 20, 0, 0), {122, 1, 20, 0, Words({30})}, {132, 1, 20, 0, Words({30})},
        Set(133, 21, 0, 0), {122, 1, 21, 0, Words({30})}, {132, 1, 21, 0, Words({30})},
    };
    EXPECT_EQ(OfTypes(all, {122, 132, 133}), structure);
    const auto gains = OfTypes(all, {140});
    ASSERT_EQ(gains.size(), 4u); // two input channels on each side-scan slot
    // Indexes 0 and 1 belong to subsystem 20, so 2 is the first channel of 21. Its 8000 is the
    // gain of 8.0 stored while the link was down.
    EXPECT_EQ(gains[2], Set(140, 21, 0, 8000));
    EXPECT_EQ(OfTypes(all, {1210}).size(), 1u);
    // 43 in total. The first product, 8, is two slots with two channels, sent once in the channel
    // pass and again in the gain pass.
    EXPECT_EQ(OfTypes(all, {83}).size(), 2u * 2u * 2u + 2u * 17u + 1u);
    // Slot 0 is neither controlled nor installed: no gain, rate or query of it.
    for (const Command& c : OfTypes(all, {83, 124, 128, 140, 142}))
        EXPECT_NE(c.subsystem, 0) << c;

    // The sonar asks to be treated as reconnected: the next Update resends.
    rig.Feed(Reply(1010, 0, {}));
    rig.sonar.Update();
    // Three start-up queries and one 133 for each of the two slots make 5. The connection counter
    // was not touched, so it is the 1010 reply that brings the resend.
    EXPECT_EQ(OfTypes(rig.link.Take(), {2042, 182, 200, 133}).size(), 5u);
}

TEST(SonarCommandSender, AdcRateReplySendsTheAcquisitionWindow)
{
    SonarRig rig(4);
    rig.LoadAndConnect();
    // 25 kHz, 1500 m/s, 100 m: 3333 samples, rounded up to even.
    rig.Feed(Reply(142, 20, Words({25000000})));
    // The sample count at offset 8 is the two-way travel time at the ADC rate: 2 * 100 / 1500 *
    // 25000 = 3333.3, raised to the even 3334. Offset 12 holds twice that, 6668.
    const std::vector<std::uint8_t> window = [] {
        std::vector<std::uint8_t> w(16);
        LeWrite16(w, 0, 1);
        LeWrite16(w, 2, 1);
        LeWriteI32(w, 4, 0);
        LeWriteI32(w, 8, 3334);
        LeWriteI32(w, 12, 6668);
        return w;
    }();
    const std::vector<Command> expected = {
        {81, 0, 20, 0, window}, {441, 0, 20, 0, window}, {81, 0, 20, 1, window}, {441, 0, 20, 1, window},
        Query(124, 20),
    };
    EXPECT_EQ(rig.link.Take(), expected);
    EXPECT_EQ(rig.sonar.FormatRateText(1), "Ping Rate 1.000000, ADC Rate 25000.000000");

    // The same rate again sends nothing; a new range sends the window again.
    rig.Feed(Reply(142, 20, Words({25000000})));
    EXPECT_TRUE(rig.link.Take().empty());
    rig.Change(1, [](SubsystemSettings& s) { s.PingRate = 50.0f; });
    // The change sends commands of its own; they are dropped here so that sent[0] below is the
    // first answer to the rate reply.
    rig.link.Take();
    rig.Feed(Reply(142, 20, Words({25000000})));
    const auto sent = rig.link.Take();
    ASSERT_FALSE(sent.empty());
    // 2 * 50 / 1500 * 25000 is cut to 1666, which is already even, so nothing is added, unlike
    // 3333 above.
    EXPECT_EQ(LeReadI32(sent[0].payload, 8), 1666); // 1666.7 samples
}

TEST(SonarCommandSender, SerialAndResponderChanges)
{
    SonarRig rig(4);
    rig.LoadAndConnect();

    SonarSerialSettings serial = rig.sonar.GetSerialSensorSettings();
    serial.Request2021Count += 1;
    serial.EnableLowRateAnalogInputs = 0;
    rig.sonar.SetSerialSensorSettings(serial);
    rig.sonar.Update();
    std::vector<Command> expected = {Set(83, 102, 0, 0), {2021, 0, 101, 3, {}}};
    std::vector<Command> sent = rig.link.Take();
    // Rate queries can leave in the same Update; they are taken out so that the comparison covers
    // the two serial commands alone.
    sent.erase(std::remove_if(sent.begin(), sent.end(), [](const Command& c) { return c.type == 124 || c.type == 142; }),
               sent.end());
    EXPECT_EQ(sent, expected);

    ResponderSettings responder = rig.sonar.GetResponderSettings();
    responder.TriggerRate = 4.0f;
    responder.Further[26] = 0xABCD;
    rig.sonar.SetResponderSettings(responder);
    rig.sonar.Update();
    const auto blocks = OfTypes(rig.link.Take(), {1210});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].subsystem, 90);
    ASSERT_EQ(blocks[0].payload.size(), 136u);
    EXPECT_EQ(LeReadI32(blocks[0].payload, 0), 11);
    EXPECT_EQ(LeReadFloat(blocks[0].payload, 24), 4.0f);
    // The further words start at offset 28, right behind the trigger rate at 24, so index 26 lies
    // at 28 + 26 * 4 = 132 and ends the 136-byte payload.
    EXPECT_EQ(LeRead32(blocks[0].payload, 132), 0xABCDu);
}

TEST(SonarCommandSender, SettingsTextsAreCutToTheirPayloads)
{
    SonarRig rig(5); // slot 0 controlled
    rig.LoadAndConnect();
    rig.Change(0, [](SubsystemSettings& s) {
        s.Pulse = std::string(300, 'p');
        s.RemoteBaseName = std::string(200, 'b');
        s.RemoteFileName = std::string(200, 'f');
    });
    const auto sent = rig.link.Take();
    for (int type : {123, 427}) {
        const auto found = OfTypes(sent, {type});
        ASSERT_EQ(found.size(), 1u) << type;
        ASSERT_EQ(found[0].payload.size(), 256u);
        // Byte 254 is the last one left for text. An 'f' there in type 427 shows the file name
        // placed behind the 200 letters of the base name and cut; alone it would end at index 199.
        EXPECT_EQ(found[0].payload[254], type == 123 ? 'p' : 'f');
        EXPECT_EQ(found[0].payload[255], 0);
    }
}

// Coupled side-scan types: the controller couples the two triggers itself
// once something that affects the coupling was sent.
TEST(SonarCommandSender, TriggerCouplingRules)
{
    // The three words of type 129 are a subsystem, a decimator and a delay in thousandths: the
    // external 3 and 7 of the ini text give {21, 3, 7000}, the internal 2 gives {21, 2, 0}. The
    // last two fields are the Trigger values expected in the stored settings, with -1 for a side
    // that is not checked.
    struct Case {
        const char* name;
        int on1, on2, couplingMode, pulseMode, systemType;
        std::vector<Command> expected;
        int trigger1, trigger2;
    } cases[] = {
        {"only the low side on", 1, 0, 21, 0, 20, {Set(125, 20, 0, 0)}, 0, -1},
        {"only the high side, external trigger", 0, 1, 257, 0, 20,
         {SetWords(129, 21, 0, {21, 3, 7000}), Set(125, 21, 0, 1)}, -1, 1},
        {"both, low side leads", 1, 1, 20, 0, 20,
         {Set(125, 20, 0, 0), SetWords(129, 21, 0, {20, 2, 0}), Set(125, 21, 0, 2)}, 0, 2},
        {"both, high side leads", 1, 1, 21, 0, 20,
         {Set(125, 21, 0, 0), SetWords(129, 20, 0, {21, 2, 0}), Set(125, 20, 0, 2)}, 2, 0},
        {"both, high side leads, type 34 names itself", 1, 1, 21, 0, 34,
         {Set(125, 21, 0, 0), SetWords(129, 20, 0, {20, 2, 0}), Set(125, 20, 0, 2)}, 2, 0},
        {"both, external trigger", 1, 1, 257, 0, 20,
         {SetWords(129, 21, 0, {21, 3, 7000}), Set(125, 21, 0, 1), SetWords(129, 20, 0, {21, 2, 0}),
          Set(125, 20, 0, 2)},
         2, 1},
        {"multi-pulse without the system flag frees both", 1, 1, 21, 1, 20,
         {Set(125, 21, 0, 0), Set(125, 20, 0, 0)}, 0, 0},
    };
    for (const Case& c : cases) {
        SonarRig rig(c.systemType,
                     "[SBSonar1]\nInternalCouplingDecimator=2\nExternalCouplingDecimator=3\nExternalCouplingDelay=7\n");
        rig.LoadAndConnect();
        for (int slot = 1; slot <= 2; ++slot) {
            SubsystemSettings s = rig.sonar.GetSettings(slot);
            s.SonarOn = slot == 1 ? c.on1 : c.on2;
            s.PulseMode = c.pulseMode;
            s.PulseReselect = -1; // keep the pulse choice out of this
            if (slot == 1)
                s.CouplingMode = c.couplingMode;
            // SetSettings stores without sending, so both slots are in place before the single
            // Update. A send in between would couple the triggers on half of the case.
            rig.sonar.SetSettings(s, slot);
        }
        const int before = rig.sonar.GetSettingsChangeCount();
        rig.sonar.Update();
        const std::vector<Command> sent = rig.link.Take();
        // The coupling follows the last query of the subsystem sends.
        auto last = std::find_if(sent.rbegin(), sent.rend(), [](const Command& x) { return x.type == 142; });
        // base() of a reverse iterator points one past the element found, so the range starts
        // right after the last 142. If no 142 was sent it is the beginning, and the whole list is
        // searched.
        const std::vector<Command> coupling(last.base(), sent.end());
        EXPECT_EQ(OfTypes(coupling, {125, 129}), c.expected) << c.name;
        if (c.trigger1 >= 0) {
            EXPECT_EQ(rig.sonar.GetSettings(1).Trigger, c.trigger1) << c.name;
        }
        if (c.trigger2 >= 0) {
            EXPECT_EQ(rig.sonar.GetSettings(2).Trigger, c.trigger2) << c.name;
        }
        // The controller writes Trigger into the stored settings itself, and that must not count
        // as a settings change.
        EXPECT_EQ(rig.sonar.GetSettingsChangeCount(), before) << c.name;
    }
}

// Builds a long-form table entry, zero wherever nothing is written. A name of 80 letters or more
// fills its field with no terminator. The pulse class is the code divided by 16, so 0x30 is class
// 3.
std::vector<std::uint8_t> PulseEntry(const std::string& name, std::uint16_t code, float rate, float length)
{
    std::vector<std::uint8_t> e(PulseTable::EntrySize);
    std::memcpy(e.data(), name.data(), std::min<std::size_t>(name.size(), 80));
    LeWrite16(e, 80, code);
    LeWriteFloat(e, 84, rate);
    LeWriteFloat(e, 220, length);
    return e;
}

std::vector<std::uint8_t> Table(std::initializer_list<std::vector<std::uint8_t>> entries)
{
    std::vector<std::uint8_t> out;
    for (const auto& e : entries)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

TEST(SonarCommandSender, PulseChoice)
{
    // Reach L = (class / rate - length * 0.00125) * 750.
    const auto table = PulseTable::FromEntries(Table({
        PulseEntry("short", 0x10, 10.0f, 0.0f),   // class 1, reach 75
        PulseEntry("long", 0x10, 10.0f, 40.0f),   // class 1, reach 37.5
        PulseEntry("fast", 0x20, 20.0f, 0.0f),    // class 2, reach 75
        PulseEntry("wide", 0x30, 10.0f, 0.0f),    // class 3, reach 225
        PulseEntry("none", 0x10, 0.0f, 0.0f),     // no rate: never
        PulseEntry("", 0x10, 10.0f, 0.0f),        // ends the table
        PulseEntry("after", 0x10, 100.0f, 0.0f),
    }));
    // The ceiling is exclusive: 2 leaves class 1, and 1 leaves nothing. The entry "after" would
    // reach 1 / 100 * 750 = 7.5 and fit a range of 10, so the "long" expected there also shows
    // that the empty name ends the table.
    struct Case {
        float range;
        int ceiling;
        const char* expected; // null: no choice
    } cases[] = {
        {100.0f, 5, "fast"},  // class 3 reaches too far; the highest class within range wins
        {300.0f, 5, "wide"},
        {100.0f, 2, "long"},  // class 1 only; equal class, longer pulse
        {50.0f, 2, "long"},   // only the long pulse fits
        {10.0f, 2, "long"},   // nothing fits: the shortest reach
        {10.0f, 1, nullptr},  // no class below the ceiling
    };
    for (const Case& c : cases) {
        const auto choice = table->Choose(c.range, c.ceiling);
        if (!c.expected) {
            EXPECT_FALSE(choice) << c.range;
            continue;
        }
        ASSERT_TRUE(choice) << c.range;
        EXPECT_EQ(PulseTable::Name(table->Entry(*choice)), c.expected) << c.range << " " << c.ceiling;
    }
    EXPECT_EQ(PulseTable::ClassCeiling(0, 1), 2);
    EXPECT_EQ(PulseTable::ClassCeiling(2, 3), 3);
    EXPECT_EQ(PulseTable::ClassCeiling(0, 3), 4);
    EXPECT_EQ(PulseTable::ClassCeiling(0, 7), 5);

    // Switching the sonar on chooses from the slot's table and sends the name.
    SonarRig rig(20);
    rig.LoadAndConnect();
    // The table has to arrive before the sonar is switched on, since the choice is made from what
    // the slot holds then.
    rig.Feed(Reply(132, 20, Table({PulseEntry("short", 0x10, 10.0f, 0.0f), PulseEntry("wide", 0x30, 10.0f, 0.0f)})));
    rig.Change(1, [](SubsystemSettings& s) {
        s.SonarOn = 1;
        s.PulseClassLimitB = 0;
        // PingRate holds the range here. "wide" reaches 225, within 300, and its class 3 beats
        // class 1 of "short".
        s.PingRate = 300.0f;
    });
    const auto pulses = OfTypes(rig.link.Take(), {123});
    ASSERT_EQ(pulses.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(pulses[0].payload.data()), "wide");
    EXPECT_EQ(rig.sonar.GetSettings(1).Pulse, "wide");
    EXPECT_EQ(rig.sonar.GetSettings(1).PulseReselect, 2); // the coupling asks again next time
}

} // namespace
} // namespace nerivade::test
