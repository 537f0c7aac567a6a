// The sonar's replies on the command link and what the controller keeps of
// them; malformed replies; readers that outlive a replaced table or record.

#include "core/MessageProcessor.h"
#include "core/tests/SonarTestSupport.h"
#include "platform/testing/Wait.h"

#include <atomic>
#include <thread>

namespace nerivade::test {
namespace {

// Lays out one 360-byte entry of the short form, as a 122 reply carries it. The values differ from
// field to field, so a field rebuilt from the wrong offset shows up in the checks.
std::vector<std::uint8_t> ShortEntry(const std::string& name, std::uint16_t code)
{
    std::vector<std::uint8_t> e(PulseTable::ShortEntrySize);
    std::memcpy(e.data(), name.data(), std::min<std::size_t>(name.size(), 80));
    LeWrite16(e, 80, code);
    e[82] = 12;
    e[83] = 34;
    LeWrite32(e, 84, 5);
    LeWrite32(e, 88, 6);
    LeWrite32(e, 92, 7);
    LeWrite16(e, 96, 0x0102);
    e[100] = 'T';
    LeWrite32(e, 356, 0xCAFE);
    return e;
}

TEST(SonarController, RepliesAreKeptPerMatchingSlot)
{
    SonarRig rig(4);
    rig.sonar.LoadSettings();
    SonarController& c = rig.sonar.Controller();

    // 122 with 700 bytes: one rebuilt entry and 16 zero bytes.
    std::vector<std::uint8_t> reply = ShortEntry("chirp", 0x23);
    reply.resize(700);
    rig.Feed(Reply(122, 20, reply));
    auto table = rig.sonar.GetPulseTable(1);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->Bytes().size(), PulseTable::EntrySize + 16);
    EXPECT_EQ(table->EntryCount(), 1u);
    const auto e = table->Entry(0);
    EXPECT_EQ(PulseTable::Name(e), "chirp");
    EXPECT_EQ(PulseTable::PulseClass(e), 2);
    EXPECT_EQ(LeRead16(e, 82), 1);
    // The single bytes and integers of the short form become floats in the long one: byte 82, a
    // 12, is read back as 12.0.
    EXPECT_EQ(PulseTable::Rate(e), 12.0f);
    EXPECT_EQ(LeReadFloat(e, 88), 34.0f);
    EXPECT_EQ(LeReadFloat(e, 92 + 60), 5.0f);
    EXPECT_EQ(LeReadFloat(e, 156), 6.0f);
    EXPECT_EQ(PulseTable::Length(e), 7.0f);
    EXPECT_EQ(LeRead16(e, 284), 0x0102);
    EXPECT_EQ(e[288], 'T');
    EXPECT_EQ(LeRead32(e, 544), 0xCAFEu);
    EXPECT_EQ(rig.sonar.GetPulseTableVersion(1), 1);
    EXPECT_EQ(rig.sonar.GetPulseTableVersion(2), 0);
    EXPECT_FALSE(rig.sonar.GetPulseTable(2));

    // The received form wins over the rebuilt one.
    std::vector<std::uint8_t> full(PulseTable::EntrySize);
    std::memcpy(full.data(), "direct", 6);
    rig.Feed(Reply(132, 20, full));
    EXPECT_EQ(PulseTable::Name(rig.sonar.GetPulseTable(1)->Entry(0)), "direct");
    // The version counts stored replies of either form, so the 122 and then the 132 make 2.
    EXPECT_EQ(rig.sonar.GetPulseTableVersion(1), 2);

    rig.Feed(Reply(124, 21, Words({6000})));
    EXPECT_EQ(c.GetReportedPingRate(2), 6000);
    EXPECT_EQ(c.GetReportedPingRate(1), 1000);

