/*
 * Checks how link settings are loaded, corrected, logged and saved, and how the links then carry
 * messages. The settings tests point the profile at a temporary file, load it for a system type
 * and compare the result with the defaults or the stored values; what is refused goes to a link
 * log shared by the process, so tests clear it or take a mark first. The link tests send commands
 * into hubs whose observers record them, first without sonar links and then with two fixture
 * sonars over loopback. Messages arrive with a delay, so the tests poll for them.
 */
#include "core/NetworkLinks.h"

#include "core/MessageObserver.h"
#include "core/MessageTypes.h"
#include "core/ESocket.h"
#include "core/LinkLog.h"
#include "core/NetworkIO.h"
#include "core/SettingsSection.h"
#include "core/SonarMessageHeader.h"
#include "core/tests/FixtureSonar.h"
#include "core/tests/SocketLayer.h"
#include "platform/profile/Profile.h"
#include "platform/testing/Wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <sstream>

#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <mutex>
#include <vector>

namespace nerivade {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Points the application profile at a fresh file for the test's life.
class TempProfile {
public:
    // The directory is named after the run's random seed and the current test, so a second
    // instance in the same test gets the same path. That works because the destructor of the first
    // has removed the directory by then.
    TempProfile()
    {
        dir_ = std::filesystem::temp_directory_path()
            / ("netlinks-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        file_ = (dir_ / "settings.ini").string();
        // Both settings are process-wide, so the old values are kept here, before the switch, for
        // the destructor to put back.
        savedFile_ = SettingsGetProfileFile();
        savedProfile_ = platform::profile::ApplicationProfile();
        SettingsSetProfileFile(file_);
    }
    // Restores the old profile first, so that nothing points at the directory while it is being
    // removed.
    ~TempProfile()
    {
        SettingsSetProfileFile(savedFile_);
        platform::profile::SetApplicationProfile(savedProfile_);
        std::filesystem::remove_all(dir_);
    }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is in the file before a following Load reads it.
    void Write(const std::string& text) { std::ofstream(file_) << text; }
    std::string Read(const std::string& section, const std::string& key)
    {
        // The default text marks a key that is not there, which an empty string could not tell
        // from a key stored empty.
        return platform::profile::GetPrivateProfileString(section, key, "<missing>", file_);
    }

private:
    std::filesystem::path dir_;
    std::string file_, savedFile_, savedProfile_;
};

// Keeps a copy of each message with its source. The mutex lets a test poll the list while messages
// are still coming in.
class Recorder : public MessageObserver {
public:
    void OnMessage(SonarMessage* message, int source, int) override
    {
        if (!message)
            return;
        std::lock_guard lock(mutex_);
        auto bytes = SonarMessageBytes(message);
        // Copies the bytes, so a recorded message does not depend on how long the original lives.
        seen_.push_back({source, Bytes(bytes.begin(), bytes.end())});
    }
    std::vector<std::pair<int, Bytes>> Seen()
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Compares the type with bytes 4 and 5 of the message, low byte first: type 121 is 121, 0 and
    // type 300 would be 44, 1.
    int Count(std::uint16_t type, int source)
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (auto& [s, b] : seen_)
            if (s == source && b[4] == (type & 0xFF) && b[5] == (type >> 8))
                ++n;
        return n;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, Bytes>> seen_;
};

TEST(NetworkSettings, DefaultsFollowTheSystemType)
{
    struct Case {
        int systemType;
        const char* host;
        int commandPort, dataPort, dataReceive, commandSend, commandReceive, enableNetworkIO;
    } cases[] = {
        {0, "127.0.0.1", 1500, 1501, 1000, 1000, 1000, 0},
        {1, NetworkSettings::SonarAddressA, 1700, 1701, 500000, 2000, 4000, 1},
        {34, NetworkSettings::SonarAddressA, 1700, 1701, 500000, 2000, 4000, 1},
        {4, NetworkSettings::SonarAddressB, 1600, 1601, 50000, 2000, 4000, 1},
        {48, "127.0.0.1", 1600, 1601, 50000, 2000, 4000, 1},
        {19, NetworkSettings::SonarAddressC, 1620, 1621, 10000, 2000, 4000, 1},
        {49, "127.0.0.1", 1630, 1631, 50000, 2000, 4000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.systemType);
        // A new profile for each case, with no settings file written, so Load can find nothing but
        // its defaults.
        TempProfile profile;
        NetworkSettings s;
        s.Load(c.systemType);
        const LinkEndpoint& command = s[NetworkSettings::SonarCommand];
        const LinkEndpoint& data = s[NetworkSettings::SonarData];
        EXPECT_EQ(command.hostName, c.host);
        EXPECT_EQ(data.hostName, c.host);
        EXPECT_EQ(command.port, c.commandPort);
        EXPECT_EQ(data.port, c.dataPort);
        EXPECT_EQ(command.sendBufferSize, c.commandSend);
        EXPECT_EQ(command.receiveBufferSize, c.commandReceive);
        EXPECT_EQ(data.sendBufferSize, 1000);
        EXPECT_EQ(data.receiveBufferSize, c.dataReceive);
        EXPECT_TRUE(command.noDelay);
        EXPECT_FALSE(data.noDelay);
        EXPECT_EQ(command.queueSize, 200);
        EXPECT_EQ(command.timeout, -1);
        EXPECT_EQ(s.enableNetworkIO, c.enableNetworkIO);
        // Uses the same column as the line above: by default time synchronisation is on exactly
        // where network IO is.
        EXPECT_EQ(s.enableTimeSync, c.enableNetworkIO);
        // System type 49 has its own numbers for these two listening ports, one above those of the
        // other types listed.
        EXPECT_EQ(s[NetworkSettings::TargetData].port, c.systemType == 49 ? 1672 : 1671);
        EXPECT_EQ(s[NetworkSettings::CoverageMap].port, c.systemType == 49 ? 1661 : 1660);
    }

    TempProfile profile;
    NetworkSettings s;
    s.Load(52); // no sonar defaults
    EXPECT_EQ(s[NetworkSettings::SonarCommand].port, 0);
    EXPECT_EQ(s[NetworkSettings::TopsideData].sendBufferSize, 500000);
    EXPECT_EQ(s[NetworkSettings::DiagnosticIO].hostName, NetworkSettings::SonarAddressD);
    EXPECT_FALSE(s[NetworkSettings::DiagnosticIO].server);
    EXPECT_TRUE(s[NetworkSettings::BathyCommand].server);
    EXPECT_TRUE(s[NetworkSettings::BathyCommand].noDelay);
    EXPECT_EQ(NetworkSettings::FindLink("BathyDataIn"), NetworkSettings::BathyDataIn);
    // Names are matched with their case, and a name that is not found gives LinkCount, which is no
    // valid index.
    EXPECT_EQ(NetworkSettings::FindLink("bathydatain"), NetworkSettings::LinkCount);
}

TEST(NetworkSettings, StoredValuesWinExceptTheListeningHost)
{
    TempProfile profile;
    // EnableTimeSync=0 goes against the default of 1 for system type 1, so the test shows that a
    // stored zero counts as a value and not as a missing key.
    profile.Write("[Message]\nEnableTimeSync=0\nNerivadeSB=1\n"
                  "[MessageSonarData]\nHostName=10.1.2.3\nPort=2701\nRecvSize=65536\nQueueSize=35\n"
                  "[MessageTopsideCommand]\nHostName=10.9.9.9\nPort=2900\n");
    NetworkSettings s;
    s.Load(1);
    EXPECT_EQ(s.enableNetworkIO, 1);
    EXPECT_EQ(s.enableTimeSync, 0);
    EXPECT_EQ(s.nerivadeSB, 1);
    EXPECT_EQ(s[NetworkSettings::SonarData].hostName, "10.1.2.3");
    EXPECT_EQ(s[NetworkSettings::SonarData].port, 2701);
    EXPECT_EQ(s[NetworkSettings::SonarData].receiveBufferSize, 65536);
    EXPECT_EQ(s[NetworkSettings::SonarData].queueSize, 35);
    // TopsideCommand listens, so its stored HostName is passed over while the Port from the same
    // section is used.
    EXPECT_EQ(s[NetworkSettings::TopsideCommand].hostName, "0.0.0.0");
    EXPECT_EQ(s[NetworkSettings::TopsideCommand].port, 2900);

    // A test keeps the listening links on loopback; the sonar links keep their stored host.
    NetworkSettings::SetListenAddress("127.0.0.1");
    NetworkSettings local;
    local.Load(1);
    // The listen address is shared by all settings objects, so it is put back at once. What local
    // has already loaded stays as it is.
    NetworkSettings::SetListenAddress("0.0.0.0");
    EXPECT_EQ(local[NetworkSettings::TopsideCommand].hostName, "127.0.0.1");
    EXPECT_EQ(local[NetworkSettings::BathyDataIn].hostName, "127.0.0.1");
    EXPECT_EQ(local[NetworkSettings::SonarData].hostName, "10.1.2.3");
    EXPECT_EQ(NetworkSettings::ListenAddress(), "0.0.0.0");
}

// Covers three outcomes for system type 4. A port outside 500 to 65000 falls back to the link's
// default, a queue size above the maximum is cut to the maximum while 0 gives the default 200, and
// a port used twice is kept as stored but reported.
TEST(NetworkSettings, ValuesOutOfRangeAreReportedAndNeverShareAPort)
{
    struct Case {
        const char* file;
        NetworkSettings::Link link;
        int port;
        int queueSize;
        // Text that exactly one log line must contain; null means that the load must log nothing
        // at all.
        const char* reported;
    };
    const Case cases[] = {
        {"[MessageSonarCommand]\nPort=70000\n", NetworkSettings::SonarCommand, 1600, 200, "Port 70000"},
        {"[MessageSonarCommand]\nPort=0\n", NetworkSettings::SonarCommand, 1600, 200, "Port 0"},
        // The ports of every link: 500 to 65000.
        {"[MessageSonarCommand]\nPort=499\n", NetworkSettings::SonarCommand, 1600, 200, "Port 499 is not a link port"},
        {"[MessageSonarCommand]\nPort=65001\n", NetworkSettings::SonarCommand, 1600, 200, "Port 65001"},
        {"[MessageSonarCommand]\nPort=500\n", NetworkSettings::SonarCommand, 500, 200, nullptr},
        {"[MessageSonarCommand]\nPort=65000\n", NetworkSettings::SonarCommand, 65000, 200, nullptr},
        {"[MessageTopsideData]\nPort=-5\n", NetworkSettings::TopsideData, 1901, 200, "Port -5"},
        {"[MessageSonarCommand]\nQueueSize=20000000\n", NetworkSettings::SonarCommand, 1600,
         LinkEndpoint::MaxQueueSize, "QueueSize 20000000"},
        {"[MessageSonarCommand]\nQueueSize=2000000000\n", NetworkSettings::SonarCommand, 1600,
         LinkEndpoint::MaxQueueSize, "QueueSize 2000000000"},
        {"[MessageSonarData]\nQueueSize=0\n", NetworkSettings::SonarData, 1601, 200, "QueueSize 0"},
        {"[MessageTopsideData]\nPort=1900\n", NetworkSettings::TopsideData, 1900, 200,
         "TopsideCommand and TopsideData both listen on port 1900"},
        {"[MessageTargetData]\nPort=1604\n", NetworkSettings::TargetData, 1604, 200,
         "OMBUTopsideCommand and TargetData both listen on port 1604"},
        // A sonar on this computer on the numbers of our own servers.
        {"[MessageSonarCommand]\nHostName=127.0.0.1\n", NetworkSettings::SonarCommand, 1600, 200,
         "SonarCommand connects to 127.0.0.1:1600 on this computer, where SBTopsideCommand listens"},
        {"[MessageSonarData]\nHostName=localhost\nPort=1901\n", NetworkSettings::SonarData, 1901, 200,
         "SonarData connects to localhost:1901 on this computer, where TopsideData listens"},
    };
    for (const Case& c : cases) {
        TempProfile profile;
        profile.Write(c.file);
        // Cleared for each case, so the counts below cover this load alone.
        LinkLogClear();
        NetworkSettings s;
        s.Load(4);
        EXPECT_EQ(s[c.link].port, c.port) << c.file;
        EXPECT_EQ(s[c.link].queueSize, c.queueSize) << c.file;
        if (c.reported)
            EXPECT_EQ(LinkLogCount(c.reported), 1u) << c.file;
        else
            EXPECT_TRUE(LinkLogRecent().empty()) << c.file;
    }
    TempProfile profile;
    LinkLogClear();
    NetworkSettings defaults;
    defaults.Load(4);
    // The defaults must not clash among themselves. The front() is evaluated only when the check
    // fails, that is when the log has at least one line.
    EXPECT_TRUE(LinkLogRecent().empty()) << LinkLogRecent().front();
}

// What the links refuse reaches the program's own log, and what was refused
// while loading makes one text for a box, each line once.
TEST(LinkLog, RefusalsReachTheSinkAndTheBoxAtLoad)
{
    LinkLogClear();
    std::vector<std::string> sunk;
    // The sink refers to the local vector, so it has to be removed again before the test ends,
    // which happens right after the loads.
    SetLinkLogSink([&](const std::string& line) { sunk.push_back(line); });
    // Remembers how many lines were logged so far; the box text then covers only the lines after
    // this mark and is empty when there are none.
    const std::uint64_t mark = LinkLogTotal();
    EXPECT_EQ(LinkLogBoxText(mark), "");
    TempProfile profile;
    profile.Write("[MessageTopsideData]\nPort=99999\nListenAddress=10.254.253.252\n");
    NetworkSettings s;
    s.Load(4);
    // Loading twice reports the port and the address twice each, so the sink gets four lines while
    // the box text shows a repeated line once.
    s.Load(4);
    SetLinkLogSink({});
    EXPECT_EQ(sunk.size(), 4u);
    const std::string box = LinkLogBoxText(mark);
    EXPECT_NE(box.find("MessageTopsideData: Port 99999 is not a link port (500 to 65000)"), std::string::npos) << box;
    EXPECT_NE(box.find("ListenAddress 10.254.253.252 is not an address of this computer; 127.0.0.1 used"),
              std::string::npos) << box;
    // The first and the last place where the text is found are the same, so it occurs once.
    EXPECT_EQ(box.find("Port 99999"), box.rfind("Port 99999")) << box;  // once, though read twice
    EXPECT_EQ(LinkLogBoxText(LinkLogTotal()), "");
}

// Each program names itself in its link lines.
TEST(LinkLog, LinesNameTheProgram)
{
    std::ostringstream err;
    // Sends std::cerr into err. The old buffer must be back before err is destroyed, as the stream
    // would otherwise write into a dead buffer.
    std::streambuf* was = std::cerr.rdbuf(err.rdbuf());
    LinkLogClear();
    LinkLogReport("before");
    SetLinkLogProgram("contactbook");
    LinkLogReport("after");
    std::cerr.rdbuf(was);
    // The program name is process-wide as well; this sets it back to the name that the line logged
    // as "before" carried.
    SetLinkLogProgram(program_invocation_short_name);
    EXPECT_EQ(err.str(), std::string(program_invocation_short_name) + " link: before\ncontactbook link: after\n");
}

TEST(NetworkSettings, EachServerLinkListensWhereItsSectionSays)
{
    TempProfile profile;
    // One address that this computer has, one that it does not have, and one in the section of a
    // client link, where the key has no effect.
    profile.Write("[MessageTopsideCommand]\nListenAddress=127.0.0.1\n"
                  "[MessageTopsideData]\nListenAddress=10.254.253.252\n"
                  "[MessageSonarCommand]\nListenAddress=127.0.0.1\n");
    LinkLogClear();
    NetworkSettings s;
    s.Load(4);
    EXPECT_EQ(s[NetworkSettings::TopsideCommand].hostName, "127.0.0.1");
    EXPECT_EQ(s[NetworkSettings::TopsideData].hostName, "127.0.0.1"); // not ours: closed to loopback
    EXPECT_EQ(s[NetworkSettings::SituationData].hostName, "0.0.0.0");
    EXPECT_EQ(s[NetworkSettings::BathyDataIn].hostName, "127.0.0.1");  // the processing program's results
    EXPECT_EQ(s[NetworkSettings::SonarCommand].hostName, NetworkSettings::SonarAddressB); // a client: no such key
    EXPECT_EQ(LinkLogCount("ListenAddress 10.254.253.252 is not an address of this computer"), 1u);
    s.Save();
    // The address must be written back under its own key, or the reload below would fall back to
    // the general listen address and differ.
    EXPECT_EQ(profile.Read("MessageTopsideCommand", "ListenAddress"), "127.0.0.1");
    NetworkSettings again;
    again.Load(4);
    EXPECT_EQ(again, s);

    // Served on 127.0.0.1 only: another loopback address of this computer
    // finds nobody there.
    namespace net = platform::net;
    std::uint16_t version = 0;
    net::Startup(net::SocketVersion11, &version);
    ESocket server;
    server.SetSettingsSource(1);
    server.SetHandlerType(ESocket::TcpServer);
    server.SetHostName(s[NetworkSettings::TopsideCommand].hostName);
    int port = 0;
    // Looks for a free port. The start depends on the process number, so that test processes
    // running side by side tend to begin apart: 12345 gives 52345, then 52352, 52359 and so on
    // below 65000.
    for (int candidate = 40000 + static_cast<int>(::getpid() % 20000); !server.IsListening() && candidate < 65000;
         candidate += 7) {
        server.SetPort(candidate);
        server.Open();
        // Holds the last port tried, which is the one in use once IsListening ends the loop.
        port = candidate;
    }
    ASSERT_TRUE(server.IsListening());
    // Tries one TCP connection to the server's port at the given address. The socket is closed
    // whether or not the connection came about.
    auto reaches = [&](std::uint32_t ip) {
        net::SocketHandle c = net::OpenTcp();
        const bool ok = net::Connect(c, net::Address{ip, static_cast<std::uint16_t>(port)}) == 0;
        net::Close(c);
        return ok;
    };
    EXPECT_TRUE(reaches(net::LoopbackIp));
    EXPECT_FALSE(reaches(net::LoopbackIp + 1)); // 127.0.0.2
    net::Cleanup();
}

TEST(NetworkSettings, SavingWritesEverySectionAndReadsBackEqual)
{
    TempProfile profile;
    NetworkSettings s;
    s.Load(4);
    // Moves one value away from its default of 200, so that the comparison at the end cannot
    // succeed on defaults alone.
    s[NetworkSettings::NMEAData].queueSize = 50;
    s.Save();
    for (int i = 0; i < NetworkSettings::LinkCount; ++i) {
        // A section is called "Message" followed by the link's name, for example MessageSonarData.
        std::string section = std::string("Message") + NetworkSettings::LinkName(static_cast<NetworkSettings::Link>(i));
        for (const char* key : {"HostName", "Port", "XmitSize", "RecvSize", "QueueSize", "Timeout"})
            EXPECT_NE(profile.Read(section, key), "<missing>") << section << " " << key;
    }
    EXPECT_EQ(profile.Read("Message", "NerivadeSB"), "0");
    // Values that were never changed are written too, here the default host of system type 4.
    EXPECT_EQ(profile.Read("MessageSonarCommand", "HostName"), NetworkSettings::SonarAddressB);
    NetworkSettings again;
    again.Load(4);
    EXPECT_EQ(again, s);
}

TEST(NetworkLinks, CommandsCarryTheirHeaderOrGoAsGiven)
{
    TempProfile profile;
    NetworkLinks links;
    links.SetSystemType(0); // playback: no sonar links
    Recorder recorder;
    links.CommandHub().AddObserver(&recorder);
    links.Start();
    NetworkStatus status;
    // A stale number, to show that GetLinkState resets the entry of a link that does not exist
    // instead of leaving it alone.
    status.command.connectionCounter = 99;
    links.GetLinkState(status);
    EXPECT_EQ(status.command.connectionCounter, 0);
    EXPECT_EQ(links.GetLink(NetworkLinks::CommandLinkId), nullptr);

    const std::uint8_t payload[] = {1, 2, 3};
    // With a type above zero the three bytes get a header of 16 bytes in front. The first check of
    // the recorded bytes shows where the arguments end up: 120 in bytes 4 and 5, then 1, 20 and 2,
    // and the length 3 from byte 12. The last argument is the source that observers see.
    ASSERT_EQ(links.SendCommand(payload, 3, 120, 2, 1, 20, 3), 0);
    Bytes whole = FixtureSonar::Message(131, 2, {9, 9});
    // Type 0 means that the bytes already begin with their own header, so they must reach the
    // observer unchanged.
    ASSERT_EQ(links.SendCommand(whole.data(), static_cast<int>(whole.size()), 0, 0, 0, 0, 4), 0);
    Bytes lying = whole;
    // Byte 12 is the low byte of the payload length. It now says 200 where two bytes follow, so
    // the command is refused.
    lying[12] = 200; // announces more than given
    EXPECT_NE(links.SendCommand(lying.data(), static_cast<int>(lying.size()), 0, 0, 0, 0, 4), 0);
    EXPECT_NE(links.SendCommand(payload, 3, -1, 0, 0, 0, 4), 0);

    ASSERT_TRUE(platform::testing::WaitFor([&] { return recorder.Seen().size() == 2; }));
    auto seen = recorder.Seen();
    EXPECT_EQ(seen[0].first, 3);
    EXPECT_EQ(seen[0].second,
              (Bytes{0x01, 0x16, 13, 0, 120, 0, 1, 20, 2, 250, 0, 0, 3, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(seen[1].first, 4);
    EXPECT_EQ(seen[1].second, whole);
    // The recorder is declared after links and so destroyed before it; it has to leave the hub
    // while it still exists.
    links.CommandHub().RemoveObserver(&recorder);
}

TEST(NetworkLinks, SonarLinksCarryCommandsAndDataOverLoopback)
{
    TempProfile profile;
    // Declared outside the inner block, like the sonars, so the links are gone before the socket
    // layer and the sonars are destroyed.
    test::SocketLayer sockets;
    FixtureSonar commandSonar, dataSonar;
    {
        NetworkLinks links;
        links.SetSystemType(5);
        links.LoadSettings();
        NetworkSettings s = links.GetSettings();
        // Both links are pointed at the ports on which the fixture sonars listen, in place of the
        // loaded ones.
        s[NetworkSettings::SonarCommand].port = commandSonar.Port();
        s[NetworkSettings::SonarData].port = dataSonar.Port();
        s.enableTimeSync = 0;
        const int changes = links.GetChangeCount();
        links.SetSettings(s);
        // Several fields differ, but one call of SetSettings counts as one change.
        EXPECT_EQ(links.GetChangeCount(), changes + 1);
        Recorder commands, data;
        links.CommandHub().AddObserver(&commands);
        links.DataHub().AddObserver(&data);

        NetworkStatus status;
        ASSERT_TRUE(platform::testing::WaitFor([&] {
            // An odd connection counter is taken as connected, so the lowest bit of both counters
            // must be set.
            links.GetLinkState(status);
            return (status.command.connectionCounter & 1) && (status.data.connectionCounter & 1);
        }));
        // The link is up once the handshake is done; the sonars take the
        // connection a moment later, and drop what is sent before that.
        ASSERT_TRUE(platform::testing::WaitFor([&] { return commandSonar.Connected() && dataSonar.Connected(); }));

        const std::uint8_t on[] = {1};
        ASSERT_EQ(links.SendCommand(on, 1, 120, 0, 0, 20, 3), 0);
        ASSERT_EQ(links.SendCommand(on, 1, 121, 0, 0, 20, 1), 0); // the controller's own: not sent
        ASSERT_TRUE(platform::testing::WaitFor([&] { return commandSonar.CountReceived(120, 0) == 1; }));
        // Waits until 121 has come through the hub; only then does its absence at the sonar,
        // checked next, say something.
        ASSERT_TRUE(platform::testing::WaitFor([&] { return commands.Count(121, 1) == 1; }));
        EXPECT_EQ(commandSonar.CountReceived(121, 0), 0);

        commandSonar.SendMessage(40, 2, Bytes(100, 0));
        dataSonar.SendMessage(MessageTypeKeepAlive, 2, {0, 0, 0, 0});
        // A message from a sonar reaches the observers with the id of the link it came in on as
        // its source, which keeps it apart from commands sent by the program.
        ASSERT_TRUE(platform::testing::WaitFor([&] { return commands.Count(40, NetworkLinks::CommandLinkId) == 1; }));
        ASSERT_TRUE(platform::testing::WaitFor([&] { return data.Count(41, NetworkLinks::DataLinkId) == 1; }));
        EXPECT_EQ(commandSonar.CountReceived(40, 2), 0) << "a reply is not sent back where it came from";
        links.GetLinkState(status);
        // The counters cover the links and not the hubs: in is the sonar's message 40, out is
        // command 120 alone, as 121 and the reply never went to the sonar.
        EXPECT_EQ(status.command.messagesIn, 1);
        EXPECT_EQ(status.command.messagesOut, 1);
        EXPECT_EQ(status.data.messagesIn, 1);

        // Switching network IO off takes the links down while the links object and its hubs stay
        // in use.
        s.enableNetworkIO = 0;
        links.SetSettings(s);
        EXPECT_EQ(links.GetLink(NetworkLinks::DataLinkId), nullptr);
        // Again a stale count, which must come back as zero now that the data link is gone.
        status = NetworkStatus{};
        status.data.messagesIn = 5;
        links.GetLinkState(status);
        EXPECT_EQ(status.data.messagesIn, 0);
        // On this side the connections are closed when SetSettings returns, so no polling is
        // needed; the sonars notice a little later and are polled for.
        EXPECT_EQ(sockets.manager.GetConnectionCount(), 0);
        EXPECT_TRUE(platform::testing::WaitFor([&] { return !commandSonar.Connected() && !dataSonar.Connected(); }));
        ASSERT_EQ(links.SendCommand(on, 1, 122, 0, 0, 20, 3), 0) << "the hubs still run";
        EXPECT_TRUE(platform::testing::WaitFor([&] { return commands.Count(122, 3) == 1; }));
        // Both recorders are destroyed before links, so they are taken out of the hubs first.
        links.CommandHub().RemoveObserver(&commands);
        links.DataHub().RemoveObserver(&data);
    }
}

} // namespace
} // namespace nerivade
