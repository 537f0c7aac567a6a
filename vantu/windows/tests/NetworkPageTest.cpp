// The "Network" tab on a link table of its own: presets, the port clamp,
// the one-shot time correction after "Set Time", "Check Time", and the
// search offering the devices one by one.

#include "platform/process/MessageBoxRecorder.h"
#include "platform/ui/DialogDriver.h"
#include "vantu/windows/SetupTelemetry.h"
#include "vantu/tests/FakeDevices.h"
#include "vantu/windows/tests/PageStandSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantu::test {
namespace {

using namespace platform::ui;
using T = SetupTelemetry;

// Drives the network page on a real link table, while its outgoing messages, link status and
// device search come from or go to plain members of a stand. Messages the page sends are appended
// to a list, and a test changes the status between refreshes to play a clock error step by step.
// Found devices are offered in message boxes whose answers are queued before the click. The last
// test replaces the prepared device list with a real search over loopback UDP.
struct Sent {
    int type, commandType;
    std::vector<std::uint8_t> body;
};

struct Stand {
    Stand()
    {
        NetworkSettings s = links.GetSettings();
        // Off at the start, so that the preset test can see the click turn it on.
        s.EnableNetworkIO = 0;
        links.SetSettings(s);
        T::Services services;
        services.links = &links;
        // The services capture this stand's address, so a stand must stay where it was built for
        // as long as its page lives.
        services.send = [this](int type, int commandType, const std::vector<std::uint8_t>& body) {
            sent.push_back({type, commandType, body});
            return 0;
        };
        services.statistics = [this] { return status; };
        services.search = [this] { return devices; };
        page = std::make_unique<T>(services);
        shown = std::make_unique<ShownAlone>(*page);
        page->Refresh();
    }
    // Members are destroyed from the last to the first: the sheet, the page, then the data its
    // services refer to. A new member that the page uses belongs above `page`.
    NetworkLinks links;
    NetworkStatus status;
    std::vector<DeviceFinder::Device> devices;
    std::vector<Sent> sent;
    std::unique_ptr<T> page;
    std::unique_ptr<ShownAlone> shown;
};

TEST(NetworkPage, PresetsSetBothLinksAndTypedPortsAreClamped)
{
    Stand stand;
    DialogDriver driver(*stand.page);
    driver.Click(T::IdLocalHost);
    stand.page->Refresh();
    const NetworkSettings s = stand.links.GetSettings();
    EXPECT_EQ(s.EnableNetworkIO, 1);
    EXPECT_EQ(s.SonarData.HostName, "127.0.0.1");
    // The data link's port is one above the command link's port, and the page's port field shows
    // the command port, 1700.
    EXPECT_EQ(s.SonarData.Port, 1701);
    EXPECT_EQ(s.SonarData.RecvSize, 100000);
    EXPECT_EQ(stand.page->GetDlgItemText(T::IdHost), "127.0.0.1");
    EXPECT_EQ(stand.page->GetDlgItemText(T::IdPort), "1700");
    EXPECT_EQ(stand.page->GetDlgItemText(T::IdXmit), "100000");
    driver.Click(T::IdViaOmbu);
    EXPECT_EQ(stand.links.GetSettings().SonarCommand.Port, 1800);
    EXPECT_EQ(stand.links.GetSettings().SonarData.HostName, T::OmbuAddress);

    // Typed ports stop at 60000, below the 65535 that a 16-bit port number could hold.
    driver.Retype(T::IdPort, "70000");
    driver.Focus(T::IdHost);
    EXPECT_EQ(stand.links.GetSettings().SonarCommand.Port, 60000);
    EXPECT_EQ(stand.page->GetDlgItemText(T::IdPort), "60000");
}

TEST(NetworkPage, SetTimeSendsTheClockAndOneCorrectionOnlyWhenItIsSmall)
{
    struct Row {
        std::int32_t error;
        std::optional<std::int32_t> correction;
    } rows[] = {{3200, std::nullopt}, {3192, -399}, {-16, 2}, {7, 0}};
    // The correction is the word divided by 8, with the fraction dropped and the sign turned: 3192
    // / 8 = 399 gives -399, and -16 gives 2. 3200 / 8 = 400 is already too large, so nothing is
    // sent, while 7 gives 0, which is still sent.
    for (const Row& row : rows) {
        Stand stand;
        DialogDriver driver(*stand.page);
        // The error known when the button is clicked. The page waits for a word that differs from
        // it, so no row may use 40.
        stand.status.command.timeDifferenceWord = 40;
        driver.Click(T::IdSetTime);
        // Setting the time sends two messages in order: the clock in 8 bytes, then an empty
        // message with the command type that "Check Time" sends alone.
        ASSERT_EQ(stand.sent.size(), 2u);
        EXPECT_EQ(stand.sent[0].type, T::TimeSyncMessage);
        EXPECT_EQ(stand.sent[0].commandType, 0);
        EXPECT_EQ(stand.sent[0].body.size(), 8u);
        EXPECT_EQ(stand.sent[1].commandType, 1);
        EXPECT_TRUE(stand.sent[1].body.empty());
        stand.page->Refresh(); // no change of the error yet
        EXPECT_EQ(stand.sent.size(), 2u);
        stand.status.command.timeDifferenceWord = row.error;
        stand.page->Refresh();
        stand.page->Refresh(); // once only
        // An assertion, because the third message is read below only if it exists.
        ASSERT_EQ(stand.sent.size(), row.correction ? 3u : 2u) << row.error;
        if (row.correction) {
            std::int32_t e = 0;
            // The body is a plain byte vector, so the number is copied out of it instead of being
            // read through a cast pointer.
            std::memcpy(&e, stand.sent[2].body.data(), 4);
            EXPECT_EQ(stand.sent[2].type, T::TimeCorrectionMessage);
            EXPECT_EQ(e, *row.correction);
        }
    }
    Stand stand;
    DialogDriver(*stand.page).Click(T::IdCheckTime);
    ASSERT_EQ(stand.sent.size(), 1u);
    EXPECT_EQ(stand.sent[0].type, 22);
    EXPECT_EQ(stand.sent[0].commandType, 1);
}

TEST(NetworkPage, SearchOffersEachDeviceAndTakesTheFirstYes)
{
    Stand stand;
    stand.devices = {{1, 0x0A000001, "first"}, {2, 0x0A000002, std::string(300, 'x') + "\n"},
                     {3, 0xC0A80207, "third"}};
    platform::process::MessageBoxRecorder boxes;
    // Queued in advance, because the click runs the search and all its boxes before it returns.
    boxes.Answer(platform::process::IDNO);
    boxes.Answer(platform::process::IDNO);
    boxes.Answer(platform::process::IDYES);
    DialogDriver(*stand.page).Click(T::IdSearch);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Device 1 of 3 : 10.0.0.1 : first");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Choose This One?");
    // The name of 301 characters is cut to 79, which also drops its line break.
    EXPECT_EQ(boxes.Boxes()[1].text.size(), std::string("Device 2 of 3 : 10.0.0.2 : ").size() + 79);
    const NetworkSettings s = stand.links.GetSettings();
    EXPECT_EQ(s.SonarCommand.HostName, "192.168.2.7");
    EXPECT_EQ(s.SonarData.Port, 1701);

