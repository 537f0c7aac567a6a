#include "core/LittleEndian.h"
#include "core/MessageProcessor.h"
#include "core/SettingsSection.h"
#include "core/SonarCommandLink.h"
#include "core/SonarMessageHeader.h"
#include "navigation/RemoteSerialRelay.h"
#include "navigation/SerialIOController.h"
#include "navigation/tests/TestProfile.h"
#include "platform/serial/ComPort.h"
#include "platform/serial/FakeLine.h"
#include "platform/serial/tests/PtyPair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace nerivade;
using navtest::ProfileFile;
using navtest::WaitFor;

namespace {

class RecordingLink : public SonarCommandLink {
public:
    struct Sent {
        int type, channel, commandType, subsystem;
        std::vector<std::uint8_t> payload;
    };
    int GetConnectionCounter() const override {
        std::lock_guard lock(mutex_);
        ++looks_[std::this_thread::get_id()];
        return counter.load();
    }
    int SendCommand(const void* payload, int length, int messageType, int channel, int commandType,
                    int subsystem) override {
        const auto* p = static_cast<const std::uint8_t*>(payload);
        std::lock_guard lock(mutex_);
        sent_.push_back({messageType, channel, commandType, subsystem, std::vector<std::uint8_t>(p, p + length)});
        return 0;
    }
    int PostToDataHub(SonarMessage*, int) override { return 1; }
    std::vector<Sent> TakeSent() {
        std::lock_guard lock(mutex_);
        return std::exchange(sent_, {});
    }
    std::size_t SentCount() {
        std::lock_guard lock(mutex_);
        return sent_.size();
    }
    // How often each worker looked at the link's state.
    std::map<std::thread::id, int> Looks() const {
        std::lock_guard lock(mutex_);
        return looks_;
    }
    // Every worker that had looked by `before` has looked again since.
    bool LookedAgain(const std::map<std::thread::id, int>& before) const {
        std::lock_guard lock(mutex_);
        for (const auto& [worker, looks] : before)
            if (looks_.at(worker) <= looks) return false;
        return true;
    }
    std::atomic<int> counter {1};

private:
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
    mutable std::map<std::thread::id, int> looks_;
};

SonarMessage* FromSonar(std::uint16_t type, std::uint8_t commandType, std::uint8_t channel, const std::string& bytes) {
    std::vector<std::uint8_t> payload(12 + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), payload.begin() + 12);
    return SonarMessageCreate(
        SonarMessageHeader::Make(type, commandType, 100, channel, static_cast<std::uint32_t>(payload.size())), payload);
}

std::string Bytes(const RecordingLink::Sent& s) { return std::string(s.payload.begin() + 12, s.payload.end()); }

TEST(RemoteSerialRelayTest, SettingsAndSetters) {
    ProfileFile file("[REMOTESERIAL1]\nport=3\nlogicalPort=7\nbaud=4800\nparity=3\ndataBits=7\ninterval=50\n");
    RemoteSerialRelay relay;
    relay.SaveSettings();  // nothing before a load
    relay.LoadSettings();
    EXPECT_EQ(relay.GetPort(0), -1);
    EXPECT_EQ(relay.GetBaud(0), 9600);
    EXPECT_EQ(relay.GetParity(0), 2);
    EXPECT_EQ(relay.GetPort(1), 3);
    EXPECT_EQ(relay.GetLogicalPort(1), 7);
    EXPECT_EQ(relay.GetParity(1), 3);
    EXPECT_EQ(relay.GetDataBits(1), 7);
    EXPECT_EQ(relay.GetInterval(1), 50);
    EXPECT_EQ(relay.GetBaud(6), 0);
    EXPECT_EQ(relay.GetPort(-1), 0);

    relay.SetBaud(2, 14400);
    relay.SetBaud(3, 57600);  // not a relay rate
    relay.SetPort(2, 255);
    relay.SetPort(3, 256);
    relay.SetLogicalPort(2, -5);
    relay.SetBaud(6, 4800);
    EXPECT_EQ(relay.GetBaud(2), 14400);
    EXPECT_EQ(relay.GetBaud(3), 9600);
    EXPECT_EQ(relay.GetPort(2), 255);
    EXPECT_EQ(relay.GetPort(3), -1);
    EXPECT_EQ(relay.GetLogicalPort(2), -5);
    relay.SaveSettings();
    SettingsSection section;
    SettingsOpenSection(section, "REMOTESERIAL2");
    EXPECT_EQ(SettingsReadInt(section, "baud", 0), 14400);
    EXPECT_EQ(SettingsReadInt(section, "logicalPort", 0), -5);
}

