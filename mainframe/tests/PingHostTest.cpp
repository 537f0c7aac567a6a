/*
 * Checks an ICMP echo ping from the bytes of the request to the verdict on a reply, for the most
 * part without a network. PingHost opens a scripted socket, sends one request, reads queued
 * replies until one is accepted or the queue runs dry, and closes the socket. The sequence counter
 * outlives each socket, so tests that need a number ask for the next one before they ping. The
 * last test uses a real socket on the loopback address.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mainframe/PingHost.h"
#include "platform/net/IcmpEchoSocket.h"
#include "platform/net/SocketError.h"

namespace nerivade {
namespace {

// A socket that records what is sent and never answers, or answers with
// the datagrams it is given.
class ScriptedSocket : public platform::net::EchoSocket {
public:
    int Open() override
    {
        ++opens;
        return 0;
    }
    bool IsDatagram() const override { return datagram; }
    int SetReceiveTimeout(int ms) override
    {
        timeout = ms;
        return 0;
    }
    int SendTo(const void* data, int length, std::uint32_t ip) override
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        sent.emplace_back(p, p + length);
        to.push_back(ip);
        return length;
    }
    int ReceiveFrom(void* buffer, int length, std::uint32_t* fromIp) override
    {
        // An empty queue plays the part of a receive timeout. The error has to be set before -1 is
        // returned, because PingHost hands it back negated, as the expected -10060 shows.
        if (replies.empty()) {
            platform::net::SetLastError(platform::net::ErrorTimedOut);
            return -1;
        }
        std::vector<std::uint8_t> r = replies.front();
        replies.erase(replies.begin());
        const int n = std::min<int>(length, static_cast<int>(r.size()));
        std::memcpy(buffer, r.data(), static_cast<std::size_t>(n));
        *fromIp = replyFrom;
        return n;
    }
    void Close() override { ++closes; }

    bool datagram = true;
    int opens = 0, closes = 0, timeout = 0;
    std::vector<std::vector<std::uint8_t>> sent, replies;
    std::vector<std::uint32_t> to;
    std::uint32_t replyFrom = 0x7F000001;
};

TEST(PingHost, RequestLayout)
{
    const auto r = BuildEchoRequest(0x1234);
    EXPECT_EQ(r[0], 8);
    // The sequence number is stored low byte first, so 0x1234 becomes 0x34, then 0x12.
    EXPECT_EQ(r[6], 0x34);
    EXPECT_EQ(r[7], 0x12);
    EXPECT_EQ(r[12], 0x20);
    EXPECT_EQ(r[39], 0x3B);
    EXPECT_EQ(r[40], 0);
    EXPECT_EQ(InternetChecksum(r.data(), kEchoRequestBytes), 0) << "a request with its checksum sums to zero";
}

TEST(PingHost, SilentHostSequenceAndAddress)
{
    ScriptedSocket socket;
    // Asking for the number does not use it up: the first ping below goes out with n itself and
    // the second with n + 1.
    const std::uint16_t n = NextPingSequence();
    EXPECT_EQ(PingHost("10.300.0.1", socket), -10060);
    EXPECT_EQ(PingHost("10.0.0.2", socket), -10060);
    ASSERT_EQ(socket.sent.size(), 2u);
    // 300 is 0x12C and only its low byte 0x2C, which is 44, is kept. The first octet takes the top
    // byte of the address.
    EXPECT_EQ(socket.to[0], 0x0A2C0001u) << "300 goes out as 44";
    EXPECT_EQ(socket.timeout, kPingTimeoutMs);
    for (int i = 0; i < 2; ++i) {
        const std::uint16_t seq = static_cast<std::uint16_t>(n + i);
        EXPECT_EQ(socket.sent[static_cast<std::size_t>(i)][6], seq & 0xFF);
        EXPECT_EQ(socket.sent[static_cast<std::size_t>(i)][7], seq >> 8);
    }
    EXPECT_EQ(socket.closes, 2);
    // The address is parsed before the socket is opened, so both the send count and the open count
    // stay at 2.
    EXPECT_EQ(PingHost("towfish", socket), -10022);
    EXPECT_EQ(socket.sent.size(), 2u) << "an address that does not parse sends nothing";
    EXPECT_EQ(socket.opens, 2);
}

TEST(PingHost, OnlyOurEchoReplyCounts)
{
    const std::uint16_t seq = NextPingSequence();
    const auto request = BuildEchoRequest(seq);
    std::vector<std::uint8_t> reply(request.begin(), request.end());
    reply[0] = 0;
    std::vector<std::uint8_t> foreign = reply;
    foreign[6] ^= 0xFF;
    std::vector<std::uint8_t> withHeader(20, 0);
    // 0x45 means IP version 4 with a header of 5 words, 5 * 4 = 20 bytes, so the echo message
    // starts at offset 20.
    withHeader[0] = 0x45;
    withHeader.insert(withHeader.end(), reply.begin(), reply.end());

    ScriptedSocket datagram;
    datagram.replies = {{1, 2, 3}, foreign, reply};
    EXPECT_EQ(PingHost("127.0.0.1", datagram), 0) << "short and foreign datagrams are passed over";

    ScriptedSocket raw;
    raw.datagram = false;
    std::vector<std::uint8_t> ownRequest = withHeader;
    ownRequest[20] = 8;
    auto rawReply = withHeader;
    // The ping above used up seq, so this one waits for seq + 1. The casts drop the carry when seq
    // is 0xFFFF.
    rawReply[20 + 6] = static_cast<std::uint8_t>((seq + 1) & 0xFF);
    rawReply[20 + 7] = static_cast<std::uint8_t>((seq + 1) >> 8);
    raw.replies = {ownRequest, rawReply};
    EXPECT_EQ(PingHost("127.0.0.1", raw), 0) << "the request looped back is not the answer";

    ScriptedSocket other;
    other.replyFrom = 0x7F000002;
    other.replies = {reply};
    EXPECT_EQ(PingHost("127.0.0.1", other), -10060) << "an echo from another host";

    // Of 24 bytes the IP header takes 20, which leaves 4 of the 8 an ICMP header needs; without an
    // IP header, 7 bytes are one short.
    EXPECT_EQ(JudgeEchoReply(withHeader.data(), 24, true, seq), 1);
    EXPECT_EQ(JudgeEchoReply(reply.data(), 7, false, seq), 1);
}

TEST(PingHost, LoopbackAnswers)
{
    platform::net::IcmpEchoSocket probe;
    if (probe.Open() != 0)
        GTEST_SKIP() << "this machine allows neither an ICMP datagram socket (net.ipv4.ping_group_range) nor a raw "
                        "one (CAP_NET_RAW); error "
                     << platform::net::LastError();
    probe.Close();
    EXPECT_EQ(PingHost("127.0.0.1"), 0);
    EXPECT_EQ(PingHost("127.0.0.1"), 0);
}

}  // namespace
}  // namespace nerivade