    rig.Feed(Reply(140, 20, Words({250}), 3));
    EXPECT_EQ(rig.sonar.GetChannelScale(1, 3), 250);
    rig.Feed(Reply(140, 20, Words({99}), 12)); // no channel 12
    // A channel out of range reads as 1, and the 99 is not kept.
    EXPECT_EQ(rig.sonar.GetChannelScale(1, 12), 1);
    EXPECT_EQ(rig.sonar.GetChannelScale(1, 0), 1000);
    EXPECT_EQ(rig.sonar.GetChannelScale(1, 2), 0);

    // Diagnostics: started results are unknown until the sonar answers.
    rig.sonar.RunDiagnostic(5, 21, 1);
    EXPECT_EQ(rig.link.Take(), std::vector<Command>{(Command{1003, 1, 21, 1, Words({5}, 264)})});
    // Neither call may send: 6 is no valid diagnostic, and subsystem 5 belongs to no slot.
    rig.sonar.RunDiagnostic(6, 21, 1);
    rig.sonar.RunDiagnostic(0, 5, 0);
    EXPECT_TRUE(rig.link.Take().empty());
    rig.Feed(Reply(1003, 21, Words({5, 77}, 264), 2));
    rig.Feed(Reply(1003, 5, Words({1, 88}, 264), 0));
    // The reply carries the diagnostic, 5, and the result, 77; its subsystem and channel lead to
    // slot 2, channel 2. Channel 1 was started but not answered, hence -1. The 88 for diagnostic 1
    // came from a subsystem without a slot and is dropped. -2 marks a diagnostic or slot out of
    // range, here 6 and 3.
    EXPECT_EQ(rig.sonar.GetDiagnosticResult(5, 2, 2), 77);
    EXPECT_EQ(rig.sonar.GetDiagnosticResult(5, 2, 1), -1);
    EXPECT_EQ(rig.sonar.GetDiagnosticResult(1, 0, 0), -1);
    EXPECT_EQ(rig.sonar.GetDiagnosticResult(6, 0, 0), -2);
    EXPECT_EQ(rig.sonar.GetDiagnosticResult(0, 3, 0), -2);

    // 3650 bytes of configurations: ten are kept.
    std::vector<std::uint8_t> list(3650);
    // Entries are 364 bytes, so this is the first byte of the tenth. 10 * 364 = 3640, and the 10
    // bytes left over make no entry.
    list[9 * 364] = 'J';
    rig.Feed(Reply(200, 0, list));
    EXPECT_EQ(c.GetConfigCount(), 10);
    EXPECT_EQ(c.GetConfigListVersion(), 1);
    std::array<std::uint8_t, 364> entry{};
    EXPECT_TRUE(c.GetConfigEntry(9, entry));
    EXPECT_EQ(entry[0], 'J');
    EXPECT_FALSE(c.GetConfigEntry(10, entry));

