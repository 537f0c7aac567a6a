// The installed array selection: the sonar's list of array configurations,
// the entry in force, and the confirmed switch to another one.

#include "core/InstalledArraySelection.h"
#include "core/tests/SonarTestSupport.h"

namespace nerivade::test {
namespace {

std::vector<std::uint8_t> ConfigurationList(int count, int current)
{
    std::vector<std::uint8_t> list(static_cast<std::size_t>(count) * 364);
    for (int i = 0; i < count; ++i) {
        const std::span<std::uint8_t> e = std::span<std::uint8_t>(list).subspan(static_cast<std::size_t>(i) * 364, 364);
        const std::string name = "Arrays " + std::to_string(i);
        std::memcpy(e.data(), name.data(), name.size());
        std::memset(e.data() + 100, 'a' + i, 256); // no terminator in the configuration text
        LeWrite32(e, 356, i == current ? 1 : 0);
    }
    return list;
}

TEST(InstalledArraySelection, ListFollowsTheLinkAndTheSonarsReplies)
{
    SonarRig rig(41);
    InstalledArraySelection selection(rig.sonar);

    EXPECT_TRUE(selection.Refresh());
    EXPECT_EQ(selection.Count(), -1);
    EXPECT_FALSE(selection.ComboShown());
    EXPECT_EQ(selection.StatusText(), "Sonar Not Connected");
    EXPECT_FALSE(selection.Refresh()); // nothing changed

    rig.link.SetCounter(1);
    EXPECT_TRUE(selection.Refresh());
    EXPECT_EQ(selection.Count(), 0);
    EXPECT_EQ(selection.StatusText(), "No Valid Configurations");

    std::vector<std::uint8_t> list = ConfigurationList(12, 3);
    std::memset(list.data() + 364, 'L', 100); // a display text without its terminator
    rig.Feed(Reply(200, 0, list));
    EXPECT_TRUE(selection.Refresh());
    ASSERT_EQ(selection.Count(), 10);
    EXPECT_EQ(selection.Items()[0], "Arrays 0");
    EXPECT_EQ(selection.Items()[1], std::string(100, 'L'));
    EXPECT_EQ(selection.InForce(), 3);
    EXPECT_TRUE(selection.ComboShown());
    EXPECT_EQ(selection.StatusText(), "");
}

TEST(InstalledArraySelection, SwitchNeedsConfirmationAndWaitsForTheNextList)
{
    SonarRig rig(41);
    InstalledArraySelection selection(rig.sonar);
    rig.link.SetCounter(1);
    rig.Feed(Reply(200, 0, ConfigurationList(4, 1)));
    selection.Refresh();

    EXPECT_FALSE(selection.RequestSwitch(1)); // already in force
    EXPECT_FALSE(selection.RequestSwitch(4)); // no such entry
    EXPECT_TRUE(selection.RequestSwitch(2));
    selection.Confirm(false); // "Use Current Arrays"
    EXPECT_FALSE(selection.SwitchPending());
    EXPECT_TRUE(rig.link.Take().empty());

    EXPECT_TRUE(selection.RequestSwitch(2));
    selection.Confirm(true); // "Switch Sonar Arrays"
    const std::vector<Command> expected = {{201, 0, 0, 0, std::vector<std::uint8_t>(256, 'c')}};
    EXPECT_EQ(rig.link.Take(), expected);
    EXPECT_FALSE(selection.RequestSwitch(3)); // pending
    EXPECT_FALSE(selection.Refresh());
    EXPECT_TRUE(selection.SwitchPending());

    // The sonar's next list ends the wait; so does a reconnect.
    rig.Feed(Reply(200, 0, ConfigurationList(4, 2)));
    EXPECT_TRUE(selection.Refresh());
    EXPECT_FALSE(selection.SwitchPending());
    EXPECT_EQ(selection.InForce(), 2);
    EXPECT_TRUE(selection.RequestSwitch(0));
    selection.Confirm(true);
    rig.link.SetCounter(3);
    EXPECT_TRUE(selection.Refresh());
    EXPECT_FALSE(selection.SwitchPending());
}

} // namespace
} // namespace nerivade::test