TEST(RemoteSerialRelayTest, BytesBothWaysBetweenALocalLineAndALogicalPort) {
    serialtest::PtyPair pty;
    ASSERT_TRUE(pty.Valid());
    platform::serial::SetComPortDevice(63, pty.SlavePath());
    auto fake = std::make_shared<platform::serial::FakeLine>("relay-fake");
    platform::serial::InstallFakeComPort(64, fake);

    MessageProcessor hub;
    hub.Start(100);
    RemoteSerialRelay relay;
    relay.LoadSettings();  // Start loads only once
    for (int i = 0; i < RemoteSerialRelay::PortCount; ++i) {
        relay.SetPort(i, 0);
        relay.SetLogicalPort(i, -1);
    }
    relay.SetPort(0, 63);
    relay.SetLogicalPort(0, 5);
    relay.SetPort(1, 64);            // logical port not set: sends with its COM number
    relay.SetLogicalPort(2, 9);      // served only where six ports are
    RecordingLink link;
    link.counter = 0;                // command link down
    relay.SetServices(&link, &hub, 28);
    relay.Start();
    SerialIOController* controller = relay.Controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->WorkerCount(), 2);
    ASSERT_TRUE(WaitFor([&] { return controller->LineOpen(0) && controller->LineOpen(1); }));

    // With the command link down, what a local line sends is dropped. The
    // worker judges bytes by the link's state once it has them in hand: when
    // it has taken them and every worker has looked at the link since, the
    // bytes were judged while the link was down.
    ASSERT_TRUE(WaitFor([&] { return link.Looks().size() == 2u; })) << "both workers at work";
    fake->Feed("lost");
    ASSERT_TRUE(WaitFor([&] { return fake->Unread() == 0; }));
    const auto looks = link.Looks();
    ASSERT_TRUE(WaitFor([&] { return link.LookedAgain(looks); }));
    EXPECT_EQ(link.SentCount(), 0u);
    link.counter = 1;
    pty.Write("abc");
    ASSERT_TRUE(WaitFor([&] { return link.SentCount() > 0; }));
    auto sent = link.TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 2000);
    EXPECT_EQ(sent[0].channel, 5);
    EXPECT_EQ(sent[0].commandType, 0);
    EXPECT_EQ(sent[0].subsystem, 100);
    EXPECT_EQ(Bytes(sent[0]), "abc");
    EXPECT_EQ(LeReadI32(sent[0].payload, 8), 0);

    // Data and a break together: the data first, then the break.
    fake->Feed("xy");
    fake->FeedBreak();
    ASSERT_TRUE(WaitFor([&] { return link.SentCount() >= 2; }));
    sent = link.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].type, 2000);
    EXPECT_EQ(sent[0].channel, 64);
    EXPECT_EQ(Bytes(sent[0]), "xy");
    EXPECT_EQ(sent[1].type, 2003);
    EXPECT_EQ(sent[1].payload.size(), 12u);

    // From the sonar: only replies of the serial types on the data link reach the line.
    const struct {
        std::uint16_t type;
        std::uint8_t commandType, channel;
        int source;
        const char* bytes;
    } posts[] = {
        {2000, 0, 5, 2, "echo"},     // a topside command echoed
        {2000, 2, 5, 1, "cmdlink"},  // not from the data link
        {2001, 2, 5, 2, "other"},
        {2000, 2, 0, 2, "zero"},     // channel 0 is never relayed
        {2000, 2, 9, 2, "unserved"},
        {2000, 2, 5, 2, ""},         // no bytes: consumed, nothing written
        {2000, 2, 5, 2, "hello"},
    };
    for (const auto& p : posts) ASSERT_EQ(hub.Post(FromSonar(p.type, p.commandType, p.channel, p.bytes), p.source, 0), 0);
    EXPECT_EQ(pty.Read(5), "hello");
    EXPECT_EQ(pty.Drain(100), "");

    // A record with the same logical port as a lower one never receives.
    relay.SetLogicalPort(1, 5);
    ASSERT_EQ(hub.Post(FromSonar(2000, 2, 5, "first"), 2, 0), 0);
    EXPECT_EQ(pty.Read(5), "first");
    EXPECT_EQ(fake->TakeWritten(), "");
    relay.SetLogicalPort(1, 6);
    ASSERT_EQ(hub.Post(FromSonar(2003, 2, 6, ""), 2, 0), 0);
    ASSERT_EQ(hub.Post(FromSonar(2000, 2, 6, "after"), 2, 0), 0);
    ASSERT_TRUE(fake->WaitWritten(5, static_cast<int>(platform::testing::kEventBound.count())));
    EXPECT_EQ(fake->BreaksSent(), 1);
    const auto out = fake->TakeOutput();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[0].isBreak);
    EXPECT_EQ(out[1].bytes, "after");

    // A queued copy for a port no worker serves is dropped.
    EXPECT_EQ(controller->QueueMessage(FromSonar(2000, 2, 9, "x")), -1);

    // Reopen with new settings.
    relay.SetBaud(0, 19200);
    relay.RequestReopen(0);
    const int opens = fake->OpenCount();
    relay.RequestReopen(1);
    EXPECT_TRUE(WaitFor([&] { return fake->OpenCount() > opens; }));

    relay.Stop();
    EXPECT_FALSE(fake->IsOpen());
    hub.Stop();
    platform::serial::RemoveFakeComPort(64);
    platform::serial::SetComPortDevice(63, "");
}