    rig.Feed(Reply(182, 0, Words({30})));
    EXPECT_TRUE(c.SystemFlag());
    // Besides setting the system flag, the 182 reply marks the slot for a new pulse choice.
    EXPECT_EQ(rig.sonar.GetSettings(2).PulseReselect, 1);
}

TEST(SonarController, OnlyRepliesFromTheCommandLinkCount)
{
    SonarRig rig(4);
    rig.sonar.LoadSettings();
    SonarController& c = rig.sonar.Controller();
    rig.Feed(Reply(124, 20, Words({5})), 2);                    // data link
    rig.Feed(Reply(124, 20, Words({5}), 0, 1));                 // a query, not a reply
    EXPECT_EQ(c.GetAnswerCount(), 0);
    EXPECT_EQ(c.GetReplyCount(), 0);
    EXPECT_EQ(c.GetReportedPingRate(1), 1000);
    // The same reply as the two above, now on the command link and with the reply command type, so
    // the refusals can come from nothing but those two values.
    rig.Feed(Reply(124, 20, Words({5})));
    EXPECT_EQ(c.GetAnswerCount(), 1);
    EXPECT_EQ(c.GetReplyCount(), 1);
}

TEST(SonarController, StatusAndArrayRepliesGoOnToTheDataHub)
{
    SonarRig rig(41);
    rig.sonar.LoadSettings();
    std::vector<std::uint8_t> status(120, 0x5A);
    rig.Feed(Reply(40, 0, status));
    EXPECT_EQ(rig.sonar.GetLastType40Reply()[99], 0x5A);
    ASSERT_EQ(rig.link.posted.size(), 1u);
    // A 16-byte header and 100 bytes of status: the last 20 of the 120 received are cut, and the
    // length at offset 12 is written to match.
    EXPECT_EQ(rig.link.posted[0].size(), 116u);
    EXPECT_EQ(LeRead32(rig.link.posted[0], 12), 100u);
    EXPECT_EQ(rig.link.postedSources[0], 1);

    rig.Feed(Reply(1009, 20, std::vector<std::uint8_t>(200)));
    EXPECT_EQ(rig.link.posted.size(), 1u); // the array store refused it
    rig.host.acceptArrays = true;
    rig.Feed(Reply(1009, 20, std::vector<std::uint8_t>(200)));
    rig.Feed(Reply(1011, 20, std::vector<std::uint8_t>(150)));
    ASSERT_EQ(rig.link.posted.size(), 3u);
    // The 1009 reply is cut from 200 bytes to 128, while the 150 bytes of the 1011 reply go on
    // whole.
    EXPECT_EQ(rig.link.posted[1].size(), 16u + 128u);
    EXPECT_EQ(rig.link.posted[2].size(), 16u + 150u);
}

// Outside data: nothing is read beyond what arrived.
TEST(SonarController, ShortRepliesAreRefusedWithADiagnostic)
{
    // Several rows sit one byte below what their type needs, such as 99 of 100 for type 40 and 263
    // of 264 for 1003. The last row instead has a header that promises more than arrived.
    struct Case {
        int type;
        std::size_t bytes;
        long announced;
    } cases[] = {
        {124, 2, -1},  {140, 3, -1},  {142, 0, -1},  {182, 1, -1},   {40, 99, -1},
        {1003, 263, -1}, {1205, 103, -1}, {2042, 5855, -1}, {1009, 127, -1}, {1011, 135, -1},
        {40, 50, 100}, // announces 100, carries 50
    };
    for (const Case& c : cases) {
        SonarRig rig(4);
        rig.sonar.LoadSettings();
        // With the array store accepting, 1009 and 1011 can be refused for their size alone;
        // otherwise the store's own refusal would hide a missing length check.
        rig.host.acceptArrays = true;
        // The diagnostic count is not part of the rig and may already be above zero, so the case
        // compares against its value before the feed.
        const auto before = MessageDiagnosticCount();
        rig.Feed(Reply(c.type, 20, std::vector<std::uint8_t>(c.bytes, 0x11), 0, 2, c.announced));
        EXPECT_GT(MessageDiagnosticCount(), before) << c.type;
        EXPECT_EQ(rig.sonar.Controller().GetReplyCount(), 0) << c.type;
        EXPECT_TRUE(rig.link.posted.empty()) << c.type;
        EXPECT_TRUE(rig.link.Take().empty()) << c.type;
        EXPECT_EQ(rig.sonar.Controller().GetReportedAdcRate(1), 1000) << c.type;
        EXPECT_FALSE(rig.sonar.Controller().SystemFlag()) << c.type;
    }
}

TEST(SonarController, PulseTablesAreCutToWholeEntries)
{
    SonarRig rig(4);
    rig.sonar.LoadSettings();

    // Two entries and part of a third; the second has a name of 80 letters
    // without a terminator.
    std::vector<std::uint8_t> reply(2 * PulseTable::EntrySize + 100, 0);
    std::memcpy(reply.data(), "one", 3);
    std::memset(reply.data() + PulseTable::EntrySize, 'x', 80);
    // Nonzero bytes right behind the name: a reader that went on past the 80-byte field looking
    // for a terminator would return a longer name.
    std::memset(reply.data() + PulseTable::EntrySize + 80, 0x7F, PulseTable::EntrySize - 80);
    std::memset(reply.data() + 2 * PulseTable::EntrySize, 'y', 100);
    const auto before = MessageDiagnosticCount();
    rig.Feed(Reply(132, 21, reply));
    EXPECT_GT(MessageDiagnosticCount(), before);
    const auto table = rig.sonar.GetPulseTable(2);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Bytes().size(), 2 * PulseTable::EntrySize);
    ASSERT_EQ(table->EntryCount(), 2u);
    EXPECT_EQ(PulseTable::Name(table->Entry(1)), std::string(80, 'x'));
    EXPECT_TRUE(table->Entry(2).empty());

