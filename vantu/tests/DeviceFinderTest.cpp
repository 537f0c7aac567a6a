/*
 * Runs device searches over the loopback address and checks which devices are listed, which
 * addresses are asked for and when a search ends. Most of the tests give FakeDevices a callback
 * that turns each received datagram into its answers, then let a finder search the port it got.
 * The fixture replaces the computer's own address list with a fixed one, so that the results do
 * not depend on the machine. The last two tests run without the fixture, one against the sonar
 * tool and one where nothing answers.
 */
#include "vantu/DeviceFinder.h"
#include "vantu/tests/FakeDevices.h"

#include "core/LittleEndian.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketSet.h"
#include "tools/SeafloorSonar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vantu {
namespace {

namespace net = platform::net;

// The marker is little-endian, but each address goes out with its highest byte first: 0x0A000005
// becomes 0A 00 00 05. Twenty addresses of four bytes after the marker put the name at 4 + 80 =
// 84. Addresses past the twentieth are dropped; the name must fit in what is left.
std::vector<std::uint8_t> AddressList(const std::vector<std::uint32_t>& ips, const std::string& name)
{
    std::vector<std::uint8_t> d(DeviceFinder::AddressListBytes, 0);
    nerivade::LeWrite32(d, 0, DeviceFinder::Marker);
    for (std::size_t i = 0; i < ips.size() && i < 20; ++i)
        for (int b = 0; b < 4; ++b)
            d[4 + 4 * i + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(ips[i] >> (24 - 8 * b));
    std::copy(name.begin(), name.end(), d.begin() + 84);
    return d;
}

using test::FakeDevices;

bool IsQuery(const std::vector<std::uint8_t>& d) { return d == DeviceFinder::Query(); }

DeviceFinder LoopbackFinder()
{
    DeviceFinder finder;
    finder.SetDestination(net::LoopbackIp);
    finder.SetTiming(test::LoopbackSearchTiming());
    return finder;
}

class DeviceFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        net::SetLocalAddressSource([] { return std::vector<std::uint32_t>{0x0A000005u, net::LoopbackIp}; });
    }
    void TearDown() override { net::SetLocalAddressSource(nullptr); }
};

TEST_F(DeviceFinderTest, AnswersAreListedOnceEachWithTheirNames)
{
    FakeDevices devices([](const std::vector<std::uint8_t>& d) -> std::vector<std::vector<std::uint8_t>> {
        if (!IsQuery(d))
            return {};
        std::vector<std::uint8_t> unterminated = DeviceFinder::Record(0, 0x0A000003u, "");
        // Overwrites the name up to the last byte, so no zero ends it. The finder must stop by
        // itself, at 79 characters.
        std::fill(unterminated.begin() + 12, unterminated.end(), 'N');
        return {DeviceFinder::Record(0, 0x0A000002u, "Sonar A"), DeviceFinder::Record(0, 0x0A000002u, "Sonar A again"),
                unterminated, std::vector<std::uint8_t>(91, 0x35), std::vector<std::uint8_t>(3, 0)};
    });
    ASSERT_NE(devices.Port(), 0);
    DeviceFinder finder = LoopbackFinder();
    // Five datagrams give two devices: the repeated address keeps its first name, and the two
    // datagrams of odd sizes are dropped. The assertion also guards the indexing below.
    ASSERT_EQ(finder.Search(devices.Port()), 2);
    EXPECT_EQ(finder.Devices()[0].ip, 0x0A000002u);
    EXPECT_EQ(finder.Devices()[0].name, "Sonar A");
    EXPECT_EQ(finder.Devices()[1].ip, 0x0A000003u);
    EXPECT_EQ(finder.Devices()[1].name, std::string(79, 'N'));
}