// A worker whose record names no port has nothing to serve; it takes up its
// line as soon as the record names one, however the record comes to name it.
TEST(RemoteSerialRelayTest, AWorkerWithoutAPortTakesUpTheLineItsRecordComesToName) {
    std::vector<std::shared_ptr<platform::serial::FakeLine>> lines;
    for (int com = 70; com < 73; ++com) {
        lines.push_back(std::make_shared<platform::serial::FakeLine>("relay-later-" + std::to_string(com)));
        platform::serial::InstallFakeComPort(com, lines.back());
    }
    ProfileFile none("");
    RemoteSerialRelay relay;
    RecordingLink link;
    relay.SetServices(&link, nullptr, 4);
    relay.Start();  // loads: no record names a port
    SerialIOController* controller = relay.Controller();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->WorkerCount(), 6);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(controller->LineOpen(i));

    // Worker 0: the setter alone; worker 1: the setter and a reopen; worker 2:
    // a settings load.
    relay.SetPort(0, 70);
    EXPECT_TRUE(WaitFor([&] { return controller->LineOpen(0); }));
    relay.SetPort(1, 71);
    relay.RequestReopen(1);
    EXPECT_TRUE(WaitFor([&] { return controller->LineOpen(1); }));
    {
        ProfileFile named("[REMOTESERIAL2]\nport=72\n");
        relay.LoadSettings();
    }
    EXPECT_TRUE(WaitFor([&] { return controller->LineOpen(2); }));
    for (const auto& line : lines) EXPECT_EQ(line->OpenCount(), 1);

    relay.Stop();
    for (int com = 70; com < 73; ++com) platform::serial::RemoveFakeComPort(com);
}

}  // namespace