    // The short form: 360-byte entries, a partial one dropped.
    rig.Feed(Reply(122, 21, std::vector<std::uint8_t>(360 + 200, 'z')));
    // 560 bytes hold one whole short entry. It is stored and raises the version, although the
    // table handed out stays the same.
    EXPECT_EQ(rig.sonar.GetPulseTableVersion(2), 2);
    EXPECT_EQ(PulseTable::Name(rig.sonar.GetPulseTable(2)->Entry(0)), "one"); // the received table still wins
}

// A reader keeps the table and record it took while the hub thread replaces
// them and a page stores new records (the sanitiser reports any use after
// free).
TEST(SonarController, ReadersKeepWhatTheyTook)
{
    SonarRig rig(4);
    rig.sonar.LoadSettings();
    MessageProcessor hub;
    hub.Start(64);
    hub.AddObserver(&rig.sonar.Controller());

    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            if (auto table = rig.sonar.GetPulseTable(1)) {
                for (std::size_t i = 0; i < table->EntryCount(); ++i) {
                    // Byte 79 of each posted entry is zero and the 79 before it are letters, so
                    // another length would mean a torn or replaced table.
                    EXPECT_EQ(PulseTable::Name(table->Entry(i)).size(), 79u);
                }
            }
            const auto record = rig.sonar.GetSettingsPointer(1);
            EXPECT_TRUE(record->Pulse.empty() || record->Pulse.size() == 200u);
            rig.sonar.Controller().VisitPulseTable(1, [](std::span<const std::uint8_t> bytes) {
                EXPECT_EQ(bytes.size() % 8, 0u);
            });
        }
    });
    for (int i = 0; i < 300; ++i) {
        std::vector<std::uint8_t> entries(3 * PulseTable::ShortEntrySize, 'a' + i % 26);
        for (int e = 0; e < 3; ++e)
            entries[static_cast<std::size_t>(e) * PulseTable::ShortEntrySize + 79] = 0;
        // The reply is built once and offered again until Post returns 0, so a full queue delays
        // the loop but loses no table.
        SonarMessage* reply = Reply(122, 20, entries);
        while (hub.Post(reply, 1, 0) != 0)
            std::this_thread::yield();
        SubsystemSettings s = rig.sonar.GetSettings(1);
        // 200 letters are too long for a string's internal buffer, so the text lives on the heap,
        // where the sanitiser can see a read after the record is freed.
        s.Pulse = std::string(200, 'a' + i % 26);
        rig.sonar.SetSettings(s, 1);
    }
    // The queue drains while the reader still runs. EXPECT rather than ASSERT: an early return
    // would destroy a thread that was not joined, which ends the program.
    EXPECT_TRUE(platform::testing::WaitFor([&] { return hub.GetQueueCount() == 0; }));
    stop = true;
    reader.join();
    hub.Stop();
    // The hub is stopped first, so no reply is being delivered while the observer is taken out.
    hub.RemoveObserver(&rig.sonar.Controller());
    EXPECT_GT(rig.sonar.GetPulseTableVersion(1), 0);
}

} // namespace
} // namespace nerivade::test
