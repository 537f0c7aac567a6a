// The sonar's reported make-up against the installed system type.

#include <fstream>
#include <sstream>

#include "display/tests/DisplayTestSupport.h"

namespace nerivade::test {
namespace {

struct FakePrompter : SystemCheckPrompter {
    // Consent is the default, so a test that sets nothing follows the path that rewrites the type
    // file.
    Choice answer = Choice::Switch;
    std::vector<int> dialogs;
    std::vector<std::pair<std::string, std::string>> reports;
    Choice AskVerification(int id) override {
        dialogs.push_back(id);
        return answer;
    }
    void Report(const std::string& text, const std::string& title) override { reports.emplace_back(text, title); }
};

// A type-182 message: identifier and entries of (subsystem, active).
SonarMessage* Configuration(std::uint32_t id, std::vector<std::pair<std::uint32_t, std::uint32_t>> entries = {},
                            std::size_t cut = 0) {
    // A head of 64 bytes and 792 for each entry: one entry makes 856 bytes, two make 1648. The
    // entry offsets below are written as plain numbers and must stay in step with these constants.
    std::vector<std::uint8_t> p(SystemConfiguration::kHeadBytes + entries.size() * SystemConfiguration::kEntryBytes);
    LeWrite32(p, 0, id);
    LeWrite32(p, 12, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        LeWrite32(p, 64 + i * 792, entries[i].first);
        LeWrite32(p, 64 + i * 792 + 4, entries[i].second);
    }
    // Cut after the count is written, so the message still promises entries that its payload no
    // longer holds.
    p.resize(p.size() - cut);
    return SonarMessageCreate(SonarMessageHeader::Make(MessageTypeSystemConfiguration, 2, 0, 0, 0), p);
}

TEST(SystemConfiguration, DecisionTable) {
    struct Case {
        std::uint32_t id;
        int installed, action, proposed;
    };
    // The action depends on the pair, not on the identifier alone: 38 is accepted on 41, proposes
    // 45 on 46, and proposes 41 on 1. A type is proposed with actions 1 and 8; the others leave it
    // 0. Identifiers 0, 44 and 1000 give action 7.
    const Case cases[] = {
        {38, 41, 0, 0}, {38, 46, 8, 45}, {38, 1, 1, 41}, {39, 45, 8, 46}, {1, 12, 0, 0}, {1, 13, 2, 0},
        {3, 10, 0, 0},  {3, 12, 1, 1},   {5, 48, 0, 0},  {9, 1, 3, 0},    {10, 1, 4, 0}, {22, 1, 5, 0},
        {14, 17, 0, 0}, {14, 1, 6, 0},   {20, 1, 1, 31}, {0, 1, 7, 0},    {44, 29, 7, 0}, {1000, 29, 7, 0},
    };
    for (const Case& c : cases) {
        const auto d = SystemConfiguration::Decide(c.id, c.installed);
        EXPECT_EQ(d.action, c.action) << c.id << " on " << c.installed;
        EXPECT_EQ(d.proposed, c.proposed) << c.id << " on " << c.installed;
    }
    // Type 29 takes each of these identifiers without a question, though 44 and 1000 above are
    // refused on it.
    for (std::uint32_t id : {1u, 2u, 3u, 4u, 5u, 9u, 11u, 14u, 16u, 17u, 18u, 19u, 20u, 21u, 25u, 26u, 30u, 43u}) {
        EXPECT_EQ(SystemConfiguration::Decide(id, 29).action, 0) << id;
    }
}

TEST(SystemConfiguration, SwitchRewritesTheSystemTypeFile) {
    DisplayRig rig(46);
    FakePrompter prompter;
    // The rig's own services have no prompter, so they are replaced before the first report
    // arrives.
    rig.store.SetServices(DisplayServices{&rig.host, &rig.outputs, nullptr, nullptr, &prompter});
    const auto file = rig.profile.Dir() / "systemType.ncf";
    std::ofstream(file) << "27\n\n: Bathymetric\n";
    rig.configuration.SetSystemTypeFile(file.string());
    rig.Feed(Configuration(38));
    ASSERT_EQ(prompter.dialogs, std::vector<int>{421});
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // The first ten characters hold the proposed type 45, then the former 27 pushed down behind a
    // colon. The 46 the host reports is not written: the old number comes from the file.
    EXPECT_EQ(text.str().substr(0, 10), "45\n\n: 27\n\n");
    ASSERT_EQ(prompter.reports.size(), 1u);
    EXPECT_EQ(prompter.reports[0].first, "Please restart Nerivade");
    EXPECT_EQ(prompter.reports[0].second, "System Configuration Changed");
    EXPECT_EQ(rig.host.restart, 1);
    EXPECT_TRUE(rig.host.verified);

    // Once per run: a second report asks nothing.
    rig.Feed(Configuration(38));
    EXPECT_EQ(prompter.dialogs.size(), 1u);
}

TEST(SystemConfiguration, RewriteKeepsTheRestOfTheFile) {
    DisplayRig rig(1);
    FakePrompter prompter;
    rig.store.SetServices(DisplayServices{&rig.host, &rig.outputs, nullptr, nullptr, &prompter});
    const auto file = rig.profile.Dir() / "systemType.ncf";
    std::ofstream(file) << "27\n\n: Bathymetric\n";
    rig.configuration.SetSystemTypeFile(file.string());
    SonarMessage* m = Configuration(38);
    rig.configuration.VerifySystemType(m);
    SonarMessageFree(m);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // The new text covers the first 11 characters of the old and the file is not shortened: "27",
    // two line ends, ": Bathy" make those 11, so "metric" and its line end remain. Text of another
    // length would move that cut.
    EXPECT_EQ(text.str(), std::string("41\n\n: 27\n\n\n") + std::string("27\n\n: Bathymetric\n").substr(11));
}

TEST(SystemConfiguration, PlaybackAndInvalidReportsNeverAsk) {
    DisplayRig rig(1);
    FakePrompter prompter;
    rig.store.SetServices(DisplayServices{&rig.host, &rig.outputs, nullptr, nullptr, &prompter});
    // Source 5 marks the report as played back. It is stored and counted, but the installed system
    // is not judged by it.
    rig.Feed(Configuration(22, {{20, 1}}), 5);
    EXPECT_TRUE(prompter.dialogs.empty());
    EXPECT_TRUE(prompter.reports.empty());
    EXPECT_EQ(rig.configuration.GetReceiveCount(), 1) << "the playback report is still held";
    // The count says one entry, which needs 856 bytes, and 756 arrive. The report is dropped
    // before it is counted, so the receive count stays 1.
    rig.Feed(Configuration(22, {{20, 1}}, 100));  // entry cut short
    EXPECT_TRUE(prompter.reports.empty());
    EXPECT_EQ(rig.configuration.GetReceiveCount(), 1);
    // Complete and live, the same report now reaches the check: identifier 22 on type 1 is action
    // 5, which only reports and asks nothing.
    rig.Feed(Configuration(22, {{20, 1}}));
    ASSERT_EQ(prompter.reports.size(), 1u);
    EXPECT_EQ(prompter.reports[0].first, "Unsupported Sonar Type");
    EXPECT_EQ(prompter.reports[0].second, "System Configuration Error");
}

TEST(SystemConfiguration, SplitChoiceFollowsTheSideScanSubsystems) {
    struct Case {
        int type;
        std::uint32_t id;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
        int split;
    };
    // Subsystem 20 stands for 1 in the mask and 21 for 2, so both active give 3 in either order.
    // An inactive 20 alone still gives 1, and no side-scan entry leaves the choice at -1. Type 34
    // gives 1 where type 1 gives 2 for the same entries, and identifier 0 gives 0.
    const std::vector<Case> cases = {
        {1, 0, {{20, 1}}, 0},
        {1, 3, {{0, 1}}, -1},
        {1, 3, {{20, 0}}, 1},
        {1, 3, {{20, 1}, {21, 0}}, 1},
        {1, 3, {{20, 0}, {21, 1}}, 2},
        {34, 3, {{20, 0}, {21, 1}}, 1},
        {1, 3, {{21, 1}, {20, 1}}, 3},
    };
    for (const Case& c : cases) {
        DisplayRig rig(c.type);
        // Already verified, so the type check does not run and the split choice is tested alone.
        rig.host.verified = true;
        rig.Feed(Configuration(c.id, c.entries));
        EXPECT_EQ(rig.host.split, c.split) << c.type << " " << c.entries.size();
    }
}

TEST(SystemConfiguration, DefaultRecordsByType) {
    struct Case {
        int type;
        std::size_t payload;
        std::uint32_t id;
        std::int32_t mode0, mode1;
    };
    // The payload size tells the number of entries: 64 is the head alone, 856 one entry and 1648
    // two.
    const Case cases[] = {{0, 64, 0, 0, 0},      {1, 856, 133, 3, 0},   {12, 856, 132, 0, 0},
                          {13, 1648, 134, 1, 1}, {26, 1648, 139, 0, 3}, {34, 1648, 139, 3, 0}};
    for (const Case& c : cases) {
        DisplayRig rig(c.type);
        const auto r = rig.configuration.DefaultRecord();
        ASSERT_EQ(r.size(), 16 + c.payload) << c.type;
        // The record begins with a 16-byte message header, so payload offsets count from after it.
        const std::span<const std::uint8_t> p = std::span<const std::uint8_t>(r).subspan(16);
        EXPECT_EQ(LeRead16(r, 4), 182);
        EXPECT_EQ(LeRead32(p, 0), c.id);
        if (c.payload >= 856) {
            EXPECT_EQ(LeRead32(p, 64), 20u);
            EXPECT_EQ(LeReadI32(p, 64 + 48), c.mode0);
            EXPECT_EQ(LeReadI32(p, 64 + 20), 250000);
            EXPECT_EQ(LeReadI32(p, 64 + 84), -1);
        }
        if (c.payload == 1648) {
            EXPECT_EQ(LeRead32(p, 64 + 792), 21u);
            EXPECT_EQ(LeReadI32(p, 64 + 792 + 48), c.mode1);
        }
    }
    // Type 3 has no default record, and callers must be ready for an empty one.
    DisplayRig none(3);
    EXPECT_TRUE(none.configuration.DefaultRecord().empty());
}

TEST(SystemConfiguration, CurrentConfigurationFollowsPlayback) {
    DisplayRig rig(1);
    rig.host.verified = true;
    std::uint32_t id = 0, word = 0;
    ASSERT_TRUE(rig.configuration.CurrentIdentity(id, word));
    EXPECT_EQ(id, 133u) << "the default record before any report";
    rig.Feed(Configuration(4, {{20, 1}}));
    rig.configuration.CurrentIdentity(id, word);
    EXPECT_EQ(id, 4u);
    // The live report with identifier 4 is set aside, not replaced, while playback runs. Until
    // SetPlayback supplies a record the identity is 0, not the live 4.
    rig.host.playback = 1;
    rig.configuration.CurrentIdentity(id, word);
    EXPECT_EQ(id, 0u) << "the empty record while a file without one plays";
    SonarMessage* m = Configuration(16);
    rig.configuration.SetPlayback(m);
    SonarMessageFree(m);
    rig.configuration.CurrentIdentity(id, word);
    EXPECT_EQ(id, 16u);
    std::vector<std::uint8_t> entry;
    // The playback record has no entries, so the search must fail and not fall back to the live
    // one. Back at 5, the same key finds subsystem 20 again.
    EXPECT_FALSE(rig.configuration.FindSubsystemEntry(2, entry));
    rig.host.playback = 5;
    EXPECT_TRUE(rig.configuration.FindSubsystemEntry(2, entry));
    EXPECT_EQ(LeRead32(entry, 0), 20u);
}

} // namespace
} // namespace nerivade::test