    stand.devices.clear();
    DialogDriver(*stand.page).Click(T::IdSearch);
    // The recorder keeps the three earlier boxes, so an empty result adds exactly one.
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    EXPECT_EQ(boxes.Boxes()[3].caption, "Find Failed");
}

TEST(NetworkPage, ShowLatencySwitchesTheStatusLineAndTheStatusProcessing)
{
    Stand stand;
    // The first four values are C, R, X and L; the status line prints X first.
    stand.status.command = {3, 20, 30, 4, 0, 0, 0};
    stand.page->Refresh();
    EXPECT_EQ(stand.page->GetDlgItemText(T::IdStatus), "Cmd:(X=30 R=20 C=3 L=4) Data:(X=0 R=0 C=0 L=0)");
    DialogDriver(*stand.page).Click(T::IdShowLatency);
    EXPECT_EQ(ShowLatencyFlag().load(), 1);
    // The word is shown as its quotient and remainder by 8: 100 gives 12(4).
    stand.status.command.clockSetWord = 8 * 12 + 4;
    stand.page->Refresh();
    const std::string text = stand.page->GetDlgItemText(T::IdStatus);
    EXPECT_EQ(text.rfind("Time in ms :: Ping:  SyncC: 12(4) ", 0), 0u) << text;
    // The flag lives outside the stand, so the second click also keeps it from staying on for
    // later tests.
    DialogDriver(*stand.page).Click(T::IdShowLatency);
    EXPECT_EQ(ShowLatencyFlag().load(), 0);
}

TEST(NetworkPage, SearchOverUdpAnsweredNoNoYesTakesTheThirdDevice)
{
    // Three devices on the survey network, one with an overlong unterminated name.
    FakeDevices devices([](const std::vector<std::uint8_t>& d) -> std::vector<std::vector<std::uint8_t>> {
        // Anything but the exact query gets no reply.
        if (d != DeviceFinder::Query())
            return {};
        std::vector<std::uint8_t> longName = DeviceFinder::Record(2, 0x0A000002u, "");
        // The name starts at byte 12; filling to the end of the record leaves no terminating zero,
        // so the reader must stop at the record's end.
        std::fill(longName.begin() + 12, longName.end(), static_cast<std::uint8_t>('L'));
        return {DeviceFinder::Record(1, 0x0A000001u, "Sonar A"), longName,
                DeviceFinder::Record(3, 0xC0A80207u, "Sonar C")};
    });
    ASSERT_NE(devices.Port(), 0);
    Stand stand;
    stand.page.reset();
    T::Services services;
    services.links = &stand.links;
    services.search = [&] {
        DeviceFinder finder;
        // The query goes to the loopback address, where the fake devices listen.
        finder.SetDestination(net::LoopbackIp);
        finder.SetTiming(LoopbackSearchTiming());
        finder.Search(devices.Port());
        return finder.Devices();
    };
    T page(services);
    ShownAlone shown(page);
    platform::process::MessageBoxRecorder boxes;
    for (int answer : {platform::process::IDNO, platform::process::IDNO, platform::process::IDYES})
        boxes.Answer(answer);
    DialogDriver(page).Click(T::IdSearch);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Device 1 of 3 : 10.0.0.1 : Sonar A");
    // An upper bound only, since the name can be no longer than what the record carries.
    EXPECT_LE(boxes.Boxes()[1].text.size(), std::string("Device 2 of 3 : 10.0.0.2 : ").size() + 79);
    EXPECT_EQ(stand.links.GetSettings().SonarCommand.HostName, "192.168.2.7");
    EXPECT_EQ(stand.links.GetSettings().SonarCommand.Port, 1700);
}

} // namespace
} // namespace vantu::test
