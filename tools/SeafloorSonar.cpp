#include "tools/SeafloorSonar.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/MessageTypes.h"
#include "core/SonarDataHeader.h"
#include "core/SonarMessageHeader.h"
#include "platform/clock/Clock.h"
#include "platform/net/Socket.h"
#include "platform/net/SocketError.h"

namespace nerivade::tools {

namespace net = platform::net;

namespace {

int OpenListener(int port, int* bound)
{
    net::SocketHandle s = net::OpenTcp();
    if (s == net::InvalidSocket)
        return -1;
    net::Address local{net::LoopbackIp, static_cast<std::uint16_t>(port)};
    if (net::Bind(s, local) != 0 || net::Listen(s, 2) != 0 || net::SetNonBlocking(s, true) != 0) {
        net::Close(s);
        return -1;
    }
    net::Address actual;
    net::GetLocalAddress(s, &actual);
    *bound = actual.port;
    return s;
}

// Deterministic noise, so that the picture is the same every run.
std::uint32_t Hash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

float Uniform(std::uint32_t seed) { return static_cast<float>(Hash(seed) & 0xFFFFFF) / 16777216.0f; }

bool SendAll(int s, const std::vector<std::uint8_t>& bytes, const std::atomic<bool>& stop)
{
    std::size_t sent = 0;
    while (sent < bytes.size() && !stop.load()) {
        const int n = net::Send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && net::LastError() != net::ErrorWouldBlock)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return sent == bytes.size();
}

std::vector<std::uint8_t> Message(std::uint16_t type, std::uint8_t commandType, std::uint8_t subsystem,
                                  std::uint8_t channel, const std::vector<std::uint8_t>& payload)
{
    std::vector<std::uint8_t> bytes(SonarMessageHeader::Size + payload.size());
    SonarMessageHeader::Make(type, commandType, subsystem, channel, static_cast<std::uint32_t>(payload.size()))
        .Write(bytes);
    std::copy(payload.begin(), payload.end(), bytes.begin() + SonarMessageHeader::Size);
    return bytes;
}

}  // namespace

SeafloorSonar::SeafloorSonar(const Options& options) : options_(options)
{
    commandListener_ = OpenListener(options.commandPort, &commandPort_);
    dataListener_ = OpenListener(options.dataPort, &dataPort_);
    if (commandListener_ < 0 || dataListener_ < 0) {
        if (commandListener_ >= 0)
            net::Close(commandListener_);
        if (dataListener_ >= 0)
            net::Close(dataListener_);
        return;
    }
    running_ = true;
    commandThread_ = std::thread([this] { Serve(commandListener_, false); });
    dataThread_ = std::thread([this] { Serve(dataListener_, true); });
}

SeafloorSonar::~SeafloorSonar()
{
    stop_ = true;
    if (commandThread_.joinable())
        commandThread_.join();
    if (dataThread_.joinable())
        dataThread_.join();
    if (running_) {
        net::Close(commandListener_);
        net::Close(dataListener_);
    }
}

std::vector<std::uint8_t> SeafloorSonar::PingMessage(std::uint32_t ping, int channel) const
{
    const int n = std::max(16, options_.samples);
    const bool high = channel >= 4;
    const bool starboard = channel % 2 == 1;
    const float metresPerSample = options_.range / static_cast<float>(n);
    const int bottom = std::clamp(static_cast<int>(std::lround(options_.altitude / metresPerSample)), 1, n - 1);

    SonarDataHeader h;
    const std::int64_t ms = platform::clock::WallTimeMilliseconds();
    h.TimeSince1970 = static_cast<std::int32_t>(ms / 1000);
    h.PingNumber = ping;
    // The channel within the subsystem (0 port, 1 starboard); the program adds
    // the subsystem's channel offset to make the display-channel key.
    h.ChannelNumber = starboard ? 1 : 0;
    h.DataFormat = 0;  // 16-bit samples
    h.SetSampleCount(static_cast<std::uint32_t>(n));
    h.SampleIntervalInNS = static_cast<std::uint32_t>(metresPerSample * 2.0f / 1500.0f * 1e9f);
    h.DepthmM = 20000;

    std::vector<std::uint8_t> payload(SonarDataHeader::Size + static_cast<std::size_t>(n) * 2);
    h.Write(payload);

    // A few targets: along-track ping bands and across-track samples, with a
    // shadow behind each one (further out on the same side).
    struct Target { std::uint32_t period, offset, length; float across; bool starboard; };
    static constexpr Target targets[] = {
        {400, 60, 6, 0.35f, false}, {400, 160, 4, 0.55f, true}, {400, 260, 8, 0.7f, false}, {400, 330, 5, 0.3f, true},
    };
    for (int i = 0; i < n; ++i) {
        float level;
        if (i < bottom) {
            level = 40.0f + 30.0f * Uniform(ping * 7919u + static_cast<std::uint32_t>(i * 31 + channel));
        } else {
            const float r = static_cast<float>(i - bottom) / static_cast<float>(n - bottom);
            const float mean = (i - bottom < 12 ? 9000.0f : 4500.0f) * (1.0f - 0.6f * r);
            // Sand ripples along the track, finer at high frequency.
            const float ripple = 1.0f + 0.2f * std::sin(static_cast<float>(ping) * (high ? 0.21f : 0.13f) + r * 9.0f);
            const float u = std::max(1e-4f, Uniform(ping * 104729u + static_cast<std::uint32_t>(i) * 13u +
                                                     static_cast<std::uint32_t>(channel) * 7u));
            level = mean * ripple * std::sqrt(-std::log(u));  // speckle
            for (const Target& t : targets) {
                const std::uint32_t p = ping % t.period;
                if (t.starboard != starboard || p < t.offset || p >= t.offset + t.length)
                    continue;
                const int at = bottom + static_cast<int>(t.across * static_cast<float>(n - bottom));
                if (i >= at && i < at + n / 100)
                    level = 30000.0f;
                else if (i >= at + n / 100 && i < at + n / 100 + n / 25)
                    level *= 0.08f;
            }
        }
        const auto v = static_cast<std::int16_t>(std::clamp(level, 0.0f, 32767.0f));
        const std::size_t at = SonarDataHeader::Size + static_cast<std::size_t>(i) * 2;
        payload[at] = static_cast<std::uint8_t>(v & 0xFF);
        payload[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    return Message(MessageTypeSonarData, CommandTypeSet, high ? 21 : 20, starboard ? 1 : 0, payload);
}

int SeafloorSonar::ReceivedCount(std::uint16_t type) const
{
    std::lock_guard<std::mutex> hold(receivedLock_);
    auto it = received_.find(type);
    return it == received_.end() ? 0 : it->second.count;
}

std::vector<std::uint8_t> SeafloorSonar::LastPayload(std::uint16_t type, int* subsystem) const
{
    std::lock_guard<std::mutex> hold(receivedLock_);
    auto it = received_.find(type);
    if (it == received_.end())
        return {};
    if (subsystem)
        *subsystem = it->second.subsystem;
    return it->second.payload;
}

bool SeafloorSonar::HandleIncoming(int client, std::vector<std::uint8_t>& in)
{
    std::uint8_t buffer[4096];
    for (;;) {
        const int n = net::Receive(client, buffer, sizeof buffer);
        if (n == 0)
            return false;  // closed
        if (n < 0)
            break;
        in.insert(in.end(), buffer, buffer + n);
    }
    if (net::LastError() != net::ErrorWouldBlock && net::LastError() != 0)
        return false;
    while (in.size() >= SonarMessageHeader::Size) {
        SonarMessageHeader header;
        header.Read(in);
        if (header.marker != SonarMessageHeader::Marker || header.payloadBytes > SonarLinkMaxPayloadBytes) {
            in.erase(in.begin());  // resynchronise on the next marker
            continue;
        }
        const std::size_t whole = SonarMessageHeader::Size + header.payloadBytes;
        if (in.size() < whole)
            break;
        std::vector<std::uint8_t> payload(in.begin() + SonarMessageHeader::Size, in.begin() + static_cast<long>(whole));
        in.erase(in.begin(), in.begin() + static_cast<long>(whole));
        ++commands_;
        {
            std::lock_guard<std::mutex> hold(receivedLock_);
            Received& r = received_[header.messageType];
            ++r.count;
            r.subsystem = header.subsystem;
            r.payload = payload;
        }
        if (header.messageType == MessageTypeKeepAlive && header.commandType == CommandTypeQuery)
            SendAll(client, Message(MessageTypeKeepAlive, CommandTypeReply, header.subsystem, header.channel, payload),
                    stop_);
    }
    return true;
}

void SeafloorSonar::Serve(int listener, bool data)
{
    int client = -1;
    std::vector<std::uint8_t> in;
    std::uint32_t ping = 0;
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::microseconds(1000000 / std::max(1, options_.pingsPerSecond));
    while (!stop_.load()) {
        net::Address peer;
        const int accepted = net::Accept(listener, &peer);
        if (accepted >= 0) {
            if (client >= 0)
                net::Close(client);  // a newcomer replaces the old connection
            client = accepted;
            net::SetNonBlocking(client, true);
            in.clear();
            ++(data ? dataConnections_ : commandConnections_);
        }
        if (client >= 0 && !HandleIncoming(client, in)) {
            net::Close(client);
            client = -1;
        }
        if (data && client >= 0 && options_.pingsPerSecond > 0 && std::chrono::steady_clock::now() >= next) {
            next += period;
            bool ok = true;
            for (int channel = 2; channel <= 5 && ok; ++channel)
                ok = SendAll(client, PingMessage(ping, channel), stop_);
            ++ping;
            ++pings_;
            if (!ok) {
                net::Close(client);
                client = -1;
            }
        }
        if (client < 0)
            next = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (client >= 0)
        net::Close(client);
}

}  // namespace nerivade::tools
