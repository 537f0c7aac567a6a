#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <numeric>
#include <thread>
#include <vector>

#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/net/Socket.h"
#include "tools/SeafloorSonar.h"

namespace nerivade::tools {
namespace {

namespace net = platform::net;

std::vector<int> Samples(const std::vector<std::uint8_t>& message)
{
    std::vector<int> s;
    for (std::size_t at = SonarMessageHeader::Size + SonarDataHeader::Size; at + 1 < message.size(); at += 2)
        s.push_back(static_cast<std::int16_t>(message[at] | (message[at + 1] << 8)));
    return s;
}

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
        ASSERT_EQ(s.size(), 1000u);
        // Quiet water, a strong first return, then a seafloor that fades with range.
        EXPECT_LT(Mean(s, 0, bottom), 100.0);
        EXPECT_GT(Mean(s, bottom, bottom + 10), 20.0 * Mean(s, 0, bottom));
        EXPECT_GT(Mean(s, bottom + 20, bottom + 200), Mean(s, 800, 1000));
    }
    // A target: a bright return with a shadow behind it (port, pings 60..65).
    const auto s = Samples(sonar.PingMessage(62, 2));
    const std::size_t at = bottom + static_cast<std::size_t>(0.35f * 800);
    EXPECT_EQ(s[at], 30000);
    EXPECT_LT(Mean(s, at + 15, at + 40), 0.3 * Mean(s, at - 60, at - 10));
}

TEST(SeafloorSonar, AnswersKeepAlivesAndStreamsOnLoopback)
{
    SeafloorSonar::Options o;
    o.samples = 200;
    o.pingsPerSecond = 50;
    SeafloorSonar sonar(o);
    ASSERT_TRUE(sonar.Running());

    auto connect = [](int port) {
        net::SocketHandle s = net::OpenTcp();
        EXPECT_EQ(net::Connect(s, {net::LoopbackIp, static_cast<std::uint16_t>(port)}), 0);
        return s;
    };
    net::SocketHandle command = connect(sonar.CommandPort());
    std::vector<std::uint8_t> keepAlive(SonarMessageHeader::Size + 4);
    SonarMessageHeader::Make(MessageTypeKeepAlive, CommandTypeQuery, 0, 0, 4).Write(keepAlive);
    keepAlive[16] = 42;
    ASSERT_EQ(net::Send(command, keepAlive.data(), static_cast<int>(keepAlive.size())), 20);
    std::vector<std::uint8_t> reply(20);
    int got = 0;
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
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::size_t ping = 4 * (SonarMessageHeader::Size + SonarDataHeader::Size + 400);
    while (stream.size() < ping && std::chrono::steady_clock::now() < until) {
        const int n = net::Receive(data, in.data(), static_cast<int>(in.size()));
        ASSERT_GT(n, 0);
        stream.insert(stream.end(), in.begin(), in.begin() + n);
    }
    ASSERT_GE(stream.size(), ping);
    // Four whole data messages, one per side and frequency.
    std::size_t at = 0;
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

TEST(SeafloorSonar, AnswersTheProgramsQueriesAsTheSonarDoes)
{
    SeafloorSonar::Options o;
    o.pingsPerSecond = 4;
    SeafloorSonar sonar(o);
    const struct {
        std::uint16_t type;
        std::uint8_t commandType;
        std::size_t replyBytes;  // 0: no reply
        std::int64_t firstWord;  // -1: not checked
    } cases[] = {
        {22, 1, 8, -1},      {22, 0, 0, -1},  {23, 0, 0, -1},     {40, 1, 100, -1}, {122, 1, 3 * 360, -1},
        {124, 1, 4, 4000},   {142, 1, 4, -1}, {129, 1, 4, 0},     {1025, 1, 4, 0},  {444, 1, 332, -1},
        {124, 0, 0, -1},     {120, 0, 0, -1}, {41, 1, 4, 0x0102}, {9999, 1, 0, -1},
    };
    for (const auto& c : cases) {
        SeafloorSonar::Command query;
        query.type = c.type;
        query.commandType = c.commandType;
        query.subsystem = 21;
        query.channel = 1;
        if (c.type == 41)
            query.payload = {2, 1, 0, 0};
        const auto reply = sonar.Reply(query);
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
        ASSERT_EQ(reply.size(), SonarMessageHeader::Size + c.replyBytes);
        if (c.firstWord >= 0) {
            const std::size_t at = SonarMessageHeader::Size;
            EXPECT_EQ(reply[at] | reply[at + 1] << 8 | reply[at + 2] << 16 | reply[at + 3] << 24, c.firstWord) << c.type;
        }
    }
    // Pulse names end within their entry.
    SeafloorSonar::Command pulses;
    pulses.type = 122;
    pulses.commandType = 1;
    const auto list = sonar.Reply(pulses);
    for (std::size_t e = 0; e < 3; ++e)
        EXPECT_EQ(list[SonarMessageHeader::Size + e * 360 + 359], 0u);
}

}  // namespace
}  // namespace nerivade::tools
