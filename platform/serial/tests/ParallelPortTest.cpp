#include "platform/serial/ParallelPort.h"
#include "platform/serial/tests/PtyPair.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

using namespace platform::serial;

namespace {

namespace fs = std::filesystem;

class ParallelPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the six X's, so this must be a writable array.
        char pattern[] = "/tmp/lpttestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        SetParallelPortDevice(1, "");
        // The factory installed below captures a local of its test by reference, so it must not
        // outlive that test.
        InstallPortRegisterFactory(nullptr);
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

// More than any device nobody reads will take: a write of it ends at the
// device's 50 ms time-out with what was taken.
constexpr int kStallBytes = 1 << 20;
int WriteUntilStalled(ParallelDevice& device)
{
    device.SetWriteTimeouts(0, 50);
    const std::vector<std::uint8_t> big(kStallBytes, 0x55);
    return device.Write(big.data(), kStallBytes);
}

TEST_F(ParallelPortTest, DeviceNamesFollowTheMap)
{
    EXPECT_EQ(ParallelPortDevice(0), "");
    // Port n maps to /dev/lp(n-1), so 3 gives lp2; 0 is no port and has no device.
    EXPECT_EQ(ParallelPortDevice(1), "/dev/lp0");
    EXPECT_EQ(ParallelPortDevice(3), "/dev/lp2");
    SetParallelPortDevice(1, "/tmp/printer");
    EXPECT_EQ(ParallelPortDevice(1), "/tmp/printer");
}

TEST_F(ParallelPortTest, FileStandsForThePrinterOneWriteAtATime)
{
    const std::string path = (folder_ / "lpt1").string();
    EXPECT_EQ(ParallelDevice::Open(path), nullptr) << "the device must exist already";
    std::ofstream(path).close();
    auto device = ParallelDevice::Open(path);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(ParallelDevice::Open(path), nullptr) << "opened exclusively";
    const std::uint8_t row[] = {0x1B, 0x2A, 0x72, 0x00, 0xFF};
    EXPECT_EQ(device->Write(row, 5), 5);
    EXPECT_EQ(device->Write(row, 2), 2);
    device.reset();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), {});
    // The second write continues after the first, 5 + 2 = 7 bytes, and the 0x00 does not end the
    // row.
    EXPECT_EQ(got, (std::vector<std::uint8_t>{0x1B, 0x2A, 0x72, 0x00, 0xFF, 0x1B, 0x2A}));
}

TEST_F(ParallelPortTest, StalledDeviceEndsTheWriteAtItsTimeOut)
{
    // A pipe nobody reads takes its buffer's worth and then no more.
    const std::string path = (folder_ / "stalled").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // With no reader, a blocking write-only open of a pipe would wait and a non-blocking one would
    // fail; Open has to succeed here all the same.
    auto device = ParallelDevice::Open(path);
    ASSERT_NE(device, nullptr);
    const int n = WriteUntilStalled(*device);
    EXPECT_GT(n, 0);
    EXPECT_LT(n, kStallBytes);
}

TEST_F(ParallelPortTest, PurgeDropsWhatATerminalLineStillHolds)
{
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    auto device = ParallelDevice::Open(pty.SlavePath());
    ASSERT_NE(device, nullptr);
    // Nobody reads: the line takes its buffer's worth.
    const int n = WriteUntilStalled(*device);
    ASSERT_GT(n, 0);
    ASSERT_LT(n, kStallBytes);
    device->PurgeOutput();
    // Drain returns what the master can still read, so without the purge it would give back all n
    // bytes.
    EXPECT_LT(pty.Drain(50).size(), static_cast<std::size_t>(n));
}

TEST_F(ParallelPortTest, RegistersComeFromTheDriverOrTheInstalledFactory)
{
    // Custom bases have no device unless mapped.
    EXPECT_EQ(OpenPortRegisters(0x2BC), nullptr);

    // Keeps the address of each access, In or Out alike, in call order in a vector the test owns.
    struct Recorder : PortRegisters {
        std::vector<std::uint16_t>* seen;
        std::uint8_t In(std::uint16_t a) override { seen->push_back(a); return 0x80; }
        void Out(std::uint16_t a, std::uint8_t) override { seen->push_back(a); }
    };
    std::vector<std::uint16_t> seen;
    InstallPortRegisterFactory([&](std::uint16_t) {
        auto r = std::make_unique<Recorder>();
        r->seen = &seen;
        return r;
    });
    EXPECT_TRUE(HasDirectPortAccess());
    auto regs = OpenPortRegisters(0x2BC);
    ASSERT_NE(regs, nullptr);
    regs->Out(0x2BC, 1);
    EXPECT_EQ(regs->In(0x2BD), 0x80);
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{0x2BC, 0x2BD}));
}

} // namespace