TEST_F(DeviceFinderTest, AddressListsAreAskedForExceptOwnAddresses)
{
    FakeDevices devices([](const std::vector<std::uint8_t>& d) -> std::vector<std::vector<std::uint8_t>> {
        if (IsQuery(d))
            return {AddressList({0x0A000005u, 0x0A000006u, net::LoopbackIp, 0, 0x0A000009u}, "Bottle")};
        if (d.size() == DeviceFinder::RecordBytes) {
            std::vector<std::uint8_t> answer = d;  // the device answers with its record
            return {answer};
        }
        return {};
    });
    ASSERT_NE(devices.Port(), 0);
    DeviceFinder finder = LoopbackFinder();
    ASSERT_EQ(finder.Search(devices.Port()), 2);
    // This computer's 10.0.0.5 is never asked for; the loopback address is.
    EXPECT_EQ(finder.AddressesAsked(), (std::vector<std::uint32_t>{0x0A000006u, net::LoopbackIp}));
    int directed = 0;
    for (const auto& d : devices.Received())
        if (d.size() == DeviceFinder::RecordBytes) {
            ++directed;
            EXPECT_EQ(nerivade::LeRead32(d, 4), 1u);  // the first list of the search
            // The address in a record has its highest byte first, unlike the little-endian
            // sequence number before it.
            const std::uint32_t ip = static_cast<std::uint32_t>(d[8]) << 24 | static_cast<std::uint32_t>(d[9]) << 16 |
                                     static_cast<std::uint32_t>(d[10]) << 8 | d[11];
            EXPECT_NE(ip, 0x0A000005u);
        }
    EXPECT_EQ(directed, 2);
    // The device only echoes the record it was sent, so the name has travelled from the address
    // list through the finder's own question.
    EXPECT_EQ(finder.Devices()[0].name, "Bottle");
    EXPECT_EQ(finder.Devices()[0].sequence, 1u);
}

TEST_F(DeviceFinderTest, TheTwentyFirstDeviceIsRefused)
{
    FakeDevices devices([](const std::vector<std::uint8_t>& d) {
        std::vector<std::vector<std::uint8_t>> answers;
        // The 21 addresses all differ, so a full list is the one reason to refuse the last.
        if (IsQuery(d))
            for (std::uint32_t i = 1; i <= 21; ++i)
                answers.push_back(DeviceFinder::Record(0, 0x0A010000u + i, "Unit " + std::to_string(i)));
        return answers;
    });
    ASSERT_NE(devices.Port(), 0);
    DeviceFinder finder = LoopbackFinder();
    EXPECT_EQ(finder.Search(devices.Port()), DeviceFinder::MaxDevices);
    ASSERT_EQ(finder.Devices().size(), 20u);
    EXPECT_EQ(finder.Devices().back().name, "Unit 20");
}

TEST_F(DeviceFinderTest, AFloodOfAddressListsStillEnds)
{
    FakeDevices devices([](const std::vector<std::uint8_t>&) { return std::vector<std::vector<std::uint8_t>>{}; });
    ASSERT_NE(devices.Port(), 0);
    devices.floodDatagram = AddressList({0x0A000006u}, "Chatty");
    devices.flood = true;
    DeviceFinder finder;
    finder.SetDestination(net::LoopbackIp);
    finder.SetTiming({300, 50, 1500});
    // Every list is news, so only the search's total time ends it.
    EXPECT_EQ(finder.Search(devices.Port()), 0);
    // The same address comes in list after list but is asked for once.
    EXPECT_EQ(finder.AddressesAsked().size(), 1u);
}

// The fixture sonar answers the search as a device on this computer does.
TEST(DeviceFinder, FindsTheFixtureSonar)
{
    int port = 0;
    std::unique_ptr<nerivade::tools::SeafloorSonar> sonar;
    for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
        // A free port, with the port above it free for the answers.
        net::SocketHandle probe = net::OpenUdp();
        net::Address bound;
        net::Bind(probe, {0, 0});
        net::GetLocalAddress(probe, &bound);
        // The port must be released before the sonar can take it. Another program may grab it in
        // between, which is why the whole step is tried up to 20 times.
        net::Close(probe);
        net::SocketHandle above = net::OpenUdp();
        const bool free = bound.port > 0 && bound.port < 65000 &&
                          net::Bind(above, {0, static_cast<std::uint16_t>(bound.port + 1)}) == 0;
        net::Close(above);
        if (!free)
            continue;
        nerivade::tools::SeafloorSonar::Options options;
        options.searchPort = bound.port;
        sonar = std::make_unique<nerivade::tools::SeafloorSonar>(options);
        if (sonar->SearchPort() != 0)
            port = bound.port;
    }
    ASSERT_NE(port, 0);
    DeviceFinder finder = LoopbackFinder();
    ASSERT_EQ(finder.Search(port), 1);
    EXPECT_EQ(finder.Devices()[0].ip, net::LoopbackIp);
    EXPECT_EQ(finder.Devices()[0].name, "Seafloor Sonar");
    EXPECT_EQ(finder.Devices()[0].sequence, 1u);
}

TEST(DeviceFinder, NothingAnswersNothingFound)
{
    DeviceFinder finder;
    finder.SetDestination(net::LoopbackIp);
    finder.SetTiming({100, 20, 1000});
    EXPECT_EQ(finder.Search(0), 0);
    // Port 65535 has no port above it for the answers.
    EXPECT_EQ(finder.Search(65535), 0);
}

} // namespace
} // namespace vantu
