// "Network": the data link follows the command link, both connect as
// clients; "Set Time" sends the time and a query, and the correction
// follows only when it is small; the status line shows the counters.
#include "platform/ui/DialogDriver.h"
#include "subbottom/windows/SetupTelemetry.h"
#include "subbottom/windows/tests/PageStand.h"

#include <gtest/gtest.h>

namespace subbottom::test {
namespace {

using namespace platform::ui;

// Drives a SetupTelemetry page over a PageStand, which holds the link settings and counters and
// records what the page sends. The tests change the stand, click or type through a DialogDriver,
// call Poll where the page has to notice a change, and then read back the settings, recorded
// commands or status text. The helper here joins four payload bytes, lowest first, into a signed
// number.
std::int32_t Word(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Each byte is widened to unsigned before its shift, so a high byte of 0x80 or more cannot
    // overflow a signed int. The bytes 71 FE FF FF give 0xFFFFFE71, which reads as -399.
    return std::int32_t(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
                        std::uint32_t(b[at + 3]) << 24);
}

TEST(NetworkPage, TheDataLinkFollowsTheCommandLinkAndBothConnect)
{
    PageStand stand;
    vantu::NetworkSettings s = stand.links.GetSettings();
    // Both handler types start at 1 so that the zeros expected below can only come from the page.
    s.SonarCommand.HandlerType = 1;
    s.SonarData.HandlerType = 1;
    // 1700 is not one above any command port typed below, so finding 1651 later proves that the
    // page rewrote it.
    s.SonarData.Port = 1700;
    stand.links.SetSettings(s);
    SetupTelemetry page(stand.services);
    ShownAlone shown(page);
    // The rows run in order on one page: "port" shows 500 because the row before it was raised to
    // 500, and the second 1650 sets up the port checks that follow.
    RunTypedCases(stand, page, SetupTelemetry::IdRecv,
                  {{SetupTelemetry::IdPort, "1650", "1650"}, {SetupTelemetry::IdPort, "400", "500"},
                   {SetupTelemetry::IdPort, "port", "500"}, {SetupTelemetry::IdPort, "1650", "1650"},
                   {SetupTelemetry::IdHost, "10.0.0.5", "10.0.0.5"}, {SetupTelemetry::IdXmit, "999999", "200000"}});
    DialogDriver driver(page);
    s = stand.links.GetSettings();
    EXPECT_EQ(s.SonarCommand.Port, 1650);
    EXPECT_EQ(s.SonarData.Port, 1651);
    EXPECT_EQ(s.SonarData.HostName, "10.0.0.5");
    EXPECT_EQ(s.SonarData.XmitSize, 200000);
    EXPECT_EQ(s.SonarCommand.HandlerType, 0);
    EXPECT_EQ(s.SonarData.HandlerType, 0);

    driver.Click(SetupTelemetry::IdDefaults);
    s = stand.links.GetSettings();
    EXPECT_EQ(s.SonarCommand.HostName, "127.0.0.1");
    EXPECT_EQ(s.SonarData.HostName, "127.0.0.1");
    EXPECT_EQ(s.SonarCommand.Port, 1600);
    EXPECT_EQ(s.SonarData.Port, 1601);
    EXPECT_EQ(page.GetDlgItemText(SetupTelemetry::IdPort), "1600");
}

TEST(NetworkPage, SetTimeSendsTheTimeAndCorrectsOnlyASmallError)
{
    // The correction is the error divided by eight with its sign turned: -3000 gives 375 and 3192
    // gives -399. At -4000 it would be 500, and nothing is sent.
    struct Case {
        std::int32_t syncError;
        bool corrected;
        std::int32_t correction;
    } cases[] = {{-4000, false, 0}, {-3000, true, 375}, {3192, true, -399}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.syncError);
        // A new stand for each case starts the command list empty, so the counts below belong to
        // this case alone.
        PageStand stand;
        SetupTelemetry page(stand.services);
        ShownAlone shown(page);
        DialogDriver(page).Click(SetupTelemetry::IdSetTime);
        ASSERT_EQ(stand.commands.size(), 2u);
        EXPECT_EQ(stand.commands[0].type, 22);
        EXPECT_EQ(stand.commands[0].commandType, 0);
        ASSERT_EQ(stand.commands[0].payload.size(), 8u);
        EXPECT_GT(Word(stand.commands[0].payload, 0), 0);
        EXPECT_EQ(stand.commands[1].type, 22);
        EXPECT_EQ(stand.commands[1].commandType, 1);
        EXPECT_TRUE(stand.commands[1].payload.empty());
        // Nothing until the error moves.
        page.Poll();
        EXPECT_EQ(stand.commands.size(), 2u);
        // The word moves only after a poll has seen it unchanged, as a reply arriving after the
        // click would.
        stand.linkState.command.timeDifferenceWord = c.syncError;
        page.Poll();
        // The second poll sees the same error again and must not send a second correction.
        page.Poll();
        ASSERT_EQ(stand.commands.size(), c.corrected ? 3u : 2u);
        if (c.corrected) {
            EXPECT_EQ(stand.commands[2].type, 23);
            EXPECT_EQ(stand.commands[2].commandType, 0);
            EXPECT_EQ(Word(stand.commands[2].payload, 0), c.correction);
        }
    }
}

TEST(NetworkPage, CheckTimeLatencyAndTheCounterLine)
{
    PageStand stand;
    // The values are given by position and shown in another order: 3, 10, 11, 5 come out as C, R,
    // X and L.
    stand.linkState.command = {3, 10, 11, 5, 0, 0, 0};
    stand.linkState.data = {1, 200, 2, 7, 0, 0, 0};
    SetupTelemetry page(stand.services);
    ShownAlone shown(page);
    page.Poll();
    EXPECT_EQ(page.GetDlgItemText(SetupTelemetry::IdStatus), "Cmd:(X=11 R=10 C=3 L=5) Data:(X=2 R=200 C=1 L=7)");
    DialogDriver driver(page);
    driver.Click(SetupTelemetry::IdCheckTime);
    ASSERT_EQ(stand.commands.size(), 1u);
    EXPECT_EQ(stand.commands[0].type, 22);
    EXPECT_EQ(stand.commands[0].commandType, 1);

    stand.clockOffsets = {4, 5};
    // The word packs two numbers, 8 * 12 + 4 = 100, and the status line shows them as 12(4).
    stand.linkState.command.clockSetWord = 8 * 12 + 4;
    driver.Click(SetupTelemetry::IdShowLatency);
    EXPECT_TRUE(stand.latencyShown);
    page.Poll();
    // Finding the text at position 0 makes this a test of the start only; whatever follows on the
    // line is left open.
    EXPECT_EQ(page.GetDlgItemText(SetupTelemetry::IdStatus).rfind("Time in ms :: Ping: 4 5  SyncC: 12(4) ", 0), 0u)
        << page.GetDlgItemText(SetupTelemetry::IdStatus);
}

} // namespace
} // namespace subbottom::test
