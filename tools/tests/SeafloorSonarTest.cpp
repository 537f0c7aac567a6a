/*
 * Exercises the simulated sonar along two paths: some tests call its message builders directly and
 * inspect the bytes, the others connect to its command and data ports over loopback TCP as a
 * client program would. Bytes are decoded with the same header classes the rest of the program
 * uses, and two small helpers turn a message into sample values and averages that can be held
 * against the expected shape of a seafloor. The socket tests ask the running sonar for its ports,
 * write commands as a header plus four payload bytes, and cut the received stream into messages by
 * the payload length in the header. That cutting depends on reading from the first byte of a
 * connection and on keeping the bytes of an unfinished message. Each test builds its own sonar, so
 * counts of connections, commands and pings start afresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketSet.h"
#include "tools/SeafloorSonar.h"
#include "platform/testing/Wait.h"

namespace nerivade::tools {
namespace {

namespace net = platform::net;

// Skips both headers and joins byte pairs, low byte first, into signed 16-bit values: 0x30, 0x75
// gives 0x7530, which is 30000. The cast through int16_t is what makes values from 0x8000 up
// negative. A message no longer than its headers gives an empty list, and an odd last byte is
// dropped.
std::vector<int> Samples(const std::vector<std::uint8_t>& message)
{
    std::vector<int> s;
    for (std::size_t at = SonarMessageHeader::Size + SonarDataHeader::Size; at + 1 < message.size(); at += 2)
        s.push_back(static_cast<std::int16_t>(message[at] | (message[at + 1] << 8)));
    return s;
}

// Averages the half-open range [from, to). The caller must keep from below to, since an empty
// range would divide by zero, and to within the list, since nothing is checked here. The 0.0 start
// value makes the sum run in double.
double Mean(const std::vector<int>& s, std::size_t from, std::size_t to)
{
    return std::accumulate(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to), 0.0) /
           static_cast<double>(to - from);
}

TEST(SeafloorSonar, PingsLookLikeASeafloor)
{
    SeafloorSonar::Options o;
    o.samples = 1000;
    o.altitude = 15.0f;
    o.range = 75.0f;
    SeafloorSonar sonar(o);
    const int bottom = 200;  // 15 m of 75 m over 1000 samples
    // The channel argument carries both frequency and side: 2 and 3 are subsystem 20, 4 and 5 are
    // subsystem 21, and the remainder by 2 is the side written to the header. Channel 5, for
    // example, must come out as subsystem 21, ChannelNumber 1.
    for (int channel = 2; channel <= 5; ++channel) {
        const auto message = sonar.PingMessage(7, channel);
        SonarMessageHeader header;
        ASSERT_TRUE(header.Read(message));
        EXPECT_EQ(header.messageType, MessageTypeSonarData);
        EXPECT_EQ(header.subsystem, channel >= 4 ? 21 : 20);
        EXPECT_EQ(header.payloadBytes, message.size() - SonarMessageHeader::Size);
        SonarDataHeader data;
        ASSERT_TRUE(data.Read(std::span(message).subspan(SonarMessageHeader::Size)));
        EXPECT_EQ(data.SampleCount(), 1000u);
        EXPECT_EQ(data.ChannelNumber, channel % 2);
        EXPECT_EQ(data.PingNumber, 7u);
        const auto s = Samples(message);
        // Must stop the test on failure, because the averages below index up to sample 1000
        // without a check of their own.
        ASSERT_EQ(s.size(), 1000u);
        // Quiet water, a strong first return, then a seafloor that fades with range.
        EXPECT_LT(Mean(s, 0, bottom), 100.0);
        EXPECT_GT(Mean(s, bottom, bottom + 10), 20.0 * Mean(s, 0, bottom));
        // Starts 20 samples past the bottom so that the strong first return does not lift the near
        // average; what is compared is plain seafloor at 220 to 399 against the far end of the
        // range.
        EXPECT_GT(Mean(s, bottom + 20, bottom + 200), Mean(s, 800, 1000));
    }
    // A target: a bright return with a shadow behind it (port, pings 60..65).
    const auto s = Samples(sonar.PingMessage(62, 2));
    // The target lies 35 % of the way along the 800 samples after the first return: 200 + 280 =
    // sample 480.
    const std::size_t at = bottom + static_cast<std::size_t>(0.35f * 800);
    EXPECT_EQ(s[at], 30000);
    // The shadow is taken from samples 495 to 519 and the seafloor before the target from 420 to
    // 469. The gaps on both sides of 480 keep the bright return out of either average.
    EXPECT_LT(Mean(s, at + 15, at + 40), 0.3 * Mean(s, at - 60, at - 10));
}

TEST(SeafloorSonar, AnswersKeepAlivesAndStreamsOnLoopback)
{
    SeafloorSonar::Options o;
    o.samples = 200;
    o.pingsPerSecond = 50;
    SeafloorSonar sonar(o);
    ASSERT_TRUE(sonar.Running());

    // Uses EXPECT, not ASSERT, because a fatal assertion returns without a value and this lambda
    // has to return the handle.
    auto connect = [](int port) {
        net::SocketHandle s = net::OpenTcp();
        EXPECT_EQ(net::Connect(s, {net::LoopbackIp, static_cast<std::uint16_t>(port)}), 0);
        return s;
    };
    net::SocketHandle command = connect(sonar.CommandPort());
    std::vector<std::uint8_t> keepAlive(SonarMessageHeader::Size + 4);
    SonarMessageHeader::Make(MessageTypeKeepAlive, CommandTypeQuery, 0, 0, 4).Write(keepAlive);
    // Byte 16 is the first payload byte, right behind the 16-byte header. An arbitrary value here
    // shows later that the reply carries the query's payload back and not a fixed one.
    keepAlive[16] = 42;
    ASSERT_EQ(net::Send(command, keepAlive.data(), static_cast<int>(keepAlive.size())), 20);
    std::vector<std::uint8_t> reply(20);
    int got = 0;
    // TCP may hand over the 20 bytes in pieces, so they are gathered until complete. A closed
    // connection or an error gives no positive count and ends the test instead of looping forever.
    while (got < 20) {
        const int n = net::Receive(command, reply.data() + got, 20 - got);
        ASSERT_GT(n, 0);
        got += n;
    }
    SonarMessageHeader h;
    ASSERT_TRUE(h.Read(reply));
    EXPECT_EQ(h.messageType, MessageTypeKeepAlive);
    EXPECT_EQ(h.commandType, CommandTypeReply);
    EXPECT_EQ(reply[16], 42);

    net::SocketHandle data = connect(sonar.DataPort());
    std::vector<std::uint8_t> in(4096);
    std::vector<std::uint8_t> stream;
    const auto until = std::chrono::steady_clock::now() + platform::testing::kEventBound;
    // One ping is four messages, two sides at two frequencies, and 200 samples of two bytes make
    // the 400 bytes of each.
    const std::size_t ping = 4 * (SonarMessageHeader::Size + SonarDataHeader::Size + 400);
    while (stream.size() < ping && std::chrono::steady_clock::now() < until) {
        const int n = net::Receive(data, in.data(), static_cast<int>(in.size()));
        ASSERT_GT(n, 0);
        stream.insert(stream.end(), in.begin(), in.begin() + n);
    }
    // The loop above can also end on its time limit, so the length is checked again before the
    // headers are walked.
    ASSERT_GE(stream.size(), ping);
    // Four whole data messages, one per side and frequency.
    std::size_t at = 0;
    // Each header is found through the length in the one before it, so a wrong payload length
    // would also put the next read in the wrong place.
    for (int i = 0; i < 4; ++i) {
        SonarMessageHeader h;
        ASSERT_TRUE(h.Read(std::span(stream).subspan(at)));
        EXPECT_EQ(h.messageType, MessageTypeSonarData);
        EXPECT_EQ(h.payloadBytes, SonarDataHeader::Size + 400);
        at += SonarMessageHeader::Size + h.payloadBytes;
    }
    EXPECT_EQ(sonar.DataConnections(), 1);
    net::Close(command);
    net::Close(data);
}

}  // namespace
}  // namespace nerivade::tools

namespace nerivade::tools {
namespace {

// A stray connection to the sonar's port (another program on the machine, a
// port probe) is turned away: the program's link stays up and answered.
// Once the program's link has gone, the next client is taken.
TEST(SeafloorSonar, ASecondClientDoesNotTakeTheLinkFromTheFirst)
{
    SeafloorSonar::Options o;
    o.samples = 200;
    SeafloorSonar sonar(o);
    ASSERT_TRUE(sonar.Running());
    auto connect = [&sonar] {
        net::SocketHandle s = net::OpenTcp();
        EXPECT_EQ(net::Connect(s, {net::LoopbackIp, static_cast<std::uint16_t>(sonar.CommandPort())}), 0);
        return s;
    };
    // A keep-alive answered on the connection: true; closed by the sonar: false.
    auto answered = [](net::SocketHandle s, std::uint8_t tag) {
        std::vector<std::uint8_t> keepAlive(SonarMessageHeader::Size + 4);
        SonarMessageHeader::Make(MessageTypeKeepAlive, CommandTypeQuery, 0, 0, 4).Write(keepAlive);
        keepAlive[16] = tag;
        // Sending can still succeed on a connection the other end has closed; in that case the
        // wait and receive below find the closure. Either way the result is false.
        if (net::Send(s, keepAlive.data(), static_cast<int>(keepAlive.size())) != 20)
            return false;
        std::vector<std::uint8_t> reply(20);
        for (int got = 0; got < 20;) {
            net::SocketSet r;
            r.Add(s);
            // Bounds the wait before each receive, so a connection that stays open without an
            // answer gives false and does not hang the test.
            if (net::Select(&r, nullptr, nullptr, 10'000'000) <= 0)
                return false;
            const int n = net::Receive(s, reply.data() + got, 20 - got);
            if (n <= 0)
                return false;
            got += n;
        }
        // Callers pass a different tag each time, so an earlier reply cannot be taken for the
        // answer to the present query.
        return reply[16] == tag;
    };
    net::SocketHandle program = connect();
    // The answer proves that the sonar has taken this link before the stray one connects. Without
    // it, the order in which the two were accepted would not be certain.
    ASSERT_TRUE(answered(program, 1));

    net::SocketHandle stray = connect();
    EXPECT_FALSE(answered(stray, 2)) << "the stray connection was served";
    EXPECT_TRUE(answered(program, 3)) << "the program's link was taken down";
    // The connection that was turned away must not be counted: the figure stays at 1 here and
    // reaches 2 when the next client is taken below.
    EXPECT_EQ(sonar.CommandConnections(), 1);
    net::Close(stray);

    net::Close(program);
    net::SocketHandle next = connect();
    EXPECT_TRUE(answered(next, 4));
    EXPECT_EQ(sonar.CommandConnections(), 2);
    net::Close(next);
}

TEST(SeafloorSonar, AnswersTheProgramsQueriesAsTheSonarDoes)
{
    SeafloorSonar::Options o;
    o.pingsPerSecond = 4;
    SeafloorSonar sonar(o);
    // Replies are built by a direct call, so no connection is needed. The same type can appear
    // with both command types: 22 as a query (1) gets 8 bytes, while 22 as a setting (0) gets
    // nothing. The unknown type 9999 gets no reply even as a query.
    const struct {
        std::uint16_t type;
        std::uint8_t commandType;
        std::size_t replyBytes;  // 0: no reply
        std::int64_t firstWord;  // -1: not checked
    } cases[] = {
        {22, 1, 8, -1},      {22, 0, 0, -1},  {23, 0, 0, -1},     {40, 1, 100, -1}, {122, 1, 3 * 360, -1},
        {124, 1, 4, 4000},   {142, 1, 4, -1}, {129, 1, 4, 0},     {1025, 1, 4, 0},  {444, 1, 332, -1},
        {124, 0, 0, -1},     {120, 0, 0, -1}, {41, 1, 4, 0x0102}, {9999, 1, 0, -1},
        {140, 1, 4, 1000},   {262, 1, 4, -123},
    };
    for (const auto& c : cases) {
        SeafloorSonar::Command query;
        query.type = c.type;
        query.commandType = c.commandType;
        // A subsystem other than 0 shows that the reply takes it from the query and does not leave
        // it at a default.
        query.subsystem = 21;
        query.channel = 1;
        // The reply to 41 must begin with the word sent: bytes 2, 1, 0, 0 read low byte first are
        // 2 + 256 = 258, the 0x0102 in the table.
        if (c.type == 41)
            query.payload = {2, 1, 0, 0};
        const auto reply = sonar.Reply(query);
        // No reply is an empty vector, which has no header to read, so the case ends here.
        if (c.replyBytes == 0) {
            EXPECT_TRUE(reply.empty()) << c.type << "/" << int(c.commandType);
            continue;
        }
        SonarMessageHeader h;
        ASSERT_TRUE(h.Read(reply)) << c.type;
        EXPECT_EQ(h.messageType, c.type);
        EXPECT_EQ(h.commandType, CommandTypeReply);
        EXPECT_EQ(h.subsystem, 21);
        EXPECT_EQ(h.payloadBytes, c.replyBytes) << c.type;
        // Checked fatally, since the first payload word is read by index below; the shortest reply
        // in the table has exactly the four bytes that needs.
        ASSERT_EQ(reply.size(), SonarMessageHeader::Size + c.replyBytes);
        if (c.firstWord >= 0) {
            const std::size_t at = SonarMessageHeader::Size;
            EXPECT_EQ(reply[at] | reply[at + 1] << 8 | reply[at + 2] << 16 | reply[at + 3] << 24, c.firstWord) << c.type;
        }
    }
    // Pulse names end within their entry; each pulse has a class and a
    // description (at byte 100), the text the program's pulse lists show.
    SeafloorSonar::Command pulses;
    pulses.type = 122;
    pulses.commandType = 1;
    for (int subsystem : {0, 20, 21}) {
        pulses.subsystem = static_cast<std::uint8_t>(subsystem);
        const auto list = sonar.Reply(pulses);
        for (std::size_t e = 0; e < 3; ++e) {
            const std::size_t at = SonarMessageHeader::Size + e * 360;
            // A zero in the last of the 360 bytes guarantees that text reaching the end of the
            // entry still stops before the next one.
            EXPECT_EQ(list[at + 359], 0u);
            EXPECT_NE(list[at], 0u) << subsystem << " " << e;
            // Looks at the upper four bits alone: 0x10 passes, while 0x0F fails although the byte
            // is not zero.
            EXPECT_NE(list[at + 80] >> 4, 0) << subsystem << " " << e;
            EXPECT_NE(list[at + 100], 0u) << subsystem << " " << e;
        }
    }
}

}  // namespace
}  // namespace nerivade::tools

namespace nerivade::tools {
namespace {

TEST(SeafloorSonar, SubBottomPingsShowTheSeabedAndLayersBeneath)
{
    SeafloorSonar::Options o;
    o.samples = 1000;
    o.altitude = 10.0f;  // 40 m window: the seabed near sample 250
    SeafloorSonar sonar(o);
    const auto message = sonar.SubBottomMessage(3);
    SonarMessageHeader header;
    ASSERT_TRUE(header.Read(message));
    EXPECT_EQ(header.messageType, MessageTypeSonarData);
    EXPECT_EQ(header.subsystem, SeafloorSonar::SubBottomSubsystem);
    EXPECT_EQ(header.channel, 0);
    SonarDataHeader data;
    ASSERT_TRUE(data.Read(std::span(message).subspan(SonarMessageHeader::Size)));
    EXPECT_EQ(data.SampleCount(), 1000u);
    EXPECT_EQ(data.HeaveCompensationSamples, 0);
    // The header gives altitude in millimetres: 10 m is 10000, and the tolerance of 300 leaves
    // room for a seabed that moves by 0.3 m.
    EXPECT_NEAR(data.Altitude, 10000, 300) << "the altimeter sees the seabed";
    EXPECT_EQ(message[SonarMessageHeader::Size + 180], 0);
    EXPECT_EQ(message[SonarMessageHeader::Size + 181], 0);

    // Peaks well above their surroundings: the seabed, then the layers, each
    // weaker than the one above it.
    const auto s = Samples(message);
    std::vector<std::pair<std::size_t, int>> peaks;
    // A peak is a sample above 2500 that is the highest of the seven centred on it; starting at 3
    // and stopping 3 short keeps that window inside the list. Equal neighbours would both qualify,
    // so a new peak must also lie more than 10 samples past the last: after one at 250, the next
    // can be at 261 at the earliest.
    for (std::size_t i = 3; i + 3 < s.size(); ++i)
        if (s[i] > 2500 && s[i] == *std::max_element(s.begin() + static_cast<long>(i) - 3, s.begin() + static_cast<long>(i) + 4) &&
            (peaks.empty() || i > peaks.back().first + 10))
            peaks.emplace_back(i, s[i]);
    // The seabed and at least three echoes below it. It is fatal because peaks[0] is read next.
    ASSERT_GE(peaks.size(), 4u);
    // At 25 samples a metre, 15 samples are 0.6 m, twice the seabed's swell.
    EXPECT_NEAR(static_cast<double>(peaks[0].first), 250.0, 15.0);
    for (std::size_t k = 1; k < peaks.size(); ++k)
        EXPECT_LT(peaks[k].second, peaks[k - 1].second);
    EXPECT_LT(Mean(s, 0, 200), 100.0);  // quiet water above
}

// The buried point reflector: straight below at ping 150, 8 m under the
// seabed; 20 pings away its echo comes later, on the hyperbola's flank.
TEST(SeafloorSonar, ABuriedPointReflectorDrawsAHyperbola)
{
    SeafloorSonar::Options o;
    o.samples = 1000;
    o.altitude = 10.0f; // 40 m window: 25 samples a metre
    SeafloorSonar sonar(o);
    // Gives the echo's index in the whole ping, not its distance from where the search starts. The
    // search begins at 250 + 7 * 25 = 425, below the seabed and the upper layers, whose stronger
    // returns would otherwise win. The reflector, 18 m below the sonar when straight under it, is
    // then expected at 18 * 25 = 450.
    auto echo = [&](std::uint32_t ping) {
        const auto s = Samples(sonar.SubBottomMessage(ping));
        // The strongest sample from 7 m below the seabed down.
        return static_cast<std::size_t>(std::max_element(s.begin() + 425, s.end()) - s.begin());
    };
    // The seabed swells by up to 0.3 m (8 samples) from ping to ping.
    EXPECT_NEAR(static_cast<double>(echo(150)), 450.0, 10.0);
    // Pings 170 and 130 lie 20 to either side of 150, so both flanks are tested. The margin of 10
    // samples is wider than the 8 the seabed's swell can account for.
    EXPECT_GT(echo(170), echo(150) + 10);
    EXPECT_GT(echo(130), echo(150) + 10);
}

// Sonar On and Off (120): a sonar that obeys them is silent until a
// subsystem is switched on and stops it when switched off; otherwise every
// subsystem streams whatever comes.
TEST(SeafloorSonar, SonarOnAndOffWhenObeyed)
{
    struct Step {
        int subsystem, on;                  // the command; subsystem -1: none
        std::vector<int> streaming;         // subsystems then in the stream, obeying
    };
    // The steps run in order on one sonar and build on each other: 0 joins 21, switching 21 off
    // leaves 0, and 20 then joins 0. Reordering them changes the expected lists.
    const Step steps[] = {{-1, 0, {}}, {21, 1, {21}}, {0, 1, {21, 0}}, {21, 0, {0}}, {20, 1, {20, 0}}};
    for (const bool obey : {false, true}) {
        SeafloorSonar::Options o;
        o.samples = 100;
        o.pingsPerSecond = 50;
        o.obeySonarOn = obey;
        SeafloorSonar sonar(o);
        ASSERT_TRUE(sonar.Running());
        net::SocketHandle command = net::OpenTcp();
        ASSERT_EQ(net::Connect(command, {net::LoopbackIp, static_cast<std::uint16_t>(sonar.CommandPort())}), 0);
        net::SocketHandle data = net::OpenTcp();
        ASSERT_EQ(net::Connect(data, {net::LoopbackIp, static_cast<std::uint16_t>(sonar.DataPort())}), 0);
        // Receives must return at once when nothing has come, or the silence expected in the first
        // step would block the loop below and its time limits would not be looked at.
        ASSERT_EQ(net::SetNonBlocking(data, true), 0);
        // Kept outside the lambda because a step may end in the middle of a message. The bytes
        // left over are the start of what the next step receives, and dropping them would lose the
        // message boundaries.
        std::vector<std::uint8_t> stream;
        // The subsystems of the pings after ping `after` (one that may have
        // begun before the last command): five of them, or none when no ping
        // goes out within two seconds of a sonar that should be `quiet` (a
        // sonar that should stream is waited for as for any event).
        auto streaming = [&](std::uint64_t after, bool quiet) {
            std::vector<int> seen;
            std::uint64_t newest = after;
            const auto silent = std::chrono::steady_clock::now() +
                                (quiet ? std::chrono::milliseconds(2000) : platform::testing::kEventBound);
            const auto limit = std::chrono::steady_clock::now() + platform::testing::kEventBound;
            std::uint8_t in[4096];
            // With 10 pings sent before, the loop runs until ping 16 appears; since the stream is
            // in order, pings 11 to 15 have then arrived whole. It ends earlier at the overall
            // limit, or at the silence limit if no further ping has been sent by then.
            while (newest < after + 6 && std::chrono::steady_clock::now() < limit &&
                   (sonar.PingsSent() > after || std::chrono::steady_clock::now() < silent)) {
                const int n = net::Receive(data, in, sizeof in);
                // Nothing waiting and a closed connection are treated alike: pause briefly and let
                // the time limits end the loop.
                if (n <= 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    continue;
                }
                stream.insert(stream.end(), in, in + n);
                SonarMessageHeader h;
                // One receive can bring several messages or part of one. Complete ones are taken
                // off the front in turn, and an incomplete header or payload stays for the next
                // receive.
                while (h.Read(stream) && stream.size() >= SonarMessageHeader::Size + h.payloadBytes) {
                    // The ping number is four bytes, low byte first, at offset 8 of the payload.
                    // Widening to unsigned before the shift keeps a top byte of 128 or more from
                    // running into the sign bit of an int.
                    const std::uint32_t ping = static_cast<std::uint32_t>(stream[SonarMessageHeader::Size + 8]) |
                                               static_cast<std::uint32_t>(stream[SonarMessageHeader::Size + 9]) << 8 |
                                               static_cast<std::uint32_t>(stream[SonarMessageHeader::Size + 10]) << 16 |
                                               static_cast<std::uint32_t>(stream[SonarMessageHeader::Size + 11]) << 24;
                    // Pings up to the earlier count may still carry the subsystems from before the
                    // command, so they are read off the stream but not recorded.
                    if (ping > after && std::find(seen.begin(), seen.end(), h.subsystem) == seen.end())
                        seen.push_back(h.subsystem);
                    newest = std::max<std::uint64_t>(newest, ping);
                    stream.erase(stream.begin(), stream.begin() + static_cast<long>(SonarMessageHeader::Size + h.payloadBytes));
                }
            }
            std::sort(seen.begin(), seen.end());
            return seen;
        };
        int sent = 0;
        for (const Step& step : steps) {
            if (step.subsystem >= 0) {
                std::vector<std::uint8_t> message(SonarMessageHeader::Size + 4, 0);
                SonarMessageHeader::Make(120, 0, static_cast<std::uint8_t>(step.subsystem), 0, 4).Write(message);
                message[SonarMessageHeader::Size] = static_cast<std::uint8_t>(step.on);
                ASSERT_EQ(net::Send(command, message.data(), static_cast<int>(message.size())), 20);
                ++sent;
                // The command travels on another connection than the pings, so its arrival is
                // awaited before the ping count is taken below. Otherwise pings sent under the old
                // state could be counted as following it.
                ASSERT_TRUE(platform::testing::WaitFor([&] { return sonar.ReceivedCount(120) >= sent; }));
                ASSERT_EQ(sonar.ReceivedCount(120), sent);
                // With obeying off, the subsystem counts as on even after an off command: for the
                // step that sends 0 to subsystem 21 the answer is false when obeying and true when
                // not.
                EXPECT_EQ(sonar.SubsystemOn(step.subsystem), !obey || step.on != 0);
            }
            // Pings numbered from the count sent so far go out after the command.
            std::vector<int> expected = obey ? step.streaming : std::vector<int>{0, 20, 21};
            // Both lists are sorted, so the comparison is about which subsystems stream and not
            // the order in which they arrive.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(streaming(sonar.PingsSent(), expected.empty()), expected)
                << "obey " << obey << ", after 120 of " << step.subsystem << " = " << step.on;
        }
        net::Close(command);
        net::Close(data);
    }
}

}  // namespace
}  // namespace nerivade::tools

namespace nerivade::tools {
namespace {

TEST(SeafloorSonar, BathymetricModeStreamsSideScanAndTheBathymetricSubsystem)
{
    SeafloorSonar::Options o;
    o.samples = 100;
    o.pingsPerSecond = 50;
    o.bathymetricSubsystem = 40;
    SeafloorSonar sonar(o);
    ASSERT_TRUE(sonar.Running());
    net::SocketHandle data = net::OpenTcp();
    ASSERT_EQ(net::Connect(data, {net::LoopbackIp, static_cast<std::uint16_t>(sonar.DataPort())}), 0);
    const std::size_t message = SonarMessageHeader::Size + SonarDataHeader::Size + 200;
    std::vector<std::uint8_t> in(4096), stream;
    const auto until = std::chrono::steady_clock::now() + platform::testing::kEventBound;
    // Twelve messages are two pings of six. Whatever the last receive brings beyond them is
    // ignored.
    while (stream.size() < 12 * message && std::chrono::steady_clock::now() < until) {
        const int n = net::Receive(data, in.data(), static_cast<int>(in.size()));
        ASSERT_GT(n, 0);
        stream.insert(stream.end(), in.begin(), in.begin() + n);
    }
    ASSERT_GE(stream.size(), 12 * message);
    // Two pings: the side-scan imagery (20 and 21), then port and starboard
    // of subsystem 40; no sub-bottom.
    static constexpr int subsystems[] = {20, 20, 21, 21, 40, 40};
    // With 100 samples in every message the sizes are equal, so message i starts at i times that
    // size. Its place in the ping is i % 6 and its side i % 2: message 10 is fifth in the second
    // ping, subsystem 40, channel 0.
    for (int i = 0; i < 12; ++i) {
        SonarMessageHeader h;
        const auto at = std::span(stream).subspan(static_cast<std::size_t>(i) * message);
        ASSERT_TRUE(h.Read(at));
        EXPECT_EQ(h.messageType, MessageTypeSonarData);
        EXPECT_EQ(h.subsystem, subsystems[i % 6]) << i;
        EXPECT_EQ(h.channel, i % 2) << i;
        // Every ping tells its sweep, its pulse count and its signal level.
        SonarDataHeader d;
        ASSERT_TRUE(d.Read(at.subspan(SonarMessageHeader::Size)));
        // Both frequencies, the signal level and the year would fail these checks if they were
        // left at zero.
        EXPECT_GT(d.StartFrequency10Hz(), 0u) << i;
        EXPECT_GT(d.EndFrequency10Hz(), d.StartFrequency10Hz()) << i;
        EXPECT_EQ(d.NumOfPulses, 1) << i;
        EXPECT_GT(d.ADCMax, 0) << i;
        EXPECT_GE(d.Year, 2020) << i;
    }
    net::Close(data);
}

}  // namespace
}  // namespace nerivade::tools
